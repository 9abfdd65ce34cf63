#pragma once

#include <cstdint>
#include <vector>

#include "rvkArray.h"
#include "rvkCollection.h"
#include "rvkColor.h"
#include "rvkDrawable.h"
#include "rvkMatrix4.h"
#include "rvkPrimitiveSet.h"
#include "rvkVector2.h"

namespace rvk {

class VertexAttribute;
class VertexBundle;

// Indexed geometry: a vertex bundle and an ordered list of primitive sets that index into it,
// drawn from client memory or, in BUFFER_OBJECTS mode once uploaded, from GPU buffers.
class DrawableGeo : public Drawable
{
public:
    enum RenderMode
    {
        CLIENT_ARRAYS = 0,
        BUFFER_OBJECTS = 1
    };

    DrawableGeo();
    ~DrawableGeo() override;

    // The same arrays, generic attributes and primitive set objects; no buffer objects.
    ref<DrawableGeo> shallowCopy() const;

    // The arrays are shared with the caller; null removes the attribute.
    void setVertexArray(const Array<Vector3<float>>* vertexArray);
    void setNormalArray(const Array<Vector3<float>>* normalArray);
    void setColorArray(const Array<Color3ub>* colorArray);
    void setTextureCoordArray(const Array<Vector2<float>>* textureCoordArray);
    void setVertexAttribute(VertexAttribute* vertexAttribute);
    const Array<Vector3<float>>* vertexArray() const;
    const Array<Vector3<float>>* normalArray() const;
    const Array<Vector2<float>>* textureCoordArray() const;
    const Array<Color3ub>* colorArray() const;

    size_t primitiveSetCount() const { return m_primitiveSets.size(); }
    void addPrimitiveSet(PrimitiveSet* primitiveSet);
    const PrimitiveSet* primitiveSet(size_t index) const;
    PrimitiveSet* primitiveSet(size_t index);
    void removeAllPrimitiveSets();

    RenderMode renderMode() const { return m_renderMode; }
    // A change releases the buffer objects.
    void setRenderMode(RenderMode renderMode);
    void recomputeBoundingBox();

    void render(OpenGLContext* oglContext, ShaderProgram* shaderProgram, const MatrixState& matrixState,
                const ClipPlaneSet* clipPlaneSet) override;
    void renderFixedFunction(OpenGLContext* oglContext, const MatrixState& matrixState,
                             const ClipPlaneSet* clipPlaneSet) override;
    void renderImmediateMode(OpenGLContext* oglContext, const MatrixState& matrixState,
                             const ClipPlaneSet* clipPlaneSet) override;
    // Only in BUFFER_OBJECTS mode; arrays and sets already uploaded are left as they are.
    void createUploadBufferObjectsGPU(OpenGLContext* oglContext) override;
    void releaseBufferObjectsGPU() override;

    size_t vertexCount() const override;
    size_t triangleCount() const override;
    size_t faceCount() const override;
    BoundingBox boundingBox() const override { return m_boundingBox; }

    // Mesh operations; none of them calls GL.
    // Smooth normals: unit face normals of the triangle-type sets summed per vertex, every
    // triangle counting equally whatever its area.
    void computeNormals();
    // Faces given as a corner count followed by that many indices; faces above three corners
    // are fanned around their first. One triangle set, 16-bit when every index allows.
    void buildFromFaceList(const Array<unsigned int>& faceList);
    ref<Array<unsigned int>> createFaceList() const;
    void buildFromTriangleVertices(const Array<Vector3<float>>* vertexArray);
    void buildFromQuadVertices(const Array<Vector3<float>>* vertexArray);
    // The number of 32-bit sets replaced by 16-bit ones; none unless the vertex count is below 65535.
    size_t convertToUShortIndices();
    // Drops every attribute but the positions; positions no set addresses are not kept.
    void weldVertices(double weldingDistance);
    // Both forms drop every attribute but the positions and append the other drawables' sets.
    void merge(const Collection<DrawableGeo>& drawables);
    void merge(const DrawableGeo& other, const Matrix4<double>* transformation);
    void transform(const Matrix4<double>& transformation);

    // Picking; faces are numbered over the primitive sets in list order.
    void getFaceIndices(size_t indexOfFace, Array<unsigned int>* indices) const;
    // The closest hit; of equal distances the first face wins.
    bool rayIntersect(const Ray& ray, Vector3<double>* intersectionPoint, Vector3<double>* intersectionNormal,
                      std::uint32_t* faceHit) const;
    // Every hit in face order, appended to the given vectors; distances are not squared.
    bool rayIntersect(const Ray& ray, std::vector<Vector3<double>>* intersectionPoints,
                      std::vector<Vector3<double>>* intersectionNormals, std::vector<std::uint32_t>* facesHit,
                      std::vector<double>* distances) const;
    // Every hit in face order; the given arrays are emptied first.
    bool rayIntersect(const Ray& ray, Array<Vector3<double>>* intersectionPoints,
                      Array<unsigned int>* facesHit) const;
    bool rayIntersectCreateDetail(const Ray& ray, Vector3<double>* intersectionPoint,
                                  ref<HitDetail>* hitDetail) const override;

private:
    size_t sumOverPrimitiveSets(size_t (PrimitiveSet::*count)() const) const;
    // Each set in list order, then the error check.
    void drawPrimitiveSets(OpenGLContext* oglContext) const;
    // Calls onHit(point, normal, face number) for every face the ray hits, in face order.
    // checkCorners: faces of more than three corners fail the assertion instead of missing.
    template <typename OnHit>
    void forEachHit(const Ray& ray, bool wantNormal, bool checkCorners, OnHit onHit) const;
    // Copies of other's sets as 32-bit sets with every index moved by offset.
    void appendShiftedPrimitiveSets(const DrawableGeo& other, std::uint32_t offset);
    // Clears the bundle and gives it these positions only.
    void setPositionsOnly(const Array<Vector3<float>>* positions);

    ref<VertexBundle> m_vertexBundle;
    Collection<PrimitiveSet> m_primitiveSets;
    BoundingBox m_boundingBox;
    RenderMode m_renderMode;
};

}  // namespace rvk
