/*
 * Exercises element connectivity that includes polyhedra, whose faces are given explicitly instead
 * of following from the element type. A test fills types, start nodes and node lists, sets the
 * polyhedron count and each polyhedron's index, passes the faces as flat byte arrays, and last
 * calls BuildPolyhedronTables(), which derives start offsets and edges. Queries for edges,
 * surfaces, triangles and volumes are then checked on the result, partly beside hexahedra and
 * shells in the same mesh.
 */
#include <set>
#include <utility>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"

namespace {

// Unit-cube corners in hexahedron order: bottom 0-3 counter-clockwise seen from +z, top 4-7.
const double kCube[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                            {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Outward faces of the cube in local node numbers.
const std::vector<unsigned char> kCubeFaces = {0, 3, 2, 1, 4, 5, 6, 7, 0, 1, 5, 4,
                                               1, 2, 6, 5, 2, 3, 7, 6, 0, 4, 7, 3};

WQNodes* MakeNodes(const double (*coords)[3], int n, WQVector offset = WQVector(0, 0, 0))
{
    WQNodes* pNodes = new WQNodes(false, false);
    for (int i = 0; i < n; i++)
        pNodes->AddNode(WQVector(coords[i][0], coords[i][1], coords[i][2]) + offset, -1, -1);
    return pNodes;
}

// Elements of the given types and node counts, filled the sized way.
void Fill(WQDataFEMElements& elements, const std::vector<WQFEMElementType>& types,
          const std::vector<std::vector<int>>& nodes)
{
    // The node array is sized once for the whole mesh, so the total comes first. For a cube, a
    // hexahedron and a quad it is 8 + 8 + 4 = 20.
    int total = 0;
    for (const std::vector<int>& n : nodes)
        total += static_cast<int>(n.size());
    const int count = static_cast<int>(types.size());
    elements.Allocate(count, total, true, false, false, 0, true);
    int start = 0;
    for (int e = 0; e < count; e++)
    {
        elements.SetElementType(e, types[e]);
        // Starts are running sums, 0, 8 and 16 for that same mesh. SetElementNodes() is given no
        // offset of its own, so the start has to be in place first.
        elements.SetElementStartNode(e, start);
        elements.SetElementNodes(e, static_cast<int>(nodes[e].size()), nodes[e].data());
        start += static_cast<int>(nodes[e].size());
    }
}

// Appends one cube: a face count of 6, six node counts of 4 and 24 local node numbers. Calling it
// twice describes two polyhedra in a row, each with local numbers from 0.
void AddCubeFaces(std::vector<unsigned char>& counts, std::vector<unsigned char>& nodeCounts,
                  std::vector<unsigned char>& localNodes)
{
    counts.push_back(6);
    nodeCounts.insert(nodeCounts.end(), 6, 4);
    localNodes.insert(localNodes.end(), kCubeFaces.begin(), kCubeFaces.end());
}

}  // namespace

TEST(FEMPolyhedron, CubeTablesListEveryEdgeOnceLowerGlobalFirst)
{
    // Global nodes in reverse order, so "lower global first" is not "lower local first".
    WQDataFEMElements elements;
    Fill(elements, {WQFEM_POLYHEDRONS}, {{17, 16, 15, 14, 13, 12, 11, 10}});
    elements.SetNumPolyhedrons(1);
    elements.SetElementPolyhedronIndex(0, 0);
    std::vector<unsigned char> counts, nodeCounts, localNodes;
    AddCubeFaces(counts, nodeCounts, localNodes);
    elements.SetPolyhedronFaceCounts(counts);
    elements.SetPolyhedronFaceNodeCounts(nodeCounts);
    elements.SetPolyhedronFaceLocalNodes(localNodes);
    ASSERT_TRUE(elements.BuildPolyhedronTables());

    EXPECT_EQ(1, elements.GetNumPolyhedrons());
    // Six faces of four nodes give 24 edge uses, and each edge belongs to two faces, which leaves
    // 12.
    EXPECT_EQ(12, elements.GetNumElementEdges(0));
    EXPECT_EQ(0, elements.GetPolyhedronFaceLocalNodesStart()[0]);
    EXPECT_EQ(0, elements.GetPolyhedronFaceNodeCountsStart()[0]);
    EXPECT_EQ(0, elements.GetPolyhedronEdgeLocalNodesStart()[0]);
    std::set<std::pair<int, int>> edges;
    for (unsigned char k = 0; k < 12; k++)
    {
        unsigned char a = 0, b = 0;
        elements.GetElementEdge(0, k, &a, &b);
        // The cube edge between local nodes 0 and 1 joins globals 17 and 16, so it must come out
        // as 1, 0.
        const int ga = elements.GetElementNode(0, a);
        const int gb = elements.GetElementNode(0, b);
        EXPECT_LT(ga, gb);
        edges.insert({ga, gb});
    }
    EXPECT_EQ(12u, edges.size());
    const WQIntArray edgeNodes = elements.GetElementEdgeNodes(0);
    EXPECT_EQ(24, edgeNodes.GetNumItems());

    // Building again gives the same tables.
    const std::vector<unsigned char> first = elements.GetPolyhedronEdgeLocalNodes();
    elements.BuildPolyhedronTables();
    EXPECT_EQ(first, elements.GetPolyhedronEdgeLocalNodes());

    EXPECT_EQ(8, elements.GetNumCornerNodes(0));
    EXPECT_EQ(6, elements.GetNumElementSurfaces(0));
    EXPECT_EQ(24, elements.GetNumSurfaceConnects(0));
    unsigned char num = 0;
    // Face 5 is 0, 4, 7, 3; entry 1 is the local number 4, not the global node 13.
    EXPECT_EQ(4, elements.GetPolyhedronFaceNodes(0, 5, &num)[1]);
    EXPECT_EQ(4, num);
    EXPECT_RVK_ASSERT(elements.GetPolyhedronFaceNodes(0, 6, &num),
                      "ubFace < m_polyhedronFaceCounts[up]");
}

TEST(FEMPolyhedron, SecondPolyhedronStartsAfterTheFirst)
{
    WQDataFEMElements elements;
    // The hexahedron sits between the polyhedra so that element index and polyhedron index differ:
    // element 2 is polyhedron 1.
    Fill(elements, {WQFEM_POLYHEDRONS, WQFEM_HEXAHEDRONS, WQFEM_POLYHEDRONS},
         {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}});
    elements.SetNumPolyhedrons(2);
    elements.SetElementPolyhedronIndex(0, 0);
    elements.SetElementPolyhedronIndex(2, 1);
    std::vector<unsigned char> counts, nodeCounts, localNodes;
    AddCubeFaces(counts, nodeCounts, localNodes);
    AddCubeFaces(counts, nodeCounts, localNodes);
    elements.SetPolyhedronFaceCounts(counts);
    elements.SetPolyhedronFaceNodeCounts(nodeCounts);
    elements.SetPolyhedronFaceLocalNodes(localNodes);
    elements.BuildPolyhedronTables();

    EXPECT_EQ(-1, elements.GetElementPolyhedronIndex(1));
    // Polyhedron 1 begins after 6 face counts, 24 face nodes and 12 edges of 2 nodes each.
    EXPECT_EQ(6, elements.GetPolyhedronFaceNodeCountsStart()[1]);
    EXPECT_EQ(24, elements.GetPolyhedronFaceLocalNodesStart()[1]);
    EXPECT_EQ(24, elements.GetPolyhedronEdgeLocalNodesStart()[1]);
    EXPECT_EQ(12, elements.GetNumElementEdges(2));
    // An element index of -1 asks for the total over the mesh: 3 times 12 edges, 3 times 6
    // surfaces.
    EXPECT_EQ(36, elements.GetNumElementEdges(-1));
    EXPECT_EQ(18, elements.GetNumElementSurfaces(-1));
    // Two polyhedra of 24 face entries plus the hexahedron's drawing connects.
    EXPECT_EQ(48 + WQFEMGetNumPolygonConnects(WQFEM_HEXAHEDRONS), elements.GetNumSurfaceConnects(-1));
    // Elements 0 and 1 take 24 surface nodes each, and two faces of element 2 come before its
    // surface 2, so the offset is 56.
    EXPECT_EQ(24 + 24 + 4 * 2, elements.GetSurfaceNodeOffset(2, 2));

    // Polyhedra share the surface node starts with the table types.
    WQIntArray starts;
    elements.GetElementSurfaceNodeStarts(&starts);
    // The array is as long as the surface connects, not the 18 surfaces; the loop looks at the
    // first 18 entries, which run 0, 4, 8 up to 68.
    EXPECT_EQ(elements.GetNumSurfaceConnects(-1), starts.GetNumItems());
    for (int s = 0; s < 18; s++)
        EXPECT_EQ(4 * s, starts[s]) << s;
}

TEST(FEMPolyhedron, BuildWithoutPolyhedronDataChangesNothing)
{
    WQDataFEMElements elements;
    Fill(elements, {WQFEM_HEXAHEDRONS}, {{0, 1, 2, 3, 4, 5, 6, 7}});
    EXPECT_TRUE(elements.BuildPolyhedronTables());
    EXPECT_EQ(0, elements.GetNumPolyhedrons());
    EXPECT_TRUE(elements.GetPolyhedronEdgeLocalNodes().empty());
}

TEST(FEMPolyhedron, VolumesOfCubeHexahedronAndShell)
{
    WQNodes* pNodes = MakeNodes(kCube, 8);
    pNodes->AddRef();
    WQDataFEMElements elements;
    Fill(elements, {WQFEM_POLYHEDRONS, WQFEM_HEXAHEDRONS, WQFEM_QUADS},
         {{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 1, 2, 3}});
    elements.SetNumPolyhedrons(1);
    elements.SetElementPolyhedronIndex(0, 0);
    std::vector<unsigned char> counts, nodeCounts, localNodes;
    AddCubeFaces(counts, nodeCounts, localNodes);
    elements.SetPolyhedronFaceCounts(counts);
    elements.SetPolyhedronFaceNodeCounts(nodeCounts);
    elements.SetPolyhedronFaceLocalNodes(localNodes);
    elements.BuildPolyhedronTables();

    // The same cube given as explicit faces and as a hexahedron must have the same volume; a quad
    // is a surface and gives exactly 0.
    EXPECT_NEAR(1.0, elements.ComputeElementVolume(0, pNodes), 1e-12);
    EXPECT_NEAR(1.0, elements.ComputeElementVolume(1, pNodes), 1e-12);
    EXPECT_EQ(0.0, elements.ComputeElementVolume(2, pNodes));
    EXPECT_RVK_ASSERT(elements.ComputeElementVolume(0, nullptr), "nodes");

    const WQIntArray hexTriangles = elements.GetSurfaceTriangleNodes(1, 0);
    EXPECT_EQ(6, hexTriangles.GetNumItems());
    pNodes->Release();
}

TEST(FEMPolyhedron, PentagonalFaceGivesFanTriangles)
{
    // A pentagonal prism: face 0 the bottom pentagon, face 1 the top, then five quads.
    WQDataFEMElements elements;
    Fill(elements, {WQFEM_POLYHEDRONS}, {{20, 21, 22, 23, 24, 25, 26, 27, 28, 29}});
    // Drops the per-element types that Fill() set, so the queries below have to work from the
    // common type.
    elements.SetCommonElementType(WQFEM_POLYHEDRONS);
    elements.SetElementTypes(nullptr);
    elements.SetNumPolyhedrons(1);
    elements.SetElementPolyhedronIndex(0, 0);
    std::vector<unsigned char> localNodes = {0, 4, 3, 2, 1, 5, 6, 7, 8, 9};
    std::vector<unsigned char> nodeCounts = {5, 5};
    // Side k uses bottom nodes k and k + 1 and the top nodes above them, 5 higher. The modulo
    // closes the ring: side 4 is 4, 0, 5, 9.
    for (unsigned char k = 0; k < 5; k++)
    {
        const unsigned char n = static_cast<unsigned char>((k + 1) % 5);
        localNodes.insert(localNodes.end(), {k, n, static_cast<unsigned char>(n + 5), static_cast<unsigned char>(k + 5)});
        nodeCounts.push_back(4);
    }
    elements.SetPolyhedronFaceCounts({7});
    elements.SetPolyhedronFaceNodeCounts(nodeCounts);
    elements.SetPolyhedronFaceLocalNodes(localNodes);
    elements.BuildPolyhedronTables();

    // The bottom face is local 0, 4, 3, 2, 1, which is global 20, 24, 23, 22, 21. The fan keeps 20
    // as the first corner of 3 triangles, giving 9 entries in the face's own winding.
    const WQIntArray triangles = elements.GetSurfaceTriangleNodes(0, 0);
    ASSERT_EQ(9, triangles.GetNumItems());
    const int expected[9] = {20, 24, 23, 20, 23, 22, 20, 22, 21};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(expected[i], triangles[i]) << i;
    EXPECT_EQ(0, elements.GetSurfaceTriangleNodes(0, 7).GetNumItems());

    std::vector<int> appended = {-1};
    const int localIndices[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The return value counts triangles, and the vector is extended, not replaced: the -1 stays in
    // front of 9 new entries. The identity map makes the entries local numbers, so the top face
    // begins with 5.
    EXPECT_EQ(3, elements.AppendPolyhedronFaceTriangles(appended, localIndices, 0, 1));
    EXPECT_EQ(10u, appended.size());
    EXPECT_EQ(5, appended[1]);
    EXPECT_EQ(0, elements.AppendPolyhedronFaceTriangles(appended, localIndices, 0, 7));

    int polygons = 0, connects = 0;
    elements.GetSurfacePolygonCounts(0, WQFEM_POLYHEDRONS, 0, &polygons, &connects, true);
    EXPECT_EQ(3, polygons);
    EXPECT_EQ(9, connects);
    // Two pentagons and five quads hold 2 * 5 + 5 * 4 = 30 face nodes, and half of that is the 15
    // edges.
    EXPECT_EQ(7, elements.GetNumElementSurfaces(-1));
    EXPECT_EQ(15, elements.GetNumElementEdges(-1));
    EXPECT_EQ(30, elements.GetNumSurfaceConnects(-1));
}

TEST(FEMPolyhedron, SurfaceTotalsOfACommonType)
{
    WQDataFEMElements elements;
    // The node lists are left unset, since these totals follow from the common type alone: 10
    // times 6 surfaces, 10 times 12 edges.
    elements.Allocate(10, 80, false, false, false, 0, true);
    elements.SetCommonElementType(WQFEM_HEXAHEDRONS);
    for (int e = 0; e < 10; e++)
        elements.SetElementStartNode(e, 8 * e);
    EXPECT_EQ(60, elements.GetNumElementSurfaces(-1));
    EXPECT_EQ(120, elements.GetNumElementEdges(-1));
    EXPECT_EQ(6, elements.GetNumElementSurfaces(3));
    EXPECT_EQ(5 * 24 + 4 * 3, elements.GetSurfaceNodeOffset(5, 3));
}

TEST(FEMPolyhedron, CornerCountOfAPolyhedronFitsInAByte)
{
    std::vector<int> nodes(300);
    for (int i = 0; i < 300; i++)
        nodes[i] = i;
    WQDataFEMElements elements;
    Fill(elements, {WQFEM_POLYHEDRONS}, {nodes});
    // The count has to fit a byte, where 300 would wrap to 44, so the call must assert.
    EXPECT_RVK_ASSERT(elements.GetNumCornerNodes(0), "iNum <= 255");
    EXPECT_RVK_ASSERT(elements.GetNumCornerNodes(1), "iElementIndex >= 0 && iElementIndex < GetNumElements()");
}

TEST(FEMPolyhedron, SurfacesMatchIgnoresOrderOnly)
{
    WQDataFEMElements elements;
    Fill(elements, {WQFEM_QUADS, WQFEM_QUADS, WQFEM_QUADS, WQFEM_TRIANGLES},
         {{1, 2, 3, 4}, {4, 3, 2, 1}, {4, 3, 2, 9}, {1, 2, 3}});
    EXPECT_TRUE(elements.SurfacesMatch(0, 0, 1, 0));
    EXPECT_FALSE(elements.SurfacesMatch(0, 0, 2, 0));
    // The triangle's nodes are a subset of the quad's, so both directions are tried to show that
    // containment is not enough.
    EXPECT_FALSE(elements.SurfacesMatch(0, 0, 3, 0));
    EXPECT_FALSE(elements.SurfacesMatch(3, 0, 0, 0));
}

TEST(FEMPolyhedron, ElementsWithEdge)
{
    // Two hexahedra side by side sharing the face 1-2-6-5.
    WQDataFEMElements elements;
    Fill(elements, {WQFEM_HEXAHEDRONS, WQFEM_HEXAHEDRONS},
         {{0, 1, 2, 3, 4, 5, 6, 7}, {1, 8, 9, 2, 5, 10, 11, 6}});
    WQIntArray found;
    elements.GetElementsWithEdge(0, 2, &found);  // a face diagonal
    EXPECT_EQ(0, found.GetNumItems());
    // The node order of the edge does not matter, and both hexahedra hold the edge between 1 and
    // 2.
    elements.GetElementsWithEdge(2, 1, &found);
    ASSERT_EQ(2, found.GetNumItems());
    EXPECT_EQ(0, found[0]);
    EXPECT_EQ(1, found[1]);
    elements.GetElementsWithEdge(8, 9, &found);
    // Results are appended without clearing: the two earlier entries remain and element 1 is added
    // again as the third.
    ASSERT_EQ(3, found.GetNumItems());
    EXPECT_EQ(1, found[2]);
    EXPECT_RVK_ASSERT(elements.GetElementsWithEdge(8, 9, nullptr), "paiElementIndices");
}
