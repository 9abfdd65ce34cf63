#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "AssertCapture.h"
#include "ExtractionSupport.h"
#include "WQOByteArray.h"
#include "WQOCutPlaneParameters.h"
#include "WQODataMetaData.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOIntersectionPolygons.h"
#include "WQOIsoSurfaceParameters.h"
#include "WQOSurfaceIntersector.h"

namespace {

WQCutPlaneParameters Plane(const WQVector& point, const WQVector& normal, double dTolerance = 1e-10)
{
    WQCutPlaneParameters p;
    p.SetPoint(point);
    p.SetNormal(normal);
    p.SetTolerance(dTolerance);
    return p;
}

std::unique_ptr<WQFeatureExtractionResult> Cut(const HexPart& hex, const WQCutPlaneParameters& plane,
                                               WQFEMResultMappingType mapping = WQFEM_RESMAPPING_NODES,
                                               const WQRealArray* pScalars = nullptr,
                                               const unsigned char* pubFlags = nullptr)
{
    return std::unique_ptr<WQFeatureExtractionResult>(hex.part.ComputeCutPlane(
        plane, mapping, WQFEM_RESMAPPING_NODES, hex.Nodes(), pubFlags, pScalars, nullptr));
}

// The merged polygons of a plane cut, as the extraction sees them.
struct Polygons
{
    WQVectorArray nodes;
    WQIntArray conn;
    WQUbyteArray counts;
    WQIntArray sources;
    WQRealArray scalars;

    Polygons(const HexPart& hex, const WQCutPlaneParameters& plane, WQFEMResultMappingType mapping,
             const WQRealArray* pScalars)
    {
        WQBoundingBox box;
        WQPlaneIntersector cut(plane, pScalars, mapping, WQFEM_RESMAPPING_NODES, nullptr,
                               hex.Nodes().GetNodeArray(), hex.Nodes().GetBoundingBox(&box));
        cut.SetAboveThreshold(1e-7);
        EXPECT_TRUE(hex.part.BuildIntersectionPolygons(&cut, nullptr, 0, 0, &nodes, &conn, &counts, &sources,
                                                       pScalars ? &scalars : nullptr, nullptr));
    }
};

// Whether every polygon turns counter-clockwise about the normal.
void ExpectFacing(const WQFeatureExtractionResult& res, const WQVector& normal)
{
    for (int t = 0; t < res.GetNumTriangles(); t++)
        EXPECT_GT(TriangleNormal(res, t) * normal, 1e-6) << "triangle " << t;
}

TEST(FEMPartCutPlane, PlaneParallelToAFaceGivesAQuadOfTwoFanTriangles)
{
    HexPart hex(1, 1, 1);
    const WQRealArray z = hex.NodeField([](const WQVector& p) { return p.z; });
    const auto res = Cut(hex, Plane(WQVector(0, 0, 0.5), WQVector(0, 0, 1)), WQFEM_RESMAPPING_NODES, &z);
    ASSERT_TRUE(res);
    ASSERT_EQ(4u, res->vertexArray->size());
    EXPECT_EQ((std::vector<unsigned int>{0, 1, 2, 0, 2, 3}), UIntValues(res->trianglesIndices));
    EXPECT_EQ((std::vector<unsigned int>{0, 0}), UIntValues(res->trianglesElementIndices));
    EXPECT_TRUE(res->linesIndices.isNull());
    EXPECT_TRUE(res->linesElementIndices.isNull());
    EXPECT_EQ(std::vector<double>(4, 0.5), ScalarValues(*res));
    EXPECT_EQ(WQFEM_RESMAPPING_NODES, res->pDataScl->GetResultMapping());
    EXPECT_EQ(nullptr, res->pDataVec);
    EXPECT_EQ(WQPartRef(WQIntPairKey(-1, 3), -1, -1), res->partKey);
    ExpectFacing(*res, WQVector(0, 0, 1));

    std::set<std::pair<double, double>> corners;
    for (unsigned int i = 0; i < 4; i++)
    {
        EXPECT_EQ(0.5, ResultVertex(*res, i).z);
        corners.insert({ResultVertex(*res, i).x, ResultVertex(*res, i).y});
    }
    EXPECT_EQ((std::set<std::pair<double, double>>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}), corners);

