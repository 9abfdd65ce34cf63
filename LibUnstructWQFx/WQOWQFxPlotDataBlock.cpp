/*
 * Keeps the named float variables of one 2D plot in memory and moves them to and from the
 * database. The XML descriptor holds names and IDs, while the values of each non-empty variable go
 * to a data entry of their own that the descriptor refers to. ReadBlock fills the variable list
 * and sets m_bRead; Clear empties the list and resets the flag so that the next ReadBlock loads
 * again. The block owns the listed variables through raw pointers, which DeleteVariables frees.
 */
#include "WQOWQFxPlotDataBlock.h"

#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include <memory>

WQFx2DPlotDataBlock::WQFx2DPlotDataBlock(WQFxDatabase* pDatabase, int iID) : WQFxBlock(pDatabase, iID)
{
    m_blockType = WQFX_BLOCK_PLOT2D;
}

WQFx2DPlotDataBlock::~WQFx2DPlotDataBlock()
{
    DeleteVariables();
}

// The list holds plain pointers, so the objects are deleted before the list is emptied. Pointers
// handed out by GetVariable dangle afterwards.
void WQFx2DPlotDataBlock::DeleteVariables()
{
    for (int i = 0; i < m_apVariables.GetSize(); i++)
    {
        delete m_apVariables.GetAt(i);
        m_apVariables.SetAt(i, nullptr);
    }
    m_apVariables.RemoveAll();
}

WQFx2DPlotVariable* WQFx2DPlotDataBlock::GetVariable(int iIndex)
{
    if (iIndex < 0 || iIndex >= m_apVariables.GetSize())
        return nullptr;
    return m_apVariables.GetAt(iIndex);
}

const WQFx2DPlotVariable* WQFx2DPlotDataBlock::GetVariable(int iIndex) const
{
    if (iIndex < 0 || iIndex >= m_apVariables.GetSize())
        return nullptr;
    return m_apVariables.GetAt(iIndex);
}

bool WQFx2DPlotDataBlock::AddVariable(WQFx2DPlotVariable* pVariable)
{
    RVK_ASSERT(pVariable);
    return m_apVariables.Add(pVariable) >= 0;
}

// The old variables are freed first, so pointers to them must not be kept. A count of 3 leaves
// three variables with ID -1, no name and no values, ready to be filled through GetVariable.
bool WQFx2DPlotDataBlock::SetNumVariables(int iNumVariables)
{
    DeleteVariables();
    m_apVariables.SetSize(iNumVariables);
    for (int i = 0; i < iNumVariables; i++)
        m_apVariables.SetAt(i, new WQFx2DPlotVariable);
    return true;
}

bool WQFx2DPlotDataBlock::ReadBlock()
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

    m_sName = WQString(pRoot->getAttributeString("Name", rvk::String()));
    for (rvk::XmlElement* pVarElem = pRoot->firstChildElement("Variable"); pVarElem;
         pVarElem = pVarElem->nextSiblingElement("Variable"))
    {
        // A variable without values is written without a "File" child: it reads back empty.
        const bool bHasValues = pVarElem->firstChildElement("File") != nullptr;
        WQString sFilename;
        int iNumItems = -1;
        // The item count comes from the descriptor and is handed to ReadDataFloat below; for an
        // empty variable both calls are skipped.
        if (bHasValues && !m_pDatabase->GetFileElement(pVarElem, &sFilename, &iNumItems, nullptr))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("No data file specified for plot"));
            return false;
        }
        std::unique_ptr<WQFx2DPlotVariable> variable(new WQFx2DPlotVariable);
        WQFx2DPlotVariable* pVariable = variable.get();
        pVariable->m_sName = WQString(pVarElem->getAttributeString("Name", rvk::String()));
        pVariable->m_iID = pVarElem->getAttributeInt("ID", -1);
        if (bHasValues && !m_pDatabase->ReadDataFloat(sFilename, &pVariable->m_afValues, iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading plot data"));
            return false;
        }
        if (!AddVariable(pVariable))
            return false;
        // Released only once the list holds it: before that, a failing return must still free the
        // variable, and without the release it would be deleted while listed.
        variable.release();
    }

    m_bRead = true;
    return true;
}

bool WQFx2DPlotDataBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    pRoot->setAttributeString("Name", m_sName);

    const WQString sBaseName = GetDescriptorName();
    for (int i = 0; i < m_apVariables.GetSize(); i++)
    {
        const WQFx2DPlotVariable* pVariable = m_apVariables.GetAt(i);
        RVK_ASSERT(pVariable);
        rvk::XmlElement* pVarElem = pRoot->addChildElement("Variable", rvk::String());
        if (!pVarElem)
            return false;
        pVarElem->setAttributeString("Name", pVariable->m_sName);
        pVarElem->setAttributeInt("ID", pVariable->m_iID);

        // Every variable uses up its number, also one without values.
        const WQString sName = sBaseName + WQString::Format("-%.4d", i + 1);
        // With three variables of which the second is empty, the entries end in -0001 and -0003.
        const int iNumValues = pVariable->m_afValues.GetNumItems();
        if (iNumValues > 0)
        {
            if (!m_pDatabase->WriteDataFloat(sName, pVariable->m_afValues))
                return false;
            if (!m_pDatabase->AddFileElement(pVarElem, sName, iNumValues, WQString()))
                return false;
        }
    }

    // The descriptor goes last, so that it refers only to data entries that have already been
    // written.
    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFx2DPlotDataBlock::Clear()
{
    DeleteVariables();
    // Emptied data must be read again.
    m_bRead = false;
}
