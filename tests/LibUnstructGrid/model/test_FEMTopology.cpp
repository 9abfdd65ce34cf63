/*
 * Checks what is derived from element connectivity: which elements share a face, which surfaces
 * lie outside, the face set drawn from them, centroids and boxes, and which element holds a point.
 * Block builds a grid of unit cubes with its nodes; tests that need special topology add elements
 * by hand over bare node indices, since pairing faces needs no coordinates. ComputeNeighbours()
 * has to run before neighbour queries find anything. Two marker values recur: -1 for no element or
 * surface, and 255 for a byte index that names no surface.
 */
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOBoundingBox.h"
#include "WQOFEMTopology.h"
#include "WQOGeometry.h"
#include "WQOIFS.h"
#include "WQOVectorArray.h"

namespace {

const int kHexA[8] = {0, 1, 2, 3, 4, 5, 6, 7};
const int kHexB[8] = {1, 8, 9, 2, 5, 10, 11, 6};  // shares A's surface 3 with its surface 5

// Hexahedra in an nx x ny x nz block of unit cubes, node (i, j, k) at index i + (nx+1)(j + (ny+1)k).
struct Block
{
    WQDataFEMElements elements;
    WQNodes* pNodes = new WQNodes(false, false);

    Block(int nx, int ny, int nz)
    {
        pNodes->AddRef();
        for (int k = 0; k <= nz; k++)
            for (int j = 0; j <= ny; j++)
                for (int i = 0; i <= nx; i++)
                    pNodes->AddNode(WQVector(i, j, k), -1, -1);
        auto id = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
        for (int k = 0; k < nz; k++)
            for (int j = 0; j < ny; j++)
                for (int i = 0; i < nx; i++)
                {
                    // Elements are numbered with i fastest, then j, then k, like the nodes.
                    // Hexahedron order differs from grid order: a single cube lists nodes 0, 1, 3,
                    // 2, 4, 5, 7, 6, because its corner 2 sits at (1, 1, 0).
                    const int nodes[8] = {id(i, j, k),         id(i + 1, j, k),         id(i + 1, j + 1, k),
                                          id(i, j + 1, k),     id(i, j, k + 1),         id(i + 1, j, k + 1),
                                          id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1)};
                    elements.AddElement(WQFEM_HEXAHEDRONS, nodes, 8, -1, -1);
                }
        pNodes->UpdateBoundingBox();
    }
    ~Block() { pNodes->Release(); }
};

// Starts from -2, which the tests never expect as a result, so a call that leaves the output alone
// cannot pass for "no neighbour", which is -1.
int Neighbour(const WQDataFEMElements& elements, int e, int s)
{
    int n = -2;
    elements.GetNeighbourElement(e, s, &n, nullptr);
    return n;
}

}  // namespace

TEST(FEMTopology, TwoHexahedraShareOneFace)
{
    WQDataFEMElements elements;
    elements.AddElement(WQFEM_HEXAHEDRONS, kHexA, 8, -1, -1);
    elements.AddElement(WQFEM_HEXAHEDRONS, kHexB, 8, -1, -1);
    int n = 0;
    EXPECT_FALSE(elements.GetNeighbourElement(0, 0, &n, nullptr));
    EXPECT_EQ(-1, n);

    elements.ComputeNeighbours();
    ASSERT_TRUE(elements.HasNeighbours());
    // A hexahedron takes one entry per surface, so element 1 starts at 6.
    EXPECT_EQ(6, elements.GetElementNeighbourStart(1));
    for (int s = 0; s < 6; s++)
    {
        EXPECT_EQ(s == 3 ? 1 : -1, Neighbour(elements, 0, s)) << s;
        EXPECT_EQ(s == 5 ? 0 : -1, Neighbour(elements, 1, s)) << s;
    }
    int surface = -2;
    // The second output is the neighbour's surface: A's surface 3 meets B's surface 5.
    EXPECT_TRUE(elements.GetNeighbourElement(0, 3, &n, &surface));
    EXPECT_EQ(1, n);
    EXPECT_EQ(5, surface);
    EXPECT_TRUE(elements.IsOuterSurface(0, 0, nullptr, 0, 0));
    EXPECT_FALSE(elements.IsOuterSurface(0, 3, nullptr, 0, 0));
    const unsigned char flags[2] = {1, 0};
    EXPECT_TRUE(elements.IsOuterSurface(0, 3, flags, 1, 1));  // the neighbour is hidden

    EXPECT_RVK_ASSERT(elements.GetNeighbourElement(0, 6, &n, nullptr),
                      "iSurfaceIndex < GetNumElementSurfaces(iElementIndex, GetElementType(iElementIndex))");
    elements.ClearNeighbours();
    EXPECT_FALSE(elements.HasNeighbours());
}

