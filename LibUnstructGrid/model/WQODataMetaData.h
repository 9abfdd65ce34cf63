/*
 * Declares the records and arrays that let callers look up the contents of a result database by
 * ID. Records refer to each other by ID and not by pointer: a state info lists the IDs of its
 * results, FEM models and geometries, and the metadata object turns result IDs into records. Parts
 * are nested in geometry infos and property names in element property infos; the other records
 * stand directly in the metadata's arrays. When a state's result IDs are sorted, the array that
 * holds a result decides its kind. Arrays for property values, property groups, data sets and
 * states are declared as well.
 */
#pragma once

// What a result database holds, described before any of it is loaded: plain info records kept
// in owning info arrays, and the metadata object that groups those arrays. Every record is
// owned by exactly one array, so destroying or clearing the metadata deletes all records.

#include <map>

#include "WQOArray.h"
#include "WQOBaseAPI.h"
#include "WQOBaseTypes.h"
#include "WQOString.h"
#include "WQOStringArray.h"
#include "WQOTemplateIDNameArray.h"

// Pointers to these are enough until their definitions are seen. WQDatabaseMetaData is named early
// because WQDataStateInfo takes a pointer to it before the class is defined further down.
class WQDatabase;
class WQDatabaseMetaData;
class WQDataSet;
class WQDataSetManager;
class WQDataState;
class WQResultIDArray;

// Selects one of the metadata's six result arrays in GetResultInfos and the component count of a
// result. 0 is not a kind, so a zero value finds no array.
enum WQFEMResultType : int
{
    WQFEM_RESULT_SCALAR = 1,
    WQFEM_RESULT_VECTOR = 2,
    WQFEM_RESULT_DISPLACEMENT = 3,
    WQFEM_RESULT_VISIBILITY = 4,
    WQFEM_RESULT_TENSOR = 5,
    WQFEM_RESULT_ELEMENT = 6
};

// Says how a state's reference value is to be read. GetReferenceTypeText has texts for the first
// three.
enum WQFEMReferenceType : int
{
    WQFEM_REFERENCE_TIME = 0,
    WQFEM_REFERENCE_FREQUENCY = 1,
    WQFEM_REFERENCE_LOADCASE = 2,
    WQFEM_REFERENCE_OTHER = 3
};

// Tells what the values of a result are attached to. A new result info is undefined until
// SetResultMapping is called.
enum WQFEMResultMappingType : int
{
    WQFEM_RESMAPPING_NODES = 1,
    WQFEM_RESMAPPING_ELEMENTS = 2,
    WQFEM_RESMAPPING_ELEMENT_NODES = 3,
    WQFEM_RESMAPPING_ELEMENT_FACES = 4,
    WQFEM_RESMAPPING_UNDEFINED = 99
};

//==================================================================================================
// Records without nested arrays
//==================================================================================================

class WQDataFEMPartInfo
{
public:
    // The ID starts at -1, so several parts stored before their IDs are set share one entry in the
    // array's ID map.
    WQDataFEMPartInfo();

    int GetID() const { return m_iID; }
    // The array that holds the part is not told. Its map keeps the old ID until the next rebuild,
    // so set the ID before calling Add if the lookup is to go through the map.
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    // Returns a copy, while GetText and GetColor return references that last only as long as the
    // record.
    WQString GetName() const { return m_sName; }
    void SetName(WQString sName) { m_sName = sName; }
    const WQString& GetText() const { return m_sText; }
    void SetText(const WQString& sText) { m_sText = sText; }
    const WQRGBAColor& GetColor() const { return m_color; }
    void SetColor(const WQRGBAColor& color) { m_color = color; }
    bool GetFlag() const { return m_bFlag; }
    void SetFlag(bool bFlag) { m_bFlag = bFlag; }

private:
    int m_iID;
    WQString m_sName;
    WQString m_sText;
    WQRGBAColor m_color;  // all components -1: no colour given
    bool m_bFlag;
};

// One named property inside a WQDataElementPropertyInfo. It holds no raw pointers, so
// CopyPropertyNames can rely on its implicit copy constructor.
class WQDataElementPropertyName
{
public:
    WQDataElementPropertyName() : m_iID(-1) {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }

private:
    int m_iID;
    WQString m_sName;
};

