/*
 * Stores transformation results in two kinds of block. A values block holds one matrix and the
 * block it applies to, all inside its descriptor. A results block holds a name, a result ID and a
 * list of state records, which shared helper functions read, write and clear. Both build a fresh
 * XML document for each read or write, and set m_bRead as the last step of a successful read, so a
 * failed read can be tried again.
 */
#include "WQOWQFxTransformationBlocks.h"

#include "WQOWQFxAccess.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

//==================================================================================================
// WQFxTransformationResultValuesBlock
//==================================================================================================

WQFxTransformationResultValuesBlock::WQFxTransformationResultValuesBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID), m_iMapToBlockID(-1), m_mapToBlockType(WQFX_BLOCK_NONE)
{
    m_blockType = WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES;
    // Gives GetMatrix a defined result before a read or SetMatrix.
    m_matrix.SetIdentity();
}

WQFxTransformationResultValuesBlock::~WQFxTransformationResultValuesBlock()
{
    Clear();
}

// Hands out the address of the member, not a copy: it is valid as long as the block lives, and its
// contents change with SetMatrix or ReadBlock. A null argument returns false.
bool WQFxTransformationResultValuesBlock::GetMatrix(const WQMatrix4** ppMatrix) const
{
    if (!ppMatrix)
        return false;
    *ppMatrix = &m_matrix;
    return true;
}

void WQFxTransformationResultValuesBlock::SetMatrix(const WQMatrix4& matrix)
{
    // GetMatrix returns a reference to the member, so a caller may pass the block's own matrix
    // back; that case needs no copy.
    if (&matrix != &m_matrix)
        m_matrix = matrix;
}

bool WQFxTransformationResultValuesBlock::ReadBlock()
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
    m_mapToBlockType = WQFxGetBlockTypeFromName(WQString(pRoot->getAttributeString("MapToBlockType", rvk::String())));

    // The matrix is required: without a readable one the read fails, whereas a missing
    // MapToBlockID falls back to -1.
    if (!WQFxXmlReadMatrix(pRoot, &m_matrix))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Cannot read matrix from Xml (Transformation result values block ID %1")
                                 .arg(m_iID));
        return false;
    }

    // Clear leaves this flag alone, matching the matrix and target it also keeps, so a block once
    // read is not parsed again.
    m_bRead = true;
    return true;
}

bool WQFxTransformationResultValuesBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;

    pRoot->setAttributeInt("MapToBlockID", m_iMapToBlockID);
    // Stored as a name, which ReadBlock turns back into the type through WQFxGetBlockTypeFromName.
    pRoot->setAttributeString("MapToBlockType", rvk::String(WQFxGetBlockTypeName(m_mapToBlockType)));
    WQFxXmlWriteMatrix(pRoot, m_matrix);

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxTransformationResultValuesBlock::Clear()
{
    // The matrix and the target are the whole block; nothing is held apart from them.
}

//==================================================================================================
// WQFxTransformationResultsBlock
//==================================================================================================

WQFxTransformationResultsBlock::WQFxTransformationResultsBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID), m_iResultID(-1)
{
    m_blockType = WQFX_BLOCK_TRANSFORMATION_RESULTS;
}

WQFxTransformationResultsBlock::~WQFxTransformationResultsBlock()
{
    Clear();
}

bool WQFxTransformationResultsBlock::AddState(WQFxResultState* pState)
{
    // State IDs are not compared with those already held, so duplicates are possible.
    return m_apStates.Add(pState) >= 0;
}

WQFxResultState* WQFxTransformationResultsBlock::FindState(int iStateID)
{
    return const_cast<WQFxResultState*>(static_cast<const WQFxTransformationResultsBlock*>(this)->FindState(iStateID));
}

const WQFxResultState* WQFxTransformationResultsBlock::FindState(int iStateID) const
{
    // Walks the list in order and stops at the first match: with IDs 4, 9, 9, a search for 9
    // returns the record at index 1. A null record met on the way fails the assertion.
    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxResultState* pState = m_apStates.GetAt(i);
        RVK_ASSERT(pState);
        if (pState->m_iStateID == iStateID)
            return pState;
    }
    return nullptr;
}

bool WQFxTransformationResultsBlock::DoReadMetaData(rvk::XmlElement* pRoot)
{
    RVK_ASSERT(pRoot);
    m_sName = WQString(pRoot->getAttributeString("Name", rvk::String()));
    m_iResultID = pRoot->getAttributeInt("ResultID", -1);
    // Missing attributes get defaults, an empty name and -1, so there is no failure to report and
    // ReadBlock can ignore the result.
    return true;
}

bool WQFxTransformationResultsBlock::ReadMetaData()
{
    if (m_bMetaDataRead)
        return true;
    WQFxBlock::ReadMetaData();

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }
    // Takes the name and result ID alone; the state records are left for ReadBlock, which depends
    // on m_bRead and not on the metadata flag.
    return DoReadMetaData(pRoot);
}

bool WQFxTransformationResultsBlock::ReadBlock()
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
    DoReadMetaData(pRoot);

    // The records go straight into the member list, next to those already there or added by
    // AddState, so Clear has to come before a repeated read.
    if (!WQFxReadResultStates(pRoot, m_apStates))
        return false;

    m_bRead = true;
    return true;
}

bool WQFxTransformationResultsBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;

    pRoot->setAttributeString("Name", m_sName.ToRvkString());
    pRoot->setAttributeInt("ResultID", m_iResultID);

    if (!WQFxWriteResultStates(pRoot, m_apStates))
        return false;

    // Reached once all state records are in the document, so a failure among them writes no
    // descriptor.
    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxTransformationResultsBlock::Clear()
{
    // The name and result ID stay; the next read overwrites them.
    WQFxClearResultStates(m_apStates);
    // Emptied records must be read again, not reported as read.
    m_bRead = false;
}