TEST(FEMTopology, OnlyVolumeElementsBecomeNeighbours)
{
    WQDataFEMElements elements;
    elements.AddElement(WQFEM_HEXAHEDRONS, kHexA, 8, -1, -1);
    // The shell has the same nodes as the solid's surface 3, so a match by nodes alone would pair
    // the two.
    const int shell[4] = {1, 2, 6, 5};
    elements.AddElement(WQFEM_QUADS, shell, 4, -1, -1);
    elements.ComputeNeighbours();
    for (int s = 0; s < 6; s++)
        EXPECT_EQ(-1, Neighbour(elements, 0, s));
    EXPECT_EQ(-1, Neighbour(elements, 1, 0));
}

TEST(FEMTopology, ThreeSolidsOnOneFacePairNewestFirst)
{
    WQDataFEMElements elements;
    const int hexC[8] = {1, 12, 13, 2, 5, 14, 15, 6};
    elements.AddElement(WQFEM_HEXAHEDRONS, kHexA, 8, -1, -1);
    elements.AddElement(WQFEM_HEXAHEDRONS, kHexB, 8, -1, -1);
    elements.AddElement(WQFEM_HEXAHEDRONS, hexC, 8, -1, -1);
    elements.ComputeNeighbours();
    // Links need not be mutual: 0 and 2 point at each other, while 1 also points at 2. Asking from
    // element 1 therefore finds element 2, but no surface of 2 points back at 1, and the surface
    // comes out as -1.
    EXPECT_EQ(2, Neighbour(elements, 0, 3));
    EXPECT_EQ(2, Neighbour(elements, 1, 5));
    EXPECT_EQ(0, Neighbour(elements, 2, 5));
    int n = -2, surface = -2;
    elements.GetNeighbourElement(1, 5, &n, &surface);
    EXPECT_EQ(2, n);
    EXPECT_EQ(-1, surface);
}

TEST(FEMTopology, HugeNodeIndicesStillPair)
{
    // Node-index sums beyond the int range must give a valid slot, the same for equal faces.
    const int base = INT_MAX - 20;
    int a[8], b[8];
    for (int i = 0; i < 8; i++)
    {
        a[i] = base + kHexA[i];
        b[i] = base + kHexB[i];
    }
    WQDataFEMElements elements;
    elements.AddElement(WQFEM_HEXAHEDRONS, a, 8, -1, -1);
    elements.AddElement(WQFEM_HEXAHEDRONS, b, 8, -1, -1);
    elements.ComputeNeighbours();
    EXPECT_EQ(1, Neighbour(elements, 0, 3));
    EXPECT_EQ(0, Neighbour(elements, 1, 5));
}

TEST(FEMTopology, OuterSurfacesOfABlock)
{
    Block two(2, 1, 1);
    WQIFS* pIFS = new WQIFS();
    pIFS->AddRef();
    // With both final arguments true the face set gets outer surfaces as quads: 12 surfaces less
    // the 2 touching ones leave 10.
    ASSERT_TRUE(two.elements.BuildIFS(pIFS, nullptr, 0, 0, true, true));
    ASSERT_EQ(10, pIFS->GetNumPolygons());
    for (int p = 0; p < 10; p++)
    {
        EXPECT_EQ(4, pIFS->GetNumVerticesInPolygon(p));
        const int e = pIFS->GetSourceIndex(p);
        const int s = pIFS->GetSourceSubIndex(p);
        EXPECT_FALSE((e == 0 && s == 3) || (e == 1 && s == 5)) << p;
        WQIntArray connects;
        two.elements.GetSurfaceConnects(e, static_cast<unsigned char>(s), &connects);
        EXPECT_EQ(connects[0], pIFS->GetPolygonConnects(p)[0]);
    }
    pIFS->Release();

    Block cube(3, 3, 3);
    pIFS = new WQIFS();
    pIFS->AddRef();
    ASSERT_TRUE(cube.elements.BuildIFS(pIFS, nullptr, 0, 0, true, true));
    // Six sides of 3 by 3 quads give 54. Element 13 is 1 + 3 * (1 + 3 * 1), the centre cube, which
    // has no outer surface and is the one flagged 1.
    EXPECT_EQ(54, pIFS->GetNumPolygons());
    ASSERT_EQ(27, pIFS->GetNumSourceFlags());
    for (int e = 0; e < 27; e++)
        EXPECT_EQ(e == 13 ? 1 : 0, pIFS->GetSourceFlags()[e]) << e;
    pIFS->Release();
}

