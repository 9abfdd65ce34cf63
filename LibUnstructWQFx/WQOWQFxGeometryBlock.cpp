/*
 * Records, state by state, which element or face set blocks make up each geometry, and converts
 * that to and from the XML descriptor. Reading goes through CGeometryReader, which accepts a
 * current and an older layout and builds the states that the block then takes over and owns;
 * writing produces the current layout only. Two further methods serve the older geometry info
 * structures: one derives geometry IDs from the loaded states, the other fills part infos straight
 * from the descriptor. A block with a single state uses it for whatever state is asked for.
 */
#include "WQOWQFxGeometryBlock.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "WQODataMetaData.h"
#include "WQOError.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxDescriptorSink.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"

// The width of the counts in the index checks.
typedef int WQint;

namespace {

// Skipped among the parts of an older-form state.
const char* const LEGACY_API_GEOMETRY_IDS = "OstrixAPIGeometryIDs";

}  // namespace

//--------------------------------------------------------------------------------------------------
// WQFxGeometryState
//--------------------------------------------------------------------------------------------------

WQFxGeometryState::WQFxGeometryState(int iStateID, int iGeometryCountPerState)
    : m_iStateID(iStateID),
      m_aiAPIGeometryIDs(iGeometryCountPerState > 0 ? iGeometryCountPerState : 0, -1),
      m_geometryParts(iGeometryCountPerState > 0 ? iGeometryCountPerState : 0)
{
}

// The shared precondition of the accessors, which index their vectors directly after it. A state
// built with a count of 0 or less has no valid index at all.
void WQFxGeometryState::CheckIndex(int iGlobalGeometryIndex) const
{
    RVK_ASSERT(iGlobalGeometryIndex >= 0 && iGlobalGeometryIndex < GetGeometryCountPerState());
}

int WQFxGeometryState::GetAPIGeometryID(int iGlobalGeometryIndex) const
{
    CheckIndex(iGlobalGeometryIndex);
    // The value -1 means that no ID was assigned; UpdateLegacyGeometryInfo then derives one from
    // the block IDs.
    return m_aiAPIGeometryIDs[iGlobalGeometryIndex];
}

void WQFxGeometryState::SetAPIGeometryID(int iGlobalGeometryIndex, int iID)
{
    CheckIndex(iGlobalGeometryIndex);
    m_aiAPIGeometryIDs[iGlobalGeometryIndex] = iID;
}

// Returns a copy, so changes to it reach the state only through SetGeometryParts.
WQFxGeometryPartList WQFxGeometryState::GetGeometryParts(int iGlobalGeometryIndex) const
{
    CheckIndex(iGlobalGeometryIndex);
    return m_geometryParts[iGlobalGeometryIndex];
}

void WQFxGeometryState::SetGeometryParts(int iGlobalGeometryIndex, const WQFxGeometryPartList& parts)
{
    CheckIndex(iGlobalGeometryIndex);
    // Replaces the whole list, while AddGeometryPart extends it.
    m_geometryParts[iGlobalGeometryIndex] = parts;
}

void WQFxGeometryState::AddGeometryPart(int iGlobalGeometryIndex, const WQFxGeometryPart& part)
{
    CheckIndex(iGlobalGeometryIndex);
    // Part IDs are not compared, so a duplicate is kept and FindGeometryPart will return the
    // earlier one.
    m_geometryParts[iGlobalGeometryIndex].push_back(part);
}

int WQFxGeometryState::GetNumGeometryParts(int iGlobalGeometryIndex) const
{
    CheckIndex(iGlobalGeometryIndex);
    return static_cast<int>(m_geometryParts[iGlobalGeometryIndex].size());
}

WQFxGeometryPart WQFxGeometryState::GetGeometryPart(int iGlobalGeometryIndex, int iPartIndex) const
{
    CheckIndex(iGlobalGeometryIndex);
    RVK_ASSERT(iPartIndex >= 0 && iPartIndex < static_cast<WQint>(m_geometryParts[iGlobalGeometryIndex].size()));
    return m_geometryParts[iGlobalGeometryIndex][iPartIndex];
}

WQFxGeometryPart WQFxGeometryState::FindGeometryPart(int iGlobalGeometryIndex, int iPartID) const
{
    CheckIndex(iGlobalGeometryIndex);
    for (const WQFxGeometryPart& part : m_geometryParts[iGlobalGeometryIndex])
        if (part.iPartID == iPartID)
            return part;
    // A default-constructed part stands for "not found"; there is no separate signal to the
    // caller.
    return WQFxGeometryPart();
}

