/*
 * Checks WQDatabaseMetaData, the root object that owns arrays of info records for states,
 * geometries, results and other model data. The fixture fills the arrays with a small model whose
 * IDs overlap on purpose; the tests then flatten the arrays into ID lists, look parts up by
 * geometry and part ID, and let a state sort mixed result IDs by the array that holds each one.
 * Records are created with new, given an ID and then added, after which the array owns them. Clear
 * empties the arrays for another filling, while the last Release deletes the whole tree.
 */
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQODataMetaData.h"
#include "WQOIDArray.h"
#include "WQOString.h"

namespace {

WQIntArray Ints(std::initializer_list<int> values)
{
    WQIntArray a;
    for (int v : values)
        a.Append(v);
    return a;
}

// A null array reads as an empty vector, so a test that must tell a missing list from an empty one
// has to check the pointer itself.
std::vector<int> Items(const WQIntArray* pa)
{
    std::vector<int> v;
    for (int i = 0; pa && i < pa->GetNumItems(); ++i)
        v.push_back((*pa)[i]);
    return v;
}

// Keeps the array's order, so comparisons also pin the order in which the pairs were collected.
std::vector<std::pair<int, int>> Pairs(const WQResultIDArray& a)
{
    std::vector<std::pair<int, int>> v;
    for (int i = 0; i < a.GetNumItems(); ++i)
        v.emplace_back(a.Get(i).iResultID, a.Get(i).iSectionID);
    return v;
}

// The result type is left at its default whatever array the record goes into; in these tests the
// kind follows from the array. Without sections, the result later shows up as a single pair with
// section ID -1.
WQDataResultInfo* NewResult(int iID, std::initializer_list<int> sections = {})
{
    WQDataResultInfo* p = new WQDataResultInfo;
    p->SetID(iID);
    *p->GetSectionIDs() = Ints(sections);
    return p;
}

WQDataFEMPartInfo* NewPart(int iID, const char16_t* szName)
{
    WQDataFEMPartInfo* p = new WQDataFEMPartInfo;
    p->SetID(iID);
    p->SetName(WQString(szName));
    return p;
}

// A geometry info with the given ID list (an empty list is set after adding, as the array
// refuses a geometry info that still matches every ID) and the given parts.
WQDataFEMGeometryInfo* AddGeometry(WQDatabaseMetaData& meta, std::initializer_list<int> ids,
                                   std::initializer_list<std::pair<int, const char16_t*>> parts)
{
    WQDataFEMGeometryInfo* pGeo = new WQDataFEMGeometryInfo;
    // This ID only gets the record past Add. SetIDs below replaces the whole list, so {1, 2}
    // leaves no trace of 1000.
    pGeo->SetID(1000);
    for (const auto& part : parts)
        pGeo->GetPartInfos()->Add(NewPart(part.first, part.second));
    meta.GetFEMGeometryInfos()->Add(pGeo);
    pGeo->SetIDs(Ints(ids));
    return pGeo;
}

// TINFO appears in no parameter and must be named by the caller, while TARRAY is deduced. The ID
// is set before Add because the info arrays refuse a record that has none.
template <class TINFO, class TARRAY>
void AddWithID(TARRAY* pArray, int iID)
{
    TINFO* p = new TINFO;
    p->SetID(iID);
    pArray->Add(p);
}

// A small model: two states (one excluded), three geometries, results of several kinds.
class FEMMetadata : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WQDataStateInfo* pState = new WQDataStateInfo;
        pState->SetID(4);
        m_meta.GetStateInfos()->Add(pState);
        pState = new WQDataStateInfo;
        pState->SetID(2);
        // The excluded state has a valid ID, so its absence from the collected state IDs can only
        // come from this flag.
        pState->SetExcluded(true);
        m_meta.GetStateInfos()->Add(pState);

