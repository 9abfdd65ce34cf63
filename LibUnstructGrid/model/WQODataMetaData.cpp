/*
 * Implements copying, ID lookup and ID listing for the records that describe a result database.
 * The listing methods walk the metadata's arrays in slot order and fill a caller's list, which is
 * emptied first. State infos refer to results by ID; SetResultIDs asks the metadata's six result
 * arrays which kind each ID has, so those must be filled beforehand. The part-info array pairs its
 * slots with an ID map, which is rebuilt when slots are replaced or removed. Records with raw
 * lists or nested arrays copy them deeply, so two records do not share what they own.
 */
#include "WQODataMetaData.h"

#include <new>

#include "WQOIDArray.h"

//==================================================================================================
// Part-info array
//==================================================================================================

int WQDataFEMPartInfoINPArray::Add(WQDataFEMPartInfo* pObj)
{
    // A negative index from the base counts as failure and leaves the map alone. Adding an ID a
    // second time moves its map entry to the newer slot.
    const int nIndex = Base::Add(pObj);
    if (pObj && nIndex >= 0)
        m_mapIDToIndex[pObj->GetID()] = nIndex;
    return nIndex;
}

void WQDataFEMPartInfoINPArray::SetAt(int nIndex, WQDataFEMPartInfo* pObj, bool bRelease)
{
    Base::SetAt(nIndex, pObj, bRelease);
    // The replaced record's ID may still point at this slot.
    RebuildIndexMap();
    // RebuildIndexMap lets the last slot win for a repeated ID; this lets the record just stored
    // win instead. With IDs 5, 7, 5 in slots 0 to 2, storing a new part 5 in slot 0 maps 5 to 2
    // first and then to 0.
    if (pObj)
        m_mapIDToIndex[pObj->GetID()] = nIndex;
}

bool WQDataFEMPartInfoINPArray::SetAtGrow(int nIndex, WQDataFEMPartInfo* pObj, bool bRelease)
{
    const bool bStored = Base::SetAtGrow(nIndex, pObj, bRelease);
    if (bStored)
    {
        RebuildIndexMap();
        if (pObj)
            m_mapIDToIndex[pObj->GetID()] = nIndex;
    }
    return bStored;
}

// Null means that the map cannot answer, not that no record has the ID, so both GetByID overloads
// go on to the base lookup.
WQDataFEMPartInfo* WQDataFEMPartInfoINPArray::MappedRecord(int iID) const
{
    const auto it = m_mapIDToIndex.find(iID);
    if (it == m_mapIDToIndex.end())
        return nullptr;
    const int nIndex = it->second;
    if (nIndex < 0 || nIndex >= GetSize())
        return nullptr;
    // A record's ID may have been changed after it was stored; such a slot does not answer.
    WQDataFEMPartInfo* pInfo = GetAt(nIndex);
    return (pInfo && pInfo->HasID(iID)) ? pInfo : nullptr;
}

// The base lookup covers parts renumbered after they were stored. A part added with ID -1 and then
// given ID 4 is still mapped under -1, so a search for 4 misses the map.
WQDataFEMPartInfo* WQDataFEMPartInfoINPArray::GetByID(int iID, const WQIntArray* paiInclIdx)
{
    if (WQDataFEMPartInfo* pInfo = MappedRecord(iID))
        return pInfo;
    return Base::GetByID(iID, paiInclIdx);
}

const WQDataFEMPartInfo* WQDataFEMPartInfoINPArray::GetByID(int iID, const WQIntArray* paiInclIdx) const
{
    if (const WQDataFEMPartInfo* pInfo = MappedRecord(iID))
        return pInfo;
    return Base::GetByID(iID, paiInclIdx);
}

// Reads the map alone, without the base lookup that GetByID falls back on.
int WQDataFEMPartInfoINPArray::GetIndex(int iID) const
{
    const auto it = m_mapIDToIndex.find(iID);
    return it == m_mapIDToIndex.end() ? -1 : it->second;
}

bool WQDataFEMPartInfoINPArray::RemoveByID(int iID)
{
    const int nIndex = Find(iID);
    if (nIndex < 0)
        return false;
    // Goes through this class's RemoveAt so that the map is rebuilt too.
    RemoveAt(nIndex, 1, true);
    return true;
}

void WQDataFEMPartInfoINPArray::RemoveAt(int nIndex, int nCount, bool bRelease)
{
    Base::RemoveAt(nIndex, nCount, bRelease);
    // Later slots move down: removing slot 1 of four puts the records of slots 2 and 3 into 1 and
    // 2. More than the removed entry becomes wrong, so the whole map is rebuilt.
    RebuildIndexMap();
}

