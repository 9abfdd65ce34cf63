#include "WQOWQFxResultBlock.h"

#include "WQOWQFxAccess.h"
#include "WQOWQFxBlockKeywords.h"
#include "WQOWQFxDescriptorSink.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include <cstring>
#include <memory>
#include <string>
#include <vector>

WQFxResultBlock::WQFxResultBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID),
      m_iResultType(WQFEM_RESULT_SCALAR),
      m_iStrainType(WQFEM_STRAIN_NONE),
      m_iResultMapping(WQFEM_RESMAPPING_UNDEFINED),
      m_resultID(-1, -1),
      m_fDefaultScaleFactor(1.0f),
      m_bRelativeDisplacements(false),
      m_iBaseResultID(-1),
      m_iDeriveOperation(WQFEM_COMP_NONE),
      m_iBaseResultType(0)
{
    m_blockType = WQFX_BLOCK_RESULTS;
}

WQFxResultBlock::~WQFxResultBlock()
{
    Clear();
}

bool WQFxResultBlock::AddState(WQFxResultState* pState)
{
    const int iPosition = m_apStates.Add(pState);
    if (iPosition < 0)
        return false;
    IndexState(iPosition);
    return true;
}

void WQFxResultBlock::IndexState(int iPosition)
{
    const WQFxResultState* pState = m_apStates.GetAt(iPosition);
    if (pState)
        m_firstByStateID.emplace(pState->m_iStateID, iPosition);
    else if (m_iFirstNull < 0)
        m_iFirstNull = iPosition;
}

int WQFxResultBlock::FindStateIndex(int iStateID) const
{
    const std::unordered_map<int, int>::const_iterator it = m_firstByStateID.find(iStateID);
    const int iPosition = it == m_firstByStateID.end() ? -1 : it->second;
    // A walk of the list would have met the null record before the match.
    if (m_iFirstNull >= 0 && (iPosition < 0 || m_iFirstNull < iPosition))
    {
        const WQFxResultState* pInfo = nullptr;
        RVK_ASSERT(pInfo);
    }
    return iPosition;
}

WQFxResultState* WQFxResultBlock::FindState(int iStateID)
{
    return const_cast<WQFxResultState*>(static_cast<const WQFxResultBlock*>(this)->FindState(iStateID));
}

const WQFxResultState* WQFxResultBlock::FindState(int iStateID) const
{
    if (m_apStates.GetSize() == 1)
    {
        const WQFxResultState* pInfo = m_apStates.GetAt(0);
        RVK_ASSERT(pInfo);
        if (pInfo->m_iStateID == -1)
            return pInfo;
    }
    const int iPosition = FindStateIndex(iStateID);
    return iPosition < 0 ? nullptr : m_apStates.GetAt(iPosition);
}

WQIntArray WQFxResultBlock::GetStateIDs() const
{
    WQIntArray aiStateIDs;
    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxResultState* pState = m_apStates.GetAt(i);
        RVK_ASSERT(pState);
        aiStateIDs.Append(pState->m_iStateID);
    }
    return aiStateIDs;
}

bool WQFxResultBlock::DoReadMetaData(rvk::XmlElement* pRoot)
{
    RVK_ASSERT(pRoot);
    m_sName = WQString(pRoot->getAttributeString("Name", rvk::String()));
    m_iResultType = WQFxGetResultTypeFromName(WQString(pRoot->getAttributeString("ResultType", rvk::String())));
    m_iStrainType = WQFxGetStrainTypeFromName(WQString(pRoot->getAttributeString("StrainType", rvk::String())));
    m_iResultMapping =
        WQFxGetResultMappingFromName(WQString(pRoot->getAttributeString("ResultMapping", rvk::String())));
    m_resultID.iResultID = pRoot->getAttributeInt("ResultID", -1);
    m_resultID.iSectionID = pRoot->getAttributeInt("SectionID", -1);
    m_fDefaultScaleFactor = pRoot->getAttributeFloat("DefaultScaleFactor", 1.0f);
    m_iBaseResultID = pRoot->getAttributeInt("BaseResultID", -1);
    m_iBaseResultType =
        WQFxGetResultTypeFromName(WQString(pRoot->getAttributeString("BaseResultType", rvk::String("Unknown"))));
    m_iDeriveOperation =
        WQFxGetComponentFromName(WQString(pRoot->getAttributeString("DeriveOperation", rvk::String("None"))));
    m_bRelativeDisplacements = pRoot->getAttributeBool("RelativeDisplacements", false);
    return true;
}

bool WQFxResultBlock::ReadMetaData()
{
    if (m_bMetaDataRead)
        return true;
    WQFxBlock::ReadMetaData();

    // Only the root's attributes: a model's descriptor lists a values block per part and state.
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p(), true);
    if (!pRoot)
        return false;
    return DoReadMetaData(pRoot);
}

namespace {

// The states of a results descriptor as they are read, each with the block IDs of its first
// ResultValues element.
class CResultReader : public WQFxDescriptorSink
{
public:
    CResultReader() : WQFxDescriptorSink(WQFX_BLOCK_RESULTS) {}