//==================================================================================================
// Info arrays of the nested records
//==================================================================================================

// Keeps an index from part ID to slot besides the slots; every operation that moves, replaces or
// removes part infos keeps the index in step, and a lookup checks the slot it is sent to.
class WQDataFEMPartInfoINPArray : public WQTemplateINPArray_NRP<WQDataFEMPartInfo*>
{
    using Base = WQTemplateINPArray_NRP<WQDataFEMPartInfo*>;

public:
    WQDataFEMPartInfoINPArray() {}
    ~WQDataFEMPartInfoINPArray() override {}

    // Passes on the slot number from the base; a negative number means the record was not stored.
    int Add(WQDataFEMPartInfo* pObj);
    // After SetAt or a successful SetAtGrow, the record just stored is the one mapped for its ID,
    // even if a later slot holds the same ID.
    void SetAt(int nIndex, WQDataFEMPartInfo* pObj, bool bRelease);
    bool SetAtGrow(int nIndex, WQDataFEMPartInfo* pObj, bool bRelease);

    // A mapped ID answers from its slot, whatever the list; other IDs are scanned.
    WQDataFEMPartInfo* GetByID(int iID, const WQIntArray* paiInclIdx = nullptr);
    const WQDataFEMPartInfo* GetByID(int iID, const WQIntArray* paiInclIdx = nullptr) const;
    // Gives -1 when the map has no entry for the ID.
    int GetIndex(int iID) const;

    // False when no part is found for the ID. Of several parts with the same ID, one is removed
    // per call.
    bool RemoveByID(int iID);
    // Slot numbers noted before the call no longer fit the parts behind the removed ones.
    void RemoveAt(int nIndex, int nCount, bool bRelease);
    bool SetSize(int nNewSize, int nGrowBy);
    bool RemoveAll();

    // Inserting would shift the indexed slots; not supported.
    bool InsertAt(int nIndex, WQDataFEMPartInfo* pObj, int nCount = 1);

private:
    // The two building blocks of the index: MappedRecord checks an entry against its slot, and
    // RebuildIndexMap derives all entries afresh from the slots.
    WQDataFEMPartInfo* MappedRecord(int iID) const;
    void RebuildIndexMap();

    // Can be derived from the slots at any time, so the slots decide when both disagree. Repeated
    // IDs share one entry, and null slots have none.
    std::map<int, int> m_mapIDToIndex;
};

// Relies on the template's own lookup, without the ID map of the part-info array.
class WQDataElementPropertyNameINPArray : public WQTemplateINPArray_NRP<WQDataElementPropertyName*>
{
public:
    WQDataElementPropertyNameINPArray() {}
    ~WQDataElementPropertyNameINPArray() override {}
};

//==================================================================================================
// Records
//==================================================================================================

class WQDataFEMModelInfo
{
public:
    // Disabled at first, so SetEnabled has to be called for each model that is wanted.
    WQDataFEMModelInfo() : m_iID(-1), m_bEnabled(false) {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }

private:
    int m_iID;
    WQString m_sName;
    bool m_bEnabled;  // a model of a state is built only when its info is enabled
};

