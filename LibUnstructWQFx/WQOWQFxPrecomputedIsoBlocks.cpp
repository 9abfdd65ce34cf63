/*
 * Loads and saves the XML descriptors of a precomputed isosurface and a precomputed isovolume:
 * root attributes for the settings, then "State" elements that hold "Part" elements. Each block
 * handles its own attributes and hands the states to templates shared by both, because the two
 * state records differ only in type. ReadBlock fills the members and the state array and sets
 * m_bRead last; WriteBlock builds a fresh document from the same members and passes it to
 * WriteDescriptor. A block owns its state records and each record owns its parts, so Clear
 * releases the whole tree, and the destructors rely on it.
 */
#include "WQOWQFxPrecomputedIsoBlocks.h"

#include "WQOConvert.h"
#include "rvkAssert.h"
#include "rvkColor.h"
#include "rvkXmlDocument.h"
#include <memory>

namespace {

// The "State" and "Part" children, identical in both descriptors.
template <class STATE>
bool ReadIsoStates(const rvk::XmlElement* pRoot, WQOArray<STATE*, STATE*>& apStates)
{
    for (const rvk::XmlElement* pStateElem = pRoot->firstChildElement("State"); pStateElem;
         pStateElem = pStateElem->nextSiblingElement("State"))
    {
        // Owned here until the block holds it: a failed assertion on a bad attribute unwinds.
        std::unique_ptr<STATE> state(new STATE);
        STATE* pState = state.get();
        // A state without an ID attribute becomes a record with ID -1, which FindIsoState returns
        // only when asked for -1.
        pState->m_iID = pStateElem->getAttributeInt("ID", -1);
        for (const rvk::XmlElement* pPartElem = pStateElem->firstChildElement("Part"); pPartElem;
             pPartElem = pPartElem->nextSiblingElement("Part"))
        {
            // The part arrays hold raw pointers, so the unique_ptr may let go only after Add has
            // succeeded; releasing earlier would leak the part on failure, and not releasing at
            // all would delete it twice.
            std::unique_ptr<WQFxPrecomputedPart> part(new WQFxPrecomputedPart);
            WQFxPrecomputedPart* pPart = part.get();
            WQFxReadPrecomputedPart(pPartElem, pPart);
            // A negative result means the part was not stored. Returning here destroys this part
            // and the unfinished state, whose destructor also deletes the parts it already holds.
            if (pState->apParts.Add(pPart) < 0)
                return false;
            part.release();
        }
        // The state joins the array only after all its parts are attached, so a failure inside a
        // state never leaves that state half filled in the block.
        if (apStates.Add(pState) < 0)
            return false;
        state.release();
    }
    return true;
}

// Counterpart of ReadIsoStates, adding one element per record in array order. On false the tree is
// incomplete, and both callers return before WriteDescriptor, so a partial tree is not written.
template <class STATE>
bool WriteIsoStates(rvk::XmlElement* pRoot, const WQOArray<STATE*, STATE*>& apStates)
{
    for (int i = 0; i < apStates.GetSize(); i++)
    {
        const STATE* pState = apStates.GetAt(i);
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
        }
    }
    return true;
}

// Linear scan for an exact ID. With records 3, 5, 5 a search for 5 returns the one at index 1, and
// a search for 4 returns null. Unlike WQFxPrecomputedItemBlock::FindState, a lone record with ID
// -1 does not stand in for other states.
template <class STATE>
const STATE* FindIsoState(const WQOArray<STATE*, STATE*>& apStates, int iStateID)
{
    for (int i = 0; i < apStates.GetSize(); i++)
    {
        const STATE* pState = apStates.GetAt(i);
        RVK_ASSERT(pState);
        if (pState->m_iID == iStateID)
            return pState;
    }
    return nullptr;
}

