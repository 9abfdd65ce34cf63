#pragma once

// The contract through which a result source fills a WQDatabase, and the directory of
// interface kinds. A concrete kind derives from WQDataInterface and overrides the pure
// operations and the readers it supports; a reader it does not override fails the assertion
// "0". The input a kind is asked to handle is the list of result files that Open takes.

#include "WQOString.h"
#include "WQOStringArray.h"
#include "WQOTemplateArray.h"

class WQDatabaseMetaData;
class WQDataDisplacements;
class WQDataElementResult;
class WQDataFEMGeometry;
class WQDataScalarResult;
class WQDataSet;
class WQDataTensorResult;
class WQDataTransformations;
class WQDataVectorResult;
class WQDataVisibilityResult;
class WQError;
class WQFEMGeometrySpec;
class WQFEMResultSpec;
class WQFEMSetSpec;
class WQProgress;
class WQDataInterface;

class WQDataInterfaceInfo
{
public:
    WQDataInterfaceInfo() : m_sName("UNKNOWN"), m_sDescription(""), m_sFileMask("") {}
    WQDataInterfaceInfo(const WQString& sName, const WQString& sDescription, const WQString& sFileMask)
        : m_sName(sName), m_sDescription(sDescription), m_sFileMask(sFileMask) {}

    WQString GetName() const { return m_sName; }
    WQString GetDescription() const { return m_sDescription; }
    WQString GetFileMask() const { return m_sFileMask; }

private:
    WQString m_sName;
    WQString m_sDescription;
    WQString m_sFileMask;
};

// Plain records of the reserved slots; no part of the system fills them.
struct WQDataInterfaceRecord1
{
    int iValue;
};
struct WQDataInterfaceRecord2
{
    int iValue;
};
struct WQDataInterfaceRecord3
{
    int iValue;
};

class WQDataInterfaceFactory
{
public:
    WQDataInterfaceFactory() : m_type(0), m_bComputeNodeAverages(true), m_bSecondaryFlag(false) {}
    virtual ~WQDataInterfaceFactory() {}

    virtual WQDataInterfaceInfo GetInfo() const = 0;
    virtual bool CanHandle(const WQStringArray& asFileNames) const = 0;
    // A new interface, owned by the caller.
    virtual WQDataInterface* CreateInterface() const = 0;

    int GetType() const { return m_type; }
    bool GetComputeNodeAverages() const { return m_bComputeNodeAverages; }
    void SetComputeNodeAverages(bool bCompute) { m_bComputeNodeAverages = bCompute; }
    bool GetSecondaryFlag() const { return m_bSecondaryFlag; }
    // Copies the node-average flag from a factory of the same type.
    bool CopySettings(const WQDataInterfaceFactory* pFactory);

protected:
    int m_type;
    bool m_bComputeNodeAverages;
    bool m_bSecondaryFlag;
};

class WQDataInterface : public WQDataInterfaceFactory
{
public:
    explicit WQDataInterface(int iType);
    ~WQDataInterface() override {}

    virtual bool Open(const WQStringArray& asFileNames, WQProgress* pProgress, WQError* pError) = 0;
    virtual bool Reserved1(void* pData, int iValue, void* pOther);
    virtual bool Close();
    virtual bool ReadMetaData(WQDatabaseMetaData* pMetaData, WQProgress* pProgress, WQError* pError) = 0;
    virtual bool ReadFEMGeometry(const WQFEMGeometrySpec& spec, WQDataFEMGeometry* pGeometry, WQProgress* pProgress,
                                 WQError* pError);
    virtual bool ReadSet(const WQFEMSetSpec& spec, WQDataSet* pSet, WQProgress* pProgress, WQError* pError);
    virtual bool ReadScalarResult(const WQFEMResultSpec& spec, WQDataScalarResult* pResult, WQProgress* pProgress,
                                  WQError* pError);
    virtual bool ReadVectorResult(const WQFEMResultSpec& spec, WQDataVectorResult* pResult, WQProgress* pProgress,
                                  WQError* pError);
    virtual bool ReadDisplacementResult(const WQFEMResultSpec& spec, WQDataDisplacements* pDisplacements,
                                        WQProgress* pProgress, WQError* pError);
    virtual bool ReadVisibilityResult(const WQFEMResultSpec& spec, WQDataVisibilityResult* pVisibility,
                                      WQProgress* pProgress, WQError* pError);
    virtual bool ReadTensorResult(const WQFEMResultSpec& spec, WQDataTensorResult* pResult, WQProgress* pProgress,
                                  WQError* pError);
    virtual bool ReadElementResult(const WQFEMResultSpec& spec, WQDataElementResult* pResult, WQProgress* pProgress,
                                   WQError* pError);
    virtual bool ReadReservedData(const void* pSpec, void* pTarget, WQProgress* pProgress, WQError* pError);
    virtual bool ReadTransformations(const WQFEMResultSpec& spec, WQDataTransformations* pTransformations,
                                     WQProgress* pProgress, WQError* pError);
    virtual bool Reserved2(WQDataInterfaceRecord1 record, int iValue, void* pData);
    virtual bool Reserved3(WQDataInterfaceRecord2 record, int iValue, void* pData);
    virtual bool Reserved4(WQDataInterfaceRecord3 record, int iValue, void* pData);
    virtual bool Reserved5(void* pData, int iValue, void* pOther);
    virtual bool Reserved6(int iValue1, int iValue2, void* pData);
    virtual void Reserved7(bool bFlag);
    virtual void Reserved8();

    bool IsOpen() const { return m_bOpen; }
    // What a concrete kind's Open calls once its files are open.
    bool SetOpen()
    {
        m_bOpen = true;
        return true;
    }
    bool CopySettings(const WQDataInterface* pInterface);

private:
    bool m_bOpen;
};

// Registry of interface kinds, one factory per type id, in registration order. Owns its
// factories.
class WQDataInterfaceDirectory
{
public:
    explicit WQDataInterfaceDirectory(void* pParentDataManager);
    virtual ~WQDataInterfaceDirectory();
    WQDataInterfaceDirectory(const WQDataInterfaceDirectory&) = delete;
    WQDataInterfaceDirectory& operator=(const WQDataInterfaceDirectory&) = delete;

    int GetNumFactories() const { return m_apInterfaces.GetSize(); }
    WQDataInterfaceFactory* GetFactory(int iIndex) { return m_apInterfaces.GetAt(iIndex); }
    const WQDataInterfaceFactory* GetFactory(int iIndex) const { return m_apInterfaces.GetAt(iIndex); }
    WQDataInterfaceFactory* GetFactoryByType(int iType);
    const WQDataInterfaceFactory* GetFactoryByType(int iType) const;

    // The type of the first factory that can handle the input; 0 when none.
    int FindType(const WQStringArray& asFileNames) const;
    // Null for an unknown type; the caller owns the interface.
    WQDataInterface* CreateInterface(int iType) const;

    // False, leaving the caller owning the factory, for a type already registered.
    bool AddFactory(WQDataInterfaceFactory* pInterfaceFactory);
    bool AddFactoryFirst(WQDataInterfaceFactory* pInterfaceFactory);
    bool RemoveFactory(int iType);
    bool RemoveAllFactories();

    // Appended in registration order; the arrays are not emptied first.
    void GetFileDescriptions(WQStringArray* pasFileDescriptions) const;
    void GetFileMasks(WQStringArray* pasFileMasks) const;

    void* GetParentDataManager() const { return m_pParentDataManager; }

private:
    void* m_pParentDataManager;
    WQOArray<WQDataInterfaceFactory*, WQDataInterfaceFactory*> m_apInterfaces;
};
