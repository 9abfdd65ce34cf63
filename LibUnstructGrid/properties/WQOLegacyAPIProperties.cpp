/*
 * Keeps the settings of one result object as a typed group: a class type that fixes how many
 * context integers are needed, a list of WQPropertyValue entries in insertion order, and a list of
 * child groups that makes the whole a tree. SetClassType comes first, because it sizes the context
 * list that SetContext fills and IsValid checks. Typed setters obtain an entry from GetValue and
 * let it store the data, while typed getters look up the first entry through FindValue and fall
 * back to the caller's default. Lookups are linear scans, and one ID may occur several times.
 */
#include "WQOLegacyAPIProperties.h"

#include "WQOBaseTypes.h"
#include "WQOIDArray.h"
#include "WQOLinAlgebra.h"
#include "WQOStringArray.h"
#include "rvkAssert.h"

WQPropertyValueIPArray::WQPropertyValueIPArray() {}
WQPropertyValueIPArray::~WQPropertyValueIPArray() {}

WQPropertyGroupIPArray::WQPropertyGroupIPArray() {}
WQPropertyGroupIPArray::~WQPropertyGroupIPArray() {}

// A new group has no class, no ID and no contexts. Class type -1 is not a case of
// GetNumContextsForClass, so SetClassType has to run before IsValid may be asked. The ID may stay
// at -1 until AddGroup assigns one.
WQLegacyPropertyGroupAPI::WQLegacyPropertyGroupAPI()
    : m_iClassType(-1), m_iGroupID(-1), m_papGroups(new WQPropertyGroupIPArray)
{
    RVK_ASSERT(m_papGroups);
}

WQLegacyPropertyGroupAPI::~WQLegacyPropertyGroupAPI()
{
    // The child list is a separate heap object that belongs to this group alone; deleting it ends
    // this group's hold on its children, while a child referenced elsewhere lives on.
    delete m_papGroups;
    m_papGroups = nullptr;
    m_aiContext.Free();
    m_apValues.RemoveAll();
}

//--------------------------------------------------------------------------------------------------
// Identity, class and contexts

void WQLegacyPropertyGroupAPI::SetClassType(int iClassType)
{
    // Stored first: a type that is not a class stays stored when the count's assertion fails.
    m_iClassType = iClassType;
    // Type 108 gives three unset contexts. A user class such as 500 gives -1 here and so an empty
    // list, which SetNumContexts has to size afterwards. Setting the same type again also throws
    // away the contexts already set.
    const int iNumContexts = GetNumContextsForClass(iClassType);
    if (iNumContexts >= 0)
    {
        m_aiContext.Allocate(iNumContexts, -1, true);
        for (int i = 0; i < iNumContexts; ++i)
            m_aiContext[i] = WQ_CONTEXT_UNSET;
    }
    else
    {
        m_aiContext.Free();
    }
}

// Negative IDs are refused because -1 marks a group without an ID. Whether a sibling already uses
// the number is not checked.
void WQLegacyPropertyGroupAPI::SetID(int iID)
{
    RVK_ASSERT(iID >= 0);
    m_iGroupID = iID;
}