// Deleting a record also deletes its parts, through the destructor of WQFxPrecomputedStateBase.
// Pointers obtained earlier from GetState or FindState dangle afterwards.
template <class STATE>
void ClearIsoStates(WQOArray<STATE*, STATE*>& apStates)
{
    for (int i = 0; i < apStates.GetSize(); i++)
    {
        delete apStates[i];
        // The slot must not keep a dangling pointer while the remaining records are being
        // destroyed.
        apStates[i] = nullptr;
    }
    apStates.SetSize(0, -1);
}

// Fallback for a missing SurfaceColor attribute; full intensity in each channel corresponds to the
// 255, 255, 255 set by the constructors.
const rvk::Color3f WHITE(1.0f, 1.0f, 1.0f);

}  // namespace

//--------------------------------------------------------------------------------------------------
// Isosurface
//--------------------------------------------------------------------------------------------------

WQFxPrecomputedIsosurfaceBlock::WQFxPrecomputedIsosurfaceBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID),
      m_iCaseID(-1),
      m_iIsosurfaceID(-1),
      m_dIsoValue(0.0),
      m_iIsoScalarResultId(-1),
      m_iMapScalarResultId(-1),
      m_iMapVectorResultId(-1),
      m_bSurfaceVisible(true),
      m_surfaceColor(255, 255, 255),
      m_fOpacity(1.0f),
      m_fSpecularIntensity(0.5f),
      m_sDrawStyle(u"surface")
{
    // m_blockType is inherited, so it cannot be set in this class's initializer list and is
    // assigned here.
    m_blockType = WQFX_BLOCK_PRECOMPUTED_ISOSURFACE;
}

WQFxPrecomputedIsosurfaceBlock::~WQFxPrecomputedIsosurfaceBlock()
{
    // Inside a destructor the virtual call resolves to this class's own Clear. The base destructor
    // could not do this work, since the derived members are gone by the time it runs.
    Clear();
}

bool WQFxPrecomputedIsosurfaceBlock::AddState(WQFxPrecomputedIsosurfaceState* pState)
{
    // pState must not be null, because finding and writing assert on the records they visit.
    // Duplicate IDs are accepted: both records are written, but FindState reaches only the first.
    return m_apStates.Add(pState) >= 0;
}

WQFxPrecomputedIsosurfaceState* WQFxPrecomputedIsosurfaceBlock::FindState(int iStateID)
{
    // The shared search returns a pointer to const; the cast is valid because the array stores
    // pointers to non-const records.
    return const_cast<WQFxPrecomputedIsosurfaceState*>(FindIsoState(m_apStates, iStateID));
}

const WQFxPrecomputedIsosurfaceState* WQFxPrecomputedIsosurfaceBlock::FindState(int iStateID) const
{
    return FindIsoState(m_apStates, iStateID);
}

bool WQFxPrecomputedIsosurfaceBlock::ReadBlock()
{
    // A block that is already loaded keeps its members as they are, including values changed
    // through the setters since the read.
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    // The document must outlive pRoot and the child elements read below, so it is held in this
    // reference until the method returns.
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    const rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return false;

    // Each fallback repeats the constructor's value, so a missing attribute is no error and gives
    // the same setting as a new block. Change a default in both places.
    m_iCaseID = pRoot->getAttributeInt("CaseID", -1);
    m_iIsosurfaceID = pRoot->getAttributeInt("IsosurfaceID", -1);
    m_dIsoValue = pRoot->getAttributeDouble("IsoValue", 0.0);
    m_iIsoScalarResultId = pRoot->getAttributeInt("IsoScalarResultId", -1);
    m_iMapScalarResultId = pRoot->getAttributeInt("MapScalarResultId", -1);
    m_iMapVectorResultId = pRoot->getAttributeInt("MapVectorResultId", -1);
    m_bSurfaceVisible = pRoot->getAttributeBool("SurfaceVisible", true);
    // The descriptor stores the colour as float channels while the member holds bytes, hence the
    // conversion here and its inverse in WriteBlock.
    m_surfaceColor = Color3fToWQByteColor(pRoot->getAttributeColor3f("SurfaceColor", WHITE));
    m_fOpacity = pRoot->getAttributeFloat("Opacity", 1.0f);
    m_fSpecularIntensity = pRoot->getAttributeFloat("SpecularIntensity", 0.5f);
    m_sDrawStyle = WQString(pRoot->getAttributeString("DrawStyle", rvk::String("surface")));

    if (!ReadIsoStates(pRoot, m_apStates))
        return false;
    // Set only after every state has loaded; otherwise a failed read would make the next call
    // report success for partial data.
    m_bRead = true;
    return true;
}

