/*
 * Holds results at free positions as parallel arrays, where one index addresses the position, the
 * element index and either a scalar or a vector with its type code. The dimension decides which
 * result arrays are in use, so it is set before AllocateValues sizes them and the setters fill
 * them. WriteBlock checks the settings, stores the arrays as separate data entries and then the
 * XML descriptor that names them; ReadBlock follows the descriptor back to the entries. Two free
 * functions translate between arrow-style codes and keywords.
 */
#include "WQOWQFxPositionResultValuesBlock.h"

#include "WQOConstants.h"
#include "WQOConvert.h"
#include "WQOWQFxDatabase.h"
#include "rvkAssert.h"
#include "rvkColor.h"
#include "rvkXmlDocument.h"

namespace {

// Pairs a style code with its keyword. Both conversion functions search the same table, so a new
// style needs just one new row.
struct ArrowStyleKeyword
{
    int iStyle;
    const char16_t* szKeyword;
};

// The order in which the reader tries the keywords.
const ArrowStyleKeyword sg_arrowStyles[] = {
    {1, u"NORMAL_ARROW"},          {4, u"NORMAL_ARROW_OUTLINE"},     {2, u"REVERSE_ARROW"},
    {3, u"DOUBLE_ARROW"},          {101, u"SYMMERRIC_ARROW"},        {102, u"SYMMETRICREVERSE_ARROW"},
    {103, u"SYMMETRIC_DOUBLE_ARROW"}, {104, u"SYMMETRIC_LINE"},      {105, u"SYMMETRIC_BARRED_LINE"},
};

}  // namespace

// Returns the keyword of the row with the code, so 4 gives NORMAL_ARROW_OUTLINE.
// WQFX_ARROW_STYLE_UNKNOWN has no row and ends in the failure message like other unlisted codes.
WQString WQFxArrowStyleToString(int iStyle)
{
    for (const ArrowStyleKeyword& keyword : sg_arrowStyles)
    {
        if (keyword.iStyle == iStyle)
            return WQString(keyword.szKeyword);
    }
    RVK_FAIL_MSG("Unknown arrow style");
    return WQString();
}

// The text is upper-cased and compared as a whole: reverse_arrow gives 2, and NORMAL_ARROW_OUTLINE
// is not mistaken for NORMAL_ARROW although that row is tried first.
int WQFxArrowStyleFromString(const WQString& sStyle)
{
    const WQString sUpper = sStyle.AsUpper();
    for (const ArrowStyleKeyword& keyword : sg_arrowStyles)
    {
        if (sUpper == WQString(keyword.szKeyword))
            return keyword.iStyle;
    }
    return WQFX_ARROW_STYLE_UNKNOWN;
}

// A new block is set up for scalars and has no element block; WriteBlock refuses it until
// SetMapToBlockID stores an ID of 0 or more.
WQFxPositionResultValuesBlock::WQFxPositionResultValuesBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID),
      m_iDimension(1),
      m_iMapToBlockID(-1),
      m_bGlobalPositions(true),
      m_bGlobalResults(true),
      m_vectorColor(255, 255, 255),
      m_fScalingFactor(1.0f)
{
    m_blockType = WQFX_BLOCK_POSITION_RESULT_VALUES;
}

WQFxPositionResultValuesBlock::~WQFxPositionResultValuesBlock()
{
    Clear();
}

// Only the number changes; the arrays keep their sizes. Call it before AllocateValues, because a
// switch from 1 to 3 does not by itself make room for SetVectorResult.
void WQFxPositionResultValuesBlock::SetDimension(int iDimension)
{
    RVK_ASSERT(iDimension == 1 || iDimension == 3);
    m_iDimension = iDimension;
}

// Sizes only what the dimension needs: for 10 items, dimension 1 gives 10 scalars, dimension 3
// gives 10 vectors and 10 type codes, and both give 10 element indices and 10 positions. The
// shared length lets one index address all of them and satisfies the count check in WriteBlock.
void WQFxPositionResultValuesBlock::AllocateValues(int iNumItems)
{
    if (iNumItems < 1)
        return;
    if (m_iDimension == 1)
        m_afScalarResults.Allocate(iNumItems, -1, true);
    else
    {
        m_avVectorResults.Allocate(iNumItems, -1, true);
        m_aiVectorTypes.Allocate(iNumItems, -1, true);
    }
    m_aiElementIndices.Allocate(iNumItems, -1, true);
    m_avPositions.Allocate(iNumItems, -1, true);
}

