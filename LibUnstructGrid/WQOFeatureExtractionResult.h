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
