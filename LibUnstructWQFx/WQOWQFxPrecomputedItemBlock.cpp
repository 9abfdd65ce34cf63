/*
 * Reads and writes the descriptor of a generic precomputed item, whose type decides which extra
 * data its states carry, and supplies the part and state handling that the isosurface and
 * isovolume blocks reuse. ReadBlock takes the item type first, then builds one record per "State"
 * element with its parts, plus trace IDs for particle traces or grid data for cut planes.
 * WriteBlock applies the same type tests in reverse, so the two must be changed together.
 * Ownership runs from block to state to part, and Clear or a destructor releases it from the top.
 */
#include "WQOWQFxPrecomputedItemBlock.h"

#include "WQOWQFxBlockKeywords.h"
#include "rvkAssert.h"
#include "rvkXmlDocument.h"
#include <memory>

// Virtual in the base, so a derived record deleted through a base pointer is destroyed fully.
// Parts are deleted here, which is why copying a record is disabled: two copies would delete the
// same parts.
WQFxPrecomputedStateBase::~WQFxPrecomputedStateBase()
{
    for (int i = 0; i < apParts.GetSize(); i++)
        delete apParts[i];
    apParts.SetSize(0, -1);
}

// Overwrites the four block IDs and the mapping of the given part, using -1 for each missing ID.
// It allocates nothing and the caller keeps ownership.
void WQFxReadPrecomputedPart(const rvk::XmlElement* pPartElem, WQFxPrecomputedPart* pPart)
{
    RVK_ASSERT(pPartElem && pPart);
    pPart->m_iIFSBlockID = pPartElem->getAttributeInt("IFSBlockID", -1);
    pPart->m_iNodeBlockID = pPartElem->getAttributeInt("NodeBlockID", -1);
    pPart->m_iFringesResultBlockID = pPartElem->getAttributeInt("FringesResultBlockID", -1);
    // The mapping is stored as a keyword rather than a number. A missing attribute is looked up as
    // "Node", in line with the nodal default of the part's constructor.
    pPart->m_fringesResultMapping =
        WQFxGetResultMappingFromName(WQString(pPartElem->getAttributeString("FringesResultMapping", rvk::String("Node"))));
    pPart->m_iVectorResultBlockID = pPartElem->getAttributeInt("VectorResultBlockID", -1);
}

// Writes all five attributes even when an ID is -1, so an absent block is explicit in the
// descriptor and reads back as -1.
void WQFxWritePrecomputedPart(rvk::XmlElement* pPartElem, const WQFxPrecomputedPart& part)
{
    RVK_ASSERT(pPartElem);
    pPartElem->setAttributeInt("IFSBlockID", part.m_iIFSBlockID);
    pPartElem->setAttributeInt("NodeBlockID", part.m_iNodeBlockID);
    pPartElem->setAttributeInt("FringesResultBlockID", part.m_iFringesResultBlockID);
    pPartElem->setAttributeString("FringesResultMapping", WQFxGetResultMappingName(part.m_fringesResultMapping).ToRvkString());
    pPartElem->setAttributeInt("VectorResultBlockID", part.m_iVectorResultBlockID);
}

WQFxPrecomputedItemBlock::WQFxPrecomputedItemBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID), m_itemType(WQFX_PRECOMPUTED_NONE), m_iItemID(-1), m_iCaseID(-1)
{
    // Assigned in the body because the member belongs to the base class.
    m_blockType = WQFX_BLOCK_PRECOMPUTED_ITEM;
}

WQFxPrecomputedItemBlock::~WQFxPrecomputedItemBlock()
{
    // Must run in this destructor, while m_apStates still exists; the array holds plain pointers
    // and the records are deleted by Clear.
    Clear();
}

bool WQFxPrecomputedItemBlock::AddState(WQFxPrecomputedItemState* pState)
{
    // Duplicate IDs are not rejected. Adding a second record also ends the special role of a lone
    // record with ID -1, see FindState.
    return m_apStates.Add(pState) >= 0;
}

WQFxPrecomputedItemState* WQFxPrecomputedItemBlock::FindState(int iStateID)
{
    // The cast to const selects the const overload; without it this method would call itself
    // endlessly.
    return const_cast<WQFxPrecomputedItemState*>(static_cast<const WQFxPrecomputedItemBlock*>(this)->FindState(iStateID));
}

const WQFxPrecomputedItemState* WQFxPrecomputedItemBlock::FindState(int iStateID) const
{
    // A lone record with ID -1 applies to every state: with just that record, FindState(7) returns
    // it. With records -1 and 7, FindState(7) returns the second and FindState(3) returns null.
    if (m_apStates.GetSize() == 1)
    {
        const WQFxPrecomputedItemState* pInfo = m_apStates.GetAt(0);
        RVK_ASSERT(pInfo);
        if (pInfo->m_iID == -1)
            return pInfo;
    }
    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxPrecomputedItemState* pInfo = m_apStates.GetAt(i);
        RVK_ASSERT(pInfo);
        if (pInfo->m_iID == iStateID)
            return pInfo;
    }
    return nullptr;
}