        // Geometry ID 2 is in two lists, and parts 8 and 3 each occur in two geometries. This
        // makes both duplicate removal and the first-match order of FindPartInfo visible.
        AddGeometry(m_meta, {1, 2}, {{8, u"first"}, {3, u"three"}});
        AddGeometry(m_meta, {2, 3}, {{8, u"second"}});
        AddGeometry(m_meta, {5}, {{9, u"nine"}, {3, u"three again"}});

        // Two scalar infos share ID 5 and section 11, so the ID list has to merge the infos and
        // the pair list has to drop one repeated pair.
        m_meta.GetScalarResultInfos()->Add(NewResult(5, {10, 11}));
        m_meta.GetScalarResultInfos()->Add(NewResult(6));
        m_meta.GetScalarResultInfos()->Add(NewResult(5, {11, 12}));
        m_meta.GetVectorResultInfos()->Add(NewResult(20));
        m_meta.GetVisibilityResultInfos()->Add(NewResult(30));
        m_meta.GetTensorResultInfos()->Add(NewResult(40));

        AddWithID<WQDataFEMModelInfo>(m_meta.GetFEMModelInfos(), 0);
        AddWithID<WQDataFEMModelInfo>(m_meta.GetFEMModelInfos(), 1);
        // The same set ID twice: the set collector, unlike the one for scalars, reports both.
        AddWithID<WQDataSetInfo>(m_meta.GetSetInfos(), 7);
        AddWithID<WQDataSetInfo>(m_meta.GetSetInfos(), 7);
        AddWithID<WQDataTransformationInfo>(m_meta.GetTransformationInfos(), 3);
        AddWithID<WQDataResultSectionInfo>(m_meta.GetResultSectionInfos(), 10);

        WQDataElementPropertyInfo* pProp = new WQDataElementPropertyInfo;
        pProp->SetID(1);
        AddWithID<WQDataElementPropertyName>(pProp->GetPropertyNames(), 0);
        m_meta.GetElementPropertyInfos()->Add(pProp);
    }

    WQDatabaseMetaData m_meta;
};

using Collector = void (WQDatabaseMetaData::*)(WQIntArray*) const;

// One ID collector, with the parameter name that its assertion is expected to show when it gets a
// null pointer. The name also labels failure messages.
struct CollectorCase
{
    const char* szParameter;
    Collector pfnCollect;
};

// IDCollectors pairs this table with its expected lists by position, so a new entry needs an
// expected list at the same place.
const CollectorCase s_aCollectors[] = {
    {"paiStateIDs", &WQDatabaseMetaData::GetStateIDs},
    {"paiFEMModelIDs", &WQDatabaseMetaData::GetFEMModelIDs},
    {"paiFEMGeometryIDs", &WQDatabaseMetaData::GetFEMGeometryIDs},
    {"paiPartIDs", &WQDatabaseMetaData::GetPartIDs},
    {"paiScalarIDs", &WQDatabaseMetaData::GetScalarInfoIDs},
    {"paiVectorIDs", &WQDatabaseMetaData::GetVectorInfoIDs},
    {"paiDisplacementIDs", &WQDatabaseMetaData::GetDisplacementInfoIDs},
    {"paiTensorIDs", &WQDatabaseMetaData::GetTensorInfoIDs},
    {"paiElementResultIDs", &WQDatabaseMetaData::GetElementResultInfoIDs},
    {"paiVisibilityIDs", &WQDatabaseMetaData::GetVisibilityInfoIDs},
    {"paiTransformationIDs", &WQDatabaseMetaData::GetTransformationIDs},
    {"paiSetIDs", &WQDatabaseMetaData::GetSetIDs},
};

}  // namespace

