/*
 * Moves a cutting plane's settings and its list of states between memory and one XML descriptor.
 * ReadBlock turns State, Part and Grid elements into owned records, WriteBlock produces the same
 * structure, and absent attributes fall back to defaults. The mesh and result data are only
 * referred to by block IDs and are not loaded here. AddState and ReadBlock append to the same
 * list, which FindState searches by ID and Clear frees. Once m_bRead is set, further reads return
 * at once until Clear resets it.
 */
#include "WQOWQFxPrecomputedCuttingPlaneBlock.h"

#include "WQOConvert.h"
#include "rvkAssert.h"
#include "rvkColor.h"
#include "rvkVector3.h"
#include "rvkXmlDocument.h"
#include <memory>

// An ID of -1 means none is set, and the plane starts at the origin facing along z. Apart from the
// normal, these values match the defaults ReadBlock uses for missing attributes.
WQFxPrecomputedCuttingPlaneBlock::WQFxPrecomputedCuttingPlaneBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID),
      m_iCaseID(-1),
      m_iCuttingPlaneID(-1),
      m_point(0.0, 0.0, 0.0),
      m_normal(0.0, 0.0, 1.0),
      m_iMapScalarResultId(-1),
      m_iMapVectorResultId(-1),
      m_dGridSpacing(0.0),
      m_bSurfaceVisible(true),
      m_surfaceColor(255, 255, 255),
      m_fOpacity(1.0f),
      m_fSpecularIntensity(0.5f),
      m_bUseClipping(false),
      m_bGridLinesVisible(false),
      m_sDrawStyle(u"surface")
{
    m_blockType = WQFX_BLOCK_PRECOMPUTED_CUTTING_PLANE;
}

WQFxPrecomputedCuttingPlaneBlock::~WQFxPrecomputedCuttingPlaneBlock()
{
    Clear();
}

// pState must not be null, since FindState and WriteBlock assert on the records they visit. The ID
// is not checked against the list; of two equal IDs, FindState returns the one added first.
bool WQFxPrecomputedCuttingPlaneBlock::AddState(WQFxPrecomputedCuttingPlaneState* pState)
{
    return m_apStates.Add(pState) >= 0;
}

// Forwards to the const overload so that the search exists once. The static_cast selects that
// overload; without it the function would call itself.
WQFxPrecomputedCuttingPlaneState* WQFxPrecomputedCuttingPlaneBlock::FindState(int iStateID)
{
    return const_cast<WQFxPrecomputedCuttingPlaneState*>(
        static_cast<const WQFxPrecomputedCuttingPlaneBlock*>(this)->FindState(iStateID));
}

// Linear search in list order. The returned record stays owned by the block and is gone after
// Clear.
const WQFxPrecomputedCuttingPlaneState* WQFxPrecomputedCuttingPlaneBlock::FindState(int iStateID) const
{
    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxPrecomputedCuttingPlaneState* pInfo = m_apStates.GetAt(i);
        RVK_ASSERT(pInfo);
        if (pInfo->m_iID == iStateID)
            return pInfo;
    }
    return nullptr;
}

bool WQFxPrecomputedCuttingPlaneBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    const rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return false;

    m_iCaseID = pRoot->getAttributeInt("CaseID", -1);
    m_iCuttingPlaneID = pRoot->getAttributeInt("CuttingPlaneID", -1);
    m_point = Vec3dToWQVector(pRoot->getAttributeVec3d("Point", rvk::Vec3d(0.0, 0.0, 0.0)));
    // Unlike a new block, a descriptor without a normal reads as the zero vector.
    m_normal = Vec3dToWQVector(pRoot->getAttributeVec3d("Normal", rvk::Vec3d(0.0, 0.0, 0.0)));
    m_iMapScalarResultId = pRoot->getAttributeInt("MapScalarResultId", -1);
    m_iMapVectorResultId = pRoot->getAttributeInt("MapVectorResultId", -1);
    m_dGridSpacing = pRoot->getAttributeDouble("GridSpacing", 0.0);
    m_bSurfaceVisible = pRoot->getAttributeBool("SurfaceVisible", true);
    m_surfaceColor = Color3fToWQByteColor(pRoot->getAttributeColor3f("SurfaceColor", rvk::Color3f(1.0f, 1.0f, 1.0f)));
    m_fOpacity = pRoot->getAttributeFloat("Opacity", 1.0f);
    m_fSpecularIntensity = pRoot->getAttributeFloat("SpecularIntensity", 0.5f);
    m_bUseClipping = pRoot->getAttributeBool("UseClipping", false);
    m_bGridLinesVisible = pRoot->getAttributeBool("GridLinesVisible", false);
    m_sDrawStyle = WQString(pRoot->getAttributeString("DrawStyle", rvk::String("surface")));

    // Parts without a colour of their own take the plane's: if the plane is red, a Part element
    // without SurfaceColor becomes red too. This must therefore come after the plane's colour has
    // been read.
    const rvk::Color3f partColorDefault = WQByteColorToColor3f(m_surfaceColor);
    for (const rvk::XmlElement* pStateElem = pRoot->firstChildElement("State"); pStateElem;
         pStateElem = pStateElem->nextSiblingElement("State"))
    {
        // Owned here until the block holds it: a failed assertion on a bad attribute unwinds.
        std::unique_ptr<WQFxPrecomputedCuttingPlaneState> state(new WQFxPrecomputedCuttingPlaneState);
        WQFxPrecomputedCuttingPlaneState* pState = state.get();
        pState->m_iID = pStateElem->getAttributeInt("ID", -1);

        for (const rvk::XmlElement* pPartElem = pStateElem->firstChildElement("Part"); pPartElem;
             pPartElem = pPartElem->nextSiblingElement("Part"))
        {
            std::unique_ptr<WQFxPrecomputedPart> part(new WQFxPrecomputedPart);
            WQFxPrecomputedPart* pPart = part.get();
            WQFxReadPrecomputedPart(pPartElem, pPart);
            // Set after the helper has run, so this value stands whatever the helper stored.
            pPart->m_surfaceColor = Color3fToWQByteColor(pPartElem->getAttributeColor3f("SurfaceColor", partColorDefault));
            if (pState->apParts.Add(pPart) < 0)
                return false;
            // The state's list has the pointer now; up to here a failed append lets the smart
            // pointer free the part.
            part.release();
        }

        const rvk::XmlElement* pGrid = pStateElem->firstChildElement("Grid");
        // Without a Grid element the grid fields keep the -1 from the state's constructor, and
        // WriteBlock then writes no Grid either.
        if (pGrid)
        {
            pState->m_iGridNodeBlockID = pGrid->getAttributeInt("NodeBlockID", -1);
            pState->m_iGridNumI = pGrid->getAttributeInt("NumI", -1);
            pState->m_iGridNumJ = pGrid->getAttributeInt("NumJ", -1);
            pState->m_iGridComputedResultBlockID = pGrid->getAttributeInt("ComputedResultBlockID", -1);
            pState->m_iGridScalarResultBlockID = pGrid->getAttributeInt("ScalarResultBlockID", -1);
            pState->m_iGridVectorResultBlockID = pGrid->getAttributeInt("VectorResultBlockID", -1);
        }

        if (m_apStates.Add(pState) < 0)
            return false;
        // Gives up ownership only after the append; otherwise the record would be deleted at the
        // end of this pass while the list still points to it.
        state.release();
    }

    m_bRead = true;
    return true;
}