// One state with its reference value and the IDs of the results, FEM models and geometries that
// belong to it. The six result lists are owned through raw pointers, so copying, assignment and
// destruction are written out; a new list kind has to be added to the constructors and to both
// list helpers.
class WQDataStateInfo
{
public:
    WQDataStateInfo();
    WQDataStateInfo(const WQDataStateInfo& other);
    WQDataStateInfo& operator=(const WQDataStateInfo& other);
    ~WQDataStateInfo();

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    int GetAuxID() const { return m_iAuxID; }
    void SetAuxID(int iAuxID) { m_iAuxID = iAuxID; }
    // Excluded states keep their place in the info array; GetStateIDs leaves them out.
    bool IsExcluded() const { return m_bExcluded; }
    void SetExcluded(bool bExcluded) { m_bExcluded = bExcluded; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    // Read together with the reference type: 2.0 may be a time or a frequency.
    double GetReferenceValue() const { return m_dReferenceValue; }
    void SetReferenceValue(double dValue) { m_dReferenceValue = dValue; }
    WQFEMReferenceType GetReferenceType() const { return m_referenceType; }
    void SetReferenceType(WQFEMReferenceType referenceType) { m_referenceType = referenceType; }
    WQString GetReferenceTypeText() const;

    // Result-ID lists by kind; null means the state has no list of that kind.
    const WQIntArray* GetScalarResultIDs() const { return m_paiScalarResultIDs; }
    // The state keeps ownership of these lists. Pointers to them become invalid when the state is
    // assigned to or destroyed, or when the list is set to null.
    const WQIntArray* GetVectorResultIDs() const { return m_paiVectorResultIDs; }
    const WQIntArray* GetDisplacementResultIDs() const { return m_paiDisplacementResultIDs; }
    const WQIntArray* GetTensorResultIDs() const { return m_paiTensorResultIDs; }
    const WQIntArray* GetElementResultIDs() const { return m_paiElementResultIDs; }
    const WQIntArray* GetVisibilityResultIDs() const { return m_paiVisibilityResultIDs; }

    // Null deletes the list; otherwise the list (created when missing) becomes a copy.
    void SetScalarResultIDs(const WQIntArray* paiIDs);
    void SetVectorResultIDs(const WQIntArray* paiIDs);
    void SetDisplacementResultIDs(const WQIntArray* paiIDs);
    void SetTensorResultIDs(const WQIntArray* paiIDs);
    void SetElementResultIDs(const WQIntArray* paiIDs);
    void SetVisibilityResultIDs(const WQIntArray* paiIDs);

    // The list must exist; an ID already listed is not added again.
    void AddScalarResultID(int iID);
    // Element and visibility IDs have no such method; they come in through their setters or
    // SetResultIDs.
    void AddVectorResultID(int iID);
    void AddDisplacementResultID(int iID);
    void AddTensorResultID(int iID);

    // Sorts a mixed list of result IDs into the six lists by the kind the metadata gives each.
    void SetResultIDs(const WQDatabaseMetaData* pDBMeta, const WQIntArray* paiResultIDs);

    // Item i of the geometry IDs is the geometry of FEM model i.
    WQIntArray* GetFEMModelIDs() { return &m_aiFEMModelIDs; }
    const WQIntArray* GetFEMModelIDs() const { return &m_aiFEMModelIDs; }
    WQIntArray* GetGeometryIDs() { return &m_aiGeometryIDs; }
    const WQIntArray* GetGeometryIDs() const { return &m_aiGeometryIDs; }
    // Call together with SetFEMGeometryIDs, because the two lists are matched by position. Models
    // 1 and 2 with geometries 5 and 5 share one geometry.
    void SetFEMModelIDs(const WQIntArray& aiFEMModelIDs) { m_aiFEMModelIDs = aiFEMModelIDs; }
    void SetFEMGeometryIDs(const WQIntArray& aiFEMGeometryIDs) { m_aiGeometryIDs = aiFEMGeometryIDs; }

private:
    // Assignment calls these in this order, since the copy overwrites the six pointers without
    // deleting what they held.
    void DeleteResultIDLists();
    void CopyResultIDLists(const WQDataStateInfo& other);

    int m_iID;
    int m_iAuxID;
    bool m_bExcluded;
    WQString m_sName;
    double m_dReferenceValue;
    WQFEMReferenceType m_referenceType;
    // The six result lists are owned pointers, each null or a list that belongs to this state
    // alone.
    WQIntArray* m_paiScalarResultIDs;
    WQIntArray* m_paiVectorResultIDs;
    WQIntArray* m_paiDisplacementResultIDs;
    WQIntArray* m_paiTensorResultIDs;
    WQIntArray* m_paiElementResultIDs;
    WQIntArray* m_paiVisibilityResultIDs;
    WQIntArray m_aiFEMModelIDs;
    WQIntArray m_aiGeometryIDs;
};

// Name, text and parts for one geometry, for several or for all, depending on the ID list. The
// nested array owns the part infos, so the destructor has nothing to do and copies have to clone
// them.
class WQDataFEMGeometryInfo
{
public:
    WQDataFEMGeometryInfo() {}
    WQDataFEMGeometryInfo(const WQDataFEMGeometryInfo& other);
    WQDataFEMGeometryInfo& operator=(const WQDataFEMGeometryInfo& other);
    ~WQDataFEMGeometryInfo() {}

