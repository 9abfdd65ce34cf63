#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ExtractionSupport.h"
#include "WQOByteArray.h"
#include "WQOCutPlaneParameters.h"
#include "WQODataMetaData.h"
#include "WQOIntersectionPolygons.h"
#include "WQOFEMElement.h"
#include "WQOFEMElements.h"
#include "WQOIsoSurfaceParameters.h"
#include "WQOIsoVolumeParameters.h"
#include "WQOSort.h"
#include "WQOSurfaceIntersector.h"

namespace {

// An intersector with its edges cut one call at a time, as any other intersector has them.
template <class Intersector>
class EdgeByEdge : public Intersector
{
public:
    using Intersector::Intersector;
    void IntersectEdges(int n, const int* piNodes1, const int* piNodes2, const int* piScalars1, const int* piScalars2,
                        const int* piVectors1, const int* piVectors2, WQVector* pPoints, double* pScalars,
                        WQVector* pVectors, WQVector* pNormals, double* pFactors) const override
    {
        WQSurfaceIntersector::IntersectEdges(n, piNodes1, piNodes2, piScalars1, piScalars2, piVectors1, piVectors2,
                                             pPoints, pScalars, pVectors, pNormals, pFactors);
    }
};

// What BuildIntersectionPolygons returns.
struct Polygons
{
    WQVectorArray nodes;
    WQIntArray conn;
    WQUbyteArray counts;
    WQIntArray sources;
    WQRealArray scalars;
    WQVectorArray vectors;
};

template <class Array>
void ExpectSameBytes(const Array& a, const Array& b, const char* szWhat)
{
    ASSERT_EQ(a.GetNumItems(), b.GetNumItems()) << szWhat;
    if (a.GetNumItems() > 0)
    {
        EXPECT_EQ(0, std::memcmp(a.GetPtr(), b.GetPtr(), sizeof(*a.GetPtr()) * static_cast<size_t>(a.GetNumItems())))
            << szWhat;
    }
}

void ExpectSame(const Polygons& fast, const Polygons& general)
{
    ExpectSameBytes(fast.nodes, general.nodes, "nodes");
    ExpectSameBytes(fast.conn, general.conn, "connects");
    ExpectSameBytes(fast.counts, general.counts, "vertex counts");
    ExpectSameBytes(fast.sources, general.sources, "source elements");
    ExpectSameBytes(fast.scalars, general.scalars, "scalars");
    ExpectSameBytes(fast.vectors, general.vectors, "vectors");
}

Polygons Build(const WQDataFEMPart& part, WQSurfaceIntersector* pIntersector, const unsigned char* pubFlags)
{
    Polygons p;
    // A mask of 0 lets every element pass: only the walk differs.
    EXPECT_TRUE(part.BuildIntersectionPolygons(pIntersector, pubFlags, 0, 0, &p.nodes, &p.conn, &p.counts, &p.sources,
                                               pIntersector->HasScalars() ? &p.scalars : nullptr,
                                               pIntersector->HasVectors() ? &p.vectors : nullptr));
    return p;
}

// The lean walk over unfiltered hexahedra and the cut of all an element's edges in one call
// give, bit for bit, what the filtered walk and edge-by-edge cuts give: on a block of
// randomly distorted hexahedra, with surfaces through nodes, undefined values and elements
// naming nodes the intersector does not know.
TEST(FEMPartExtractionPaths, FastPathsGiveTheGeneralResults)
{
    HexPart hex(5, 4, 3);
    WQNodes& nodes = *hex.block.pNodes;
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    // Nodes of the middle layer stay on z = 1.5 so that a plane runs through them.
    for (int i = 0; i < hex.NumNodes(); i++)
    {
        WQVector p = nodes.Get(i);
        p.x += jitter(gen);
        p.y += jitter(gen);
        p.z = p.z == 2.0 ? 1.5 : p.z + jitter(gen);
        nodes.SetCoordinate(i, p);
    }
    nodes.UpdateBoundingBox();
    const WQRealArray smooth = hex.NodeField([](const WQVector& p) { return std::sin(p.x) + 0.5 * p.y + 0.3 * p.z; });
    // Steps of 0.5: many nodes lie exactly on the iso value.
    const WQRealArray steps = hex.NodeField([](const WQVector& p) { return std::floor(2.0 * (p.x + p.z)) / 2.0; });
    WQRealArray holes(smooth);
    holes[17] = WQ_UNDEFINED_DOUBLE;
    holes[40] = WQ_UNDEFINED_DOUBLE;
    WQVectorArray vectors;
    for (int i = 0; i < hex.NumNodes(); i++)
        vectors.Append(WQVector(i, 0.5 * i, -1.0));
    // The first 80 nodes only: elements naming others are for the intersector to judge (the
    // field has no value there, so it does not cut them).
    WQVectorArray firstNodes;
    WQRealArray firstField;
    for (int i = 0; i < 80; i++)
    {
        firstNodes.Append(nodes.Get(i));
        firstField.Append(smooth[i]);
    }

    const std::vector<unsigned char> passAll(static_cast<size_t>(hex.block.elements.GetNumElements()), 0);
    const WQVectorArray* pNodes = nodes.GetNodeArray();
    struct IsoCase
    {
        const char* name;
        const WQRealArray* pField;
        const WQRealArray* pMapped;
        double dLevel;
        const WQVectorArray* pNodes;
    } isoCases[] = {
        {"smooth field", &smooth, &smooth, 1.2, pNodes},
        {"level on nodes", &steps, &smooth, 3.0, pNodes},
        {"undefined values", &holes, &steps, 1.0, pNodes},
        {"unknown nodes", &firstField, &firstField, 1.2, &firstNodes},
    };
    for (const IsoCase& c : isoCases)
    {
        SCOPED_TRACE(c.name);
        WQIsoSurfaceParameters params;
        params.SetIsoValue(c.dLevel);
        WQIsoSurfaceIntersector fast(params, c.pField, c.pMapped, WQFEM_RESMAPPING_NODES, &vectors,
                                     WQFEM_RESMAPPING_NODES, c.pNodes, nullptr);
        EdgeByEdge<WQIsoSurfaceIntersector> generalIso(params, c.pField, c.pMapped, WQFEM_RESMAPPING_NODES,
                                                       &vectors, WQFEM_RESMAPPING_NODES, c.pNodes, nullptr);
        const Polygons general = Build(hex.part, &generalIso, passAll.data());
        // Every scan width the processor has.
        for (int iBytes : {16, 32})
        {
            if (WQLimitExtractionVectorBytes(iBytes) != iBytes)
                continue;
            SCOPED_TRACE(iBytes);
            const Polygons a = Build(hex.part, &fast, nullptr);
            EXPECT_GT(a.counts.GetNumItems(), 4);
            ExpectSame(a, general);
        }
        WQLimitExtractionVectorBytes(32);
    }

    struct PlaneCase
    {
        const char* name;
        WQVector point;
        WQVector normal;
    } planeCases[] = {
        {"through a node layer", WQVector(0, 0, 1.5), WQVector(0, 0, 1)},
        {"diagonal", WQVector(2.5, 2, 1.5), WQVector(1, 1, 1).GetNormalized()},
        {"tilted", WQVector(2, 2, 1), WQVector(0.3, -1, 0.2).GetNormalized()},
    };
    for (const PlaneCase& c : planeCases)
    {
        SCOPED_TRACE(c.name);
        WQCutPlaneParameters params;
        params.SetPoint(c.point);
        params.SetNormal(c.normal);
        WQPlaneIntersector fast(params, &smooth, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, &vectors, pNodes,
                                nullptr);
        EdgeByEdge<WQPlaneIntersector> general(params, &smooth, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES,
                                               &vectors, pNodes, nullptr);
        fast.SetAboveThreshold(1e-7);
        general.SetAboveThreshold(1e-7);
        const Polygons a = Build(hex.part, &fast, nullptr);
        EXPECT_GT(a.counts.GetNumItems(), 4);
        ExpectSame(a, Build(hex.part, &general, passAll.data()));
    }
}

// The lean walk finds a run's cut elements before it cuts them: with many cut elements in one
// run, the polygons still come in element order, as the filtered walk gives them.
TEST(FEMPartExtractionPaths, ManyCutElementsInOneRunKeepTheirOrder)
{
    HexPart hex(12, 12, 2);
    const WQRealArray field =
        hex.NodeField([](const WQVector& p) { return p.z + 0.2 * std::sin(p.x) + 0.05 * p.y; });
    WQIsoSurfaceParameters params;
    params.SetIsoValue(1.1);
    WQIsoSurfaceIntersector iso(params, &field, &field, WQFEM_RESMAPPING_NODES, nullptr, WQFEM_RESMAPPING_NODES,
                                hex.Nodes().GetNodeArray(), nullptr);
    const std::vector<unsigned char> passAll(static_cast<size_t>(hex.block.elements.GetNumElements()), 0);
    const Polygons lean = Build(hex.part, &iso, nullptr);
    EXPECT_GT(lean.counts.GetNumItems(), 150);
    ExpectSame(lean, Build(hex.part, &iso, passAll.data()));
}

// The lean walk scans several runs at once before it cuts and merges them one by one: over
// more elements than one scan covers, with a surface through many layers and elements naming
// nodes the intersector does not know at the end, it gives what the filtered walk gives.
TEST(FEMPartExtractionPaths, WalkOverManyRunsGivesTheFilteredResults)
{
    HexPart hex(20, 20, 21);
    const WQRealArray field =
        hex.NodeField([](const WQVector& p) { return 0.1 * p.x + 0.3 * p.y + 0.2 * p.z + 0.3 * std::sin(p.x); });
    const int iNumKnown = hex.NumNodes() * 9 / 10;
    WQVectorArray knownNodes;
    WQRealArray knownField;
    for (int i = 0; i < iNumKnown; i++)
    {
        knownNodes.Append(hex.Nodes().Get(i));
        knownField.Append(field[i]);
    }
    const std::vector<unsigned char> passAll(static_cast<size_t>(hex.block.elements.GetNumElements()), 0);
    struct Case
    {
        const char* name;
        const WQRealArray* pField;
        const WQVectorArray* pNodes;
    } cases[] = {
        {"all nodes known", &field, hex.Nodes().GetNodeArray()},
        {"last nodes unknown", &knownField, &knownNodes},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WQIsoSurfaceParameters params;
        params.SetIsoValue(4.0);
        WQIsoSurfaceIntersector iso(params, c.pField, c.pField, WQFEM_RESMAPPING_NODES, nullptr,
                                    WQFEM_RESMAPPING_NODES, c.pNodes, nullptr);
        const Polygons lean = Build(hex.part, &iso, nullptr);
        EXPECT_GT(lean.counts.GetNumItems(), 400);
        ExpectSame(lean, Build(hex.part, &iso, passAll.data()));
    }
}

// The cubes of a block of hexahedra as polyhedra of the same nodes, each face listing its
// nodes as the hexahedron's surface does; neighbours computed in both.
struct PolyhedronTwin
{
    WQDataFEMElements* pElements = new WQDataFEMElements;
    WQDataFEMPart part;

