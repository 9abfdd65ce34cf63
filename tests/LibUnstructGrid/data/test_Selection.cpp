/*
 * Checks how selection items and pick results behave: the names of the item types, the state of a
 * new item, the labels, the comparison of two items, and which picks survive by distance. Small
 * helpers build items and turn wide strings into narrow ones, so that expectations can be plain
 * literals. Within a test, later checks often build on items changed by earlier ones.
 */
#include <gtest/gtest.h>

#include <string>

#include "AssertCapture.h"
#include "WQOSelection.h"
#include "rvkString.h"

namespace {

std::string Narrow(const WQString& s)
{
    return rvk::String(s.AsWideChar()).toStdString();
}

// Indices count from zero, and an iID of -1 leaves the element without an ID. The part gets an
// index but no ID, so labels must fall back on the part index.
WQSelectItem ElementItem(int iPartIndex, int iIndex, int iID)
{
    WQSelectItem item;
    item.m_part.Set(iPartIndex, -1);
    item.SetIndex(iIndex, WQ_ITEM_ELEMENT);
    item.SetID(iID, WQ_ITEM_ELEMENT);
    return item;
}

WQPickItem Pick(double dDistance)
{
    WQPickItem item;
    item.m_dDistance = dDistance;
    return item;
}

}  // namespace

TEST(Selection, ItemTypeTexts)
{
    const char* const expected[] = {"None", "Node", "Polygon", "Polygon Edge", "Element", "Element Node",
                                    "Element Face", "Element Face Node", "Element Edge", "Part", "Intersection",
                                    "3D coordinate", "A 2D coordinate"};
    for (int i = 0; i <= 12; ++i)
        EXPECT_EQ(expected[i], Narrow(WQSelectItem::GetItemTypeText(i)));
    EXPECT_EQ("Unknown", Narrow(WQSelectItem::GetItemTypeText(13)));
    EXPECT_EQ("Unknown", Narrow(WQSelectItem::GetItemTypeText(-1)));
}

TEST(Selection, NewItemAndFieldsByType)
{
    WQSelectItem item;
    for (int t = -1; t <= 13; ++t)
        EXPECT_FALSE(item.IsValid(t)) << t;
    EXPECT_EQ(-1, item.GetIndex(WQ_ITEM_PART));
    EXPECT_EQ(-1, item.GetID(WQ_ITEM_NODE));
    EXPECT_EQ(-1, item.GetSubIndex(WQ_ITEM_ELEMENT));
    EXPECT_EQ(255, item.GetSubIndex(WQ_ITEM_ELEMENT_FACE));
    // An edge refuses an index. An element face node accepts one and stores it as the index of its
    // element, which is why the next read by WQ_ITEM_ELEMENT gives 5.
    EXPECT_FALSE(item.SetIndex(5, WQ_ITEM_ELEMENT_EDGE));
    EXPECT_TRUE(item.SetIndex(5, WQ_ITEM_ELEMENT_FACE_NODE));
    EXPECT_EQ(5, item.GetIndex(WQ_ITEM_ELEMENT));

    EXPECT_EQ(std::string(">>>>WQSelectItem\n"
                          "  Part type:         0\n"
                          "  partTypeItem:      -1,-1\n"
                          "  part item version: -1\n"
                          "  frame (idx,ID):    -1,-1\n"
                          "  part (idx,ID):     -1,-1\n"
                          "  geometry ID:       -1\n"
                          "  FEMModel ID:       -1\n"
                          "  element (idx,ID):  -1,-1\n"
                          "  element node:      255\n"
                          "  element face:      255\n"
                          "  element face node: 255\n"
                          "  node (idx,ID):     -1,-1\n"
                          "  polygon idx:       -1\n"
                          "  intersect.point:   <1.79769e+308,1.79769e+308,1.79769e+308>\n"
                          "  intersect.normal:  <1.79769e+308,1.79769e+308,1.79769e+308>\n"),
              Narrow(WQSelectItem().GetDebugText()));
}