bool WQDataFEMPartInfoINPArray::SetSize(int nNewSize, int nGrowBy)
{
    const bool bResult = Base::SetSize(nNewSize, nGrowBy);
    // Shrinking drops slots whose IDs must leave the map as well.
    RebuildIndexMap();
    return bResult;
}

bool WQDataFEMPartInfoINPArray::RemoveAll()
{
    Base::RemoveAll();
    m_mapIDToIndex.clear();
    return true;
}

bool WQDataFEMPartInfoINPArray::InsertAt(int, WQDataFEMPartInfo*, int)
{
    // Nothing is inserted: the call asserts, and if execution goes on it returns false.
    RVK_ASSERT(0);
    return false;
}

// Later slots win for a repeated ID, as a sequence of Add calls would leave it.
void WQDataFEMPartInfoINPArray::RebuildIndexMap()
{
    // One pass over all slots. Removing several adjacent parts through one RemoveAt call with a
    // count therefore costs one pass instead of one per part. Null slots get no entry.
    m_mapIDToIndex.clear();
    for (int i = 0; i < GetSize(); ++i)
    {
        const WQDataFEMPartInfo* pInfo = GetAt(i);
        if (pInfo)
            m_mapIDToIndex[pInfo->GetID()] = i;
    }
}

//==================================================================================================
// Part info
//==================================================================================================

WQDataFEMPartInfo::WQDataFEMPartInfo() : m_iID(-1), m_bFlag(false)
{
    m_color.r = -1.0f;
    m_color.g = -1.0f;
    m_color.b = -1.0f;
    m_color.a = -1.0f;
}

//==================================================================================================
// State info
//==================================================================================================

namespace
{

// Works on the caller's pointer by reference, so it can drop or create the list behind it. An
// empty source gives an empty list, which stays distinct from null.
void SetResultIDList(WQIntArray*& rpList, const WQIntArray* paiIDs, const char* pszField)
{
    if (!paiIDs)
    {
        delete rpList;
        rpList = nullptr;
        return;
    }
    // An existing list is refilled in place, so a pointer got from a getter survives a set with a
    // non-null source. The check below covers new (std::nothrow), which reports failure by null.
    if (!rpList)
        rpList = new (std::nothrow) WQIntArray;
    WQ_ASSERT_TEXT(rpList, pszField);
    // Handing a list its own contents changes nothing.
    if (rpList != paiIDs)
        *rpList = *paiIDs;
}

// Does not create the list. Call the matching setter with an empty array first, or SetResultIDs
// with a non-null list, which creates all six.
void AddResultIDToList(WQIntArray* pList, int iID, const char* pszField)
{
    WQ_ASSERT_TEXT(pList, pszField);
    pList->AppendUnique(iID);
}

// Null stays null, so a copied state still tells a missing list from an empty one. The caller owns
// the result.
WQIntArray* CopyList(const WQIntArray* paiSource)
{
    return paiSource ? new WQIntArray(*paiSource) : nullptr;
}

}  // namespace

WQDataStateInfo::WQDataStateInfo()
    : m_iID(-1),
      m_iAuxID(-1),
      m_bExcluded(false),
      m_dReferenceValue(0.0),
      m_referenceType(WQFEM_REFERENCE_TIME),
      m_paiScalarResultIDs(nullptr),
      m_paiVectorResultIDs(nullptr),
      m_paiDisplacementResultIDs(nullptr),
      m_paiTensorResultIDs(nullptr),
      m_paiElementResultIDs(nullptr),
      m_paiVisibilityResultIDs(nullptr)
{
}

// The list pointers start as null and are then filled with copies. Taking over the pointers of the
// other state would make both destructors delete the same lists.
WQDataStateInfo::WQDataStateInfo(const WQDataStateInfo& other)
    : m_iID(other.m_iID),
      m_iAuxID(other.m_iAuxID),
      m_bExcluded(other.m_bExcluded),
      m_sName(other.m_sName),
      m_dReferenceValue(other.m_dReferenceValue),
      m_referenceType(other.m_referenceType),
      m_paiScalarResultIDs(nullptr),
      m_paiVectorResultIDs(nullptr),
      m_paiDisplacementResultIDs(nullptr),
      m_paiTensorResultIDs(nullptr),
      m_paiElementResultIDs(nullptr),
      m_paiVisibilityResultIDs(nullptr),
      m_aiFEMModelIDs(other.m_aiFEMModelIDs),
      m_aiGeometryIDs(other.m_aiGeometryIDs)
{
    CopyResultIDLists(other);
}