std::vector<int> WQFxGeometryState::GetBlockIDs(int iGlobalGeometryIndex) const
{
    CheckIndex(iGlobalGeometryIndex);
    // Keeps part order and duplicates. Order matters to GetLegacyGeometryID, which treats {3, 5}
    // and {5, 3} as different geometries.
    std::vector<int> aiBlockIDs;
    for (const WQFxGeometryPart& part : m_geometryParts[iGlobalGeometryIndex])
        aiBlockIDs.push_back(part.iBlockID);
    return aiBlockIDs;
}

//--------------------------------------------------------------------------------------------------
// WQFxGeometryBlock
//--------------------------------------------------------------------------------------------------

WQFxGeometryBlock::WQFxGeometryBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID), m_iGeometryCountPerState(0)
{
    m_blockType = WQFX_BLOCK_GEOMETRY;
}

WQFxGeometryBlock::~WQFxGeometryBlock()
{
    Clear();
}

void WQFxGeometryBlock::Clear()
{
    // The states are owned through raw pointers, so what FindState returned earlier becomes
    // invalid here.
    for (int i = 0; i < m_apStates.GetSize(); i++)
        delete m_apStates[i];
    m_apStates.RemoveAll();
    // Derived geometry IDs are positions in this list, so after a Clear they start again at 0 and
    // may differ from those given out before.
    m_legacyBlockIDLists.clear();
    m_bRead = false;
}

bool WQFxGeometryBlock::AddState(WQFxGeometryState* pState)
{
    // The block deletes the state later, so it must come from new. Its geometry count is not
    // compared with the block's; WriteBlock copes with a smaller one.
    return m_apStates.Add(pState) >= 0;
}

WQFxGeometryState* WQFxGeometryBlock::FindState(int iStateID)
{
    // Forwards to the const version so the lookup rule exists once. The cast only restores the
    // access the caller already has through a non-const block.
    return const_cast<WQFxGeometryState*>(static_cast<const WQFxGeometryBlock*>(this)->FindState(iStateID));
}

const WQFxGeometryState* WQFxGeometryBlock::FindState(int iStateID) const
{
    // A lone state stands for geometry that does not change, so its ID is not compared: with only
    // state 1 stored, FindState(7) returns it.
    if (m_apStates.GetSize() == 1)
    {
        const WQFxGeometryState* pInfo = m_apStates[0];
        RVK_ASSERT(pInfo);
        return pInfo;
    }
    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxGeometryState* pInfo = m_apStates[i];
        RVK_ASSERT(pInfo);
        if (pInfo->GetStateID() == iStateID)
            return pInfo;
    }
    return nullptr;
}

// Compares IDs strictly, without the single-state rule of FindState: with only state 1 stored,
// HasState(7) is false although FindState(7) finds something.
bool WQFxGeometryBlock::HasState(int iStateID) const
{
    for (int i = 0; i < m_apStates.GetSize(); i++)
        if (m_apStates[i] && m_apStates[i]->GetStateID() == iStateID)
            return true;
    return false;
}

// Walks states, geometries and parts in stored order and stops at the first match. If a part uses
// different blocks in different states, the answer is that of the earliest stored state containing
// it.
int WQFxGeometryBlock::GetPartBlockID(int iAPIGeometryID, int iPartID, int* piBlockType) const
{
    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxGeometryState* pState = m_apStates[i];
        RVK_ASSERT(pState);
        for (int g = 0; g < pState->GetGeometryCountPerState(); g++)
        {
            if (pState->GetAPIGeometryID(g) != iAPIGeometryID)
                continue;
            for (int p = 0; p < pState->GetNumGeometryParts(g); p++)
            {
                const WQFxGeometryPart part = pState->GetGeometryPart(g, p);
                if (part.iPartID != iPartID)
                    continue;
                // The type is optional and written only on a match; on the -1 return the caller's
                // variable keeps its old value.
                if (piBlockType)
                    *piBlockType = part.blockType;
                return part.iBlockID;
            }
        }
    }
    return -1;
}

// Gives equal block lists equal IDs by using the list's position: {3, 5} gets 0, {3, 6} gets 1,
// and {3, 5} again gets 0. The table persists until Clear, so repeated calls agree with each
// other.
int WQFxGeometryBlock::GetLegacyGeometryID(const std::vector<int>& aiBlockIDs)
{
    auto it = std::find(m_legacyBlockIDLists.begin(), m_legacyBlockIDLists.end(), aiBlockIDs);
    if (it != m_legacyBlockIDLists.end())
        return static_cast<int>(it - m_legacyBlockIDLists.begin());
    m_legacyBlockIDLists.push_back(aiBlockIDs);
    return static_cast<int>(m_legacyBlockIDLists.size()) - 1;
}

