#include "WQOWQFxStateInfoBlock.h"

#include "WQOWQFxAccess.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include <algorithm>
#include <memory>

WQFxStateInfoBlock::WQFxStateInfoBlock(WQFxDatabase* pDatabase, int iID) : WQFxBlock(pDatabase, iID)
{
    m_blockType = WQFX_BLOCK_STATE_INFO;
}

WQFxStateInfoBlock::~WQFxStateInfoBlock()
{
    Clear();
}

WQFxStateInfo* WQFxStateInfoBlock::FindStateInfo(int iStateID)
{
    return const_cast<WQFxStateInfo*>(static_cast<const WQFxStateInfoBlock*>(this)->FindStateInfo(iStateID));
}

const WQFxStateInfo* WQFxStateInfoBlock::FindStateInfo(int iStateID) const
{
    const std::unordered_map<int, int>::const_iterator it = m_firstByID.find(iStateID);
    const int iPosition = it == m_firstByID.end() ? -1 : it->second;
    // A walk of the list would have met the null record before the match.
    if (m_iFirstNull >= 0 && (iPosition < 0 || m_iFirstNull < iPosition))
    {
        const WQFxStateInfo* pInfo = nullptr;
        RVK_ASSERT(pInfo);
    }
    return iPosition < 0 ? nullptr : m_apStateInfo.GetAt(iPosition);
}

bool WQFxStateInfoBlock::AddStateInfo(WQFxStateInfo* pStateInfo)
{
    return Append(pStateInfo);
}

bool WQFxStateInfoBlock::Append(WQFxStateInfo* pStateInfo)
{
    const int iPosition = m_apStateInfo.Add(pStateInfo);
    if (iPosition < 0)
        return false;
    if (!pStateInfo)
    {
        if (m_iFirstNull < 0)
            m_iFirstNull = iPosition;
        return true;
    }
    m_firstByID.emplace(pStateInfo->m_iID, iPosition);
    if (pStateInfo->m_bGroup)
    {
        m_aiGroups.push_back(iPosition);
    }
    else
    {
        m_statesByID.emplace(pStateInfo->m_iID, static_cast<int>(m_aiStates.size()));
        m_aiStates.push_back(iPosition);
    }
    return true;
}

void WQFxStateInfoBlock::ClearIndex()
{
    m_aiStates.clear();
    m_aiGroups.clear();
    m_firstByID.clear();
    m_statesByID.clear();
    m_iFirstNull = -1;
}

WQFxStateInfo* WQFxStateInfoBlock::GetState(int iStateIndex)
{
    return const_cast<WQFxStateInfo*>(static_cast<const WQFxStateInfoBlock*>(this)->GetState(iStateIndex));
}

const WQFxStateInfo* WQFxStateInfoBlock::GetState(int iStateIndex) const
{
    if (iStateIndex < 0 || iStateIndex >= GetNumStates())
        return nullptr;
    return m_apStateInfo.GetAt(m_aiStates[static_cast<size_t>(iStateIndex)]);
}

const WQFxStateInfo* WQFxStateInfoBlock::GetGroup(int iGroupIndex) const
{
    if (iGroupIndex < 0 || iGroupIndex >= GetNumGroups())
        return nullptr;
    return m_apStateInfo.GetAt(m_aiGroups[static_cast<size_t>(iGroupIndex)]);
}

int WQFxStateInfoBlock::FindStateIndex(int iStateID) const
{
    int iFirst = -1;
    const auto range = m_statesByID.equal_range(iStateID);
    for (auto it = range.first; it != range.second; ++it)
        if (iFirst < 0 || it->second < iFirst)
            iFirst = it->second;
    return iFirst;
}

std::vector<WQFxStateInfo*> WQFxStateInfoBlock::FindStates(int iStateID)
{
    std::vector<int> aiIndices;
    const auto range = m_statesByID.equal_range(iStateID);
    for (auto it = range.first; it != range.second; ++it)
        aiIndices.push_back(it->second);
    std::sort(aiIndices.begin(), aiIndices.end());
    std::vector<WQFxStateInfo*> apStates;
    apStates.reserve(aiIndices.size());
    for (int iIndex : aiIndices)
        apStates.push_back(m_apStateInfo.GetAt(m_aiStates[static_cast<size_t>(iIndex)]));
    return apStates;
}

WQFEMReferenceType WQFxStateInfoBlock::GetReferenceTypeFromName(const WQString& sName) const
{
    const WQString sUpper = sName.AsUpper();
    if (sUpper == u"TIME")
        return WQFEM_REFERENCE_TIME;
    if (sUpper == u"FREQUENCY")
        return WQFEM_REFERENCE_FREQUENCY;
    if (sUpper == u"LOADCASE")
        return WQFEM_REFERENCE_LOADCASE;
    return WQFEM_REFERENCE_OTHER;
}