WQDataStateInfo& WQDataStateInfo::operator=(const WQDataStateInfo& other)
{
    // Without this test, assigning a state to itself would delete the lists it is about to copy.
    if (this == &other)
        return *this;
    m_iID = other.m_iID;
    m_iAuxID = other.m_iAuxID;
    m_bExcluded = other.m_bExcluded;
    m_sName = other.m_sName;
    m_dReferenceValue = other.m_dReferenceValue;
    m_referenceType = other.m_referenceType;
    // CopyResultIDLists overwrites the pointers without deleting, so the old lists have to go
    // first.
    DeleteResultIDLists();
    CopyResultIDLists(other);
    m_aiFEMModelIDs = other.m_aiFEMModelIDs;
    m_aiGeometryIDs = other.m_aiGeometryIDs;
    return *this;
}

WQDataStateInfo::~WQDataStateInfo()
{
    DeleteResultIDLists();
}

void WQDataStateInfo::DeleteResultIDLists()
{
    delete m_paiScalarResultIDs;
    delete m_paiVectorResultIDs;
    delete m_paiDisplacementResultIDs;
    delete m_paiTensorResultIDs;
    delete m_paiElementResultIDs;
    delete m_paiVisibilityResultIDs;
    // The nulls matter because the object lives on after a call from operator= or SetResultIDs:
    // the getters then report no list, and a later delete does nothing.
    m_paiScalarResultIDs = nullptr;
    m_paiVectorResultIDs = nullptr;
    m_paiDisplacementResultIDs = nullptr;
    m_paiTensorResultIDs = nullptr;
    m_paiElementResultIDs = nullptr;
    m_paiVisibilityResultIDs = nullptr;
}

void WQDataStateInfo::CopyResultIDLists(const WQDataStateInfo& other)
{
    m_paiScalarResultIDs = CopyList(other.m_paiScalarResultIDs);
    m_paiVectorResultIDs = CopyList(other.m_paiVectorResultIDs);
    m_paiDisplacementResultIDs = CopyList(other.m_paiDisplacementResultIDs);
    m_paiTensorResultIDs = CopyList(other.m_paiTensorResultIDs);
    m_paiElementResultIDs = CopyList(other.m_paiElementResultIDs);
    m_paiVisibilityResultIDs = CopyList(other.m_paiVisibilityResultIDs);
}

WQString WQDataStateInfo::GetReferenceTypeText() const
{
    switch (m_referenceType)
    {
    case WQFEM_REFERENCE_TIME:
        return WQString(u"Time");
    case WQFEM_REFERENCE_FREQUENCY:
        return WQString(u"Frequency");
    case WQFEM_REFERENCE_LOADCASE:
        return WQString(u"Load case");
    // WQFEM_REFERENCE_OTHER and values outside the enum end here, without a text of their own.
    default:
        return WQString();
    }
}

void WQDataStateInfo::SetScalarResultIDs(const WQIntArray* paiIDs)
{
    SetResultIDList(m_paiScalarResultIDs, paiIDs, "m_paiScalarResultIDs");
}

void WQDataStateInfo::SetVectorResultIDs(const WQIntArray* paiIDs)
{
    SetResultIDList(m_paiVectorResultIDs, paiIDs, "m_paiVectorResultIDs");
}

void WQDataStateInfo::SetDisplacementResultIDs(const WQIntArray* paiIDs)
{
    SetResultIDList(m_paiDisplacementResultIDs, paiIDs, "m_paiDisplacementResultIDs");
}

void WQDataStateInfo::SetTensorResultIDs(const WQIntArray* paiIDs)
{
    SetResultIDList(m_paiTensorResultIDs, paiIDs, "m_paiTensorResultIDs");
}

void WQDataStateInfo::SetElementResultIDs(const WQIntArray* paiIDs)
{
    SetResultIDList(m_paiElementResultIDs, paiIDs, "m_paiElementResultIDs");
}

void WQDataStateInfo::SetVisibilityResultIDs(const WQIntArray* paiIDs)
{
    SetResultIDList(m_paiVisibilityResultIDs, paiIDs, "m_paiVisibilityResultIDs");
}

void WQDataStateInfo::AddScalarResultID(int iID)
{
    AddResultIDToList(m_paiScalarResultIDs, iID, "m_paiScalarResultIDs");
}

void WQDataStateInfo::AddVectorResultID(int iID)
{
    AddResultIDToList(m_paiVectorResultIDs, iID, "m_paiVectorResultIDs");
}

void WQDataStateInfo::AddDisplacementResultID(int iID)
{
    AddResultIDToList(m_paiDisplacementResultIDs, iID, "m_paiDisplacementResultIDs");
}