// A result of -1 means that the caller chooses the count, not that the type is wrong. A number
// below the user range without a case, such as 106, ends in the failure at the bottom. A new
// built-in class therefore needs a case here before SetClassType or IsValid can handle it.
int WQLegacyPropertyGroupAPI::GetNumContextsForClass(int iClassType)
{
    if (iClassType >= WQ_CT_USER_CLASS_BASE)
        return -1;
    switch (iClassType)
    {
        case 100:
        case WQ_CT_VIEW_SETTINGS:
        case WQ_CT_BACKGROUND:
        case WQ_CT_ANIMATION_CONTROL:
        case WQ_CT_NAVIGATION_SETUP:
        case WQ_CT_FRAME_SET_ATTRIBUTES:
        case WQ_CT_FRAME_GENERATOR_SETTINGS:
        case WQ_CT_MIRROR_SETTINGS:
        case WQ_CT_NAVIGATION_CUBE:
        case WQ_CT_LIGHTING:
            return 1;
        case WQ_CT_ANIMATION_FRAME:
        case WQ_CT_CLIPPING_SETTINGS:
        case WQ_CT_SET_ATTRIBUTES:
        case WQ_CT_CUTPLANE:
        case WQ_CT_ISO_SURFACE:
        case WQ_CT_PARTICLE_TRACE:
        case WQ_CT_PARTICLE_TRACE_ATTRIBUTES:
        case WQ_CT_CUT_SURFACE:
        case WQ_CT_VIEW_TEXT:
        case WQ_CT_EMBEDDED_2D_PLOT:
        case 129:
            return 2;
        case WQ_CT_SCALAR_SETTINGS:
        case WQ_CT_VECTOR_SETTINGS:
        case WQ_CT_ANNOTATION:
        case WQ_CT_PARTICLE_TRACE_METHOD:
        case WQ_CT_EMBEDDED_2D_PLOT_CURVE:
            return 3;
        case WQ_CT_COLOR_LEGEND_SETTINGS:
        case WQ_CT_PART_ATTRIBUTES:
            return 4;
        case WQ_CT_COLOR_LEGEND_LEVEL:
            return 5;
        default:
            RVK_FAIL_MSG("Not a property group class type");
    }
}

// The list is never grown here, so the class type, and for a user class the count, must be set
// before the first context.
void WQLegacyPropertyGroupAPI::SetContext(int iIndex, int iValue)
{
    RVK_ASSERT((iIndex >= 0) && iIndex < m_aiContext.GetNumItems());
    m_aiContext[iIndex] = iValue;
}

// Replaces all contexts at once; the counts must agree, because this call does not resize the
// list.
void WQLegacyPropertyGroupAPI::SetContext(const WQIntArray& aiContext)
{
    RVK_ASSERT(m_aiContext.GetNumItems() == aiContext.GetNumItems());
    // Item by item, so the group's own list may be passed back.
    for (int i = 0; i < aiContext.GetNumItems(); ++i)
        m_aiContext[i] = aiContext[i];
}

void WQLegacyPropertyGroupAPI::SetNumContexts(int iNumContexts)
{
    RVK_ASSERT(GetClassType() >= WQ_CT_USER_CLASS_BASE);
    const int iOldCount = m_aiContext.GetNumItems();
    // An unchanged positive count leaves the list alone. Zero is not cut short and still goes
    // through Allocate.
    if (iNumContexts == iOldCount && iNumContexts > 0)
        return;
    // The old integers are saved first, as the loop refills every slot after the new allocation.
    // Contexts 7, 9 grown to three become 7, 9, unset; cut to one, only 7 remains.
    const WQIntArray aiOld(m_aiContext);
    m_aiContext.Allocate(iNumContexts, -1, true);
    for (int i = 0; i < iNumContexts; ++i)
        m_aiContext[i] = i < iOldCount ? aiOld[i] : WQ_CONTEXT_UNSET;
}

