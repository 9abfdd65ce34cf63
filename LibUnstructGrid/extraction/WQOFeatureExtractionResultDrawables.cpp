/*
 * Turns an extraction's index and vertex arrays into drawables for the surface, the segments, the
 * mesh edges and the outline. The surface and lines builders first run the vertex split, which
 * replaces the index arrays and sets m_splittedNodes, so calling them changes what later calls on
 * the same result work with. The edge builders do not split; they read the triangles from before
 * the split, together with the original vertices. Texture coordinates are attached last, because
 * they depend on which vertex array the finished drawable holds, and that is decided by comparing
 * array pointers.
 */
#include "WQOFeatureExtractionResult.h"

#include <cfloat>
#include <cmath>

#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "rvkAssert.h"
#include "rvkDrawableGeo.h"
#include "rvkMeshEdgeExtractor.h"
#include "rvkOutlineEdgeExtractor.h"
#include "rvkPrimitiveSetIndexedUInt.h"
#include "rvkScalarMapper.h"
#include "rvkTriangleMeshEdgeExtractor.h"
#include "rvkTriangleVertexSplitter.h"
#include "rvkVector2.h"

namespace {

using WQint = int;
using IndexArray = rvk::Array<unsigned int>;
using VertexArray = rvk::Array<rvk::Vector3<float>>;

// Sharp enough to keep the edges of a cut through a box, smooth enough for curved iso surfaces.
constexpr double CREASE_ANGLE = 60.0 * 3.141592653589793 / 180.0;

bool HasEntries(const rvk::ref<IndexArray>& a)
{
    return a.notNull() && a->size() > 0;
}

// first, first + 1, ..., first + count - 1.
rvk::ref<IndexArray> Consecutive(size_t count, unsigned int first)
{
    rvk::ref<IndexArray> a = new IndexArray;
    a->resize(count);
    for (size_t i = 0; i < count; i++)
        a->set(i, first + static_cast<unsigned int>(i));
    return a;
}

// A new drawable with one set of the given kind over these indices and vertices.
rvk::ref<rvk::DrawableGeo> IndexedGeometry(rvk::PrimitiveType type, IndexArray* indices, const VertexArray* vertices)
{
    rvk::ref<rvk::DrawableGeo> geo = new rvk::DrawableGeo;
    geo->addPrimitiveSet(new rvk::PrimitiveSetIndexedUInt(type, indices));
    geo->setVertexArray(vertices);
    return geo;
}

void FinishForDrawing(rvk::DrawableGeo* geo, bool useBufferObjects)
{
    geo->convertToUShortIndices();
    geo->setRenderMode(useBufferObjects ? rvk::DrawableGeo::BUFFER_OBJECTS : rvk::DrawableGeo::CLIENT_ARRAYS);
}

}  // namespace