void WQDataStateInfo::AddTensorResultID(int iID)
{
    AddResultIDToList(m_paiTensorResultIDs, iID, "m_paiTensorResultIDs");
}

void WQDataStateInfo::SetResultIDs(const WQDatabaseMetaData* pDBMeta, const WQIntArray* paiResultIDs)
{
    RVK_ASSERT(pDBMeta);

    // A null list drops all six lists, while an empty one leaves six empty lists.
    if (!paiResultIDs)
    {
        DeleteResultIDLists();
        return;
    }

    // Sorted into local lists first, so a refused ID leaves the state as it was.
    WQIntArray aiScalar, aiVector, aiDisplacement, aiTensor, aiElement, aiVisibility;
    for (int i = 0; i < paiResultIDs->GetNumItems(); ++i)
    {
        const int iID = (*paiResultIDs)[i];
        // All six arrays are asked, without stopping at the first hit, so that an ID used by two
        // kinds is noticed.
        const WQDataResultInfo* pScl = pDBMeta->GetScalarResultInfos()->GetByID(iID);
        const WQDataResultInfo* pVec = pDBMeta->GetVectorResultInfos()->GetByID(iID);
        const WQDataResultInfo* pDis = pDBMeta->GetDisplacementResultInfos()->GetByID(iID);
        const WQDataResultInfo* pTns = pDBMeta->GetTensorResultInfos()->GetByID(iID);
        const WQDataResultInfo* pElm = pDBMeta->GetElementResultInfos()->GetByID(iID);
        const WQDataResultInfo* pVis = pDBMeta->GetVisibilityResultInfos()->GetByID(iID);
        RVK_ASSERT(pScl || pVec || pDis || pTns || pElm || pVis);

        const int iNumCat = (pScl ? 1 : 0) + (pVec ? 1 : 0) + (pDis ? 1 : 0) + (pTns ? 1 : 0) +
                            (pElm ? 1 : 0) + (pVis ? 1 : 0);
        // An ID known to both the vector and the tensor array gives 2 here and is refused, since
        // its kind would be ambiguous. An ID known to none has already failed the assertion above.
        RVK_ASSERT(iNumCat == 1);

        WQIntArray& aiTarget = pScl ? aiScalar
                             : pVec ? aiVector
                             : pDis ? aiDisplacement
                             : pTns ? aiTensor
                             : pElm ? aiElement
                                    : aiVisibility;
        aiTarget.Append(iID);
    }

    // Kinds without an ID get an empty list rather than null, so the AddXxx methods work
    // afterwards. Reading paiResultIDs is finished by now, so it may be one of this state's own
    // lists.
    SetScalarResultIDs(&aiScalar);
    SetVectorResultIDs(&aiVector);
    SetDisplacementResultIDs(&aiDisplacement);
    SetTensorResultIDs(&aiTensor);
    SetElementResultIDs(&aiElement);
    SetVisibilityResultIDs(&aiVisibility);
}

//==================================================================================================
// Geometry info
//==================================================================================================

WQDataFEMGeometryInfo::WQDataFEMGeometryInfo(const WQDataFEMGeometryInfo& other)
    : m_aiIDs(other.m_aiIDs), m_sName(other.m_sName), m_sText(other.m_sText)
{
    CopyPartInfos(other);
}

WQDataFEMGeometryInfo& WQDataFEMGeometryInfo::operator=(const WQDataFEMGeometryInfo& other)
{
    // In a self-assignment, RemoveAll below would otherwise empty the source as well.
    if (this == &other)
        return *this;
    m_aiIDs = other.m_aiIDs;
    m_sName = other.m_sName;
    m_sText = other.m_sText;
    m_partInfos.RemoveAll();
    CopyPartInfos(other);
    return *this;
}

// Appends to what is there, so operator= clears the array first. Null slots are left out, which
// can change slot numbers: a source of part, null, part becomes two parts in slots 0 and 1. Each
// copy passes through Add and so enters this object's own ID map.
void WQDataFEMGeometryInfo::CopyPartInfos(const WQDataFEMGeometryInfo& other)
{
    const WQDataFEMPartInfoINPArray& source = other.m_partInfos;
    for (int i = 0; i < source.GetSize(); ++i)
    {
        const WQDataFEMPartInfo* pInfo = source.GetAt(i);
        if (!pInfo)
            continue;
        WQDataFEMPartInfo* pNewInfo = new (std::nothrow) WQDataFEMPartInfo(*pInfo);
        RVK_ASSERT(pNewInfo);
        // Owned from here on, or deleted when the array refuses it.
        try
        {
            m_partInfos.Add(pNewInfo);
        }
        catch (...)
        {
            delete pNewInfo;
            throw;
        }
    }
}