// Builds the document with one State element per record in list order and hands it over at the
// end. Because the order is kept, the first of several equal IDs is still the first after reading
// back.
bool WQFxPrecomputedCuttingPlaneBlock::WriteBlock()
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    pRoot->setAttributeInt("CaseID", m_iCaseID);
    pRoot->setAttributeInt("CuttingPlaneID", m_iCuttingPlaneID);
    pRoot->setAttributeVec3d("Point", WQVectorToVec3d(m_point));
    pRoot->setAttributeVec3d("Normal", WQVectorToVec3d(m_normal));
    pRoot->setAttributeInt("MapScalarResultId", m_iMapScalarResultId);
    pRoot->setAttributeInt("MapVectorResultId", m_iMapVectorResultId);
    pRoot->setAttributeDouble("GridSpacing", m_dGridSpacing);
    pRoot->setAttributeBool("SurfaceVisible", m_bSurfaceVisible);
    pRoot->setAttributeColor3f("SurfaceColor", WQByteColorToColor3f(m_surfaceColor));
    pRoot->setAttributeFloat("Opacity", m_fOpacity);
    pRoot->setAttributeFloat("SpecularIntensity", m_fSpecularIntensity);
    pRoot->setAttributeBool("UseClipping", m_bUseClipping);
    pRoot->setAttributeBool("GridLinesVisible", m_bGridLinesVisible);
    pRoot->setAttributeString("DrawStyle", m_sDrawStyle.ToRvkString());

    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        const WQFxPrecomputedCuttingPlaneState* pState = m_apStates.GetAt(i);
        RVK_ASSERT(pState);
        rvk::XmlElement* pStateElem = pRoot->addChildElement("State", rvk::String());
        if (!pStateElem)
            return false;
        pStateElem->setAttributeInt("ID", pState->m_iID);

        for (int j = 0; j < pState->apParts.GetSize(); j++)
        {
            const WQFxPrecomputedPart* pPart = pState->apParts.GetAt(j);
            RVK_ASSERT(pPart);
            rvk::XmlElement* pPartElem = pStateElem->addChildElement("Part", rvk::String());
            if (!pPartElem)
                return false;
            WQFxWritePrecomputedPart(pPartElem, *pPart);
            // Written for each part, also when it equals the plane's colour, so the part does not
            // depend on the plane's default when read back.
            pPartElem->setAttributeColor3f("SurfaceColor", WQByteColorToColor3f(pPart->m_surfaceColor));
        }

        // The node block ID decides whether a grid exists: 0 counts as one, while -1 drops the
        // Grid element even if NumI and NumJ are set.
        if (pState->m_iGridNodeBlockID >= 0)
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

    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

// Frees the states but leaves the plane's settings as they are. Pointers from GetState and
// FindState are invalid afterwards.
void WQFxPrecomputedCuttingPlaneBlock::Clear()
{
    for (int i = 0; i < m_apStates.GetSize(); i++)
    {
        delete m_apStates[i];
        m_apStates[i] = nullptr;
    }
    m_apStates.SetSize(0, -1);
    // Lets the descriptor be read again after a Clear.
    m_bRead = false;
}