// Picks one of two splits by the scalar mapping. Values per element or per corner need a vertex
// for each corner; values per node, or no scalars at all, need extra vertices only at creases. The
// flag is set at the end of each path, so a call that returns early leaves the result unsplit and
// its index arrays still fit vertexArray.
void WQFeatureExtractionResult::SplitNodes()
{
    if (m_splittedNodes)
        return;

    const size_t numTriIndices = HasEntries(trianglesIndices) ? trianglesIndices->size() : 0;
    const size_t numLineIndices = HasEntries(linesIndices) ? linesIndices->size() : 0;

    if (pDataScl && pDataScl->GetResultMapping() != WQFEM_RESMAPPING_NODES)
    {
        // One vertex per value: split vertex 3t+c is corner c of triangle t, 3T+2s+e end e of segment s.
        sourceNodeIndices = new IndexArray;
        // Two triangles and one segment give 6 + 2 = 8 entries: corner 1 of triangle 1 is split
        // vertex 4, and end 1 of segment 0 is split vertex 7.
        sourceNodeIndices->resize(numTriIndices + numLineIndices);
        if (numTriIndices > 0)
            sourceNodeIndices->copyData(*trianglesIndices, numTriIndices, 0, 0);
        if (numLineIndices > 0)
            sourceNodeIndices->copyData(*linesIndices, numLineIndices, numTriIndices, 0);
        if (vertexArray.notNull())
        {
            splittedVertexArray = new VertexArray;
            splittedVertexArray->resize(sourceNodeIndices->size());
            for (size_t k = 0; k < sourceNodeIndices->size(); k++)
                splittedVertexArray->set(k, vertexArray->get(sourceNodeIndices->get(k)));
        }
        if (numTriIndices > 0)
        {
            // The old triangles must be saved before they are renumbered. Mesh edges, the outline
            // and value probing still need the indices into vertexArray.
            unsplitTrianglesIndices = trianglesIndices;
            trianglesIndices = Consecutive(numTriIndices, 0);
        }
        // Segment ends start after the triangle corners, at 6 for two triangles, which matches
        // where their sources were copied above.
        if (numLineIndices > 0)
            linesIndices = Consecutive(numLineIndices, static_cast<unsigned int>(numTriIndices));
        m_splittedNodes = true;
        return;
    }

    // Segments alone with node values have no creases to split, so m_splittedNodes stays false
    // here and linesIndices goes on referring to vertexArray.
    if (vertexArray.isNull() || numTriIndices == 0)
        return;

    rvk::TriangleVertexSplitter splitter(CREASE_ANGLE, *trianglesIndices, *vertexArray);
    splittedVertexArray = splitter.vertexArray();
    sourceNodeIndices = splitter.perVertexSourceIndices();
    unsplitTrianglesIndices = trianglesIndices;
    trianglesIndices = splitter.triangleIndices();
    if (numLineIndices > 0)
    {
        // Segment ends get vertices of their own after the surface's.
        const size_t v0 = splittedVertexArray->size();
        // Both arrays grow together, so that sourceNodeIndices keeps one entry per split vertex.
        // With v0 = 10 and one segment, the ends become vertices 10 and 11.
        splittedVertexArray->resize(v0 + numLineIndices);
        sourceNodeIndices->resize(v0 + numLineIndices);
        for (size_t k = 0; k < numLineIndices; k++)
        {
            const unsigned int source = linesIndices->get(k);
            splittedVertexArray->set(v0 + k, vertexArray->get(source));
            sourceNodeIndices->set(v0 + k, source);
        }
        // Replaced only after the loop, which still reads the original node numbers from
        // linesIndices.
        linesIndices = Consecutive(numLineIndices, static_cast<unsigned int>(v0));
    }
    m_splittedNodes = true;
}

rvk::ref<rvk::DrawableGeo> WQFeatureExtractionResult::CreateSurfaceDrawable(const rvk::ScalarMapper* pScalarMapper,
                                                                            bool useBufferObjects)
{
    if (!HasEntries(trianglesIndices))
        return nullptr;
    SplitNodes();
    // Holds when there are triangles and vertices: SplitNodes then leaves the flag unset on
    // neither path.
    RVK_ASSERT(m_splittedNodes);

    rvk::ref<rvk::DrawableGeo> geo =
        IndexedGeometry(rvk::PT_TRIANGLES, trianglesIndices.p(), splittedVertexArray.p());
    // Normals come after the split, so that triangles on the two sides of a crease have separate
    // vertices there and need not share a normal.
    geo->computeNormals();
    FinishForDrawing(geo.p(), useBufferObjects);
    if (pScalarMapper && pDataScl)
        geo->setTextureCoordArray(ComputeTextureCoords(pScalarMapper, geo.p()).p());
    return geo;
}

rvk::ref<rvk::DrawableGeo> WQFeatureExtractionResult::CreateLinesDrawable(const rvk::ScalarMapper* pScalarMapper,
                                                                          bool useBufferObjects)
{
    if (!HasEntries(linesIndices))
        return nullptr;
    SplitNodes();

    // The split may have been skipped for segments with node values, so the active array is asked
    // for instead of splittedVertexArray.
    rvk::ref<rvk::DrawableGeo> geo = IndexedGeometry(rvk::PT_LINES, linesIndices.p(), ActiveVertexArray());
    FinishForDrawing(geo.p(), useBufferObjects);
    if (pScalarMapper && pDataScl)
        geo->setTextureCoordArray(ComputeTextureCoords(pScalarMapper, geo.p()).p());
    return geo;
}

