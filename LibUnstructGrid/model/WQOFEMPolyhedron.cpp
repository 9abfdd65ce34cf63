// Faces and edges per element: the element-type table for the fixed types, the element set's
// own polyhedron tables for WQFEM_POLYHEDRONS.

#include <algorithm>

#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOIFS.h"

using WQint = int;

//--------------------------------------------------------------------------------------------------
// Filling the polyhedron tables
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::SetNumPolyhedrons(int iNumPolyhedrons)
{
    // This drops every link from an element to a polyhedron, so it has to run before
    // SetElementPolyhedronIndex, which also needs the new polyhedron count for its range check.
    m_elementPolyhedronIndexArray.assign(static_cast<size_t>(GetNumElements()), -1);
    const size_t n = static_cast<size_t>(std::max(0, iNumPolyhedrons));
    // resize keeps the values of polyhedrons that remain and zeroes just the added ones, so the
    // start tables mean nothing until BuildPolyhedronTables has run.
    m_polyhedronFaceCounts.resize(n, 0);
    m_polyhedronFaceLocalNodesStart.resize(n, 0);
    m_polyhedronFaceNodeCountsStart.resize(n, 0);
    m_polyhedronEdgeCounts.resize(n, 0);
    m_polyhedronEdgeLocalNodesStart.resize(n, 0);
}

void WQDataFEMElements::SetElementPolyhedronIndex(int iElementIndex, int iPolyhedronIndex)
{
    RVK_ASSERT(iElementIndex >= 0 && iElementIndex < GetNumElements());
    RVK_ASSERT(iPolyhedronIndex >= 0 && iPolyhedronIndex < GetNumPolyhedrons());
    // The element count may have changed since the list was sized. Added entries get -1, which
    // means no polyhedron, and links already set are kept.
    if (m_elementPolyhedronIndexArray.size() != static_cast<size_t>(GetNumElements()))
        m_elementPolyhedronIndexArray.resize(static_cast<size_t>(GetNumElements()), -1);
    m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)] = iPolyhedronIndex;
}

// The result can be -1 for an element without a polyhedron. GetPolyhedronIndexChecked is the
// variant that asserts against this before the value is used as an index.
int WQDataFEMElements::GetElementPolyhedronIndex(int iElementIndex) const
{
    RVK_ASSERT(iElementIndex >= 0 && iElementIndex < GetNumElements());
    RVK_ASSERT(static_cast<size_t>(iElementIndex) < m_elementPolyhedronIndexArray.size());
    return m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)];
}

// Replaces all links at once. The values are not range-checked here: BuildPolyhedronTables skips
// negative ones and asserts that the others lie below the polyhedron count.
void WQDataFEMElements::SetPolyhedronIndices(const std::vector<int>& polyhedronIndices)
{
    RVK_ASSERT(static_cast<WQint>(polyhedronIndices.size()) == GetNumElements());
    m_elementPolyhedronIndexArray = polyhedronIndices;
}

void WQDataFEMElements::SetPolyhedronFaceCounts(const std::vector<unsigned char>& faceCounts)
{
    m_polyhedronFaceCounts = faceCounts;
    // The per-polyhedron tables follow the polyhedron count; the element index list is kept.
    const size_t n = faceCounts.size();
    // Start and edge values of the previous tables survive the resize, so BuildPolyhedronTables
    // has to run again before faces or edges are read.
    m_polyhedronFaceLocalNodesStart.resize(n, 0);
    m_polyhedronFaceNodeCountsStart.resize(n, 0);
    m_polyhedronEdgeCounts.resize(n, 0);
    m_polyhedronEdgeLocalNodesStart.resize(n, 0);
}

// The faces lie one after another without separators, and the face node counts tell where each one
// ends. The values are positions in the element's own node list, not node indices of the part.
// Nothing is checked until BuildPolyhedronTables.
void WQDataFEMElements::SetPolyhedronFaceLocalNodes(const std::vector<unsigned char>& faceLocalNodes)
{
    m_polyhedronFaceLocalNodes = faceLocalNodes;
}

// Holds one entry per face, in the same face order as the local node list. A cube, for example,
// needs six entries of 4 here and 24 local nodes there.
void WQDataFEMElements::SetPolyhedronFaceNodeCounts(const std::vector<unsigned char>& faceNodeCounts)
{
    m_polyhedronFaceNodeCounts = faceNodeCounts;
}

