/*
 * Checks how a finite element part finds its elements in space, on small blocks of hexahedra with
 * known positions. The element tree comes first: when it is built, kept or rebuilt against the
 * version counters of the part. Cut surfaces follow, where surface nodes are located in elements,
 * with or without that tree, and take over node or element values. The last tests sort elements by
 * their side of a plane, for one part and for a geometry of several. Expected values are worked
 * out by hand from unit cubes lined up along x, so element i spans x from i to i + 1.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "AssertCapture.h"
#include "ExtractionSupport.h"
#include "FEMHexBlock.h"
#include "WQOAABBFEMElementsTree.h"
#include "WQODataMetaData.h"
#include "WQODataSets.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOIFSGeometry.h"
#include "WQOPartitioner.h"
#include "WQOSelection.h"

namespace {

// Reads the answer from e and ignores what FindElement returns; e starts at -1, the value the
// tests expect for a point in no element. The part must have a tree already, since the pointer is
// used unchecked.
int TreeElementAt(const WQDataFEMPart& part, const WQVector& p)
{
    int e = -1;
    part.GetElementTree()->FindElement(p, &e);
    return e;
}

// Walks one part through the states of its tree: none, current, out of date without the part
// knowing, and out of date by version. Each step relies on the state left by the one before, so
// the order matters.
TEST(FEMPartElementTree, RebuiltWhenStaleOrForced)
{
    HexPart hex(2, 1, 1);
    EXPECT_EQ(nullptr, hex.part.GetElementTree());
    EXPECT_TRUE(hex.part.UpdateElementTree(false));
    const WQAABBFEMPartElementsTree* pTree = hex.part.GetElementTree();
    ASSERT_NE(nullptr, pTree);
    EXPECT_EQ(&hex.part, pTree->GetPart());
    EXPECT_TRUE(pTree->GetUseLeafGroups());
    EXPECT_EQ(1, TreeElementAt(hex.part, WQVector(1.5, 0.5, 0.5)));
    EXPECT_EQ(hex.part.GetNodesVersion(), hex.part.GetTreeNodesVersion());
    EXPECT_EQ(hex.part.GetElementsVersion(), hex.part.GetTreeElementsVersion());

    // Current: kept.
    EXPECT_TRUE(hex.part.UpdateElementTree(false));
    // The same pointer shows that an update without force leaves a current tree in place.
    EXPECT_EQ(pTree, hex.part.GetElementTree());

    // Moved in place, the part cannot tell: the tree keeps the old boxes until forced.
    hex.block.pNodes->Translate(WQVector(10, 0, 0));
    hex.part.UpdateElementTree(false);
    EXPECT_EQ(pTree, hex.part.GetElementTree());
    // The old boxes still cover x from 0 to 2, so 11.5 misses although element 1 now spans 11 to
    // 12. After the forced rebuild the two answers swap: 1.5 misses and 11.5 finds element 1.
    EXPECT_EQ(-1, TreeElementAt(hex.part, WQVector(11.5, 0.5, 0.5)));
    hex.part.UpdateElementTree(true);
    EXPECT_EQ(-1, TreeElementAt(hex.part, WQVector(1.5, 0.5, 0.5)));
    EXPECT_EQ(1, TreeElementAt(hex.part, WQVector(11.5, 0.5, 0.5)));

    // A replaced node set raises the part's version: rebuilt at the next update.
    hex.block.pNodes->Translate(WQVector(-10, 0, 0));
    // The node object is the one the part already has. It is the call that raises the version, not
    // a different pointer, so calling SetNodes again is a way to announce coordinates changed in
    // place.
    hex.part.SetNodes(hex.block.pNodes);
    EXPECT_NE(hex.part.GetNodesVersion(), hex.part.GetTreeNodesVersion());
    hex.part.UpdateElementTree(false);
    EXPECT_EQ(hex.part.GetNodesVersion(), hex.part.GetTreeNodesVersion());
    // The forced tree had boxes from x = 10 to 12, so finding element 1 at 1.5 proves the rebuild
    // and not just a copied version number.
    EXPECT_EQ(1, TreeElementAt(hex.part, WQVector(1.5, 0.5, 0.5)));
}

// A cut surface of four nodes: on node 1, inside element 0, inside element 1, outside.
struct CutSurface
{
    // The record holds plain pointers to these members, so it is valid only while this object
    // lives, and the object must not be copied: the copy's record would still point at the fringes
    // and vectors of the first.
    WQIFS* pIFS = new WQIFS;
    WQNodes* pNodes = new WQNodes(false, false);
    WQDataPartScalarResult fringes;
    WQDataPartVectorResult vectors;
    WQCutSurface record;

    CutSurface()
    {
        // Takes the test's own reference on both objects, given back in the destructor.
        pIFS->AddRef();
        pNodes->AddRef();
        for (const WQVector& p :
             {WQVector(1, 0, 0), WQVector(0.25, 0.5, 0.5), WQVector(1.5, 0.5, 0.5), WQVector(5, 5, 5)})
            pNodes->AddNode(p, -1, -1);
        pNodes->UpdateBoundingBox();
        fringes.SetNumResults(4);
        // Marks each value as not written. The fields used below never give -7, so a -7 after the
        // call means that the node was left alone.
        fringes.SetAllResults(-7.0);
        vectors.SetVectors(new WQVectorArray);
        vectors.SetNumVectors(4);
        for (int i = 0; i < 4; i++)
            vectors.SetVector(i, WQVector(-7, -7, -7));
        record.pIFS = pIFS;
        record.pNodes = pNodes;
        record.pFringes = &fringes;
        record.pVectors = &vectors;
    }
    ~CutSurface()
    {
        pIFS->Release();
        pNodes->Release();
    }
};

// Uses one surface node per situation, so the index passed to GetResult or GetVector names the
// case: 0 on a node, 1 in element 0, 2 in element 1, 3 outside.
TEST(FEMPartCutSurface, ValuesAtNodesInsideElementsAndOutside)
{
    // A part has no tree until UpdateElementTree is called, so the first pass locates nodes
    // without one and the second with one. Both must meet the same expectations.
    for (bool bTree : {false, true})
    {
        SCOPED_TRACE(bTree);
        HexPart hex(2, 1, 1);
        if (bTree)
            hex.part.UpdateElementTree(false);
        WQDataPartScalarResult nodeScalars;
        nodeScalars.SetResultMapping(WQFEM_RESMAPPING_NODES);
        // The field is 10 * x, so the nodes carry 0, 10 and 20. Inside element 0 an interpolated
        // value has to lie strictly between 0 and 10, inside element 1 between 10 and 20; the
        // exact amount is left open.
        nodeScalars.SetResults(hex.NodeField([](const WQVector& p) { return 10.0 * p.x; }));
        WQDataPartVectorResult nodeVectors;
        nodeVectors.SetResultMapping(WQFEM_RESMAPPING_NODES);
        WQVectorArray* pVectors = new WQVectorArray;
        for (int i = 0; i < hex.NumNodes(); i++)
            pVectors->Append(WQVector(hex.Nodes().Get(i).x, 1, 0));
        nodeVectors.SetVectors(pVectors);

        CutSurface surface;
        EXPECT_TRUE(hex.part.ComputeCutSurface(&surface.record, nullptr, &nodeScalars, &nodeVectors, nullptr));
        // Node 1 is shared by both elements, and whichever is found must give the node's value
        // without rounding, hence the exact comparison.
        EXPECT_EQ(10.0, surface.fringes.GetResult(0));  // on node 1, exactly
        EXPECT_GT(surface.fringes.GetResult(1), 0.0);
        EXPECT_LT(surface.fringes.GetResult(1), 10.0);
        EXPECT_GT(surface.fringes.GetResult(2), 10.0);
        EXPECT_LT(surface.fringes.GetResult(2), 20.0);
        EXPECT_EQ(-7.0, surface.fringes.GetResult(3));  // outside: kept
        // The vector at a node is (x, 1, 0), which is (1, 1, 0) at x = 1.
        EXPECT_EQ(WQVector(1, 1, 0), surface.vectors.GetVector(0));
        EXPECT_EQ(WQVector(-7, -7, -7), surface.vectors.GetVector(3));

        // Element values are taken whole.
        WQDataPartScalarResult elementScalars;
        elementScalars.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
        elementScalars.SetResults(MakeReals({3, 4}));
        EXPECT_TRUE(hex.part.ComputeCutSurface(&surface.record, nullptr, &elementScalars, nullptr, nullptr));
        // Surface node 2 lies in element 1 and gets its 4 unblended. The fringes still hold the
        // first call's results, over 10 at this node, so 4 also shows that they were overwritten.
        // Node 0 is on the face between both elements, where 3 or 4 could be meant, and is not
        // checked.
        EXPECT_EQ(4.0, surface.fringes.GetResult(2));
        EXPECT_EQ(-7.0, surface.fringes.GetResult(3));
    }
}

TEST(FEMPartCutSurface, NodesOnThePartsBoundaryTakeTheirValues)
{
    // Blocks of n^3 cubes of an inexact size, the second with its interior nodes moved: every
    // boundary node of the part, as a cut-surface node, is found in an element and takes its
    // own value, through the tree as without it.
    struct Case
    {
        int n;
        double dCell, dJitter;
    };
    // With n = 20 there are 21^3 = 9261 nodes, 19^3 = 6859 of them interior, which leaves 2402 on
    // the boundary. With n = 14 it is 3375 - 2197 = 1178. Neither 0.05 nor 1/14 has an exact
    // binary form, so faces fall on rounded coordinates, where a strict inside test could miss
    // them.
    for (const Case& c : {Case{20, 0.05, 0.0}, Case{14, 1.0 / 14, 0.2}})
    {
        SCOPED_TRACE(c.n);
        FEMHexBlock block(c.n, c.n, c.n, c.dCell);
        // The fixed seed repeats the same moves on each run, so a failure can be reproduced.
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> move(-c.dJitter * c.dCell, c.dJitter * c.dCell);
        CutSurface surface;
        // Drops the four nodes that the constructor added; the boundary nodes take their place.
        // The fringes are resized to match before each call.
        surface.pNodes->SetNumNodes(0);
        std::vector<int> boundary;
        for (int k = 0; k <= c.n; k++)
            for (int j = 0; j <= c.n; j++)
                for (int i = 0; i <= c.n; i++)
                {
                    // Counts i fastest, then j, then k, and has to agree with the node order of
                    // the block. For n = 20, node (1, 2, 3) is 1 + 21 * (2 + 21 * 3) = 1366.
                    const int iNode = i + (c.n + 1) * (j + (c.n + 1) * k);
                    // Boundary nodes keep their places, so the block stays a straight-sided cube.
                    // Interior nodes shift by up to 0.2 of a cell per axis in the second case,
                    // which makes the faces between elements uneven.
                    if (i == 0 || j == 0 || k == 0 || i == c.n || j == c.n || k == c.n)
                        boundary.push_back(iNode);
                    else if (c.dJitter > 0)
                        block.pNodes->SetCoordinate(iNode,
                                                    block.pNodes->Get(iNode) + WQVector(move(rng), move(rng), move(rng)));
                }
        block.pNodes->UpdateBoundingBox();
        for (int iNode : boundary)
            surface.pNodes->AddNode(block.pNodes->Get(iNode), -1, -1);
        surface.pNodes->UpdateBoundingBox();
        WQDataFEMPart part;
        part.SetElements(block.pElements);
        part.SetNodes(block.pNodes);
        WQDataPartScalarResult scalars;
        scalars.SetResultMapping(WQFEM_RESMAPPING_NODES);
        WQRealArray values;
        // Gives every node a value of its own, so a value taken from a neighbour is noticed, as is
        // a leftover -7.
        for (int i = 0; i < block.pNodes->GetNumNodes(); i++)
            values.Append(1000.0 + i);
        scalars.SetResults(values);
        // The pass without a tree has to come first: the part is shared by both passes and keeps
        // its tree once built.
        for (bool bTree : {false, true})
        {
            SCOPED_TRACE(bTree);
            if (bTree)
                part.UpdateElementTree(false);
            // Refilled for each pass, otherwise the second could succeed on values left by the
            // first.
            surface.fringes.SetNumResults(static_cast<int>(boundary.size()));
            surface.fringes.SetAllResults(-7.0);
            ASSERT_TRUE(part.ComputeCutSurface(&surface.record, nullptr, &scalars, nullptr, nullptr));
            // Counts the mismatches and reports them once, instead of one failure for each of up
            // to 2402 nodes. boundary[i] is the block's index of surface node i, so the expected
            // value is exactly 1000 + boundary[i].
            int iWrong = 0;
            for (size_t i = 0; i < boundary.size(); i++)
                iWrong += surface.fringes.GetResult(static_cast<int>(i)) != 1000.0 + boundary[i];
            EXPECT_EQ(0, iWrong) << "of " << boundary.size();
        }
    }
}

// Vector results are read by their own mapping: element vectors are never looked up by node
// index, and a layout that cannot be read by node leaves the surface's vectors alone.
TEST(FEMPartCutSurface, VectorsFollowTheirMapping)
{
    HexPart hex(2, 1, 1);
    struct Case
    {
        WQFEMResultMappingType mapping;
        int iNumVectors;
        WQVector atInsideElement1;
    };
    // Two elements need 2 vectors by element, or 2 * 8 = 16 by element node. Vector i is (i, 0,
    // 0), so element 1 gives (1, 0, 0). The second layout is not read, and the preset (-7, -7, -7)
    // stays.
    const Case cases[] = {
        {WQFEM_RESMAPPING_ELEMENTS, 2, WQVector(1, 0, 0)},
        {WQFEM_RESMAPPING_ELEMENT_NODES, 16, WQVector(-7, -7, -7)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mapping);
        WQDataPartVectorResult result;
        result.SetResultMapping(c.mapping);
        WQVectorArray* pVectors = new WQVectorArray;
        for (int i = 0; i < c.iNumVectors; i++)
            pVectors->Append(WQVector(i, 0, 0));
        result.SetVectors(pVectors);
        CutSurface surface;
        // The call succeeds in both cases: a mapping it does not read is no error.
        EXPECT_TRUE(hex.part.ComputeCutSurface(&surface.record, nullptr, nullptr, &result, nullptr));
        EXPECT_EQ(c.atInsideElement1, surface.vectors.GetVector(2));
        EXPECT_EQ(WQVector(-7, -7, -7), surface.vectors.GetVector(3));
    }
}

// The tree describes the part's own coordinates and the elements at the time it was built. Three
// cases follow in which the surface is compared against something else, or the tree is out of
// date.
TEST(FEMPartCutSurface, TreeOnlyWhenItMatchesTheCoordinates)
{
    HexPart hex(2, 1, 1);
    hex.part.UpdateElementTree(false);
    WQDataPartScalarResult elementScalars;
    elementScalars.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    elementScalars.SetResults(MakeReals({3, 4}));

    // Other coordinates than the part's own: located in them, not in the tree.
    WQNodes moved(false, false);
    moved = hex.Nodes();
    moved.Translate(WQVector(-1, 0, 0));
    moved.UpdateBoundingBox();
    CutSurface surface;
    // In the moved nodes element 0 spans x from -1 to 0 and element 1 from 0 to 1. Surface node 1
    // at 0.25 therefore reads 4, and node 2 at 1.5 is outside. The part's tree would have answered
    // element 0 and element 1 instead.
    EXPECT_TRUE(hex.part.ComputeCutSurface(&surface.record, nullptr, &elementScalars, nullptr, &moved));
    EXPECT_EQ(4.0, surface.fringes.GetResult(1));  // x = 0.25 lies in the moved element 1
    EXPECT_EQ(-7.0, surface.fringes.GetResult(2));

    // The matrix carries surface coordinates into the part.
    WQMatrix4 shift;
    shift.SetIdentity();
    shift.Translate(1, 0, 0);
    CutSurface shifted;
    // Node 1 goes from x = 0.25 to 1.25, into element 1, and node 2 from 1.5 to 2.5, beyond the
    // part. Applied the other way round, the matrix would take node 1 to -0.75, outside.
    EXPECT_TRUE(hex.part.ComputeCutSurface(&shifted.record, &shift, &elementScalars, nullptr, nullptr));
    EXPECT_EQ(4.0, shifted.fringes.GetResult(1));
    EXPECT_EQ(-7.0, shifted.fringes.GetResult(2));

    // A tree built before elements were removed is not used: it would name element 1.
    hex.block.elements.RemoveElement(1);
    // Elements were removed directly from the shared block, so the version is raised by hand. That
    // is what tells the tree's recorded version apart from the part's.
    hex.part.IncrementElementsVersion();
    WQDataPartScalarResult oneElement;
    oneElement.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    oneElement.SetResults(MakeReals({3}));
    CutSurface stale;
    // There is now one element and one value. Index 1 from the old tree would reach past that
    // value; located afresh, node 2 at x = 1.5 is in no element and keeps -7.
    EXPECT_TRUE(hex.part.ComputeCutSurface(&stale.record, nullptr, &oneElement, nullptr, nullptr));
    EXPECT_EQ(3.0, stale.fringes.GetResult(1));
    EXPECT_EQ(-7.0, stale.fringes.GetResult(2));
}

// The second argument of EXPECT_RVK_ASSERT names the condition that has to fail.
TEST(FEMPartCutSurface, RecordChecks)
{
    HexPart hex(1, 1, 1);
    CutSurface surface;
    // Works on a copy of the record, restored before each check, so that just one pointer is null
    // at a time.
    WQCutSurface record = surface.record;
    record.pNodes = nullptr;
    EXPECT_RVK_ASSERT(hex.part.ComputeCutSurface(&record, nullptr, nullptr, nullptr, nullptr), "pCutSurface->pNodes");
    record = surface.record;
    record.pIFS = nullptr;
    EXPECT_RVK_ASSERT(hex.part.ComputeCutSurface(&record, nullptr, nullptr, nullptr, nullptr), "pCutSurface->pIFS");
    record = surface.record;
    record.pFringes = nullptr;
    // Passed along so that the call has scalar values to write, which is when the fringe pointer
    // is needed.
    WQDataPartScalarResult scalars;
    EXPECT_RVK_ASSERT(hex.part.ComputeCutSurface(&record, nullptr, &scalars, nullptr, nullptr),
                      "pCutSurface->pFringes");
    // A part without nodes and elements is an ordinary case: the call returns false and does not
    // assert.
    WQDataFEMPart bare;
    EXPECT_FALSE(bare.ComputeCutSurface(&surface.record, nullptr, nullptr, nullptr, nullptr));
    // A fringe result of the wrong size is resized to one value per surface node.
    WQDataPartScalarResult fringes;
    surface.record.pFringes = &fringes;
    scalars.SetResultMapping(WQFEM_RESMAPPING_NODES);
    scalars.SetResults(hex.NodeField([](const WQVector& p) { return p.z; }));
    EXPECT_TRUE(hex.part.ComputeCutSurface(&surface.record, nullptr, &scalars, nullptr, nullptr));
    EXPECT_EQ(4, fringes.GetNumResults());
}

// One plane x = const with its normal along +x, accepting the given sides.
WQPartitionerPlanes* NewHalfSpace(double x, unsigned char ubMask)
{
    // The caller owns the returned object; the tests hold it in a unique_ptr.
    WQPartitionerPlanes* p = new WQPartitionerPlanes;
    WQPartitionPlane plane;
    WQPlane wqPlane;
    wqPlane.Set(WQVector(x, 0, 0), WQVector(1, 0, 0));
    plane.SetPlane(wqPlane);
    plane.SetPositionMask(ubMask);
    p->AddPlane(plane);
    return p;
}

std::vector<int> ElementIndices(const WQDataSet& set)
{
    std::vector<int> v;
    for (const WQDataSetItem& item : set.GetItems())
        v.push_back(item.GetElementIndex());
    return v;
}

// The plane at x = 1.5 cuts element 1, with element 0 on its negative and element 2 on its
// positive side. A cut element counts as ON, so POSITIVE alone gives {2}, and adding ON gives {1,
// 2}.
TEST(FEMPartPartition, PlanesSelectElements)
{
    HexPart hex(3, 1, 1);
    struct Case
    {
        double x;
        unsigned char mask;
        std::vector<int> elements;
    };
    const Case cases[] = {
        {1.5, WQPartitionPlane::POSITIVE, {2}},
        {1.5, WQPartitionPlane::POSITIVE | WQPartitionPlane::ON, {1, 2}},
        {1.5, WQPartitionPlane::NEGATIVE, {0}},
        {10.0, WQPartitionPlane::POSITIVE, {}},  // the box is rejected at once
        {-1.0, WQPartitionPlane::POSITIVE, {0, 1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << int(c.mask));
        std::unique_ptr<WQPartitionerPlanes> pPlanes(NewHalfSpace(c.x, c.mask));
        WQDataSet set;
        set.SetType(WQ_ITEM_ELEMENT);
        EXPECT_TRUE(hex.part.PartitionElements(pPlanes.get(), &set, nullptr, 0, 0, nullptr));
        EXPECT_EQ(c.elements, ElementIndices(set));
        // No geometry takes part here, and the first number of the key is -1. In the next test the
        // items start with the ID of the geometry instead.
        for (const WQDataSetItem& item : set.GetItems())
            EXPECT_EQ(WQIntPairKey(-1, 3), item.GetKey());
    }

    // The filter and other coordinates.
    std::unique_ptr<WQPartitionerPlanes> pPlanes(NewHalfSpace(1.5, WQPartitionPlane::POSITIVE));
    // The flag of element 2 is 0, so the filter leaves it out. It is the one element wholly beyond
    // x = 1.5, hence the empty set.
    const unsigned char flags[3] = {1, 1, 0};
    WQDataSet set;
    set.SetType(WQ_ITEM_ELEMENT);
    hex.part.PartitionElements(pPlanes.get(), &set, flags, 1, 1, nullptr);
    EXPECT_TRUE(ElementIndices(set).empty());
    WQNodes moved(false, false);
    moved = hex.Nodes();
    moved.Translate(WQVector(1, 0, 0));
    // Moved by 1, the elements start at x = 1, 2 and 3, so the plane now cuts element 0 and the
    // other two are selected. The set is still empty from the call before, so it holds this call's
    // elements alone.
    hex.part.PartitionElements(pPlanes.get(), &set, nullptr, 0, 0, &moved);
    EXPECT_EQ((std::vector<int>{1, 2}), ElementIndices(set));

    WQDataSet nodeSet;
    nodeSet.SetType(WQ_ITEM_NODE);
    EXPECT_RVK_ASSERT(hex.part.PartitionElements(pPlanes.get(), &nodeSet, nullptr, 0, 0, nullptr),
                      "pSet->GetType() == WQ_ITEM_ELEMENT");
}

// The beams lie on the x axis and have two nodes each, so their part has no extent in y and z.
// They must still be sorted by the plane just like the solid elements.
TEST(FEMPartPartition, BeamsAreTestedAsPolygonsAndGeometriesWalkTheirParts)
{
    WQNodes* pNodes = new WQNodes(false, false);
    pNodes->AddRef();
    for (double x : {0.0, 1.0, 2.0, 3.0})
        pNodes->AddNode(WQVector(x, 0, 0), -1, -1);
    pNodes->UpdateBoundingBox();
    WQDataFEMElements* pElements = new WQDataFEMElements;
    pElements->AddRef();
    const int beams[3][2] = {{0, 1}, {1, 2}, {2, 3}};
    for (const auto& beam : beams)
        pElements->AddElement(WQFEM_BEAMS, beam, 2, -1, -1);
    WQDataFEMPart* pBeams = new WQDataFEMPart;
    pBeams->SetID(5);
    pBeams->SetNodes(pNodes);
    pBeams->SetElements(pElements);

    HexPart hex(3, 1, 1);
    // Shares the nodes and elements of hex, so its element 2 also spans x from 2 to 3.
    WQDataFEMPart* pSolid = new WQDataFEMPart;
    pSolid->SetID(6);
    pSolid->SetNodes(hex.block.pNodes);
    pSolid->SetElements(hex.block.pElements);

    WQDataFEMGeometry geometry;
    geometry.SetID(2);
    geometry.AddPart(pBeams);
    geometry.SetNumParts(3);  // an empty slot in the middle
    // Fills the last of the three slots and leaves slot 1 without a part; the walk has to step
    // over it.
    geometry.SetPart(2, pSolid);

    std::unique_ptr<WQPartitionerPlanes> pPlanes(NewHalfSpace(1.5, WQPartitionPlane::POSITIVE));
    WQDataSet set;
    set.SetType(WQ_ITEM_ELEMENT);
    EXPECT_TRUE(geometry.PartitionElements(pPlanes.get(), &set));
    // An item is geometry ID, part ID and element index. Beam 2 and solid element 2 both lie
    // beyond 1.5, and the comparison also fixes the order: parts by slot, collected in one set.
    std::vector<WQDataSetItem> expected = {WQDataSetItem(2, 5, 2), WQDataSetItem(2, 6, 2)};
    EXPECT_EQ(expected, set.GetItems());
    EXPECT_RVK_ASSERT(geometry.PartitionElements(nullptr, &set), "pPartitioner && pSet");

    // Gives back the references taken with AddRef above.
    pElements->Release();
    pNodes->Release();
}

}  // namespace