bool WQDataFEMGeometryInfo::HasID(int iID) const
{
    // With IDs 3 and 8, a query for 5 fails; with no IDs at all, the same query succeeds.
    return m_aiIDs.GetNumItems() == 0 || m_aiIDs.Find(iID, 0, true) >= 0;
}

void WQDataFEMGeometryInfo::SetID(int iID)
{
    m_aiIDs.Allocate(1, -1, true);
    m_aiIDs[0] = iID;
}

// Replaces the contents of the caller's list. A part ID held by several infos is listed once, at
// its first slot.
void WQDataFEMGeometryInfo::GetPartIDs(WQIntArray* paiPartIDs) const
{
    RVK_ASSERT(paiPartIDs);
    paiPartIDs->Free();
    for (int i = 0; i < m_partInfos.GetSize(); ++i)
    {
        const WQDataFEMPartInfo* pInfo = m_partInfos.GetAt(i);
        if (pInfo)
            paiPartIDs->AppendUnique(pInfo->GetID());
    }
}

//==================================================================================================
// Result info
//==================================================================================================

namespace
{

// Name prefix per derive operation; null where none is put before the name.
const char16_t* DeriveOperationPrefix(int iOperation)
{
    // The position is the operation number, so entries cannot be reordered. Numbers 12 to 14 and
    // 15 to 17 share their texts; SetResultTypeFromDeriveOperation tells them apart as scalars and
    // vectors. Each text ends in a space to separate it from the name.
    static const char16_t* const s_apszPrefixes[] = {
        nullptr,           u"X ",   u"Y ",   u"Z ",   u"All ", u"XX ",
        u"YY ",            u"ZZ ",  u"XY ",  u"YZ ",  u"ZX ",  u"vonMises ",
        u"1st Principal ", u"2nd Principal ", u"3rd Principal ",
        u"1st Principal ", u"2nd Principal ", u"3rd Principal ",
        nullptr,
    };
    const int iNumPrefixes = static_cast<int>(sizeof(s_apszPrefixes) / sizeof(s_apszPrefixes[0]));
    // Operations outside the table are treated like 0 and 18: no prefix.
    if (iOperation < 0 || iOperation >= iNumPrefixes)
        return nullptr;
    return s_apszPrefixes[iOperation];
}

}  // namespace

WQDataResultInfo::WQDataResultInfo()
    : m_iID(-1),
      m_resultType(WQFEM_RESULT_SCALAR),
      m_iStrainType(0),
      m_resultMapping(WQFEM_RESMAPPING_UNDEFINED),
      m_fScaleFactor(1.0f),
      m_iBaseResultID(-1),
      m_iBaseResultType(0),
      m_iDeriveOperation(0),
      m_sText3(u""),
      m_bFlag(false),
      m_iAuxID(-1),
      m_bLoad(true)
{
}

int WQDataResultInfo::GetNumComponents() const
{
    switch (m_resultType)
    {
    case WQFEM_RESULT_SCALAR:
        return 1;
    case WQFEM_RESULT_VECTOR:
    case WQFEM_RESULT_DISPLACEMENT:
        return 3;
    case WQFEM_RESULT_TENSOR:
        return 6;
    case WQFEM_RESULT_ELEMENT:
        // Callers must sort out element results beforehand. Visibility results reach the default
        // and give 0.
        RVK_ASSERT(0);
        return 0;
    default:
        return 0;
    }
}

// Reads the stored operation, so SetDeriveOperation has to come first. Operation 11 with Stress
// gives vonMises Stress; operation 0 gives Stress unchanged.
void WQDataResultInfo::SetDerivedName(const WQString& sText)
{
    const char16_t* pszPrefix = DeriveOperationPrefix(m_iDeriveOperation);
    if (pszPrefix)
        m_sName = WQString(pszPrefix) + sText;
    else
        m_sName = sText;
}

// Operation 0 and numbers outside the prefix table keep the type set before, so calling this on a
// result without a derive operation changes nothing.
void WQDataResultInfo::SetResultTypeFromDeriveOperation()
{
    if (m_iDeriveOperation >= 1 && m_iDeriveOperation <= 14)
        m_resultType = WQFEM_RESULT_SCALAR;
    else if (m_iDeriveOperation >= 15 && m_iDeriveOperation <= 18)
        m_resultType = WQFEM_RESULT_VECTOR;
}