WQFxPrecomputedItemType WQFxPrecomputedItemBlock::GetItemTypeFromName(const WQString& sName) const
{
    // Upper-casing first lets the mixed-case names from GetItemTypeName match, for example
    // "IsoSurface" becomes "ISOSURFACE".
    const WQString sUpper = sName.AsUpper();
    if (sUpper == u"CUTPLANE")
        return WQFX_PRECOMPUTED_CUTPLANE;
    if (sUpper == u"ISOSURFACE")
        return WQFX_PRECOMPUTED_ISOSURFACE;
    if (sUpper == u"ISOVOLUME")
        return WQFX_PRECOMPUTED_ISOVOLUME;
    if (sUpper == u"CUTSURFACE")
        return WQFX_PRECOMPUTED_CUTSURFACE;
    if (sUpper == u"PARTICLETRACE")
        return WQFX_PRECOMPUTED_PARTICLETRACE;
    return WQFX_PRECOMPUTED_NONE;
}

// Each name must equal its counterpart in GetItemTypeFromName once upper-cased, or a written item
// would read back as none.
WQString WQFxPrecomputedItemBlock::GetItemTypeName(WQFxPrecomputedItemType itemType) const
{
    switch (itemType)
    {
    case WQFX_PRECOMPUTED_CUTPLANE: return WQString(u"Cutplane");
    case WQFX_PRECOMPUTED_ISOSURFACE: return WQString(u"IsoSurface");
    case WQFX_PRECOMPUTED_ISOVOLUME: return WQString(u"IsoVolume");
    case WQFX_PRECOMPUTED_CUTSURFACE: return WQString(u"CutSurface");
    case WQFX_PRECOMPUTED_PARTICLETRACE: return WQString(u"ParticleTrace");
    // Covers the none type and numbers outside the enum, which SetItemType accepts. A type of 9 is
    // written as "Unknown" and reads back as WQFX_PRECOMPUTED_NONE, which is 5.
    default: return WQString(u"Unknown");
    }
}

bool WQFxPrecomputedItemBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    const rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return false;

    // The type has to be known before the loop below, which uses it to decide whether trace and
    // grid elements are read.
    m_itemType = GetItemTypeFromName(WQString(pRoot->getAttributeString("ItemType", rvk::String())));
    m_iItemID = pRoot->getAttributeInt("ItemID", -1);
    m_iCaseID = pRoot->getAttributeInt("CaseID", -1);

    for (const rvk::XmlElement* pStateElem = pRoot->firstChildElement("State"); pStateElem;
         pStateElem = pStateElem->nextSiblingElement("State"))
    {
        // Owned here until the block holds it: a failed assertion on a bad attribute unwinds.
        std::unique_ptr<WQFxPrecomputedItemState> state(new WQFxPrecomputedItemState);
        WQFxPrecomputedItemState* pState = state.get();
        pState->m_iID = pStateElem->getAttributeInt("ID", -1);

        const rvk::XmlElement* pTrace = pStateElem->firstChildElement("ParticleTrace");
        // Both conditions are needed: a trace element under another item type is ignored, and a
        // trace item without the element keeps the -1 values from the constructor.
        if (m_itemType == WQFX_PRECOMPUTED_PARTICLETRACE && pTrace)
        {
            pState->m_iTracePositionNodeBlockID = pTrace->getAttributeInt("PositionNodeBlockID", -1);
            pState->m_iTraceTimeResultBlockID = pTrace->getAttributeInt("TimeResultBlockID", -1);
            pState->m_iTraceScalarResultBlockID = pTrace->getAttributeInt("ScalarResultBlockID", -1);
            pState->m_iTraceVectorResultBlockID = pTrace->getAttributeInt("VectorResultBlockID", -1);
        }

        for (const rvk::XmlElement* pPartElem = pStateElem->firstChildElement("Part"); pPartElem;
             pPartElem = pPartElem->nextSiblingElement("Part"))
        {
            std::unique_ptr<WQFxPrecomputedPart> part(new WQFxPrecomputedPart);
            WQFxPrecomputedPart* pPart = part.get();
            WQFxReadPrecomputedPart(pPartElem, pPart);
            // On failure the part and the unfinished state are both deleted on return, as neither
            // has been released yet.
            if (pState->apParts.Add(pPart) < 0)
                return false;
            part.release();
        }

        const rvk::XmlElement* pGrid = pStateElem->firstChildElement("Grid");
        // Grid data is read only for cut planes; otherwise the node block ID stays -1, which
        // WriteBlock takes to mean that there is no grid.
        if (m_itemType == WQFX_PRECOMPUTED_CUTPLANE && pGrid)
        {
            pState->m_iGridNodeBlockID = pGrid->getAttributeInt("NodeBlockID", -1);
            pState->m_iGridNumI = pGrid->getAttributeInt("NumI", -1);
            pState->m_iGridNumJ = pGrid->getAttributeInt("NumJ", -1);
            pState->m_iGridComputedResultBlockID = pGrid->getAttributeInt("ComputedResultBlockID", -1);
            pState->m_iGridScalarResultBlockID = pGrid->getAttributeInt("ScalarResultBlockID", -1);
            pState->m_iGridVectorResultBlockID = pGrid->getAttributeInt("VectorResultBlockID", -1);
        }

        // Appended last, so a record in the array always has its parts and its trace or grid data.
        if (m_apStates.Add(pState) < 0)
            return false;
        state.release();
    }

    // Reached only when every state was stored, so a failed read is not mistaken for a loaded
    // block.
    m_bRead = true;
    return true;
}