TEST(FEMTopology, BuildIFSDrawsAllSurfacesOrNothing)
{
    Block two(2, 1, 1);
    WQIFS* pIFS = new WQIFS();
    pIFS->AddRef();
    // With both final arguments false the touching surfaces are included and the quads are split:
    // 2 * 6 * 2 = 24.
    ASSERT_TRUE(two.elements.BuildIFS(pIFS, nullptr, 0, 0, false, false));
    EXPECT_EQ(24, pIFS->GetNumPolygons());  // two triangles per surface

    // All elements hidden: nothing drawable, the face set is left as it was.
    const unsigned char flags[2] = {0, 0};
    ASSERT_TRUE(two.elements.BuildIFS(pIFS, flags, 1, 1, false, false));
    EXPECT_EQ(24, pIFS->GetNumPolygons());
    EXPECT_EQ(0, pIFS->GetSourceFlags()[0]);
    EXPECT_RVK_ASSERT(two.elements.BuildIFS(nullptr, nullptr, 0, 0, false, false), "pIFS");
    pIFS->Release();
}

TEST(FEMTopology, BeamsOnly)
{
    WQDataFEMElements elements;
    const int beam0[2] = {0, 1}, beam1[2] = {1, 2};
    elements.AddElement(WQFEM_BEAMS, beam0, 2, -1, -1);
    elements.AddElement(WQFEM_BEAMS, beam1, 2, -1, -1);
    elements.ComputeNeighbours();
    // Neighbours count as computed even though beams have no surfaces and the array is empty.
    ASSERT_TRUE(elements.HasNeighbours());
    EXPECT_EQ(0, elements.GetNeighbours()->GetNumItems());

    WQIFS* pIFS = new WQIFS();
    pIFS->AddRef();
    ASSERT_TRUE(elements.BuildIFS(pIFS, nullptr, 0, 0, true, false));
    ASSERT_EQ(2, pIFS->GetNumPolygons());
    for (int p = 0; p < 2; p++)
    {
        // A beam is drawn as a polygon of two vertices. It has no surface to name, so the sub
        // index is 255.
        EXPECT_EQ(2, pIFS->GetNumVerticesInPolygon(p));
        EXPECT_EQ(p, pIFS->GetSourceIndex(p));
        EXPECT_EQ(255, pIFS->GetSourceSubIndex(p));
    }
    pIFS->Release();
}

TEST(FEMTopology, SplitSurfaceIndex)
{
    Block block(3, 1, 1);
    int e = -5;
    unsigned char s = 0;
    block.elements.SplitSurfaceIndex(13, &e, &s);
    EXPECT_EQ(2, e);
    EXPECT_EQ(1, s);

    WQDataFEMElements mixed;
    mixed.AddElement(WQFEM_HEXAHEDRONS, kHexA, 8, -1, -1);
    const int tet[4] = {0, 1, 2, 4};
    mixed.AddElement(WQFEM_TETRAHEDRONS, tet, 4, -1, -1);
    struct Case { int index, element, surface; };
    // The hexahedron owns 0 to 5 and the tetrahedron 6 to 9; 10 is past the end and gives -1 and
    // 255.
    const Case cases[] = {{0, 0, 0}, {5, 0, 5}, {6, 1, 0}, {9, 1, 3}, {10, -1, 255}};
    for (const Case& c : cases)
    {
        mixed.SplitSurfaceIndex(c.index, &e, &s);
        EXPECT_EQ(c.element, e) << c.index;
        EXPECT_EQ(c.surface, s) << c.index;
    }
}