void WQDataResultInfo::AddAttribute(const WQString& sKey, const WQString& sValue)
{
    // emplace leaves an existing entry alone. Changing a value therefore takes ClearAttributes and
    // adding the attributes again.
    m_attributes.emplace(sKey, sValue);
}

const WQString& WQDataResultInfo::GetAttribute(const WQString& sKey) const
{
    // Static because the method returns a reference, which must stay valid after the return when
    // the key is missing.
    static const WQString s_sEmpty(u"");
    const auto it = m_attributes.find(sKey);
    return it == m_attributes.end() ? s_sEmpty : it->second;
}

WQStringArray WQDataResultInfo::GetAttributeKeys() const
{
    WQStringArray asKeys;
    // Keys come in the sort order of the map, not in the order they were added.
    for (const auto& attribute : m_attributes)
        asKeys.Append(attribute.first);
    return asKeys;
}

//==================================================================================================
// Element property info
//==================================================================================================

WQDataElementPropertyInfo::WQDataElementPropertyInfo(const WQDataElementPropertyInfo& other)
    : m_iID(other.m_iID), m_sName(other.m_sName)
{
    CopyPropertyNames(other);
}

WQDataElementPropertyInfo& WQDataElementPropertyInfo::operator=(const WQDataElementPropertyInfo& other)
{
    if (this == &other)
        return *this;
    m_iID = other.m_iID;
    m_sName = other.m_sName;
    m_propertyNames.RemoveAll();
    CopyPropertyNames(other);
    return *this;
}

// Same scheme as CopyPartInfos: it appends deep copies and skips null slots, so slot numbers can
// differ from the source.
void WQDataElementPropertyInfo::CopyPropertyNames(const WQDataElementPropertyInfo& other)
{
    const WQDataElementPropertyNameINPArray& source = other.m_propertyNames;
    for (int i = 0; i < source.GetSize(); ++i)
    {
        const WQDataElementPropertyName* pName = source.GetAt(i);
        if (!pName)
            continue;
        WQDataElementPropertyName* pNewName = new WQDataElementPropertyName(*pName);
        try
        {
            m_propertyNames.Add(pNewName);
        }
        catch (...)
        {
            delete pNewName;
            throw;
        }
    }
}

//==================================================================================================
// Database metadata
//==================================================================================================

WQDatabaseMetaData::WQDatabaseMetaData() : m_iVersion(1), m_iAnalysisType(0), m_bFlag(false) {}

WQDatabaseMetaData::WQDatabaseMetaData(const WQDatabaseMetaData&)
    : WQRefCountClass(), m_iVersion(1), m_iAnalysisType(0), m_bFlag(false)
{
    RVK_ASSERT(0);
}

WQDatabaseMetaData& WQDatabaseMetaData::operator=(const WQDatabaseMetaData&)
{
    RVK_ASSERT(0);
    return *this;
}

WQDatabaseMetaData::~WQDatabaseMetaData() {}

// The arrays are members and stay in place, so pointers to them remain usable, but pointers to
// records do not. A new record array has to be added here too, or its records would survive.
void WQDatabaseMetaData::Clear()
{
    m_femModelInfos.RemoveAll();
    m_stateInfos.RemoveAll();
    m_femGeometryInfos.RemoveAll();
    m_scalarResultInfos.RemoveAll();
    m_vectorResultInfos.RemoveAll();
    m_tensorResultInfos.RemoveAll();
    m_displacementResultInfos.RemoveAll();
    m_visibilityResultInfos.RemoveAll();
    m_elementResultInfos.RemoveAll();
    m_transformationInfos.RemoveAll();
    m_setInfos.RemoveAll();
    m_resultSectionInfos.RemoveAll();
    m_elementPropertyInfos.RemoveAll();
}

WQDataResultInfoINPArray* WQDatabaseMetaData::GetResultInfos(WQFEMResultType resultType)
{
    const WQDatabaseMetaData* pThis = this;
    // The cast only takes back the const added by pThis; this object itself is not const.
    return const_cast<WQDataResultInfoINPArray*>(pThis->GetResultInfos(resultType));
}

const WQDataResultInfoINPArray* WQDatabaseMetaData::GetResultInfos(WQFEMResultType resultType) const
{
    switch (resultType)
    {
    case WQFEM_RESULT_SCALAR:
        return &m_scalarResultInfos;
    case WQFEM_RESULT_VECTOR:
        return &m_vectorResultInfos;
    case WQFEM_RESULT_DISPLACEMENT:
        return &m_displacementResultInfos;
    case WQFEM_RESULT_VISIBILITY:
        return &m_visibilityResultInfos;
    case WQFEM_RESULT_TENSOR:
        return &m_tensorResultInfos;
    case WQFEM_RESULT_ELEMENT:
        return &m_elementResultInfos;
    default:
        return nullptr;
    }
}

