#pragma once

#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkDrawable.h"
#include "rvkMatrix4.h"
#include "rvkString.h"

namespace rvk {

class BufferObjectManaged;
class DrawableGeo;
class PrimitiveSetIndexedUShort;
class UniformFloat;

// A field of vectors drawn as one glyph (an arrow along +Z from 0 to 1) per vector, turned
// onto the vector's direction, scaled by its length and placed at its anchor point. Through a
// shader program the glyph's data is bound once and each vector costs one matrix uniform and
// one indexed draw.
class DrawableVectors : public Drawable
{
public:
    DrawableVectors();
    DrawableVectors(String vectorMatrixUniformName, String colorUniformName);
    ~DrawableVectors() override;

    void setGlyph(Array<unsigned short>* triangles, const Array<Vector3<float>>* vertices);
    // The bounding box keeps the anchor points of earlier calls.
    void setVectors(const Array<Vector3<float>>* vertexArray, const Array<Vector3<float>>* vectorArray);
    // Null returns to the single colour.
    void setColors(const Array<Color3f>* vectorColors);
    void setSingleColor(const Color3f& color) { m_singleColor = color; }
    Color3f singleColor() const { return m_singleColor; }
    // Anchor points are scaled about the reference points by the factor's first value, when
    // both are set.
    void setPositionScaling(const Array<Vector3<float>>* referencePoints, const UniformFloat* scalingFactor);
    void setRayIntersectionEnabled(bool enable) { m_rayIntersectionEnabled = enable; }
    bool isRayIntersectionEnabled() const { return m_rayIntersectionEnabled; }

    const Array<Vector3<float>>* vertexArray() const { return m_vertexArray.p(); }
    const Array<Vector3<float>>* vectorArray() const { return m_vectorArray.p(); }
    const Array<Color3f>* colorArray() const { return m_colorArray.p(); }
    size_t vectorCount() const;

    void render(OpenGLContext* oglContext, ShaderProgram* shaderProgram, const MatrixState& matrixState,
                const ClipPlaneSet* clipPlaneSet) override;
    void renderFixedFunction(OpenGLContext* oglContext, const MatrixState& matrixState,
                             const ClipPlaneSet* clipPlaneSet) override;
    void renderImmediateMode(OpenGLContext* oglContext, const MatrixState& matrixState,
                             const ClipPlaneSet* clipPlaneSet) override;
    void createUploadBufferObjectsGPU(OpenGLContext* oglContext) override;
    void releaseBufferObjectsGPU() override;

    // The glyph's counts times the number of vectors.
    size_t vertexCount() const override;
    size_t triangleCount() const override;
    size_t faceCount() const override;
    // Around the anchor points only, not the glyphs.
    BoundingBox boundingBox() const override { return m_boundingBox; }

    bool rayIntersectCreateDetail(const Ray& ray, Vector3<double>* intersectionPoint,
                                  ref<HitDetail>* hitDetail) const override;

    // Column-major placement of the glyph for vector i: glyph point (0, 0, 1) lands on the
    // anchor plus the vector. A zero vector gets a zero 3x3 part, shrinking the glyph to its anchor.
    virtual void vectorMatrix(size_t vectorIndex, Matrix4<float>* matrix) const;

private:
    // Both remaining paths draw the glyph through its own operations, once per vector.
    template <typename DrawGlyph>
    void renderGlyphPerVector(OpenGLContext* oglContext, DrawGlyph drawGlyph);

    String m_vectorMatrixUniformName;
    String m_colorUniformName;
    Color3f m_singleColor;
    constref<Array<Vector3<float>>> m_vertexArray;
    constref<Array<Vector3<float>>> m_vectorArray;
    constref<Array<Vector3<float>>> m_scalingReferencePoints;
    constref<UniformFloat> m_scalingFactor;
    constref<Array<Color3f>> m_colorArray;
    ref<DrawableGeo> m_vectorGlyph;
    ref<PrimitiveSetIndexedUShort> m_glyphTriangles;
    BoundingBox m_glyphBoundingBox;
    BoundingBox m_boundingBox;
    bool m_rayIntersectionEnabled;
    ref<BufferObjectManaged> m_vertexBufferObject;
    ref<BufferObjectManaged> m_normalBufferObject;
    ref<BufferObjectManaged> m_indexBufferObject;
};

}  // namespace rvk