TEST(FEMTopology, SurfaceNodesAndCentroids)
{
    Block block(1, 1, 1);
    WQIntArray connects;
    // 255 names no surface: here the call fails, while ComputeSurfaceCentroid() below falls back
    // to the element's centre and ignores the factor.
    EXPECT_FALSE(block.elements.GetSurfaceConnects(0, 255, &connects));
    ASSERT_TRUE(block.elements.GetSurfaceConnects(0, 3, &connects));
    ASSERT_EQ(4, connects.GetNumItems());
    // Surface 3 starts with the element's corners 1 and 2. Corner 2 is grid node 3, hence 1 and 3.
    EXPECT_EQ(1, connects[0]);
    EXPECT_EQ(3, connects[1]);

    WQVector c;
    block.elements.ComputeElementCentroid(0, block.pNodes, &c);
    EXPECT_EQ(WQVector(0.5, 0.5, 0.5), c);
    block.elements.ComputeSurfaceCentroid(0, 0, block.pNodes, &c, nullptr);
    EXPECT_EQ(WQVector(0.5, 0.5, 0.0), c);
    // The shift is the factor times the vector from element centre to face centre: 0 + 1.0 * (0 -
    // 0.5) = -0.5 in z.
    const double f = 1.0;  // moves the bottom face away from the centre
    block.elements.ComputeSurfaceCentroid(0, 0, block.pNodes, &c, &f);
    EXPECT_EQ(WQVector(0.5, 0.5, -0.5), c);
    block.elements.ComputeSurfaceCentroid(0, 255, block.pNodes, &c, &f);
    EXPECT_EQ(WQVector(0.5, 0.5, 0.5), c);
    EXPECT_RVK_ASSERT(block.elements.ComputeElementCentroid(0, nullptr, &c), "pNodes && pCentroid");

    WQBoundingBox box;
    box.Reset();
    block.elements.ComputeElementBoundingBox(0, block.pNodes, &box);
    EXPECT_EQ(WQVector(1, 1, 1), box.GetMax());
    EXPECT_RVK_ASSERT(block.elements.ComputeElementBoundingBox(1, block.pNodes, &box),
                      "(iElementIndex >= 0) && (iElementIndex < GetNumElements())");
}

TEST(FEMTopology, ElementBoxCornersMatchTheElementBoxes)
{
    // Odd coordinates, signed zeros and a shell and a beam among the hexahedra.
    Block block(3, 2, 2);
    for (int i = 0; i < block.pNodes->GetNumNodes(); i++)
    {
        const WQVector p = block.pNodes->Get(i);
        // Every fifth node gets an x of -0.0, so the lowest x of an element can be a negative
        // zero.
        block.pNodes->SetCoordinate(i, WQVector(i % 5 ? p.x * 0.7 + 0.1 * i : -0.0, p.y - 1.0, p.z * 1e-3));
    }
    const int aiShell[4] = {3, 0, 17, 1};
    block.elements.AddElement(WQFEM_SHELL, aiShell, 4, -1, -1);
    const int aiBeam[2] = {5, 2};
    block.elements.AddElement(WQFEM_BEAMS, aiBeam, 2, -1, -1);
    const int n = block.elements.GetNumElements();
    std::vector<WQVector> mins(n), maxs(n);
    block.elements.ComputeElementBoxCorners(0, n, block.pNodes, mins.data(), maxs.data());
    // -0.0 == 0.0 holds, so comparing the vectors cannot tell the two apart; the sign bits show
    // that both ways of computing a box agree on the sign of zero too.
    auto bits = [](const WQVector& v) {
        return std::vector<bool>{std::signbit(v.x), std::signbit(v.y), std::signbit(v.z)};
    };
    for (int e = 0; e < n; e++)
    {
        WQBoundingBox box;
        box.Reset();
        block.elements.ComputeElementBoundingBox(e, block.pNodes, &box);
        EXPECT_EQ(box.GetMin(), mins[e]) << e;
        EXPECT_EQ(box.GetMax(), maxs[e]) << e;
        EXPECT_EQ(bits(box.GetMin()), bits(mins[e])) << e;
    }
    // A part of the range, and a node index outside the node set.
    WQVector vMin, vMax;
    // Results go to the start of the output, not to the element's own index: element n - 1 lands
    // in slot 0.
    block.elements.ComputeElementBoxCorners(n - 1, 1, block.pNodes, &vMin, &vMax);
    EXPECT_EQ(maxs[n - 1], vMax);
    const int aiBad[2] = {0, block.pNodes->GetNumNodes()};
    block.elements.AddElement(WQFEM_BEAMS, aiBad, 2, -1, -1);
    EXPECT_RVK_ASSERT(block.elements.ComputeElementBoxCorners(n, 1, block.pNodes, &vMin, &vMax),
                      "uiNode < uiNumNodes");
    // Elements now run from 0 to n, so one is left from n on and a count of 2 is refused.
    EXPECT_RVK_ASSERT(block.elements.ComputeElementBoxCorners(n, 2, block.pNodes, mins.data(), maxs.data()),
                      "iFirst >= 0 && iCount >= 0 && iCount <= iNumElements - iFirst");
}