// Walks the elements in index order and hands out the face lists as it goes, so those lists must
// be stored in element order, not in polyhedron order. A polyhedron should belong to one element:
// a second reference would overwrite its starts and consume the next faces. The connectivity must
// be complete, because edges are chosen by comparing node indices. Returns true without touching
// anything when a needed table is empty, as in a set without polyhedrons.
bool WQDataFEMElements::BuildPolyhedronTables()
{
    // The edge counts are only sized by now; their values are derived below.
    if (m_elementPolyhedronIndexArray.empty() || m_polyhedronFaceCounts.empty() ||
        m_polyhedronFaceLocalNodes.empty() || m_polyhedronFaceNodeCounts.empty() || m_polyhedronEdgeCounts.empty())
        return true;
    RVK_ASSERT(m_polyhedronFaceCounts.size() == m_polyhedronFaceNodeCountsStart.size());
    RVK_ASSERT(m_polyhedronFaceCounts.size() == m_polyhedronFaceLocalNodesStart.size());
    RVK_ASSERT(m_polyhedronEdgeCounts.size() == m_polyhedronEdgeLocalNodesStart.size());
    RVK_ASSERT(m_elementPolyhedronIndexArray.size() == static_cast<size_t>(GetNumElements()));

    // Clearing first makes a repeated build start from scratch instead of appending the edges a
    // second time.
    m_polyhedronEdgeLocalNodes.clear();
    // Room for five edges per polyhedron, at two entries each. This is just a starting size, as
    // push_back grows the vector when more are needed.
    m_polyhedronEdgeLocalNodes.reserve(10 * m_polyhedronFaceCounts.size());
    // Three cursors run through the flat tables: iL through the local node entries, iF through the
    // faces and iE through the edge node entries, so iE moves by 2 per edge. They carry on from
    // element to element and are never reset.
    int iL = 0;
    int iF = 0;
    int iE = 0;
    const int iNumElements = GetNumElements();
    for (int e = 0; e < iNumElements; e++)
    {
        const int p = m_elementPolyhedronIndexArray[static_cast<size_t>(e)];
        // An element without a polyhedron has no face data stored, so it must not advance the
        // cursors.
        if (p < 0)
            continue;
        RVK_ASSERT(p < GetNumPolyhedrons());
        const int* piNodes = GetElementNodes(e);
        RVK_ASSERT(piNodes);
        const size_t up = static_cast<size_t>(p);
        // The starts are recorded before the faces are consumed. If the first polyhedron is a
        // tetrahedron, the second one starts at face 4, local node entry 12 and edge entry 12.
        m_polyhedronFaceNodeCountsStart[up] = iF;
        m_polyhedronFaceLocalNodesStart[up] = iL;
        m_polyhedronEdgeLocalNodesStart[up] = iE;
        const int iNumNodes = GetNumElementNodes(e);
        for (int f = 0; f < m_polyhedronFaceCounts[up]; f++)
        {
            // Malformed face lists must not read past the tables.
            RVK_ASSERT(static_cast<size_t>(iF) < m_polyhedronFaceNodeCounts.size());
            const int c = m_polyhedronFaceNodeCounts[static_cast<size_t>(iF)];
            RVK_ASSERT(static_cast<size_t>(iL + c) <= m_polyhedronFaceLocalNodes.size());
            for (int k = 0; k < c; k++)
            {
                const unsigned char a = m_polyhedronFaceLocalNodes[static_cast<size_t>(iL + k)];
                // The modulo closes the loop: in a face of four nodes, k = 3 pairs the last node
                // with the first.
                const unsigned char b = m_polyhedronFaceLocalNodes[static_cast<size_t>(iL + (k + 1) % c)];
                RVK_ASSERT(a < iNumNodes && b < iNumNodes);
                // In a closed polyhedron with consistently oriented faces, two faces share an edge
                // and run along it in opposite directions, so this test keeps it once. With faces
                // 0-2-1, 0-1-3, 1-2-3 and 0-3-2 and ascending node indices, the kept edges are
                // 0-2, 0-1, 1-3, 1-2, 2-3 and 0-3, the six of a tetrahedron. Faces with mixed
                // orientation would give missing or doubled edges, and an edge between two equal
                // node indices is dropped.
                if (piNodes[a] < piNodes[b])
                {
                    m_polyhedronEdgeLocalNodes.push_back(a);
                    m_polyhedronEdgeLocalNodes.push_back(b);
                    iE += 2;
                }
            }
            // Both cursors move on even if the face gave no edge, since they follow the stored
            // face lists and not the edges found.
            iL += c;
            iF += 1;
        }
        const int iNumEdges = (iE - m_polyhedronEdgeLocalNodesStart[up]) / 2;
        // The count is a byte: more edges would silently wrap.
        RVK_ASSERT(iNumEdges <= 255);
        m_polyhedronEdgeCounts[up] = static_cast<unsigned char>(iNumEdges);
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Polyhedron helpers
//--------------------------------------------------------------------------------------------------

int WQDataFEMElements::GetPolyhedronIndexChecked(int iElementIndex) const
{
    // The bound is the size of the index list rather than the element count, so a list that was
    // never filled is caught as well.
    RVK_ASSERT(iElementIndex >= 0 && static_cast<size_t>(iElementIndex) < m_elementPolyhedronIndexArray.size());
    const int iPolyIdx = m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)];
    RVK_ASSERT(iPolyIdx >= 0);
    return iPolyIdx;
}

