/*
 * Checks the WQIFS face set through its public calls, plus the WQIFSIndexBuilder that turns one
 * into index arrays and the FEM helpers that fill one from element nodes. A face set keeps the
 * vertices of its polygons in one flat connects list. Where a polygon begins comes either from a
 * per-polygon start array or, for uniform sets, from the polygon type. Tests build a set by
 * allocating and filling, by appending, or by installing arrays whole, then compare connects,
 * starts and counts as plain vectors. Failed preconditions are checked by matching the text of the
 * assertion.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "WQOBoundingBox.h"
#include "WQOFEMElement.h"
#include "WQOGeometry.h"
#include "WQOIFSGeometry.h"

namespace {

// Copies the flat list into a vector so that one comparison covers both its length and its
// contents.
std::vector<int> Connects(const WQIFS& ifs)
{
    const WQIntArray& a = ifs.GetConnects();
    return std::vector<int>(a.GetPtr(), a.GetPtr() + a.GetNumItems());
}

// Asks for each start by index instead of reading the raw array, so it also works on uniform sets,
// where GetPolygonStartArray is null.
std::vector<int> Starts(const WQIFS& ifs)
{
    std::vector<int> v;
    for (int i = 0; i < ifs.GetNumPolygons(); i++)
        v.push_back(ifs.GetPolygonStart(i));
    return v;
}

// Like Starts, this goes through the accessor, so counts derived from the polygon type and counts
// held per polygon are read the same way.
std::vector<int> Counts(const WQIFS& ifs)
{
    std::vector<int> v;
    for (int i = 0; i < ifs.GetNumPolygons(); i++)
        v.push_back(ifs.GetNumVerticesInPolygon(i));
    return v;
}

// Connects and polygon starts installed whole, as the legacy readers do.
void InstallStarts(WQIFS* pIFS, const std::vector<int>& starts, int iNumConnects)
{
    // The tests using this helper depend on the number of connects, not their values: the last
    // polygon has no following start, so its length comes from this total.
    WQIntArray aiConnects;
    aiConnects.SetSequence(iNumConnects, 0);
    pIFS->SetConnects(aiConnects);
    // Allocated on the heap because the face set takes ownership in SetPolygonStart; deleting it
    // here as well would free it twice.
    WQIntArray* paiStarts = new WQIntArray;
    for (int s : starts)
        paiStarts->Append(s);
    // The number of polygons follows from the length of this array, so no separate SetNumPolygons
    // call is needed.
    pIFS->SetPolygonStart(paiStarts);
}

std::vector<unsigned int> Values(const rvk::Array<unsigned int>& a)
{
    return std::vector<unsigned int>(a.ptr(), a.ptr() + a.size());
}

}  // namespace

TEST(IFS, NewFaceSetIsEmptyAndReadsDefaults)
{
    WQIFS ifs;
    EXPECT_EQ(0, ifs.GetNumPolygons());
    EXPECT_EQ(0, ifs.GetNumConnects());
    EXPECT_EQ(WQ_POLYTYPE_UNKNOWN, ifs.GetPolygonType());
    // Without source arrays the lookups answer with their "none" values, -1 and 255, even for an
    // index that no polygon has.
    EXPECT_EQ(-1, ifs.GetSourceIndex(17));
    EXPECT_EQ(255, ifs.GetSourceSubIndex(17));
    EXPECT_EQ(0, ifs.GetNumSourceFlags());
    EXPECT_EQ(nullptr, ifs.GetSourceFlags());
    EXPECT_EQ(-1, ifs.GetPolygonFromConnectIndex(0));
}

TEST(IFS, StartsGiveCountsTypeAndConnectLookup)
{
    WQIFS ifs;
    // Each length is the next start minus its own: 3 - 0 = 3 and 7 - 3 = 4. The last one uses the
    // connect total, 10 - 7 = 3.
    InstallStarts(&ifs, {0, 3, 7}, 10);
    EXPECT_EQ(3, ifs.GetNumPolygons());
    ASSERT_TRUE(ifs.ComputeNumVerticesInPolygon());
    EXPECT_EQ((std::vector<int>{3, 4, 3}), Counts(ifs));
    EXPECT_TRUE(ifs.UpdatePolygonType());
    EXPECT_EQ(WQ_POLYTYPE_MIXED, ifs.GetPolygonType());
    // Pairs of connect index and expected polygon. Index 3 already belongs to polygon 1 because a
    // start is inclusive; 10 is one past the last connect and gives -1, as does a negative index.
    const int aCases[][2] = {{0, 0}, {2, 0}, {3, 1}, {6, 1}, {7, 2}, {9, 2}, {10, -1}, {-1, -1}};
    for (const auto& c : aCases)
        EXPECT_EQ(c[1], ifs.GetPolygonFromConnectIndex(c[0])) << c[0];

    WQIntArray aiHistogram;
    ifs.GetPolygonCounts(&aiHistogram);
    // The histogram is indexed by vertex count: two polygons with 3 vertices and one with 4. It
    // ends at the largest count present, hence five entries.
    EXPECT_EQ((std::vector<int>{0, 0, 0, 2, 1}),
              std::vector<int>(aiHistogram.GetPtr(), aiHistogram.GetPtr() + aiHistogram.GetNumItems()));
}

TEST(IFS, UpdatePolygonTypeClassifiesFromStarts)
{
    struct Case
    {
        std::vector<int> starts;
        int iNumConnects;
        int expected;
    };
    const Case aCases[] = {
        {{0, 3, 6}, 9, WQ_POLYTYPE_TRIANGLES},
        {{0, 4}, 8, WQ_POLYTYPE_QUADS},
        {{0, 5, 10}, 15, WQ_POLYTYPE_MIXED},  // uniform, but above 4
        {{0, 1, 2}, 3, WQ_POLYTYPE_POINTS},
    };
    for (const Case& c : aCases)
    {
        // ComputeNumVerticesInPolygon is not called here, so the type has to come from the starts
        // and the connect total. For example, starts 0 and 4 with 8 connects give lengths 4 and 4,
        // which means quads.
        WQIFS ifs;
        InstallStarts(&ifs, c.starts, c.iNumConnects);
        EXPECT_TRUE(ifs.UpdatePolygonType());
        EXPECT_EQ(c.expected, ifs.GetPolygonType());
    }

    // An empty set classifies successfully as MIXED, which differs from the UNKNOWN type a new set
    // reports before any update.
    WQIFS empty;
    EXPECT_TRUE(empty.UpdatePolygonType());
    EXPECT_EQ(WQ_POLYTYPE_MIXED, empty.GetPolygonType());

    WQIFS noStarts;
    // Two polygons are claimed but there are no starts to measure them by. The update reports
    // failure and the type still ends up as MIXED.
    noStarts.SetNumPolygons(2);
    EXPECT_FALSE(noStarts.UpdatePolygonType());
    EXPECT_EQ(WQ_POLYTYPE_MIXED, noStarts.GetPolygonType());
}

TEST(IFS, TooLongPolygonFailsCountCheck)
{
    WQIFS ifs;
    // The first polygon would have 300 - 0 = 300 vertices, over the limit of 255 per polygon. The
    // second, with 10, would fit.
    InstallStarts(&ifs, {0, 300}, 310);
    EXPECT_RVK_ASSERT(ifs.ComputeNumVerticesInPolygon(), "iNumVerts >= 0 && iNumVerts <256");
}

TEST(IFS, UniformFaceSetLocatesPolygonsFromType)
{
    WQIFS ifs;
    // Room for 3 polygons and 9 connects. The third and fifth arguments ask for source indices and
    // sub-indices, the fourth is the number of source flags, and the sixth leaves out the start
    // and count arrays.
    ifs.Allocate(3, 9, false, 0, false, true, false);
    // With no per-polygon arrays, the type is what locates a polygon: polygon 2 starts at 2 * 3 =
    // 6, and connect 4 lies in polygon 4 / 3 = 1.
    ifs.SetPolygonType(WQ_POLYTYPE_TRIANGLES);
    const int aiTri[3][3] = {{0, 1, 2}, {2, 1, 3}, {3, 4, 5}};
    for (const auto& t : aiTri)
        ifs.AddPolygon(t, 3, -1);
    EXPECT_EQ(nullptr, ifs.GetPolygonStartArray());
    EXPECT_EQ(nullptr, ifs.GetNumVerticesArray());
    EXPECT_EQ(6, ifs.GetPolygonStart(2));
    EXPECT_EQ(3, ifs.GetNumVerticesInPolygon(2));
    EXPECT_EQ(1, ifs.GetPolygonFromConnectIndex(4));
    // AddPolygon with a raw index list does not grow the storage: all 9 connects are used, so 3
    // more are refused.
    EXPECT_RVK_ASSERT(ifs.AddPolygon(aiTri[0], 3, -1), "m_aiConnects.GetNumAllocated() >= GetNumConnects() + iNumVerticesInPolygon");

    // The vertex count simply follows the type number, here 5, but the start lookup does not
    // accept that type.
    ifs.SetPolygonType(5);
    EXPECT_EQ(5, ifs.GetNumVerticesInPolygon(1));
    EXPECT_RVK_ASSERT(ifs.GetPolygonStart(1), "0");
    // MIXED gives no common polygon length, so without a start array there is nothing to compute a
    // start from.
    ifs.SetPolygonType(WQ_POLYTYPE_MIXED);
    EXPECT_RVK_ASSERT(ifs.GetPolygonStart(1), "m_polygonType != WQ_POLYTYPE_MIXED");
    EXPECT_RVK_ASSERT(ifs.GetPolygonStart(3), "iPolyIndex < m_iNumPolygons");
}

TEST(IFS, AllocateAndFillFromNodes)
{
    WQIFS ifs;
    // Sub-indices qualify source indices, so asking for them alone is refused.
    EXPECT_RVK_ASSERT(ifs.Allocate(2, 8, false, 0, true, false, false), "!bWithSourceSubIndices || bWithSourceIndices");
    ASSERT_TRUE(ifs.Allocate(2, 7, true, 5, true, false, false));
    EXPECT_EQ(5, ifs.GetNumSourceFlags());
    EXPECT_EQ(0, ifs.GetSourceFlags()[4]);
    const int aiElementNodes[] = {10, 11, 12, 13, 14};
    // These bytes are positions in aiElementNodes, not node numbers: {4, 2, 0} picks nodes 14, 12
    // and 10.
    const unsigned char aubQuad[] = {0, 1, 2, 3};
    const unsigned char aubTri[] = {4, 2, 0};
    EXPECT_TRUE(ifs.AddPolygonFromNodes(aiElementNodes, aubQuad, 4, 6, 2));
    EXPECT_TRUE(ifs.AddPolygonFromNodes(aiElementNodes, aubTri, 3, 9, 0));
    EXPECT_EQ((std::vector<int>{10, 11, 12, 13, 14, 12, 10}), Connects(ifs));
    EXPECT_EQ((std::vector<int>{0, 4}), Starts(ifs));
    EXPECT_EQ(9, ifs.GetSourceIndex(1));
    EXPECT_EQ(2, ifs.GetSourceSubIndex(0));
    // Filling allocated storage does not work out a type; callers have to set or update it
    // themselves.
    EXPECT_EQ(WQ_POLYTYPE_UNKNOWN, ifs.GetPolygonType());
    // The quad and the triangle used all 4 + 3 = 7 connects, so even a single vertex more does not
    // fit.
    EXPECT_RVK_ASSERT(ifs.AddPolygonFromNodes(aiElementNodes, aubTri, 1, 0, 0),
                      "m_aiConnects.GetNumAllocated() >= GetNumConnects() + iNumVerticesInPolygon");
    EXPECT_RVK_ASSERT(ifs.AddPolygonFromNodes(nullptr, aubTri, 1, 0, 0), "piNodes");

    ifs.SetSourceFlag(3, 7);
    EXPECT_EQ(7, ifs.GetSourceFlags()[3]);

    // Clear drops the source indices and flags along with the polygons, so setting a flag
    // afterwards needs a new allocation.
    ifs.Clear();
    EXPECT_EQ(0, ifs.GetNumPolygons());
    EXPECT_EQ(nullptr, ifs.GetSourceIndices());
    EXPECT_RVK_ASSERT(ifs.SetSourceFlag(0, 1), "m_paubSourceFlags");
}

TEST(IFS, ClearKeepsType)
{
    WQIFS ifs;
    ifs.SetPolygonType(WQ_POLYTYPE_TRIANGLES);
    const int aiTri[] = {0, 1, 2};
    ifs.AppendPolygon(aiTri, 3, -1);
    // The type survives Clear, so a set that is refilled with another shape must have its type set
    // again.
    ifs.Clear();
    EXPECT_EQ(0, ifs.GetNumPolygons());
    EXPECT_EQ(WQ_POLYTYPE_TRIANGLES, ifs.GetPolygonType());
}

TEST(IFS, AddPolygonRemoveDuplicates)
{
    struct Case
    {
        std::vector<int> in;
        bool bRemove;
        bool bAcceptLine;
        bool bAdded;
        std::vector<int> out;
    };
    // Removal drops repeated neighbours and a last vertex equal to the first, so {4, 6, 4} becomes
    // {4, 6}. A polygon reduced to two vertices is kept only if bAcceptLine is set, while {8, 9}
    // passes without it because it came in as a line. {5, 5, 5} is refused even with removal off.
    const Case aCases[] = {
        {{5, 5, 7}, true, false, false, {}},
        {{5, 5, 7}, true, true, true, {5, 7}},
        {{4, 6, 4}, true, true, true, {4, 6}},
        {{4, 6, 4}, true, false, false, {}},
        {{5, 5, 5}, true, true, false, {}},
        {{5, 5, 5}, false, true, false, {}},
        {{3}, true, true, false, {}},
        {{1, 2, 2, 3}, false, false, true, {1, 2, 2, 3}},
        {{1, 2, 2, 3}, true, false, true, {1, 2, 3}},
        {{8, 9}, true, false, true, {8, 9}},  // a line given as a line
    };
    for (const Case& c : aCases)
    {
        WQIFS ifs;
        ifs.Allocate(1, 8, true, 0, false, false, false);
        const bool bAdded = ifs.AddPolygonRemoveDuplicates(c.bRemove, c.bAcceptLine, c.in.data(),
                                                           static_cast<unsigned char>(c.in.size()), 3);
        EXPECT_EQ(c.bAdded, bAdded) << c.in.size();
        // A refused polygon must leave no trace: connects stay empty and the polygon count stays
        // 0.
        EXPECT_EQ(c.out, Connects(ifs));
        EXPECT_EQ(bAdded ? 1 : 0, ifs.GetNumPolygons());
        if (bAdded)
        {
            EXPECT_EQ(static_cast<int>(c.out.size()), ifs.GetNumVerticesInPolygon(0));
            EXPECT_EQ(3, ifs.GetSourceIndex(0));
        }
    }
}

TEST(IFS, AddPolygonsRecordsMakeMixedFaceSet)
{
    WQPolygon aPolygons[2];
    // A record has six node slots; -1 marks the unused ones, so this polygon has three vertices.
    aPolygons[0].SetConnects(0, 1, 2, -1, -1, -1);
    aPolygons[0].SetSourceIndex(4);
    aPolygons[1].SetConnects(2, 1, 3, -1, -1, -1);
    aPolygons[1].SetSourceIndex(-1);
    WQIFS ifs;
    ifs.AddPolygons(aPolygons, 2);
    // Adding records yields MIXED although both are triangles, so the type does not prove that the
    // shapes differ.
    EXPECT_EQ(WQ_POLYTYPE_MIXED, ifs.GetPolygonType());
    EXPECT_EQ((std::vector<int>{0, 3}), Starts(ifs));
    EXPECT_EQ((std::vector<int>{3, 3}), Counts(ifs));
    EXPECT_EQ(4, ifs.GetSourceIndex(0));
    EXPECT_EQ(-1, ifs.GetSourceIndex(1));

    WQPolygon polygon;
    // Reads a polygon back into a record, including its -1 source; the index must be below the
    // polygon count.
    ifs.GetPolygon(1, &polygon);
    ASSERT_NE(nullptr, polygon.GetConnects());
    EXPECT_EQ(3, polygon.GetConnects()->GetNumItems());
    EXPECT_EQ(3, polygon.GetConnects()->Get(2));
    EXPECT_EQ(-1, polygon.GetSourceIndex());
    EXPECT_RVK_ASSERT(ifs.GetPolygon(2, &polygon), "(iIndex >= 0) && (iIndex < m_iNumPolygons)");
}

TEST(IFS, AddingToUniformFaceSetKeepsOldPolygonsLocatable)
{
    // A uniform face set has no per-polygon arrays; a quad added to it must not shift what the
    // triangles before it read.
    WQIFS ifs;
    ifs.Allocate(2, 6, false, 0, false, true, false);
    ifs.SetPolygonType(WQ_POLYTYPE_TRIANGLES);
    const int aiTri[2][3] = {{0, 1, 2}, {3, 4, 5}};
    ifs.AddPolygon(aiTri[0], 3, -1);
    ifs.AddPolygon(aiTri[1], 3, -1);
    WQPolygon quad;
    quad.SetConnects(6, 7, 8, 9, -1, -1);
    // The record overload has to make room itself, as the set was allocated for 2 polygons and 6
    // connects and both are used up.
    ifs.AddPolygon(quad);
    EXPECT_EQ((std::vector<int>{0, 3, 6}), Starts(ifs));
    EXPECT_EQ((std::vector<int>{3, 3, 4}), Counts(ifs));

    WQIFS other;
    other.Allocate(1, 3, false, 0, false, true, false);
    other.SetPolygonType(WQ_POLYTYPE_TRIANGLES);
    other.AddPolygon(aiTri[0], 3, -1);
    WQIFS target;
    target.Allocate(1, 3, false, 0, false, true, false);
    target.SetPolygonType(WQ_POLYTYPE_TRIANGLES);
    target.AddPolygon(aiTri[1], 3, -1);
    // The offset is added to the appended nodes only: 0, 1, 2 become 10, 11, 12. Both sets are
    // triangles, so the type is kept.
    ASSERT_TRUE(target.Append(other, 10));
    EXPECT_EQ((std::vector<int>{3, 4, 5, 10, 11, 12}), Connects(target));
    EXPECT_EQ((std::vector<int>{0, 3}), Starts(target));
    EXPECT_EQ(WQ_POLYTYPE_TRIANGLES, target.GetPolygonType());
}

TEST(IFS, AppendWithNodeOffset)
{
    WQIFS quad;
    const int aiQuad[] = {0, 1, 2, 3};
    quad.AppendPolygon(aiQuad, 4, -1);
    WQIFS tris;
    const int aiTris[2][3] = {{0, 1, 2}, {2, 1, 3}};
    tris.AppendPolygon(aiTris[0], 3, -1);
    tris.AppendPolygon(aiTris[1], 3, -1);

    // Appended starts shift by the 4 connects already present, so 0 and 3 become 4 and 7. Quads
    // and triangles together turn the type to MIXED.
    ASSERT_TRUE(quad.Append(tris, 100));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 100, 101, 102, 102, 101, 103}), Connects(quad));
    EXPECT_EQ((std::vector<int>{0, 4, 7}), Starts(quad));
    EXPECT_EQ((std::vector<int>{4, 3, 3}), Counts(quad));
    EXPECT_EQ(WQ_POLYTYPE_MIXED, quad.GetPolygonType());

    WQIFS empty;
    // Appending an empty set counts as success and changes nothing.
    EXPECT_TRUE(quad.Append(empty, 5));
    EXPECT_EQ(3, quad.GetNumPolygons());
    EXPECT_EQ(10, quad.GetNumConnects());

    // Appending a face set to itself reads a stable copy.
    EXPECT_TRUE(tris.Append(tris, 10));
    // The second half is the original six connects plus 10; the first half must stay without the
    // offset.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 2, 1, 3, 10, 11, 12, 12, 11, 13}), Connects(tris));
}

TEST(IFS, AppendCarriesSourcesAndSubIndices)
{
    WQIFS target;
    target.Allocate(1, 3, true, 0, true, false, false);
    const int aiNodes[] = {0, 1, 2};
    const unsigned char aubTri[] = {0, 1, 2};
    target.AddPolygonFromNodes(aiNodes, aubTri, 3, 5, 1);

    WQIFS withSources;
    withSources.Allocate(1, 3, true, 0, true, false, false);
    withSources.AddPolygonFromNodes(aiNodes, aubTri, 3, 8, 4);
    WQIFS plain;
    plain.AppendPolygon(aiNodes, 3, -1);

    WQOArray<WQIFS*, WQIFS*> apIFS;
    apIFS.Add(&withSources);
    // A null entry is skipped but still takes up a place, so the offsets need a matching entry for
    // it, the 0 below.
    apIFS.Add(nullptr);
    apIFS.Add(&plain);
    WQIntArray aiOffsets;
    // The offsets must match the face sets in number. The refused call adds nothing, as the nine
    // connects checked below show.
    EXPECT_FALSE(target.Append(apIFS, aiOffsets));
    aiOffsets.Append(10);
    aiOffsets.Append(0);
    aiOffsets.Append(20);
    ASSERT_TRUE(target.Append(apIFS, aiOffsets));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 10, 11, 12, 20, 21, 22}), Connects(target));
    EXPECT_EQ(WQ_POLYTYPE_TRIANGLES, target.GetPolygonType());
    // The plain set has no source arrays, so its polygon is filled in with -1 and 255 to keep the
    // target's arrays in step with its polygons.
    const int aiSources[] = {5, 8, -1};
    const int aiSub[] = {1, 4, 255};
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ(aiSources[i], target.GetSourceIndex(i));
        EXPECT_EQ(aiSub[i], target.GetSourceSubIndex(i));
    }

    WQOArray<WQIFS*, WQIFS*> apNone;
    // An empty list is reported as failure, unlike appending one empty face set.
    EXPECT_FALSE(target.Append(apNone, WQIntArray()));
}

TEST(IFS, CopyFromIsDeep)
{
    WQIFS source;
    source.Allocate(2, 6, true, 3, true, false, false);
    const int aiNodes[] = {0, 1, 2, 3};
    const unsigned char aubA[] = {0, 1, 2};
    const unsigned char aubB[] = {1, 2, 3};
    source.AddPolygonFromNodes(aiNodes, aubA, 3, 0, 1);
    source.AddPolygonFromNodes(aiNodes, aubB, 3, 1, 2);
    source.SetSourceFlag(2, 9);
    source.SetPolygonType(WQ_POLYTYPE_TRIANGLES);

    WQIFS copy(source);
    // The source is changed after copying; any array shared between the two would show up as 42 in
    // the connects or 0 in the flag.
    source.GetConnects().Set(0, 42);
    source.SetSourceFlag(2, 0);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 1, 2, 3}), Connects(copy));
    EXPECT_EQ((std::vector<int>{0, 3}), Starts(copy));
    EXPECT_EQ(1, copy.GetSourceIndex(1));
    EXPECT_EQ(2, copy.GetSourceSubIndex(1));
    EXPECT_EQ(9, copy.GetSourceFlags()[2]);
    EXPECT_EQ(WQ_POLYTYPE_TRIANGLES, copy.GetPolygonType());
}

TEST(IFS, SettersTakeOwnership)
{
    WQIFS ifs;
    WQIntArray* paiStarts = new WQIntArray;
    paiStarts->Append(0);
    paiStarts->Append(2);
    // The face set owns paiStarts from here on, so the test never deletes it.
    ifs.SetPolygonStart(paiStarts);
    EXPECT_EQ(2, ifs.GetNumPolygons());
    EXPECT_RVK_ASSERT(ifs.SetPolygonStart(paiStarts), "paiPolygonStart != m_paiPolygonStart");
    // Passing null removes the starts and takes the polygon count back to 0.
    ifs.SetPolygonStart(nullptr);
    EXPECT_EQ(0, ifs.GetNumPolygons());

    WQIntArray* paiSources = new WQIntArray;
    paiSources->Append(7);
    ifs.SetSourceIndices(paiSources);
    ifs.SetSourceIndices(paiSources);  // the held array stays valid
    EXPECT_EQ(7, ifs.GetSourceIndex(0));
}

TEST(IFS, BoundingBoxes)
{
    WQNodes nodes(false, false);
    nodes.AddNode(WQVector(0, 0, 0), -1, -1);
    nodes.AddNode(WQVector(1, 0, 0), -1, -1);
    nodes.AddNode(WQVector(0, 2, 0), -1, -1);
    nodes.AddNode(WQVector(5, 5, 5), -1, -1);
    WQIFS ifs;
    const int aiA[] = {0, 1, 2};
    const int aiB[] = {1, 3};
    ifs.AppendPolygon(aiA, 3, -1);
    ifs.AppendPolygon(aiB, 2, -1);

    WQBoundingBox box;
    // GetPolygonBoundingBox extends the box it is given, so the box must be reset before the first
    // polygon.
    box.Reset();
    EXPECT_TRUE(ifs.GetPolygonBoundingBox(0, &nodes, &box));
    // The result tells whether the box grew, not whether the call worked: the same polygon a
    // second time adds nothing.
    EXPECT_FALSE(ifs.GetPolygonBoundingBox(0, &nodes, &box));
    // Polygon 1 brings in node 3 at (5, 5, 5), while the minimum from polygon 0 stays.
    EXPECT_TRUE(ifs.GetPolygonBoundingBox(1, &nodes, &box));
    EXPECT_EQ(WQVector(5, 5, 5), box.GetMax());
    EXPECT_EQ(WQVector(0, 0, 0), box.GetMin());

    // GetBoundingBox replaces the old contents instead of extending them; otherwise the maximum
    // would remain at 20.
    WQBoundingBox whole(10, 10, 10, 20, 20, 20);
    ASSERT_TRUE(ifs.GetBoundingBox(&nodes, &whole));
    EXPECT_EQ(WQVector(0, 0, 0), whole.GetMin());
    EXPECT_EQ(WQVector(5, 5, 5), whole.GetMax());
    EXPECT_FALSE(whole.IsDirty());

    WQIFS empty;
    // With no polygons the call still returns true, so callers must check IsValid before using the
    // box.
    ASSERT_TRUE(empty.GetBoundingBox(&nodes, &whole));
    EXPECT_FALSE(whole.IsValid());
    EXPECT_RVK_ASSERT(ifs.GetBoundingBox(nullptr, &whole), "pNodes && pBox");
}

TEST(IFSIndexBuilder, TrianglesLinesAndPoints)
{
    WQIFS ifs;
    const int aiQuad[] = {10, 11, 12, 13};
    const int aiTri[] = {20, 21, 22};
    ifs.Allocate(2, 7, true, 0, false, false, false);
    ifs.AddPolygon(aiQuad, 4, 7);
    ifs.AddPolygon(aiTri, 3, 8);

    rvk::Array<unsigned int> elements;
    rvk::Array<unsigned int> corners;
    WQIFSIndexBuilder builder(&ifs);
    // A quad is split as a fan from its first vertex: 10, 11, 12 and 10, 12, 13. The element array
    // gets one source index per triangle, and the corner array gets the position in the connects
    // of each triangle corner.
    rvk::ref<rvk::Array<unsigned int>> triangles = builder.BuildTriangleIndices(&elements, &corners);
    ASSERT_TRUE(triangles.notNull());
    EXPECT_EQ((std::vector<unsigned int>{10, 11, 12, 10, 12, 13, 20, 21, 22}), Values(*triangles));
    EXPECT_EQ((std::vector<unsigned int>{7, 7, 8}), Values(elements));
    EXPECT_EQ((std::vector<unsigned int>{0, 1, 2, 0, 2, 3, 4, 5, 6}), Values(corners));

    // No lines: null, and the element array keeps what it had.
    EXPECT_TRUE(builder.BuildLineIndices(&elements).isNull());
    EXPECT_EQ((std::vector<unsigned int>{7, 7, 8}), Values(elements));
}

TEST(IFSIndexBuilder, WithoutSourcesAndOtherShapes)
{
    WQIFS ifs;
    const int aiQuad[] = {10, 11, 12, 13};
    const int aiTri[] = {20, 21, 22};
    const int aiLine[] = {30, 31};
    const int aiPoint[] = {40};
    const int aiPentagon[] = {50, 51, 52, 53, 54};
    ifs.AppendPolygon(aiQuad, 4, -1);
    ifs.AppendPolygon(aiTri, 3, -1);
    ifs.AppendPolygon(aiLine, 2, -1);
    ifs.AppendPolygon(aiPoint, 1, -1);
    ifs.AppendPolygon(aiPentagon, 5, -1);

    WQIFSIndexBuilder builder(&ifs);
    rvk::Array<unsigned int> elements;
    rvk::Array<unsigned int> corners;
    rvk::ref<rvk::Array<unsigned int>> triangles = builder.BuildTriangleIndices(&elements, &corners);
    ASSERT_TRUE(triangles.notNull());
    // Without source indices the polygon's own index stands in. The line and the point, polygons 2
    // and 3, give no triangles, so the pentagon's three triangles carry 4.
    EXPECT_EQ((std::vector<unsigned int>{0, 0, 1, 4, 4, 4}), Values(elements));
    EXPECT_EQ((std::vector<unsigned int>{10, 11, 12, 10, 12, 13, 20, 21, 22, 50, 51, 52, 50, 52, 53, 50, 53, 54}),
              Values(*triangles));
    // Corner positions skip the line and the point in the connects.
    EXPECT_EQ(10u, corners[9]);
    // The pentagon starts at connect 4 + 3 + 2 + 1 = 10, so its last corner is at 14.
    EXPECT_EQ(14u, corners[17]);

    rvk::ref<rvk::Array<unsigned int>> lines = builder.BuildLineIndices(&elements);
    ASSERT_TRUE(lines.notNull());
    EXPECT_EQ((std::vector<unsigned int>{30, 31}), Values(*lines));
    // Lines do not fall back to the polygon index as triangles do: the missing source -1 is stored
    // as unsigned, which gives 4294967295.
    EXPECT_EQ((std::vector<unsigned int>{4294967295u}), Values(elements));

    // The element array is optional, and so are both output arrays of BuildTriangleIndices below.
    rvk::ref<rvk::Array<unsigned int>> points = builder.BuildPointIndices(nullptr);
    ASSERT_TRUE(points.notNull());
    EXPECT_EQ((std::vector<unsigned int>{40}), Values(*points));

    WQIFS empty;
    EXPECT_TRUE(WQIFSIndexBuilder(&empty).BuildTriangleIndices(nullptr, nullptr).isNull());
}

TEST(FEMElementIFS, AddsElementPolygons)
{
    const int aiHexNodes[] = {10, 11, 12, 13, 14, 15, 16, 17};
    // Corner form of one surface: one quad, with the element and surface recorded.
    WQIFS ifs;
    ifs.Allocate(6, 24, true, 0, true, false, false);
    // Element 3 and surface 2 become the source index and sub-index. The final true selects the
    // corner form, so one polygon results despite the room for six.
    ASSERT_TRUE(WQFEMAddElementPolygonsToIFS(WQFEM_HEXAHEDRONS, aiHexNodes, &ifs, 3, 2, true));
    ASSERT_EQ(1, ifs.GetNumPolygons());
    EXPECT_EQ(4, ifs.GetNumVerticesInPolygon(0));
    EXPECT_EQ(3, ifs.GetSourceIndex(0));
    EXPECT_EQ(2, ifs.GetSourceSubIndex(0));
    const WQFEMElementSurface* pSurface = WQFEMGetElementCornerSurface(WQFEM_HEXAHEDRONS, 2);
    // The surface table holds positions within the element, which are mapped through aiHexNodes to
    // get the expected connects.
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(aiHexNodes[pSurface->aubNodes[k]], ifs.GetPolygonConnects(0)[k]);

    // The polygon list of one surface.
    int iNumPolys = 0;
    int iNumConnects = 0;
    // The counts are asked for with the same surface and the same final flag as the fill below, so
    // the storage fits exactly; the checks then confirm that both helpers agree.
    WQFEMGetSurfacePolygonCounts(WQFEM_HEXAHEDRONS, 1, &iNumPolys, &iNumConnects, false);
    WQIFS surface;
    surface.Allocate(iNumPolys, iNumConnects, true, 0, true, false, false);
    ASSERT_TRUE(WQFEMAddElementPolygonsToIFS(WQFEM_HEXAHEDRONS, aiHexNodes, &surface, 0, 1, false));
    EXPECT_EQ(iNumPolys, surface.GetNumPolygons());
    EXPECT_EQ(iNumConnects, surface.GetNumConnects());
    for (int i = 0; i < surface.GetNumPolygons(); i++)
        EXPECT_EQ(1, surface.GetSourceSubIndex(i));

    // A three-node beam in corner form is one line between its end nodes.
    const int aiBeam[] = {5, 6, 7};
    WQIFS beam;
    beam.Allocate(1, 2, true, 0, true, false, false);
    // The end nodes are the first and the last of the three, so 6 is left out. Surface -1 means no
    // particular surface and reads back as sub-index 255.
    ASSERT_TRUE(WQFEMAddElementPolygonsToIFS(WQFEM_BEAMS_3, aiBeam, &beam, 9, -1, true));
    EXPECT_EQ((std::vector<int>{5, 7}), Connects(beam));
    EXPECT_EQ(255, beam.GetSourceSubIndex(0));

    // An unknown element type is accepted and adds no polygons, so a true result does not mean
    // that something was added.
    EXPECT_TRUE(WQFEMAddElementPolygonsToIFS(WQFEM_UNKNOWN, aiBeam, &beam, 0, -1, false));
    EXPECT_EQ(1, beam.GetNumPolygons());
    EXPECT_RVK_ASSERT(WQFEMAddElementPolygonsToIFS(WQFEM_BEAMS, aiBeam, nullptr, 0, -1, false), "pIFS");
}