    std::vector<std::unique_ptr<WQFxResultState>> m_aStates;

private:
    void Element(size_t uiDepth, const char* szName, const char** attributes) override
    {
        if (uiDepth == 2)
        {
            m_pState = nullptr;
            if (std::strcmp(szName, "State") != 0) return;
            std::string s;
            m_aStates.emplace_back(new WQFxResultState);
            m_pState = m_aStates.back().get();
            m_pState->m_iStateID = rvk::xmlIntValue(Attribute(attributes, "ID", s), -1);
            m_bValuesRead = false;
            return;
        }
        if (!m_pState) return;
        if (uiDepth == 3)
        {
            if (m_bValuesRead || std::strcmp(szName, "ResultValues") != 0) return;
            m_bValuesRead = true;
            m_values.Start(uiDepth, &m_pState->m_aiBlockIDs);
            return;
        }
        m_values.Element(uiDepth);
    }

    void Text(size_t uiDepth, const std::string& sText) override { m_values.Text(uiDepth, sText); }

    void End(size_t uiDepth) override
    {
        m_values.End(uiDepth);
        if (uiDepth == 2) m_pState = nullptr;
    }

    WQFxResultState* m_pState = nullptr;
    bool m_bValuesRead = false;
    WQFxIntArrayRecord m_values;
};

}  // namespace

bool WQFxResultBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    CResultReader reader;
    rvk::XmlElement* pRoot = ReadDescriptor(doc.p(), reader);
    if (!pRoot)
        return false;
    if (!DoReadMetaData(pRoot))
        return false;

    const int iBefore = m_apStates.GetSize();
    bool bRead = true;
    for (std::unique_ptr<WQFxResultState>& state : reader.m_aStates)
    {
        if (m_apStates.Add(state.get()) < 0)
        {
            bRead = false;
            break;
        }
        state.release();
    }
    for (int i = iBefore; i < m_apStates.GetSize(); i++)
        IndexState(i);
    if (!bRead)
        return false;

    m_bRead = true;
    return true;
}

bool WQFxResultBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;

    pRoot->setAttributeString("Name", m_sName.ToRvkString());
    pRoot->setAttributeString("ResultType",
                              WQFxGetResultTypeName(static_cast<WQFEMResultType>(m_iResultType)).ToRvkString());
    if (m_iStrainType != WQFEM_STRAIN_NONE)
        pRoot->setAttributeString("StrainType",
                                  WQFxGetStrainTypeName(static_cast<WQFEMStrainType>(m_iStrainType)).ToRvkString());
    pRoot->setAttributeString(
        "ResultMapping",
        WQFxGetResultMappingName(static_cast<WQFEMResultMappingType>(m_iResultMapping)).ToRvkString());
    pRoot->setAttributeInt("ResultID", m_resultID.iResultID);
    pRoot->setAttributeInt("SectionID", m_resultID.iSectionID);
    pRoot->setAttributeFloat("DefaultScaleFactor", m_fDefaultScaleFactor);
    pRoot->setAttributeBool("RelativeDisplacements", m_bRelativeDisplacements);
    pRoot->setAttributeInt("BaseResultID", m_iBaseResultID);
    pRoot->setAttributeString(
        "BaseResultType", WQFxGetResultTypeName(static_cast<WQFEMResultType>(m_iBaseResultType)).ToRvkString());
    pRoot->setAttributeString(
        "DeriveOperation",
        WQFxGetComponentName(static_cast<WQFEMResultComponent>(m_iDeriveOperation)).ToRvkString());

    if (!WQFxWriteResultStates(pRoot, m_apStates))
        return false;

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxResultBlock::Clear()
{
    WQFxClearResultStates(m_apStates);
    m_firstByStateID.clear();
    m_iFirstNull = -1;
    m_bRead = false;
}

bool WQFxReadResultStates(const rvk::XmlElement* pRoot, WQFxResultStateArray& apStates)
{
    RVK_ASSERT(pRoot);
    for (const rvk::XmlElement* pStateElem = pRoot->firstChildElement("State"); pStateElem;
         pStateElem = pStateElem->nextSiblingElement("State"))
    {
        std::unique_ptr<WQFxResultState> state(new WQFxResultState);
        WQFxResultState* pState = state.get();
        pState->m_iStateID = pStateElem->getAttributeInt("ID", -1);
        const rvk::XmlElement* pValues = pStateElem->firstChildElement("ResultValues");
        if (pValues)
            WQFxXmlReadIntArray(pValues, &pState->m_aiBlockIDs);
        if (apStates.Add(pState) < 0)
            return false;
        state.release();
    }
    return true;
}

bool WQFxWriteResultStates(rvk::XmlElement* pRoot, const WQFxResultStateArray& apStates)
{
    RVK_ASSERT(pRoot);
    for (int i = 0; i < apStates.GetSize(); i++)
    {
        const WQFxResultState* pState = apStates.GetAt(i);
        RVK_ASSERT(pState);
        rvk::XmlElement* pStateElem = pRoot->addChildElement("State", rvk::String());
        if (!pStateElem)
            return false;
        pStateElem->setAttributeInt("ID", pState->m_iStateID);
        if (pState->m_aiBlockIDs.GetNumItems() > 0)
        {
            rvk::XmlElement* pValues = pStateElem->addChildElement("ResultValues", rvk::String());
            if (!pValues)
                return false;
            WQFxXmlWriteIntArray(pValues, pState->m_aiBlockIDs);
        }
    }
    return true;
}

void WQFxClearResultStates(WQFxResultStateArray& apStates)
{
    for (int i = 0; i < apStates.GetSize(); i++)
    {
        delete apStates[i];
        apStates[i] = nullptr;
    }
    apStates.SetSize(0, -1);
}