// The four setters share one element index slot per iIndex, so the last call decides it; pass the
// same element in each call for an item. No range check is made here, so AllocateValues must have
// run with a count above iIndex.
bool WQFxPositionResultValuesBlock::SetPosition(int iIndex, const WQVectorFloat& position, int iElementIndex)
{
    m_avPositions[iIndex] = position;
    m_aiElementIndices[iIndex] = iElementIndex;
    return true;
}

// Needs an AllocateValues made with dimension 1, since the scalar array is not sized otherwise.
bool WQFxPositionResultValuesBlock::SetScalarResult(int iIndex, float fValue, int iElementIndex)
{
    m_afScalarResults[iIndex] = fValue;
    m_aiElementIndices[iIndex] = iElementIndex;
    return true;
}

// Needs an AllocateValues made with dimension 3, as does SetVectorType.
bool WQFxPositionResultValuesBlock::SetVectorResult(int iIndex, const WQVectorFloat& vector, int iElementIndex)
{
    m_avVectorResults[iIndex] = vector;
    m_aiElementIndices[iIndex] = iElementIndex;
    return true;
}

bool WQFxPositionResultValuesBlock::SetVectorType(int iIndex, int iType, int iElementIndex)
{
    m_aiVectorTypes[iIndex] = iType;
    m_aiElementIndices[iIndex] = iElementIndex;
    return true;
}

// Loads the attributes first and then the arrays, whose choice depends on the dimension just read.
// A failing step returns false before m_bRead is set, so the block does not pass for loaded.
bool WQFxPositionResultValuesBlock::ReadBlock()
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

    m_iDimension = pRoot->getAttributeInt("Dimension", -1);
    m_iMapToBlockID = pRoot->getAttributeInt("MapToBlockID", -1);
    m_bGlobalPositions = pRoot->getAttributeBool("GlobalPositions", true);
    m_bGlobalResults = pRoot->getAttributeBool("GlobalResults", true);
    m_vectorColor = Color3fToWQByteColor(pRoot->getAttributeColor3f("VectorColor", rvk::Color3f(1.0f, 1.0f, 1.0f)));
    m_fScalingFactor = pRoot->getAttributeFloat("ScalingFactor", 1.0f);

    // Both are reused for every array: each GetFileElement supplies the entry name and item count
    // for the data read that follows it.
    WQString sEntry;
    int iNumItems = -1;
    if (!m_pDatabase->GetFileElement(pRoot, WQ_FX_POSITION_RESULT_ELEMENT_INDICES, &sEntry, &iNumItems))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("No element indices specified for position result values"));
        return false;
    }
    if (!m_pDatabase->ReadDataInt(sEntry, &m_aiElementIndices, iNumItems))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading position data"));
        return false;
    }

    if (!m_pDatabase->GetFileElement(pRoot, WQ_FX_POSITION_RESULT_POSITIONS, &sEntry, &iNumItems))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("No positions specified for position result values"));
        return false;
    }
    if (!m_pDatabase->ReadDataVector(sEntry, &m_avPositions, iNumItems))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading position data"));
        return false;
    }

    if (m_iDimension != 1)
    {
        if (!m_pDatabase->GetFileElement(pRoot, WQ_FX_POSITION_RESULT_VECTOR_RESULT, &sEntry, &iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("No vector values specified for position result values"));
            return false;
        }
        if (!m_pDatabase->ReadDataVector(sEntry, &m_avVectorResults, iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading position data"));
            return false;
        }
        if (!m_pDatabase->GetFileElement(pRoot, WQ_FX_POSITION_RESULT_VECTOR_TYPES, &sEntry, &iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("No vector types specified for position result values"));
            return false;
        }
        if (!m_pDatabase->ReadDataInt(sEntry, &m_aiVectorTypes, iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading position data"));
            return false;
        }
    }
    else
    {
        if (!m_pDatabase->GetFileElement(pRoot, WQ_FX_POSITION_RESULT_SCALAR_RESULT, &sEntry, &iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("No scalar values specified for position result values"));
            return false;
        }
        if (!m_pDatabase->ReadDataFloat(sEntry, &m_afScalarResults, iNumItems))
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String("Error reading position data"));
            return false;
        }
    }

    m_bRead = true;
    return true;
}