    // The flipped plane gives the same square facing the other way.
    const auto flipped = Cut(hex, Plane(WQVector(0, 0, 0.5), WQVector(0, 0, -1)));
    ASSERT_TRUE(flipped);
    ExpectFacing(*flipped, WQVector(0, 0, -1));
}

TEST(FEMPartCutPlane, NothingCutGivesNull)
{
    HexPart hex(1, 1, 1);
    EXPECT_FALSE(Cut(hex, Plane(WQVector(0, 0, 2), WQVector(0, 0, 1))));
    // Through the top face: its nodes are not above, so nothing lies above the plane.
    EXPECT_FALSE(Cut(hex, Plane(WQVector(0, 0, 1), WQVector(0, 0, 1))));
    // Nodes within 1e-7 above the plane count as on it.
    EXPECT_FALSE(Cut(hex, Plane(WQVector(0, 0, 1 - 5e-8), WQVector(0, 0, 1))));
    EXPECT_TRUE(Cut(hex, Plane(WQVector(0, 0, 1 - 5e-7), WQVector(0, 0, 1))));

    WQDataFEMPart bare;
    EXPECT_EQ(nullptr, bare.ComputeCutPlane(Plane(WQVector(0, 0, 0.5), WQVector(0, 0, 1)), WQFEM_RESMAPPING_NODES,
                                            WQFEM_RESMAPPING_NODES, hex.Nodes(), nullptr, nullptr, nullptr));
}

TEST(FEMPartCutPlane, DiagonalPlaneGivesAHexagonInHullOrder)
{
    HexPart hex(1, 1, 1);
    const WQVector normal = WQVector(1, 1, 1).GetNormalized();
    const auto res = Cut(hex, Plane(WQVector(0.5, 0.5, 0.5), normal));
    ASSERT_TRUE(res);
    ASSERT_EQ(6u, res->vertexArray->size());
    EXPECT_EQ((std::vector<unsigned int>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5}), UIntValues(res->trianglesIndices));
    ExpectFacing(*res, normal);
    // Every vertex is an edge midpoint, and consecutive vertices share a face of the cube.
    for (unsigned int i = 0; i < 6; i++)
    {
        const WQVector p = ResultVertex(*res, i);
        const WQVector q = ResultVertex(*res, (i + 1) % 6);
        EXPECT_NEAR(1.5, p.x + p.y + p.z, 1e-6);
        EXPECT_NEAR(std::sqrt(0.5), p.Distance(q), 1e-6);
    }
}

// A node on the plane gives one vertex in each element, however many cut edges meet there.
TEST(FEMPartCutPlane, PlaneThroughNodesGivesOneVertexPerNode)
{
    HexPart hex(1, 1, 1);
    // Through nodes 1, 3 and 4; each of them ends two cut edges.
    const auto res = Cut(hex, Plane(WQVector(1, 0, 0), WQVector(1, 1, 1)));
    ASSERT_TRUE(res);
    ASSERT_EQ(3u, res->vertexArray->size());
    EXPECT_EQ(1, res->GetNumTriangles());
    std::set<std::vector<float>> points;
    for (unsigned int i = 0; i < 3; i++)
    {
        const rvk::Vector3<float>& p = res->vertexArray->get(i);
        points.insert({p.x(), p.y(), p.z()});
    }
    EXPECT_EQ((std::set<std::vector<float>>{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}), points);
    ExpectFacing(*res, WQVector(1, 1, 1));
}