// Returns local node positions, to be looked up in the element's node list. The pointer leads into
// the shared table and holds until that table is replaced. It relies on the starts set by
// BuildPolyhedronTables. The node count is optional and may be skipped by passing null.
const unsigned char* WQDataFEMElements::GetPolyhedronFaceNodes(int iElementIndex, unsigned char ubFace,
                                                               unsigned char* pubNumNodes) const
{
    const int iPolyIdx = GetPolyhedronIndexChecked(iElementIndex);
    const size_t up = static_cast<size_t>(iPolyIdx);
    // Past the element's faces the lists belong to the next polyhedron, or to nothing.
    RVK_ASSERT(ubFace < m_polyhedronFaceCounts[up]);
    const size_t iFirstFace = static_cast<size_t>(m_polyhedronFaceNodeCountsStart[up]);
    size_t iPos = static_cast<size_t>(m_polyhedronFaceLocalNodesStart[up]);
    // Starts are stored per polyhedron and not per face, so the sizes of the preceding faces are
    // added up. With a start of 10 and face sizes 4, 3 and 3, face 2 begins at 10 + 4 + 3 = 17.
    for (size_t f = 0; f < ubFace; f++)
        iPos += m_polyhedronFaceNodeCounts[iFirstFace + f];
    if (pubNumNodes)
        *pubNumNodes = m_polyhedronFaceNodeCounts[iFirstFace + ubFace];
    return m_polyhedronFaceLocalNodes.data() + iPos;
}

