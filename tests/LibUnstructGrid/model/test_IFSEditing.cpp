/*
 * Checks the editing operations of WQIFS, a polygon set read here as one flat run of node indices
 * (connects) plus a start, a vertex count and a source index per polygon. A test builds a small
 * set, mostly through Fill, applies an edit and reads the result back with Connects, Starts,
 * Counts and Sources. Because Fill tags polygon i with source i and sub-index 10 + i, the sources
 * left after an edit tell which polygons survived and in which order. Refused edits show up either
 * as a captured assertion or as a false return.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "WQOGeometry.h"
#include "WQOIFSGeometry.h"

namespace {

// Copies the whole connect array, so a comparison also fails when an edit leaves stale entries at
// the end.
std::vector<int> Connects(const WQIFS& ifs)
{
    const WQIntArray& a = ifs.GetConnects();
    return std::vector<int>(a.GetPtr(), a.GetPtr() + a.GetNumItems());
}

// Asks for each start through the accessor, so the result is what callers of the face set see.
std::vector<int> Starts(const WQIFS& ifs)
{
    std::vector<int> v;
    for (int i = 0; i < ifs.GetNumPolygons(); i++)
        v.push_back(ifs.GetPolygonStart(i));
    return v;
}

std::vector<int> Counts(const WQIFS& ifs)
{
    std::vector<int> v;
    for (int i = 0; i < ifs.GetNumPolygons(); i++)
        v.push_back(ifs.GetNumVerticesInPolygon(i));
    return v;
}

std::vector<int> Sources(const WQIFS& ifs)
{
    std::vector<int> v;
    for (int i = 0; i < ifs.GetNumPolygons(); i++)
        v.push_back(ifs.GetSourceIndex(i));
    return v;
}

// Polygons appended in order, source i for polygon i.
void Fill(WQIFS* pIFS, const std::vector<std::vector<int>>& polygons)
{
    pIFS->Allocate(static_cast<int>(polygons.size()), 64, true, 0, true, false, false);
    for (size_t i = 0; i < polygons.size(); i++)
    {
        // Local vertex numbers simply count 0, 1, 2 and so on within each polygon.
        std::vector<unsigned char> local(polygons[i].size());
        for (size_t k = 0; k < local.size(); k++)
            local[k] = static_cast<unsigned char>(k);
        pIFS->AddPolygonFromNodes(polygons[i].data(), local.data(), static_cast<unsigned char>(local.size()),
                                  static_cast<int>(i), static_cast<unsigned char>(10 + i));
    }
    // The type follows from the polygons added: three triangles give WQ_POLYTYPE_TRIANGLES, which
    // SetPolygonShiftsLaterStarts relies on.
    pIFS->UpdatePolygonType();
}

// Three polygons: starts 0, 3, 7 over 10 connects.
class IFSEdit : public ::testing::Test
{
protected:
    // Runs before each test of the fixture, so an edit in one test does not reach the next.
    void SetUp() override { Fill(&m_ifs, {{0, 1, 2}, {3, 4, 5, 6}, {7, 8, 9}}); }
    WQIFS m_ifs;
};

// The six faces of each of two hexahedra sharing the face 4 5 6 7 (opposite orientation).
std::vector<std::vector<int>> TwoHexahedraFaces()
{
    // The first row holds the cell on nodes 0 to 7, the second the cell on nodes 4 to 11. Entries
    // 1 and 6 are the shared face, listed in opposite directions.
    return {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7},
            {4, 7, 6, 5}, {8, 9, 10, 11}, {4, 5, 9, 8}, {5, 6, 10, 9}, {6, 7, 11, 10}, {7, 4, 8, 11}};
}

}  // namespace

TEST_F(IFSEdit, RemovePolygonClosesTheGap)
{
    ASSERT_TRUE(m_ifs.RemovePolygon(1));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 7, 8, 9}), Connects(m_ifs));
    EXPECT_EQ((std::vector<int>{0, 3}), Starts(m_ifs));
    EXPECT_EQ((std::vector<int>{3, 3}), Counts(m_ifs));
    EXPECT_EQ((std::vector<int>{0, 2}), Sources(m_ifs));
    // Old polygon 2 is now polygon 1 and keeps its sub-index, 10 + 2.
    EXPECT_EQ(12, m_ifs.GetSourceSubIndex(1));
    // Two triangles remain, yet the type stays mixed: removal does not narrow it.
    EXPECT_EQ(WQ_POLYTYPE_MIXED, m_ifs.GetPolygonType());
    // Two polygons are left, so index 2 is the first one out of range.
    EXPECT_RVK_ASSERT(m_ifs.RemovePolygon(2), "(iIndex >= 0) && (iIndex < m_iNumPolygons)");
}

TEST_F(IFSEdit, RemovePolygonsRun)
{
    // The arguments are a first index and a count: polygons 0 and 1 go, and the start of the last
    // moves from 7 to 0.
    ASSERT_TRUE(m_ifs.RemovePolygons(0, 2));
    EXPECT_EQ(1, m_ifs.GetNumPolygons());
    EXPECT_EQ((std::vector<int>{0}), Starts(m_ifs));
    EXPECT_EQ((std::vector<int>{7, 8, 9}), Connects(m_ifs));
    EXPECT_EQ((std::vector<int>{2}), Sources(m_ifs));
    // Only one polygon is left, and 0 + 2 exceeds 1.
    EXPECT_RVK_ASSERT(m_ifs.RemovePolygons(0, 2), "(iStartIndex >= 0) && (iStartIndex + iNumPolygons <= m_iNumPolygons)");
}

TEST(IFSEditing, SetPolygonShiftsLaterStarts)
{
    WQIFS ifs;
    Fill(&ifs, {{0, 1, 2}, {3, 4, 5}, {6, 7, 8}});
    ASSERT_EQ(WQ_POLYTYPE_TRIANGLES, ifs.GetPolygonType());
    WQPolygon quad;
    // The trailing -1 entries are not vertices; the polygon counts four.
    quad.SetConnects(20, 21, 22, 23, -1, -1);
    quad.SetSourceIndex(42);
    ASSERT_TRUE(ifs.SetPolygon(0, quad));
    // Starts were 0, 3, 6. The replacement has one vertex more than the triangle, so each later
    // start moves up by one.
    EXPECT_EQ((std::vector<int>{0, 4, 7}), Starts(ifs));
    EXPECT_EQ((std::vector<int>{4, 3, 3}), Counts(ifs));
    EXPECT_EQ((std::vector<int>{20, 21, 22, 23, 3, 4, 5, 6, 7, 8}), Connects(ifs));
    EXPECT_EQ(42, ifs.GetSourceIndex(0));
    EXPECT_EQ(WQ_POLYTYPE_MIXED, ifs.GetPolygonType());

    // A polygon that carries node records instead of connects cannot be stored in an indexed face
    // set and trips the assertion.
    WQPolygon records;
    WQNode aNodes[1];
    records.SetNodes(aNodes, 1);
    EXPECT_RVK_ASSERT(ifs.SetPolygon(0, records), "polygon.GetConnects()");
}

TEST(IFSEditing, SetPolygonOnUniformFaceSetBuildsStarts)
{
    WQIFS ifs;
    ifs.Allocate(2, 6, false, 0, false, true, false);
    ifs.SetPolygonType(WQ_POLYTYPE_TRIANGLES);
    const int aiTri[2][3] = {{0, 1, 2}, {3, 4, 5}};
    ifs.AddPolygon(aiTri[0], 3, -1);
    ifs.AddPolygon(aiTri[1], 3, -1);
    WQPolygon quad;
    quad.SetConnects(6, 7, 8, 9, -1, -1);
    ASSERT_TRUE(ifs.SetPolygon(0, quad));
    // With three vertices per polygon, polygon 1 began at 3 * 1 = 3. That position now lies inside
    // the quad, so its start has to be 4.
    EXPECT_EQ((std::vector<int>{0, 4}), Starts(ifs));
    EXPECT_EQ((std::vector<int>{4, 3}), Counts(ifs));
    EXPECT_EQ(3, ifs.GetPolygonConnects(1)[0]);
}

TEST(IFSEditing, RemoveUnusedNodes)
{
    WQNodes nodes(true, false);
    for (int i = 0; i < 10; i++)
        nodes.AddNode(WQVector(i, 0, 0), 100 + i, -1);
    WQIFS ifs;
    Fill(&ifs, {{7, 3, 7, 9}});

    WQNodes used(true, false);
    ASSERT_TRUE(ifs.RemoveUnusedNodes(&nodes, &used));
    // New indices follow ascending old index, not first use: 3, 7, 9 become 0, 1, 2, so 7 3 7 9
    // reads 1 0 1 2.
    EXPECT_EQ((std::vector<int>{1, 0, 1, 2}), Connects(ifs));
    ASSERT_EQ(3, used.GetNumNodes());
    const int aiOld[] = {3, 7, 9};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(WQVector(aiOld[i], 0, 0), used.Get(i));
        EXPECT_EQ(100 + aiOld[i], used.GetNodeID(i));
    }

    // In place: the node set itself shrinks.
    WQIFS again;
    Fill(&again, {{7, 3, 7, 9}});
    // The first call wrote to the separate set and left all ten nodes here, so index 9 is still
    // valid.
    ASSERT_TRUE(again.RemoveUnusedNodes(&nodes, &nodes));
    ASSERT_EQ(3, nodes.GetNumNodes());
    EXPECT_EQ(WQVector(9, 0, 0), nodes.Get(2));
    EXPECT_EQ(109, nodes.GetNodeID(2));

    WQIFS empty;
    // No polygon uses a node, so the three nodes left in the output by the first call must go.
    ASSERT_TRUE(empty.RemoveUnusedNodes(&nodes, &used));
    EXPECT_EQ(0, used.GetNumNodes());
}

TEST(IFSEditing, RemoveUnusedNodesRejectsIndexOutsideNodeSet)
{
    WQNodes nodes(false, false);
    nodes.AddNode(WQVector(0, 0, 0), -1, -1);
    nodes.AddNode(WQVector(1, 0, 0), -1, -1);
    WQIFS ifs;
    // The set has nodes 0 and 1 only; 5 is out of range.
    Fill(&ifs, {{0, 1, 5}});
    WQNodes used(false, false);
    EXPECT_FALSE(failureText([&] { ifs.RemoveUnusedNodes(&nodes, &used); }).empty());
    // The face set is not renumbered when the compaction fails.
    EXPECT_EQ((std::vector<int>{0, 1, 5}), Connects(ifs));
}

TEST(IFSEditing, RemoveDuplicateVertices)
{
    struct Case
    {
        bool bRemove;
        std::vector<int> connects;
        std::vector<int> counts;
        int type;
    };
    // The flag decides whether a repeated node is taken out of a polygon that stays: 1 1 2 3
    // becomes a triangle or remains a quad. Polygons with a single distinct node, 4 4 4 and 5, go
    // either way.
    const Case aCases[] = {
        {true, {1, 2, 3}, {3}, WQ_POLYTYPE_TRIANGLES},
        {false, {1, 1, 2, 3}, {4}, WQ_POLYTYPE_QUADS},
    };
    for (const Case& c : aCases)
    {
        WQIFS ifs;
        Fill(&ifs, {{1, 1, 2, 3}, {4, 4, 4}, {5}});
        ASSERT_TRUE(ifs.RemoveDuplicateVertices(c.bRemove));
        EXPECT_EQ(c.connects, Connects(ifs));
        EXPECT_EQ(c.counts, Counts(ifs));
        EXPECT_EQ((std::vector<int>{0}), Starts(ifs));
        EXPECT_EQ((std::vector<int>{0}), Sources(ifs));
        EXPECT_EQ(10, ifs.GetSourceSubIndex(0));
        // Unlike RemovePolygon, this edit sets the type anew from what is left.
        EXPECT_EQ(c.type, ifs.GetPolygonType());
    }

    // Dropping a middle polygon keeps the later polygon's source.
    WQIFS middle;
    Fill(&middle, {{0, 1, 2}, {4, 4}, {5, 6, 7}});
    ASSERT_TRUE(middle.RemoveDuplicateVertices(true));
    EXPECT_EQ((std::vector<int>{0, 2}), Sources(middle));
    EXPECT_EQ(12, middle.GetSourceSubIndex(1));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 5, 6, 7}), Connects(middle));

    // Nothing to clean: unchanged.
    WQIFS clean;
    Fill(&clean, {{0, 1, 2}, {3, 4, 5, 6}});
    ASSERT_TRUE(clean.RemoveDuplicateVertices(true));
    EXPECT_EQ((std::vector<int>{0, 3}), Starts(clean));
    EXPECT_EQ(7, clean.GetNumConnects());
}

TEST(IFSEditing, SortAndReorder)
{
    WQIFS ifs;
    Fill(&ifs, {{0, 1, 2, 3}, {4, 5, 6}, {7}, {8, 9, 10}});
    ASSERT_TRUE(ifs.SortPolygonsByType());
    // Sorted by vertex count, 1, 3, 3, 4, with the two triangles keeping their earlier order, 1
    // before 3.
    EXPECT_EQ((std::vector<int>{2, 1, 3, 0}), Sources(ifs));
    EXPECT_EQ((std::vector<int>{7, 4, 5, 6, 8, 9, 10, 0, 1, 2, 3}), Connects(ifs));
    EXPECT_EQ((std::vector<int>{0, 1, 4, 7}), Starts(ifs));
    EXPECT_EQ((std::vector<int>{1, 3, 3, 4}), Counts(ifs));
    EXPECT_EQ(12, ifs.GetSourceSubIndex(0));
    EXPECT_EQ(WQ_POLYTYPE_MIXED, ifs.GetPolygonType());

    // One entry cannot order four polygons, so the call is refused and the order stays.
    WQIntArray aiShort;
    aiShort.Append(0);
    EXPECT_FALSE(ifs.ReorderPolygons(aiShort));
    EXPECT_EQ((std::vector<int>{2, 1, 3, 0}), Sources(ifs));
}

TEST(IFSEditing, SortRefusesPolygonWithoutVertices)
{
    WQIFS ifs;
    WQIntArray aiConnects;
    aiConnects.SetSequence(5, 0);
    ifs.SetConnects(aiConnects);
    WQIntArray* paiStarts = new WQIntArray;
    for (int s : {0, 3, 3})
        paiStarts->Append(s);
    ifs.SetPolygonStart(paiStarts);
    // Counts come from the distance between starts, so the starts are set first. Polygon 1 gets 3
    // - 3 = 0 vertices, which the sort refuses.
    ifs.ComputeNumVerticesInPolygon();
    ifs.SetPolygonType(WQ_POLYTYPE_MIXED);
    EXPECT_FALSE(ifs.SortPolygonsByType());
    EXPECT_EQ((std::vector<int>{0, 3, 3}), Starts(ifs));
}

TEST(IFSEditing, RemoveCoincidentPolygons)
{
    WQIFS hexahedra;
    Fill(&hexahedra, TwoHexahedraFaces());
    ASSERT_TRUE(hexahedra.RemoveCoincidentPolygons());
    // Both copies of the shared face go, sources 1 and 6, leaving the outer skin: 12 - 2 = 10
    // quads with 40 connects, the last starting at 36.
    EXPECT_EQ((std::vector<int>{0, 2, 3, 4, 5, 7, 8, 9, 10, 11}), Sources(hexahedra));
    EXPECT_EQ(10, hexahedra.GetNumPolygons());
    EXPECT_EQ(40, hexahedra.GetNumConnects());
    EXPECT_EQ(36, hexahedra.GetPolygonStart(9));
    EXPECT_EQ(21, hexahedra.GetSourceSubIndex(9));
    EXPECT_EQ(8, hexahedra.GetPolygonConnects(5)[0]);

    // Three identical triangles all go; near twins stay.
    WQIFS triangles;
    Fill(&triangles, {{0, 1, 2}, {2, 0, 1}, {1, 2, 0}, {0, 1, 3}, {5, 6, 7, 8}});
    ASSERT_TRUE(triangles.RemoveCoincidentPolygons());
    EXPECT_EQ((std::vector<int>{3, 4}), Sources(triangles));

    WQIFS twins;
    // Sharing two of three nodes is not coincidence, and finding nothing to remove still counts as
    // success.
    Fill(&twins, {{0, 1, 2}, {0, 1, 3}});
    ASSERT_TRUE(twins.RemoveCoincidentPolygons());
    EXPECT_EQ(2, twins.GetNumPolygons());
}

TEST(IFSEditing, RemoveCoincidentPolygonsEdgeCases)
{
    // Only pairs: refused, unchanged.
    WQIFS pairs;
    Fill(&pairs, {{0, 1, 2}, {2, 1, 0}, {3, 4, 5}, {5, 3, 4}});
    // Removing both pairs would leave no polygon at all.
    EXPECT_FALSE(pairs.RemoveCoincidentPolygons());
    EXPECT_EQ(4, pairs.GetNumPolygons());
    EXPECT_EQ(12, pairs.GetNumConnects());

    // A single polygon has nothing to coincide with.
    WQIFS single;
    Fill(&single, {{0, 1, 2}});
    EXPECT_TRUE(single.RemoveCoincidentPolygons());
    EXPECT_EQ(1, single.GetNumPolygons());

    // Node indices whose sum overflows an int still hash to a valid bucket.
    WQIFS large;
    Fill(&large, {{2147483000, 2147483001, 2147483002}, {2147483002, 2147483000, 2147483001}, {1, 2, 3}});
    // The three indices add up to 6442449003, far above the largest int; a wrapped sum may be
    // negative, but a key must not be.
    EXPECT_GE(large.GetPolygonHashKey(0, 1), 0);
    ASSERT_TRUE(large.RemoveCoincidentPolygons());
    // The two large triangles are rotations of one another, so both go.
    EXPECT_EQ((std::vector<int>{2}), Sources(large));
}