TEST(FEMMetadataEmpty, FreshMetadata)
{
    WQDatabaseMetaData meta;
    // The count starts at 0, so an object on the stack needs no Release. A heap object needs an
    // AddRef first, as in the lifetime test.
    EXPECT_EQ(0, meta.GetRefCount());
    EXPECT_EQ(1, meta.GetVersion());
    EXPECT_TRUE(meta.GetText1().IsNull());
    EXPECT_TRUE(meta.GetText2().IsNull());
    EXPECT_TRUE(meta.GetText3().IsNull());
    EXPECT_TRUE(meta.GetText4().IsNull());
    EXPECT_EQ(0, meta.GetAnalysisType());
    EXPECT_FALSE(meta.GetFlag());

    for (const auto& c : s_aCollectors)
    {
        // A leftover entry shows whether the collector clears the array even when it has nothing
        // to add.
        WQIntArray aiIDs = Ints({1});
        (meta.*c.pfnCollect)(&aiIDs);
        EXPECT_EQ(0, aiIDs.GetNumItems()) << c.szParameter;
        EXPECT_RVK_ASSERT((meta.*c.pfnCollect)(nullptr), c.szParameter);
    }
    EXPECT_EQ(nullptr, meta.FindPartInfo(WQIntPairKey(-1, 8)));
    EXPECT_EQ(0, meta.GetElementPropertyInfos()->GetSize());
    EXPECT_EQ(0, meta.GetResultSectionInfos()->GetSize());
}

TEST(FEMMetadataEmpty, NotCopyable)
{
    WQDatabaseMetaData meta;
    // Copying and assigning compile but fail at run time with a constant false condition.
    EXPECT_RVK_ASSERT(WQDatabaseMetaData{meta}, "0");
    WQDatabaseMetaData other;
    EXPECT_RVK_ASSERT(other = meta, "0");
}

TEST(FEMMetadataEmpty, ResultInfosByKind)
{
    WQDatabaseMetaData meta;
    const WQDatabaseMetaData& constMeta = meta;
    // Kinds run from 1 to 6, with visibility at 4, before tensor and element. The values on either
    // side, and -1, must give null and not a neighbouring array.
    const struct { int iKind; const WQDataResultInfoINPArray* pExpected; } cases[] = {
        {1, meta.GetScalarResultInfos()},       {2, meta.GetVectorResultInfos()},
        {3, meta.GetDisplacementResultInfos()}, {4, meta.GetVisibilityResultInfos()},
        {5, meta.GetTensorResultInfos()},       {6, meta.GetElementResultInfos()},
        {0, nullptr},                           {7, nullptr},
        {-1, nullptr},
    };
    for (const auto& c : cases)
    {
        const WQFEMResultType kind = static_cast<WQFEMResultType>(c.iKind);
        // Addresses are compared: both overloads must return the very array that the named getter
        // returns, not one with equal contents.
        EXPECT_EQ(c.pExpected, meta.GetResultInfos(kind)) << c.iKind;
        EXPECT_EQ(c.pExpected, constMeta.GetResultInfos(kind)) << c.iKind;
    }
}