TEST(FEMTopology, PointInUnitCube)
{
    struct Case { WQVector p; bool inside; int surface; };
    // The surface is -1 strictly inside. On a face the point counts as inside and that face is
    // still named; outside it is the face the point lies beyond.
    const Case cases[] = {{WQVector(0.5, 0.5, 0.5), true, -1},
                          {WQVector(0.5, 0.5, 0.0), true, 0},
                          {WQVector(1.0, 0.5, 0.5), true, 3},
                          {WQVector(1.1, 0.5, 0.5), false, 3},
                          {WQVector(0.5, 0.5, -0.1), false, 0}};
    // Small and large cubes too: the inside test that takes no lengths must hand these over to
    // the full one (a distance of about 1e-210 from a face, a squared normal length of 1e200).
    for (const double dScale : {1.0, 1e-50, 1e-70, 1e50})
    {
        Block block(1, 1, 1);
        WQVector* pScaled = block.pNodes->GetNodeArray()->GetPtr();
        for (int i = 0; i < block.pNodes->GetNumNodes(); i++)
            pScaled[i] *= dScale;
        const WQVector* pCoords = block.pNodes->GetCoordinatePtr();
        const int* piNodes = block.elements.GetElementNodes(0);
        for (const Case& c : cases)
        {
            // Point and nodes are scaled by the same factor, so a point on a face stays exactly on
            // it.
            const WQVector p = c.p * dScale;
            int s = -2;
            EXPECT_EQ(c.inside, block.elements.IsPointInVolumeElement(p, pCoords, piNodes, 8, WQFEM_HEXAHEDRONS, 0, &s))
                << dScale << ": " << c.p.x << " " << c.p.z;
            EXPECT_EQ(c.surface, s) << dScale;
            s = -2;
            EXPECT_EQ(c.inside, block.elements.IsPointInElement(0, p, block.pNodes, &s)) << dScale;
        }
    }
    Block block(1, 1, 1);
    const WQVector* pCoords = block.pNodes->GetCoordinatePtr();
    const int* piNodes = block.elements.GetElementNodes(0);
    int s = 0;
    EXPECT_RVK_ASSERT(block.elements.IsPointInVolumeElement(WQVector(), pCoords, piNodes, 4, WQFEM_QUADS, 0, &s),
                      "WQFEMIsVolumeElement(type)");
    EXPECT_RVK_ASSERT(block.elements.IsPointInVolumeElement(WQVector(), pCoords, piNodes, 2, WQFEM_HEXAHEDRONS, 0, &s),
                      "iNumNodes > 2");
}