TEST(FEMPartCutPlane, NeighboursShareTheirEdgePoints)
{
    HexPart hex(2, 1, 1);
    const Polygons polys(hex, Plane(WQVector(0, 0, 0.4), WQVector(0, 0, 1)), WQFEM_RESMAPPING_NODES, nullptr);
    EXPECT_EQ(6, polys.nodes.GetNumItems());
    EXPECT_EQ((std::vector<int>{0, 1}), IntValues(polys.sources));
    ASSERT_EQ(2, polys.counts.GetNumItems());
    EXPECT_EQ(4, polys.counts[0]);
    EXPECT_EQ(4, polys.counts[1]);
    std::set<int> first(polys.conn.GetPtr(), polys.conn.GetPtr() + 4);
    std::set<int> second(polys.conn.GetPtr() + 4, polys.conn.GetPtr() + 8);
    std::vector<int> shared;
    std::set_intersection(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(shared));
    ASSERT_EQ(2u, shared.size());
    for (int i : shared)
        EXPECT_DOUBLE_EQ(1.0, polys.nodes[i].x);

    // Points that lie within the tolerance of each other merge only when their edges' nearer
    // node is the same: a tolerance larger than the part still keeps the six points apart.
    const Polygons loose(hex, Plane(WQVector(0, 0, 0.4), WQVector(0, 0, 1), 10.0), WQFEM_RESMAPPING_NODES, nullptr);
    EXPECT_EQ(6, loose.nodes.GetNumItems());
}

// Two hexahedra sharing the face x = 1, the second numbered top face first (the first turned
// half round about the x axis), so that the two walk their shared upright edges in opposite
// directions. Node (i, j, k) is i + 3j + 6k, at height zBottom or zTop.
struct TurnedNeighbours
{
    WQNodes* pNodes = new WQNodes(false, false);
    WQDataFEMElements* pElements = new WQDataFEMElements;
    WQDataFEMPart part;

    TurnedNeighbours(double zBottom, double zTop)
    {
        pNodes->AddRef();
        pElements->AddRef();
        for (int k = 0; k < 2; k++)
            for (int j = 0; j < 2; j++)
                for (int i = 0; i < 3; i++)
                    pNodes->AddNode(WQVector(i, j, k ? zTop : zBottom), -1, -1);
        pNodes->UpdateBoundingBox();
        const int first[8] = {0, 1, 4, 3, 6, 7, 10, 9};
        const int second[8] = {10, 11, 8, 7, 4, 5, 2, 1};
        pElements->AddElement(WQFEM_HEXAHEDRONS, first, 8, -1, -1);
        pElements->AddElement(WQFEM_HEXAHEDRONS, second, 8, -1, -1);
        part.SetNodes(pNodes);
        part.SetElements(pElements);
    }
    ~TurnedNeighbours()
    {
        pElements->Release();
        pNodes->Release();
    }
    // 0 on the bottom nodes, 1 on the top ones.
    WQRealArray Steps() const
    {
        WQRealArray a;
        for (int i = 0; i < 12; i++)
            a.Append(i < 6 ? 0.0 : 1.0);
        return a;
    }
};

