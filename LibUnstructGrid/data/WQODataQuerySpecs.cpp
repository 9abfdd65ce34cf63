/*
 * Implements copying, geometry ownership and index lookup for the query objects passed to data
 * interfaces. Result and item queries hold one geometry each and change it through a common helper
 * that keeps the reference counts balanced; a set query holds an array of them and balances its
 * counts itself. Copy constructors start from an empty object and then assign, so assignment can
 * rely on valid members. For item queries, the geometry, mapping and items must be set before
 * ResolveItemIndices turns ids into indices.
 */
#include "WQODataQuerySpecs.h"

#include "WQODataMetaData.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"

namespace {

// Holds pGeometry in *ppHeld: one reference, the previous one released.
void HoldGeometry(WQDataFEMGeometry** ppHeld, WQDataFEMGeometry* pGeometry)
{
    // Covers self-assignment of a query as well, where the held and the new geometry are the same.
    if (*ppHeld == pGeometry)
        return;
    // The new reference is taken before the old one is dropped, in case the old geometry is what
    // keeps the new one alive.
    WQRefCountClass::AddRef(pGeometry);
    WQDataFEMGeometry* pOld = *ppHeld;
    *ppHeld = pGeometry;
    // Released last, once the slot already shows the new geometry, so nothing run by the release
    // can find the old pointer there.
    WQRefCountClass::Release(pOld);
}

}  // namespace

//==================================================================================================
// WQFEMResultSpec
//==================================================================================================

WQFEMResultSpec::WQFEMResultSpec()
    : m_iStateID(-1), m_iFEMModelID(-1), m_iResultID(-1), m_iSectionID(-1), m_iReserved(1), m_pFEMGeometry(nullptr)
{
}

// Delegating to the default constructor sets the geometry pointer to null first; otherwise the
// assignment would try to release an uninitialised pointer.
WQFEMResultSpec::WQFEMResultSpec(const WQFEMResultSpec& other) : WQFEMResultSpec()
{
    *this = other;
}

// Needs no self-check: the ids copy onto themselves and HoldGeometry returns early for an equal
// pointer.
WQFEMResultSpec& WQFEMResultSpec::operator=(const WQFEMResultSpec& other)
{
    m_iStateID = other.m_iStateID;
    m_iFEMModelID = other.m_iFEMModelID;
    m_iResultID = other.m_iResultID;
    m_iSectionID = other.m_iSectionID;
    m_iReserved = other.m_iReserved;
    SetFEMGeometry(other.m_pFEMGeometry);
    return *this;
}

WQFEMResultSpec::~WQFEMResultSpec()
{
    SetFEMGeometry(nullptr);
}

// The query takes its own reference, so the caller keeps, and must still release, any reference it
// had.
void WQFEMResultSpec::SetFEMGeometry(WQDataFEMGeometry* pGeometry)
{
    HoldGeometry(&m_pFEMGeometry, pGeometry);
}

//==================================================================================================
// WQFEMSetSpec
//==================================================================================================

WQFEMSetSpec::WQFEMSetSpec(const WQFEMSetSpec& other) : m_iSetID(-1)
{
    *this = other;
}

WQFEMSetSpec& WQFEMSetSpec::operator=(const WQFEMSetSpec& other)
{
    if (&other == this)
        return *this;
    m_iSetID = other.m_iSetID;
    SetFEMGeometries(other.m_apFEMGeometries);
    return *this;
}

WQFEMSetSpec::~WQFEMSetSpec()
{
    ReleaseGeometries();
}

void WQFEMSetSpec::ReleaseGeometries()
{
    for (int i = 0; i < m_apFEMGeometries.GetSize(); ++i)
    {
        WQDataFEMGeometry* p = m_apFEMGeometries.GetAt(i);
        // The slot is cleared before the release, so the array never exposes a geometry that may
        // just have been destroyed.
        m_apFEMGeometries.SetAt(i, nullptr);
        WQRefCountClass::Release(p);
    }
    m_apFEMGeometries.RemoveAll();
}

void WQFEMSetSpec::SetFEMGeometries(const WQDataFEMGeometryPtrArray& apGeometries)
{
    // Without this check, passing in the spec's own array would empty it before it could be
    // copied.
    if (&apGeometries == &m_apFEMGeometries)
        return;
    ReleaseGeometries();
    for (int i = 0; i < apGeometries.GetSize(); ++i)
    {
        WQDataFEMGeometry* p = apGeometries.GetAt(i);
        // A reference is taken only for an entry that was really stored, which keeps the count in
        // step with what ReleaseGeometries later gives back.
        if (m_apFEMGeometries.Add(p) >= 0)
            WQRefCountClass::AddRef(p);
    }
}

// Returns the first match without adding a reference; a caller that needs the geometry beyond the
// life of this spec must take one.
WQDataFEMGeometry* WQFEMSetSpec::GetFEMGeometryByID(int iGeometryID) const
{
    for (int i = 0; i < m_apFEMGeometries.GetSize(); ++i)
    {
        WQDataFEMGeometry* p = m_apFEMGeometries.GetAt(i);
        if (p && p->GetID() == iGeometryID)
            return p;
    }
    return nullptr;
}

//==================================================================================================
// WQFEMQuerySpec
//==================================================================================================