rvk::ref<rvk::DrawableGeo> WQFeatureExtractionResult::CreateMeshEdgesGeometry()
{
    // When a split result has no triangles, unsplitTrianglesIndices is still null, and the
    // segments below are used.
    const rvk::ref<IndexArray>& triangles = m_splittedNodes ? unsplitTrianglesIndices : trianglesIndices;
    if (HasEntries(triangles))
    {
        rvk::ref<IndexArray> lines;
        if (trianglesElementIndices.notNull())
        {
            // The diagonals inside one element's polygon are shared by two of its triangles.
            rvk::TriangleMeshEdgeExtractor extractor;
            extractor.addTriangles(*triangles, *trianglesElementIndices);
            lines = extractor.lineIndices();
        }
        else
        {
            // Without element numbers a diagonal cannot be told from a polygon side. A quad cut
            // into triangles 0,1,2 and 0,2,3 gives five lines here, but four above when both
            // belong to one element.
            rvk::MeshEdgeExtractor extractor;
            extractor.addPrimitives(3, *triangles);
            lines = extractor.lineIndices();
        }
        return IndexedGeometry(rvk::PT_LINES, lines.p(), vertexArray.p());
    }
    // Segments are renumbered by the split, so unlike the triangles above they must be paired with
    // the active vertices.
    if (HasEntries(linesIndices))
        return IndexedGeometry(rvk::PT_LINES, linesIndices.p(), ActiveVertexArray());
    return nullptr;
}

rvk::ref<rvk::DrawableGeo> WQFeatureExtractionResult::CreateOutlineGeometry()
{
    const rvk::ref<IndexArray>& triangles = m_splittedNodes ? unsplitTrianglesIndices : trianglesIndices;
    if (HasEntries(triangles) && vertexArray.notNull())
    {
        rvk::OutlineEdgeExtractor extractor(CREASE_ANGLE, *vertexArray);
        extractor.addPrimitives(3, *triangles);
        return IndexedGeometry(rvk::PT_LINES, extractor.lineIndices().p(), vertexArray.p());
    }
    return CreateMeshEdgesGeometry();
}

namespace {

// Whether per-vertex coordinates can be computed for an edge geometry: per-node values fit any
// vertices; otherwise only the segments over the split vertices have one value per vertex or face.
bool EdgeTextureCoordsFit(const WQFeatureExtractionResult& res, const rvk::DrawableGeo& geo)
{
    if (res.pDataScl->GetResultMapping() == WQFEM_RESMAPPING_NODES)
        return true;
    // Edges taken from triangles lie over vertexArray, where neighbouring elements share vertices,
    // so they are refused here and stay without texture coordinates.
    return res.m_splittedNodes && geo.vertexArray() == res.splittedVertexArray.p();
}

}  // namespace

// Does not split by itself: segments with values per element get texture coordinates only if a
// surface or lines builder, or SplitNodes, ran before.
rvk::ref<rvk::DrawableGeo> WQFeatureExtractionResult::CreateMeshEdgesDrawable(const rvk::ScalarMapper* pScalarMapper)
{
    rvk::ref<rvk::DrawableGeo> geo = CreateMeshEdgesGeometry();
    if (geo.notNull() && pScalarMapper && pDataScl && EdgeTextureCoordsFit(*this, *geo))
        geo->setTextureCoordArray(ComputeTextureCoords(pScalarMapper, geo.p()).p());
    return geo;
}

rvk::ref<rvk::DrawableGeo> WQFeatureExtractionResult::CreateOutlineDrawable(const rvk::ScalarMapper* pScalarMapper)
{
    rvk::ref<rvk::DrawableGeo> geo = CreateOutlineGeometry();
    if (geo.notNull() && pScalarMapper && pDataScl && EdgeTextureCoordsFit(*this, *geo))
        geo->setTextureCoordArray(ComputeTextureCoords(pScalarMapper, geo.p()).p());
    return geo;
}