TEST(FEMMetadataEmpty, AnalysisTypeText)
{
    // Codes 0 to 4 have a text of their own; values beyond either end fall back to "Unknown".
    const struct { int iCode; const char16_t* szText; } cases[] = {
        {0, u"Static"}, {1, u"Transient"}, {2, u"Modal"},   {3, u"Non-Linear"},
        {4, u"Other"},  {5, u"Unknown"},   {-1, u"Unknown"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(WQDatabaseMetaData::GetAnalysisTypeText(c.iCode) == WQString(c.szText)) << c.iCode;
}

TEST_F(FEMMetadata, IDCollectors)
{
    // Rows follow the order of s_aCollectors. Parts, for example, are met as 8, 3, then 8, then 9,
    // 3, and keeping first occurrences gives {8, 3, 9}. Empty rows are kinds the fixture leaves
    // unfilled.
    const std::vector<std::vector<int>> expected = {
        {4},        // states, the excluded one left out
        {0, 1},     // FEM models
        {1, 2, 3, 5},
        {8, 3, 9},  // parts over all geometries
        {5, 6},     // scalars
        {20},
        {},
        {40},
        {},
        {30},
        {3},
        {7, 7},     // sets keep duplicates
    };
    // Stops the test before it could read past the expected rows when only the table has grown.
    ASSERT_EQ(sizeof(s_aCollectors) / sizeof(s_aCollectors[0]), expected.size());
    int iCase = 0;
    for (const auto& c : s_aCollectors)
    {
        WQIntArray aiIDs = Ints({99, 98});
        (m_meta.*c.pfnCollect)(&aiIDs);
        EXPECT_EQ(expected[iCase++], Items(&aiIDs)) << c.szParameter;
    }
}

TEST_F(FEMMetadata, NullSlotsAddNoIDs)
{
    // The null slot lies between the sets 7, 7 and the new 8, so finding 8 shows that the walk
    // steps over the slot and goes on.
    m_meta.GetSetInfos()->Add(nullptr);
    AddWithID<WQDataSetInfo>(m_meta.GetSetInfos(), 8);
    m_meta.GetFEMModelInfos()->Add(nullptr);

    WQIntArray aiIDs;
    m_meta.GetSetIDs(&aiIDs);
    EXPECT_EQ((std::vector<int>{7, 7, 8}), Items(&aiIDs));
    m_meta.GetFEMModelIDs(&aiIDs);
    EXPECT_EQ((std::vector<int>{0, 1}), Items(&aiIDs));
}

TEST_F(FEMMetadata, ResultIDPairs)
{
    WQResultIDArray aPairs;
    // A pair that belongs to no result; the collector must remove it before it adds its own.
    aPairs.Append(WQResultID(1, 1));
    m_meta.GetScalarResultIDs(&aPairs);
    // The infos are 5 with {10, 11}, 6 with no sections and 5 with {11, 12}. The second (5, 11) is
    // dropped as a duplicate, so (5, 12) follows directly after (6, -1).
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 10}, {5, 11}, {6, -1}, {5, 12}}), Pairs(aPairs));

    m_meta.GetVectorResultIDs(&aPairs);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{20, -1}}), Pairs(aPairs));
    m_meta.GetDisplacementResultIDs(&aPairs);
    EXPECT_EQ(0, aPairs.GetNumItems());
    m_meta.GetTensorResultIDs(&aPairs);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{40, -1}}), Pairs(aPairs));
    m_meta.GetElementResultIDs(&aPairs);
    EXPECT_EQ(0, aPairs.GetNumItems());

    EXPECT_RVK_ASSERT(m_meta.GetScalarResultIDs(nullptr), "paResultIDs");

    // A null slot stops the walk; the pairs of the earlier infos stay.
    m_meta.GetScalarResultInfos()->SetAt(1, nullptr, true);
    // Slot 1 held result 6. Only the two pairs from slot 0 were collected before the walk stopped.
    EXPECT_RVK_ASSERT(m_meta.GetScalarResultIDs(&aPairs), "pInfo");
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5, 10}, {5, 11}}), Pairs(aPairs));
}

TEST_F(FEMMetadata, FindPartInfoByGeometryAndPart)
{
    // An empty ID list in front: it matches every geometry ID.
    WQDataFEMGeometryInfo* pAny = AddGeometry(m_meta, {}, {{8, u"any"}, {4, u"four"}});
    // The answer comes from the first geometry info in array order that both accepts the geometry
    // ID and holds the part; a matching info without the part does not end the search. For (1, 9),
    // the lists [1, 2] and the empty one accept ID 1, but neither info has part 9, so the result
    // is null.
    const struct { int iGeometry; int iPart; const char16_t* szName; } cases[] = {
        {-1, 8, u"first"},   // first geometry in array order holding part 8
        {2, 8, u"first"},
        {3, 8, u"second"},   // [1, 2] skipped
        {5, 8, u"any"},      // [5] lacks part 8, the empty list matches
        {5, 3, u"three again"},
        {7, 4, u"four"},
        {-1, 9, u"nine"},
        {1, 9, nullptr},
        {-1, 77, nullptr},
    };
    for (const auto& c : cases)
    {
        const WQDataFEMPartInfo* pInfo = m_meta.FindPartInfo(WQIntPairKey(c.iGeometry, c.iPart));
        if (!c.szName)
        {
            EXPECT_EQ(nullptr, pInfo) << c.iGeometry << "," << c.iPart;
            continue;
        }
        ASSERT_NE(nullptr, pInfo) << c.iGeometry << "," << c.iPart;
        EXPECT_TRUE(pInfo->GetName() == WQString(c.szName)) << c.iGeometry << "," << c.iPart;
    }
    const WQDatabaseMetaData& constMeta = m_meta;
    // No list names geometry 9, so only the info with the empty list can answer.
    EXPECT_EQ(pAny->GetPartInfos()->GetByID(4), constMeta.FindPartInfo(WQIntPairKey(9, 4)));

    // Part 77 exists nowhere, so the search runs on to the null slot at the end, where it asserts
    // instead of skipping.
    m_meta.GetFEMGeometryInfos()->Add(nullptr);
    EXPECT_RVK_ASSERT(m_meta.FindPartInfo(WQIntPairKey(-1, 77)), "pGeoInfo");
}

