/*
 * Gives the shared base behaviour of data interfaces and keeps the directory that finds and
 * creates them. A caller typically passes its file list to FindType, hands the resulting type id
 * to CreateInterface, then opens the new interface and reads from it. The readers here are
 * fallbacks, reached only when a concrete kind has no override of its own. The directory's lookups
 * scan one array from the front, so registration order decides which kind wins when several accept
 * the same files.
 */
#include "WQODataInterface.h"

#include "rvkAssert.h"

//==================================================================================================
// WQDataInterfaceFactory, WQDataInterface
//==================================================================================================

bool WQDataInterfaceFactory::CopySettings(const WQDataInterfaceFactory* pFactory)
{
    RVK_ASSERT(pFactory);
    RVK_ASSERT(m_type == pFactory->GetType());
    // The secondary flag is not carried over; this object keeps its own.
    m_bComputeNodeAverages = pFactory->m_bComputeNodeAverages;
    return m_bComputeNodeAverages;
}

WQDataInterface::WQDataInterface(int iType) : WQDataInterfaceFactory(), m_bOpen(false)
{
    // Assigned in the body because m_type belongs to the base class, and a constructor's
    // initializer list cannot name an inherited member.
    m_type = iType;
}

// Hides the base overload, so a call through this class accepts only another interface. The open
// state is not copied.
bool WQDataInterface::CopySettings(const WQDataInterface* pInterface)
{
    RVK_ASSERT(pInterface);
    return WQDataInterfaceFactory::CopySettings(pInterface);
}

// Only clears the flag, and succeeds even if nothing was open. A kind that holds files or buffers
// has to override this to release them.
bool WQDataInterface::Close()
{
    m_bOpen = false;
    return true;
}

// A kind that does not read an item must not be asked for it.
bool WQDataInterface::ReadFEMGeometry(const WQFEMGeometrySpec&, WQDataFEMGeometry*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    // If execution gets past the assertion, the caller sees a bare failure: the target and the
    // error object are left untouched, so no message explains it. The readers below act the same
    // way.
    return false;
}