bool WQFxPrecomputedIsosurfaceBlock::WriteBlock()
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    // The attribute names must match those in ReadBlock exactly. A mismatch raises no error there;
    // the value just falls back to its default.
    pRoot->setAttributeInt("CaseID", m_iCaseID);
    pRoot->setAttributeInt("IsosurfaceID", m_iIsosurfaceID);
    pRoot->setAttributeDouble("IsoValue", m_dIsoValue);
    pRoot->setAttributeInt("IsoScalarResultId", m_iIsoScalarResultId);
    pRoot->setAttributeInt("MapScalarResultId", m_iMapScalarResultId);
    pRoot->setAttributeInt("MapVectorResultId", m_iMapVectorResultId);
    pRoot->setAttributeBool("SurfaceVisible", m_bSurfaceVisible);
    pRoot->setAttributeColor3f("SurfaceColor", WQByteColorToColor3f(m_surfaceColor));
    pRoot->setAttributeFloat("Opacity", m_fOpacity);
    pRoot->setAttributeFloat("SpecularIntensity", m_fSpecularIntensity);
    pRoot->setAttributeString("DrawStyle", m_sDrawStyle.ToRvkString());

    if (!WriteIsoStates(pRoot, m_apStates))
        return false;
    // Only this failure is logged here; a failed element creation above returns false without a
    // message from this method.
    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxPrecomputedIsosurfaceBlock::Clear()
{
    ClearIsoStates(m_apStates);
    // Lets the descriptor be read again after a Clear.
    m_bRead = false;
}

//--------------------------------------------------------------------------------------------------
// Isovolume
//--------------------------------------------------------------------------------------------------

WQFxPrecomputedIsovolumeBlock::WQFxPrecomputedIsovolumeBlock(WQFxDatabase* pDatabase, int iID)
    : WQFxBlock(pDatabase, iID),
      m_iCaseID(-1),
      m_iIsovolumeID(-1),
      m_dMinIsoValue(0.0),
      m_dMaxIsoValue(0.0),
      m_iIsoScalarResultId(-1),
      m_iMapScalarResultId(-1),
      m_iMapVectorResultId(-1),
      m_bSurfaceVisible(true),
      m_surfaceColor(255, 255, 255),
      m_fOpacity(1.0f),
      m_fSpecularIntensity(0.5f),
      m_sDrawStyle(u"surface"),
      m_sTextureName(u""),
      m_bEnvironmentMapping(false)
{
    // The type must differ from the isosurface block's, even though the two descriptors share most
    // of their attributes.
    m_blockType = WQFX_BLOCK_PRECOMPUTED_ISOVOLUME;
}

WQFxPrecomputedIsovolumeBlock::~WQFxPrecomputedIsovolumeBlock()
{
    Clear();
}

bool WQFxPrecomputedIsovolumeBlock::AddState(WQFxPrecomputedIsovolumeState* pState)
{
    return m_apStates.Add(pState) >= 0;
}

WQFxPrecomputedIsovolumeState* WQFxPrecomputedIsovolumeBlock::FindState(int iStateID)
{
    return const_cast<WQFxPrecomputedIsovolumeState*>(FindIsoState(m_apStates, iStateID));
}

const WQFxPrecomputedIsovolumeState* WQFxPrecomputedIsovolumeBlock::FindState(int iStateID) const
{
    return FindIsoState(m_apStates, iStateID);
}