// A point exactly at mid-edge merges under the same node whichever way round an element walks
// the edge, so neighbours share it: 6 vertices, not 8. Both elements give it the same
// coordinates, also where the two ways round would round differently (0.1 + 0.3 against
// 0.7 - 0.3).
TEST(FEMPartCutPlane, MidEdgePointsAreSharedWhicheverWayTheEdgeIsWalked)
{
    struct Case
    {
        const char* name;
        double zBottom, zTop;
        bool bPlane;
    };
    const Case cases[] = {
        {"plane z = 0.5 through unit hexahedra", 0.0, 1.0, true},
        {"0/1 field cut at 0.5 in unit hexahedra", 0.0, 1.0, false},
        {"0/1 field cut at 0.5 between z = 0.1 and 0.7", 0.1, 0.7, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TurnedNeighbours hexes(c.zBottom, c.zTop);
        EXPECT_GT(hexes.pElements->ComputeElementVolume(1, hexes.pNodes), 0.0);
        const WQRealArray steps = hexes.Steps();
        WQIsoSurfaceParameters isoParams;
        isoParams.SetIsoValue(0.5);
        const WQCutPlaneParameters plane = Plane(WQVector(0, 0, 0.5), WQVector(0, 0, 1));
        WQBoundingBox box;
        std::unique_ptr<WQSurfaceIntersector> cutter;
        std::unique_ptr<WQFeatureExtractionResult> res;
        if (c.bPlane)
        {
            cutter.reset(new WQPlaneIntersector(plane, nullptr, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES,
                                                nullptr, hexes.pNodes->GetNodeArray(),
                                                hexes.pNodes->GetBoundingBox(&box)));
            res.reset(hexes.part.ComputeCutPlane(plane, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, *hexes.pNodes,
                                                 nullptr, nullptr, nullptr));
        }
        else
        {
            cutter.reset(new WQIsoSurfaceIntersector(isoParams, &steps, &steps, WQFEM_RESMAPPING_NODES, nullptr,
                                                     WQFEM_RESMAPPING_NODES, hexes.pNodes->GetNodeArray(),
                                                     hexes.pNodes->GetBoundingBox(&box)));
            res.reset(hexes.part.ComputeIsoSurface(isoParams, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES,
                                                   *hexes.pNodes, &steps, nullptr, nullptr, nullptr));
        }
        ASSERT_TRUE(res);
        EXPECT_EQ(6u, res->vertexArray->size());
        EXPECT_EQ(4, res->GetNumTriangles());
        ExpectFacing(*res, WQVector(0, 0, 1));

        // Unmerged, each element's points on the shared face: both key them under the bottom
        // node, the lower-numbered end, with the same coordinates.
        WQVectorArray points;
        WQIntArray nearest, conn, sources;
        WQUbyteArray counts;
        int iMaxEdges = 0;
        ASSERT_TRUE(hexes.part.AppendIntersectionPolygons(cutter.get(), 0, 1, nullptr, 0, 0, &points, &nearest, &conn,
                                                          &counts, &sources, nullptr, nullptr, &iMaxEdges));
        ASSERT_EQ(8, points.GetNumItems());
        for (int bottom : {1, 4})
        {
            std::vector<WQVector> shared;
            for (int i = 0; i < 8; i++)
                if (points[i].x == 1.0 && points[i].y == hexes.pNodes->Get(bottom).y)
                {
                    EXPECT_EQ(bottom, nearest[i]) << i;
                    shared.push_back(points[i]);
                }
            ASSERT_EQ(2u, shared.size()) << bottom;
            EXPECT_EQ(0, std::memcmp(&shared[0], &shared[1], sizeof(WQVector))) << shared[0].z << " " << shared[1].z;
        }
    }
}

// Tetrahedra of jittered cubes (six each, their nodes in shuffled order) with a 0/1 field cut
// at 0.5: every cut point lies at mid-edge, and each is one vertex, with the same coordinates
// whichever element came first.
TEST(FEMPartCutPlane, ZeroOneFieldThroughTetrahedraGivesOneVertexPerCutEdge)
{
    const int n = 4;
    WQNodes* pNodes = new WQNodes(false, false);
    pNodes->AddRef();
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> jitter(-0.2, 0.2);
    std::bernoulli_distribution coin(0.5);
    WQRealArray steps;
    auto id = [n](int i, int j, int k) { return i + (n + 1) * (j + (n + 1) * k); };
    for (int k = 0; k <= n; k++)
        for (int j = 0; j <= n; j++)
            for (int i = 0; i <= n; i++)
            {
                pNodes->AddNode(WQVector(i + jitter(gen), j + jitter(gen), k + jitter(gen)), -1, -1);
                steps.Append(coin(gen) ? 1.0 : 0.0);
            }
    pNodes->UpdateBoundingBox();
    // Each cube splits along its diagonal into the six paths from corner (0, 0, 0) to (1, 1, 1).
    std::vector<std::array<int, 4>> tets;
    const int axes[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < n; k++)
        for (int j = 0; j < n; j++)
            for (int i = 0; i < n; i++)
                for (const auto& order : axes)
                {
                    int d[3] = {0, 0, 0};
                    std::array<int, 4> tet;
                    tet[0] = id(i, j, k);
                    for (int s = 0; s < 3; s++)
                    {
                        d[order[s]] = 1;
                        tet[s + 1] = id(i + d[0], j + d[1], k + d[2]);
                    }
                    std::shuffle(tet.begin(), tet.end(), gen);
                    tets.push_back(tet);
                }
    std::set<std::pair<int, int>> cutEdges;
    for (const auto& tet : tets)
        for (int a = 0; a < 4; a++)
            for (int b = a + 1; b < 4; b++)
                if (steps[tet[a]] != steps[tet[b]])
                    cutEdges.insert(std::minmax(tet[a], tet[b]));

    WQIsoSurfaceParameters params;
    params.SetIsoValue(0.5);
    std::set<std::array<double, 3>> firstPoints;
    for (bool bReversed : {false, true})
    {
        SCOPED_TRACE(bReversed ? "elements in reverse order" : "elements in order");
        WQDataFEMElements* pElements = new WQDataFEMElements;
        pElements->AddRef();
        for (size_t t = 0; t < tets.size(); t++)
            pElements->AddElement(WQFEM_TETRAHEDRONS, tets[bReversed ? tets.size() - 1 - t : t].data(), 4, -1, -1);
        WQDataFEMPart part;
        part.SetNodes(pNodes);
        part.SetElements(pElements);
        std::unique_ptr<WQFeatureExtractionResult> res(part.ComputeIsoSurface(
            params, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, *pNodes, &steps, nullptr, nullptr, nullptr));
        ASSERT_TRUE(res);
        EXPECT_EQ(cutEdges.size(), res->vertexArray->size());

        WQBoundingBox box;
        WQIsoSurfaceIntersector iso(params, &steps, &steps, WQFEM_RESMAPPING_NODES, nullptr, WQFEM_RESMAPPING_NODES,
                                    pNodes->GetNodeArray(), pNodes->GetBoundingBox(&box));
        WQVectorArray nodes;
        WQIntArray conn, sources;
        WQUbyteArray counts;
        ASSERT_TRUE(part.BuildIntersectionPolygons(&iso, nullptr, 0, 0, &nodes, &conn, &counts, &sources, nullptr,
                                                   nullptr));
        std::set<std::array<double, 3>> points;
        for (int i = 0; i < nodes.GetNumItems(); i++)
            points.insert({nodes[i].x, nodes[i].y, nodes[i].z});
        EXPECT_EQ(cutEdges.size(), points.size());
        if (bReversed)
            EXPECT_TRUE(points == firstPoints);
        else
            firstPoints = points;
        pElements->Release();
    }
    pNodes->Release();
}

TEST(FEMPartCutPlane, ElementFilterSkipsElements)
{
    HexPart hex(2, 1, 1);
    const unsigned char flags[2] = {0x3, 0x1};
    WQCutPlaneParameters plane = Plane(WQVector(0, 0, 0.4), WQVector(0, 0, 1));
    plane.SetElementVisibility(0x2, 0x2);
    const auto res = Cut(hex, plane, WQFEM_RESMAPPING_NODES, nullptr, flags);
    ASSERT_TRUE(res);
    EXPECT_EQ(4u, res->vertexArray->size());
    EXPECT_EQ((std::vector<unsigned int>{0, 0}), UIntValues(res->trianglesElementIndices));
}

// A part of one hexahedron and one quadrilateral shell standing beside it in the plane y = 0.
struct HexAndShell : HexPart
{
    HexAndShell() : HexPart(1, 1, 1)
    {
        const int n = block.pNodes->GetNumNodes();
        block.pNodes->AddNode(WQVector(2, 0, 0), -1, -1);
        block.pNodes->AddNode(WQVector(3, 0, 0), -1, -1);
        block.pNodes->AddNode(WQVector(3, 0, 1), -1, -1);
        block.pNodes->AddNode(WQVector(2, 0, 1), -1, -1);
        block.pNodes->UpdateBoundingBox();
        const int quad[4] = {n, n + 1, n + 2, n + 3};
        block.elements.AddElement(WQFEM_QUADS, quad, 4, -1, -1);
    }
};

TEST(FEMPartCutPlane, ShellsGiveSegmentsAndValuesFollowTheirMapping)
{
    HexAndShell model;
    const WQCutPlaneParameters plane = Plane(WQVector(0, 0, 0.5), WQVector(0, 0, 1));
    struct Case
    {
        WQFEMResultMappingType mapping;
        WQRealArray values;
        std::vector<double> expected;
    };
    const WQRealArray x = model.NodeField([](const WQVector& p) { return p.x; });
    std::vector<double> cornerValues(8 + 4);
    for (size_t i = 0; i < cornerValues.size(); i++)
        cornerValues[i] = 100.0 + static_cast<double>(i);
    const Case cases[] = {
        // Per element: one per triangle, then one per segment.
        {WQFEM_RESMAPPING_ELEMENTS, MakeReals({10, 20}), {10, 10, 20}},
        // Per node: one per vertex (four of the square, two of the segment).
        {WQFEM_RESMAPPING_NODES, x, {0, 1, 1, 0, 2, 3}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mapping);
        const auto res = Cut(model, plane, c.mapping, &c.values);
        ASSERT_TRUE(res);
        EXPECT_EQ(2, res->GetNumTriangles());
        ASSERT_EQ(1, res->GetNumLines());
        EXPECT_EQ((std::vector<unsigned int>{1}), UIntValues(res->linesElementIndices));
        EXPECT_EQ((std::vector<unsigned int>{0, 0}), UIntValues(res->trianglesElementIndices));
        std::vector<double> values = ScalarValues(*res);
        if (c.mapping == WQFEM_RESMAPPING_NODES)
        {
            // Vertex order aside, each vertex carries its own x.
            ASSERT_EQ(6u, values.size());
            for (unsigned int i = 0; i < 6; i++)
                EXPECT_NEAR(ResultVertex(*res, i).x, values[i], 1e-6);
        }
        else
            EXPECT_EQ(c.expected, values);
    }

    // Per element node: three per triangle, then two per segment.
    const WQRealArray corners = MakeReals(cornerValues);
    const auto res = Cut(model, plane, WQFEM_RESMAPPING_ELEMENT_NODES, &corners);
    ASSERT_TRUE(res);
    const std::vector<double> values = ScalarValues(*res);
    ASSERT_EQ(8u, values.size());
    // The segment lies halfway up the shell's two vertical edges (positions 9-10 and 11-8).
    std::multiset<double> segment(values.begin() + 6, values.end());
    EXPECT_EQ((std::multiset<double>{109.5, 109.5}), segment);

    // Shells alone give segments only.
    HexAndShell shellOnly;
    const unsigned char flags[2] = {0, 1};
    WQCutPlaneParameters shellPlane = plane;
    shellPlane.SetElementVisibility(1, 1);
    const auto segments = Cut(shellOnly, shellPlane, WQFEM_RESMAPPING_NODES, nullptr, flags);
    ASSERT_TRUE(segments);
    EXPECT_TRUE(segments->trianglesIndices.isNull());
    EXPECT_TRUE(segments->trianglesElementIndices.isNull());
    EXPECT_EQ(2u, segments->vertexArray->size());
    EXPECT_EQ(2u, segments->linesIndices->size());
}

// Two cut points close to the same node merge into one vertex, so the polygon's connects
// repeat it: the triangles are built from the cleaned list, and each corner takes the value
// of the vertex's first occurrence.
TEST(FEMPartCutPlane, RepeatedVerticesAreDroppedButCornerValuesKeepTheirPosition)
{
    HexPart hex(1, 1, 1);
    const WQCutPlaneParameters plane = Plane(WQVector(1.001, 0, 0), WQVector(1, 1, 1), 0.01);
    std::vector<double> cornerValues;
    for (int i = 0; i < 8; i++)
        cornerValues.push_back(10.0 * i * i);
    const WQRealArray corners = MakeReals(cornerValues);

    const Polygons polys(hex, plane, WQFEM_RESMAPPING_ELEMENT_NODES, &corners);
    ASSERT_EQ(1, polys.counts.GetNumItems());
    ASSERT_EQ(6, polys.counts[0]);
    EXPECT_EQ(3, polys.nodes.GetNumItems());

    const auto res = Cut(hex, plane, WQFEM_RESMAPPING_ELEMENT_NODES, &corners);
    ASSERT_TRUE(res);
    ASSERT_EQ(1, res->GetNumTriangles());
    const std::vector<unsigned int> triangle = UIntValues(res->trianglesIndices);
    const std::vector<double> values = ScalarValues(*res);
    ASSERT_EQ(3u, values.size());
    for (int k = 0; k < 3; k++)
    {
        const int* pConn = polys.conn.GetPtr();
        const int iFirst = static_cast<int>(std::find(pConn, pConn + 6, static_cast<int>(triangle[k])) - pConn);
        ASSERT_LT(iFirst, 6);
        EXPECT_EQ(polys.scalars[iFirst], values[k]) << "corner " << k;
    }
    ExpectFacing(*res, WQVector(1, 1, 1));
}

TEST(FEMPartCutPlane, BuildWithoutElementsLeavesTheArrays)
{
    WQDataFEMPart part;
    WQNodes nodes(false, false);
    nodes.AddNode(WQVector(0, 0, 0), -1, -1);
    WQPlaneIntersector cut(Plane(WQVector(0, 0, 0), WQVector(0, 0, 1)), nullptr, WQFEM_RESMAPPING_NODES,
                           WQFEM_RESMAPPING_NODES, nullptr, nodes.GetNodeArray(), nullptr);
    WQVectorArray aNodes;
    aNodes.Append(WQVector(1, 2, 3));
    WQIntArray aiConn, aiSources;
    WQUbyteArray aubCounts;
    EXPECT_TRUE(part.BuildIntersectionPolygons(&cut, nullptr, 0, 0, &aNodes, &aiConn, &aubCounts, &aiSources, nullptr,
                                               nullptr));
    EXPECT_EQ(1, aNodes.GetNumItems());
    EXPECT_RVK_ASSERT(part.BuildIntersectionPolygons(&cut, nullptr, 0, 0, nullptr, &aiConn, &aubCounts, &aiSources,
                                                     nullptr, nullptr),
                      "paRetNodes");
}

TEST(FEMPartCutPlane, TetrahedraKeepTableOrderOrTakeHullOrder)
{
    WQNodes* pNodes = new WQNodes(false, false);
    pNodes->AddRef();
    for (const WQVector& p : {WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 1, 0), WQVector(0, 0, 1)})
        pNodes->AddNode(p, -1, -1);
    pNodes->UpdateBoundingBox();
    WQDataFEMElements* pElements = new WQDataFEMElements;
    pElements->AddRef();
    const int tet[4] = {0, 1, 2, 3};
    pElements->AddElement(WQFEM_TETRAHEDRONS, tet, 4, -1, -1);
    WQDataFEMPart part;
    part.SetNodes(pNodes);
    part.SetElements(pElements);

    struct Case
    {
        WQVector point;
        WQVector normal;
        unsigned int numVertices;
    };
    const Case cases[] = {
        {WQVector(0, 0, 0.5), WQVector(0, 0, 1), 3},   // cuts off corner 3
        {WQVector(0, 0, 0.5), WQVector(0, 0, -1), 3},  // the same, facing down
        {WQVector(0.25, 0.25, 0), WQVector(1, -1, 0).GetNormalized(), 3},
        {WQVector(0.3, 0, 0.3), WQVector(1, 0, 1).GetNormalized(), 4},  // separates {0, 2} from {1, 3}
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.normal.x + 10 * c.normal.z);
        std::unique_ptr<WQFeatureExtractionResult> res(part.ComputeCutPlane(
            Plane(c.point, c.normal), WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, *pNodes, nullptr, nullptr,
            nullptr));
        ASSERT_TRUE(res);
        EXPECT_EQ(c.numVertices, res->vertexArray->size());
        EXPECT_EQ(static_cast<int>(c.numVertices) - 2, res->GetNumTriangles());
        ExpectFacing(*res, c.normal);
    }
    pElements->Release();
    pNodes->Release();
}

