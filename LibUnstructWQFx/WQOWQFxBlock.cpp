/*
 * Turns block types into names and back, and gives the typed blocks their shared reading, writing
 * and hand-over steps. A read goes from the stored file name through the database to a root
 * element, which CheckedRoot accepts only when its name and ID are the block's own. A write builds
 * its root and entry name from the same type and ID, so it produces what that check expects. Both
 * go through m_pDatabase, which may be lent for one write or null once detached. Arrays given away
 * are tracked by address and come back only by reading the block anew.
 */
#include "WQOWQFxBlock.h"

#include "rvkAssert.h"
#include "rvkXmlDocument.h"

#include "WQOWQFxDatabase.h"
#include "WQOWQFxDescriptorSink.h"

const WQFxBlockTypeInfo sg_WQFxBlocks[WQFX_NUM_BLOCK_TYPES] = {
    {WQFX_BLOCK_NODES, "Nodes"},
    {WQFX_BLOCK_INDEXED_FACE_SET, "IndexedFaceSet"},
    {WQFX_BLOCK_ELEMENTS, "Elements"},
    {WQFX_BLOCK_GEOMETRY, "Geometry"},
    {WQFX_BLOCK_RESULT_VALUES, "ResultValues"},
    {WQFX_BLOCK_RESULTS, "Results"},
    {WQFX_BLOCK_TEXTURE, "Texture"},
    {WQFX_BLOCK_USER, "User"},
    {WQFX_BLOCK_CROSS_SECTIONS, "CrossSections"},
    {WQFX_BLOCK_DIRECTIONS, "Directions"},
    {WQFX_BLOCK_STATE_INFO, "StateInfo"},
    {WQFX_BLOCK_SET, "Set"},
    {WQFX_BLOCK_PLOT2D, "Plot2D"},
    {WQFX_BLOCK_PER_ELEMENT_PROPERTIES, "PerElementProperties"},
    {WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES, "TransformationResultValues"},
    {WQFX_BLOCK_TRANSFORMATION_RESULTS, "TransformationResults"},
    {WQFX_BLOCK_PRECOMPUTED_ITEM, "PrecomputedItem"},
    {WQFX_BLOCK_POSITION_RESULT_VALUES, "PositionResultValues"},
    {WQFX_BLOCK_GEOMETRY_INFO, "GeometryInfo"},
    {WQFX_BLOCK_PRECOMPUTED_CUTTING_PLANE, "PrecomputedCuttingPlane"},
    {WQFX_BLOCK_PRECOMPUTED_ISOSURFACE, "PrecomputedIsosurface"},
    {WQFX_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP, "PrecomputedParticleTraceGroup"},
    {WQFX_BLOCK_PRECOMPUTED_ISOVOLUME, "PrecomputedIsovolume"},
};

namespace {

// Bytes are widened through unsigned char, so one above 127 is not sign-extended into a different
// character. The loop stops at the shorter name's end, and both must end there: "Set" against
// "Sets" stops at index 3 and fails.
bool IsSameName(const char* szName, const WQString& sName)
{
    const char16_t* psz = sName.AsWideChar();
    int i = 0;
    for (; szName[i] && psz[i]; i++)
        if (static_cast<char16_t>(static_cast<unsigned char>(szName[i])) != psz[i]) return false;
    return szName[i] == 0 && psz[i] == 0;
}

}  // namespace

WQFxBlockType WQFxGetBlockTypeFromName(const WQString& sName)
{
    for (int i = 0; i < WQFX_NUM_BLOCK_TYPES; i++)
    {
        RVK_ASSERT(sg_WQFxBlocks[i].type == i);
        if (IsSameName(sg_WQFxBlocks[i].name, sName)) return static_cast<WQFxBlockType>(sg_WQFxBlocks[i].type);
    }
    return WQFX_BLOCK_NONE;
}