bool WQFxPrecomputedItemBlock::WriteBlock()
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    pRoot->setAttributeString("ItemType", GetItemTypeName(m_itemType).ToRvkString());
    pRoot->setAttributeInt("ItemID", m_iItemID);
    pRoot->setAttributeInt("CaseID", m_iCaseID);

    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxPrecomputedItemState* pState = m_apStates.GetAt(i);
        RVK_ASSERT(pState);
        rvk::XmlElement* pStateElem = pRoot->addChildElement("State", rvk::String());
        if (!pStateElem)
            return false;
        pStateElem->setAttributeInt("ID", pState->m_iID);

        // The element is added for each state of a trace item, even if all four IDs are negative
        // and it ends up without attributes.
        if (m_itemType == WQFX_PRECOMPUTED_PARTICLETRACE)
        {
            rvk::XmlElement* pTrace = pStateElem->addChildElement("ParticleTrace", rvk::String());
            if (!pTrace)
                return false;
            // Negative IDs are left out rather than written. The reader substitutes -1 for a
            // missing attribute, so an unset ID survives a write and a read.
            if (pState->m_iTracePositionNodeBlockID >= 0)
                pTrace->setAttributeInt("PositionNodeBlockID", pState->m_iTracePositionNodeBlockID);
            if (pState->m_iTraceTimeResultBlockID >= 0)
                pTrace->setAttributeInt("TimeResultBlockID", pState->m_iTraceTimeResultBlockID);
            if (pState->m_iTraceScalarResultBlockID >= 0)
                pTrace->setAttributeInt("ScalarResultBlockID", pState->m_iTraceScalarResultBlockID);
            if (pState->m_iTraceVectorResultBlockID >= 0)
                pTrace->setAttributeInt("VectorResultBlockID", pState->m_iTraceVectorResultBlockID);
        }

        for (int j = 0; j < pState->apParts.GetSize(); j++)
        {
            const WQFxPrecomputedPart* pPart = pState->apParts.GetAt(j);
            RVK_ASSERT(pPart);
            rvk::XmlElement* pPartElem = pStateElem->addChildElement("Part", rvk::String());
            if (!pPartElem)
                return false;
            WQFxWritePrecomputedPart(pPartElem, *pPart);
        }

        // The node block ID decides whether a grid exists. Once it is 0 or more, all six values
        // are written, including any that are still -1; otherwise the remaining grid fields are
        // dropped.
        if (m_itemType == WQFX_PRECOMPUTED_CUTPLANE && pState->m_iGridNodeBlockID >= 0)
        {
            rvk::XmlElement* pGrid = pStateElem->addChildElement("Grid", rvk::String());
            if (!pGrid)
                return false;
            pGrid->setAttributeInt("NodeBlockID", pState->m_iGridNodeBlockID);
            pGrid->setAttributeInt("NumI", pState->m_iGridNumI);
            pGrid->setAttributeInt("NumJ", pState->m_iGridNumJ);
            pGrid->setAttributeInt("ComputedResultBlockID", pState->m_iGridComputedResultBlockID);
            pGrid->setAttributeInt("ScalarResultBlockID", pState->m_iGridScalarResultBlockID);
            pGrid->setAttributeInt("VectorResultBlockID", pState->m_iGridVectorResultBlockID);
        }
    }

    // The whole tree is complete at this point; the earlier failure returns leave before anything
    // is handed over for writing.
    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxPrecomputedItemBlock::Clear()
{
    // Each delete also frees the state's parts. The item type, item ID and case ID are not reset.
    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        delete m_apStates[i];
        m_apStates[i] = nullptr;
    }
    m_apStates.SetSize(0, -1);
    // Lets the descriptor be read again after a Clear.
    m_bRead = false;
}
