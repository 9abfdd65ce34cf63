/*
 * Holds the records of states and state groups in one list, with an index of list positions beside
 * it for look-ups by ID and by kind. AddStateInfo and ReadBlock both add through Append, which
 * keeps list and index in step; Clear empties the two together. Reading goes through a sink that
 * builds the records while the descriptor is parsed and hands them to the block once the parse has
 * succeeded. WriteBlock stores the list in its own order and, on success, takes a snapshot of the
 * pending groups for Clear to return to.
 */
#include "WQOWQFxStateInfoBlock.h"

#include "WQOWQFxAccess.h"
#include "WQOWQFxDescriptorSink.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include <algorithm>
#include <cstring>
#include <memory>

WQFxStateInfoBlock::WQFxStateInfoBlock(WQFxDatabase* pDatabase, int iID) : WQFxBlock(pDatabase, iID)
{
    m_blockType = WQFX_BLOCK_STATE_INFO;
}

WQFxStateInfoBlock::~WQFxStateInfoBlock()
{
    // A virtual call in a destructor resolves to this class's own Clear, which deletes the
    // records.
    Clear();
}

WQFxStateInfo* WQFxStateInfoBlock::FindStateInfo(int iStateID)
{
    // The const overload does the search; the cast gives back the access this non-const call
    // already had.
    return const_cast<WQFxStateInfo*>(static_cast<const WQFxStateInfoBlock*>(this)->FindStateInfo(iStateID));
}

