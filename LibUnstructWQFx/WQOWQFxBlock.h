#pragma once

// Base of every typed block of a result-file database, and the numbering of the block types.

#include <utility>
#include <vector>

#include "WQOBaseAPI.h"
#include "WQOString.h"
#include "rvkLog.h"
#include "rvkObject.h"

namespace rvk {
class XmlDocument;
class XmlElement;
}  // namespace rvk

class WQFxDatabase;
class WQFxDescriptorSink;
class WQArray;

// Logs an error through the block's logger; the message is composed only when it would be written.
#define WQFX_BLOCK_LOG_ERROR(message)                                                                \
    do                                                                                               \
    {                                                                                                \
        if (m_logger.notNull() && m_logger->isErrorEnabled())                                        \
            m_logger->error((message), ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__)); \
    } while (false)

// The numbers are stored in files (table of contents, references between blocks): never renumber.
enum WQFxBlockType : int
{
    WQFX_BLOCK_NODES = 0,
    WQFX_BLOCK_INDEXED_FACE_SET = 1,
    WQFX_BLOCK_ELEMENTS = 2,
    WQFX_BLOCK_GEOMETRY = 3,
    WQFX_BLOCK_RESULT_VALUES = 4,
    WQFX_BLOCK_RESULTS = 5,
    WQFX_BLOCK_TEXTURE = 6,  // no class
    WQFX_BLOCK_USER = 7,     // no class
    WQFX_BLOCK_CROSS_SECTIONS = 8,
    WQFX_BLOCK_DIRECTIONS = 9,  // no class
    WQFX_BLOCK_STATE_INFO = 10,
    WQFX_BLOCK_SET = 11,
    WQFX_BLOCK_PLOT2D = 12,
    WQFX_BLOCK_PER_ELEMENT_PROPERTIES = 13,  // no class
    WQFX_BLOCK_TRANSFORMATION_RESULT_VALUES = 14,
    WQFX_BLOCK_TRANSFORMATION_RESULTS = 15,
    WQFX_BLOCK_PRECOMPUTED_ITEM = 16,
    WQFX_BLOCK_POSITION_RESULT_VALUES = 17,
    WQFX_BLOCK_GEOMETRY_INFO = 18,
    WQFX_BLOCK_PRECOMPUTED_CUTTING_PLANE = 19,
    WQFX_BLOCK_PRECOMPUTED_ISOSURFACE = 20,
    WQFX_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP = 21,
    WQFX_BLOCK_PRECOMPUTED_ISOVOLUME = 22,
    WQFX_BLOCK_NONE = 999999
};

const int WQFX_NUM_BLOCK_TYPES = 23;

struct WQFxBlockTypeInfo
{
    int type;
    char name[256];
};

// Row i describes type i. The names are the descriptor root names, the table-of-contents
// element names and the first part of the entry names.
extern const WQFxBlockTypeInfo sg_WQFxBlocks[WQFX_NUM_BLOCK_TYPES];

// Exact, case-sensitive; WQFX_BLOCK_NONE when no row matches.
WQFxBlockType WQFxGetBlockTypeFromName(const WQString& sName);
// "INVALID_BLOCK" for a value outside 0..22.
const char* WQFxGetBlockTypeName(WQFxBlockType blockType);

// A block is stored as one XML descriptor entry plus the data entries the descriptor names.
// A derived class sets m_blockType in its constructor and implements ReadBlock, WriteBlock and
// Clear; ReadMetaData is overridden only by blocks that expose descriptor data before a read.
// Overriding WriteBlock() hides the lending overload: a derived class adds
// "using WQFxBlock::WriteBlock;" so that callers holding the derived type can lend a database.
// Shared by reference count; the block never owns its database.
class WQFxBlock : public WQRefCountClass
{
public:
    WQFxBlock(WQFxDatabase* pDatabase, int iID);
    ~WQFxBlock() override;

    WQFxBlock(const WQFxBlock&) = delete;
    WQFxBlock& operator=(const WQFxBlock&) = delete;

    virtual bool ReadBlock() = 0;
    virtual bool WriteBlock() = 0;
    virtual void Clear() = 0;
    // Sets m_bMetaDataRead; an override calls it first.
    virtual bool ReadMetaData();

