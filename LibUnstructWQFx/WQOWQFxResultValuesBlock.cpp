#include "WQOWQFxResultValuesBlock.h"

#include <climits>
#include <cmath>

#include "WQOBaseTypes.h"
#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

WQFxResultValuesBlock::WQFxResultValuesBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID),
      m_iMapToBlockID(-1),
      m_iNumDimensions(1),
      m_paiIDs(nullptr),
      m_paiSortedIDs(nullptr),
      m_bSortedIDsStale(false)
{
    m_blockType = WQFX_BLOCK_RESULT_VALUES;
}

WQFxResultValuesBlock::~WQFxResultValuesBlock()
{
    Clear();
}

int WQFxResultValuesBlock::GetNumItems() const
{
    switch (m_iNumDimensions)
    {
    case 1: return m_afValues.GetNumItems();
    case 3: return m_avValues.GetNumItems();
    case 6: return m_afValues.GetNumItems() / 6;
    default: return 0;
    }
}

const WQFloatArray* WQFxResultValuesBlock::GetFloatValues() const
{
    return (m_iNumDimensions == 1 || m_iNumDimensions == 6) ? &m_afValues : nullptr;
}

const WQVectorFloatArray* WQFxResultValuesBlock::GetVectorValues() const
{
    return m_iNumDimensions == 3 ? &m_avValues : nullptr;
}

void WQFxResultValuesBlock::CopyVectorValues(WQVectorArray* pVectorArray) const
{
    RVK_ASSERT(pVectorArray);
    const int iNumVectors = m_avValues.GetNumItems();
    if (iNumVectors < 1)
    {
        pVectorArray->Free();
        return;
    }
    pVectorArray->Allocate(iNumVectors, -1, true);
    for (int i = 0; i < iNumVectors; i++)
        (*pVectorArray)[i] = WQVector(m_avValues[i]);
}

int WQFxResultValuesBlock::GetIndexFromID(int iID)
{
    RVK_ASSERT(iID >= 0);
    if (m_paiIDs)
    {
        RVK_ASSERT(m_paiSortedIDs);
        if (m_bSortedIDsStale)
        {
            m_paiSortedIDs->BuildIndex();
            m_bSortedIDsStale = false;
        }
        return m_paiSortedIDs->Find(iID);
    }
    // Without IDs the items are in the target's order.
    return iID < GetNumItems() ? iID : -1;
}

WQIntArray* WQFxResultValuesBlock::GetOrCreateIDs()
{
    if (!m_paiIDs)
        m_paiIDs = new WQIntArray;
    IDsChanged();
    return m_paiIDs;
}

void WQFxResultValuesBlock::CopyIDs(const int* piIDs, int iNumItems)
{
    WQIntArray* paiIDs = GetOrCreateIDs();
    if (iNumItems > 0)
        paiIDs->SetData(piIDs, iNumItems, 0);
    // Replace, not overlay: IDs of a longer earlier list must not stay behind.
    paiIDs->SetNumItems(iNumItems);
}

void WQFxResultValuesBlock::CopyIDs(const WQIntArray& aiIDs)
{
    WQIntArray* paiIDs = GetOrCreateIDs();
    paiIDs->CopyData(aiIDs);
    paiIDs->SetNumItems(aiIDs.GetNumItems());
}

bool WQFxResultValuesBlock::SetValues(const float* pfResult, int iNumValues, const int* piIDs)
{
    RVK_ASSERT(pfResult);
    if (iNumValues < 1)
        return false;

    if (m_iNumDimensions == 1 || m_iNumDimensions == 6)
    {
        m_afValues.SetData(pfResult, iNumValues, 0);
        m_afValues.SetNumItems(iNumValues);
    }
    else
    {
        RVK_ASSERT(m_iNumDimensions == 3);
        const int iNumVectors = iNumValues / 3;
        if (iNumVectors > 0)
            m_avValues.SetFloatData(pfResult, iNumVectors, 0);
        if (m_avValues.GetNumAllocated() > 0)
            m_avValues.SetNumItems(iNumVectors);
    }

    if (piIDs)
        CopyIDs(piIDs, iNumValues / m_iNumDimensions);
    return true;
}

