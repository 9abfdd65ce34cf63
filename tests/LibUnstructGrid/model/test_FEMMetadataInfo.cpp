/*
 * Checks the info records that describe a model and the arrays that own them. Records are value
 * objects: copying or assigning one duplicates its lists and nested records, so source and copy
 * can be destroyed separately. An array takes over a record on a successful Add, allows null
 * slots, and refuses a record whose ID is still unset; a refused record stays with the caller. The
 * part-info array also keeps a map from part ID to slot, and the last tests make sure it follows
 * each change to the slots.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQODataMetaData.h"
#include "WQOString.h"
#include "WQOStringArray.h"

namespace {

WQIntArray Ints(std::initializer_list<int> values)
{
    WQIntArray a;
    for (int v : values)
        a.Append(v);
    return a;
}

// Null is turned into an empty vector here, so the tests check for a missing list through the
// getter.
std::vector<int> Items(const WQIntArray* pa)
{
    std::vector<int> v;
    for (int i = 0; pa && i < pa->GetNumItems(); ++i)
        v.push_back((*pa)[i]);
    return v;
}

// The caller owns the record until an array has accepted it. The ID must be set before Add.
WQDataFEMPartInfo* NewPart(int iID, const char16_t* szName)
{
    WQDataFEMPartInfo* p = new WQDataFEMPartInfo;
    p->SetID(iID);
    p->SetName(WQString(szName));
    return p;
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// State info
//--------------------------------------------------------------------------------------------------

TEST(FEMMetadataStateInfo, ResultIDListsComeAndGo)
{
    WQDataStateInfo state;
    // A new state has no lists at all. Null means that none was set, which is distinct from a list
    // without entries.
    EXPECT_EQ(nullptr, state.GetScalarResultIDs());
    EXPECT_EQ(nullptr, state.GetVectorResultIDs());
    EXPECT_EQ(nullptr, state.GetDisplacementResultIDs());
    EXPECT_EQ(nullptr, state.GetTensorResultIDs());
    EXPECT_EQ(nullptr, state.GetElementResultIDs());
    EXPECT_EQ(nullptr, state.GetVisibilityResultIDs());

    // Adding a single ID does not create the list; a setter has to be called first, if only with
    // an empty array.
    EXPECT_RVK_ASSERT(state.AddScalarResultID(3), "m_paiScalarResultIDs");
    EXPECT_RVK_ASSERT(state.AddVectorResultID(3), "m_paiVectorResultIDs");
    EXPECT_RVK_ASSERT(state.AddDisplacementResultID(3), "m_paiDisplacementResultIDs");
    EXPECT_RVK_ASSERT(state.AddTensorResultID(3), "m_paiTensorResultIDs");

    // Setting an empty array creates the list. The add calls then ignore an ID already present, so
    // 3, 3, 4 leaves {3, 4}.
    const WQIntArray aiEmpty;
    state.SetScalarResultIDs(&aiEmpty);
    state.AddScalarResultID(3);
    state.AddScalarResultID(3);
    state.AddScalarResultID(4);
    EXPECT_EQ((std::vector<int>{3, 4}), Items(state.GetScalarResultIDs()));

    // A setter replaces the whole list, whatever it held.
    const WQIntArray aiNew = Ints({9, 9});
    // Unlike adding, setting keeps duplicates as given.
    state.SetScalarResultIDs(&aiNew);
    EXPECT_EQ((std::vector<int>{9, 9}), Items(state.GetScalarResultIDs()));
    // Handing a list its own contents keeps it.
    state.SetScalarResultIDs(state.GetScalarResultIDs());
    // The argument was the state's own list. Deleting the old list before reading the argument
    // would have destroyed the values that were to be kept.
    EXPECT_EQ((std::vector<int>{9, 9}), Items(state.GetScalarResultIDs()));

    // Null is accepted where no list exists, and it removes one that does.
    state.SetVectorResultIDs(nullptr);
    EXPECT_EQ(nullptr, state.GetVectorResultIDs());
    state.SetScalarResultIDs(nullptr);
    EXPECT_EQ(nullptr, state.GetScalarResultIDs());
}

TEST(FEMMetadataStateInfo, CopyAndAssignmentOwnTheirLists)
{
    WQDataStateInfo source;
    source.SetID(4);
    source.SetName(WQString(u"Step 4"));
    source.SetReferenceValue(0.25);
    source.SetReferenceType(WQFEM_REFERENCE_FREQUENCY);
    const WQIntArray aiScalars = Ints({1, 2});
    source.SetScalarResultIDs(&aiScalars);
    source.SetFEMModelIDs(Ints({0, 1}));
    source.SetFEMGeometryIDs(Ints({5, 6}));

    WQDataStateInfo copy(source);
    ASSERT_NE(nullptr, copy.GetScalarResultIDs());
    // The pointers must differ: with a shared list, both destructors would delete the same memory.
    EXPECT_NE(source.GetScalarResultIDs(), copy.GetScalarResultIDs());
    EXPECT_EQ((std::vector<int>{1, 2}), Items(copy.GetScalarResultIDs()));
    // A list the source lacks stays null in the copy and does not become an empty one.
    EXPECT_EQ(nullptr, copy.GetVectorResultIDs());
    EXPECT_EQ(4, copy.GetID());
    EXPECT_TRUE(copy.GetName() == WQString(u"Step 4"));
    EXPECT_EQ(0.25, copy.GetReferenceValue());
    EXPECT_EQ(WQFEM_REFERENCE_FREQUENCY, copy.GetReferenceType());
    EXPECT_EQ((std::vector<int>{0, 1}), Items(copy.GetFEMModelIDs()));
    EXPECT_EQ((std::vector<int>{5, 6}), Items(copy.GetGeometryIDs()));

    // Assignment drops the target's lists that the source lacks.
    WQDataStateInfo target;
    // Gives the target a list that the source does not have, to show that assignment removes it
    // instead of merging.
    const WQIntArray aiVectors = Ints({8});
    target.SetVectorResultIDs(&aiVectors);
    target = source;
    EXPECT_EQ(nullptr, target.GetVectorResultIDs());
    EXPECT_EQ((std::vector<int>{1, 2}), Items(target.GetScalarResultIDs()));

    // Self-assignment must not free the lists it is about to copy from.
    target = target;
    EXPECT_EQ((std::vector<int>{1, 2}), Items(target.GetScalarResultIDs()));
}

TEST(FEMMetadataStateInfo, ReferenceTypeText)
{
    WQDataStateInfo state;
    EXPECT_EQ(WQFEM_REFERENCE_TIME, state.GetReferenceType());
    const struct { int iType; const char16_t* szText; } cases[] = {
        {0, u"Time"}, {1, u"Frequency"}, {2, u"Load case"},
    };
    for (const auto& c : cases)
    {
        state.SetReferenceType(static_cast<WQFEMReferenceType>(c.iType));
        EXPECT_TRUE(state.GetReferenceTypeText() == WQString(c.szText)) << c.iType;
    }
    // None of these values has a text. The getter answers with a null string, not with an empty
    // one or a default.
    for (int iType : {3, -1, 7})
    {
        state.SetReferenceType(static_cast<WQFEMReferenceType>(iType));
        EXPECT_TRUE(state.GetReferenceTypeText().IsNull()) << iType;
    }
}

//--------------------------------------------------------------------------------------------------
// Geometry and part infos
//--------------------------------------------------------------------------------------------------

TEST(FEMMetadataGeometryInfo, IDListMatching)
{
    WQDataFEMGeometryInfo geo;
    // A geometry info without IDs matches every ID, even -1. Once a list is set, -1 is compared
    // like any other number and is no wildcard here.
    EXPECT_TRUE(geo.HasID(5));
    EXPECT_TRUE(geo.HasID(-1));

    geo.SetIDs(Ints({2, 4}));
    EXPECT_TRUE(geo.HasID(4));
    EXPECT_FALSE(geo.HasID(3));
    EXPECT_FALSE(geo.HasID(-1));

    geo.SetIDs(Ints({1, 2, 3}));
    // SetID replaces the whole list with one entry, {1, 2, 3} becoming {7}, and also reduces the
    // allocation to a single item.
    geo.SetID(7);
    EXPECT_EQ((std::vector<int>{7}), Items(&geo.GetIDs()));
    EXPECT_EQ(1, geo.GetIDs().GetNumAllocated());

    geo.SetIDs(Ints({1, 2, 3}));
    const int iCapacity = geo.GetIDs().GetNumAllocated();
    // ClearIDs drops the entries but keeps the allocated memory, in contrast to SetID. With no
    // entries left, the info matches every ID again.
    geo.ClearIDs();
    EXPECT_EQ(0, geo.GetIDs().GetNumItems());
    EXPECT_EQ(iCapacity, geo.GetIDs().GetNumAllocated());
    EXPECT_TRUE(geo.HasID(12));

    // GetIDs hands out the member array itself, so this would assign the array to itself, which it
    // refuses. The result ID setters of a state do accept their own list.
    EXPECT_RVK_ASSERT(geo.SetIDs(geo.GetIDs()), "this != &other");
}

TEST(FEMMetadataGeometryInfo, PartIDsAreDistinctInSlotOrder)
{
    WQDataFEMGeometryInfo geo;
    geo.GetPartInfos()->Add(NewPart(3, u"a"));
    geo.GetPartInfos()->Add(nullptr);
    geo.GetPartInfos()->Add(NewPart(1, u"b"));
    geo.GetPartInfos()->Add(NewPart(3, u"c"));

    // The 42 must be cleared. Slots 3, null, 1, 3 then give {3, 1}: null is skipped and the second
    // 3 dropped.
    WQIntArray aiIDs = Ints({42});
    geo.GetPartIDs(&aiIDs);
    EXPECT_EQ((std::vector<int>{3, 1}), Items(&aiIDs));
    EXPECT_RVK_ASSERT(geo.GetPartIDs(nullptr), "paiPartIDs");
}

TEST(FEMMetadataGeometryInfo, CopyMakesOwnIndexedPartInfos)
{
    WQDataFEMGeometryInfo source;
    source.SetID(2);
    source.SetName(WQString(u"Geo"));
    source.SetText(WQString(u"second"));
    WQDataFEMPartInfo* pFirst = NewPart(10, u"Shell");
    WQRGBAColor color;
    color.r = 1.0f;
    color.g = 0.5f;
    color.b = 0.0f;
    color.a = 1.0f;
    pFirst->SetColor(color);
    pFirst->SetFlag(true);
    source.GetPartInfos()->Add(pFirst);
    // A null slot between the two parts makes the slot numbers of source and copy differ.
    source.GetPartInfos()->Add(nullptr);
    source.GetPartInfos()->Add(NewPart(20, u"Solid"));

    WQDataFEMGeometryInfo copy(source);
    EXPECT_EQ((std::vector<int>{2}), Items(&copy.GetIDs()));
    EXPECT_TRUE(copy.GetName() == WQString(u"Geo"));
    EXPECT_TRUE(copy.GetText() == WQString(u"second"));
    // Null slots are not copied.
    ASSERT_EQ(2, copy.GetPartInfos()->GetSize());
    const WQDataFEMPartInfo* pCopy = copy.GetPartInfos()->GetByID(10);
    ASSERT_NE(nullptr, pCopy);
    // The part info is a new record with equal values, so each geometry info can delete its own.
    EXPECT_NE(pFirst, pCopy);
    EXPECT_TRUE(pCopy->GetName() == WQString(u"Shell"));
    EXPECT_TRUE(pCopy->GetColor() == color);
    EXPECT_TRUE(pCopy->GetFlag());
    // Part 20 sat in slot 2 of the source and moves up to slot 1 in the copy. Slot indices
    // therefore do not carry over from a source to its copy; look parts up by ID.
    EXPECT_EQ(1, copy.GetPartInfos()->GetIndex(20));

    // Assignment replaces the target's part infos.
    WQDataFEMGeometryInfo target;
    // The target starts with an ID and a part of its own. After the assignment, part 99 must be
    // gone from the ID map as well as from the slots.
    target.SetID(9);
    target.GetPartInfos()->Add(NewPart(99, u"old"));
    target = source;
    EXPECT_EQ(nullptr, target.GetPartInfos()->GetByID(99));
    EXPECT_EQ(-1, target.GetPartInfos()->GetIndex(99));
    EXPECT_NE(nullptr, target.GetPartInfos()->GetByID(20));
}

TEST(FEMMetadataGeometryInfo, CopyRefusingAPartLeaksNothing)
{
    WQDataFEMGeometryInfo source;
    source.SetID(1);
    source.GetPartInfos()->Add(NewPart(5, u"ok"));
    WQDataFEMPartInfo* pLate = NewPart(6, u"late");
    source.GetPartInfos()->Add(pLate);
    pLate->SetID(-1);  // no longer acceptable to an info array

    // Part 5 has been copied by the time part 6 is refused, so the unfinished copy must delete
    // what it already holds. The leak checker would report it otherwise.
    EXPECT_RVK_ASSERT(WQDataFEMGeometryInfo{source}, "CheckID(pObj)");
}

TEST(FEMMetadataPartInfo, Defaults)
{
    const WQDataFEMPartInfo part;
    // The initial ID of -1 is one that the info arrays refuse, so a part needs SetID before it can
    // be added.
    EXPECT_EQ(-1, part.GetID());
    EXPECT_TRUE(part.GetName().IsNull());
    EXPECT_EQ(-1.0f, part.GetColor().r);
    EXPECT_EQ(-1.0f, part.GetColor().g);
    EXPECT_EQ(-1.0f, part.GetColor().b);
    EXPECT_EQ(-1.0f, part.GetColor().a);
    EXPECT_FALSE(part.GetFlag());
}

//--------------------------------------------------------------------------------------------------
// Result info
//--------------------------------------------------------------------------------------------------

TEST(FEMMetadataResultInfo, Defaults)
{
    const WQDataResultInfo info;
    EXPECT_EQ(-1, info.GetID());
    EXPECT_EQ(WQFEM_RESULT_SCALAR, info.GetResultType());
    EXPECT_EQ(WQFEM_RESMAPPING_UNDEFINED, info.GetResultMapping());
    EXPECT_EQ(1.0f, info.GetScaleFactor());
    EXPECT_TRUE(info.GetLoad());
    EXPECT_EQ(-1, info.GetBaseResultID());
    EXPECT_EQ(0, info.GetBaseResultType());
    EXPECT_EQ(0, info.GetDeriveOperation());
    EXPECT_EQ(-1, info.GetAuxID());
    EXPECT_TRUE(info.GetName().IsNull());
    // This text starts as an empty string, while the name starts as a null string. Code that tests
    // only IsNull treats the two differently.
    EXPECT_FALSE(info.GetText3().IsNull());
    EXPECT_EQ(0, info.GetText3().Length());
}

TEST(FEMMetadataResultInfo, NumComponents)
{
    WQDataResultInfo info;
    // Components per value of each result type. Visibility and an unknown type report 0 without an
    // assertion.
    const struct { WQFEMResultType type; int iNum; } cases[] = {
        {WQFEM_RESULT_SCALAR, 1},  {WQFEM_RESULT_VECTOR, 3},     {WQFEM_RESULT_DISPLACEMENT, 3},
        {WQFEM_RESULT_TENSOR, 6},  {WQFEM_RESULT_VISIBILITY, 0}, {static_cast<WQFEMResultType>(9), 0},
    };
    for (const auto& c : cases)
    {
        info.SetResultType(c.type);
        EXPECT_EQ(c.iNum, info.GetNumComponents()) << c.type;
    }
    // Element results have no fixed answer here and assert, so callers must sort them out before
    // asking.
    info.SetResultType(WQFEM_RESULT_ELEMENT);
    EXPECT_RVK_ASSERT(info.GetNumComponents(), "0");
}

TEST(FEMMetadataResultInfo, DerivedNameAndType)
{
    // Every case starts as a visibility result, type 4, so a 4 in the last column means the type
    // was left alone. Codes 1 to 14 in the table give scalars (1), while 15 to 18 give vectors
    // (2). Code 18 changes the type but adds no prefix to the name, and 19 and -1 change neither.
    const struct { int iOperation; const char16_t* szName; int iType; } cases[] = {
        {0, u"T", 4},
        {1, u"X T", 1},
        {4, u"All T", 1},
        {10, u"ZX T", 1},
        {11, u"vonMises T", 1},
        {14, u"3rd Principal T", 1},
        {15, u"1st Principal T", 2},
        {17, u"3rd Principal T", 2},
        {18, u"T", 2},
        {19, u"T", 4},
        {-1, u"T", 4},
    };
    for (const auto& c : cases)
    {
        WQDataResultInfo info;
        info.SetResultType(WQFEM_RESULT_VISIBILITY);
        // The operation has to be set before the two calls below, since the name prefix and the
        // new type are both taken from it. Operation 10, for example, turns "T" into "ZX T".
        info.SetDeriveOperation(c.iOperation);
        info.SetDerivedName(WQString(u"T"));
        EXPECT_TRUE(info.GetName() == WQString(c.szName)) << c.iOperation;
        info.SetResultTypeFromDeriveOperation();
        EXPECT_EQ(c.iType, info.GetResultType()) << c.iOperation;
    }
}

TEST(FEMMetadataResultInfo, AttributesKeepFirstValueInKeyOrder)
{
    WQDataResultInfo info;
    info.AddAttribute(WQString(u"b"), WQString(u"1"));
    info.AddAttribute(WQString(u"a"), WQString(u"2"));
    // The key exists already, so this call changes nothing and "b" keeps the value "1".
    info.AddAttribute(WQString(u"b"), WQString(u"3"));

    EXPECT_TRUE(info.GetAttribute(WQString(u"b")) == WQString(u"1"));
    EXPECT_TRUE(info.GetAttribute(WQString(u"a")) == WQString(u"2"));
    // An unknown key gives an empty string and no assertion.
    EXPECT_EQ(0, info.GetAttribute(WQString(u"c")).Length());

    const WQStringArray asKeys = info.GetAttributeKeys();
    // The keys come back sorted, "a" before "b", although "b" was added first.
    ASSERT_EQ(2, asKeys.GetNumItems());
    EXPECT_TRUE(asKeys.Get(0) == WQString(u"a"));
    EXPECT_TRUE(asKeys.Get(1) == WQString(u"b"));

    WQDataResultInfo copy(info);
    EXPECT_TRUE(copy.GetAttribute(WQString(u"a")) == WQString(u"2"));

    info.ClearAttributes();
    EXPECT_EQ(0, info.GetAttributeKeys().GetNumItems());
}

//--------------------------------------------------------------------------------------------------
// Other records
//--------------------------------------------------------------------------------------------------

TEST(FEMMetadataOtherInfos, CopiesHoldEqualValues)
{
    WQDataTransformationInfo trans;
    trans.SetID(3);
    *trans.GetFEMModelIDs() = Ints({1, 2});
    trans.SetFlag(true);
    const WQDataTransformationInfo transCopy(trans);
    EXPECT_EQ(3, transCopy.GetID());
    EXPECT_EQ((std::vector<int>{1, 2}), Items(transCopy.GetFEMModelIDs()));
    EXPECT_TRUE(transCopy.GetFlag());

    WQDataElementPropertyInfo prop;
    prop.SetID(1);
    prop.SetName(WQString(u"Thickness"));
    // The name record belongs to the property info once it has been added, so the test does not
    // delete it.
    WQDataElementPropertyName* pName = new WQDataElementPropertyName;
    pName->SetID(4);
    pName->SetName(WQString(u"t"));
    prop.GetPropertyNames()->Add(pName);

    WQDataElementPropertyInfo propCopy(prop);
    ASSERT_EQ(1, propCopy.GetPropertyNames()->GetSize());
    const WQDataElementPropertyName* pCopyName = propCopy.GetPropertyNames()->GetAt(0);
    // The copy must own a name record of its own, otherwise both property infos would delete the
    // same one.
    EXPECT_NE(pName, pCopyName);
    EXPECT_EQ(4, pCopyName->GetID());
    EXPECT_TRUE(pCopyName->GetName() == WQString(u"t"));

    WQDataElementPropertyInfo propTarget;
    propTarget.SetID(2);
    propTarget = prop;
    EXPECT_EQ(1, propTarget.GetID());
    EXPECT_EQ(1, propTarget.GetPropertyNames()->GetSize());
}

//--------------------------------------------------------------------------------------------------
// Info arrays
//--------------------------------------------------------------------------------------------------

TEST(FEMMetadataInfoArrays, OwnRecordsAndRefuseUnidentified)
{
    WQDataSetInfoINPArray sets;
    WQDataSetInfo* pFresh = new WQDataSetInfo;
    // The new set still has no ID. Add refuses it before taking ownership, so the array stays
    // empty and the test has to delete the record.
    EXPECT_RVK_ASSERT(sets.Add(pFresh), "CheckID(pObj)");
    EXPECT_EQ(0, sets.GetSize());
    delete pFresh;

    WQDataSetInfo* pSet = new WQDataSetInfo;
    pSet->SetID(7);
    pSet->SetName(WQString(u"Top"));
    // Null is a legal entry and takes slot 0, so pSet lands in slot 1. Find and FindByName have to
    // step over the null slot to reach it.
    EXPECT_EQ(0, sets.Add(nullptr));
    EXPECT_EQ(1, sets.Add(pSet));
    EXPECT_EQ(1, sets.Find(7));
    EXPECT_EQ(pSet, sets.GetByID(7));
    EXPECT_EQ(1, sets.FindByName(WQString(u"Top"), 0, nullptr));

    // Same record again, even with release: nothing happens.
    sets.SetAt(1, pSet, true);
    // If the call had released the record, this would read deleted memory.
    EXPECT_EQ(7, pSet->GetID());

    // Without release the replaced record is the caller's again.
    WQDataSetInfo* pOther = new WQDataSetInfo;
    pOther->SetID(8);
    sets.SetAt(1, pOther, false);
    EXPECT_EQ(pOther, sets.GetAt(1));
    delete pSet;

    // Growing adds null slots; cutting them off deletes nothing.
    EXPECT_TRUE(sets.SetSize(5, -1));
    EXPECT_EQ(nullptr, sets.GetAt(4));
    EXPECT_TRUE(sets.SetSize(2, -1));
    EXPECT_EQ(pOther, sets.GetAt(1));

    // Only slots 0 and 1 exist and 1 + 2 exceeds the size of 2. The range is refused as a whole,
    // so the record in slot 1 is still there afterwards.
    EXPECT_RVK_ASSERT(sets.RemoveAt(1, 2, true), "nIndex + nCount <= m_nSize");
    EXPECT_EQ(pOther, sets.GetAt(1));
    EXPECT_TRUE(sets.RemoveByID(8));
    // The record is gone, so a second removal by the same ID reports false.
    EXPECT_FALSE(sets.RemoveByID(8));
}

TEST(FEMMetadataInfoArrays, DestroyingNestedRecordsDeletesTheTree)
{
    // Run under the leak checker: every nested record must go with the outer array.
    WQDataFEMGeometryInfoINPArray geometries;
    // Each geometry has a null slot between two parts, and the outer array gets one at its end, so
    // deletion must cope with null on both levels.
    for (int g = 0; g < 3; ++g)
    {
        WQDataFEMGeometryInfo* pGeo = new WQDataFEMGeometryInfo;
        pGeo->SetID(g);
        pGeo->GetPartInfos()->Add(NewPart(1, u"p"));
        pGeo->GetPartInfos()->Add(nullptr);
        pGeo->GetPartInfos()->Add(NewPart(2, u"q"));
        geometries.Add(pGeo);
    }
    geometries.Add(nullptr);

    WQDataElementPropertiesINPArray properties;
    WQDataElementPropertyInfo* pProp = new WQDataElementPropertyInfo;
    pProp->SetID(1);
    for (int n = 0; n < 2; ++n)
    {
        WQDataElementPropertyName* pName = new WQDataElementPropertyName;
        pName->SetID(n);
        pProp->GetPropertyNames()->Add(pName);
    }
    properties.Add(pProp);

    // One geometry is deleted here with its parts, the others when the array is destroyed. The
    // four slots, counting the null one, become three.
    EXPECT_TRUE(geometries.RemoveByID(1));
    EXPECT_EQ(3, geometries.GetSize());
}

//--------------------------------------------------------------------------------------------------
// Part-info array index
//--------------------------------------------------------------------------------------------------

class FEMMetadataPartInfoArray : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_parts.Add(NewPart(30, u"a"));
        m_parts.Add(NewPart(10, u"b"));
        m_parts.Add(NewPart(20, u"c"));
    }

    WQDataFEMPartInfoINPArray m_parts;
};

TEST_F(FEMMetadataPartInfoArray, MapAnswersWhateverTheList)
{
    EXPECT_EQ(0, m_parts.GetIndex(30));
    EXPECT_EQ(2, m_parts.GetIndex(20));
    EXPECT_EQ(-1, m_parts.GetIndex(99));

    // Slot 2 is not listed, but the map knows part 20.
    const WQIntArray aiOnlyFirst = Ints({0});
    const WQDataFEMPartInfo* pInfo = m_parts.GetByID(20, &aiOnlyFirst);
    ASSERT_NE(nullptr, pInfo);
    EXPECT_TRUE(pInfo->GetName() == WQString(u"c"));

    // The const overload must use the map in the same way and return the same record.
    const WQDataFEMPartInfoINPArray& constParts = m_parts;
    EXPECT_EQ(pInfo, constParts.GetByID(20, &aiOnlyFirst));
    EXPECT_EQ(nullptr, m_parts.GetByID(99));

    // The map has to be emptied together with the slots, otherwise GetIndex would return slots
    // that no longer exist.
    EXPECT_TRUE(m_parts.RemoveAll());
    EXPECT_EQ(0, m_parts.GetSize());
    for (int iID : {10, 20, 30})
        EXPECT_EQ(-1, m_parts.GetIndex(iID));
}

TEST_F(FEMMetadataPartInfoArray, InsertIsRefused)
{
    WQDataFEMPartInfo* pPart = NewPart(40, u"d");
    // This array refuses every insertion with a constant false condition. Neither the slots nor
    // the map change, and the record remains the caller's to delete.
    EXPECT_RVK_ASSERT(m_parts.InsertAt(0, pPart, 1), "0");
    EXPECT_EQ(3, m_parts.GetSize());
    EXPECT_EQ(1, m_parts.GetIndex(10));
    delete pPart;

    WQDataFEMPartInfo* pFresh = new WQDataFEMPartInfo;
    EXPECT_RVK_ASSERT(m_parts.Add(pFresh), "CheckID(pObj)");
    EXPECT_EQ(3, m_parts.GetSize());
    delete pFresh;
}

// The index must follow the slots when records move, are replaced or are cut off.
TEST_F(FEMMetadataPartInfoArray, IndexStaysInStepWithTheSlots)
{
    // Removing slot 0 turns 30, 10, 20 into 10, 20. The entries behind the gap must move down as
    // well, so part 10 goes from index 1 to 0 and part 20 from 2 to 1.
    m_parts.RemoveAt(0, 1, true);
    EXPECT_EQ(-1, m_parts.GetIndex(30));
    EXPECT_EQ(nullptr, m_parts.GetByID(30));
    EXPECT_EQ(0, m_parts.GetIndex(10));
    ASSERT_NE(nullptr, m_parts.GetByID(20));
    EXPECT_TRUE(m_parts.GetByID(20)->GetName() == WQString(u"c"));

    // Replacing a record has to drop the old ID from the map as well as enter the new one.
    m_parts.SetAt(0, NewPart(11, u"e"), true);
    EXPECT_EQ(-1, m_parts.GetIndex(10));
    EXPECT_EQ(nullptr, m_parts.GetByID(10));
    EXPECT_EQ(0, m_parts.GetIndex(11));

    // Cutting off slot 1 must remove part 20 from the map; a stale entry would point past the end
    // of the array.
    EXPECT_TRUE(m_parts.SetSize(1, -1));
    EXPECT_EQ(-1, m_parts.GetIndex(20));
    EXPECT_EQ(nullptr, m_parts.GetByID(20));

    // Part 11 was the last record, so the next Add starts again at slot 0.
    EXPECT_TRUE(m_parts.RemoveByID(11));
    EXPECT_EQ(nullptr, m_parts.GetByID(11));

    m_parts.Add(NewPart(50, u"f"));
    // Slot 0 already exists, so SetAtGrow replaces part 50 here instead of adding a slot, and the
    // map must follow as it does for SetAt.
    EXPECT_TRUE(m_parts.SetAtGrow(0, NewPart(51, u"g"), true));
    EXPECT_EQ(nullptr, m_parts.GetByID(50));
    EXPECT_EQ(0, m_parts.GetIndex(51));
}

TEST_F(FEMMetadataPartInfoArray, RenumberedRecordIsFoundByItsNewID)
{
    // The ID is changed on the record and not through the array. A lookup that relied on the old
    // map entry alone would still return this record for 10 and miss it for 12.
    m_parts.GetAt(1)->SetID(12);
    EXPECT_EQ(nullptr, m_parts.GetByID(10));
    ASSERT_NE(nullptr, m_parts.GetByID(12));
    EXPECT_TRUE(m_parts.GetByID(12)->GetName() == WQString(u"b"));
}