// The number itself is the row index, so a table out of type order would give a wrong name; the
// assertion catches that. WQFX_BLOCK_NONE, 999999, fails the range test first.
const char* WQFxGetBlockTypeName(WQFxBlockType blockType)
{
    if (blockType >= 0 && blockType < WQFX_NUM_BLOCK_TYPES)
    {
        RVK_ASSERT(sg_WQFxBlocks[blockType].type == blockType);
        return sg_WQFxBlocks[blockType].name;
    }
    return "INVALID_BLOCK";
}

WQFxBlock::WQFxBlock(WQFxDatabase* pDatabase, int iID)
    : m_iID(iID),
      m_blockType(WQFX_BLOCK_NONE),
      m_pDatabase(pDatabase),
      m_sFilename(u""),
      m_bRead(false),
      m_bMetaDataRead(false),
      m_logger(rvk::LogManager::instance()->logger("tov.rvk.unstruct.wqfx"))
{
}

WQFxBlock::~WQFxBlock()
{
    m_logger = nullptr;
}

bool WQFxBlock::ReadMetaData()
{
    m_bMetaDataRead = true;
    return true;
}

namespace {

// Puts the block's own database back however the write ends.
class CLentDatabase
{
public:
    // Saves the old pointer before the body overwrites it; the destructor then restores it on a
    // normal return and also when the write throws.
    CLentDatabase(WQFxDatabase** ppDatabase, WQFxDatabase* pLent) : m_ppDatabase(ppDatabase), m_pSaved(*ppDatabase)
    {
        *m_ppDatabase = pLent;
    }
    ~CLentDatabase() { *m_ppDatabase = m_pSaved; }
    CLentDatabase(const CLentDatabase&) = delete;
    CLentDatabase& operator=(const CLentDatabase&) = delete;

private:
    WQFxDatabase** m_ppDatabase;
    WQFxDatabase* m_pSaved;
};

}  // namespace

bool WQFxBlock::WriteBlock(WQFxDatabase* pDatabase)
{
    RVK_ASSERT(pDatabase);
    CLentDatabase lent(&m_pDatabase, pDatabase);
    return WriteBlock();
}

WQString WQFxBlock::GetDescriptorName() const
{
    const char* szTypeName = WQFxGetBlockTypeName(m_blockType);
    // The precision pads to at least four digits and cuts nothing: ID 7 gives Nodes\Nodes0007, ID
    // 12345 gives Nodes\Nodes12345.
    return WQString::Format("%s%s%s%.4d", szTypeName, "\\", szTypeName, m_iID);
}

bool WQFxBlock::CheckDatabaseForRead()
{
    if (m_pDatabase) return true;
    if (!m_bDatabaseDetached) RVK_ASSERT(m_pDatabase);
    WQFX_BLOCK_LOG_ERROR(rvk::String("%1 block ID %2 cannot be read: its database is no longer open.")
                             .arg(rvk::String(WQFxGetBlockTypeName(m_blockType)))
                             .arg(m_iID));
    return false;
}

void WQFxBlock::MarkHandedOver(const WQArray* pArray, int iNumItems)
{
    for (auto& record : m_aHandedOver)
        if (record.first == pArray)
        {
            // An array already recorded gets the new count instead of a second record, so a lookup
            // finds the latest.
            record.second = iNumItems;
            return;
        }
    m_aHandedOver.emplace_back(pArray, iNumItems);
}

int WQFxBlock::GetHandedOverCount(const WQArray* pArray) const
{
    for (const auto& record : m_aHandedOver)
        if (record.first == pArray) return record.second;
    return -1;
}

bool WQFxBlock::CanHandOver() const
{
    // Giving an array away is allowed only if the file can supply it again: the data came from
    // there, nobody changed them and the archive is still open.
    return m_bRead && m_pDatabase != nullptr && !m_bDataKept && m_pDatabase->IsArchiveOpen();
}

int WQFxBlock::ReleaseWrapper()
{
    RVK_ASSERT(m_iWrappers > 0);
    return --m_iWrappers;
}