// Values per element are written face by face to the vertices of that face; values per node or per
// corner are read vertex by vertex. Every vertex starts with the coordinate of the undefined
// value, so an early return or a skipped vertex still leaves a usable array.
rvk::ref<rvk::Array<rvk::Vector2<float>>> WQFeatureExtractionResult::ComputeTextureCoords(
    const rvk::ScalarMapper* pScalarMapper, const rvk::DrawableGeo* geo)
{
    RVK_ASSERT(pScalarMapper);
    RVK_ASSERT(geo);
    RVK_ASSERT(pDataScl);
    const WQRealArray* resultArray = pDataScl->GetResults();
    const WQint numValues = resultArray->GetNumItems();
    auto valueAt = [&](size_t i) {
        return i < static_cast<size_t>(numValues) ? resultArray->Get(static_cast<int>(i)) : WQ_UNDEFINED_DOUBLE;
    };

    const size_t vertexCount = geo->vertexCount();
    rvk::ref<rvk::Array<rvk::Vector2<float>>> texCoords = new rvk::Array<rvk::Vector2<float>>;
    texCoords->resize(vertexCount);
    // Vertices that no primitive names show as having no value.
    texCoords->setAll(pScalarMapper->textureCoordFromScalar(WQ_UNDEFINED_DOUBLE));

    const int iMapping = pDataScl->GetResultMapping();
    if (iMapping == WQFEM_RESMAPPING_ELEMENTS)
    {
        // A vertex holds one coordinate, so neighbouring faces with different values must not
        // share vertices.
        RVK_ASSERT(m_splittedNodes);
        if (geo->primitiveSetCount() == 0)
            return texCoords;
        const rvk::PrimitiveSet* set = geo->primitiveSet(0);
        const size_t numTris = geo->triangleCount();
        // Segment values follow all triangle values.
        const size_t perFace = numTris > 0 ? 3 : 2;
        const size_t numFaces = numTris > 0 ? numTris : geo->faceCount();
        // With two triangles and three segments, the values of a lines drawable start at 2, and
        // segment 1 reads value 3.
        const size_t firstValue = numTris > 0 ? 0 : static_cast<size_t>(GetNumTriangles());
        size_t k = 0;
        // The index bound stops the loop before a last face that lacks some of its indices.
        for (size_t f = 0; f < numFaces && k + perFace <= set->indexCount(); f++)
        {
            const rvk::Vector2<float> tc = pScalarMapper->textureCoordFromScalar(valueAt(firstValue + f));
            for (size_t c = 0; c < perFace; c++, k++)
            {
                const size_t v = set->index(k);
                if (v < vertexCount)
                    texCoords->set(v, tc);
            }
        }
        return texCoords;
    }

    // Per-vertex values; a geometry over the split vertices reads them through their sources.
    const bool useSource = m_splittedNodes && splittedVertexArray.notNull() &&
                           (geo->vertexArray() == splittedVertexArray.p() ||
                            (geo->vertexArray() != vertexArray.p() && vertexCount == splittedVertexArray->size()));
    // Corner values need no lookup: the split numbers its vertices in the order of the values, so
    // value i belongs to vertex i.
    if (iMapping == WQFEM_RESMAPPING_ELEMENT_NODES)
        RVK_ASSERT(m_splittedNodes && (WQint)vertexCount == resultArray->GetNumItems());
    else if (iMapping != WQFEM_RESMAPPING_NODES)
        RVK_FAIL_MSG("Cut/iso: Unsupported result mapping");
    if (numValues == 0)
        return texCoords;
    for (size_t i = 0; i < vertexCount; i++)
    {
        // A split vertex that was copied from node 4 reads value 4, whatever its own number is.
        const size_t source = (iMapping == WQFEM_RESMAPPING_NODES && useSource) ? sourceNodeIndices->get(i) : i;
        double value = valueAt(source);
        // The values are drawn in single precision; the undefined value passes as it is.
        if (std::fabs(value) <= FLT_MAX)
            value = static_cast<float>(value);
        texCoords->set(i, pScalarMapper->textureCoordFromScalar(value));
    }
    return texCoords;
}
