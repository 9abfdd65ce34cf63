/*
 * Tests the legacy property group, a reference-counted node that holds typed values by property
 * ID, a list of context integers set up by its class type, and child groups. Most tests build a
 * group on the stack, change it and read it back; those on lifetime use heap objects whose
 * DeletionTracked wrapper sets a flag on destruction. A heap group starts with no references, and
 * the parent or array it is added to takes one. Wrong arguments are expected to raise an
 * assertion, whose text is compared literally, so rewording a condition in the class breaks these
 * tests.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "WQOArray.h"
#include "WQOBaseTypes.h"
#include "WQOIDArray.h"
#include "WQOLegacyAPIProperties.h"
#include "WQOLinAlgebra.h"
#include "WQOStringArray.h"
#include "WQTestObjects.h"

namespace {

// Copies the list into a std::vector, so that a whole list can be compared, and printed on
// failure, in one EXPECT_EQ.
std::vector<int> Items(const WQIntArray& a)
{
    std::vector<int> v;
    for (int i = 0; i < a.GetNumItems(); ++i)
        v.push_back(a[i]);
    return v;
}

using TrackedGroup = DeletionTracked<WQLegacyPropertyGroupAPI>;
using TrackedObject = DeletionTracked<WQRefCountClass>;

// Makes a child that nobody holds yet; the AddGroup call it is passed to takes the first
// reference. Passing -1 leaves the ID or class type unset: SetID asserts on -1, and a group
// without an ID gets one from its parent.
WQLegacyPropertyGroupAPI* NewChild(int iID, int iClassType)
{
    WQLegacyPropertyGroupAPI* pGroup = new WQLegacyPropertyGroupAPI;
    if (iID >= 0)
        pGroup->SetID(iID);
    if (iClassType != -1)
        pGroup->SetClassType(iClassType);
    return pGroup;
}

}  // namespace

TEST(LegacyPropertyGroup, NewGroupIsEmpty)
{
    const WQLegacyPropertyGroupAPI group;
    EXPECT_EQ(-1, group.GetClassType());
    EXPECT_EQ(-1, group.GetID());
    EXPECT_TRUE(group.HasID(-1));
    EXPECT_EQ(0, group.GetNumValues());
    EXPECT_EQ(0, group.GetNumGroups());
    EXPECT_EQ(0, group.GetNumContexts());
    EXPECT_EQ(0, group.GetRefCount());
    // The unset class type is not a class.
    EXPECT_NE("", failureText([&] { group.IsValid(); }));
}

TEST(LegacyPropertyGroup, ContextCountsOfTheClassTypes)
{
    struct Case
    {
        int iClassType;
        int iNumContexts;
    };
    // Covers 100 to 129 except 106, which is not a class. User class types such as 500 give -1,
    // because their number of contexts is not fixed.
    const Case cases[] = {{100, 1}, {101, 1}, {102, 1}, {103, 1}, {104, 2}, {105, 1}, {107, 1}, {108, 3},
                          {109, 3}, {110, 4}, {111, 5}, {112, 2}, {113, 2}, {114, 1}, {115, 2}, {116, 2},
                          {117, 2}, {118, 2}, {119, 4}, {120, 1}, {121, 2}, {122, 2}, {123, 3}, {124, 3},
                          {125, 2}, {126, 3}, {127, 1}, {128, 1}, {129, 2}, {500, -1}, {12345, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.iNumContexts, WQLegacyPropertyGroupAPI::GetNumContextsForClass(c.iClassType)) << c.iClassType;
    // Takes the numbers next to the valid ranges (99, 106, 130, 499) as well as 0 and the unset
    // type -1.
    for (int iNotAClass : {-1, 0, 99, 106, 130, 499})
    {
        EXPECT_NE("", failureText([&] { WQLegacyPropertyGroupAPI::GetNumContextsForClass(iNotAClass); }))
            << iNotAClass;
    }
}

TEST(LegacyPropertyGroup, BuiltInClassContextsStartUnset)
{
    WQLegacyPropertyGroupAPI group;
    group.SetClassType(WQ_CT_SCALAR_SETTINGS);
    EXPECT_EQ(WQ_CT_SCALAR_SETTINGS, group.GetClassType());
    // Setting the class type creates its three contexts, filled with the unset marker 2147483646,
    // one below the largest 32-bit int.
    EXPECT_EQ((std::vector<int>{2147483646, 2147483646, 2147483646}), Items(group.GetContext()));
    EXPECT_FALSE(group.IsValid());
    group.SetContext(0, 1);
    group.SetContext(1, 4);
    // Two of three contexts are set, which is not enough: one unset entry makes the group invalid.
    EXPECT_FALSE(group.IsValid());
    // Zero is a real context value, not a sign for unset.
    group.SetContext(2, 0);
    EXPECT_TRUE(group.IsValid());
    EXPECT_EQ(4, group.GetContext(1));

    EXPECT_RVK_ASSERT(group.SetContext(3, 1), "(iIndex >= 0) && iIndex < m_aiContext.GetNumItems()");
    EXPECT_RVK_ASSERT(group.SetContext(-1, 1), "(iIndex >= 0) && iIndex < m_aiContext.GetNumItems()");
    WQIntArray aiTwo;
    aiTwo.Append(5);
    aiTwo.Append(6);
    // A list must have as many entries as the class has contexts; two for three is refused, and
    // the third item appended below makes it fit.
    EXPECT_RVK_ASSERT(group.SetContext(aiTwo), "m_aiContext.GetNumItems() == aiContext.GetNumItems()");
    aiTwo.Append(7);
    group.SetContext(aiTwo);
    EXPECT_EQ((std::vector<int>{5, 6, 7}), Items(group.GetContext()));
    // The argument refers to the group's own contexts, so clearing the target before reading the
    // source would lose them.
    group.SetContext(group.GetContext());  // its own list
    EXPECT_EQ((std::vector<int>{5, 6, 7}), Items(group.GetContext()));

    // A new class resets the contexts; a type that is not a class is stored before its context
    // count fails, and the contexts stay as they were.
    group.SetClassType(WQ_CT_COLOR_LEGEND_LEVEL);
    EXPECT_EQ(5, group.GetNumContexts());
    EXPECT_FALSE(group.IsValid());
    EXPECT_NE("", failureText([&] { group.SetClassType(106); }));
    EXPECT_EQ(106, group.GetClassType());
    EXPECT_EQ(5, group.GetNumContexts());
    // The type is still 106 here, below the user class base; the number of contexts can be changed
    // for user classes only.
    EXPECT_RVK_ASSERT(group.SetNumContexts(2), "GetClassType() >= WQ_CT_USER_CLASS_BASE");
}

TEST(LegacyPropertyGroup, UserClassContextsAreFreeAndNewOnesUnset)
{
    WQLegacyPropertyGroupAPI group;
    // Starts from a built-in class with contexts, to show that changing to a user class drops
    // them.
    group.SetClassType(WQ_CT_VIEW_TEXT);
    group.SetClassType(WQ_CT_USER_CLASS_BASE);
    EXPECT_EQ(0, group.GetNumContexts());
    // With no contexts there is no unset entry, so the group is already valid.
    EXPECT_TRUE(group.IsValid());

    group.SetNumContexts(2);
    EXPECT_EQ((std::vector<int>{2147483646, 2147483646}), Items(group.GetContext()));
    EXPECT_FALSE(group.IsValid());
    group.SetContext(0, 10);
    group.SetContext(1, 11);
    EXPECT_TRUE(group.IsValid());

    group.SetNumContexts(2);  // unchanged: the entries stay
    EXPECT_EQ((std::vector<int>{10, 11}), Items(group.GetContext()));
    // Growing keeps 10 and 11 and appends an unset entry, which makes the group invalid until that
    // entry is set.
    group.SetNumContexts(3);
    EXPECT_EQ((std::vector<int>{10, 11, 2147483646}), Items(group.GetContext()));
    EXPECT_FALSE(group.IsValid());
    // Shrinking cuts from the end. The unset entry goes with it, so the group is valid again.
    group.SetNumContexts(1);
    EXPECT_EQ((std::vector<int>{10}), Items(group.GetContext()));
    EXPECT_TRUE(group.IsValid());
    // Zero contexts can come from SetClassType, as above, but not from this call.
    EXPECT_RVK_ASSERT(group.SetNumContexts(0), "iNumItems > 0");
}

TEST(LegacyPropertyGroup, IdentityAndExtendedIDs)
{
    WQLegacyPropertyGroupAPI group;
    EXPECT_RVK_ASSERT(group.SetID(-1), "iID >= 0");
    group.SetID(3);
    EXPECT_EQ(3, group.GetID());
    EXPECT_TRUE(group.HasID(3));

    struct Case
    {
        int iID;
        bool bExtended;
    };
    // Tests both sides of each border: the extended IDs run from 15900 to 16000, both included,
    // and start again at 50000.
    for (const Case& c : {Case{15899, false}, Case{15900, true}, Case{16000, true}, Case{16001, false},
                          Case{49999, false}, Case{50000, true}, Case{1001, false}, Case{24007, false}})
        EXPECT_EQ(c.bExtended, WQLegacyPropertyGroupAPI::IsExtendedPropertyID(c.iID)) << c.iID;
}

TEST(LegacyPropertyGroup, ValuesByIDKeepInsertionOrder)
{
    WQLegacyPropertyGroupAPI group;
    // With true, GetValue returns the first value of the ID and appends a new one if there is
    // none. With false it appends even when the ID exists, which is how one ID gets several
    // values.
    WQPropertyValue* pFirst = group.GetValue(5, true);
    EXPECT_EQ(pFirst, group.GetValue(5, true));
    EXPECT_EQ(1, group.GetNumValues());
    WQPropertyValue* pSecond = group.GetValue(5, false);
    EXPECT_NE(pFirst, pSecond);
    EXPECT_EQ(2, group.GetNumValues());
    EXPECT_EQ(2, group.GetNumValuesWithID(5));
    EXPECT_EQ(pFirst, group.FindValue(5));
    // The second argument is the index where the search starts, so passing the last hit plus one
    // finds the next value with the same ID.
    EXPECT_EQ(0, group.FindValueIndex(5, 0));
    EXPECT_EQ(1, group.FindValueIndex(5, 1));
    EXPECT_EQ(-1, group.FindValueIndex(6, 0));
    EXPECT_EQ(nullptr, group.FindValue(6));
    EXPECT_EQ(pSecond, group.GetValueByIndex(1));

    EXPECT_RVK_ASSERT(group.GetValue(-1, false), "iPropertyID != -1");
    EXPECT_RVK_ASSERT(group.FindValueIndex(-1, 0), "iID != -1");
    EXPECT_RVK_ASSERT(group.FindValue(-2), "iID >= 0");
    EXPECT_RVK_ASSERT(group.GetValueByIndex(2), "iIndex >= 0 && iIndex < m_apValues.GetSize()");

    // A setter with bFindExisting turns the first value of the ID into its own type.
    pFirst->SetFloat(1.0f);
    // pFirst stays the same object and changes from float to int; the second value with ID 5 is
    // not touched.
    EXPECT_TRUE(group.SetInt(5, 3, true));
    EXPECT_EQ(WQ_PT_INT, pFirst->GetDataType());
    EXPECT_EQ(3, group.GetInt(5, 7));
    // The default is for a missing ID. A value that exists with another type raises an assertion
    // instead, as the next line shows.
    EXPECT_EQ(7, group.GetInt(9, 7));
    EXPECT_RVK_ASSERT(group.GetFloat(5, 0.5f), "m_dataType == WQ_PT_FLOAT");

    group.RemoveAllValues();
    EXPECT_EQ(0, group.GetNumValues());
}

TEST(LegacyPropertyGroup, TypedSettersAndGettersWithDefaults)
{
    WQLegacyPropertyGroupAPI group;
    WQMatrix4 identity;
    identity.SetIdentity();
    WQRGBAColor rgba;
    rgba.r = 1.0f;
    rgba.g = 0.0f;
    rgba.b = 1.0f;
    rgba.a = 1.0f;

    // Stores one value of each type under its own ID, 1 to 11, so the count below also proves that
    // no setter reused another's value.
    EXPECT_TRUE(group.SetInt(1, 4, true));
    EXPECT_TRUE(group.SetFloat(2, 0.5f, true));
    EXPECT_TRUE(group.SetBool(3, true, true));
    EXPECT_TRUE(group.SetVector(4, WQVector(1, 2, 3), true));
    EXPECT_TRUE(group.SetMatrix(5, identity, true));
    EXPECT_TRUE(group.SetResultID(6, WQResultID(8, 1), true));
    EXPECT_TRUE(group.SetString(7, WQString(u"title"), true));
    EXPECT_TRUE(group.SetByteColor(8, WQByteColor(1, 2, 3), true));
    // A null pointer is a legal value: the entry is created and has the pointer type.
    EXPECT_TRUE(group.SetRefPointer(9, nullptr, true));
    EXPECT_TRUE(group.SetRGBAColor(10, rgba, true));
    EXPECT_TRUE(group.SetPartItem(11, WQPartItem(1, 2, 3, 4, 5, 6), true));
    EXPECT_EQ(11, group.GetNumValues());

    // The defaults passed here differ from the stored values, so a lookup that missed its ID would
    // show up.
    EXPECT_EQ(4, group.GetInt(1, 0));
    EXPECT_EQ(0.5f, group.GetFloat(2, 0.0f));
    EXPECT_TRUE(group.GetBool(3, false));
    EXPECT_EQ(3.0, group.GetVector(4, WQVector(0, 0, 0)).z);
    EXPECT_TRUE(group.GetMatrix(5, WQMatrix4(0.0)).IsIdentity());
    EXPECT_TRUE(group.GetResultID(6, WQResultID()) == WQResultID(8, 1));
    EXPECT_TRUE(group.GetString(7, WQString(u"none")) == WQString(u"title"));
    EXPECT_TRUE(group.GetByteColor(8, WQByteColor(0, 0, 0)) == WQByteColor(1, 2, 3));
    EXPECT_EQ(WQ_PT_REF_POINTER, group.FindValue(9)->GetDataType());
    EXPECT_TRUE(group.FindValue(10)->GetRGBAColor() == rgba);
    EXPECT_TRUE(group.GetPartItem(11, WQPartItem()) == WQPartItem(1, 2, 3, 4, 5, 6));

    // Defaults for IDs the group does not hold.
    EXPECT_EQ(-0.5f, group.GetFloat(99, -0.5f));
    EXPECT_FALSE(group.GetBool(99, false));
    EXPECT_EQ(7.0, group.GetVector(99, WQVector(7, 7, 7)).x);
    EXPECT_TRUE(group.GetMatrix(99, identity).IsIdentity());
    EXPECT_TRUE(group.GetResultID(99, WQResultID(1, 2)) == WQResultID(1, 2));
    EXPECT_TRUE(group.GetString(99, WQString(u"none")) == WQString(u"none"));
    EXPECT_TRUE(group.GetByteColor(99, WQByteColor(9, 9, 9)) == WQByteColor(9, 9, 9));
    EXPECT_TRUE(group.GetPartItem(99, WQPartItem()) == WQPartItem());
}

TEST(LegacyPropertyGroup, FloatColourBecomesBytes)
{
    WQLegacyPropertyGroupAPI group;
    const float afColor[3] = {1.0f, 0.5f, 0.0f};
    EXPECT_TRUE(group.SetByteColor(4, afColor, true));
    // Components are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and is stored as 127.
    EXPECT_TRUE(group.GetByteColor(4, WQByteColor(0, 0, 0)) == WQByteColor(255, 127, 0));

    const float afTooBright[3] = {0.0f, 1.01f, 0.0f};
    // Each component has its own range check, so the assertion text shows which one was out of
    // range: here the second, below the first.
    EXPECT_RVK_ASSERT(group.SetByteColor(4, afTooBright, true), "(pfColor[1] >= 0.0f) && (pfColor[1] <= 1.0f)");
    const float afNegative[3] = {-0.1f, 0.0f, 0.0f};
    EXPECT_RVK_ASSERT(group.SetByteColor(4, afNegative, true), "(pfColor[0] >= 0.0f) && (pfColor[0] <= 1.0f)");
    // The cast selects the overload that takes a float pointer.
    EXPECT_RVK_ASSERT(group.SetByteColor(4, static_cast<const float*>(nullptr), true), "pfColor");
}

TEST(LegacyPropertyGroup, MultiValuedProperties)
{
    WQLegacyPropertyGroupAPI group;
    // Adding from a null list is refused with false, whereas reading into a null list, further
    // down, asserts.
    EXPECT_FALSE(group.AddIntValues(5, nullptr));
    EXPECT_FALSE(group.AddStringValues(5, nullptr));
    EXPECT_FALSE(group.AddResultIDValues(5, nullptr));

    group.SetInt(5, 3, false);
    // Ints and result IDs may share a property ID, because each can be read as the other.
    group.SetResultID(5, WQResultID(4, 1), false);
    group.SetString(6, WQString(u"other ID"), false);
    WQIntArray aiMore;
    aiMore.Append(5);
    EXPECT_TRUE(group.AddIntValues(5, &aiMore));
    EXPECT_EQ(4, group.GetNumValues());

    WQIntArray aiValues;
    aiValues.Append(99);  // emptied first
    EXPECT_TRUE(group.GetIntValues(5, &aiValues));
    // The result ID (4, 1) contributes its first number, 4; the string under ID 6 is skipped.
    EXPECT_EQ((std::vector<int>{3, 4, 5}), Items(aiValues));

    WQResultIDArray aIDs;
    EXPECT_TRUE(group.GetResultIDValues(5, &aIDs));
    ASSERT_EQ(3, aIDs.GetNumItems());
    // An int read as a result ID becomes the first number, with -1 as the second.
    EXPECT_TRUE(aIDs.Get(0) == WQResultID(3, -1));
    EXPECT_TRUE(aIDs.Get(1) == WQResultID(4, 1));
    EXPECT_TRUE(aIDs.Get(2) == WQResultID(5, -1));

    // A value of another type ends the scan; what was collected stays.
    WQLegacyPropertyGroupAPI mixed;
    mixed.SetInt(5, 3, false);
    mixed.SetFloat(5, 1.0f, false);
    mixed.SetInt(5, 5, false);
    // The scan takes 3, meets the float and returns false, so the 5 behind it is not reached.
    EXPECT_FALSE(mixed.GetIntValues(5, &aiValues));
    EXPECT_EQ((std::vector<int>{3}), Items(aiValues));
    EXPECT_FALSE(mixed.GetResultIDValues(5, &aIDs));
    EXPECT_EQ(1, aIDs.GetNumItems());
    // An ID without values is no failure: the call returns true and empties the list, which still
    // held the 3.
    EXPECT_TRUE(mixed.GetIntValues(77, &aiValues));
    EXPECT_EQ(0, aiValues.GetNumItems());
    EXPECT_RVK_ASSERT(mixed.GetIntValues(5, nullptr), "paiValues");
    EXPECT_RVK_ASSERT(mixed.GetResultIDValues(5, nullptr), "paValues");

    WQStringArray asNames;
    asNames.Append(WQString(u"a"));
    asNames.Append(WQString(u"b"));
    WQResultIDArray aAdd;
    aAdd.Append(WQResultID(1, 2));
    WQLegacyPropertyGroupAPI lists;
    EXPECT_TRUE(lists.AddStringValues(8, &asNames));
    EXPECT_TRUE(lists.AddResultIDValues(9, &aAdd));
    // Two strings and one result ID, appended in the order of the calls, so they sit at indices 0,
    // 1 and 2.
    ASSERT_EQ(3, lists.GetNumValues());
    EXPECT_TRUE(lists.GetValueByIndex(1)->GetString() == WQString(u"b"));
    EXPECT_TRUE(lists.GetValueByIndex(2)->GetResultID() == WQResultID(1, 2));
}

TEST(LegacyPropertyGroup, DestroyingAGroupReleasesValuesAndChildren)
{
    bool bObjectDeleted = false;
    bool bChildDeleted = false;
    TrackedObject* pObject = new TrackedObject(&bObjectDeleted);
    TrackedGroup* pChild = new TrackedGroup(&bChildDeleted);
    WQLegacyPropertyGroupAPI* pGroup = new WQLegacyPropertyGroupAPI;
    // Makes the test the sole holder, so that the Release below destroys the group.
    pGroup->AddRef();
    pGroup->SetRefPointer(1402, pObject, true);
    pGroup->SetString(1001, WQString(u"view"), true);
    EXPECT_TRUE(pGroup->AddGroup(pChild));
    // The parent holds one reference on the child, and the pointer value one on the object; no
    // others exist.
    EXPECT_EQ(1, pChild->GetRefCount());
    EXPECT_EQ(1, pObject->GetRefCount());
    // The count drops to 0 and the group is deleted, giving up both references. pObject and pChild
    // are dangling from here on.
    WQRefCountClass::Release(pGroup);
    EXPECT_TRUE(bObjectDeleted);
    EXPECT_TRUE(bChildDeleted);
}

TEST(LegacyPropertyGroup, ChildGroupIDsAndLookups)
{
    WQLegacyPropertyGroupAPI parent;
    EXPECT_EQ(0, parent.GetNextFreeGroupID());
    WQLegacyPropertyGroupAPI* pFirst = NewChild(-1, WQ_CT_PART_ATTRIBUTES);
    EXPECT_TRUE(parent.AddGroup(pFirst));
    EXPECT_EQ(0, pFirst->GetID());
    EXPECT_EQ(1, pFirst->GetRefCount());
    EXPECT_TRUE(parent.AddGroup(NewChild(4, WQ_CT_CUTPLANE)));
    WQLegacyPropertyGroupAPI* pNext = NewChild(-1, WQ_CT_PART_ATTRIBUTES);
    EXPECT_TRUE(parent.AddGroup(pNext));
    // The new ID is the highest one in use plus one: after 0 and 4 it is 5, and the gap between
    // them is not filled.
    EXPECT_EQ(5, pNext->GetID());
    EXPECT_TRUE(parent.AddGroup(NewChild(2, WQ_CT_PART_ATTRIBUTES)));
    EXPECT_EQ(4, parent.GetNumGroups());
    // Adding ID 2 does not move the next free ID, since 5 is still the highest.
    EXPECT_EQ(6, parent.GetNextFreeGroupID());

    // -1 means "do not care" for the ID or the type, but not for both at once.
    EXPECT_RVK_ASSERT(parent.FindGroupIndex(-1, -1, 0), "iID != -1 || iGroupType != -1");
    EXPECT_EQ(0, parent.FindGroupIndex(-1, WQ_CT_PART_ATTRIBUTES, 0));
    // The children are, by index, 0: ID 0, 1: ID 4 (the cutplane), 2: ID 5 and 3: ID 2. Starting
    // at 1 skips the cutplane and finds index 2.
    EXPECT_EQ(2, parent.FindGroupIndex(-1, WQ_CT_PART_ATTRIBUTES, 1));
    EXPECT_EQ(3, parent.FindGroupIndex(-1, WQ_CT_PART_ATTRIBUTES, 3));
    EXPECT_EQ(1, parent.FindGroupIndex(4, -1, 0));
    // If both are given, both must match: ID 4 exists but has another class.
    EXPECT_EQ(-1, parent.FindGroupIndex(4, WQ_CT_PART_ATTRIBUTES, 0));
    EXPECT_EQ(3, parent.FindGroupIndex(2, WQ_CT_PART_ATTRIBUTES, 0));
    EXPECT_EQ(-1, parent.FindGroupIndex(-1, WQ_CT_LIGHTING, 0));
    EXPECT_EQ(pNext, parent.GetGroup(2));
    EXPECT_RVK_ASSERT(parent.GetGroup(4), "iIndex >= 0 && iIndex < m_papGroups->GetSize()");
}

TEST(LegacyPropertyGroup, RemovingChildrenReleasesThem)
{
    WQLegacyPropertyGroupAPI parent;
    bool bHeldDeleted = false;
    bool bOnlyHereDeleted = false;
    TrackedGroup* pHeld = new TrackedGroup(&bHeldDeleted);
    TrackedGroup* pOnlyHere = new TrackedGroup(&bOnlyHereDeleted);
    pHeld->SetClassType(WQ_CT_CUTPLANE);
    pOnlyHere->SetClassType(WQ_CT_CUTPLANE);
    // Without this reference the removal below would delete pHeld, and reading its count
    // afterwards would touch freed memory.
    pHeld->AddRef();  // also held by the test
    parent.AddGroup(NewChild(-1, WQ_CT_ISO_SURFACE));
    parent.AddGroup(pHeld);
    parent.AddGroup(NewChild(-1, WQ_CT_LIGHTING));
    parent.AddGroup(pOnlyHere);

    // Removes indices 1 and 3 in one call; the remaining children move up and keep their order.
    parent.RemoveGroupsOfClass(WQ_CT_CUTPLANE);
    EXPECT_TRUE(bOnlyHereDeleted);
    EXPECT_FALSE(bHeldDeleted);
    EXPECT_EQ(1, pHeld->GetRefCount());
    ASSERT_EQ(2, parent.GetNumGroups());
    EXPECT_EQ(WQ_CT_ISO_SURFACE, parent.GetGroup(0)->GetClassType());
    EXPECT_EQ(WQ_CT_LIGHTING, parent.GetGroup(1)->GetClassType());

    // The same group twice holds two references, both released again.
    EXPECT_TRUE(parent.AddGroup(pHeld));
    EXPECT_TRUE(parent.AddGroup(pHeld));
    // One reference from the test and two from the parent.
    EXPECT_EQ(3, pHeld->GetRefCount());
    EXPECT_TRUE(parent.RemoveAllGroups());
    EXPECT_EQ(0, parent.GetNumGroups());
    EXPECT_EQ(1, pHeld->GetRefCount());
    WQRefCountClass::Release(pHeld);
    EXPECT_TRUE(bHeldDeleted);
}

TEST(LegacyPropertyGroup, AGroupCannotContainItself)
{
    bool bRootDeleted = false;
    bool bChildDeleted = false;
    TrackedGroup* pRoot = new TrackedGroup(&bRootDeleted);
    TrackedGroup* pChild = new TrackedGroup(&bChildDeleted);
    WQLegacyPropertyGroupAPI* pGrandChild = new WQLegacyPropertyGroupAPI;
    // The stack holds only pointers, so this reference keeps the root alive until the final
    // Release.
    pRoot->AddRef();
    EXPECT_TRUE(pRoot->AddGroup(pChild));
    EXPECT_TRUE(pChild->AddGroup(pGrandChild));

    EXPECT_FALSE(pRoot->AddGroup(pRoot));
    // A group is refused if it already contains the receiver, at whatever depth. Such a cycle of
    // references would keep the counts above 0, and the groups would not be freed.
    EXPECT_FALSE(pChild->AddGroup(pRoot));
    EXPECT_FALSE(pGrandChild->AddGroup(pRoot));
    EXPECT_FALSE(pGrandChild->AddGroup(pChild));
    EXPECT_EQ(-1, pRoot->GetID());  // a refused group gets no ID
    // A refused call leaves the reference counts unchanged too.
    EXPECT_EQ(1, pRoot->GetRefCount());
    EXPECT_EQ(1, pChild->GetRefCount());
    EXPECT_EQ(0, pGrandChild->GetNumGroups());
    EXPECT_RVK_ASSERT(pRoot->AddGroup(nullptr), "pGroup");

    // Without a cycle, the last release frees the whole tree (LeakSanitizer checks the rest).
    WQRefCountClass::Release(pRoot);
    EXPECT_TRUE(bRootDeleted);
    EXPECT_TRUE(bChildDeleted);
}

TEST(LegacyPropertyGroup, PropertyArraysCheckIDsAndOwnership)
{
    WQPropertyValueIPArray aValues;
    // The array refuses a value without an ID and does not take it over, so the unique_ptr has to
    // free it.
    std::unique_ptr<WQPropertyValue> pNoID(new WQPropertyValue(-1));
    EXPECT_RVK_ASSERT(aValues.Add(pNoID.get()), "CheckID(pObj)");
    EXPECT_EQ(0, aValues.GetSize());
    EXPECT_EQ(0, aValues.Add(new WQPropertyValue(3)));
    EXPECT_EQ(1, aValues.Add(new WQPropertyValue(4)));
    // Find takes an ID and returns the index, here 1 for ID 4. Once ID 3 is removed, that value
    // moves to index 0, and GetAt(1) is out of range.
    EXPECT_EQ(1, aValues.Find(4));
    EXPECT_TRUE(aValues.RemoveByID(3));  // deleted by the array
    EXPECT_EQ(1, aValues.GetSize());
    EXPECT_RVK_ASSERT(aValues.GetAt(1), "nIndex >= 0 && nIndex < m_nSize");

    bool bDeleted = false;
    TrackedGroup* pGroup = new TrackedGroup(&bDeleted);
    pGroup->SetID(2);
    {
        // The inner scope ends the array's life before the check; its destructor gives up the one
        // reference on the group.
        WQPropertyGroupIPArray aGroups;
        EXPECT_EQ(0, aGroups.Add(pGroup));
        EXPECT_EQ(1, pGroup->GetRefCount());
        EXPECT_EQ(pGroup, aGroups.GetByID(2));
    }
    EXPECT_TRUE(bDeleted);
}

TEST(LegacyPropertyGroup, AssigningFromAValueOfTheReferencedGroup)
{
    // The target holds the only reference on the group that owns the source value: the copy
    // must be taken before that reference goes.
    bool bDeleted = false;
    TrackedGroup* pGroup = new TrackedGroup(&bDeleted);
    pGroup->SetString(1, WQString(u"kept"), true);
    WQPropertyValue holder(2);
    holder.SetRefPointer(pGroup);
    // The source value lives inside the group that this assignment destroys, since overwriting the
    // pointer drops the last reference.
    holder = *pGroup->GetValueByIndex(0);
    EXPECT_TRUE(bDeleted);
    // Assignment copies the ID as well: the holder was created with 2 and now has the 1 of the
    // source.
    EXPECT_EQ(1, holder.GetID());
    EXPECT_TRUE(holder.GetString() == WQString(u"kept"));
}