const WQFxStateInfo* WQFxStateInfoBlock::FindStateInfo(int iStateID) const
{
    const std::unordered_map<int, int>::const_iterator it = m_firstByID.find(iStateID);
    const int iPosition = it == m_firstByID.end() ? -1 : it->second;
    // A walk of the list would have met the null record before the match.
    if (m_iFirstNull >= 0 && (iPosition < 0 || m_iFirstNull < iPosition))
    {
        // The pointer is null on purpose, to make the assertion fail. With a null record at
        // position 2, a match at 5 or no match at all ends here, while a match at 1 is returned
        // normally.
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
    // A refused record leaves the index untouched, and the caller still owns it.
    if (iPosition < 0)
        return false;
    // A null record takes up a list position but counts neither as a state nor as a group; just
    // the first such position is kept, for FindStateInfo.
    if (!pStateInfo)
    {
        if (m_iFirstNull < 0)
            m_iFirstNull = iPosition;
        return true;
    }
    // emplace leaves an existing key alone, so the first record of an ID stays: with IDs 7, 9, 7
    // at positions 0, 1, 2, ID 7 maps to 0.
    m_firstByID.emplace(pStateInfo->m_iID, iPosition);
    if (pStateInfo->m_bGroup)
    {
        m_aiGroups.push_back(iPosition);
    }
    else
    {
        // The size before the push_back is the new record's state index, so these two lines must
        // keep their order. For state, group, state at positions 0, 1, 2, m_aiStates becomes {0,
        // 2} and the last record has state index 1.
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
    // Two steps: the state index gives a list position, and that gives the record.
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
    // An unordered_multimap promises no list order among equal keys, so the lowest state index is
    // searched for instead of taking the first hit.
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
    // State indices rise with list position, so sorting them restores list order whatever order
    // the map yields.
    std::sort(aiIndices.begin(), aiIndices.end());
    std::vector<WQFxStateInfo*> apStates;
    apStates.reserve(aiIndices.size());
    for (int iIndex : aiIndices)
        apStates.push_back(m_apStateInfo.GetAt(m_aiStates[static_cast<size_t>(iIndex)]));
    return apStates;
}

WQFEMReferenceType WQFxStateInfoBlock::GetReferenceTypeFromName(const WQString& sName) const
{
    // Upper-casing makes the match independent of case, so the "LoadCase" that
    // GetReferenceTypeName writes is found again as LOADCASE.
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
    // If written, this word reads back as WQFEM_REFERENCE_OTHER, since it matches none of the
    // keywords tested.
    default: return WQString(u"Unknown");
    }
}

namespace {

// The records of a state info descriptor as they are read: State elements, each with the first
// export info below it and, in that, the first list of set IDs and of part flags.
class CStateInfoReader : public WQFxDescriptorSink
{
public:
    explicit CStateInfoReader(const WQFxStateInfoBlock& block) : WQFxDescriptorSink(WQFX_BLOCK_STATE_INFO), m_block(block) {}

    // Held by pointer so that a record keeps its address when the vector grows; m_pInfo and the
    // target given to m_values point into it.
    std::vector<std::unique_ptr<WQFxStateInfo>> m_aInfos;

private:
    // The depth gives the role of an element: State at 2, its export info at 3, the two integer
    // lists at 4. Attributes are taken here at once, while list contents pass through m_values.
    void Element(size_t uiDepth, const char* szName, const char** attributes) override
    {
        std::string s;
        if (uiDepth == 2)
        {
            // Reset before the name test, so that everything below an element other than State is
            // skipped by the null check further down.
            m_pInfo = nullptr;
            if (std::strcmp(szName, "State") != 0) return;
            // Owned here until the block holds it: a failed assertion on a bad attribute unwinds.
            m_aInfos.emplace_back(new WQFxStateInfo);
            WQFxStateInfo* pInfo = m_aInfos.back().get();
            pInfo->m_iID = rvk::xmlIntValue(Attribute(attributes, "ID", s), -1);
            pInfo->m_sName = WQString(rvk::xmlStringValue(Attribute(attributes, "Name", s), rvk::String()));
            pInfo->m_fRefValue = rvk::xmlFloatValue(Attribute(attributes, "RefValue", s), FLT_MAX);
            pInfo->m_refType = m_block.GetReferenceTypeFromName(
                WQString(rvk::xmlStringValue(Attribute(attributes, "RefType", s), rvk::String())));
            pInfo->m_iParentID = rvk::xmlIntValue(Attribute(attributes, "ParentID", s), -1);
            pInfo->m_bGroup = rvk::xmlBoolValue(Attribute(attributes, "Group", s), false);
            m_pInfo = pInfo;
            m_bExportRead = false;
            return;
        }
        if (!m_pInfo) return;
        if (uiDepth == 3)
        {
            // Worked out anew for each element at this depth. A second WQFxExportInfo in the same
            // state yields false, so neither its attributes nor its lists replace the first one's.
            m_bInExport = !m_bExportRead && std::strcmp(szName, "WQFxExportInfo") == 0;
            if (!m_bInExport) return;
            m_bExportRead = true;
            m_bSetIDsRead = false;
            m_bPartFlagsRead = false;
            // The fallbacks equal the constructor's values, so a state without export info ends up
            // the same as one whose export info has no attributes.
            m_pInfo->m_bPolygonModel = rvk::xmlBoolValue(Attribute(attributes, "PolygonModel", s), true);
            m_pInfo->m_bVisiblePartsOnly = rvk::xmlBoolValue(Attribute(attributes, "VisiblePartsOnly", s), false);
            m_pInfo->m_bFirstOrderNodesOnly = rvk::xmlBoolValue(Attribute(attributes, "FirstOrderNodesOnly", s), false);
            return;
        }
        if (uiDepth == 4 && m_bInExport)
        {
            if (!m_bSetIDsRead && std::strcmp(szName, "VisibleSetIDs") == 0)
            {
                m_bSetIDsRead = true;
                m_values.Start(uiDepth, &m_pInfo->m_aiVisibleSetIDs);
            }
            else if (!m_bPartFlagsRead && std::strcmp(szName, "PartFlags") == 0)
            {
                m_bPartFlagsRead = true;
                m_values.Start(uiDepth, &m_pInfo->m_aiPartFlags);
            }
            return;
        }
        // Reached at depth 5 and deeper, and at depth 4 outside the export info.
        m_values.Element(uiDepth);
    }

    void Text(size_t uiDepth, const std::string& sText) override { m_values.Text(uiDepth, sText); }

    void End(size_t uiDepth) override
    {
        // Told of the end at every depth, as it started the list at a depth of its own.
        m_values.End(uiDepth);
        if (uiDepth == 3) m_bInExport = false;
        if (uiDepth == 2) m_pInfo = nullptr;
    }

    const WQFxStateInfoBlock& m_block;
    WQFxStateInfo* m_pInfo = nullptr;
    bool m_bExportRead = false;
    bool m_bInExport = false;
    bool m_bSetIDsRead = false;
    bool m_bPartFlagsRead = false;
    WQFxIntArrayRecord m_values;
};

}  // namespace

bool WQFxStateInfoBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    // The block itself is not changed during the parse, so a broken descriptor adds no records to
    // it.
    CStateInfoReader reader(*this);
    if (!ReadDescriptor(doc.p(), reader))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }

    for (std::unique_ptr<WQFxStateInfo>& info : reader.m_aInfos)
    {
        if (!Append(info.get()))
            return false;
        // Ownership passes on after Append has accepted the record. On a refusal the reader still
        // owns this one and those after it, and frees them.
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

    // States and groups are written mixed, in list order, so reading them back gives the same
    // state and group indices.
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
    // Done after a successful write, so a failed one leaves the earlier snapshot for Clear.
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
    // The index holds list positions, which mean nothing once the list is empty.
    ClearIndex();
    // If {5: 2} was pending at the last write and {6: 3} came later, just {5: 2} is left.
    m_aiPendingGroups = m_aiWrittenPendingGroups;
    m_bRead = false;
}