TEST(FEMPartCutPlane, ConvexHullOrder)
{
    const WQVector z(0, 0, 1);
    struct Case
    {
        std::vector<WQVector> points;
        std::vector<int> hull;
    };
    const Case cases[] = {
        // Counter-clockwise from the pivot (lowest along the second axis); the inner point goes.
        {{WQVector(1, 1, 0), WQVector(0, 0, 0), WQVector(0.5, 0.4, 0), WQVector(1, 0, 0), WQVector(0, 1, 0)},
         {4, 1, 3, 0}},
        // Clockwise input comes out counter-clockwise; of two pivots on one level the first
        // along the first axis wins.
        {{WQVector(0, 0, 0), WQVector(0, 2, 0), WQVector(2, 2, 0), WQVector(2, 0, 0)}, {3, 2, 1, 0}},
        // No direction at all.
        {{WQVector(1, 1, 1), WQVector(1, 1, 1), WQVector(1, 1, 1)}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.hull, IntValues(WQComputeConvexHullOrder(c.points.data(), static_cast<int>(c.points.size()), z)));

    const WQVector three[3] = {WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 1, 0)};
    EXPECT_RVK_ASSERT(WQComputeConvexHullOrder(three, 3, WQVector(0, 0, 2)),
                      "WQFeq(normal.L2Norm(), static_cast<double>(1.0))");
    EXPECT_RVK_ASSERT(WQComputeConvexHullOrder(three, 2, z), "iNumNodes >= 3");
}

}  // namespace