    // An empty ID list describes every geometry.
    bool HasID(int iID) const;
    // An empty list means all geometries here, so a loop over the IDs alone would miss such an
    // info; ask HasID instead.
    const WQIntArray& GetIDs() const { return m_aiIDs; }
    // Narrows the info to a single geometry.
    void SetID(int iID);
    void SetIDs(const WQIntArray& aiIDs) { m_aiIDs = aiIDs; }
    // Widens the info rather than switching it off: without IDs, HasID is true for every ID.
    void ClearIDs() { m_aiIDs.SetNumItems(0); }

    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    const WQString& GetText() const { return m_sText; }
    void SetText(const WQString& sText) { m_sText = sText; }

    // Add and remove parts through this array, since its own methods keep the ID map up to date.
    WQDataFEMPartInfoINPArray* GetPartInfos() { return &m_partInfos; }
    const WQDataFEMPartInfoINPArray* GetPartInfos() const { return &m_partInfos; }
    void GetPartIDs(WQIntArray* paiPartIDs) const;

private:
    void CopyPartInfos(const WQDataFEMGeometryInfo& other);

    WQIntArray m_aiIDs;
    WQString m_sName;
    WQString m_sText;
    WQDataFEMPartInfoINPArray m_partInfos;
};

// Describes one result: its kind, where its values sit, which sections and FEM models it covers,
// and, for a derived result, the base result and the operation applied to it.
class WQDataResultInfo
{
public:
    WQDataResultInfo();

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    const WQString& GetText() const { return m_sText; }
    void SetText(const WQString& sText) { m_sText = sText; }
    WQFEMResultType GetResultType() const { return m_resultType; }
    // Changes this field only. The info stays in the metadata array it was put in, and
    // WQDataStateInfo::SetResultIDs goes by the array.
    void SetResultType(WQFEMResultType resultType) { m_resultType = resultType; }
    int GetStrainType() const { return m_iStrainType; }
    void SetStrainType(int iStrainType) { m_iStrainType = iStrainType; }
    WQFEMResultMappingType GetResultMapping() const { return m_resultMapping; }
    void SetResultMapping(WQFEMResultMappingType mapping) { m_resultMapping = mapping; }
    // Filled directly through the pointer. Each section becomes one (result ID, section ID) pair
    // in the metadata's result ID lists.
    WQIntArray* GetSectionIDs() { return &m_aiSectionIDs; }
    const WQIntArray* GetSectionIDs() const { return &m_aiSectionIDs; }
    WQIntArray* GetFEMModelIDs() { return &m_aiFEMModelIDs; }
    const WQIntArray* GetFEMModelIDs() const { return &m_aiFEMModelIDs; }
    float GetScaleFactor() const { return m_fScaleFactor; }
    void SetScaleFactor(float fScaleFactor) { m_fScaleFactor = fScaleFactor; }
    const WQString& GetText2() const { return m_sText2; }
    void SetText2(const WQString& sText) { m_sText2 = sText; }
    int GetBaseResultID() const { return m_iBaseResultID; }
    void SetBaseResultID(int iID) { m_iBaseResultID = iID; }
    // A plain int that starts at 0, a number no WQFEMResultType has.
    int GetBaseResultType() const { return m_iBaseResultType; }
    void SetBaseResultType(int iType) { m_iBaseResultType = iType; }
    int GetDeriveOperation() const { return m_iDeriveOperation; }
    // Stores the number only. Call SetDerivedName and SetResultTypeFromDeriveOperation afterwards
    // to bring name and kind in line.
    void SetDeriveOperation(int iOperation) { m_iDeriveOperation = iOperation; }
    const WQString& GetText3() const { return m_sText3; }
    void SetText3(const WQString& sText) { m_sText3 = sText; }
    bool GetFlag() const { return m_bFlag; }
    void SetFlag(bool bFlag) { m_bFlag = bFlag; }
    int GetAuxID() const { return m_iAuxID; }
    void SetAuxID(int iAuxID) { m_iAuxID = iAuxID; }
    bool GetLoad() const { return m_bLoad; }
    void SetLoad(bool bLoad) { m_bLoad = bLoad; }

