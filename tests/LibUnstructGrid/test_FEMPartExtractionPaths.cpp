#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "ExtractionSupport.h"
#include "WQOByteArray.h"
#include "WQOCutPlaneParameters.h"
#include "WQODataMetaData.h"
#include "WQOIntersectionPolygons.h"
#include "WQOIsoSurfaceParameters.h"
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
        EdgeByEdge<WQIsoSurfaceIntersector> general(params, c.pField, c.pMapped, WQFEM_RESMAPPING_NODES, &vectors,
                                                    WQFEM_RESMAPPING_NODES, c.pNodes, nullptr);
        const Polygons a = Build(hex.part, &fast, nullptr);
        EXPECT_GT(a.counts.GetNumItems(), 4);
        ExpectSame(a, Build(hex.part, &general, passAll.data()));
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

// The lean walk holds cut elements back while their corners load: with far more cut elements
// in one run than it holds at once, the polygons still come in element order, as the filtered
// walk gives them.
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