namespace {

// Adds up the node counts of consecutive faces, which is also the number of local node entries
// they take. Zero faces give 0, which GetSurfaceNodeOffset relies on for the first face.
int PolyhedronFaceEntries(const std::vector<unsigned char>& faceNodeCounts, int iFirstFace, int iNumFaces)
{
    int iSum = 0;
    for (int f = 0; f < iNumFaces; f++)
        iSum += faceNodeCounts[static_cast<size_t>(iFirstFace + f)];
    return iSum;
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Counts per element
//--------------------------------------------------------------------------------------------------

int WQDataFEMElements::GetNumElementSurfaces(int iElementIndex, WQFEMElementType type) const
{
    // The type is handed in to save a lookup and must be the element's own. For a table type the
    // element index is not looked at.
    if (type == WQFEM_POLYHEDRONS)
        return m_polyhedronFaceCounts[static_cast<size_t>(GetPolyhedronIndexChecked(iElementIndex))];
    return WQFEMGetNumElementSurfaces(type);
}

int WQDataFEMElements::GetNumElementSurfaces(int iElementIndex) const
{
    if (iElementIndex >= 0)
        return GetNumElementSurfaces(iElementIndex, GetElementType(iElementIndex));
    const int iNumElements = GetNumElements();
    // With a type array the elements can differ, so they are counted one by one. A polyhedron
    // element without a valid index trips the assertion on the way.
    if (m_pElementTypes)
    {
        int iSum = 0;
        for (int e = 0; e < iNumElements; e++)
            iSum += GetNumElementSurfaces(e, m_pElementTypes[e]);
        return iSum;
    }
    if (m_commonElementType != WQFEM_POLYHEDRONS)
        return WQFEMGetNumElementSurfaces(m_commonElementType) * iNumElements;
    // When all elements are polyhedrons the face counts are summed per polyhedron, without going
    // through the elements. This equals the element total as long as each polyhedron belongs to
    // exactly one element.
    int iSum = 0;
    for (unsigned char ubCount : m_polyhedronFaceCounts)
        iSum += ubCount;
    return iSum;
}

int WQDataFEMElements::GetNumElementEdges(int iElementIndex, WQFEMElementType type) const
{
    // These counts come from BuildPolyhedronTables. Before it has run they are zero or left over
    // from earlier tables, unlike the face counts, which the caller supplies.
    if (type == WQFEM_POLYHEDRONS)
        return m_polyhedronEdgeCounts[static_cast<size_t>(GetPolyhedronIndexChecked(iElementIndex))];
    return WQFEMGetNumElementEdges(type);
}

int WQDataFEMElements::GetNumElementEdges(int iElementIndex) const
{
    if (iElementIndex >= 0)
        return GetNumElementEdges(iElementIndex, GetElementType(iElementIndex));
    const int iNumElements = GetNumElements();
    if (m_pElementTypes)
    {
        int iSum = 0;
        for (int e = 0; e < iNumElements; e++)
            iSum += GetNumElementEdges(e, m_pElementTypes[e]);
        return iSum;
    }
    if (m_commonElementType != WQFEM_POLYHEDRONS)
        return WQFEMGetNumElementEdges(m_commonElementType) * iNumElements;
    int iSum = 0;
    for (unsigned char ubCount : m_polyhedronEdgeCounts)
        iSum += ubCount;
    return iSum;
}

int WQDataFEMElements::GetNumSurfaceConnects(int iElementIndex) const
{
    if (iElementIndex >= 0)
    {
        const WQFEMElementType type = GetElementType(iElementIndex);
        if (type != WQFEM_POLYHEDRONS)
            return WQFEMGetNumPolygonConnects(type);
        // Polyhedrons count the nodes of their faces as stored, not the connects of the triangles
        // made from them. A cube given as a polyhedron counts 6 * 4 = 24, whereas
        // GetSurfacePolygonCounts gives 6 connects for one of its faces.
        const size_t up = static_cast<size_t>(GetPolyhedronIndexChecked(iElementIndex));
        return PolyhedronFaceEntries(m_polyhedronFaceNodeCounts, m_polyhedronFaceNodeCountsStart[up],
                                     m_polyhedronFaceCounts[up]);
    }
    const int iNumElements = GetNumElements();
    // The local node list holds the faces of all polyhedrons, so its length is already their
    // total. The loop below therefore leaves polyhedron elements out, as they would otherwise be
    // counted twice.
    const int iNumPolyEntries = static_cast<int>(m_polyhedronFaceLocalNodes.size());
    if (m_pElementTypes)
    {
        int iSum = 0;
        for (int e = 0; e < iNumElements; e++)
            if (m_pElementTypes[e] != WQFEM_POLYHEDRONS)
                iSum += WQFEMGetNumPolygonConnects(m_pElementTypes[e]);
        return iSum + iNumPolyEntries;
    }
    if (m_commonElementType != WQFEM_POLYHEDRONS)
        return WQFEMGetNumPolygonConnects(m_commonElementType) * iNumElements;
    return iNumPolyEntries;
}

unsigned char WQDataFEMElements::GetNumCornerNodes(int iElementIndex) const
{
    RVK_ASSERT(iElementIndex >= 0 && iElementIndex < GetNumElements());
    const WQFEMElementType type = GetElementType(iElementIndex);
    if (type == WQFEM_POLYHEDRONS)
    {
        // A polyhedron has no mid-side nodes in this model, so all its nodes count as corners. The
        // assertion protects the cast to a byte.
        const int iNum = GetNumElementNodes(iElementIndex);
        RVK_ASSERT(iNum <= 255);
        return static_cast<unsigned char>(iNum);
    }
    return static_cast<unsigned char>(WQFEMGetNumCornerNodes(type));
}

void WQDataFEMElements::GetSurfacePolygonCounts(int iElementIndex, WQFEMElementType type, int iSurface,
                                                int* piNumPolygons, int* piNumConnects, bool bCornerForm) const
{
    // bCornerForm matters for table types alone, since polyhedron faces have a single form.
    if (type != WQFEM_POLYHEDRONS)
    {
        WQFEMGetSurfacePolygonCounts(type, iSurface, piNumPolygons, piNumConnects, bCornerForm);
        return;
    }
    RVK_ASSERT(iElementIndex >= 0 && static_cast<size_t>(iElementIndex) < m_elementPolyhedronIndexArray.size());
    RVK_ASSERT(m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)] >= 0);
    RVK_ASSERT(iSurface >= 0 && iSurface <= 255);
    unsigned char ubNumNodes = 0;
    GetPolyhedronFaceNodes(iElementIndex, static_cast<unsigned char>(iSurface), &ubNumNodes);
    // A face of n nodes splits into n - 2 triangles: five nodes give 3 triangles and 9 connects.
    // The subtraction is done in int, so a face with fewer than two nodes goes negative and is
    // raised to 0 instead of wrapping. The count must agree with the fans built by
    // AddElementPolygonsToIFS and AppendPolyhedronFaceTriangles.
    const int iNumTriangles = std::max(0, ubNumNodes - 2);
    if (piNumPolygons)
        *piNumPolygons = iNumTriangles;
    if (piNumConnects)
        *piNumConnects = 3 * iNumTriangles;
}