    // Gives 1 for scalars, 3 for vectors and displacements and 6 for tensors. It is not to be
    // asked of element results, which assert.
    int GetNumComponents() const;
    // The name becomes the derive operation's prefix followed by sText.
    void SetDerivedName(const WQString& sText);
    // Operations 1 to 14 give a scalar and 15 to 18 a vector.
    void SetResultTypeFromDeriveOperation();

    // An existing key keeps its value.
    void AddAttribute(const WQString& sKey, const WQString& sValue);
    // The reference is good until ClearAttributes or the end of the record; a missing key gives a
    // shared string instead.
    const WQString& GetAttribute(const WQString& sKey) const;
    WQStringArray GetAttributeKeys() const;
    void ClearAttributes() { m_attributes.clear(); }

private:
    int m_iID;
    WQString m_sName;
    WQString m_sText;
    WQFEMResultType m_resultType;
    int m_iStrainType;
    WQFEMResultMappingType m_resultMapping;
    WQIntArray m_aiSectionIDs;   // empty: no sections (section ID -1 only)
    WQIntArray m_aiFEMModelIDs;  // empty: every FEM model
    float m_fScaleFactor;
    WQString m_sText2;
    int m_iBaseResultID;
    int m_iBaseResultType;
    int m_iDeriveOperation;
    WQString m_sText3;
    bool m_bFlag;
    int m_iAuxID;
    bool m_bLoad;
    std::map<WQString, WQString> m_attributes;
};

// The transformation itself is not held here, just its ID, name, flag and the FEM models it
// applies to.
class WQDataTransformationInfo
{
public:
    WQDataTransformationInfo() : m_iID(-1), m_bFlag(false) {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    WQIntArray* GetFEMModelIDs() { return &m_aiFEMModelIDs; }
    const WQIntArray* GetFEMModelIDs() const { return &m_aiFEMModelIDs; }
    bool GetFlag() const { return m_bFlag; }
    void SetFlag(bool bFlag) { m_bFlag = bFlag; }

private:
    int m_iID;
    WQString m_sName;
    WQIntArray m_aiFEMModelIDs;  // empty: every FEM model
    bool m_bFlag;
};

// Holds what identifies a set; its members are not part of the record.
class WQDataSetInfo
{
public:
    WQDataSetInfo() : m_iID(-1), m_iType(0) {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    const WQString& GetText() const { return m_sText; }
    void SetText(const WQString& sText) { m_sText = sText; }
    int GetType() const { return m_iType; }
    void SetType(int iType) { m_iType = iType; }

private:
    int m_iID;
    WQString m_sName;
    WQString m_sText;
    int m_iType;
};

// Pairs an ID with a name and has no links to results of its own.
class WQDataResultSectionInfo
{
public:
    WQDataResultSectionInfo() : m_iID(-1) {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }

private:
    int m_iID;
    WQString m_sName;
};

// A group of element properties with its list of property names. The names are owned by the nested
// array, so copies clone them and the destructor is empty.
class WQDataElementPropertyInfo
{
public:
    WQDataElementPropertyInfo() : m_iID(-1) {}
    WQDataElementPropertyInfo(const WQDataElementPropertyInfo& other);
    WQDataElementPropertyInfo& operator=(const WQDataElementPropertyInfo& other);
    ~WQDataElementPropertyInfo() {}