TEST_F(FEMMetadata, SortStateResultIDsByKind)
{
    WQDataResultInfo* pMoved = NewResult(9);
    m_meta.GetVisibilityResultInfos()->Add(pMoved);
    m_meta.GetVectorResultInfos()->Add(NewResult(5));  // 5 is also a scalar result
    // The fixture has two scalar infos with ID 5, hence two removals. If one stayed, 5 would
    // belong to both scalar and vector results and be refused.
    m_meta.GetScalarResultInfos()->RemoveByID(5);
    m_meta.GetScalarResultInfos()->RemoveByID(5);

    WQDataStateInfo state;
    // Repeated IDs are kept: {5, 9, 5} splits into {5, 5} for vectors and {9} for visibility.
    const WQIntArray aiMixed = Ints({5, 9, 5});
    state.SetResultIDs(&m_meta, &aiMixed);
    EXPECT_EQ((std::vector<int>{5, 5}), Items(state.GetVectorResultIDs()));
    EXPECT_EQ((std::vector<int>{9}), Items(state.GetVisibilityResultIDs()));
    for (const WQIntArray* pList : {state.GetScalarResultIDs(), state.GetDisplacementResultIDs(),
                                    state.GetTensorResultIDs(), state.GetElementResultIDs()})
    {
        // Kinds that received no ID get an empty list, not a null pointer.
        ASSERT_NE(nullptr, pList);
        EXPECT_EQ(0, pList->GetNumItems());
    }

    // Refused IDs leave the lists as they were.
    m_meta.GetTensorResultInfos()->Add(NewResult(9));
    // Result 9 is now both a visibility and a tensor result. The valid 6 comes first, so the
    // scalar list staying empty shows that nothing is stored until every ID has been sorted.
    const WQIntArray aiAmbiguous = Ints({6, 9});
    EXPECT_RVK_ASSERT(state.SetResultIDs(&m_meta, &aiAmbiguous), "iNumCat == 1");
    const WQIntArray aiUnknown = Ints({20, 12345});
    EXPECT_RVK_ASSERT(state.SetResultIDs(&m_meta, &aiUnknown), "pScl || pVec || pDis || pTns || pElm || pVis");
    EXPECT_EQ((std::vector<int>{5, 5}), Items(state.GetVectorResultIDs()));
    EXPECT_EQ((std::vector<int>{9}), Items(state.GetVisibilityResultIDs()));
    EXPECT_EQ(0, state.GetScalarResultIDs()->GetNumItems());

    EXPECT_RVK_ASSERT(state.SetResultIDs(nullptr, &aiMixed), "pDBMeta");

    // A null ID list removes all six lists, which is different from leaving them empty.
    state.SetResultIDs(&m_meta, nullptr);
    EXPECT_EQ(nullptr, state.GetScalarResultIDs());
    EXPECT_EQ(nullptr, state.GetVectorResultIDs());
    EXPECT_EQ(nullptr, state.GetDisplacementResultIDs());
    EXPECT_EQ(nullptr, state.GetTensorResultIDs());
    EXPECT_EQ(nullptr, state.GetElementResultIDs());
    EXPECT_EQ(nullptr, state.GetVisibilityResultIDs());
}