// A built-in class must have exactly its fixed count. A user class passes with any count, even
// zero, as long as no entry is unset.
bool WQLegacyPropertyGroupAPI::IsValid() const
{
    // The range test stands first so that user classes skip the count comparison: their -1 would
    // never match a list size.
    if (m_iClassType < WQ_CT_USER_CLASS_BASE && m_aiContext.GetNumItems() != GetNumContextsForClass(m_iClassType))
        return false;
    for (int i = 0; i < m_aiContext.GetNumItems(); ++i)
    {
        if (m_aiContext[i] == WQ_CONTEXT_UNSET)
            return false;
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Values

WQPropertyValue* WQLegacyPropertyGroupAPI::GetValueByIndex(int iIndex)
{
    RVK_ASSERT(iIndex >= 0 && iIndex < m_apValues.GetSize());
    RVK_ASSERT(m_apValues[iIndex]);
    return m_apValues[iIndex];
}

const WQPropertyValue* WQLegacyPropertyGroupAPI::GetValueByIndex(int iIndex) const
{
    RVK_ASSERT(iIndex >= 0 && iIndex < m_apValues.GetSize());
    RVK_ASSERT(m_apValues[iIndex]);
    return m_apValues[iIndex];
}

// Returns the first match at or after the start index; a negative start counts as 0 and one past
// the end gives -1. To visit every value of an ID, pass the last result plus one: with IDs 5, 7, 5
// a search for 5 gives 0 from start 0, then 2 from start 1.
int WQLegacyPropertyGroupAPI::FindValueIndex(int iID, int iStartIndex) const
{
    RVK_ASSERT(iID != -1);
    for (int i = iStartIndex < 0 ? 0 : iStartIndex; i < m_apValues.GetSize(); ++i)
    {
        const WQPropertyValue* pProp = m_apValues[i];
        RVK_ASSERT(pProp);
        if (pProp->HasID(iID))
            return i;
    }
    return -1;
}

// Gives the earliest of several values with this ID, or null. The value stays the property of the
// group, so the caller must not delete it.
WQPropertyValue* WQLegacyPropertyGroupAPI::FindValue(int iID)
{
    RVK_ASSERT(iID >= 0);
    const int iIndex = FindValueIndex(iID, 0);
    return iIndex < 0 ? nullptr : m_apValues[iIndex];
}

const WQPropertyValue* WQLegacyPropertyGroupAPI::FindValue(int iID) const
{
    RVK_ASSERT(iID >= 0);
    const int iIndex = FindValueIndex(iID, 0);
    return iIndex < 0 ? nullptr : m_apValues[iIndex];
}

// Counts repeated IDs as well, so a result above 1 tells that FindValue and the typed getters see
// just the first of them.
int WQLegacyPropertyGroupAPI::GetNumValuesWithID(int iPropertyID) const
{
    int iCount = 0;
    for (int i = 0; i < m_apValues.GetSize(); ++i)
    {
        const WQPropertyValue* pPropValue = m_apValues[i];
        RVK_ASSERT(pPropValue);
        if (pPropValue->HasID(iPropertyID))
            ++iCount;
    }
    return iCount;
}

// With bFindExisting false a value is appended even if the ID is present, which is how
// multi-valued properties come about. A new value has type WQ_PT_UNDEFINED until a setter stores
// something in it. Null is returned only when the list does not accept the new value.
WQPropertyValue* WQLegacyPropertyGroupAPI::GetValue(int iPropertyID, bool bFindExisting)
{
    RVK_ASSERT(iPropertyID != -1);
    if (bFindExisting)
    {
        WQPropertyValue* pExisting = FindValue(iPropertyID);
        if (pExisting)
            return pExisting;
    }
    WQPropertyValue* pValue = new WQPropertyValue(iPropertyID);
    // A negative index means the list did not take the value, so it is still owned here and has to
    // be deleted.
    if (m_apValues.Add(pValue) < 0)
    {
        delete pValue;
        return nullptr;
    }
    return pValue;
}

// Pointers obtained from GetValue or FindValue must not be used after this, since the group owned
// the values.
void WQLegacyPropertyGroupAPI::RemoveAllValues()
{
    m_apValues.RemoveAll();
}

// Reserve is given a total, so the current size is added: with 10 values and 5 more to come it
// gets 15.
void WQLegacyPropertyGroupAPI::ReserveValues(int iNumMore)
{
    RVK_ASSERT(iNumMore >= 0);
    m_apValues.Reserve(m_apValues.GetSize() + iNumMore);
}

// The pattern of the typed setters: GetValue finds or creates the entry, and the entry stores data
// and type together. An existing value of another type therefore changes its type instead of being
// refused. The result is false only when GetValue had no entry to offer.
bool WQLegacyPropertyGroupAPI::SetInt(int iPropertyID, int iValue, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetInt(iValue);
}

bool WQLegacyPropertyGroupAPI::SetFloat(int iPropertyID, float fValue, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetFloat(fValue);
}

bool WQLegacyPropertyGroupAPI::SetBool(int iPropertyID, bool bValue, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetBool(bValue);
}

bool WQLegacyPropertyGroupAPI::SetVector(int iPropertyID, const WQVector& vValue, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetVector(vValue);
}

bool WQLegacyPropertyGroupAPI::SetMatrix(int iPropertyID, const WQMatrix4& mValue, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetMatrix(mValue);
}

bool WQLegacyPropertyGroupAPI::SetResultID(int iPropertyID, const WQResultID& resultID, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetResultID(resultID);
}

bool WQLegacyPropertyGroupAPI::SetString(int iPropertyID, const WQString& sValue, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetString(sValue);
}

bool WQLegacyPropertyGroupAPI::SetByteColor(int iPropertyID, const WQByteColor& color, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetByteColor(color);
}

// Turns three floats into bytes and passes them to the overload above. Truncation makes 0.5 become
// 127, not 128, and only 1.0 reaches 255. The range assertions come before the casts because a
// product outside 0 .. 255 does not fit an unsigned char; a NaN fails them too.
bool WQLegacyPropertyGroupAPI::SetByteColor(int iPropertyID, const float* pfColor, bool bFindExisting)
{
    RVK_ASSERT(pfColor);
    RVK_ASSERT((pfColor[0] >= 0.0f) && (pfColor[0] <= 1.0f));
    RVK_ASSERT((pfColor[1] >= 0.0f) && (pfColor[1] <= 1.0f));
    RVK_ASSERT((pfColor[2] >= 0.0f) && (pfColor[2] <= 1.0f));
    const WQByteColor color(static_cast<unsigned char>(pfColor[0] * 255.0f),
                            static_cast<unsigned char>(pfColor[1] * 255.0f),
                            static_cast<unsigned char>(pfColor[2] * 255.0f));
    return SetByteColor(iPropertyID, color, bFindExisting);
}

// The stored value takes its own reference on the object, so the caller keeps and later releases
// its own. If no entry can be made, no reference is added.
bool WQLegacyPropertyGroupAPI::SetRefPointer(int iPropertyID, WQRefCountClass* pObject, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetRefPointer(pObject);
}

bool WQLegacyPropertyGroupAPI::SetRGBAColor(int iPropertyID, const WQRGBAColor& color, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetRGBAColor(color);
}

bool WQLegacyPropertyGroupAPI::SetPartItem(int iPropertyID, const WQPartItem& partItem, bool bFindExisting)
{
    WQPropertyValue* pValue = GetValue(iPropertyID, bFindExisting);
    return pValue && pValue->SetPartItem(partItem);
}

// Passing false to SetInt is essential: with true each element would overwrite the first value of
// this ID. Values already present stay, so a second call appends again. A null list gives false
// and an empty one true; after a failure the elements added so far remain.
bool WQLegacyPropertyGroupAPI::AddIntValues(int iPropertyID, const WQIntArray* paiValues)
{
    if (!paiValues)
        return false;
    for (int i = 0; i < paiValues->GetNumItems(); ++i)
    {
        if (!SetInt(iPropertyID, (*paiValues)[i], false))
            return false;
    }
    return true;
}

// Follows the same rules as AddIntValues, including the partial result after a failure.
bool WQLegacyPropertyGroupAPI::AddStringValues(int iPropertyID, const WQStringArray* pasValues)
{
    if (!pasValues)
        return false;
    for (int i = 0; i < pasValues->GetNumItems(); ++i)
    {
        if (!SetString(iPropertyID, pasValues->Get(i), false))
            return false;
    }
    return true;
}

bool WQLegacyPropertyGroupAPI::AddResultIDValues(int iPropertyID, const WQResultIDArray* paValues)
{
    if (!paValues)
        return false;
    for (int i = 0; i < paValues->GetNumItems(); ++i)
    {
        if (!SetResultID(iPropertyID, paValues->Get(i), false))
            return false;
    }
    return true;
}

// The output is emptied first, so finding no match gives true with an empty list. Result IDs are
// reduced to their iResultID: an int 4 followed by a result ID (7, 2) yields 4, 7. When a type
// does not fit, the output keeps what was collected before it.
bool WQLegacyPropertyGroupAPI::GetIntValues(int iPropertyID, WQIntArray* paiValues) const
{
    RVK_ASSERT(paiValues);
    paiValues->Free();
    for (int i = 0; i < m_apValues.GetSize(); ++i)
    {
        const WQPropertyValue* pValue = m_apValues[i];
        if (!pValue || !pValue->HasID(iPropertyID))
            continue;
        if (pValue->GetDataType() == WQ_PT_INT)
            paiValues->Append(pValue->GetInt());
        else if (pValue->GetDataType() == WQ_PT_RESULT_ID)
            paiValues->Append(pValue->GetResultID().iResultID);
        else
            return false;
    }
    return true;
}

// The counterpart of GetIntValues: a plain int 4 becomes the result ID (4, -1), since an int
// carries no section. Order, emptying and the partial output on false are the same.
bool WQLegacyPropertyGroupAPI::GetResultIDValues(int iPropertyID, WQResultIDArray* paValues) const
{
    RVK_ASSERT(paValues);
    paValues->Free();
    for (int i = 0; i < m_apValues.GetSize(); ++i)
    {
        const WQPropertyValue* pValue = m_apValues[i];
        if (!pValue || !pValue->HasID(iPropertyID))
            continue;
        if (pValue->GetDataType() == WQ_PT_RESULT_ID)
            paValues->Append(pValue->GetResultID());
        else if (pValue->GetDataType() == WQ_PT_INT)
            paValues->Append(WQResultID(pValue->GetInt(), -1));
        else
            return false;
    }
    return true;
}

// The default covers a missing ID only. A value that exists with another type is not converted but
// fails the assertion in the value's own getter; this holds for the typed getters below as well.
int WQLegacyPropertyGroupAPI::GetInt(int iPropertyID, int iDefault) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetInt() : iDefault;
}

float WQLegacyPropertyGroupAPI::GetFloat(int iPropertyID, float fDefault) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetFloat() : fDefault;
}