    int GetID() const { return m_iID; }
    void SetID(int iID) { m_iID = iID; }
    bool HasID(int iID) const { return m_iID == iID; }
    WQString GetName() const { return m_sName; }
    void SetName(const WQString& sName) { m_sName = sName; }
    WQDataElementPropertyNameINPArray* GetPropertyNames() { return &m_propertyNames; }
    const WQDataElementPropertyNameINPArray* GetPropertyNames() const { return &m_propertyNames; }

private:
    // Appends, so the target array has to be empty beforehand; the copy constructor starts that
    // way and operator= clears it.
    void CopyPropertyNames(const WQDataElementPropertyInfo& other);

    int m_iID;
    WQString m_sName;
    WQDataElementPropertyNameINPArray m_propertyNames;
};

//==================================================================================================
// Info arrays of the metadata
//==================================================================================================

class WQDataFEMModelInfoINPArray : public WQTemplateINPArray_NRP<WQDataFEMModelInfo*>
{
public:
    WQDataFEMModelInfoINPArray() {}
    ~WQDataFEMModelInfoINPArray() override {}
};

// Deleting a state info also deletes its six result ID lists.
class WQDataStateInfoINPArray : public WQTemplateINPArray_NRP<WQDataStateInfo*>
{
public:
    WQDataStateInfoINPArray() {}
    ~WQDataStateInfoINPArray() override {}
};

// Deleting a geometry info takes its part infos with it.
class WQDataFEMGeometryInfoINPArray : public WQTemplateINPArray_NRP<WQDataFEMGeometryInfo*>
{
public:
    WQDataFEMGeometryInfoINPArray() {}
    ~WQDataFEMGeometryInfoINPArray() override {}
};

// One array type serves all six result kinds; the metadata member it is stored as tells them
// apart.
class WQDataResultInfoINPArray : public WQTemplateINPArray_NRP<WQDataResultInfo*>
{
public:
    WQDataResultInfoINPArray() {}
    ~WQDataResultInfoINPArray() override {}
};

class WQDataTransformationInfoINPArray : public WQTemplateINPArray_NRP<WQDataTransformationInfo*>
{
public:
    WQDataTransformationInfoINPArray() {}
    ~WQDataTransformationInfoINPArray() override {}
};

class WQDataSetInfoINPArray : public WQTemplateINPArray_NRP<WQDataSetInfo*>
{
public:
    WQDataSetInfoINPArray() {}
    ~WQDataSetInfoINPArray() override {}
};

class WQDataResultSectionInfoINPArray : public WQTemplateINPArray_NRP<WQDataResultSectionInfo*>
{
public:
    WQDataResultSectionInfoINPArray() {}
    ~WQDataResultSectionInfoINPArray() override {}
};

// Holds WQDataElementPropertyInfo records.
class WQDataElementPropertiesINPArray : public WQTemplateINPArray_NRP<WQDataElementPropertyInfo*>
{
public:
    WQDataElementPropertiesINPArray() {}
    ~WQDataElementPropertiesINPArray() override {}
};

// The values and child groups of a legacy property group (WQOLegacyAPIProperties.h). The
// value array owns and deletes its values; the group array holds one reference per child.
// Construction and destruction live with the element classes, where their types are complete.
class WQPropertyValue;
class WQLegacyPropertyGroupAPI;

class WQPropertyValueIPArray : public WQTemplateIPArray_NRP<WQPropertyValue*>
{
public:
    WQPropertyValueIPArray();
    ~WQPropertyValueIPArray() override;
};

class WQPropertyGroupIPArray
    : public WQTemplateIPArray_NP<WQLegacyPropertyGroupAPI*, WQARC<WQLegacyPropertyGroupAPI*>>
{
public:
    WQPropertyGroupIPArray();
    ~WQPropertyGroupIPArray() override;
};

// The data sets of a set manager: one reference each, and each set learns its manager. The
// element classes are defined with the data model, so construction and destruction live there.
class WQDataSetIPArray : public WQAIP<WQDataSet*, WQARC<WQDataSet*>, WQDataSetManager*, WQAP<WQDataSet*, WQDataSetManager*>>
{
public:
    WQDataSetIPArray();
    ~WQDataSetIPArray() override;
};

// The states of a database: one reference each, and each state learns its database.
class WQDataStateIPArray : public WQAIP<WQDataState*, WQARC<WQDataState*>, WQDatabase*, WQAP<WQDataState*, WQDatabase*>>
{
public:
    WQDataStateIPArray();
    ~WQDataStateIPArray() override;
};

//==================================================================================================
// Database metadata
//==================================================================================================

class WQDatabaseMetaData : public WQRefCountClass
{
public:
    // Starts at version 1 with analysis type 0, the one GetAnalysisTypeText calls Static.
    WQDatabaseMetaData();
    // Not copyable: both fail.
    WQDatabaseMetaData(const WQDatabaseMetaData& other);
    WQDatabaseMetaData& operator=(const WQDatabaseMetaData& other);
    ~WQDatabaseMetaData() override;