bool WQFxResultValuesBlock::SetFloatValues(const WQFloatArray& values, const WQIntArray* pIDs)
{
    if (m_iNumDimensions != 1 && m_iNumDimensions != 6)
        return false;
    m_afValues.CopyData(values);
    m_afValues.SetNumItems(values.GetNumItems());
    if (pIDs)
        CopyIDs(*pIDs);
    return true;
}

bool WQFxResultValuesBlock::SetVectorValues(const WQVectorFloatArray& values, const WQIntArray* pIDs)
{
    if (m_iNumDimensions != 3)
        return false;
    m_avValues.CopyData(values);
    m_avValues.SetNumItems(values.GetNumItems());
    if (pIDs)
        CopyIDs(*pIDs);
    return true;
}

bool WQFxResultValuesBlock::SetVectorValues(const WQVectorArray& values, const WQIntArray* pIDs)
{
    if (m_iNumDimensions != 3)
        return false;
    if (values.GetNumItems() > 0)
    {
        m_avValues.CopyData(values);
        m_avValues.SetNumItems(values.GetNumItems());
    }
    if (pIDs)
        CopyIDs(*pIDs);
    return true;
}

bool WQFxResultValuesBlock::AllocateValues(int iNumItems, bool bWithIDs, bool bSetNumItems)
{
    if (iNumItems < 1)
        return false;
    if (m_iNumDimensions == 1)
        m_afValues.Allocate(iNumItems, -1, bSetNumItems);
    else if (m_iNumDimensions == 6)
    {
        if (iNumItems > INT_MAX / 6)
            return false;
        m_afValues.Allocate(6 * iNumItems, -1, bSetNumItems);
    }
    else
        m_avValues.Allocate(iNumItems, -1, bSetNumItems);

    if (bWithIDs)
        GetOrCreateIDs()->Allocate(iNumItems, -1, bSetNumItems);
    return true;
}

bool WQFxResultValuesBlock::AddValue(float fValue, int iID)
{
    if (m_iNumDimensions != 1)
        return false;
    if (m_afValues.GetNumItems() >= m_afValues.GetNumAllocated())
        return false;
    m_afValues.Add(fValue);
    if (iID < 0)
        return true;
    if (!m_paiIDs || m_paiIDs->GetNumItems() >= m_paiIDs->GetNumAllocated())
        return false;
    m_paiIDs->Add(iID);
    IDsChanged();
    return true;
}

bool WQFxResultValuesBlock::AddVector(const WQVectorFloat& vector, int iID)
{
    if (m_iNumDimensions != 3)
        return false;
    if (m_avValues.GetNumItems() >= m_avValues.GetNumAllocated())
        return false;
    m_avValues.Add(vector);
    if (iID < 0)
        return true;
    if (!m_paiIDs || m_paiIDs->GetNumItems() >= m_paiIDs->GetNumAllocated())
        return false;
    m_paiIDs->Add(iID);
    IDsChanged();
    return true;
}

bool WQFxResultValuesBlock::SetValue(int iIndex, float fValue, int iID)
{
    if (m_iNumDimensions != 1 && m_iNumDimensions != 6)
        return false;
    if (iIndex < 0 || iIndex >= m_afValues.GetNumItems())
        return false;
    m_afValues[iIndex] = fValue;
    if (iID < 0)
        return true;
    const int iItem = iIndex / m_iNumDimensions;
    if (!m_paiIDs || iItem >= m_paiIDs->GetNumItems())
        return false;
    (*m_paiIDs)[iItem] = iID;
    IDsChanged();
    return true;
}

bool WQFxResultValuesBlock::SetVector(int iIndex, const WQVectorFloat& vector, int iID)
{
    if (m_iNumDimensions != 3)
        return false;
    if (iIndex < 0 || iIndex >= m_avValues.GetNumItems())
        return false;
    m_avValues[iIndex] = vector;
    if (iID < 0)
        return true;
    if (!m_paiIDs || iIndex >= m_paiIDs->GetNumItems())
        return false;
    (*m_paiIDs)[iIndex] = iID;
    IDsChanged();
    return true;
}