void WQFxGeometryBlock::UpdateLegacyGeometryInfo(WQDataFEMGeometryInfoINPArray* pGeoInfos,
                                                 WQDataStateInfoINPArray* pStateInfos)
{
    RVK_ASSERT(pGeoInfos && pStateInfos);
    const int iNumGeometryStates = m_apStates.GetSize();
    const int iNumStates = pStateInfos->GetSize();
    // Either there is one geometry state per result state, matched by position and not by ID, or a
    // single one that serves them all.
    RVK_ASSERT(iNumGeometryStates == iNumStates || iNumGeometryStates == 1);
    RVK_ASSERT(pGeoInfos->GetSize() == GetGeometryCountPerState());

    for (int g = 0; g < pGeoInfos->GetSize(); g++)
    {
        WQDataFEMGeometryInfo* pGeoInfo = pGeoInfos->GetAt(g);
        RVK_ASSERT(pGeoInfo);
        // The loop below only adds IDs, so those from an earlier call must go first.
        pGeoInfo->ClearIDs();
    }

    const int iCount = GetGeometryCountPerState();
    for (int s = 0; s < iNumStates; s++)
    {
        const WQFxGeometryState* pState = m_apStates[iNumGeometryStates > 1 ? s : 0];
        WQDataStateInfo* pStateInfo = pStateInfos->GetAt(s);
        RVK_ASSERT(pState);
        RVK_ASSERT(pStateInfo);

        WQIntArray aiGeometryIDs;
        WQIntArray aiGeometryIndices;
        for (int g = 0; g < iCount; g++)
        {
            const int iAPIGeometryID = pState->GetAPIGeometryID(g);
            // An assigned ID takes precedence; only geometries without one get an ID from their
            // block list.
            const int iGeometryID = iAPIGeometryID >= 0 ? iAPIGeometryID : GetLegacyGeometryID(pState->GetBlockIDs(g));
            aiGeometryIDs.Append(iGeometryID);
            aiGeometryIndices.Append(g);

            WQDataFEMGeometryInfo* pGeoInfo = pGeoInfos->GetAt(g);
            // The info gathers the distinct IDs its geometry takes over time. If no IDs are
            // assigned and geometry 0 uses blocks {3}, {3}, {4} in three states, the states get 0,
            // 0, 1 and the info ends up with 0 and 1.
            WQIntArray aiIDs(pGeoInfo->GetIDs());
            aiIDs.AppendUnique(iGeometryID);
            pGeoInfo->SetIDs(aiIDs);
        }
        // The two arrays run in parallel: entry g of the first is the geometry's index, entry g of
        // the second its ID in this state.
        pStateInfo->SetFEMModelIDs(aiGeometryIndices);
        pStateInfo->SetFEMGeometryIDs(aiGeometryIDs);
    }
}

namespace {

// Shared by the descriptor reader and GetLegacyGeometryInfo so that both refuse a part with the
// same text.
const char* const PART_TYPE_REFUSAL = "Only Elements and Indexed face sets are allowed in geometry spec";

// A part element of a geometry, or false when it names another block type.
bool ReadPart(const char* szName, const char** attributes, WQFxGeometryPart* pPart)
{
    const WQFxBlockType blockType = WQFxGetBlockTypeFromName(WQString(rvk::String(std::string(szName))));
    if (blockType != WQFX_BLOCK_ELEMENTS && blockType != WQFX_BLOCK_INDEXED_FACE_SET)
        return false;
    // Holds the text for the integer conversion, which takes a string pointer; a null pointer
    // stands for a missing attribute and yields -1. Reusing it is fine because each value is
    // converted before the next assignment.
    std::string s;
    const char* szValue = rvk::xmlAttribute(attributes, "BlockID");
    pPart->blockType = blockType;
    pPart->iBlockID = rvk::xmlIntValue(szValue ? &(s = szValue) : nullptr, -1);
    szValue = rvk::xmlAttribute(attributes, "PartID");
    pPart->iPartID = rvk::xmlIntValue(szValue ? &(s = szValue) : nullptr, -1);
    return true;
}

// The states of a geometry descriptor as they are read. The current form (the root gives the
// count) lists parts under Geometry elements by index; the older form lists the parts of its
// one geometry under each state.
class CGeometryReader : public WQFxDescriptorSink
{
public:
    CGeometryReader() : WQFxDescriptorSink(WQFX_BLOCK_GEOMETRY) {}