WQString WQFxStateInfoBlock::GetReferenceTypeName(WQFEMReferenceType refType) const
{
    switch (refType)
    {
    case WQFEM_REFERENCE_TIME: return WQString(u"Time");
    case WQFEM_REFERENCE_FREQUENCY: return WQString(u"Frequency");
    case WQFEM_REFERENCE_LOADCASE: return WQString(u"LoadCase");
    case WQFEM_REFERENCE_OTHER: return WQString(u"Other");
    default: return WQString(u"Unknown");
    }
}

bool WQFxStateInfoBlock::ReadBlock()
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

    for (const rvk::XmlElement* pStateElem = pRoot->firstChildElement("State"); pStateElem;
         pStateElem = pStateElem->nextSiblingElement("State"))
    {
        // Owned here until the block holds it: a failed assertion on a bad attribute unwinds.
        std::unique_ptr<WQFxStateInfo> info(new WQFxStateInfo);
        WQFxStateInfo* pInfo = info.get();
        pInfo->m_iID = pStateElem->getAttributeInt("ID", -1);
        pInfo->m_sName = WQString(pStateElem->getAttributeString("Name", rvk::String()));
        pInfo->m_fRefValue = pStateElem->getAttributeFloat("RefValue", FLT_MAX);
        pInfo->m_refType = GetReferenceTypeFromName(WQString(pStateElem->getAttributeString("RefType", rvk::String())));
        pInfo->m_iParentID = pStateElem->getAttributeInt("ParentID", -1);
        pInfo->m_bGroup = pStateElem->getAttributeBool("Group", false);

        const rvk::XmlElement* pExport = pStateElem->firstChildElement("WQFxExportInfo");
        if (pExport)
        {
            pInfo->m_bPolygonModel = pExport->getAttributeBool("PolygonModel", true);
            pInfo->m_bVisiblePartsOnly = pExport->getAttributeBool("VisiblePartsOnly", false);
            pInfo->m_bFirstOrderNodesOnly = pExport->getAttributeBool("FirstOrderNodesOnly", false);
            const rvk::XmlElement* pSetIDs = pExport->firstChildElement("VisibleSetIDs");
            if (pSetIDs)
                WQFxXmlReadIntArray(pSetIDs, &pInfo->m_aiVisibleSetIDs);
            const rvk::XmlElement* pPartFlags = pExport->firstChildElement("PartFlags");
            if (pPartFlags)
                WQFxXmlReadIntArray(pPartFlags, &pInfo->m_aiPartFlags);
        }

        if (!Append(pInfo))
            return false;
        info.release();
    }

    m_bRead = true;
    return true;
}

bool WQFxStateInfoBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;

    for (int i = 0; i < m_apStateInfo.GetSize(); i++)
    {
        const WQFxStateInfo* pState = m_apStateInfo.GetAt(i);
        RVK_ASSERT(pState);
        rvk::XmlElement* pStateElem = pRoot->addChildElement("State", rvk::String());
        if (!pStateElem)
            return false;
        pStateElem->setAttributeInt("ID", pState->m_iID);
        pStateElem->setAttributeString("Name", pState->m_sName.ToRvkString());
        pStateElem->setAttributeFloat("RefValue", pState->m_fRefValue);
        pStateElem->setAttributeString("RefType", GetReferenceTypeName(pState->m_refType).ToRvkString());
        pStateElem->setAttributeInt("ParentID", pState->m_iParentID);
        pStateElem->setAttributeBool("Group", pState->m_bGroup);

        rvk::XmlElement* pExport = pStateElem->addChildElement("WQFxExportInfo", rvk::String());
        if (!pExport)
            return false;
        pExport->setAttributeBool("PolygonModel", pState->m_bPolygonModel);
        pExport->setAttributeBool("VisiblePartsOnly", pState->m_bVisiblePartsOnly);
        pExport->setAttributeBool("FirstOrderNodesOnly", pState->m_bFirstOrderNodesOnly);
        rvk::XmlElement* pSetIDs = pExport->addChildElement("VisibleSetIDs", rvk::String());
        if (!pSetIDs)
            return false;
        WQFxXmlWriteIntArray(pSetIDs, pState->m_aiVisibleSetIDs);
        rvk::XmlElement* pPartFlags = pExport->addChildElement("PartFlags", rvk::String());
        if (!pPartFlags)
            return false;
        WQFxXmlWriteIntArray(pPartFlags, pState->m_aiPartFlags);
    }

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    m_aiWrittenPendingGroups = m_aiPendingGroups;
    return true;
}

void WQFxStateInfoBlock::Clear()
{
    for (int i = 0; i < m_apStateInfo.GetSize(); i++)
    {
        delete m_apStateInfo[i];
        m_apStateInfo[i] = nullptr;
    }
    m_apStateInfo.SetSize(0, -1);
    ClearIndex();
    m_aiPendingGroups = m_aiWrittenPendingGroups;
    m_bRead = false;
}