namespace {

// The extraction classifies all nodes at once, in vectors where the processor has them; the
// answers must be those of the single-node questions, also for nodes past the end of the
// field, for undefined values, values that are not numbers and values at the iso value.
TEST(FEMPartCutPlane, NodeSidesMatchTheSingleNodeQuestions)
{
    HexPart hex(2, 2, 1);
    WQRealArray field = hex.NodeField([](const WQVector& p) { return p.x + 0.1 * p.y; });
    field[4] = WQ_UNDEFINED_DOUBLE;
    field[6] = std::nan("");
    field[9] = 1.0;
    field.SetNumItems(field.GetNumItems() - 2);
    WQIsoSurfaceParameters isoParams;
    isoParams.SetIsoValue(1.0);
    WQBoundingBox box;
    const WQVectorArray* pNodes = hex.Nodes().GetNodeArray();
    WQIsoSurfaceIntersector iso(isoParams, &field, &field, WQFEM_RESMAPPING_NODES, nullptr, WQFEM_RESMAPPING_NODES,
                                pNodes, hex.Nodes().GetBoundingBox(&box));
    WQPlaneIntersector plane(Plane(WQVector(1, 0, 0), WQVector(1, 0.1, 0)), nullptr, WQFEM_RESMAPPING_NODES,
                             WQFEM_RESMAPPING_NODES, nullptr, pNodes, nullptr);
    plane.SetAboveThreshold(1e-7);
    for (const WQSurfaceIntersector* pIntersector : {static_cast<const WQSurfaceIntersector*>(&iso),
                                                     static_cast<const WQSurfaceIntersector*>(&plane)})
    {
        for (int iBytes : {16, 32})
        {
            if (WQLimitExtractionVectorBytes(iBytes) != iBytes)
                continue;
            SCOPED_TRACE(iBytes);
            const int n = hex.NumNodes();
            std::vector<unsigned char> sides(static_cast<size_t>(n));
            pIntersector->ClassifyNodes(n, sides.data());
            int iAbove = 0;
            for (int i = 0; i < n; i++)
            {
                const unsigned char expected =
                    pIntersector->IsNodeUndefined(i)
                        ? WQSurfaceIntersector::NODE_UNDEFINED
                        : (pIntersector->IsNodeAbove(i, i) ? WQSurfaceIntersector::NODE_ABOVE : 0);
                EXPECT_EQ(expected, sides[i]) << "node " << i;
                iAbove += sides[i] == WQSurfaceIntersector::NODE_ABOVE;
            }
            EXPECT_GT(iAbove, 0);
            EXPECT_LT(iAbove, n);
        }
        WQLimitExtractionVectorBytes(32);
    }
}

}  // namespace