TEST_F(FEMMetadata, ClearEmptiesEveryArray)
{
    // Clear empties the arrays but keeps them, so the getters below can still be dereferenced.
    m_meta.Clear();
    EXPECT_EQ(0, m_meta.GetFEMModelInfos()->GetSize());
    EXPECT_EQ(0, m_meta.GetStateInfos()->GetSize());
    EXPECT_EQ(0, m_meta.GetFEMGeometryInfos()->GetSize());
    for (int iKind = 1; iKind <= 6; ++iKind)
        EXPECT_EQ(0, m_meta.GetResultInfos(static_cast<WQFEMResultType>(iKind))->GetSize()) << iKind;
    EXPECT_EQ(0, m_meta.GetTransformationInfos()->GetSize());
    EXPECT_EQ(0, m_meta.GetSetInfos()->GetSize());
    EXPECT_EQ(0, m_meta.GetResultSectionInfos()->GetSize());
    EXPECT_EQ(0, m_meta.GetElementPropertyInfos()->GetSize());
    EXPECT_EQ(1, m_meta.GetVersion());
    EXPECT_EQ(0, m_meta.GetAnalysisType());
    EXPECT_EQ(nullptr, m_meta.FindPartInfo(WQIntPairKey(-1, 8)));

    // Filled again after clearing, as a database does when it updates.
    AddGeometry(m_meta, {1}, {{8, u"again"}});
    ASSERT_NE(nullptr, m_meta.FindPartInfo(WQIntPairKey(1, 8)));
}

TEST(FEMMetadataLifetime, LastReleaseDeletesEveryRecord)
{
    // Checked by the leak and double-free detectors of the test build.
    WQDatabaseMetaData* pMeta = new WQDatabaseMetaData;
    // The object starts at 0, so this is its only reference and the Release at the end brings it
    // back to 0 and deletes it.
    EXPECT_EQ(1, WQRefCountClass::AddRef(pMeta));
    AddGeometry(*pMeta, {1}, {{1, u"a"}, {2, u"b"}});
    AddGeometry(*pMeta, {2}, {{1, u"c"}});
    WQDataStateInfo* pState = new WQDataStateInfo;
    pState->SetID(1);
    const WQIntArray aiIDs = Ints({3});
    // aiIDs is a local array passed to two setters, so each list must be the state's own copy or
    // destroying the state would free memory it does not own.
    pState->SetScalarResultIDs(&aiIDs);
    pState->SetTensorResultIDs(&aiIDs);
    pMeta->GetStateInfos()->Add(pState);
    for (int iKind = 1; iKind <= 6; ++iKind)
        pMeta->GetResultInfos(static_cast<WQFEMResultType>(iKind))->Add(NewResult(iKind, {1, 2}));
    // Attributes, section IDs and property names give the records nested data, so that deletion
    // has to reach below the first level.
    WQDataResultInfo* pAttributed = NewResult(50);
    pAttributed->AddAttribute(WQString(u"unit"), WQString(u"MPa"));
    pMeta->GetScalarResultInfos()->Add(pAttributed);
    WQDataElementPropertyInfo* pProp = new WQDataElementPropertyInfo;
    pProp->SetID(1);
    AddWithID<WQDataElementPropertyName>(pProp->GetPropertyNames(), 0);
    AddWithID<WQDataElementPropertyName>(pProp->GetPropertyNames(), 1);
    pMeta->GetElementPropertyInfos()->Add(pProp);
    AddWithID<WQDataFEMModelInfo>(pMeta->GetFEMModelInfos(), 0);
    AddWithID<WQDataTransformationInfo>(pMeta->GetTransformationInfos(), 0);
    AddWithID<WQDataSetInfo>(pMeta->GetSetInfos(), 0);
    AddWithID<WQDataResultSectionInfo>(pMeta->GetResultSectionInfos(), 1);

    EXPECT_EQ(0, WQRefCountClass::Release(pMeta));
}
