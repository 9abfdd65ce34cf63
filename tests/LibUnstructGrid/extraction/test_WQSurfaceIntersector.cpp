/*
 * Tests how plane and iso surface intersectors find the cut edges of an element and interpolate
 * along them. FindIntersectedEdges sorts the corners into above and not above and reports the
 * edges between the two groups, both as a list and as a bit mask. The mask selects a row of the
 * edge table, whose order turns the crossing points into a closed polygon, and IntersectEdge
 * computes each of these points with its scalar, vector and normal. Further cases cover
 * thresholds, undefined values, index mappings and missing inputs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "FEMHexBlock.h"
#include "WQOByteArray.h"
#include "WQOCutPlaneParameters.h"
#include "WQODoubleArray.h"
#include "WQOElementEdgeHardTab.h"
#include "WQOIsoSurfaceParameters.h"
#include "WQOSurfaceIntersector.h"
#include "WQOVectorArray.h"

namespace {

WQCutPlaneParameters Plane(const WQVector& point, const WQVector& normal)
{
    WQCutPlaneParameters p;
    p.SetPoint(point);
    p.SetNormal(normal);
    return p;
}

WQRealArray Reals(const std::vector<double>& values)
{
    WQRealArray a;
    for (double v : values)
        a.Append(v);
    return a;
}

// Widens the bytes to int, so that they compare with a plain list and print as numbers.
std::vector<int> Edges(const WQUbyteArray& a)
{
    std::vector<int> v;
    for (int i = 0; i < a.GetNumItems(); i++)
        v.push_back(a[i]);
    return v;
}

TEST(WQSurfaceIntersector, PlaneThroughCubeGivesClosedSquare)
{
    FEMHexBlock cube(1, 1, 1);
    const WQVectorArray& nodes = *cube.pNodes->GetNodeArray();
    // The scalar and vector fields are absent, which a plane cut allows because it decides by the
    // node positions.
    WQPlaneIntersector cut(Plane(WQVector(0, 0, 0.5), WQVector(0, 0, 1)), nullptr, WQFEM_RESMAPPING_NODES,
                           WQFEM_RESMAPPING_NODES, nullptr, &nodes, nullptr);
    WQUbyteArray edges;
    int iMask = -1;
    ASSERT_EQ(4, cut.FindIntersectedEdges(&cube.elements, 0, &iMask, &edges));
    // The list is in ascending order, whereas row 549 of the table gives the same edges as 0, 2,
    // 9, 5. Only the table order may be used to build a polygon.
    EXPECT_EQ((std::vector<int>{0, 2, 5, 9}), Edges(edges));
    EXPECT_EQ(549, iMask);

    // In table order the crossing points run round a unit square at z = 0.5.
    std::vector<WQVector> polygon;
    const int* piNodes = cube.elements.GetElementNodes(0);
    for (int i = 0; i < 4; i++)
    {
        const int e = WQGetElementEdgeHardTabEdge(iMask, i);
        unsigned char a = 0, b = 0;
        // Returns corner numbers local to the element; piNodes turns them into node numbers.
        cube.elements.GetElementEdge(0, static_cast<unsigned char>(e), &a, &b);
        WQVector point, normal;
        double dScalar = 0, t = -1;
        // The index pairs select the nodes, the scalars and the vectors in that order. They
        // coincide here because both mappings are per node.
        cut.IntersectEdge(piNodes[a], piNodes[b], piNodes[a], piNodes[b], piNodes[a], piNodes[b], &point, &dScalar,
                          nullptr, &normal, &t);
        EXPECT_DOUBLE_EQ(0.5, point.z);
        EXPECT_DOUBLE_EQ(0.5, t);
        EXPECT_TRUE(WQIsUndefined(dScalar));  // no scalars mapped
        EXPECT_EQ(WQVector(0, 0, 1), normal);
        polygon.push_back(point);
    }
    // Neighbours must be one unit apart. In ascending edge order some of them would be diagonal,
    // at a distance of about 1.41.
    for (int i = 0; i < 4; i++)
        EXPECT_DOUBLE_EQ(1.0, polygon[i].Distance(polygon[(i + 1) % 4])) << i;

    EXPECT_TRUE(cut.ProvidesNormals());
    EXPECT_EQ(WQVector(0, 0, 1), cut.GetNormal());
    EXPECT_DOUBLE_EQ(0.5, cut.GetDistance());
    WQBoundingBox box;
    // No box was passed to the constructor, so the extent of the cube's nodes is reported.
    EXPECT_TRUE(cut.GetBoundingBox(&box));  // from the nodes
    EXPECT_EQ(WQVector(1, 1, 1), box.GetMax());
    EXPECT_EQ(8, cut.GetNumNodes());

    // Outside the element: all corners on one side, nothing reported, the array kept.
    WQPlaneIntersector miss(Plane(WQVector(0, 0, 2), WQVector(0, 0, 1)), nullptr, WQFEM_RESMAPPING_NODES,
                            WQFEM_RESMAPPING_NODES, nullptr, &nodes, nullptr);
    // The mask is written as 0 on a miss, but the edge array still holds the four entries of the
    // previous cut. Callers have to go by the returned count.
    iMask = -1;
    EXPECT_EQ(0, miss.FindIntersectedEdges(&cube.elements, 0, &iMask, &edges));
    EXPECT_EQ(0, iMask);
    EXPECT_EQ(4, edges.GetNumItems());
}

TEST(WQSurfaceIntersector, QuadraticHexahedronUsesCornersOnly)
{
    FEMHexBlock cube(1, 1, 1);
    int aiNodes[20];
    // Node 7 is a top corner at z = 1. If the entries from 8 on took part in the classification,
    // the result would differ from the mask 549 of the linear cube.
    for (int i = 0; i < 20; i++)
        aiNodes[i] = i < 8 ? cube.elements.GetElementNode(0, i) : 7;  // mid-side nodes all "above"
    WQDataFEMElements quadratic;
    quadratic.AddElement(WQFEM_HEXAHEDRONS_20, aiNodes, 20, -1, -1);
    WQPlaneIntersector cut(Plane(WQVector(0, 0, 0.5), WQVector(0, 0, 1)), nullptr, WQFEM_RESMAPPING_NODES,
                           WQFEM_RESMAPPING_NODES, nullptr, cube.pNodes->GetNodeArray(), nullptr);
    WQUbyteArray edges;
    int iMask = 0;
    ASSERT_EQ(4, cut.FindIntersectedEdges(&quadratic, 0, &iMask, &edges));
    EXPECT_EQ(549, iMask);
}

TEST(WQSurfaceIntersector, AboveThreshold)
{
    // Top corners 1e-8 above the plane: above at first, below once the threshold is 1e-7.
    WQVectorArray nodes;
    // The same ring of four is appended twice, so nodes 0 to 3 form the bottom and 4 to 7 the top,
    // as the hexahedron's node order needs.
    for (int k = 0; k < 2; k++)
        for (const WQVector& v : {WQVector(0, 0, 0), WQVector(1, 0, 0), WQVector(1, 1, 0), WQVector(0, 1, 0)})
            nodes.Append(WQVector(v.x, v.y, k ? 0.5 + 1e-8 : 0.0));
    WQDataFEMElements elements;
    const int aiHex[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    elements.AddElement(WQFEM_HEXAHEDRONS, aiHex, 8, -1, -1);
    WQPlaneIntersector cut(Plane(WQVector(0, 0, 0.5), WQVector(0, 0, 1)), nullptr, WQFEM_RESMAPPING_NODES,
                           WQFEM_RESMAPPING_NODES, nullptr, &nodes, nullptr);
    WQUbyteArray edges;
    // The mask output is optional and may be null.
    EXPECT_EQ(4, cut.FindIntersectedEdges(&elements, 0, nullptr, &edges));
    cut.SetAboveThreshold(1e-7);
    EXPECT_FALSE(cut.IsNodeAbove(4, -1));
    // With the top corners no longer above, all eight are on the same side and no edge is cut.
    EXPECT_EQ(0, cut.FindIntersectedEdges(&elements, 0, nullptr, &edges));

    // A node exactly on the plane is below.
    WQPlaneIntersector onPlane(Plane(WQVector(0, 0, 0), WQVector(0, 0, 1)), nullptr, WQFEM_RESMAPPING_NODES,
                               WQFEM_RESMAPPING_NODES, nullptr, &nodes, nullptr);
    EXPECT_FALSE(onPlane.IsNodeAbove(0, -1));
    EXPECT_TRUE(onPlane.IsNodeAbove(4, -1));
}

TEST(WQSurfaceIntersector, IsoSurfaceCorners)
{
    FEMHexBlock cube(1, 1, 1);
    const WQVectorArray& nodes = *cube.pNodes->GetNodeArray();
    // the iso field is z
    WQRealArray iso = Reals({0, 0, 0, 0, 1, 1, 1, 1});
    WQIsoSurfaceParameters params;
    // At 0.25 the four lower corners with 0 are not above and the four upper ones with 1 are, the
    // same split as for the plane z = 0.5.
    params.SetIsoValue(0.25);
    params.SetIsoResultID(WQResultID(5, 0));
    params.SetScalarResultID(WQResultID(6, 0));
    WQIsoSurfaceIntersector cut(params, &iso, &iso, WQFEM_RESMAPPING_NODES, nullptr, WQFEM_RESMAPPING_NODES, &nodes,
                                nullptr);
    EXPECT_TRUE(cut.GetScalarResultID() == WQResultID(5, 0));  // one field in both roles
    EXPECT_TRUE(cut.ProvidesNormals());
    // An iso surface has no single normal. It provides one for each cut point through
    // IntersectEdge, and this getter returns zero.
    EXPECT_EQ(WQVector(0, 0, 0), cut.GetNormal());

    WQUbyteArray edges;
    int iMask = 0;
    EXPECT_EQ(4, cut.FindIntersectedEdges(&cube.elements, 0, &iMask, &edges));
    EXPECT_EQ(549, iMask);

    // A value equal to the iso level is not above.
    params.SetIsoValue(1.0);
    WQIsoSurfaceIntersector atTop(params, &iso, &iso, WQFEM_RESMAPPING_NODES, nullptr, WQFEM_RESMAPPING_NODES,
                                  &nodes, nullptr);
    EXPECT_EQ(0, atTop.FindIntersectedEdges(&cube.elements, 0, &iMask, &edges));

    // An undefined corner: no edges, mask and array untouched.
    WQRealArray holed = Reals({0, 0, 0, 0, 1, 1, 1.7976931348623157e308, 1});
    WQIsoSurfaceIntersector undefinedCorner(params, &holed, &holed, WQFEM_RESMAPPING_NODES, nullptr,
                                            WQFEM_RESMAPPING_NODES, &nodes, nullptr);
    // A recognisable start value shows that the mask is not written. This differs from a plain
    // miss, which sets it to 0.
    iMask = 77;
    EXPECT_EQ(0, undefinedCorner.FindIntersectedEdges(&cube.elements, 0, &iMask, &edges));
    EXPECT_EQ(77, iMask);
    EXPECT_EQ(4, edges.GetNumItems());

    // Per-element mapping: every corner shares one value.
    WQRealArray perElement = Reals({0.5});
    // The level goes back from 1.0 to 0.25, which puts the shared value 0.5 above it at all
    // corners, so no edge has ends on different sides.
    params.SetIsoValue(0.25);
    WQIsoSurfaceIntersector flat(params, &perElement, &perElement, WQFEM_RESMAPPING_ELEMENTS, nullptr,
                                 WQFEM_RESMAPPING_NODES, &nodes, nullptr);
    EXPECT_EQ(0, flat.FindIntersectedEdges(&cube.elements, 0, &iMask, &edges));

    // A mapping without indices skips the element instead of reading outside the field.
    WQIsoSurfaceIntersector unmapped(params, &iso, &iso, WQFEM_RESMAPPING_UNDEFINED, nullptr,
                                     WQFEM_RESMAPPING_NODES, &nodes, nullptr);
    iMask = 77;
    EXPECT_EQ(0, unmapped.FindIntersectedEdges(&cube.elements, 0, &iMask, &edges));
    EXPECT_EQ(77, iMask);

    // The nodes and the iso field are mandatory; the constructor asserts when either is null.
    EXPECT_RVK_ASSERT(WQIsoSurfaceIntersector(params, &iso, &iso, WQFEM_RESMAPPING_NODES, nullptr,
                                              WQFEM_RESMAPPING_NODES, nullptr, nullptr),
                      "paNodes");
    EXPECT_RVK_ASSERT(WQIsoSurfaceIntersector(params, nullptr, &iso, WQFEM_RESMAPPING_NODES, nullptr,
                                              WQFEM_RESMAPPING_NODES, &nodes, nullptr),
                      "pafIsoScalars");
}

TEST(WQSurfaceIntersector, IsoIntersectEdge)
{
    WQVectorArray nodes;
    nodes.Append(WQVector(0, 0, 0));
    nodes.Append(WQVector(4, 0, 0));
    WQRealArray iso = Reals({0, 2});
    WQRealArray mapped = Reals({10, 20});
    WQVectorArray vectors;
    vectors.Append(WQVector(1, 0, 0));
    vectors.Append(WQVector(0, 1, 0));
    WQIsoSurfaceParameters params;
    params.SetIsoValue(0.5);
    params.SetScalarResultID(WQResultID(6, 0));
    WQIsoSurfaceIntersector cut(params, &iso, &mapped, WQFEM_RESMAPPING_NODES, &vectors, WQFEM_RESMAPPING_NODES,
                                &nodes, nullptr);
    EXPECT_TRUE(cut.GetScalarResultID() == WQResultID(6, 0));

    WQVector point, vector, normal;
    double dScalar = 0, t = 0;
    cut.IntersectEdge(0, 1, 0, 1, 0, 1, &point, &dScalar, &vector, &normal, &t);
    // The level 0.5 lies at (0.5 - 0) / (2 - 0) = 0.25 of the edge. The point becomes 4 * 0.25 =
    // 1, the scalar 10 + 0.25 * 10 = 12.5, and the vectors are weighted 0.75 and 0.25.
    EXPECT_DOUBLE_EQ(0.25, t);
    EXPECT_EQ(WQVector(1, 0, 0), point);
    EXPECT_DOUBLE_EQ(12.5, dScalar);
    EXPECT_EQ(WQVector(0.75, 0.25, 0), vector);
    EXPECT_EQ(WQVector(4, 0, 0), normal);  // toward rising iso scalar
    // With the ends swapped the factor is measured from the other node and becomes 0.75, but the
    // normal must not flip. It is the full edge vector and is not scaled to unit length.
    cut.IntersectEdge(1, 0, 1, 0, 1, 0, &point, nullptr, nullptr, &normal, &t);
    EXPECT_DOUBLE_EQ(0.75, t);
    EXPECT_EQ(WQVector(4, 0, 0), normal);

    // Vector indices out of range: the undefined vector. Equal ends: clamped factor.
    cut.IntersectEdge(0, 1, 0, 1, 0, 5, nullptr, nullptr, &vector, nullptr, nullptr);
    EXPECT_TRUE(vector.IsUndefined());
    // Both scalar indices name the same entry, so the difference to divide by is zero and the
    // factor ends at 1.
    cut.IntersectEdge(0, 1, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, &t);
    EXPECT_EQ(1.0, t);
    cut.IntersectEdge(0, 1, 0, 1, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Node and scalar indices are strict preconditions, unlike the vector indices above, which
    // fall back to an undefined result.
    EXPECT_RVK_ASSERT(cut.IntersectEdge(0, 2, 0, 1, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr),
                      "m_paNodes->IsValidIndex(iVertex2)");
    EXPECT_RVK_ASSERT(cut.IntersectEdge(0, 1, 0, 2, 0, 1, nullptr, nullptr, nullptr, nullptr, nullptr),
                      "m_pafIsoScalars->IsValidIndex(iScalar2)");

    // One field in both roles: the scalar is the iso value itself.
    WQIsoSurfaceIntersector same(params, &iso, &iso, WQFEM_RESMAPPING_NODES, nullptr, WQFEM_RESMAPPING_NODES,
                                 &nodes, nullptr);
    same.IntersectEdge(0, 1, 0, 1, 0, 1, nullptr, &dScalar, nullptr, nullptr, nullptr);
    EXPECT_EQ(0.5, dScalar);

    // A plane parallel to the edge: the factor clamps.
    WQPlaneIntersector parallel(Plane(WQVector(0, 0, 1), WQVector(0, 0, 1)), &mapped, WQFEM_RESMAPPING_NODES,
                                WQFEM_RESMAPPING_NODES, nullptr, &nodes, nullptr);
    // Both nodes are at the same distance from the plane z = 1. A factor of 1 selects the second
    // end, whose scalar is 20.
    parallel.IntersectEdge(0, 1, 0, 1, 0, 1, nullptr, &dScalar, nullptr, nullptr, &t);
    EXPECT_EQ(1.0, t);
    EXPECT_EQ(20.0, dScalar);
}

TEST(WQSurfaceIntersector, IsValidIndexFollowsTheVectorMapping)
{
    WQVectorArray nodes;
    for (int i = 0; i < 8; i++)
        nodes.Append(WQVector(i, 0, 0));
    WQRealArray scalars;
    WQVectorArray vectors;
    // The sizes differ on purpose of the bounds checks: 8 nodes, 20 scalars and 10 vectors, so
    // each failing index below exceeds just one of them.
    for (int i = 0; i < 20; i++)
        scalars.Append(i);
    for (int i = 0; i < 10; i++)
        vectors.Append(WQVector(i, 0, 0));
    WQCutPlaneParameters params;
    WQPlaneIntersector perCorner(params, &scalars, WQFEM_RESMAPPING_ELEMENT_NODES, WQFEM_RESMAPPING_ELEMENT_NODES,
                                 &vectors, &nodes, nullptr);
    // The first argument is a node number and the second a position in the per-corner fields.
    // Position 9 is the last one that both fields contain.
    EXPECT_TRUE(perCorner.IsValidIndex(1, 9));
    EXPECT_FALSE(perCorner.IsValidIndex(1, 15));  // vector 15 does not exist, whatever node 1 is
    EXPECT_FALSE(perCorner.IsValidIndex(8, 1));
    EXPECT_FALSE(perCorner.IsValidIndex(1, 20));

    WQPlaneIntersector perNode(params, &scalars, WQFEM_RESMAPPING_ELEMENT_NODES, WQFEM_RESMAPPING_NODES, &vectors,
                               &nodes, nullptr);
    // Vectors mapped per node are looked up with node 7, so 15 only has to be a valid scalar
    // position.
    EXPECT_TRUE(perNode.IsValidIndex(7, 15));

    WQIsoSurfaceParameters iso;
    // The iso variant follows the same rule: 15 fits the scalars but not the ten vectors.
    WQIsoSurfaceIntersector isoCut(iso, &scalars, &scalars, WQFEM_RESMAPPING_ELEMENT_NODES, &vectors,
                                   WQFEM_RESMAPPING_ELEMENT_NODES, &nodes, nullptr);
    EXPECT_TRUE(isoCut.IsValidIndex(1, 9));
    EXPECT_FALSE(isoCut.IsValidIndex(1, 15));
}

}  // namespace