bool WQFxPrecomputedIsovolumeBlock::ReadBlock()
{
    if (m_bRead)
        return true;
    if (!CheckDatabaseForRead())
        return false;

    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    const rvk::XmlElement* pRoot = GetRootElement(doc.p());
    if (!pRoot)
        return false;

    // Settings are overwritten from the descriptor, so values set before the first successful read
    // are lost.
    m_iCaseID = pRoot->getAttributeInt("CaseID", -1);
    m_iIsovolumeID = pRoot->getAttributeInt("IsovolumeID", -1);
    // The two limits are read independently and not compared: 5.0 and 2.0 load as they stand, and
    // if both are missing the range is 0.0 to 0.0.
    m_dMinIsoValue = pRoot->getAttributeDouble("MinIsoValue", 0.0);
    m_dMaxIsoValue = pRoot->getAttributeDouble("MaxIsoValue", 0.0);
    m_iIsoScalarResultId = pRoot->getAttributeInt("IsoScalarResultId", -1);
    m_iMapScalarResultId = pRoot->getAttributeInt("MapScalarResultId", -1);
    m_iMapVectorResultId = pRoot->getAttributeInt("MapVectorResultId", -1);
    m_bSurfaceVisible = pRoot->getAttributeBool("SurfaceVisible", true);
    m_surfaceColor = Color3fToWQByteColor(pRoot->getAttributeColor3f("SurfaceColor", WHITE));
    m_fOpacity = pRoot->getAttributeFloat("Opacity", 1.0f);
    m_fSpecularIntensity = pRoot->getAttributeFloat("SpecularIntensity", 0.5f);
    m_sDrawStyle = WQString(pRoot->getAttributeString("DrawStyle", rvk::String("surface")));
    m_sTextureName = WQString(pRoot->getAttributeString("TextureName", rvk::String("")));
    m_bEnvironmentMapping = pRoot->getAttributeBool("EnvironmentMapping", false);

    // The states come after the settings, so when this fails the settings already hold the
    // descriptor's values while m_bRead is still false.
    if (!ReadIsoStates(pRoot, m_apStates))
        return false;
    m_bRead = true;
    return true;
}

bool WQFxPrecomputedIsovolumeBlock::WriteBlock()
{
    rvk::ref<rvk::XmlDocument> doc = rvk::XmlDocument::create();
    rvk::XmlElement* pRoot = CreateRootElement(doc.p());
    if (!pRoot)
        return false;
    // Writes what is in memory without reading first, so a block that was neither read nor filled
    // writes its constructor defaults.
    pRoot->setAttributeInt("CaseID", m_iCaseID);
    pRoot->setAttributeInt("IsovolumeID", m_iIsovolumeID);
    pRoot->setAttributeDouble("MinIsoValue", m_dMinIsoValue);
    pRoot->setAttributeDouble("MaxIsoValue", m_dMaxIsoValue);
    pRoot->setAttributeInt("IsoScalarResultId", m_iIsoScalarResultId);
    pRoot->setAttributeInt("MapScalarResultId", m_iMapScalarResultId);
    pRoot->setAttributeInt("MapVectorResultId", m_iMapVectorResultId);
    pRoot->setAttributeBool("SurfaceVisible", m_bSurfaceVisible);
    pRoot->setAttributeColor3f("SurfaceColor", WQByteColorToColor3f(m_surfaceColor));
    pRoot->setAttributeFloat("Opacity", m_fOpacity);
    pRoot->setAttributeFloat("SpecularIntensity", m_fSpecularIntensity);
    pRoot->setAttributeString("DrawStyle", m_sDrawStyle.ToRvkString());
    pRoot->setAttributeString("TextureName", m_sTextureName.ToRvkString());
    pRoot->setAttributeBool("EnvironmentMapping", m_bEnvironmentMapping);

    if (!WriteIsoStates(pRoot, m_apStates))
        return false;
    if (!WriteDescriptor(*doc))
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("File write error"));
        return false;
    }
    return true;
}

void WQFxPrecomputedIsovolumeBlock::Clear()
{
    // Only the states and the read flag are reset; case, limits and appearance keep their values
    // until the next read replaces them.
    ClearIsoStates(m_apStates);
    // Lets the descriptor be read again after a Clear.
    m_bRead = false;
}