    // Header values, carried as constructed.
    int GetVersion() const { return m_iVersion; }
    const WQString& GetText1() const { return m_sText1; }
    const WQString& GetText2() const { return m_sText2; }
    const WQString& GetText3() const { return m_sText3; }
    const WQString& GetText4() const { return m_sText4; }
    int GetAnalysisType() const { return m_iAnalysisType; }
    bool GetFlag() const { return m_bFlag; }

    // These pointers lead to members: they are not null and live as long as the metadata. Records
    // are put in by adding to the arrays, which then own them.
    WQDataFEMModelInfoINPArray* GetFEMModelInfos() { return &m_femModelInfos; }
    const WQDataFEMModelInfoINPArray* GetFEMModelInfos() const { return &m_femModelInfos; }
    WQDataStateInfoINPArray* GetStateInfos() { return &m_stateInfos; }
    const WQDataStateInfoINPArray* GetStateInfos() const { return &m_stateInfos; }
    WQDataFEMGeometryInfoINPArray* GetFEMGeometryInfos() { return &m_femGeometryInfos; }
    const WQDataFEMGeometryInfoINPArray* GetFEMGeometryInfos() const { return &m_femGeometryInfos; }
    // A result ID should stand in just one of the six result arrays, because
    // WQDataStateInfo::SetResultIDs refuses an ID found in two.
    WQDataResultInfoINPArray* GetScalarResultInfos() { return &m_scalarResultInfos; }
    const WQDataResultInfoINPArray* GetScalarResultInfos() const { return &m_scalarResultInfos; }
    WQDataResultInfoINPArray* GetVectorResultInfos() { return &m_vectorResultInfos; }
    const WQDataResultInfoINPArray* GetVectorResultInfos() const { return &m_vectorResultInfos; }
    WQDataResultInfoINPArray* GetTensorResultInfos() { return &m_tensorResultInfos; }
    const WQDataResultInfoINPArray* GetTensorResultInfos() const { return &m_tensorResultInfos; }
    WQDataResultInfoINPArray* GetDisplacementResultInfos() { return &m_displacementResultInfos; }
    const WQDataResultInfoINPArray* GetDisplacementResultInfos() const { return &m_displacementResultInfos; }
    WQDataResultInfoINPArray* GetVisibilityResultInfos() { return &m_visibilityResultInfos; }
    const WQDataResultInfoINPArray* GetVisibilityResultInfos() const { return &m_visibilityResultInfos; }
    WQDataResultInfoINPArray* GetElementResultInfos() { return &m_elementResultInfos; }
    const WQDataResultInfoINPArray* GetElementResultInfos() const { return &m_elementResultInfos; }
    WQDataTransformationInfoINPArray* GetTransformationInfos() { return &m_transformationInfos; }
    const WQDataTransformationInfoINPArray* GetTransformationInfos() const { return &m_transformationInfos; }
    WQDataSetInfoINPArray* GetSetInfos() { return &m_setInfos; }
    const WQDataSetInfoINPArray* GetSetInfos() const { return &m_setInfos; }
    WQDataResultSectionInfoINPArray* GetResultSectionInfos() { return &m_resultSectionInfos; }
    const WQDataResultSectionInfoINPArray* GetResultSectionInfos() const { return &m_resultSectionInfos; }
    WQDataElementPropertiesINPArray* GetElementPropertyInfos() { return &m_elementPropertyInfos; }
    const WQDataElementPropertiesINPArray* GetElementPropertyInfos() const { return &m_elementPropertyInfos; }