// Each entry name is the descriptor name plus a suffix such as -Positions, so the entries of two
// blocks stay apart as long as their descriptor names differ.
bool WQFxPositionResultValuesBlock::WriteBlock()
{
    // The checks come before anything is written.
    if (m_iDimension != 1 && m_iDimension != 3)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Result has illegal dimension."));
        return false;
    }
    // The result count follows the dimension: with 10 scalars, 10 element indices pass the check
    // below and 9 are refused.
    const int iNumResults = m_iDimension == 1 ? m_afScalarResults.GetNumItems() : m_avVectorResults.GetNumItems();
    if (m_iMapToBlockID < 0)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("No map to block ID (element) specified."));
        return false;
    }

    // A refused block leaves no stray data entry behind.
    if (m_aiElementIndices.GetNumItems() > 0 && m_aiElementIndices.GetNumItems() != iNumResults)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Num IDs differs from num. results"));
        return false;
    }

    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    pRoot->setAttributeInt("Dimension", m_iDimension);
    pRoot->setAttributeInt("MapToBlockID", m_iMapToBlockID);
    pRoot->setAttributeBool("GlobalPositions", m_bGlobalPositions);
    pRoot->setAttributeBool("GlobalResults", m_bGlobalResults);
    pRoot->setAttributeColor3f("VectorColor", WQByteColorToColor3f(m_vectorColor));
    pRoot->setAttributeFloat("ScalingFactor", m_fScalingFactor);

    const WQString sBaseName = GetDescriptorName();

    const WQString sPositionsName = sBaseName + u"-Positions";
    // The order matters: AddFileElement runs only when the data write succeeded, so the document
    // does not name an entry that could not be written. The other arrays follow the same pattern.
    if (!m_pDatabase->WriteDataVector(sPositionsName, m_avPositions) ||
        !m_pDatabase->AddFileElement(pRoot, WQ_FX_POSITION_RESULT_POSITIONS, sPositionsName,
                                     m_avPositions.GetNumItems()))
        return false;

    if (m_aiElementIndices.GetNumItems() > 0)
    {
        const WQString sIndicesName = sBaseName + u"-PositionIDs";
        if (!m_pDatabase->WriteDataInt(sIndicesName, m_aiElementIndices, 1) ||
            !m_pDatabase->AddFileElement(pRoot, WQ_FX_POSITION_RESULT_ELEMENT_INDICES, sIndicesName,
                                         m_aiElementIndices.GetNumItems()))
            return false;
    }

    // The check at the top leaves only 1 and 3, so the else branch is the scalar case.
    if (m_iDimension == 3)
    {
        const WQString sVectorsName = sBaseName + u"-VectorResult";
        if (!m_pDatabase->WriteDataVector(sVectorsName, m_avVectorResults) ||
            !m_pDatabase->AddFileElement(pRoot, WQ_FX_POSITION_RESULT_VECTOR_RESULT, sVectorsName,
                                         m_avVectorResults.GetNumItems()))
            return false;
        const WQString sTypesName = sBaseName + u"-VectorTypes";
        if (!m_pDatabase->WriteDataInt(sTypesName, m_aiVectorTypes, 1) ||
            !m_pDatabase->AddFileElement(pRoot, WQ_FX_POSITION_RESULT_VECTOR_TYPES, sTypesName,
                                         m_aiVectorTypes.GetNumItems()))
            return false;
    }
    else
    {
        const WQString sScalarsName = sBaseName + u"-ScalarResult";
        if (!m_pDatabase->WriteDataFloat(sScalarsName, m_afScalarResults) ||
            !m_pDatabase->AddFileElement(pRoot, WQ_FX_POSITION_RESULT_SCALAR_RESULT, sScalarsName,
                                         m_afScalarResults.GetNumItems()))
            return false;
    }

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

// Also serves as the destructor's clean-up. With m_bRead reset, the next ReadBlock loads the
// arrays again instead of returning at once.
void WQFxPositionResultValuesBlock::Clear()
{
    m_aiElementIndices.Free();
    m_avPositions.Free();
    m_afScalarResults.Free();
    m_avVectorResults.Free();
    m_aiVectorTypes.Free();
    m_bRead = false;
}