bool WQFxBlock::ReloadHandedOver()
{
    if (m_aHandedOver.empty()) return true;
    std::vector<std::pair<const WQArray*, int>> aHandedOver;
    // The old counts are moved aside first, because ForgetHandedOver empties the records and a
    // failed read needs them back. m_bReadAgain is set after that call, which would reset it.
    aHandedOver.swap(m_aHandedOver);
    Clear();
    ForgetHandedOver();
    m_bReadAgain = true;
    bool bRead = false;
    try
    {
        bRead = ReadBlock();
    }
    catch (...)
    {
        Clear();
        m_aHandedOver.swap(aHandedOver);
        throw;
    }
    if (!bRead)
    {
        // What a failed read left is not the file's block.
        Clear();
        // IsDataLost needs these records: without them the emptied block would look like one that
        // never handed anything out.
        m_aHandedOver.swap(aHandedOver);
    }
    return bRead;
}

rvk::XmlElement* WQFxBlock::GetRootElement(rvk::XmlDocument* pDoc, bool bRootOnly)
{
    if (!pDoc || !m_pDatabase) return nullptr;
    if (!m_pDatabase->ReadBlockXml(m_sFilename, pDoc, bRootOnly)) return nullptr;
    return CheckedRoot(pDoc);
}

rvk::XmlElement* WQFxBlock::ReadDescriptor(rvk::XmlDocument* pDoc, WQFxDescriptorSink& sink)
{
    if (!pDoc || !m_pDatabase) return nullptr;
    // If the sink ends up without a root, pDoc must be empty, or CheckedRoot could accept a root
    // left from earlier use.
    pDoc->clear();
    if (!m_pDatabase->ReadBlockElements(m_sFilename, sink)) return nullptr;
    const std::vector<std::string>& asRoot = sink.GetRoot();
    if (!asRoot.empty())
    {
        // The sink's root is the element name followed by attribute name and value pairs, so
        // Nodes, ID, 7 sets one attribute; a trailing name without a value is dropped. The -1 adds
        // no ID here, so the one checked is the file's.
        rvk::XmlElement* pRoot = pDoc->createRootElement(rvk::String::fromUtf8(asRoot[0].c_str()), -1, rvk::String());
        for (size_t i = 1; pRoot && i + 1 < asRoot.size(); i += 2)
            pRoot->setAttributeString(rvk::String::fromUtf8(asRoot[i].c_str()), rvk::String::fromUtf8(asRoot[i + 1].c_str()));
    }
    return CheckedRoot(pDoc);
}

rvk::XmlElement* WQFxBlock::CheckedRoot(rvk::XmlDocument* pDoc)
{
    const char* szTypeName = WQFxGetBlockTypeName(m_blockType);
    rvk::XmlElement* pRoot = pDoc->rootElement(szTypeName);
    if (!pRoot)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String("Illegal root element in %1 block Xml '%2'")
                                 .arg(rvk::String(szTypeName))
                                 .arg(m_sFilename.ToRvkString()));
        return nullptr;
    }

    const int iID = pRoot->getAttributeInt("ID", -1);
    if (iID != m_iID)
    {
        WQFX_BLOCK_LOG_ERROR(rvk::String::compose("%1 block ID %2 in '%3' does not match ID %4 in Database-TOC",
                                                  {rvk::String(szTypeName), rvk::String::number(iID),
                                                   m_sFilename.ToRvkString(), rvk::String::number(m_iID)}));
        return nullptr;
    }
    return pRoot;
}

rvk::XmlElement* WQFxBlock::CreateRootElement(rvk::XmlDocument* pDoc)
{
    RVK_ASSERT(pDoc);
    return pDoc->createRootElement(WQFxGetBlockTypeName(m_blockType), m_iID, rvk::XML_DEFAULT_NAMESPACE);
}

bool WQFxBlock::WriteDescriptor(const rvk::XmlDocument& doc)
{
    if (!m_pDatabase) return false;
    return m_pDatabase->WriteBlock(WQString(WQFxGetBlockTypeName(m_blockType)), m_iID,
                                   GetDescriptorName() + WQString(u".xml"), doc, true);
}