int WQFxResultValuesBlock::NormalizeValues(const WQFloatRange& range)
{
    const float fWidth = range.max - range.min;
    const bool bDegenerate = std::fabs(fWidth) < 1e-30f;
    const int iNumFloats = m_afValues.GetNumItems();
    float* pfValues = m_afValues.GetPtr();
    for (int i = 0; i < iNumFloats; i++)
        pfValues[i] = bDegenerate ? WQ_UNDEFINED_FLOAT : (pfValues[i] - range.min) / fWidth;
    return iNumFloats;
}

bool WQFxResultValuesBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }

    m_iMapToBlockID = pRoot->getAttributeInt("MapToBlockID", -1);
    m_iNumDimensions = pRoot->getAttributeInt("NumDimensions", 1);
    const bool bWithID = pRoot->getAttributeBool("WithID", false);

    WQString sFilename;
    WQString sIDsFilename;
    int iNumItems = -1;
    if (!m_pDatabase->GetFileElement(pRoot, &sFilename, &iNumItems, &sIDsFilename))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Cannot get info from Xml (Result values block ID %1)").arg(m_iID));
        return false;
    }

    // A count whose six floats per tensor overflow cannot describe a stored entry.
    if (m_iNumDimensions == 6 && iNumItems > INT_MAX / 6)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading node data"));
        return false;
    }

    bool bValuesRead = false;
    switch (m_iNumDimensions)
    {
    case 1: bValuesRead = m_pDatabase->ReadDataFloat(sFilename, &m_afValues, iNumItems); break;
    case 3: bValuesRead = m_pDatabase->ReadDataVector(sFilename, &m_avValues, iNumItems); break;
    case 6: bValuesRead = m_pDatabase->ReadDataTensor(sFilename, &m_afValues, iNumItems); break;
    default:
        WQFX_BLOCK_LOG_ERROR(rvk::String("Illegal number of dimensions for result values"));
        return false;
    }
    if (!bValuesRead)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading node data"));
        return false;
    }

    if (bWithID && !sIDsFilename.IsBlank())
    {
        delete m_paiSortedIDs;
        m_paiSortedIDs = nullptr;
        delete m_paiIDs;
        m_paiIDs = new WQIntArray;
        if (!m_pDatabase->ReadDataInt(sIDsFilename, m_paiIDs, iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading result IDs"));
            return false;
        }
        m_paiSortedIDs = new WQIntArrayFinder(m_paiIDs);
        m_paiSortedIDs->BuildIndex();
        m_bSortedIDsStale = false;
    }

    m_bRead = true;
    return true;
}

bool WQFxResultValuesBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    pRoot->setAttributeInt("MapToBlockID", m_iMapToBlockID);
    pRoot->setAttributeInt("NumDimensions", m_iNumDimensions);
    pRoot->setAttributeBool("WithID", m_paiIDs != nullptr);

    const WQString sValuesName = GetDescriptorName();
    const WQString sIDsName = sValuesName + u"-IDs";

    switch (m_iNumDimensions)
    {
    case 1:
        if (!m_pDatabase->WriteDataFloat(sValuesName, m_afValues)) return false;
        break;
    case 3:
        if (!m_pDatabase->WriteDataVector(sValuesName, m_avValues)) return false;
        break;
    case 6:
        if (!m_pDatabase->WriteDataTensor(sValuesName, m_afValues)) return false;
        break;
    default:
        break;
    }

    if (m_paiIDs && !m_pDatabase->WriteDataInt(sIDsName, *m_paiIDs, 1))
        return false;

    m_pDatabase->AddFileElement(pRoot, sValuesName, GetNumItems(), m_paiIDs ? sIDsName : WQString());

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxResultValuesBlock::Clear()
{
    m_afValues.Free();
    m_avValues.Free();
    delete m_paiSortedIDs;
    m_paiSortedIDs = nullptr;
    delete m_paiIDs;
    m_paiIDs = nullptr;
    m_bSortedIDsStale = false;
    m_bRead = false;
}