WQDataFEMPartInfo* WQDatabaseMetaData::FindPartInfo(const WQIntPairKey& partID)
{
    const WQDatabaseMetaData* pThis = this;
    return const_cast<WQDataFEMPartInfo*>(pThis->FindPartInfo(partID));
}

// A geometry that matches but lacks the part does not end the search. For key (3, 10), an info for
// geometry 3 without part 10 is passed over, and a later info with an empty ID list, which matches
// every geometry, can still supply it.
const WQDataFEMPartInfo* WQDatabaseMetaData::FindPartInfo(const WQIntPairKey& partID) const
{
    for (int i = 0; i < m_femGeometryInfos.GetSize(); ++i)
    {
        const WQDataFEMGeometryInfo* pGeoInfo = m_femGeometryInfos.GetAt(i);
        RVK_ASSERT(pGeoInfo);
        if (partID.iFirst != -1 && !pGeoInfo->HasID(partID.iFirst))
            continue;
        if (const WQDataFEMPartInfo* pPartInfo = pGeoInfo->GetPartInfos()->GetByID(partID.iSecond))
            return pPartInfo;
    }
    return nullptr;
}

namespace
{

// Empties the list, then keeps each ID at its first occurrence: slots with IDs 4, 2, 4 give 4, 2.
// The callers check the list pointer, since it is used here at once.
template <class TARRAY>
void CollectUniqueIDs(const TARRAY& infos, WQIntArray* paiIDs)
{
    paiIDs->Free();
    for (int i = 0; i < infos.GetSize(); ++i)
    {
        const auto* pInfo = infos.GetAt(i);
        if (pInfo)
            paiIDs->AppendUnique(pInfo->GetID());
    }
}

}  // namespace

void WQDatabaseMetaData::GetStateIDs(WQIntArray* paiStateIDs) const
{
    RVK_ASSERT(paiStateIDs);
    paiStateIDs->Free();
    for (int i = 0; i < m_stateInfos.GetSize(); ++i)
    {
        const WQDataStateInfo* pInfo = m_stateInfos.GetAt(i);
        // Excluded states are the reason for a loop of its own instead of CollectUniqueIDs.
        if (pInfo && !pInfo->IsExcluded())
            paiStateIDs->AppendUnique(pInfo->GetID());
    }
}

void WQDatabaseMetaData::GetFEMModelIDs(WQIntArray* paiFEMModelIDs) const
{
    RVK_ASSERT(paiFEMModelIDs);
    CollectUniqueIDs(m_femModelInfos, paiFEMModelIDs);
}

void WQDatabaseMetaData::GetFEMGeometryIDs(WQIntArray* paiFEMGeometryIDs) const
{
    RVK_ASSERT(paiFEMGeometryIDs);
    paiFEMGeometryIDs->Free();
    for (int i = 0; i < m_femGeometryInfos.GetSize(); ++i)
    {
        const WQDataFEMGeometryInfo* pInfo = m_femGeometryInfos.GetAt(i);
        // One info can contribute several IDs. An info with an empty ID list contributes none,
        // although HasID lets it stand for every geometry.
        if (pInfo)
            paiFEMGeometryIDs->AppendUnique(pInfo->GetIDs());
    }
}

void WQDatabaseMetaData::GetPartIDs(WQIntArray* paiPartIDs) const
{
    RVK_ASSERT(paiPartIDs);
    paiPartIDs->Free();
    // Reused for each geometry info; the called GetPartIDs empties it every time. The final list
    // no longer tells which geometry a part belongs to.
    WQIntArray aiGeometryPartIDs;
    for (int i = 0; i < m_femGeometryInfos.GetSize(); ++i)
    {
        const WQDataFEMGeometryInfo* pInfo = m_femGeometryInfos.GetAt(i);
        if (!pInfo)
            continue;
        pInfo->GetPartIDs(&aiGeometryPartIDs);
        paiPartIDs->AppendUnique(aiGeometryPartIDs);
    }
}

void WQDatabaseMetaData::GetScalarInfoIDs(WQIntArray* paiScalarIDs) const
{
    RVK_ASSERT(paiScalarIDs);
    CollectUniqueIDs(m_scalarResultInfos, paiScalarIDs);
}

void WQDatabaseMetaData::GetVectorInfoIDs(WQIntArray* paiVectorIDs) const
{
    RVK_ASSERT(paiVectorIDs);
    CollectUniqueIDs(m_vectorResultInfos, paiVectorIDs);
}

