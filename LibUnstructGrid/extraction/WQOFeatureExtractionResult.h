#pragma once

// The product of one cut-plane, iso-surface or iso-volume extraction over one FEM part: a
// mesh of triangles and line segments in single precision, the element each primitive was
// cut from, optional scalar and vector results and the identity of the part.
//
// The extraction writes the members directly. The arrays are reference counted and shared,
// not copied, with whatever is built from them; the two result objects are owned. Values are
// laid out by their mapping: one per vertex (nodes), one per triangle then one per segment
// (elements), or three per triangle then two per segment (element nodes).
//
// Splitting gives every triangle corner (or every crease) a vertex of its own; afterwards the
// index arrays refer to splittedVertexArray, sourceNodeIndices maps each split vertex back to
// vertexArray and unsplitTrianglesIndices keeps the triangles as they were.

#include "WQOBaseTypes.h"
#include "rvkArray.h"
#include "rvkMatrix4.h"
#include "rvkObject.h"
#include "rvkVector3.h"

class WQDataPartScalarResult;
class WQDataPartVectorResult;
class WQPickResult;
class WQVector;

namespace rvk {
class DrawableGeo;
class DrawableVectors;
class Ray;
class ScalarMapper;
template <typename T> class Vector2;
}  // namespace rvk

struct WQFeatureExtractionResult
{
    WQFeatureExtractionResult();
    ~WQFeatureExtractionResult();
    WQFeatureExtractionResult(const WQFeatureExtractionResult&) = delete;
    WQFeatureExtractionResult& operator=(const WQFeatureExtractionResult&) = delete;

    // Replaces the vertices and drops the split; the index arrays are the caller's to fit.
    void SetVertexArray(rvk::Array<rvk::Vector3<float>>* vertices);
    // The array the index arrays refer to: the split vertices once split, else vertexArray.
    rvk::Array<rvk::Vector3<float>>* ActiveVertexArray();
    const rvk::Array<rvk::Vector3<float>>* ActiveVertexArray() const;

    // Appends the other result's vertices, primitives and values; neither may be split and
    // the other must have vertices. Per-primitive values keep their layout: the merged
    // triangle values come before the merged segment values.
    void Append(const WQFeatureExtractionResult& other);

    // Gives every triangle corner and segment end a vertex of its own when the scalars are not
    // per node, else duplicates vertices only at creases; nothing once split.
    void SplitNodes();

    // Drawables over the result's own arrays (shared, not copied); null when there is nothing
    // to draw. The surface and lines builders split the result first. Texture coordinates are
    // attached when a mapper is given and the result carries scalars.
    rvk::ref<rvk::DrawableGeo> CreateSurfaceDrawable(const rvk::ScalarMapper* pScalarMapper, bool useBufferObjects);
    rvk::ref<rvk::DrawableGeo> CreateLinesDrawable(const rvk::ScalarMapper* pScalarMapper, bool useBufferObjects);
    // The boundary of each element's cut polygon (or every distinct edge without element
    // indices) over the unsplit vertices; the segments when there are no triangles.
    rvk::ref<rvk::DrawableGeo> CreateMeshEdgesGeometry();
    // The outline and the creases over the unsplit vertices; the segments when there are no triangles.
    rvk::ref<rvk::DrawableGeo> CreateOutlineGeometry();
    // As the geometries; texture coordinates only where the values fit these vertices: per-node
    // values, or the segments of a split result.
    rvk::ref<rvk::DrawableGeo> CreateMeshEdgesDrawable(const rvk::ScalarMapper* pScalarMapper);
    rvk::ref<rvk::DrawableGeo> CreateOutlineDrawable(const rvk::ScalarMapper* pScalarMapper);
    // One texture coordinate per vertex of geo, a drawable built from this result.
    rvk::ref<rvk::Array<rvk::Vector2<float>>> ComputeTextureCoords(const rvk::ScalarMapper* pScalarMapper,
                                                                  const rvk::DrawableGeo* geo);

    // Arrow glyphs of the vector result, optionally coloured by the scalars. A range is active
    // when its maximum is not below its minimum: vectors outside the visible range get a zero
    // glyph, the others are clamped to the clamp range, then scaled.
    rvk::ref<rvk::DrawableVectors> CreateVectorsDrawable(const rvk::ScalarMapper* pScalarMapper, double scaleFactor,
                                                         double minClampLength, double maxClampLength,
                                                         double minVisibleLength, double maxVisibleLength,
                                                         double shaftRelativeRadius, double headRelativeRadius,
                                                         double headRelativeLength);
    // Adds the nearest hit of a ray in scene coordinates to the pick result; false, adding
    // nothing, on a miss or when the placement cannot be inverted. geo is a surface or lines
    // drawable of this result, so its face numbers are triangle or segment numbers.
    bool PickDrawable(const rvk::DrawableGeo* geo, const rvk::Ray& ray, WQPickResult* pPickResult,
                      unsigned char itemType, int polygonIndexOffset) const;
    bool PickTriangles(const rvk::Ray& ray, WQPickResult* pPickResult, unsigned char itemType,
                       int polygonIndexOffset) const;
    // The first triangle within tolerance of the point (strictly), or -1.
    int FindTriangle(const WQVector& point, double tolerance) const;
    static bool IsPointInTriangle(const rvk::Vector3<float>& p0, const rvk::Vector3<float>& p1,
                                  const rvk::Vector3<float>& p2, const WQVector& point, double tolerance);
    // The values at a point of triangle triangleIndex (found when negative); the undefined
    // value or vector when there is none. Split and unsplit results are probed alike.
    double InterpolateScalar(const WQVector& point, int triangleIndex, double tolerance) const;
    WQVector InterpolateVector(const WQVector& point, int triangleIndex) const;

    void SetColor(const WQByteColor& color)
    {
        m_color = color;
        m_hasColor = true;
    }
    bool HasColor() const { return m_hasColor; }
    const WQByteColor& GetColor() const { return m_color; }
    void SetTag(int tag)
    {
        m_tag = tag;
        m_hasTag = true;
    }
    bool HasTag() const { return m_hasTag; }
    int GetTag() const { return m_tag; }

    int GetNumTriangles() const;
    int GetNumLines() const;

    rvk::ref<rvk::Array<unsigned int>> trianglesIndices;
    rvk::ref<rvk::Array<unsigned int>> linesIndices;
    rvk::ref<rvk::Array<unsigned int>> trianglesElementIndices;
    rvk::ref<rvk::Array<unsigned int>> linesElementIndices;
    rvk::ref<rvk::Array<rvk::Vector3<float>>> vertexArray;
    WQDataPartScalarResult* pDataScl;
    WQDataPartVectorResult* pDataVec;
    rvk::ref<rvk::Array<rvk::Vector3<float>>> splittedVertexArray;
    rvk::ref<rvk::Array<unsigned int>> sourceNodeIndices;
    rvk::ref<rvk::Array<unsigned int>> unsplitTrianglesIndices;
    // Geometry id, part id, state id and FEM model id of the source part.
    WQPartRef partKey;
    int partIndex;
    rvk::Matrix4<double> transformation;
    bool m_splittedNodes;
    WQByteColor m_color;
    bool m_hasColor;
    int m_tag;
    bool m_hasTag;
};
