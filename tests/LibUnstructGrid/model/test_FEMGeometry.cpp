/*
 * Checks how WQDataFEMGeometry holds reference-counted parts in slots and answers queries over
 * them. A part made here starts with the test's own reference; putting it in a geometry adds a
 * second one and sets the part's owner, and removal, replacement or destruction of the geometry
 * undoes both. Tests that create parts therefore finish by releasing their own reference. Nodes
 * and elements enter through the parts and are read back as boxes, totals and ID searches on the
 * geometry.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "WQOBoundingBox.h"
#include "WQODataFEMGeometry.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOIFSGeometry.h"

namespace {

// A referenced part with the given id (the test holds one reference).
WQDataFEMPart* NewPart(int iID)
{
    WQDataFEMPart* pPart = new WQDataFEMPart;
    pPart->SetID(iID);
    pPart->AddRef();
    return pPart;
}

// Two opposite corners of the unit cube with IDs 11 and 12, so the untransformed box runs from (0,
// 0, 0) to (1, 1, 1). The result goes straight to SetNodes and is not released by the tests.
WQNodes* NewUnitNodes()
{
    WQNodes* pNodes = new WQNodes(true, false);
    pNodes->AddNode(WQVector(0, 0, 0), 11, -1);
    pNodes->AddNode(WQVector(1, 1, 1), 12, -1);
    return pNodes;
}

// Two beams on the same local node indices 0 and 1, with IDs iFirstID and iFirstID + 1. A part
// given these counts 2 elements and 4 element nodes.
WQDataFEMElements* NewElements(int iFirstID)
{
    WQDataFEMElements* pElements = new WQDataFEMElements(false, true, false, 0);
    const int aiA[] = {0, 1};
    pElements->AddElement(WQFEM_BEAMS, aiA, 2, iFirstID, -1);
    pElements->AddElement(WQFEM_BEAMS, aiA, 2, iFirstID + 1, -1);
    return pElements;
}

}  // namespace

TEST(FEMGeometry, NewGeometry)
{
    WQDataFEMGeometry geometry;
    EXPECT_EQ(-1, geometry.GetID());
    EXPECT_EQ(0, geometry.GetNumParts());
    // The box starts out valid, so the IsValid check below proves that the failing query resets
    // it.
    WQBoundingBox box(0, 0, 0, 1, 1, 1);
    EXPECT_FALSE(geometry.GetBoundingBox(&box));
    EXPECT_FALSE(box.IsValid());
    EXPECT_EQ(-1, geometry.GetPartIndex(0));
    EXPECT_RVK_ASSERT(geometry.SetID(-2), "iID >= 0");
}

TEST(FEMGeometry, AddFindAndRemoveParts)
{
    WQDataFEMPart* pA = NewPart(5);
    WQDataFEMPart* pB = NewPart(3);
    WQDataFEMPart* pDuplicate = NewPart(5);
    {
        WQDataFEMGeometry geometry;
        geometry.SetID(2);
        EXPECT_EQ(0, geometry.AddPart(pA));
        EXPECT_EQ(1, geometry.AddPart(pB));
        // Part IDs are unique within a geometry. A second part 5 is turned down with -1 instead of
        // an assertion, and it gets no owner.
        EXPECT_EQ(-1, geometry.AddPart(pDuplicate));
        EXPECT_EQ(2, geometry.GetNumParts());
        EXPECT_EQ(nullptr, pDuplicate->GetOwnerGeometry());
        EXPECT_EQ(1, geometry.GetPartIndex(3));
        EXPECT_EQ(pB, geometry.GetPartByID(3));
        EXPECT_EQ(nullptr, geometry.GetPartByID(4));
        // One reference is the test's, the other the geometry's.
        EXPECT_EQ(2, pA->GetRefCount());
        EXPECT_EQ(WQIntPairKey(2, 5), pA->GetGeometryPartID());
        EXPECT_EQ(2, pB->GetGeometryID());
        EXPECT_EQ(1, pB->GetPartIndex());

        // RemovePart takes a slot index, not an ID. The slots close up, so pB moves from slot 1 to
        // slot 0 and index 1 becomes invalid.
        ASSERT_TRUE(geometry.RemovePart(0));
        EXPECT_EQ(1, geometry.GetNumParts());
        EXPECT_EQ(pB, geometry.GetPart(0));
        EXPECT_EQ(1, pA->GetRefCount());
        // The removed part no longer points at the geometry.
        EXPECT_EQ(nullptr, pA->GetOwnerGeometry());
        EXPECT_EQ(WQIntPairKey(-1, 5), pA->GetGeometryPartID());
        EXPECT_RVK_ASSERT(geometry.GetPart(1), "nIndex >= 0 && nIndex < m_nSize");
    }
    // Parts held elsewhere outlive the geometry, without owner.
    EXPECT_EQ(1, pB->GetRefCount());
    EXPECT_EQ(nullptr, pB->GetOwnerGeometry());
    pA->Release();
    pB->Release();
    pDuplicate->Release();
}

TEST(FEMGeometry, SlotsAndSetPart)
{
    WQDataFEMPart* apParts[3] = {NewPart(0), NewPart(1), NewPart(2)};
    WQDataFEMGeometry geometry;
    // Growing creates null slots; RemovePart reports false for such a slot.
    geometry.SetNumParts(3);
    EXPECT_EQ(nullptr, geometry.GetPart(2));
    EXPECT_FALSE(geometry.RemovePart(2));
    for (int i = 0; i < 3; i++)
        geometry.SetPart(i, apParts[i]);
    EXPECT_EQ(&geometry, apParts[1]->GetOwnerGeometry());
    // Part 2 already sits in slot 2, so its ID is found there and the same part cannot take a
    // second slot.
    EXPECT_RVK_ASSERT(geometry.SetPart(0, apParts[2]), "GetPartIndex(pPart->GetID()) == -1");

    // Shrinking cuts off slots 1 and 2, which drops the geometry's references and clears the owner
    // of both parts.
    geometry.SetNumParts(1);
    EXPECT_EQ(1, geometry.GetNumParts());
    EXPECT_EQ(1, apParts[1]->GetRefCount());
    EXPECT_EQ(nullptr, apParts[2]->GetOwnerGeometry());

    // Replacing a slot's part clears the old part's owner.
    geometry.SetPart(0, apParts[1]);
    EXPECT_EQ(nullptr, apParts[0]->GetOwnerGeometry());
    EXPECT_EQ(1, apParts[0]->GetRefCount());
    geometry.SetPart(0, nullptr);
    EXPECT_EQ(nullptr, apParts[1]->GetOwnerGeometry());
    EXPECT_RVK_ASSERT(geometry.SetNumParts(-1), "iNumParts >= 0 && iNumParts < m_apParts.GetSize()");
    // The geometry holds none of these parts by now, so each Release gives up the last reference.
    for (WQDataFEMPart* pPart : apParts)
        pPart->Release();
}

TEST(FEMGeometry, PartBelongsToOneGeometry)
{
    WQDataFEMPart* pPart = NewPart(1);
    {
        WQDataFEMGeometry first;
        WQDataFEMGeometry second;
        first.AddPart(pPart);
        // A part that has an owner is refused by a second geometry, through AddPart as well as
        // SetPart. No reference is taken on the way: the count stays at 2, the test's and the
        // first geometry's.
        EXPECT_FALSE(failureText([&] { second.AddPart(pPart); }).empty());
        second.SetNumParts(1);
        EXPECT_FALSE(failureText([&] { second.SetPart(0, pPart); }).empty());
        EXPECT_EQ(0, second.GetTotalNumNodes());
        EXPECT_EQ(2, pPart->GetRefCount());
    }
    EXPECT_EQ(1, pPart->GetRefCount());
    pPart->Release();
}

TEST(FEMGeometry, BoundingBoxThroughTransformation)
{
    WQDataFEMGeometry geometry;
    WQDataFEMPart* pPart = NewPart(0);
    pPart->SetNodes(NewUnitNodes());
    WQMatrix4 m;
    m.SetIdentity();
    // Node positions pass through the part's transformation: (0, 0, 0) becomes (10, 0, 0) and (1,
    // 1, 1) becomes (11, 1, 1).
    m.Translate(10, 0, 0);
    pPart->SetTransformation(m);
    geometry.AddPart(pPart);
    // A part without nodes adds nothing to the box and does not make the query fail.
    WQDataFEMPart* pEmpty = NewPart(1);
    geometry.AddPart(pEmpty);

    WQBoundingBox box;
    ASSERT_TRUE(geometry.GetBoundingBox(&box));
    EXPECT_EQ(WQVector(10, 0, 0), box.GetMin());
    EXPECT_EQ(WQVector(11, 1, 1), box.GetMax());

    // Slot 2 is now null. The box query asserts on a null slot, while the totals in
    // TotalsAndIDSearch skip one.
    geometry.SetNumParts(3);
    EXPECT_RVK_ASSERT(geometry.GetBoundingBox(&box), "pPart");
    EXPECT_RVK_ASSERT(geometry.GetBoundingBox(nullptr), "pBox");
    pPart->Release();
    pEmpty->Release();
}

TEST(FEMGeometry, NodeTransformationsRaiseVersions)
{
    WQDataFEMGeometry geometry;
    WQDataFEMPart* pWithNodes = NewPart(0);
    pWithNodes->SetNodes(NewUnitNodes());
    WQDataFEMPart* pWithout = NewPart(1);
    geometry.AddPart(pWithNodes);
    geometry.AddPart(pWithout);

    // Translating leaves the version of a part without nodes at 0, whereas both scaling calls
    // below raise it.
    geometry.TranslateNodes(WQVector(1, 0, 0));
    EXPECT_EQ(2, pWithNodes->GetNodesVersion());
    EXPECT_EQ(0, pWithout->GetNodesVersion());
    EXPECT_EQ(WQVector(2, 1, 1), pWithNodes->GetNodes()->Get(1));

    geometry.ScaleNodes(2.0);
    EXPECT_EQ(3, pWithNodes->GetNodesVersion());
    EXPECT_EQ(1, pWithout->GetNodesVersion());
    EXPECT_EQ(WQVector(4, 2, 2), pWithNodes->GetNodes()->Get(1));

    // Factors apply per axis: (4, 2, 2) becomes (4 * 1, 2 * 0.5, 2 * 2) = (4, 1, 4).
    geometry.ScaleNodes(1.0, 0.5, 2.0);
    EXPECT_EQ(2, pWithout->GetNodesVersion());
    EXPECT_EQ(WQVector(4, 1, 4), pWithNodes->GetNodes()->Get(1));

    WQBoundingBox box;
    ASSERT_TRUE(geometry.GetBoundingBox(&box));  // the moved nodes' box, not a stale one
    EXPECT_EQ(WQVector(4, 1, 4), box.GetMax());
    pWithNodes->Release();
    pWithout->Release();
}

TEST(FEMGeometry, TotalsAndIDSearch)
{
    WQDataFEMGeometry geometry;
    WQDataFEMPart* apParts[3] = {NewPart(0), NewPart(1), NewPart(2)};
    apParts[1]->SetNodes(NewUnitNodes());
    apParts[1]->SetElements(NewElements(50));
    apParts[2]->SetNodes(NewUnitNodes());
    apParts[2]->SetElements(NewElements(51));
    WQIFS* pIFS = new WQIFS;
    const int aiTri[] = {0, 1, 0};
    pIFS->AppendPolygon(aiTri, 3, -1);
    apParts[2]->SetIFS(pIFS);
    geometry.SetNumParts(4);  // slot 3 stays empty
    for (int i = 0; i < 3; i++)
        geometry.SetPart(i, apParts[i]);

    // Parts 1 and 2 bring two nodes and two beams each, and a beam has two nodes, hence 4, 4 and
    // 8. Part 0 and the empty slot add nothing.
    EXPECT_EQ(4, geometry.GetTotalNumNodes());
    EXPECT_EQ(4, geometry.GetTotalNumElements());
    EXPECT_EQ(8, geometry.GetTotalNumElementNodes());
    EXPECT_EQ(1, geometry.GetTotalNumIFSPolygons());
    EXPECT_EQ(3, geometry.GetTotalNumIFSConnects());

    int iIndex = -7;
    int iPart = -7;
    // ID 51 is the second element of part 1 and the first of part 2; the search goes in slot order
    // and the earlier part wins.
    ASSERT_TRUE(geometry.FindElementByID(51, &iIndex, &iPart));
    EXPECT_EQ(1, iIndex);
    EXPECT_EQ(1, iPart);
    ASSERT_TRUE(geometry.FindNodeByID(12, &iIndex, nullptr));
    EXPECT_EQ(1, iIndex);
    // A failed search must leave the output values untouched.
    iIndex = -7;
    EXPECT_FALSE(geometry.FindElementByID(99, &iIndex, &iPart));
    EXPECT_FALSE(geometry.FindNodeByID(99, &iIndex, &iPart));
    EXPECT_EQ(-7, iIndex);
    for (WQDataFEMPart* pPart : apParts)
        pPart->Release();
}

TEST(FEMGeometry, GeoItem)
{
    WQGeoItem item;
    EXPECT_EQ(WQIntPair(-1, -1), item.m_part);
    EXPECT_EQ(255, item.m_ubSubIndex);
    WQGeoItem set(WQIntPair(1, 5), WQIntPair(7, 70), 2);
    EXPECT_EQ(70, set.m_item.iSecond);
    // Undefined means -1 in both halves of each pair and 255 in the sub-index, the same state a
    // default item starts in.
    set.SetUndefined();
    EXPECT_EQ(WQIntPair(-1, -1), set.m_item);
    EXPECT_EQ(255, set.m_ubSubIndex);
}