    // Writes through pDatabase for this one call; the block's own database is restored after.
    bool WriteBlock(WQFxDatabase* pDatabase);

    void SetFilename(WQString sFilename) { m_sFilename = sFilename; }
    const WQString& GetFilename() const { return m_sFilename; }
    int GetID() const { return m_iID; }
    WQFxBlockType GetBlockType() const { return m_blockType; }
    // Called by a database that goes away or loses its archive while others still hold the
    // block: a later read then fails instead of reaching a database that is gone.
    void DetachDatabase()
    {
        m_pDatabase = nullptr;
        m_bDatabaseDetached = true;
    }

    // False, with a message, when the block's database has gone; a block that never had one
    // fails the assertion "m_pDatabase".
    bool CheckDatabaseForRead();
    // Reads the descriptor m_sFilename into pDoc; its root when the name and ID match, else null.
    // bRootOnly: the root element with its attributes alone, for metadata.
    rvk::XmlElement* GetRootElement(rvk::XmlDocument* pDoc, bool bRootOnly = false);
    // Reads the descriptor m_sFilename through sink, which keeps records instead of a tree, and
    // puts its root alone, with its attributes, into pDoc; that root when the read succeeded and
    // the name and ID match, else null, with the same messages as GetRootElement.
    rvk::XmlElement* ReadDescriptor(rvk::XmlDocument* pDoc, WQFxDescriptorSink& sink);
    // The root of a new descriptor, with the namespace and the ID (only when 0 or more).
    rvk::XmlElement* CreateRootElement(rvk::XmlDocument* pDoc);
    // "Type\TypeNNNN": the descriptor without ".xml", and the base of the data entry names.
    WQString GetDescriptorName() const;
    // Writes the descriptor as GetDescriptorName() + ".xml" and records it in the table of contents.
    bool WriteDescriptor(const rvk::XmlDocument& doc);

    // A large array of a block read from its file may be handed to a caller instead of copied:
    // the caller's copy is made while the array gives back its storage, and the array is left
    // empty. The block keeps the count each such array had; when one is wanted again,
    // ReloadHandedOver reads the block anew from its file. Only while the file's archive is open.
    bool CanHandOver() const;
    // Once a caller changes the block's data they are no longer its file's: never hand them over.
    void KeepData() { m_bDataKept = true; }
    void MarkHandedOver(const WQArray* pArray, int iNumItems);
    // The count the array had when it was handed over; -1 when it is here.
    int GetHandedOverCount(const WQArray* pArray) const;
    bool HasHandedOver() const { return !m_aHandedOver.empty(); }
    // True when every array is here, or the block was read again; false, with the block's
    // reading messages, when it could not be: it is then left empty and still counts what it
    // handed out (IsDataLost), so that nothing takes it for whole.
    bool ReloadHandedOver();
    bool IsDataLost() const { return !m_bRead && !m_aHandedOver.empty(); }
    bool IsRead() const { return m_bRead; }
    // True once ReloadHandedOver has read the block again since its data were last dropped:
    // its arrays are asked for more than once.
    bool WasReadAgain() const { return m_bReadAgain; }
    // For whoever drops the data through Clear: the records name arrays that are gone then.
    void ForgetHandedOver()
    {
        m_aHandedOver.clear();
        m_bDataKept = false;
        m_bReadAgain = false;
    }

    // The objects of the layer above that wrap this block, each for as long as it lives. Only the
    // last one to go drops the block's data: the others still show and write them.
    void AddWrapper() { ++m_iWrappers; }
    // The wrappers left once one has gone; asserts that one was added.
    int ReleaseWrapper();

private:
    // pDoc's root when its name and ID are the block's, else null, with a message.
    rvk::XmlElement* CheckedRoot(rvk::XmlDocument* pDoc);

protected:
    int m_iID;
    WQFxBlockType m_blockType;
    WQFxDatabase* m_pDatabase;
    WQString m_sFilename;
    bool m_bRead;
    bool m_bMetaDataRead;
    bool m_bDatabaseDetached = false;
    rvk::ref<rvk::Logger> m_logger;
    std::vector<std::pair<const WQArray*, int>> m_aHandedOver;
    bool m_bDataKept = false;
    bool m_bReadAgain = false;
    int m_iWrappers = 0;
};
