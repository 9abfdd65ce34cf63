#include "WQOWQFxStateInfoBlock.h"

#include "WQOWQFxAccess.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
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
    for (int i = 0; i < m_apStateInfo.GetSize(); i++)
    {
        const WQFxStateInfo* pInfo = m_apStateInfo.GetAt(i);
        RVK_ASSERT(pInfo);
        if (pInfo->m_iID == iStateID)
            return pInfo;
    }
    return nullptr;
}

bool WQFxStateInfoBlock::AddStateInfo(WQFxStateInfo* pStateInfo)
{
    return m_apStateInfo.Add(pStateInfo) >= 0;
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

        if (m_apStateInfo.Add(pInfo) < 0)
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
    m_aiPendingGroups = m_aiWrittenPendingGroups;
    m_bRead = false;
}