    // Starts at 1 because the older form has exactly one geometry per state and gives no count.
    int m_iCount = 1;
    // Stays false until the root has been seen and its count accepted, so ReadBlock also fails
    // when no root arrives.
    bool m_bCountValid = false;
    std::vector<std::unique_ptr<WQFxGeometryState>> m_aStates;

private:
    void Root(const char** attributes) override
    {
        std::string s;
        m_iCount = rvk::xmlIntValue(Attribute(attributes, "GeometryCountPerState", s), 1, &m_bCurrentForm);
        // Checked before any state exists, because each state allocates its vectors with this
        // count. Zero is allowed.
        m_bCountValid = m_iCount >= 0 && m_iCount <= WQFxGeometryBlock::MAX_GEOMETRY_COUNT_PER_STATE;
        if (!m_bCountValid) Refuse(rvk::String("Invalid XML"));
    }

    void Element(size_t uiDepth, const char* szName, const char** attributes) override
    {
        std::string s;
        if (uiDepth == 2)
        {
            // An element other than State leaves the pointer empty, which makes everything nested
            // in it be skipped below.
            m_pState.reset();
            if (std::strcmp(szName, "State") == 0)
                m_pState.reset(new WQFxGeometryState(rvk::xmlIntValue(Attribute(attributes, "ID", s), -1), m_iCount));
            return;
        }
        if (!m_pState) return;
        if (m_bCurrentForm && uiDepth == 3)
        {
            // Also turned off for other elements at this depth, so that their children are not
            // taken for parts.
            m_bInGeometry = std::strcmp(szName, "Geometry") == 0;
            if (!m_bInGeometry) return;
            m_iIndex = rvk::xmlIntValue(Attribute(attributes, "Index", s), -1);
            // Must precede the uses of m_iIndex, which the state's accessors only assert.
            if (m_iIndex < 0 || m_iIndex >= m_iCount)
                return Refuse(rvk::String("Illegal Geometry Index specified in Geometry::State::Geometry block"));
            const int iAPIGeometryID = rvk::xmlIntValue(Attribute(attributes, "APIGeometryID", s), -1);
            if (iAPIGeometryID >= 0)
                m_pState->SetAPIGeometryID(m_iIndex, iAPIGeometryID);
            // Parts are gathered here and handed to the state when the Geometry element closes, so
            // leftovers of a previous geometry must be gone.
            m_parts.clear();
            return;
        }
        // Parts sit at depth 4, inside a Geometry, in the current form, but directly under the
        // state at depth 3 in the older one.
        const bool bPart = m_bCurrentForm ? uiDepth == 4 && m_bInGeometry
                                          : uiDepth == 3 && std::strcmp(szName, LEGACY_API_GEOMETRY_IDS) != 0;
        if (!bPart) return;
        WQFxGeometryPart part;
        if (!ReadPart(szName, attributes, &part))
            return Refuse(rvk::String(PART_TYPE_REFUSAL));
        // The older form has no Geometry element whose end could deliver a list, so its parts go
        // directly to index 0, the state's only geometry.
        if (m_bCurrentForm)
            m_parts.push_back(part);
        else
            m_pState->AddGeometryPart(0, part);
    }

    void End(size_t uiDepth) override
    {
        if (!m_pState) return;
        if (uiDepth == 3 && m_bInGeometry)
        {
            // Storing replaces the list, so if two Geometry elements of a state share an index,
            // the later one counts.
            m_pState->SetGeometryParts(m_iIndex, m_parts);
            m_bInGeometry = false;
        }
        else if (uiDepth == 2)
        {
            // A state joins the result only when its element closes. The move empties m_pState, so
            // nothing is added to it afterwards.
            m_aStates.push_back(std::move(m_pState));
        }
    }

    bool m_bCurrentForm = false;
    std::unique_ptr<WQFxGeometryState> m_pState;
    bool m_bInGeometry = false;
    int m_iIndex = -1;
    WQFxGeometryPartList m_parts;
};

}  // namespace

bool WQFxGeometryBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    CGeometryReader reader;
    // A count out of range ends here with the general XML message, before any state is taken over.
    if (!ReadDescriptor(doc.p(), reader) || !reader.m_bCountValid)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }
    m_iGeometryCountPerState = reader.m_iCount;

    // The states read before a refusal stay, as the block held them.
    for (std::unique_ptr<WQFxGeometryState>& pState : reader.m_aStates)
        m_apStates.Add(pState.release());
    // The block keeps its earlier states but is not marked as read; Clear removes them before a
    // fresh attempt.
    if (reader.IsRefused())
    {
        WQFX_BLOCK_LOG_ERROR(reader.GetRefusal());
        return false;
    }

    m_bRead = true;
    return true;
}