TEST(Selection, Texts)
{
    struct Case
    {
        WQSelectItem item;
        int iType;
        const char* szText;
    };
    WQSelectItem withID = ElementItem(0, 4, 1200);
    WQSelectItem withoutID = ElementItem(0, 4, -1);
    WQSelectItem face = withoutID;
    face.m_elementFace = 2;
    WQSelectItem polygon;
    polygon.m_part.Set(1, -1);
    polygon.m_iPolygonIndex = 9;
    WQSelectItem part;
    part.m_part.Set(2, -1);
    WQSelectItem node;
    node.m_part.Set(0, -1);
    node.m_node.Set(3, 77);
    // An ID wins over the index. Without one the label is made of one-based numbers: part 0,
    // element 4, face 2 gives 1:#5.3. The unset element node 255 is raised by one as well and
    // shows as 256.
    const Case cases[] = {
        {withID, WQ_ITEM_ELEMENT, "1200"},
        {withoutID, WQ_ITEM_ELEMENT, "1:#5"},
        {face, WQ_ITEM_ELEMENT_FACE, "1:#5.3"},
        {withoutID, WQ_ITEM_ELEMENT_NODE, "1:#5.256"},
        {polygon, WQ_ITEM_POLYGON, "#2:10"},
        {part, WQ_ITEM_PART, "3"},
        {node, WQ_ITEM_NODE, "77"},
        {node, WQ_ITEM_INTERSECTION, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.szText, Narrow(c.item.GetItemText(c.iType))) << c.szText;
    EXPECT_EQ("Part 3", Narrow(part.GetText(WQ_ITEM_PART)));
    EXPECT_EQ("Element Face 1:#5.3", Narrow(face.GetText(WQ_ITEM_ELEMENT_FACE)));
    // The type text and a space come first even when the item text is empty, so the trailing space
    // is expected.
    EXPECT_EQ("Intersection ", Narrow(node.GetText(WQ_ITEM_INTERSECTION)));
}

TEST(Selection, MatchingExactAndByPattern)
{
    WQSelectItem item = ElementItem(0, 4, 1200);
    item.m_iFEMModelID = 3;
    item.m_iGeometryID = 1;
    item.m_elementFace = 2;

    WQSelectItem other = item;
    for (bool bExact : {true, false})
        EXPECT_EQ(item == other, item.IsSameItem(other, WQ_ITEM_NONE, bExact));

    WQSelectItem pattern = item;
    // For elements the FEM model ID counts only in exact matching, so this pattern still fits.
    pattern.m_iFEMModelID = 9;
    EXPECT_TRUE(item.IsSameItem(pattern, WQ_ITEM_ELEMENT, false));
    EXPECT_FALSE(item.IsSameItem(pattern, WQ_ITEM_ELEMENT, true));
    // An ID of -1 in the pattern does not prevent a match, although the item has ID 1200.
    pattern.SetID(-1, WQ_ITEM_ELEMENT);
    EXPECT_TRUE(item.IsSameItem(pattern, WQ_ITEM_ELEMENT_FACE, false));
    pattern.m_elementFace = 255;  // no longer valid for element faces
    EXPECT_FALSE(item.IsSameItem(pattern, WQ_ITEM_ELEMENT_FACE, false));
    // Unlike the FEM model ID, a different geometry ID rules out a match even without bExact.
    pattern.m_iGeometryID = 2;
    EXPECT_FALSE(item.IsSameItem(pattern, WQ_ITEM_ELEMENT, false));

    // Vectors compare with the tolerance: a difference in the 13th significant digit is equal.
    WQSelectItem a, b;
    a.m_intersectionPoint = WQVector(1.0, 2.0, 3.0);
    b.m_intersectionPoint = WQVector(1.0000000000001, 2.0, 3.0);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a.IsSameItem(b, WQ_ITEM_3D_COORDINATE, true));
    b.m_intersectionPoint = WQVector(1.001, 2.0, 3.0);
    EXPECT_FALSE(a.IsSameItem(b, WQ_ITEM_3D_COORDINATE, false));
}

TEST(Selection, PickResults)
{
    struct Case
    {
        std::vector<double> distances;
        std::vector<double> kept;
    };
    // Traced for 5, 5, 3, 7: the two fives tie and both stay, 3 is nearer and replaces them, 7 is
    // farther and is dropped.
    const Case cases[] = {
        {{5, 5, 3, 7}, {3}},
        {{5, 5, 7}, {5, 5}},
        {{}, {}},
    };
    for (const Case& c : cases)
    {
        WQPickResult result;
        // The return value is true even for a pick that is dropped, such as the 7, so it does not
        // tell whether the item was kept.
        for (double d : c.distances)
            EXPECT_TRUE(result.AddItemIfNearest(Pick(d)));
        ASSERT_EQ(static_cast<int>(c.kept.size()), result.GetNumItems());
        for (size_t i = 0; i < c.kept.size(); ++i)
            EXPECT_EQ(c.kept[i], result.GetItem(static_cast<int>(i))->m_dDistance);
    }

    WQPickResult sorted;
    for (double d : {3.0, 1.0, 2.0})
        sorted.AddItem(Pick(d));
    const WQPickItem* pThird = sorted.GetFirstItem();
    sorted.SortByDistance();
    EXPECT_EQ(1.0, sorted.GetItem(0)->m_dDistance);
    EXPECT_EQ(2.0, sorted.GetItem(1)->m_dDistance);
    EXPECT_EQ(pThird, sorted.GetItem(2));  // items move, they are not copied
    EXPECT_RVK_ASSERT(sorted.GetItem(3), "0");
    sorted.SetFrameID(4);
    EXPECT_EQ(4, sorted.GetItem(1)->m_frame.iSecond);

    WQPickResult nearer;
    nearer.AddItem(Pick(0.5));
    nearer.AddItem(Pick(0.5));
    // Both picks at 0.5 are nearer than the 1.0 at the front, so the three old items go and the
    // tie stays, leaving two.
    EXPECT_TRUE(sorted.AddItemsIfNearest(nearer));
    EXPECT_EQ(2, sorted.GetNumItems());
    EXPECT_EQ(0.5, sorted.GetFirstItem()->m_dDistance);
    sorted.KeepFirstItemOnly();
    EXPECT_EQ(1, sorted.GetNumItems());
    WQPickResult empty;
    empty.KeepFirstItemOnly();
    EXPECT_EQ(nullptr, empty.GetFirstItem());
    // The default is a float constant widened to double, which differs from the double 1e30, so
    // the cast is needed for an exact comparison.
    EXPECT_EQ(static_cast<double>(1e30f), WQPickItem().m_dDistance);
}