void WQDatabaseMetaData::GetDisplacementInfoIDs(WQIntArray* paiDisplacementIDs) const
{
    RVK_ASSERT(paiDisplacementIDs);
    CollectUniqueIDs(m_displacementResultInfos, paiDisplacementIDs);
}

void WQDatabaseMetaData::GetTensorInfoIDs(WQIntArray* paiTensorIDs) const
{
    RVK_ASSERT(paiTensorIDs);
    CollectUniqueIDs(m_tensorResultInfos, paiTensorIDs);
}

void WQDatabaseMetaData::GetElementResultInfoIDs(WQIntArray* paiElementResultIDs) const
{
    RVK_ASSERT(paiElementResultIDs);
    CollectUniqueIDs(m_elementResultInfos, paiElementResultIDs);
}

void WQDatabaseMetaData::GetVisibilityInfoIDs(WQIntArray* paiVisibilityIDs) const
{
    RVK_ASSERT(paiVisibilityIDs);
    CollectUniqueIDs(m_visibilityResultInfos, paiVisibilityIDs);
}

void WQDatabaseMetaData::GetTransformationIDs(WQIntArray* paiTransformationIDs) const
{
    RVK_ASSERT(paiTransformationIDs);
    CollectUniqueIDs(m_transformationInfos, paiTransformationIDs);
}

void WQDatabaseMetaData::GetSetIDs(WQIntArray* paiSetIDs) const
{
    RVK_ASSERT(paiSetIDs);
    paiSetIDs->Free();
    const int iNumSets = m_setInfos.GetSize();
    if (iNumSets < 1)
        return;
    paiSetIDs->Allocate(iNumSets, -1, false);
    for (int i = 0; i < iNumSets; ++i)
    {
        const WQDataSetInfo* pInfo = m_setInfos.GetAt(i);
        // Null slots add nothing, so the list can end up shorter than the number of slots.
        if (pInfo)
            paiSetIDs->Add(pInfo->GetID());
    }
}

void WQDatabaseMetaData::GetResultIDs(const WQDataResultInfoINPArray* pInfos, WQResultIDArray* paResultIDs) const
{
    RVK_ASSERT(paResultIDs);
    paResultIDs->Free();
    for (int i = 0; i < pInfos->GetSize(); ++i)
    {
        const WQDataResultInfo* pInfo = pInfos->GetAt(i);
        // A null record is refused here, while the ID collectors above skip it.
        RVK_ASSERT(pInfo);
        const WQIntArray* paiSections = pInfo->GetSectionIDs();
        // A result 7 with sections 1 and 2 gives (7, 1) and (7, 2); a result 9 without sections
        // gives (9, -1), so it is not lost from the list.
        if (paiSections->GetNumItems() == 0)
        {
            paResultIDs->AppendUnique(WQResultID(pInfo->GetID(), -1));
            continue;
        }
        for (int k = 0; k < paiSections->GetNumItems(); ++k)
            paResultIDs->AppendUnique(WQResultID(pInfo->GetID(), (*paiSections)[k]));
    }
}

void WQDatabaseMetaData::GetScalarResultIDs(WQResultIDArray* paResultIDs) const
{
    GetResultIDs(&m_scalarResultInfos, paResultIDs);
}

void WQDatabaseMetaData::GetVectorResultIDs(WQResultIDArray* paResultIDs) const
{
    GetResultIDs(&m_vectorResultInfos, paResultIDs);
}

void WQDatabaseMetaData::GetDisplacementResultIDs(WQResultIDArray* paResultIDs) const
{
    GetResultIDs(&m_displacementResultInfos, paResultIDs);
}

void WQDatabaseMetaData::GetTensorResultIDs(WQResultIDArray* paResultIDs) const
{
    GetResultIDs(&m_tensorResultInfos, paResultIDs);
}

void WQDatabaseMetaData::GetElementResultIDs(WQResultIDArray* paResultIDs) const
{
    GetResultIDs(&m_elementResultInfos, paResultIDs);
}

WQString WQDatabaseMetaData::GetAnalysisTypeText(int iAnalysisType)
{
    switch (iAnalysisType)
    {
    case 0:
        return WQString(u"Static");
    case 1:
        return WQString(u"Transient");
    case 2:
        return WQString(u"Modal");
    case 3:
        return WQString(u"Non-Linear");
    case 4:
        return WQString(u"Other");
    // Numbers outside 0 to 4 end here, apart from the explicit Other of 4.
    default:
        return WQString(u"Unknown");
    }
}