WQFEMQuerySpec::WQFEMQuerySpec()
    : m_iID1(-1), m_resultMapping(WQFEM_RESMAPPING_UNDEFINED), m_resultType(WQFEM_RESULT_SCALAR), m_iID2(-1),
      m_pFEMGeometry(nullptr)
{
}

WQFEMQuerySpec::WQFEMQuerySpec(const WQFEMQuerySpec& other) : WQFEMQuerySpec()
{
    *this = other;
}

WQFEMQuerySpec& WQFEMQuerySpec::operator=(const WQFEMQuerySpec& other)
{
    if (&other == this)
        return *this;
    m_aiIDs1 = other.m_aiIDs1;
    m_iID1 = other.m_iID1;
    m_aiIDs2 = other.m_aiIDs2;
    m_resultMapping = other.m_resultMapping;
    m_resultType = other.m_resultType;
    m_iID2 = other.m_iID2;
    SetFEMGeometry(other.m_pFEMGeometry);
    // Items are copied by value, so resolving indices in one query leaves its copies unchanged.
    CopyItems(other.m_aItems, &m_aItems);
    return *this;
}

WQFEMQuerySpec::~WQFEMQuerySpec()
{
    SetFEMGeometry(nullptr);
}

void WQFEMQuerySpec::SetFEMGeometry(WQDataFEMGeometry* pGeometry)
{
    HoldGeometry(&m_pFEMGeometry, pGeometry);
}

// Multiply by the item count to size a value buffer: 10 items need 30 values for vectors and 60
// for tensors. Test for -1 before doing so.
int WQFEMQuerySpec::GetNumComponents() const
{
    switch (m_resultType)
    {
        case WQFEM_RESULT_SCALAR: return 1;
        case WQFEM_RESULT_VECTOR:
        case WQFEM_RESULT_DISPLACEMENT: return 3;
        case WQFEM_RESULT_TENSOR: return 6;
        default: return -1;
    }
}

void WQFEMQuerySpec::CopyItems(const WQGeoItemArray& source, WQGeoItemArray* pTarget)
{
    if (&source == pTarget)
        return;
    // Resizing to the source replaces whatever the target held; nothing is appended.
    pTarget->SetSize(source.GetSize());
    for (int i = 0; i < source.GetSize(); ++i)
        pTarget->SetAt(i, source.GetAt(i));
}

void WQFEMQuerySpec::SetItems(const WQGeoItemArray& aItems)
{
    CopyItems(aItems, &m_aItems);
}

void WQFEMQuerySpec::SetItem(const WQGeoItem& item)
{
    const WQGeoItem copy(item);  // the item may be one of ours
    // With five items held, passing in the one at index 3 leaves a single entry with its values;
    // shrinking first would have discarded it.
    m_aItems.SetSize(1);
    m_aItems.SetAt(0, copy);
}

void WQFEMQuerySpec::GetItems(WQGeoItemArray* paItems) const
{
    RVK_ASSERT(paItems);
    CopyItems(m_aItems, paItems);
}

// In each pair iSecond is the id and iFirst the index. For part id 7 and node id 120,
// GetPartIndex(7) might give 2, and 120 is then looked up among the nodes of part 2. True means a
// geometry was present, not that each id was found.
bool WQFEMQuerySpec::ResolveItemIndices()
{
    if (!m_pFEMGeometry)
        return false;
    for (int i = 0; i < m_aItems.GetSize(); ++i)
    {
        WQGeoItem* pGeoItem = m_aItems.GetPtr(i);
        RVK_ASSERT(pGeoItem);
        WQIntPair part = pGeoItem->m_part;
        WQIntPair item = pGeoItem->m_item;
        // A negative part id leaves the part index as the caller set it, so items may name their
        // part by index alone.
        if (part.iSecond >= 0)
            part.iFirst = m_pFEMGeometry->GetPartIndex(part.iSecond);
        // With no usable part index or no item id, the lookup is skipped and the old item index
        // stays.
        if (part.iFirst >= 0 && item.iSecond >= 0)
        {
            const WQDataFEMPart* pPart = m_pFEMGeometry->GetPart(part.iFirst);
            RVK_ASSERT(pPart);
            switch (m_resultMapping)
            {
                case WQFEM_RESMAPPING_NODES:
                    if (pPart->GetNodes())
                        item.iFirst = pPart->GetNodes()->GetIndexFromID(item.iSecond);
                    break;
                case WQFEM_RESMAPPING_ELEMENTS:
                // Results per element node or per face are still addressed by element, so all
                // three mappings look up the element id.
                case WQFEM_RESMAPPING_ELEMENT_NODES:
                case WQFEM_RESMAPPING_ELEMENT_FACES:
                    if (pPart->GetElements())
                        item.iFirst = pPart->GetElements()->GetElementIndexFromID(item.iSecond);
                    break;
                // A new query starts with this mapping, so SetResultMapping must come before
                // resolving items that carry ids.
                case WQFEM_RESMAPPING_UNDEFINED: RVK_ASSERT(0); break;
                default: break;
            }
        }
        // Both pairs were edited as local copies and are stored back even when only the part was
        // resolved.
        pGeoItem->m_part = part;
        pGeoItem->m_item = item;
    }
    return true;
}
