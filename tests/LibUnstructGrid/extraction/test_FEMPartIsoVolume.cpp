/*
 * Extracts iso surfaces, iso volumes and band hulls from small hexahedron, triangle and 20-node
 * parts, and compares the results with values worked out by hand. Fields are simple functions of
 * the node position, so positions, counts, orientations and areas have known answers. IsoSurface
 * and IsoVolume wrap the part's compute calls and return an owned result that is empty when
 * nothing was extracted; Hull calls ComputeHull directly and keeps the raw output arrays. Expected
 * triangle counts depend on whether ComputeNeighbours has run before the hull is built, because
 * without it faces between cells count as outer.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "ExtractionSupport.h"
#include "LogRecorder.h"
#include "WQODataMetaData.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOIsoVolumeParameters.h"

namespace {

// The mapping argument applies to the field that is cut, while pMapped is read as node values.
// Without pMapped the result's scalars are the iso value itself. The raw pointer goes straight
// into a unique_ptr, so a null result tests as false.
std::unique_ptr<WQFeatureExtractionResult> IsoSurface(const HexPart& hex, double dValue, const WQRealArray& field,
                                                      const WQRealArray* pMapped = nullptr,
                                                      WQFEMResultMappingType mapping = WQFEM_RESMAPPING_NODES)
{
    WQIsoSurfaceParameters params;
    params.SetIsoValue(dValue);
    return std::unique_ptr<WQFeatureExtractionResult>(hex.part.ComputeIsoSurface(
        params, mapping, WQFEM_RESMAPPING_NODES, hex.Nodes(), &field, nullptr, pMapped, nullptr));
}

// Passing pVectors alone does not give the hull vectors; bVectorResult must also be set so that
// the parameters carry a vector result ID. Both the field and the vectors are taken as node
// values.
std::unique_ptr<WQFeatureExtractionResult> IsoVolume(const HexPart& hex, double dMin, double dMax,
                                                     const WQRealArray& field, const WQVectorArray* pVectors = nullptr,
                                                     bool bVectorResult = false)
{
    WQIsoVolumeParameters params;
    params.SetMinimum(dMin);
    params.SetMaximum(dMax);
    if (bVectorResult)
        params.SetVectorResultID(WQResultID(4, 0));
    return std::unique_ptr<WQFeatureExtractionResult>(hex.part.ComputeIsoVolume(
        params, WQFEM_RESMAPPING_NODES, WQFEM_RESMAPPING_NODES, hex.Nodes(), &field, nullptr, nullptr, pVectors));
}

double Z(const WQVector& p)
{
    return p.z;
}

TEST(FEMPartIsoSurface, SurfaceFacesRisingValuesAndCarriesTheIsoValue)
{
    HexPart hex(1, 1, 1);
    const WQRealArray z = hex.NodeField(Z);
    // In a unit cell the level z = 0.25 cuts just the four vertical edges, once each. That gives
    // four vertices, shared by the triangles of the square.
    const auto res = IsoSurface(hex, 0.25, z);
    ASSERT_TRUE(res);
    ASSERT_EQ(4u, res->vertexArray->size());
    for (unsigned int i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(0.25f, res->vertexArray->get(i).z());
    EXPECT_EQ(std::vector<double>(4, 0.25), ScalarValues(*res));
    // The normal follows from the corner order, so this pins the winding: for a field that rises
    // with z it must point up.
    for (int t = 0; t < res->GetNumTriangles(); t++)
        EXPECT_GT(TriangleNormal(*res, t).z, 0.0);

    // A falling field turns the surface round.
    const WQRealArray down = hex.NodeField([](const WQVector& p) { return 1.0 - p.z; });
    // 1 - z reaches 0.25 at z = 0.75, and the field now rises downwards, so the normals must point
    // to negative z.
    const auto flipped = IsoSurface(hex, 0.25, down);
    ASSERT_TRUE(flipped);
    for (int t = 0; t < flipped->GetNumTriangles(); t++)
        EXPECT_LT(TriangleNormal(*flipped, t).z, 0.0);

    // Another mapped field is interpolated where the surface cuts the edges.
    const WQRealArray x = hex.NodeField([](const WQVector& p) { return 10.0 * p.x; });
    const auto mapped = IsoSurface(hex, 0.25, z, &x);
    ASSERT_TRUE(mapped);
    // The surface is cut by z but carries 10x, so each scalar must match its own vertex's x. The
    // tolerance leaves room for the vertices being held in single precision.
    for (unsigned int i = 0; i < 4; i++)
        EXPECT_NEAR(10.0 * ResultVertex(*mapped, i).x, ScalarValues(*mapped)[i], 1e-5);
}

TEST(FEMPartIsoSurface, LevelsAtAndBeyondTheField)
{
    HexPart hex(1, 1, 1);
    // The field runs from 0 at the bottom nodes to 1 at the top ones, so the levels 0, 1 and -1
    // test both ends of the range and a level below it.
    const WQRealArray z = hex.NodeField(Z);
    // Nodes at the iso value are not above it: the surface lies on the side of larger values.
    const auto atBottom = IsoSurface(hex, 0.0, z);
    // At level 0 the bottom nodes count as not above and the top nodes as above, so the four
    // vertical edges are cut right at their lower ends. At level 1 no node is above, and at level
    // -1 each one is, so neither gives a surface.
    ASSERT_TRUE(atBottom);
    ASSERT_EQ(4u, atBottom->vertexArray->size());
    for (unsigned int i = 0; i < 4; i++)
        EXPECT_EQ(0.0f, atBottom->vertexArray->get(i).z());
    EXPECT_FALSE(IsoSurface(hex, 1.0, z));
    EXPECT_FALSE(IsoSurface(hex, -1.0, z));
    // Element values are shared by all corners: nothing is ever cut.
    const WQRealArray perElement = MakeReals({0.5});
    EXPECT_FALSE(IsoSurface(hex, 0.25, perElement, nullptr, WQFEM_RESMAPPING_ELEMENTS));
    // An undefined corner keeps its element out.
    WQRealArray undefined = z;
    // The part has a single element, so one undefined corner leaves nothing to cut and the result
    // is null.
    undefined[7] = WQ_UNDEFINED_DOUBLE;
    EXPECT_FALSE(IsoSurface(hex, 0.25, undefined));

    WQRealArray empty;
    // A field with no values yields a null result, whereas a null field pointer in the next check
    // is a broken precondition and must raise the assertion that names the argument.
    EXPECT_FALSE(IsoSurface(hex, 0.25, empty));
    EXPECT_RVK_ASSERT(hex.part.ComputeIsoSurface(WQIsoSurfaceParameters(), WQFEM_RESMAPPING_NODES,
                                                 WQFEM_RESMAPPING_NODES, hex.Nodes(), nullptr, nullptr, nullptr,
                                                 nullptr),
                      "pafIsoSclField");
}

// The band [-1, 2] encloses the values 0 to 1, so neither level cuts the cell and the result is
// the plain hull: 6 faces of 2 triangles, 12 in total.
TEST(FEMPartIsoVolume, BandHoldingTheFieldIsTheHullWithSharedCorners)
{
    HexPart hex(1, 1, 1);
    const WQRealArray z = hex.NodeField(Z);
    // The recorder has to exist before the extraction runs, since the messages checked at the end
    // are logged during that call.
    LogRecorder log("tov.rvk.unstruct");
    const auto res = IsoVolume(hex, -1.0, 2.0, z);
    ASSERT_TRUE(res);
    EXPECT_EQ(36u, res->vertexArray->size());
    ASSERT_EQ(12, res->GetNumTriangles());
    EXPECT_EQ(std::vector<unsigned int>(12, 0), UIntValues(res->trianglesElementIndices));
    // The vertex array holds 3 entries for each of the 12 triangles, 36 in total, but the indices
    // refer to just 8 different ones, one per cube corner. Equal corners therefore share an index
    // although their copies stay in the array.
    const std::vector<unsigned int> indices = UIntValues(res->trianglesIndices);
    EXPECT_EQ(8u, std::set<unsigned int>(indices.begin(), indices.end()).size());
    // Node values, one per corner.
    const std::vector<double> values = ScalarValues(*res);
    ASSERT_EQ(36u, values.size());
    for (unsigned int i = 0; i < 36; i++)
        EXPECT_DOUBLE_EQ(ResultVertex(*res, i).z, values[i]);
    // The joined result still names its part.
    EXPECT_EQ(WQPartRef(WQIntPairKey(-1, 3), -1, -1), res->partKey);

    bool bTotal = false;
    bool bHull = false;
    for (const std::string& m : log.messages())
    {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // The measured time that follows the prefix differs from run to run and is not compared.
        bTotal |= m.rfind("IsoVol - Part 3, time used: ", 0) == 0;
        bHull |= m.rfind("  - hull: time used: ", 0) == 0;
    }
    EXPECT_TRUE(bTotal);
    EXPECT_TRUE(bHull);
}

TEST(FEMPartIsoVolume, BandInsideTheFieldJoinsBothSurfacesAndTheClippedHull)
{
    HexPart hex(1, 1, 1);
    const WQRealArray z = hex.NodeField(Z);
    // Both levels lie strictly between the node values 0 and 1, so the result has three pieces,
    // appended in a fixed order: lower surface, upper surface, hull.
    const auto res = IsoVolume(hex, 0.25, 0.75, z);
    ASSERT_TRUE(res);
    // Lower square, upper square, then each side face as four triangles between the levels.
    ASSERT_EQ(4u + 4u + 48u, res->vertexArray->size());
    // Each of the 4 side faces is two triangles, and each of those crosses the whole band and is
    // clipped to a quadrilateral, or 2 triangles. That makes 4 * 2 * 2 = 16. The bottom and top
    // faces at z = 0 and z = 1 lie outside the band and add nothing.
    EXPECT_EQ(2 + 2 + 16, res->GetNumTriangles());
    for (unsigned int i = 0; i < res->vertexArray->size(); i++)
    {
        // The first 8 vertices come from the two surfaces, which share corners. The other 48 are
        // hull corners, three per triangle, and may lie on either level. Exact comparison works
        // because 0.25 and 0.75 have exact binary forms.
        const float fz = res->vertexArray->get(i).z();
        if (i < 4)
            EXPECT_FLOAT_EQ(0.25f, fz);
        else if (i < 8)
            EXPECT_FLOAT_EQ(0.75f, fz);
        else
            EXPECT_TRUE(fz == 0.25f || fz == 0.75f) << fz;
    }
    EXPECT_EQ(4u + 4u + 16u * 3u, ScalarValues(*res).size());

    // A band wholly above or wholly below the field gives a null result, not an empty one.
    EXPECT_FALSE(IsoVolume(hex, 2.0, 3.0, z));
    EXPECT_FALSE(IsoVolume(hex, -3.0, -2.0, z));
}

TEST(FEMPartIsoVolume, HullVectorsNeedADefinedVectorResult)
{
    HexPart hex(1, 1, 1);
    const WQRealArray z = hex.NodeField(Z);
    WQVectorArray vectors;
    // One vector per node, in node order, as the node mapping in IsoVolume expects.
    for (int i = 0; i < hex.NumNodes(); i++)
        vectors.Append(WQVector(i, 0, 0));
    const auto without = IsoVolume(hex, 0.25, 0.75, z, &vectors, false);
    ASSERT_TRUE(without);
    ASSERT_NE(nullptr, without->pDataVec);
    // The vectors were passed, but no vector result ID was set: only the 4 + 4 surface vertices
    // get one, and the hull's 48 corners get none.
    EXPECT_EQ(8, without->pDataVec->GetNumVectors());
    const auto with = IsoVolume(hex, 0.25, 0.75, z, &vectors, true);
    ASSERT_TRUE(with);
    // With the ID set the hull corners are included, so there is one vector for each of the 56
    // vertices.
    EXPECT_EQ(8 + 48, with->pDataVec->GetNumVectors());
}

// Runs ComputeHull once on construction and keeps what it returned. The outputs are written into
// members, so the field may be a temporary that ends with the constructor call.
struct Hull
{
    WQVectorArray nodes;
    WQRealArray scalars;
    WQVectorArray vectors;
    WQIntArray sources;
    bool bAny = false;

    // With pMapped left null the field that is clipped is also the one mapped, so scalars can be
    // checked against the clipped field. pubFlags holds one byte per element, zero hiding it; null
    // applies no filter.
    Hull(const WQDataFEMPart& part, const WQNodes& coords, double dMin, double dMax, const WQRealArray& field,
         const unsigned char* pubFlags = nullptr, WQFEMResultMappingType mapping = WQFEM_RESMAPPING_NODES,
         const WQRealArray* pMapped = nullptr)
    {
        bAny = part.ComputeHull(coords, dMin, dMax, mapping, &field, pMapped ? pMapped : &field,
                                WQFEM_RESMAPPING_NODES, nullptr, pubFlags, 1, 1, &nodes, &scalars, &vectors, &sources);
    }
    // Corners are stored unshared, three in a row per triangle, so triangle t has its corners at
    // 3t, 3t + 1 and 3t + 2.
    int NumTriangles() const { return nodes.GetNumItems() / 3; }
};

TEST(FEMPartHull, OuterSurfacesFollowNeighboursAndTheFilter)
{
    HexPart hex(2, 1, 1);
    const WQRealArray z = hex.NodeField(Z);
    // Without neighbours every face counts as outer, the shared one twice.
    EXPECT_EQ(24, Hull(hex.part, hex.Nodes(), -1, 2, z).NumTriangles());
    hex.block.elements.ComputeNeighbours();
    const Hull both(hex.part, hex.Nodes(), -1, 2, z);
    EXPECT_TRUE(both.bAny);
    // Once the neighbours are known, both copies of the shared face drop out: 10 faces remain, so
    // 20 triangles. Sources hold one entry per triangle, node scalars one per corner.
    EXPECT_EQ(20, both.NumTriangles());
    EXPECT_EQ(60, both.nodes.GetNumItems());
    EXPECT_EQ(20, both.sources.GetNumItems());
    EXPECT_EQ(60, both.scalars.GetNumItems());
    EXPECT_EQ(0, both.vectors.GetNumItems());
    // A hidden neighbour leaves the shared face outside.
    const unsigned char flags[2] = {1, 0};
    const Hull one(hex.part, hex.Nodes(), -1, 2, z, flags);
    // Only element 0 is visible. It keeps its full 6 faces, including the one towards the hidden
    // element, so there are 12 triangles and each names element 0 as its source.
    EXPECT_EQ(12, one.NumTriangles());
    EXPECT_EQ(std::vector<int>(12, 0), IntValues(one.sources));
    // Element values: one per triangle.
    const WQRealArray perElement = MakeReals({5, 6});
    const Hull elementValues(hex.part, hex.Nodes(), 0, 10, perElement, nullptr, WQFEM_RESMAPPING_ELEMENTS);
    EXPECT_EQ(20, elementValues.NumTriangles());
    EXPECT_EQ(20, elementValues.scalars.GetNumItems());
    // Triangles come out in element order, so the first carries the value of element 0 and the
    // last that of element 1.
    EXPECT_EQ(5.0, elementValues.scalars[0]);
    EXPECT_EQ(6.0, elementValues.scalars[19]);
    // Nothing in the band.
    EXPECT_FALSE(Hull(hex.part, hex.Nodes(), 5, 6, z).bAny);
}

// One triangle shell whose node values are its x coordinates: the clipped corners show
// where the field meets the band [1, 2].
TEST(FEMPartHull, TriangleClippingCases)
{
    struct Case
    {
        double a, b, c;
        int numTriangles;
    };
    // Clipping a triangle to the band leaves a convex polygon, and n corners give n - 2 triangles.
    // For 0.5, 1.5, 3.0 the corner at 1.5 stays, the edges next to it are cut once each and the
    // long edge twice: 5 corners, 3 triangles.
    const Case cases[] = {
        {1.5, 1.5, 1.5, 1},  // inside
        {0.5, 0.5, 0.5, 0},  // below
        {3.0, 3.0, 3.0, 0},  // above
        {0.5, 1.5, 1.5, 2},  // one below, two inside
        {1.5, 1.5, 3.0, 2},  // two inside, one above
        {0.5, 0.5, 1.5, 1},  // two below, one inside
        {1.5, 3.0, 3.0, 1},  // one inside, two above
        {0.5, 1.5, 3.0, 3},  // one of each
        {0.5, 3.0, 3.0, 2},  // across the band, lone corner below
        {0.5, 0.5, 3.0, 2},  // across the band, lone corner above
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        WQNodes* pNodes = new WQNodes(false, false);
        // The test holds its own reference to the nodes and to the elements, because it goes on
        // using both pointers after handing them to the part.
        pNodes->AddRef();
        pNodes->AddNode(WQVector(c.a, 0, 0), -1, -1);
        pNodes->AddNode(WQVector(c.b, 1, 0), -1, -1);
        pNodes->AddNode(WQVector(c.c, 2, 1), -1, -1);
        WQDataFEMElements* pElements = new WQDataFEMElements;
        pElements->AddRef();
        const int tri[3] = {0, 1, 2};
        pElements->AddElement(WQFEM_TRIANGLES, tri, 3, -1, -1);
        WQDataFEMPart part;
        part.SetNodes(pNodes);
        part.SetElements(pElements);
        const WQRealArray field = MakeReals({c.a, c.b, c.c});

        // The third coordinate stays 0 and the field equals x, so clipping to [1, 2] must cut the
        // triangle at the lines x = 1 and x = 2.
        const Hull hull(part, *pNodes, 1.0, 2.0, field);
        EXPECT_EQ(c.numTriangles, hull.NumTriangles());
        EXPECT_EQ(c.numTriangles > 0, hull.bAny);
        for (int i = 0; i < hull.nodes.GetNumItems(); i++)
        {
            const double x = hull.nodes[i].x;
            EXPECT_TRUE(x >= 1.0 - 1e-12 && x <= 2.0 + 1e-12) << x;
            // Mapped values are interpolated as the coordinates are.
            EXPECT_NEAR(x, hull.scalars[i], 1e-12);
        }

        // An undefined corner removes the triangle.
        WQRealArray undefined = field;
        // Run for each case, including the one that lies wholly inside the band, so the undefined
        // value alone decides the outcome.
        undefined[1] = WQ_UNDEFINED_DOUBLE;
        EXPECT_FALSE(Hull(part, *pNodes, 1.0, 2.0, undefined).bAny);
        // Balances the AddRef calls above. The part is destroyed after this, at the end of the
        // loop body, so this order relies on it holding references of its own.
        pElements->Release();
        pNodes->Release();
    }
}

// A part of one 20-node hexahedron, the cube [0, 2]^3, for the clipped hull's orientation.
struct QuadraticCube
{
    WQNodes* pNodes = new WQNodes(false, false);
    WQDataFEMElements* pElements = new WQDataFEMElements;
    WQDataFEMPart part;

    QuadraticCube()
    {
        pNodes->AddRef();
        pElements->AddRef();
        const int corners[8][3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0},
                                   {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}};
        // Mid-side nodes 8 - 19 between these corners.
        const int mids[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                 {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
        // The corners must go in first: they become nodes 0 to 7, and the mid-side nodes are then
        // computed by reading them back by index.
        for (const auto& c : corners)
            pNodes->AddNode(WQVector(c[0], c[1], c[2]), -1, -1);
        for (const auto& m : mids)
            pNodes->AddNode((pNodes->Get(m[0]) + pNodes->Get(m[1])) * 0.5, -1, -1);
        pNodes->UpdateBoundingBox();
        int nodes[20];
        for (int i = 0; i < 20; i++)
            nodes[i] = i;
        pElements->AddElement(WQFEM_HEXAHEDRONS_20, nodes, 20, -1, -1);
        part.SetNodes(pNodes);
        part.SetElements(pElements);
    }
    ~QuadraticCube()
    {
        // The members are destroyed after this body, so the part outlives these two references.
        pElements->Release();
        pNodes->Release();
    }
    WQRealArray NodeField(const std::function<double(const WQVector&)>& f) const
    {
        WQRealArray a;
        for (int i = 0; i < pNodes->GetNumNodes(); i++)
            a.Append(f(pNodes->Get(i)));
        return a;
    }
};

// The hull of a band lies on the part's outer faces: each of its triangles faces out of the
// face it lies on and spans an area, for bounds between node values, bounds equal to node
// values (clipped points falling on nodes), bands narrower than a cell (triangles crossing
// both levels) and a band of no width. Fields rise along different directions so that every
// corner of a surface triangle takes every role. Bands that split one another add up.
TEST(FEMPartHull, ClippedHullFacesOutwardAndSpansArea)
{
    HexPart block(4, 3, 2);
    // Without neighbours the faces between cells would be in the hull too. Their triangles lie on
    // no outer face and would stop the test at the check of the outward direction.
    block.block.elements.ComputeNeighbours();
    const QuadraticCube cube;
    struct Part
    {
        const char* name;
        const WQDataFEMPart* pPart;
        const WQNodes* pNodes;
        // The upper corner of the part; the lower one is the origin. The outer faces are therefore
        // the planes at 0 and at this value on each axis.
        WQVector extent;
    } parts[] = {
        {"block of hexahedra", &block.part, &block.Nodes(), WQVector(4, 3, 2)},
        {"20-node hexahedron", &cube.part, cube.pNodes, WQVector(2, 2, 2)},
    };
    struct Field
    {
        const char* name;
        std::function<double(const WQVector&)> f;
    } fields[] = {
        {"z", [](const WQVector& p) { return p.z; }},
        {"falling x", [](const WQVector& p) { return 4.0 - p.x; }},
        {"tilted", [](const WQVector& p) { return p.x + 0.5 * p.y + 0.25 * p.z; }},
        {"steep", [](const WQVector& p) { return -3.0 * p.x + 2.0 * p.y - p.z; }},
    };
    // The order matters: the checks after the loops pick areas by position, 0 and 1 for the
    // block's z field, 1 and 3 for the sum, 2 for no width and 7 for the whole surface. New bands
    // belong at the end.
    struct Band
    {
        double dMin, dMax;
    } bands[] = {
        {0.3, 1.7}, {1.0, 2.0}, {1.0, 1.0}, {0.5, 1.0}, {1.1, 1.3}, {-2.9, -2.1}, {-3.0, -2.0}, {-1e9, 1e9},
    };
    // Total hull area of each band, by part and field.
    std::vector<double> areas;
    for (const Part& part : parts)
        for (const Field& field : fields)
        {
            const WQRealArray values = [&] {
                WQRealArray a;
                for (int i = 0; i < part.pNodes->GetNumNodes(); i++)
                    a.Append(field.f(part.pNodes->Get(i)));
                return a;
            }();
            for (const Band& band : bands)
            {
                SCOPED_TRACE(testing::Message() << part.name << ", " << field.name << ", [" << band.dMin << ", "
                                                << band.dMax << "]");
                const Hull hull(*part.pPart, *part.pNodes, band.dMin, band.dMax, values);
                double dArea = 0.0;
                for (int t = 0; t < hull.NumTriangles(); t++)
                {
                    const WQVector a = hull.nodes[3 * t], b = hull.nodes[3 * t + 1], c = hull.nodes[3 * t + 2];
                    // Points along the side given by the corner order, with twice the triangle's
                    // area as its length.
                    const WQVector normal = WQVector::Cross(b - a, c - a);
                    // The outer face all three corners lie on.
                    WQVector outward(0, 0, 0);
                    for (int axis = 0; axis < 3; axis++)
                    {
                        const double lo = 0.0, hi = part.extent[axis];
                        // Compared without tolerance: a clipped point on an edge whose two ends
                        // share a coordinate must keep that coordinate exactly.
                        if (a[axis] == lo && b[axis] == lo && c[axis] == lo)
                            outward[axis] = -1.0;
                        else if (a[axis] == hi && b[axis] == hi && c[axis] == hi)
                            outward[axis] = 1.0;
                    }
                    // The length is 1 only if exactly one axis matched. It is 0 for a triangle
                    // inside the part and about 1.41 for one squeezed onto an edge between two
                    // outer faces.
                    ASSERT_EQ(1.0, outward.L2Norm()) << "triangle " << t << " lies on no single outer face";
                    // The product is twice the area when the normal points outward, so this one
                    // bound rejects both reversed triangles and those without area.
                    EXPECT_GT(normal * outward, 1e-12) << "triangle " << t;
                    dArea += 0.5 * normal.L2Norm();
                }
                areas.push_back(dArea);
            }
        }
    // Per part and field: [0.5, 1] and [1, 2] make up [0.5, 2]; the band of no width and
    // the band held by no face have no area; the widest band is the whole surface.
    const size_t iNumBands = sizeof(bands) / sizeof(bands[0]);
    for (size_t p = 0; p < 2; p++)
        for (size_t f = 0; f < 4; f++)
        {
            SCOPED_TRACE(testing::Message() << parts[p].name << ", " << fields[f].name);
            const double* pdArea = &areas[(p * 4 + f) * iNumBands];
            const WQVector& d = parts[p].extent;
            // Can be compared exactly: each triangle had to have a positive area above, so a sum
            // of 0 means that the band gave no triangles.
            EXPECT_EQ(0.0, pdArea[2]);
            // The surface of a box: 2 * (12 + 6 + 8) = 52 for the block and 2 * (4 + 4 + 4) = 24
            // for the cube.
            EXPECT_NEAR(2.0 * (d.x * d.y + d.y * d.z + d.x * d.z), pdArea[7], 1e-9);
            // [0.5, 2]: the same band again, from its own hull.
            const Hull whole(*parts[p].pPart, *parts[p].pNodes, 0.5, 2.0, [&] {
                WQRealArray a;
                for (int i = 0; i < parts[p].pNodes->GetNumNodes(); i++)
                    a.Append(fields[f].f(parts[p].pNodes->Get(i)));
                return a;
            }());
            double dWhole = 0.0;
            for (int t = 0; t < whole.NumTriangles(); t++)
                dWhole += 0.5 * WQVector::Cross(whole.nodes[3 * t + 1] - whole.nodes[3 * t],
                                                whole.nodes[3 * t + 2] - whole.nodes[3 * t])
                                    .L2Norm();
            // The two bands meet only at level 1, so a gap there or a piece counted twice would
            // show up as a difference from the undivided band.
            EXPECT_NEAR(dWhole, pdArea[1] + pdArea[3], 1e-9);
        }
    // Levels on the node layers z = 1 and 2 of the block: its sides between them and its top.
    EXPECT_NEAR(2.0 * (4 + 3) * 1.0 + 4 * 3, areas[1], 1e-9);
    EXPECT_NEAR(2.0 * (4 + 3) * 1.4, areas[0], 1e-9);
}

TEST(FEMPartHull, QuadraticFacesSplitByTheTable)
{
    WQNodes* pNodes = new WQNodes(false, false);
    pNodes->AddRef();
    // Not a real cube: node i has x = i, so a hull corner's x tells which node it came from. The
    // squared y puts the nodes on a parabola, where no three lie on one line.
    for (int i = 0; i < 20; i++)
        pNodes->AddNode(WQVector(i, i * i, 0), -1, -1);
    WQDataFEMElements* pElements = new WQDataFEMElements;
    pElements->AddRef();
    int nodes[20];
    for (int i = 0; i < 20; i++)
        nodes[i] = i;
    pElements->AddElement(WQFEM_HEXAHEDRONS_20, nodes, 20, -1, -1);
    WQDataFEMPart part;
    part.SetNodes(pNodes);
    part.SetElements(pElements);
    // The constant 1 lies inside the band [0, 2], so nothing is clipped and the triangles show the
    // plain split: 6 faces of 6 triangles, 36 in total.
    const WQRealArray field = MakeReals(std::vector<double>(20, 1.0));

    const Hull hull(part, *pNodes, 0.0, 2.0, field);
    ASSERT_EQ(36, hull.NumTriangles());
    WQIntArray face;
    pElements->GetSurfaceConnects(0, 0, &face);
    ASSERT_EQ(8, face.GetNumItems());
    // Positions within the face's list of 8 nodes, not node numbers; face translates them. The
    // first six hull triangles must be those of face 0, in this order.
    const int expected[6][3] = {{0, 1, 7}, {1, 2, 3}, {3, 4, 5}, {5, 6, 7}, {1, 3, 7}, {3, 5, 7}};
    for (int t = 0; t < 6; t++)
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(static_cast<double>(face[expected[t][k]]), hull.nodes[3 * t + k].x) << t << " " << k;
    pElements->Release();
    pNodes->Release();
}

TEST(FEMPartHull, SurfaceTriangleTable)
{
    struct Case
    {
        int n;
        std::vector<int> triangles;
    };
    // Faces with 3 to 5 nodes are split as a fan around node 0. With 6 and 8 nodes, corners and
    // mid-side nodes alternate: each corner is cut off by its two neighbours, and the mid-side
    // nodes span the rest.
    const Case cases[] = {
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 0, 2, 3}},
        {5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {6, {0, 1, 5, 1, 3, 5, 1, 2, 3, 5, 3, 4}},
        {8, {0, 1, 7, 1, 2, 3, 3, 4, 5, 5, 6, 7, 1, 3, 7, 3, 5, 7}},
    };
    for (const Case& c : cases)
    {
        std::vector<int> triangles;
        for (int k = 0; k < c.n - 2; k++)
        {
            // Start at -1, which is no valid position, so an index the call leaves unset shows up
            // in the comparison.
            int a = -1, b = -1, d = -1;
            WQGetSurfaceTriangleIndices(k, c.n, &a, &b, &d);
            triangles.insert(triangles.end(), {a, b, d});
        }
        EXPECT_EQ(c.triangles, triangles) << c.n;
    }
}

TEST(FEMPartHull, MappedReadersAndEdgePoints)
{
    HexPart hex(1, 1, 1);
    const WQRealArray z = hex.NodeField(Z);
    std::vector<double> corners;
    for (int i = 0; i < 8; i++)
        corners.push_back(100 + i);
    const WQRealArray perCorner = MakeReals(corners);
    // The last two arguments are the element and the node. The same pair is read with each
    // mapping: by node it gives z at node 6, by element corner the entry of the matching corner,
    // and by element the entry of element 0.
    EXPECT_EQ(1.0, hex.part.GetMappedScalar(WQFEM_RESMAPPING_NODES, &z, 0, 6));
    // Node 6 is the element's corner 7.
    EXPECT_EQ(107.0, hex.part.GetMappedScalar(WQFEM_RESMAPPING_ELEMENT_NODES, &perCorner, 0, 6));
    EXPECT_EQ(100.0, hex.part.GetMappedScalar(WQFEM_RESMAPPING_ELEMENTS, &perCorner, 0, 6));
    EXPECT_NE(std::string::npos,
              failureText([&] { hex.part.GetMappedScalar(WQFEM_RESMAPPING_UNDEFINED, &z, 0, 6); })
                  .find("Mapping not supported"));

    // Edge 0 - 4 rises in z; the point lies where z reaches the level, either way round.
    for (const auto& ends : {std::pair<int, int>(0, 4), std::pair<int, int>(4, 0)})
    {
        double dMapped = 0.0;
        const WQVector p = hex.part.ComputeIsoEdgePoint(WQFEM_RESMAPPING_NODES, &z, hex.Nodes(), 0, ends.first,
                                                        ends.second, 0.25, &perCorner, &dMapped,
                                                        WQFEM_RESMAPPING_NODES, nullptr, nullptr);
        // Node 0 has z = 0 and node 4 has z = 1, so level 0.25 lies a quarter of the way up. The
        // mapped values there are 100 and 104, which gives 100 + 0.25 * 4 = 101, whichever end is
        // named first.
        EXPECT_EQ(WQVector(0, 0, 0.25), p);
        EXPECT_DOUBLE_EQ(101.0, dMapped);
    }
}

}  // namespace