bool WQFxGeometryBlock::WriteBlock()
{
    RVK_ASSERT(m_pDatabase);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    // Writing this attribute is what marks the descriptor as the current form, so a block read
    // from the older form is saved in the new one.
    pRoot->setAttributeInt("GeometryCountPerState", m_iGeometryCountPerState);

    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxGeometryState* pState = m_apStates[i];
        RVK_ASSERT(pState);
        rvk::XmlElement* pStateElement = pRoot->addChildElement("State", rvk::String());
        pStateElement->setAttributeInt("ID", pState->GetStateID());
        // Runs over the block's count, not the state's, so each index from 0 up appears even for a
        // geometry without parts.
        for (int g = 0; g < m_iGeometryCountPerState; g++)
        {
            rvk::XmlElement* pGeometry = pStateElement->addChildElement("Geometry", rvk::String());
            pGeometry->setAttributeInt("Index", g);
            if (g >= pState->GetGeometryCountPerState())
                continue;  // a record made for a smaller count has nothing more to say
            // Left out when unassigned; the reader then keeps the -1 that a new state starts with.
            if (pState->GetAPIGeometryID(g) >= 0)
                pGeometry->setAttributeInt("APIGeometryID", pState->GetAPIGeometryID(g));
            for (int p = 0; p < pState->GetNumGeometryParts(g); p++)
            {
                const WQFxGeometryPart part = pState->GetGeometryPart(g, p);
                // The block type is carried by the element name, which ReadPart maps back to the
                // type on reading.
                rvk::XmlElement* pPart = pGeometry->addChildElement(WQFxGetBlockTypeName(part.blockType), rvk::String());
                pPart->setAttributeInt("BlockID", part.iBlockID);
                pPart->setAttributeInt("PartID", part.iPartID);
            }
        }
    }

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

// Tells the two descriptor forms apart without loading the block. False can also mean that no root
// was available, in which case an error is logged.
bool WQFxGeometryBlock::HasGeometryCountPerState()
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }
    bool bFound = false;
    // Only the presence flag matters; the value itself is discarded.
    pRoot->getAttributeInt("GeometryCountPerState", 0, &bFound);
    return bFound;
}

bool WQFxGeometryBlock::GetLegacyGeometryInfo(WQDataFEMGeometryInfoINPArray* pInfos, WQError* pError)
{
    RVK_ASSERT(m_pDatabase);
    RVK_ASSERT(pInfos);
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Invalid XML"));
        return false;
    }

    // Looks at the first state alone and expects the older form, with the parts directly under it.
    rvk::XmlElement* pStateElement = pRoot->firstChildElement("State");
    // A descriptor without states is not an error; the call succeeds and pInfos stays unchanged.
    if (!pStateElement)
        return true;

    std::unique_ptr<WQDataFEMGeometryInfo> pGeoInfo(new WQDataFEMGeometryInfo);
    // The ID is the position the info will take in the array: with two infos present, the new one
    // gets 2.
    pGeoInfo->SetID(pInfos->GetSize());

    for (rvk::XmlElement* pPart = pStateElement->firstChildElement(); pPart; pPart = pPart->nextSiblingElement())
    {
        if (pPart->name() == rvk::String(LEGACY_API_GEOMETRY_IDS))
            continue;
        const WQFxBlockType blockType = WQFxGetBlockTypeFromName(WQString(pPart->name()));
        if (blockType != WQFX_BLOCK_ELEMENTS && blockType != WQFX_BLOCK_INDEXED_FACE_SET)
        {
            WQFX_BLOCK_LOG_ERROR(rvk::String(PART_TYPE_REFUSAL));
            WQError::SetErrorCode(pError, 8);
            return false;
        }
        const int iNumPartInfos = pGeoInfo->GetPartInfos()->GetSize();
        // A missing PartID defaults to the number of parts so far, but an explicit negative one
        // becomes that number plus one: for the third part, 2 and 3 respectively.
        int iPartID = pPart->getAttributeInt("PartID", iNumPartInfos);
        if (iPartID < 0)
            iPartID = iNumPartInfos + 1;
        std::unique_ptr<WQDataFEMPartInfo> pPartInfo(new WQDataFEMPartInfo);
        pPartInfo->SetID(iPartID);
        pPartInfo->SetName(WQString(pPart->getAttributeString("PartName", rvk::String())));
        pPartInfo->SetFlag(false);
        pGeoInfo->GetPartInfos()->Add(pPartInfo.release());
    }

    // Added only after the parts have passed, so a refusal leaves pInfos as it was and the smart
    // pointer frees the partial info.
    pInfos->Add(pGeoInfo.release());
    return true;
}