TEST(FEMTopology, FindElementsContainingPoints)
{
    // Unit cubes at x 0..1 and 2..3 with a gap between.
    Block block(1, 1, 1);
    int second[8];
    for (int i = 0; i < 8; i++)
    {
        block.pNodes->AddNode(block.pNodes->Get(i) + WQVector(2, 0, 0), -1, -1);
        // Follows the first element's connectivity instead of counting up, because grid order and
        // hexahedron order differ: the list is 8, 9, 11, 10 and so on.
        second[i] = 8 + block.elements.GetElementNode(0, i);
    }
    // The box of the node set now spans x from 0 to 3. A point in it but in no element, such as x
    // = 1.5, gives -1; one outside it, such as x = 9, gives -999.
    block.pNodes->UpdateBoundingBox();
    block.elements.AddElement(WQFEM_HEXAHEDRONS, second, 8, -1, -1);
    WQVectorArray points;
    points.Append(WQVector(0.5, 0.5, 0.5));
    points.Append(WQVector(1.5, 0.5, 0.5));
    points.Append(WQVector(2.5, 0.5, 0.5));
    points.Append(WQVector(9.0, 0.5, 0.5));
    WQIntArray found;
    block.elements.FindElementsContainingPoints(&points, nullptr, block.pNodes, &found);
    ASSERT_EQ(4, found.GetNumItems());
    EXPECT_EQ(0, found[0]);
    EXPECT_EQ(-1, found[1]);
    EXPECT_EQ(1, found[2]);
    EXPECT_EQ(-999, found[3]);

    WQMatrix4 shift;
    shift.SetIdentity();
    // The translation sits in row 3. The first point moves from 0.5 to 2.5 and lands in element 1;
    // the third moves from 2.5 to 4.5 and leaves the box.
    shift[3][0] = 2.0;  // points move by +2 in x
    block.elements.FindElementsContainingPoints(&points, &shift, block.pNodes, &found);
    EXPECT_EQ(1, found[0]);
    EXPECT_EQ(-999, found[2]);
}

TEST(FEMTopology, FindElementAtPoint)
{
    Block block(1, 1, 1);
    int e = -2, s = -2;
    double d = -1.0;
    EXPECT_TRUE(block.elements.FindElementAtPoint(WQVector(0.5, 0.5, 0.5), block.pNodes, &e, &s, 0.01, &d));
    EXPECT_EQ(0, e);
    EXPECT_EQ(-1, s);
    EXPECT_EQ(0.0, d);

    // Outside every element box: no candidate.
    EXPECT_FALSE(block.elements.FindElementAtPoint(WQVector(0.5, 0.5, 1.005), block.pNodes, &e, &s, 0.01, &d));
    EXPECT_EQ(-1, e);

    // Inside the tetrahedron's box but just beyond its slanted face: the nearest face plane
    // within the tolerance wins.
    WQNodes* pNodes = new WQNodes(false, false);
    pNodes->AddRef();
    pNodes->AddNode(WQVector(0, 0, 0), -1, -1);
    pNodes->AddNode(WQVector(1, 0, 0), -1, -1);
    pNodes->AddNode(WQVector(0, 1, 0), -1, -1);
    pNodes->AddNode(WQVector(0, 0, 1), -1, -1);
    WQDataFEMElements tet;
    const int nodes[4] = {0, 1, 2, 3};
    tet.AddElement(WQFEM_TETRAHEDRONS, nodes, 4, -1, -1);
    EXPECT_TRUE(tet.FindElementAtPoint(WQVector(0.5, 0.5, 0.001), pNodes, &e, &s, 0.01, &d));
    EXPECT_EQ(0, e);
    EXPECT_EQ(2, s);
    // The slanted face is x + y + z = 1 and the point sums to 1.001, so its distance is 0.001 /
    // sqrt(3), about 0.00058: within 0.01 but beyond the 1e-4 of the last call.
    EXPECT_NEAR(0.001 / std::sqrt(3.0), d, 1e-12);
    EXPECT_FALSE(tet.FindElementAtPoint(WQVector(0.5, 0.5, 0.001), pNodes, &e, &s, 1e-4, &d));
    pNodes->Release();
}

TEST(FEMTopology, CrossProductXY)
{
    // For arguments a, b, c this is the z part of (b - a) x (c - a): 1 * 1 - 0 * 0 = 1, positive
    // for a counter-clockwise turn. Swapping the last two flips the sign, and z inputs play no
    // part.
    EXPECT_EQ(1.0, WQCrossProductXY(WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(0, 1, 0)));
    EXPECT_EQ(-1.0, WQCrossProductXY(WQVector(0, 0, 0), WQVector(0, 1, 0), WQVector(1, 0, 0)));
    EXPECT_EQ(0.0, WQCrossProductXY(WQVector(0, 0, 5), WQVector(1, 1, 0), WQVector(2, 2, 9)));
}