bool WQLegacyPropertyGroupAPI::GetBool(int iPropertyID, bool bDefault) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetBool() : bDefault;
}

WQVector WQLegacyPropertyGroupAPI::GetVector(int iPropertyID, const WQVector& vDefault) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetVector() : vDefault;
}

WQMatrix4 WQLegacyPropertyGroupAPI::GetMatrix(int iPropertyID, const WQMatrix4& mDefault) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetMatrix() : mDefault;
}

WQResultID WQLegacyPropertyGroupAPI::GetResultID(int iPropertyID, const WQResultID& defaultID) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetResultID() : defaultID;
}

WQString WQLegacyPropertyGroupAPI::GetString(int iPropertyID, const WQString& sDefault) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetString() : sDefault;
}

WQByteColor WQLegacyPropertyGroupAPI::GetByteColor(int iPropertyID, const WQByteColor& defaultColor) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetByteColor() : defaultColor;
}

WQPartItem WQLegacyPropertyGroupAPI::GetPartItem(int iPropertyID, const WQPartItem& defaultItem) const
{
    const WQPropertyValue* pValue = FindValue(iPropertyID);
    return pValue ? pValue->GetPartItem() : defaultItem;
}

//--------------------------------------------------------------------------------------------------
// Child groups

bool WQLegacyPropertyGroupAPI::Contains(const WQLegacyPropertyGroupAPI* pGroup) const
{
    // Searches the whole tree below this group, depth first; the group itself does not count as
    // contained. The recursion ends because AddGroup refuses links that would close a cycle.
    for (int i = 0; i < m_papGroups->GetSize(); ++i)
    {
        const WQLegacyPropertyGroupAPI* pChild = (*m_papGroups)[i];
        if (pChild && (pChild == pGroup || pChild->Contains(pGroup)))
            return true;
    }
    return false;
}