//--------------------------------------------------------------------------------------------------
// Node lists per element
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::GetElementEdge(int iElementIndex, unsigned char ubEdge, unsigned char* pubNode1,
                                       unsigned char* pubNode2) const
{
    const WQFEMElementType type = GetElementType(iElementIndex);
    if (type == WQFEM_POLYHEDRONS)
    {
        const int iPolyIdx = GetPolyhedronIndexChecked(iElementIndex);
        const size_t up = static_cast<size_t>(iPolyIdx);
        RVK_ASSERT(ubEdge < m_polyhedronEdgeCounts[up]);
        // Edges are stored as pairs, so edge 3 of a polyhedron that starts at entry 12 is found at
        // entries 18 and 19. Both results are local positions, as for table types.
        const size_t iPos = static_cast<size_t>(m_polyhedronEdgeLocalNodesStart[up]) + 2u * ubEdge;
        *pubNode1 = m_polyhedronEdgeLocalNodes[iPos];
        *pubNode2 = m_polyhedronEdgeLocalNodes[iPos + 1];
        return;
    }
    const WQFEMElementEdge* pEdge = WQFEMGetElementEdge(type, ubEdge);
    *pubNode1 = pEdge->aubNodes[0];
    *pubNode2 = pEdge->aubNodes[1];
}

// Unlike GetElementEdge, this resolves the local positions to node indices of the part. The result
// is a flat list in which entries 2k and 2k + 1 are the ends of edge k.
WQIntArray WQDataFEMElements::GetElementEdgeNodes(int iElementIndex) const
{
    const WQFEMElementType type = GetElementType(iElementIndex);
    const int* piNodes = GetElementNodes(iElementIndex);
    WQIntArray aiNodes;
    if (type == WQFEM_POLYHEDRONS)
    {
        const int iPolyIdx = GetPolyhedronIndexChecked(iElementIndex);
        const size_t up = static_cast<size_t>(iPolyIdx);
        const int iNumEdges = m_polyhedronEdgeCounts[up];
        aiNodes.Allocate(2 * iNumEdges, -1, false);
        const size_t iStart = static_cast<size_t>(m_polyhedronEdgeLocalNodesStart[up]);
        for (size_t k = 0; k < 2u * static_cast<size_t>(iNumEdges); k++)
            aiNodes.Add(piNodes[m_polyhedronEdgeLocalNodes[iStart + k]]);
        return aiNodes;
    }
    const int iNumEdges = WQFEMGetNumElementEdges(type);
    aiNodes.Allocate(2 * iNumEdges, -1, false);
    for (int k = 0; k < iNumEdges; k++)
    {
        const WQFEMElementEdge* pEdge = WQFEMGetElementEdge(type, static_cast<unsigned char>(k));
        aiNodes.Add(piNodes[pEdge->aubNodes[0]]);
        aiNodes.Add(piNodes[pEdge->aubNodes[1]]);
    }
    return aiNodes;
}

WQIntArray WQDataFEMElements::GetSurfaceTriangleNodes(int iElementIndex, unsigned char ubSurface) const
{
    const WQFEMElementType type = GetElementType(iElementIndex);
    const int* piNodes = GetElementNodes(iElementIndex);
    WQIntArray aiTriangles;
    if (type == WQFEM_POLYHEDRONS)
    {
        RVK_ASSERT(iElementIndex >= 0 && static_cast<size_t>(iElementIndex) < m_elementPolyhedronIndexArray.size());
        RVK_ASSERT(m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)] >= 0);
        const size_t up = static_cast<size_t>(m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)]);
        // A surface number past the last face gives an empty list here. The check must come first,
        // because GetPolyhedronFaceNodes asserts on such a number.
        if (ubSurface >= m_polyhedronFaceCounts[up])
            return aiTriangles;
        unsigned char c = 0;
        const unsigned char* pubFace = GetPolyhedronFaceNodes(iElementIndex, ubSurface, &c);
        if (c < 3)
            return aiTriangles;
        aiTriangles.Allocate(3 * (c - 2), -1, false);
        // Triangulates the face as a fan around its first node: four nodes give (0, 1, 2) and (0,
        // 2, 3). The winding of the face is kept, which the sign in ComputeElementVolume depends
        // on. On a warped face the choice of first node decides where the surface is split.
        for (int k = 0; k + 2 < c; k++)
        {
            aiTriangles.Add(piNodes[pubFace[0]]);
            aiTriangles.Add(piNodes[pubFace[k + 1]]);
            aiTriangles.Add(piNodes[pubFace[k + 2]]);
        }
        return aiTriangles;
    }
    const int iNumPolygons = WQFEMGetNumElementPolygons(type);
    // The table lists the polygons of the whole element, so this reserves for all of them although
    // just those of one surface are kept.
    aiTriangles.Allocate(3 * iNumPolygons, -1, false);
    for (int i = 0; i < iNumPolygons; i++)
    {
        const WQFEMElementPolygon* elementPoly = WQFEMGetElementPolygon(type, static_cast<unsigned char>(i));
        if (elementPoly->ubSurface != ubSurface)
            continue;
        RVK_ASSERT(elementPoly->ubNumNodes == 3);
        for (int k = 0; k < 3; k++)
            aiTriangles.Add(piNodes[elementPoly->aubNodes[k]]);
    }
    return aiTriangles;
}