    explicit PolyhedronTwin(HexPart& hex)
    {
        pElements->AddRef();
        const WQDataFEMElements& hexes = hex.block.elements;
        const int n = hexes.GetNumElements();
        pElements->Allocate(n, 8 * n, true, false, false, 0, true);
        std::vector<unsigned char> faceCounts, faceNodeCounts, faceNodes;
        for (int e = 0; e < n; e++)
        {
            pElements->SetElementType(e, WQFEM_POLYHEDRONS);
            pElements->SetElementStartNode(e, 8 * e);
            pElements->SetElementNodes(e, 8, hexes.GetElementNodes(e));
            faceCounts.push_back(6);
            for (unsigned char f = 0; f < 6; f++)
            {
                const WQFEMElementSurface* pSurface = WQFEMGetElementSurface(WQFEM_HEXAHEDRONS, f);
                faceNodeCounts.push_back(pSurface->ubNumNodes);
                faceNodes.insert(faceNodes.end(), pSurface->aubNodes, pSurface->aubNodes + pSurface->ubNumNodes);
            }
        }
        pElements->SetNumPolyhedrons(n);
        for (int e = 0; e < n; e++)
            pElements->SetElementPolyhedronIndex(e, e);
        pElements->SetPolyhedronFaceCounts(faceCounts);
        pElements->SetPolyhedronFaceNodeCounts(faceNodeCounts);
        pElements->SetPolyhedronFaceLocalNodes(faceNodes);
        pElements->BuildPolyhedronTables();
        pElements->ComputeNeighbours();
        hex.block.elements.ComputeNeighbours();
        part.SetID(hex.part.GetID());
        part.SetNodes(hex.block.pNodes);
        part.SetElements(pElements);
    }
    ~PolyhedronTwin() { pElements->Release(); }
};

// Two extraction results are the same surface: the same vertices carrying the same values
// (in any order), as many triangles from the same elements, and the same area, vector area
// and enclosed-volume moment, however each polygon was split into triangles.
void ExpectSameSurface(const WQFeatureExtractionResult* pA, const WQFeatureExtractionResult* pB)
{
    ASSERT_EQ(pA == nullptr, pB == nullptr);
    if (!pA)
        return;
    ASSERT_EQ(pA->vertexArray->size(), pB->vertexArray->size());
    EXPECT_EQ(pA->GetNumTriangles(), pB->GetNumTriangles());
    EXPECT_EQ(pA->GetNumLines(), pB->GetNumLines());
    const std::vector<double> aScalars = ScalarValues(*pA), bScalars = ScalarValues(*pB);
    ASSERT_EQ(pA->vertexArray->size(), aScalars.size());
    ASSERT_EQ(aScalars.size(), bScalars.size());
    std::vector<bool> used(pB->vertexArray->size(), false);
    for (unsigned int i = 0; i < pA->vertexArray->size(); i++)
    {
        const WQVector p = ResultVertex(*pA, i);
        bool bFound = false;
        for (unsigned int j = 0; j < pB->vertexArray->size() && !bFound; j++)
            if (!used[j] && ResultVertex(*pB, j).DistanceSquared(p) < 1e-12 && std::fabs(aScalars[i] - bScalars[j]) < 1e-9)
                used[j] = bFound = true;
        EXPECT_TRUE(bFound) << "vertex " << i << " (" << p.x << ", " << p.y << ", " << p.z << ")";
    }
    std::vector<unsigned int> aElements = UIntValues(pA->trianglesElementIndices);
    std::vector<unsigned int> bElements = UIntValues(pB->trianglesElementIndices);
    std::sort(aElements.begin(), aElements.end());
    std::sort(bElements.begin(), bElements.end());
    EXPECT_EQ(aElements, bElements);
    struct Measures
    {
        double dArea = 0.0;
        WQVector vectorArea = WQVector(0, 0, 0);
        double dMoment = 0.0;
    } m[2];
    const WQFeatureExtractionResult* results[2] = {pA, pB};
    for (int r = 0; r < 2; r++)
        for (int t = 0; t < results[r]->GetNumTriangles(); t++)
        {
            const WQVector a = ResultVertex(*results[r], results[r]->trianglesIndices->get(3 * t));
            const WQVector normal = TriangleNormal(*results[r], t);
            const WQVector b = ResultVertex(*results[r], results[r]->trianglesIndices->get(3 * t + 1));
            const WQVector c = ResultVertex(*results[r], results[r]->trianglesIndices->get(3 * t + 2));
            m[r].dArea += 0.5 * normal.L2Norm();
            m[r].vectorArea += normal * 0.5;
            m[r].dMoment += ((a + b + c) * (1.0 / 3.0)) * normal / 6.0;
        }
    EXPECT_GT(m[0].dArea, 0.0);
    // Vertices are single precision.
    EXPECT_NEAR(m[0].dArea, m[1].dArea, 1e-6);
    EXPECT_NEAR(0.0, (m[0].vectorArea - m[1].vectorArea).L2Norm(), 1e-6);
    EXPECT_NEAR(m[0].dMoment, m[1].dMoment, 1e-6);
}

// A polyhedron cube is cut as the hexahedron of the same nodes is: cut planes, iso surfaces,
// iso volumes and hulls of a block of cubes give the same surfaces either way, also where
// planes and levels meet nodes; the hull, whose faces are listed alike, bit for bit.
TEST(FEMPartExtractionPaths, PolyhedronCubesGiveTheHexahedronSurfaces)
{
    HexPart hex(2, 2, 2);
    const PolyhedronTwin poly(hex);
    // Linear, so that each element's piece of an iso surface is flat and the surfaces compare
    // however their polygons are split.
    const WQRealArray field = hex.NodeField([](const WQVector& p) { return p.x + 0.7 * p.y + 0.4 * p.z; });

    struct PlaneCase
    {
        const char* name;
        WQVector point;
        WQVector normal;
    } planes[] = {
        {"tilted", WQVector(1.1, 0.9, 1.2), WQVector(1, 0.8, 0.6).GetNormalized()},
        {"through nodes", WQVector(1, 1, 1), WQVector(1, 1, 1).GetNormalized()},
        {"along a node layer", WQVector(0, 0, 1), WQVector(0, 0, 1)},
    };
    for (const PlaneCase& c : planes)
    {
        SCOPED_TRACE(c.name);
        WQCutPlaneParameters params;
        params.SetPoint(c.point);
        params.SetNormal(c.normal);
        auto cut = [&](const WQDataFEMPart& part) {
            return std::unique_ptr<WQFeatureExtractionResult>(part.ComputeCutPlane(
                params, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, hex.Nodes(), nullptr, &field, nullptr));
        };
        ExpectSameSurface(cut(hex.part).get(), cut(poly.part).get());
    }

    // 2.1 is the value at node (1, 1, 1), 1.0 the one at node (1, 0, 0).
    for (double dLevel : {1.3, 2.1})
    {
        SCOPED_TRACE(dLevel);
        WQIsoSurfaceParameters params;
        params.SetIsoValue(dLevel);
        auto iso = [&](const WQDataFEMPart& part) {
            return std::unique_ptr<WQFeatureExtractionResult>(part.ComputeIsoSurface(
                params, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, hex.Nodes(), &field, nullptr, nullptr,
                nullptr));
        };
        ExpectSameSurface(iso(hex.part).get(), iso(poly.part).get());
    }

    const std::pair<double, double> bands[] = {{1.3, 2.6}, {1.0, 2.1}, {-1.0, 10.0}};
    for (const auto& band : bands)
    {
        SCOPED_TRACE(testing::Message() << "[" << band.first << ", " << band.second << "]");
        WQIsoVolumeParameters params;
        params.SetMinimum(band.first);
        params.SetMaximum(band.second);
        auto volume = [&](const WQDataFEMPart& part) {
            return std::unique_ptr<WQFeatureExtractionResult>(part.ComputeIsoVolume(
                params, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, hex.Nodes(), &field, nullptr, nullptr,
                nullptr));
        };
        ExpectSameSurface(volume(hex.part).get(), volume(poly.part).get());

        struct Hull
        {
            WQVectorArray nodes;
            WQRealArray scalars;
            WQVectorArray vectors;
            WQIntArray sources;
        } hulls[2];
        const WQDataFEMPart* parts[2] = {&hex.part, &poly.part};
        for (int i = 0; i < 2; i++)
            EXPECT_TRUE(parts[i]->ComputeHull(hex.Nodes(), band.first, band.second, WQFEM_RESMAPPING_NODES, &field,
                                              &field, WQFEM_RESMAPPING_NODES, nullptr, nullptr, 0, 0, &hulls[i].nodes,
                                              &hulls[i].scalars, &hulls[i].vectors, &hulls[i].sources));
        EXPECT_GT(hulls[0].nodes.GetNumItems(), 0);
        ExpectSameBytes(hulls[0].nodes, hulls[1].nodes, "hull nodes");
        ExpectSameBytes(hulls[0].scalars, hulls[1].scalars, "hull scalars");
        ExpectSameBytes(hulls[0].sources, hulls[1].sources, "hull sources");
    }
}

// The scan for cut hexahedra, at every width the processor has, stops at each element whose
// corners lie on both sides with none undefined, and at each naming a node outside the sides
// (negative, one past the end, far beyond), in element order; corners may lie anywhere in
// the connectivity.
TEST(FEMPartExtractionPaths, HexahedronScanFindsCutAndUnknownElements)
{
    const unsigned char A = WQSurfaceIntersector::NODE_ABOVE;
    const unsigned char U = WQSurfaceIntersector::NODE_UNDEFINED;
    // Nodes 0-7 above, 8-15 below, 16-17 undefined.
    std::vector<unsigned char> sides(18, 0);
    std::fill(sides.begin(), sides.begin() + 8, A);
    std::fill(sides.begin() + 16, sides.end(), U);
    const int iNumSides = static_cast<int>(sides.size());
    struct Element
    {
        int aiNodes[8];
        int iState;  // 0 uncut, 1 cut, -1 outside the sides
    } elements[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, 0},
        {{8, 9, 10, 11, 12, 13, 14, 15}, 0},
        {{0, 1, 2, 3, 4, 5, 6, 8}, 1},
        {{8, 9, 10, 11, 12, 13, 14, 7}, 1},
        {{0, 9, 1, 10, 2, 11, 3, 12}, 1},
        {{0, 1, 2, 3, 8, 9, 10, 16}, 0},
        {{16, 17, 16, 17, 16, 17, 16, 17}, 0},
        {{8, 9, 10, 11, 12, 13, 14, 17}, 0},
        {{0, 1, 2, 3, 4, 5, 6, 18}, -1},
        {{8, 8, 8, 8, -1, 8, 8, 8}, -1},
        {{0x7fffffff, 0, 0, 0, 0, 0, 0, 0}, -1},
        {{7, 15, 7, 15, 7, 15, 7, 15}, 1},
        {{17, 17, 17, 17, 17, 17, 17, 17}, 0},
        {{0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{15, 0, 15, 15, 15, 15, 15, 15}, 1},
    };
    const int iNumElements = static_cast<int>(sizeof(elements) / sizeof(elements[0]));
    // Elements in reverse order in the connectivity, a gap of 3 between them.
    std::vector<int> connects(static_cast<size_t>(11 * iNumElements + 5), 16);
    std::vector<int> starts(static_cast<size_t>(iNumElements));
    std::vector<std::pair<int, bool>> expected;
    for (int e = 0; e < iNumElements; e++)
    {
        starts[e] = 11 * (iNumElements - 1 - e) + 2;
        std::copy(elements[e].aiNodes, elements[e].aiNodes + 8, connects.begin() + starts[e]);
        if (elements[e].iState != 0)
            expected.emplace_back(e, elements[e].iState > 0);
    }
    int iWidths = 0;
    for (int iBytes : {16, 32})
    {
        if (WQLimitExtractionVectorBytes(iBytes) != iBytes)
            continue;
        iWidths++;
        for (int iFirst : {0, 3})
        {
            SCOPED_TRACE(std::to_string(iBytes) + " bytes from " + std::to_string(iFirst));
            std::vector<std::pair<int, bool>> found;
            for (int e = iFirst;; e++)
            {
                bool bKnown = false;
                e = WQFindNextHexahedronToCut(connects.data(), starts.data(), e, iNumElements - 1, sides.data(),
                                              iNumSides, &bKnown);
                if (e >= iNumElements)
                {
                    EXPECT_EQ(iNumElements, e);
                    break;
                }
                found.emplace_back(e, bKnown);
            }
            std::vector<std::pair<int, bool>> want;
            for (const auto& x : expected)
                if (x.first >= iFirst)
                    want.push_back(x);
            EXPECT_EQ(want, found);
        }
        // Without sides every element names a node outside them.
        bool bKnown = true;
        EXPECT_EQ(4, WQFindNextHexahedronToCut(connects.data(), starts.data(), 4, 4, sides.data(), 0, &bKnown));
        EXPECT_FALSE(bKnown);
    }
    EXPECT_GE(iWidths, 1);
    WQLimitExtractionVectorBytes(32);
}

// The ordering normal, found without sorting where the farthest two points span a plane,
// is bit for bit the one of sorting all by distance and trying them from the farthest down:
// on random polygons with repeated points, points at equal distances, points on one line
// and points that are not numbers.
TEST(FEMPartExtractionPaths, OrderingNormalIsTheSortedCandidates)
{
    auto sorted = [](const std::vector<WQVector>& points, WQVector* pNormal) {
        const int v = static_cast<int>(points.size());
        std::vector<double> distances;
        for (const WQVector& p : points)
            distances.push_back(points[0].DistanceSquared(p));
        std::vector<int> order(points.size());
        WQSortIndices(distances.data(), order.data(), v);
        const WQVector q = points[static_cast<size_t>(order[v - 1])] - points[0];
        for (int k = v - 2; k >= 0; k--)
        {
            WQVector n = WQVector::Cross(points[static_cast<size_t>(order[k])] - points[0], q);
            n.Normalize();
            if (WQFeq(n.L2Norm(), 1.0))
            {
                *pNormal = n;
                return true;
            }
        }
        return false;
    };
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> coordinate(-2, 2);
    std::uniform_int_distribution<int> count(2, 8);
    std::uniform_int_distribution<int> kind(0, 9);
    int iFound = 0;
    int iNone = 0;
    for (int c = 0; c < 4000; c++)
    {
        // Small integer grids repeat points and distances; some sets lie on one line.
        const bool bLine = kind(gen) == 0;
        std::vector<WQVector> points;
        const int v = count(gen);
        for (int i = 0; i < v; i++)
        {
            const double a = coordinate(gen);
            points.emplace_back(a, bLine ? 2.0 * a : coordinate(gen), bLine ? -a : 0.5 * coordinate(gen));
        }
        if (kind(gen) == 0)
            points[static_cast<size_t>(v - 1)].y = std::nan("");
        WQVector expected(7, 7, 7);
        WQVector found(7, 7, 7);
        const bool bExpected = sorted(points, &expected);
        ASSERT_EQ(bExpected, WQComputeOrderingNormal(points.data(), v, &found)) << c;
        ASSERT_EQ(0, std::memcmp(&expected, &found, sizeof(WQVector))) << c;
        (bExpected ? iFound : iNone)++;
    }
    EXPECT_GT(iFound, 1000);
    EXPECT_GT(iNone, 100);
}

// The hull order is the same at every vector width: on random point sets in a tilted plane
// with repeated points (directions of zero length from the pivot), points on lines and sizes
// that fill the vectors partly.
TEST(FEMPartExtractionPaths, ConvexHullOrderIsTheSameAtEveryWidth)
{
    std::mt19937 gen(9);
    std::uniform_int_distribution<int> coordinate(-3, 3);
    std::uniform_int_distribution<int> count(3, 13);
    const WQVector a = WQVector(1, 0.5, 0).GetNormalized();
    const WQVector b = WQVector::Cross(WQVector(0.2, -0.1, 1).GetNormalized(), a).GetNormalized();
    const WQVector normal = WQVector::Cross(a, b).GetNormalized();
    if (WQLimitExtractionVectorBytes(32) != 32)
        GTEST_SKIP() << "no wide vectors on this processor";
    auto hullAt = [&](int iBytes, const std::vector<WQVector>& points) {
        WQLimitExtractionVectorBytes(iBytes);
        std::vector<int> hull(points.size());
        const int n = static_cast<int>(points.size());
        hull.resize(static_cast<size_t>(WQComputeConvexHullOrder(points.data(), n, normal, hull.data())));
        return hull;
    };
    int iHulls = 0;
    for (int c = 0; c < 3000; c++)
    {
        std::vector<WQVector> points;
        const int n = count(gen);
        for (int i = 0; i < n; i++)
            points.push_back(a * (0.7 * coordinate(gen)) + b * (1.3 * coordinate(gen)));
        const std::vector<int> scalar = hullAt(16, points);
        ASSERT_EQ(scalar, hullAt(32, points)) << c;
        iHulls += !scalar.empty();
    }
    EXPECT_GT(iHulls, 2500);
}

// Points are found only among the earlier points of their own node, newest first, and stay
// found while the table grows.
TEST(FEMPartExtractionPaths, NearestNodeChainsKeepEachNodesPoints)
{
    WQNearestNodeChains chains;
    chains.Init(0);
    std::vector<WQVector> points;
    // Three points per node: two at one place, one apart; nodes far apart in number.
    const int iNumNodes = 3000;
    for (int n = 0; n < iNumNodes; n++)
    {
        const int iNode = 7 * n + 3;
        for (const WQVector& p : {WQVector(n, 0, 0), WQVector(n, 0, 0), WQVector(n, 1, 0)})
        {
            chains.Add(iNode, static_cast<int>(points.size()));
            points.push_back(p);
        }
    }
    const double dTol2 = 1e-6;
    for (int n = 0; n < iNumNodes; n += 499)
    {
        const int iNode = 7 * n + 3;
        EXPECT_EQ(3 * n + 1, chains.Find(iNode, WQVector(n, 0, 0), dTol2, points.data())) << n;
        EXPECT_EQ(3 * n + 2, chains.Find(iNode, WQVector(n, 1, 0), dTol2, points.data())) << n;
        EXPECT_EQ(-1, chains.Find(iNode, WQVector(n, 0.5, 0), dTol2, points.data())) << n;
        // The same place under a node without points, or under the neighbouring node.
        EXPECT_EQ(-1, chains.Find(iNode + 1, WQVector(n, 0, 0), dTol2, points.data())) << n;
    }
    WQNearestNodeChains empty;
    EXPECT_EQ(-1, empty.Find(3, WQVector(0, 0, 0), 1.0, points.data()));
}

}  // namespace
