#pragma once

// The requests that travel with each read of a data interface: one geometry, one result of one
// FEM model in one state, one data set, or a result query over geometry items. Value classes;
// a query holds one reference on each geometry it names, copies included.

#include "WQOArray.h"
#include "WQODataFEMGeometry.h"
#include "WQOTemplateArray.h"

class WQFEMGeometrySpec
{
public:
    WQFEMGeometrySpec() : m_iGeometryID(-1), m_iStateID(-1), m_iFEMModelID(-1) {}
    WQFEMGeometrySpec(const WQFEMGeometrySpec& other) = default;
    WQFEMGeometrySpec& operator=(const WQFEMGeometrySpec& other) = default;
    virtual ~WQFEMGeometrySpec() {}

    int GetGeometryID() const { return m_iGeometryID; }
    void SetGeometryID(int iID) { m_iGeometryID = iID; }
    int GetStateID() const { return m_iStateID; }
    void SetStateID(int iID) { m_iStateID = iID; }
    int GetFEMModelID() const { return m_iFEMModelID; }
    void SetFEMModelID(int iID) { m_iFEMModelID = iID; }

private:
    int m_iGeometryID;
    int m_iStateID;
    int m_iFEMModelID;
};

class WQFEMResultSpec
{
public:
    WQFEMResultSpec();
    WQFEMResultSpec(const WQFEMResultSpec& other);
    WQFEMResultSpec& operator=(const WQFEMResultSpec& other);
    virtual ~WQFEMResultSpec();

    int GetStateID() const { return m_iStateID; }
    void SetStateID(int iID) { m_iStateID = iID; }
    int GetFEMModelID() const { return m_iFEMModelID; }
    void SetFEMModelID(int iID) { m_iFEMModelID = iID; }
    int GetResultID() const { return m_iResultID; }
    void SetResultID(int iID) { m_iResultID = iID; }
    int GetSectionID() const { return m_iSectionID; }
    void SetSectionID(int iID) { m_iSectionID = iID; }
    int GetReserved() const { return m_iReserved; }

    WQDataFEMGeometry* GetFEMGeometry() const { return m_pFEMGeometry; }
    void SetFEMGeometry(WQDataFEMGeometry* pGeometry);

private:
    int m_iStateID;
    int m_iFEMModelID;
    int m_iResultID;
    int m_iSectionID;
    int m_iReserved;
    WQDataFEMGeometry* m_pFEMGeometry;
};

using WQDataFEMGeometryPtrArray = WQOArray<WQDataFEMGeometry*, WQDataFEMGeometry*>;

class WQFEMSetSpec
{
public:
    WQFEMSetSpec() : m_iSetID(-1) {}
    WQFEMSetSpec(const WQFEMSetSpec& other);
    WQFEMSetSpec& operator=(const WQFEMSetSpec& other);
    virtual ~WQFEMSetSpec();

    int GetSetID() const { return m_iSetID; }
    void SetSetID(int iID) { m_iSetID = iID; }
    // Replaces the held geometries; null entries are kept as null.
    void SetFEMGeometries(const WQDataFEMGeometryPtrArray& apGeometries);
    const WQDataFEMGeometryPtrArray& GetFEMGeometries() const { return m_apFEMGeometries; }
    WQDataFEMGeometry* GetFEMGeometryByID(int iGeometryID) const;

private:
    void ReleaseGeometries();

    int m_iSetID;
    WQDataFEMGeometryPtrArray m_apFEMGeometries;
};

using WQGeoItemArray = WQOArray<WQGeoItem, const WQGeoItem&>;

class WQFEMQuerySpec
{
public:
    WQFEMQuerySpec();
    WQFEMQuerySpec(const WQFEMQuerySpec& other);
    WQFEMQuerySpec& operator=(const WQFEMQuerySpec& other);
    virtual ~WQFEMQuerySpec();

    WQIntArray& GetIDs1() { return m_aiIDs1; }
    WQIntArray& GetIDs2() { return m_aiIDs2; }
    int GetID1() const { return m_iID1; }
    void SetID1(int iID) { m_iID1 = iID; }
    int GetID2() const { return m_iID2; }
    void SetID2(int iID) { m_iID2 = iID; }
    int GetResultMapping() const { return m_resultMapping; }
    void SetResultMapping(int iMapping) { m_resultMapping = iMapping; }
    int GetResultType() const { return m_resultType; }
    void SetResultType(int iType) { m_resultType = iType; }
    // Values per item of the result type; -1 for kinds without a fixed count.
    int GetNumComponents() const;

    WQDataFEMGeometry* GetFEMGeometry() const { return m_pFEMGeometry; }
    void SetFEMGeometry(WQDataFEMGeometry* pGeometry);

    int GetNumItems() const { return m_aItems.GetSize(); }
    const WQGeoItem* GetItem(int iIndex) const { return m_aItems.GetPtr(iIndex); }
    WQGeoItem* GetItem(int iIndex) { return m_aItems.GetPtr(iIndex); }
    void SetItems(const WQGeoItemArray& aItems);
    void SetItem(const WQGeoItem& item);
    void GetItems(WQGeoItemArray* paItems) const;
    // Fills each item's part and item index from its ids in the query's geometry; false
    // without a geometry.
    bool ResolveItemIndices();

private:
    static void CopyItems(const WQGeoItemArray& source, WQGeoItemArray* pTarget);

    WQIntArray m_aiIDs1;
    int m_iID1;
    WQIntArray m_aiIDs2;
    int m_resultMapping;
    int m_resultType;
    int m_iID2;
    WQDataFEMGeometry* m_pFEMGeometry;
    WQGeoItemArray m_aItems;
};