// Appends to the vector without clearing it, so a caller can collect several faces, and returns
// the number of triangles added rather than entries. piNodeIndices is indexed by local position,
// so it must cover all nodes of the element. The element must be a polyhedron; there is no path
// for table types.
int WQDataFEMElements::AppendPolyhedronFaceTriangles(std::vector<int>& triangles, const int* piNodeIndices,
                                                     int iElementIndex, int iSurf) const
{
    RVK_ASSERT(piNodeIndices);
    RVK_ASSERT(iSurf >= 0);
    RVK_ASSERT(iElementIndex >= 0 && static_cast<size_t>(iElementIndex) < m_elementPolyhedronIndexArray.size());
    RVK_ASSERT(m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)] >= 0);
    const size_t up = static_cast<size_t>(m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)]);
    // Testing the int before the cast below matters: 256 would become face 0 as a byte.
    if (iSurf >= m_polyhedronFaceCounts[up])
        return 0;
    unsigned char c = 0;
    const unsigned char* pubFace = GetPolyhedronFaceNodes(iElementIndex, static_cast<unsigned char>(iSurf), &c);
    int iNumTriangles = 0;
    for (int k = 0; k + 2 < c; k++, iNumTriangles++)
    {
        triangles.push_back(piNodeIndices[pubFace[0]]);
        triangles.push_back(piNodeIndices[pubFace[k + 1]]);
        triangles.push_back(piNodeIndices[pubFace[k + 2]]);
    }
    return iNumTriangles;
}

namespace {

// Node entries of all full-node surfaces of a table type.
int TableSurfaceNodeTotal(WQFEMElementType type, int iNumSurfaces)
{
    int iSum = 0;
    for (int s = 0; s < iNumSurfaces; s++)
        iSum += WQFEMGetSurfaceNumNodes(type, static_cast<unsigned char>(s));
    return iSum;
}

}  // namespace

// Gives the position of a surface in an imagined list of all surface nodes, element after element
// and surface after surface. All earlier elements are summed on each call, so the cost grows with
// the element index. To get the offsets of many surfaces, GetElementSurfaceNodeStarts finds the
// same values in one pass.
int WQDataFEMElements::GetSurfaceNodeOffset(int iElementIndex, unsigned char ubSurface) const
{
    int iOffset = 0;
    for (int e = 0; e < iElementIndex; e++)
    {
        const WQFEMElementType type = GetElementType(e);
        if (type == WQFEM_POLYHEDRONS)
        {
            const size_t up = static_cast<size_t>(GetPolyhedronIndexChecked(e));
            iOffset += PolyhedronFaceEntries(m_polyhedronFaceNodeCounts, m_polyhedronFaceNodeCountsStart[up],
                                             m_polyhedronFaceCounts[up]);
        }
        else
        {
            iOffset += TableSurfaceNodeTotal(type, WQFEMGetNumElementSurfaces(type));
        }
    }
    const WQFEMElementType type = GetElementType(iElementIndex);
    if (type == WQFEM_POLYHEDRONS)
    {
        const size_t up = static_cast<size_t>(GetPolyhedronIndexChecked(iElementIndex));
        // The surface number serves as the number of faces to add up, so the sum covers the faces
        // before it and leaves the surface itself out.
        return iOffset + PolyhedronFaceEntries(m_polyhedronFaceNodeCounts, m_polyhedronFaceNodeCountsStart[up],
                                               ubSurface);
    }
    return iOffset + TableSurfaceNodeTotal(type, ubSurface);
}

// The entries are ordered by a running surface number over the whole set, not by element. Two
// elements with 4 and 6 surfaces fill entries 0 to 3 and 4 to 9. A set without elements or surface
// connects leaves the caller's array as it was.
void WQDataFEMElements::GetElementSurfaceNodeStarts(WQIntArray* paiElementSurfaceNodeStart) const
{
    RVK_ASSERT(paiElementSurfaceNodeStart);
    const int iNumElements = GetNumElements();
    if (iNumElements < 1)
        return;
    const int iNumConnects = GetNumSurfaceConnects(-1);
    if (iNumConnects < 1)
        return;
    paiElementSurfaceNodeStart->Allocate(iNumConnects, -1, true);
    int iRunning = 0;
    int iItem = 0;
    for (int e = 0; e < iNumElements; e++)
    {
        const WQFEMElementType type = GetElementType(e);
        if (type == WQFEM_POLYHEDRONS)
        {
            const size_t up = static_cast<size_t>(GetPolyhedronIndexChecked(e));
            const size_t iFirstFace = static_cast<size_t>(m_polyhedronFaceNodeCountsStart[up]);
            for (size_t f = 0; f < m_polyhedronFaceCounts[up]; f++)
            {
                // The start is stored before the size of the face is added, so the first surface
                // gets 0 and faces of 4, 4 and 3 nodes give 0, 4 and 8.
                paiElementSurfaceNodeStart->Set(iItem++, iRunning);
                iRunning += m_polyhedronFaceNodeCounts[iFirstFace + f];
            }
            continue;
        }
        const int iNumSurfaces = WQFEMGetNumElementSurfaces(type);
        for (int s = 0; s < iNumSurfaces; s++)
        {
            paiElementSurfaceNodeStart->Set(iItem++, iRunning);
            iRunning += WQFEMGetSurfaceNumNodes(type, static_cast<unsigned char>(s));
        }
    }
}