bool WQLegacyPropertyGroupAPI::AddGroup(WQLegacyPropertyGroupAPI* pGroup)
{
    RVK_ASSERT(pGroup);
    // A cycle of references would keep every group in it alive for ever.
    if (pGroup == this || pGroup->Contains(this))
        return false;
    // An ID the child already has is kept, even if a sibling uses the same one. Otherwise it gets
    // one above the highest ID among the present children, and so must be numbered before it joins
    // the list.
    if (pGroup->GetID() < 0)
        pGroup->SetID(GetNextFreeGroupID());
    return m_papGroups->Add(pGroup) >= 0;
}

WQLegacyPropertyGroupAPI* WQLegacyPropertyGroupAPI::GetGroup(int iIndex)
{
    RVK_ASSERT(iIndex >= 0 && iIndex < m_papGroups->GetSize());
    RVK_ASSERT((*m_papGroups)[iIndex]);
    return (*m_papGroups)[iIndex];
}

const WQLegacyPropertyGroupAPI* WQLegacyPropertyGroupAPI::GetGroup(int iIndex) const
{
    RVK_ASSERT(iIndex >= 0 && iIndex < m_papGroups->GetSize());
    RVK_ASSERT((*m_papGroups)[iIndex]);
    return (*m_papGroups)[iIndex];
}