bool WQDataInterface::ReadSet(const WQFEMSetSpec&, WQDataSet*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

bool WQDataInterface::ReadScalarResult(const WQFEMResultSpec&, WQDataScalarResult*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

bool WQDataInterface::ReadVectorResult(const WQFEMResultSpec&, WQDataVectorResult*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

bool WQDataInterface::ReadDisplacementResult(const WQFEMResultSpec&, WQDataDisplacements*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

bool WQDataInterface::ReadVisibilityResult(const WQFEMResultSpec&, WQDataVisibilityResult*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

bool WQDataInterface::ReadTensorResult(const WQFEMResultSpec&, WQDataTensorResult*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

bool WQDataInterface::ReadElementResult(const WQFEMResultSpec&, WQDataElementResult*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

bool WQDataInterface::ReadReservedData(const void*, void*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

bool WQDataInterface::ReadTransformations(const WQFEMResultSpec&, WQDataTransformations*, WQProgress*, WQError*)
{
    RVK_ASSERT(0);
    return false;
}

// Unlike the readers, these slots do not assert; calling one that has no override just yields
// false or does nothing.
bool WQDataInterface::Reserved1(void*, int, void*) { return false; }
bool WQDataInterface::Reserved2(WQDataInterfaceRecord1, int, void*) { return false; }
bool WQDataInterface::Reserved3(WQDataInterfaceRecord2, int, void*) { return false; }
bool WQDataInterface::Reserved4(WQDataInterfaceRecord3, int, void*) { return false; }
bool WQDataInterface::Reserved5(void*, int, void*) { return false; }
bool WQDataInterface::Reserved6(int, int, void*) { return false; }
void WQDataInterface::Reserved7(bool) {}
void WQDataInterface::Reserved8() {}

//==================================================================================================
// WQDataInterfaceDirectory
//==================================================================================================

WQDataInterfaceDirectory::WQDataInterfaceDirectory(void* pParentDataManager) : m_pParentDataManager(pParentDataManager)
{
    // The manager is stored as an untyped pointer and handed back on request; the directory never
    // deletes it.
    RVK_ASSERT(pParentDataManager);
}

// Deletes the registered factories, so pointers obtained from GetFactory or GetFactoryByType must
// not outlive the directory.
WQDataInterfaceDirectory::~WQDataInterfaceDirectory()
{
    RemoveAllFactories();
}

WQDataInterfaceFactory* WQDataInterfaceDirectory::GetFactoryByType(int iType)
{
    for (int i = 0; i < m_apInterfaces.GetSize(); ++i)
    {
        WQDataInterfaceFactory* p = m_apInterfaces.GetAt(i);
        if (p && p->GetType() == iType)
            return p;
    }
    return nullptr;
}

const WQDataInterfaceFactory* WQDataInterfaceDirectory::GetFactoryByType(int iType) const
{
    // The cast lets both overloads share one search, which modifies nothing; const is restored on
    // the returned pointer.
    return const_cast<WQDataInterfaceDirectory*>(this)->GetFactoryByType(iType);
}

// Suppose kinds 4 and 9 both accept the files. Added in that order with AddFactory, 4 is returned;
// had 9 come in through AddFactoryFirst, it would be 9. Since 0 means no match, a registered kind
// needs a nonzero type id.
int WQDataInterfaceDirectory::FindType(const WQStringArray& asFileNames) const
{
    for (int i = 0; i < m_apInterfaces.GetSize(); ++i)
    {
        const WQDataInterfaceFactory* p = m_apInterfaces.GetAt(i);
        if (p && p->CanHandle(asFileNames))
            return p->GetType();
    }
    return 0;
}

WQDataInterface* WQDataInterfaceDirectory::CreateInterface(int iType) const
{
    const WQDataInterfaceFactory* p = GetFactoryByType(iType);
    // The directory keeps no record of the new interface and copies no settings to it; what it
    // starts with is up to the factory.
    return p ? p->CreateInterface() : nullptr;
}

bool WQDataInterfaceDirectory::AddFactory(WQDataInterfaceFactory* pInterfaceFactory)
{
    RVK_ASSERT(pInterfaceFactory);
    if (GetFactoryByType(pInterfaceFactory->GetType()))
        return false;
    // A negative result from Add is reported as false too, and the caller then still owns the
    // factory.
    return m_apInterfaces.Add(pInterfaceFactory) >= 0;
}

bool WQDataInterfaceDirectory::AddFactoryFirst(WQDataInterfaceFactory* pInterfaceFactory)
{
    RVK_ASSERT(pInterfaceFactory);
    if (GetFactoryByType(pInterfaceFactory->GetType()))
        return false;
    // Position 0 puts this kind ahead of the others in FindType and moves existing factories up
    // one index.
    return m_apInterfaces.InsertAt(0, pInterfaceFactory, 1);
}

bool WQDataInterfaceDirectory::RemoveFactory(int iType)
{
    for (int i = 0; i < m_apInterfaces.GetSize(); ++i)
    {
        WQDataInterfaceFactory* p = m_apInterfaces.GetAt(i);
        if (p && p->GetType() == iType)
        {
            // The entry leaves the array before the delete, so the directory never holds a pointer
            // to a destroyed factory. Stopping at the first match is enough because adding refuses
            // duplicate types.
            m_apInterfaces.RemoveAt(i, 1);
            delete p;
            return true;
        }
    }
    return false;
}

bool WQDataInterfaceDirectory::RemoveAllFactories()
{
    for (int i = 0; i < m_apInterfaces.GetSize(); ++i)
    {
        WQDataInterfaceFactory* p = m_apInterfaces.GetAt(i);
        // Cleared before the delete, so a lookup made while a factory is being destroyed meets
        // null, which the scans skip.
        m_apInterfaces.SetAt(i, nullptr);
        delete p;
    }
    m_apInterfaces.RemoveAll();
    return true;
}

void WQDataInterfaceDirectory::GetFileDescriptions(WQStringArray* pasFileDescriptions) const
{
    RVK_ASSERT(pasFileDescriptions);
    for (int i = 0; i < m_apInterfaces.GetSize(); ++i)
        if (const WQDataInterfaceFactory* p = m_apInterfaces.GetAt(i))
            pasFileDescriptions->Append(p->GetInfo().GetDescription());
}

// Skips the same null entries as GetFileDescriptions, so mask i belongs to description i when both
// arrays start out empty.
void WQDataInterfaceDirectory::GetFileMasks(WQStringArray* pasFileMasks) const
{
    RVK_ASSERT(pasFileMasks);
    for (int i = 0; i < m_apInterfaces.GetSize(); ++i)
        if (const WQDataInterfaceFactory* p = m_apInterfaces.GetAt(i))
            pasFileMasks->Append(p->GetInfo().GetFileMask());
}