bool WQDataFEMElements::AddElementPolygonsToIFS(int iElementIndex, WQFEMElementType type,
                                                const int* piNodeIndices, WQIFS* pIFS, int iSurf,
                                                bool bCornerForm) const
{
    if (type != WQFEM_POLYHEDRONS)
        return WQFEMAddElementPolygonsToIFS(type, piNodeIndices, pIFS, iElementIndex, iSurf, bCornerForm);
    RVK_ASSERT(piNodeIndices);
    RVK_ASSERT(pIFS);
    RVK_ASSERT(iSurf >= 0);
    RVK_ASSERT(iElementIndex >= 0 && static_cast<size_t>(iElementIndex) < m_elementPolyhedronIndexArray.size());
    RVK_ASSERT(m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)] >= 0);
    const size_t up = static_cast<size_t>(m_elementPolyhedronIndexArray[static_cast<size_t>(iElementIndex)]);
    // A face number beyond the polyhedron adds nothing and still counts as success, so false is
    // left to mean that adding a polygon failed.
    if (iSurf >= m_polyhedronFaceCounts[up])
        return true;
    unsigned char c = 0;
    const unsigned char* pubFace = GetPolyhedronFaceNodes(iElementIndex, static_cast<unsigned char>(iSurf), &c);
    // Same fan as in GetSurfaceTriangleNodes, but with local positions, since the node list is
    // passed along with them. A failure stops at once, and triangles added before it stay in pIFS.
    for (int k = 0; k + 2 < c; k++)
    {
        const unsigned char aubTriangle[3] = {pubFace[0], pubFace[k + 1], pubFace[k + 2]};
        if (!pIFS->AddPolygonFromNodes(piNodeIndices, aubTriangle, 3, iElementIndex,
                                       static_cast<unsigned char>(iSurf)))
            return false;
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Searches, comparison and geometry
//--------------------------------------------------------------------------------------------------

bool WQDataFEMElements::GetElementsWithEdge(int iNode1, int iNode2, WQIntArray* paiElementIndices) const
{
    RVK_ASSERT(paiElementIndices);
    const int iNumElements = GetNumElements();
    const int* piConnects = m_aiConnects.GetPtr();
    int iPos = 0;
    // iPos tracks the start of the current element by adding up node counts. The order in the step
    // is essential: the count of e has to be added before e moves on.
    for (int e = 0; e < iNumElements; iPos += GetNumElementNodes(e), e++)
    {
        const WQFEMElementType type = GetElementType(e);
        const int iNumSurfaces = GetNumElementSurfaces(e, type);
        const int* piNodes = piConnects + iPos;
        bool bFound = false;
        for (int s = 0; s < iNumSurfaces && !bFound; s++)
        {
            int iNumNodes = 0;
            const unsigned char* pubNodes =
                GetSurfaceLocalNodes(e, type, static_cast<unsigned char>(s), true, &iNumNodes);
            for (int k = 0; k < iNumNodes && !bFound; k++)
            {
                const int a = piNodes[pubNodes[k]];
                const int b = piNodes[pubNodes[(k + 1) % iNumNodes]];
                bFound = (a == iNode1 && b == iNode2) || (a == iNode2 && b == iNode1);
            }
        }
        if (bFound)
            paiElementIndices->Append(e);
    }
    return true;
}

// Lets callers treat both kinds of element alike. bCornerOnly has no effect on polyhedrons. The
// list returned for them points into the shared table and holds until that table is replaced.
const unsigned char* WQDataFEMElements::GetSurfaceLocalNodes(int iElementIndex, WQFEMElementType type,
                                                             unsigned char ubSurface, bool bCornerOnly,
                                                             int* piNumNodes) const
{
    if (type == WQFEM_POLYHEDRONS)
    {
        unsigned char ubNumNodes = 0;
        const unsigned char* pubNodes = GetPolyhedronFaceNodes(iElementIndex, ubSurface, &ubNumNodes);
        *piNumNodes = ubNumNodes;
        return pubNodes;
    }
    const WQFEMElementSurface* pSurf =
        bCornerOnly ? WQFEMGetElementCornerSurface(type, ubSurface) : WQFEMGetElementSurface(type, ubSurface);
    RVK_ASSERT(pSurf);
    *piNumNodes = pSurf->ubNumNodes;
    return pSurf->aubNodes;
}

// Compares the surfaces as sets of node indices, so the starting node and the direction are
// ignored: 5-6-7-8 matches 8-7-6-5, as needed for neighbours that see their common face from
// opposite sides. Full surfaces are compared, so a face with mid-side nodes does not match one
// made of the same corners alone.
bool WQDataFEMElements::SurfacesMatch(int iElement1, unsigned char ubSurface1, int iElement2,
                                      unsigned char ubSurface2) const
{
    const WQFEMElementType type1 = GetElementType(iElement1);
    const WQFEMElementType type2 = GetElementType(iElement2);
    const unsigned char* pubNodes1 = nullptr;
    const unsigned char* pubNodes2 = nullptr;
    int iNumNodes1 = 0;
    int iNumNodes2 = 0;
    if (type1 == WQFEM_POLYHEDRONS)
    {
        unsigned char ubNum = 0;
        pubNodes1 = GetPolyhedronFaceNodes(iElement1, ubSurface1, &ubNum);
        iNumNodes1 = ubNum;
    }
    else
    {
        const WQFEMElementSurface* pSurface1 = WQFEMGetElementSurface(type1, ubSurface1);
        RVK_ASSERT(pSurface1);
        pubNodes1 = pSurface1->aubNodes;
        iNumNodes1 = pSurface1->ubNumNodes;
    }
    if (type2 == WQFEM_POLYHEDRONS)
    {
        unsigned char ubNum = 0;
        pubNodes2 = GetPolyhedronFaceNodes(iElement2, ubSurface2, &ubNum);
        iNumNodes2 = ubNum;
    }
    else
    {
        const WQFEMElementSurface* pSurface2 = WQFEMGetElementSurface(type2, ubSurface2);
        RVK_ASSERT(pSurface2);
        pubNodes2 = pSurface2->aubNodes;
        iNumNodes2 = pSurface2->ubNumNodes;
    }
    if (iNumNodes1 != iNumNodes2)
        return false;
    const int iStart1 = GetElementStartNode(iElement1);
    const int iStart2 = GetElementStartNode(iElement2);
    // With equal counts, and nodes that do not repeat within a surface, finding each node of the
    // first surface in the second is enough; the reverse check would add nothing.
    for (int i = 0; i < iNumNodes1; i++)
    {
        const int iNode = m_aiConnects[iStart1 + pubNodes1[i]];
        bool bFound = false;
        for (int j = 0; j < iNumNodes2 && !bFound; j++)
            bFound = m_aiConnects[iStart2 + pubNodes2[j]] == iNode;
        if (!bFound)
            return false;
    }
    return true;
}

// Uses the divergence theorem: the volume is a third of the sum of position times outward area
// vector over the closed surface. The result is positive if the surfaces are wound so that their
// normals point outwards, and negative if they all point inwards. Types that are not volume
// elements give 0.
double WQDataFEMElements::ComputeElementVolume(int iElementIndex, const WQNodes* nodes) const
{
    RVK_ASSERT(nodes);
    const WQFEMElementType type = GetElementType(iElementIndex);
    if (!WQFEMIsVolumeElement(type))
        return 0.0;
    const int iNumSurfaces = GetNumElementSurfaces(iElementIndex, type);
    double dSum = 0.0;
    // A byte counter is enough for polyhedrons: their face count is itself a byte, and a face of
    // at most 255 nodes gives at most 253 triangles.
    for (unsigned char s = 0; s < iNumSurfaces; s++)
    {
        const WQIntArray aiTriangles = GetSurfaceTriangleNodes(iElementIndex, s);
        const int iNumTriangles = aiTriangles.GetNumItems() / 3;
        for (unsigned char t = 0; t < iNumTriangles; t++)
        {
            const WQVector p0 = nodes->Get(aiTriangles[3 * t]);
            const WQVector p1 = nodes->Get(aiTriangles[3 * t + 1]);
            const WQVector p2 = nodes->Get(aiTriangles[3 * t + 2]);
            const WQVector area = 0.5 * WQVector::Cross(p1 - p0, p2 - p0);
            const WQVector centroid = (p0 + p1 + p2) / 3.0;
            // This is a dot product. On a flat triangle the centroid gives the exact integral. For
            // a tetrahedron with corners at the origin and at 1 on each axis, the three faces
            // through the origin add 0, and the slanted one adds (1/3, 1/3, 1/3) times (0.5, 0.5,
            // 0.5) = 0.5, which gives 0.5 / 3 = 1/6 in the end.
            dSum += centroid * area;
        }
    }
    return dSum / 3.0;
}