// Looks at direct children only, and both criteria must hold when both are given. As -1 stands for
// "any", at least one real criterion is required. Further matches are found by starting at the
// last result plus one.
int WQLegacyPropertyGroupAPI::FindGroupIndex(int iID, int iGroupType, int iStartIndex) const
{
    RVK_ASSERT(iID != -1 || iGroupType != -1);
    for (int i = iStartIndex < 0 ? 0 : iStartIndex; i < m_papGroups->GetSize(); ++i)
    {
        const WQLegacyPropertyGroupAPI* pGroup = (*m_papGroups)[i];
        RVK_ASSERT(pGroup);
        if (iID != -1 && pGroup->GetID() != iID)
            continue;
        if (iGroupType != -1 && pGroup->GetClassType() != iGroupType)
            continue;
        return i;
    }
    return -1;
}

// Runs from the end to the front, so that removing an entry does not move those still to be
// visited; going forward, the second of two neighbouring matches would be skipped. Groups deeper
// in the tree are left alone.
void WQLegacyPropertyGroupAPI::RemoveGroupsOfClass(int iClassType)
{
    for (int i = m_papGroups->GetSize() - 1; i >= 0; --i)
    {
        const WQLegacyPropertyGroupAPI* pGroup = (*m_papGroups)[i];
        if (pGroup && pGroup->GetClassType() == iClassType)
            m_papGroups->RemoveAt(i, 1, true);
    }
}

// The result is true in every case, also when there was nothing to remove. Pointers from GetGroup
// carry no reference and may be dangling afterwards.
bool WQLegacyPropertyGroupAPI::RemoveAllGroups()
{
    m_papGroups->RemoveAll();
    return true;
}

// One above the highest child ID, so gaps are not filled: IDs 0 and 5 give 6, and no children
// gives 0. Once the child with the highest ID is removed, its number can be given out again.
int WQLegacyPropertyGroupAPI::GetNextFreeGroupID() const
{
    int iMaxID = -1;
    for (int i = 0; i < m_papGroups->GetSize(); ++i)
    {
        const WQLegacyPropertyGroupAPI* pGroup = (*m_papGroups)[i];
        if (pGroup && pGroup->GetID() > iMaxID)
            iMaxID = pGroup->GetID();
    }
    return iMaxID + 1;
}

// Both ends of the lower range belong to it: 15900 and 16000 are extended, 16001 and 49999 are
// not, and from 50000 upwards every ID is.
bool WQLegacyPropertyGroupAPI::IsExtendedPropertyID(int iPropertyID)
{
    return iPropertyID >= 50000 || (iPropertyID >= 15900 && iPropertyID <= 16000);
}