    // Deletes every record; the header values stay.
    void Clear();

    // Null for a value outside the result kinds.
    WQDataResultInfoINPArray* GetResultInfos(WQFEMResultType resultType);
    // Each kind leads to the same array as its named getter above.
    const WQDataResultInfoINPArray* GetResultInfos(WQFEMResultType resultType) const;

    // Geometry ID -1 searches every geometry; the first geometry info holding the part wins.
    WQDataFEMPartInfo* FindPartInfo(const WQIntPairKey& partID);
    // iFirst is the geometry ID and iSecond the part ID; the answer is null when no matching
    // geometry info has the part.
    const WQDataFEMPartInfo* FindPartInfo(const WQIntPairKey& partID) const;

    // Each ID once, at its first occurrence; GetSetIDs keeps duplicates.
    void GetStateIDs(WQIntArray* paiStateIDs) const;
    // Like GetStateIDs, the methods below replace the contents of the passed list, which must not
    // be null.
    void GetFEMModelIDs(WQIntArray* paiFEMModelIDs) const;
    void GetFEMGeometryIDs(WQIntArray* paiFEMGeometryIDs) const;
    void GetPartIDs(WQIntArray* paiPartIDs) const;
    void GetScalarInfoIDs(WQIntArray* paiScalarIDs) const;
    void GetVectorInfoIDs(WQIntArray* paiVectorIDs) const;
    void GetDisplacementInfoIDs(WQIntArray* paiDisplacementIDs) const;
    void GetTensorInfoIDs(WQIntArray* paiTensorIDs) const;
    void GetElementResultInfoIDs(WQIntArray* paiElementResultIDs) const;
    void GetVisibilityInfoIDs(WQIntArray* paiVisibilityIDs) const;
    void GetTransformationIDs(WQIntArray* paiTransformationIDs) const;
    void GetSetIDs(WQIntArray* paiSetIDs) const;

    // (result ID, section ID) pairs; section -1 for a result without sections.
    void GetScalarResultIDs(WQResultIDArray* paResultIDs) const;
    void GetVectorResultIDs(WQResultIDArray* paResultIDs) const;
    void GetDisplacementResultIDs(WQResultIDArray* paResultIDs) const;
    void GetTensorResultIDs(WQResultIDArray* paResultIDs) const;
    // Visibility results have no such method; GetVisibilityInfoIDs lists their plain IDs.
    void GetElementResultIDs(WQResultIDArray* paResultIDs) const;

    // Static, so a type number can be turned into text without a metadata object, for instance 2
    // into Modal.
    static WQString GetAnalysisTypeText(int iAnalysisType);

private:
    // Common worker of the five methods above; they pass one of this object's arrays as pInfos,
    // and the output list is checked here.
    void GetResultIDs(const WQDataResultInfoINPArray* pInfos, WQResultIDArray* paResultIDs) const;

    int m_iVersion;
    WQString m_sText1;
    WQString m_sText2;
    WQString m_sText3;
    WQString m_sText4;
    int m_iAnalysisType;
    bool m_bFlag;
    // The owning arrays start here. Each needs its line in Clear, while on destruction they delete
    // their records themselves.
    WQDataFEMModelInfoINPArray m_femModelInfos;
    WQDataStateInfoINPArray m_stateInfos;
    WQDataFEMGeometryInfoINPArray m_femGeometryInfos;
    WQDataResultInfoINPArray m_scalarResultInfos;
    WQDataResultInfoINPArray m_vectorResultInfos;
    WQDataResultInfoINPArray m_tensorResultInfos;
    WQDataResultInfoINPArray m_displacementResultInfos;
    WQDataResultInfoINPArray m_visibilityResultInfos;
    WQDataResultInfoINPArray m_elementResultInfos;
    WQDataTransformationInfoINPArray m_transformationInfos;
    WQDataSetInfoINPArray m_setInfos;
    WQDataResultSectionInfoINPArray m_resultSectionInfos;
    WQDataElementPropertiesINPArray m_elementPropertyInfos;
};
