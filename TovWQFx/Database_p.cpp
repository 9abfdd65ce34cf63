/*
 * Drives one lower result database: sets it up for writing or reading, moves blocks to and from
 * the archive, and writes its table of contents at the end. A new database is created in its
 * constructor, takes blocks through writeBlock and is completed by doFinalWrite; an existing one
 * is prepared by the other constructor, read by parse and then gives blocks by index or id.
 * Reading finds the lower block, loads its data and lets createBlock wrap it in the matching
 * public class. The lower database borrows the file's container, so the block and table of
 * contents paths ask access() first whether it can still be reached.
 */
#include "Database_p.h"

#include <climits>

#include "Block_p.h"
#include "Convert_p.h"
#include "File.h"
#include "Log_p.h"
#include "WQOWQFxAccess.h"
#include "WQOWQFxDatabase.h"
#include "WQOWQFxElementBlock.h"
#include "WQOWQFxGeometryBlock.h"
#include "WQOWQFxGeometryInfoBlock.h"
#include "WQOWQFxMainDocument.h"
#include "WQOWQFxNodeBlock.h"
#include "WQOWQFxResultBlock.h"
#include "WQOWQFxResultValuesBlock.h"
#include "WQOWQFxStateInfoBlock.h"
#include "WQOWQFxTransformationBlocks.h"
#include "rvkAssert.h"

#include "ElementBlock.h"
#include "GeometryBlock.h"
#include "GeometryInfoBlock.h"
#include "NodeBlock.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "StateInfoBlock.h"
#include "TransformationResultBlock.h"
#include "TransformationResultValuesBlock.h"

namespace tov {
namespace wqfx {

namespace {

// A public type outside 0..8 converts to no lower type: it names none of the block lists.
bool isListedType(WQFxBlockType type)
{
    return type >= 0 && type < WQFX_NUM_BLOCK_TYPES;
}

// The cast checks that the lower block really has the class the requested type calls for; a
// mismatch gives a null reference instead of a public block over the wrong data. The public block
// takes the lower block's own id, so the two agree. The local reference keeps the new object alive
// while the returned one is made from its plain pointer.
template <typename Public, typename Lower>
PtrRef<Block> wrap(WQFxBlock* block)
{
    Lower* lower = dynamic_cast<Lower*>(block);
    if (!lower) return PtrRef<Block>();
    PtrRef<Public> created(new Public(lower, block->GetID()));
    return PtrRef<Block>(created.get());
}

}  // namespace

// Each check logs or returns early, so m_accepted stays false unless the whole chain succeeds.
// After a failed Create the lower database still exists, which is why success must be read from
// m_accepted and not from the pointer. m_databaseId stays -1 here even on success, since id() asks
// the lower database.
DatabasePrivate::DatabasePrivate(File* file, const Str& name, int databaseId)
    : m_file(file),
      m_wqfxDatabase(nullptr),
      m_databaseId(-1),
      m_isExisting(false),
      m_stateInfoWritten(false),
      m_geometryWritten(false),
      m_accepted(false)
{
    if (!file)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file pointer name was NULL. (Database id %1).").arg(databaseId));
        return;
    }
    if (name.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given database name was empty. (Database id %1).").arg(databaseId));
        return;
    }
    if (databaseId < 0)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given database id was negative. (Database id %1).").arg(databaseId));
        return;
    }
    WQString storedName;
    // The name is converted before the container is touched, so a name that cannot be stored
    // leaves nothing behind in the archive.
    if (!Convert::toStoredText(name, rvk::String("database name (Database id %1)").arg(databaseId), storedName)) return;
    WQFxAccess* wqfxAccess = file->wqfxAccess();
    if (!wqfxAccess)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file was in invalid state. File must be created or opened for append "
                                       "before adding a database."));
        return;
    }
    m_wqfxDatabase = new WQFxDatabase(wqfxAccess);
    if (!m_wqfxDatabase)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Could not allocate database instance. (Database id %1).").arg(databaseId));
        return;
    }
    // The lower flag is the opposite of the setting: binary == true passes false.
    m_wqfxDatabase->SetAsciiData(!file->settings().binary);
    if (!m_wqfxDatabase->Create(storedName, databaseId, WQString(u"")))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error creating database."));
        return;
    }
    m_accepted = true;
}

// Nothing is read here. The constructor prepares the lower database and keeps the id, by which
// parse() later finds the database's entry in the container; parse() therefore needs a database
// that was accepted here.
DatabasePrivate::DatabasePrivate(File* file, int databaseId)
    : m_file(file),
      m_wqfxDatabase(nullptr),
      m_databaseId(databaseId),
      m_isExisting(true),
      m_stateInfoWritten(false),
      m_geometryWritten(false),
      m_accepted(false)
{
    if (!file)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file pointer was NULL."));
        return;
    }
    if (databaseId < 0)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given database id was negative."));
        return;
    }
    WQFxAccess* wqfxAccess = file->wqfxAccess();
    if (!wqfxAccess)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given file was in invalid state. File must be created or opened for append "
                                       "before adding a database."));
        return;
    }
    m_wqfxDatabase = new WQFxDatabase(wqfxAccess);
    RVK_ASSERT(m_wqfxDatabase);
    m_wqfxDatabase->SetAsciiData(!file->settings().binary);
    m_accepted = true;
}

// The lower database is owned and freed here, while the file and its container are borrowed and
// left alone.
DatabasePrivate::~DatabasePrivate()
{
    delete m_wqfxDatabase;
    m_wqfxDatabase = nullptr;
}

// The file is asked anew at each call instead of the container being stored, so the answer follows
// the file's present state.
WQFxAccess* DatabasePrivate::access() const
{
    return m_file ? m_file->wqfxAccess() : nullptr;
}

// Both links must go: clearing m_file makes access() answer null, and detaching the lower database
// stops it from using the container it was built with.
void DatabasePrivate::detachFile()
{
    m_file = nullptr;
    detachContainer();
}

// The sentence is kept as a plain pointer and not copied, so it must outlive this database, as a
// string literal does. A non-null value is also the mark by which answersNothing recognises a
// database that was cut off.
void DatabasePrivate::cutOff(const char* why)
{
    m_cutOff = why;
    detachFile();
}

bool DatabasePrivate::answersNothing(const char* operation) const
{
    if (!m_cutOff) return false;
    TOV_WQFX_LOG_ERROR(rvk::String::compose("%1 Database %2 answers nothing: it was cut off from its file.",
                                            {rvk::String(m_cutOff), rvk::String(operation)}));
    return true;
}

// Unlike detachFile, this keeps m_file, so access() goes on asking the file.
void DatabasePrivate::detachContainer()
{
    if (m_wqfxDatabase) m_wqfxDatabase->DetachAccess();
}

bool DatabasePrivate::isExisting() const
{
    return m_isExisting;
}

// The answer comes from the lower database and not from m_databaseId, which is -1 for a database
// created by this object.
int DatabasePrivate::id() const
{
    // A refused database is no database of any file: it claims no id.
    return m_wqfxDatabase && m_refusal.isEmpty() ? m_wqfxDatabase->GetID() : -1;
}

Str DatabasePrivate::name() const
{
    return m_wqfxDatabase ? Convert::toStr(m_wqfxDatabase->GetName()) : Str();
}

// The block must not be null. What its getters handed out is read back first, then the lower block
// writes itself, and the flags for doFinalWrite come last.
bool DatabasePrivate::writeBlock(const Block* block)
{
    WQFxBlock* lower = block->wqfxBlock();
    // A block read from a file writes what the file held, also what its getters handed out.
    if (lower && !readBackHandedOut(lower, true))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Cannot write block: the data its getters handed out could not be read back "
                                       "from its file. (block id %1, database id %2).")
                               .arg(lower->GetID())
                               .arg(id()));
        return false;
    }
    // The lower database borrows the container: without it nothing may reach the archive.
    const bool written = lower && m_wqfxDatabase && access() && lower->WriteBlock(m_wqfxDatabase);
    // A block without a lower block also ends here; the message then takes the id from the public
    // block.
    if (!written)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error writing block to database. (block id %1, database id %2).")
                               .arg(lower ? lower->GetID() : block->blockId())
                               .arg(id()));
        return false;
    }
    // The flags are set after the write has succeeded, so doFinalWrite does not count a block that
    // failed to reach the archive.
    if (lower->GetBlockType() == WQFX_BLOCK_GEOMETRY) m_geometryWritten = true;
    if (lower->GetBlockType() == WQFX_BLOCK_STATE_INFO) m_stateInfoWritten = true;
    return true;
}

// An unlisted type, an unreachable container and a negative lower count all give 0, so 0 does not
// tell an empty list from a database that cannot answer.
size_t DatabasePrivate::blockCount(Block::BlockType type) const
{
    const WQFxBlockType lowerType = Convert::apiWQFxBlockTypeFromBinaryId(type);
    if (!isListedType(lowerType) || !m_wqfxDatabase || !access()) return 0;
    const int count = m_wqfxDatabase->GetNumBlocks(lowerType);
    return count > 0 ? static_cast<size_t>(count) : 0;
}

// The database's id leads to its entry in the container, and the entry names the XML file from
// which the lower database is parsed.
bool DatabasePrivate::parse()
{
    WQFxAccess* wqfxAccess = access();
    if (!wqfxAccess)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Could not parse database in file."));
        return false;
    }
    RVK_ASSERT(m_wqfxDatabase);

    WQFxInfoDatabase info;
    if (!wqfxAccess->GetDatabaseByID(m_databaseId, &info))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Given database index was in invalid."));
        return false;
    }
    if (!m_wqfxDatabase->Parse(info.sXmlFile, nullptr))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Could not parse database in file."));
        return false;
    }
    return true;
}

// A new database must have received a state info block and a geometry block through this object.
// An existing one skips that test, because the flags do not know about blocks it already held:
// with both flags false it still gets its table of contents.
bool DatabasePrivate::doFinalWrite()
{
    if (!m_isExisting)
    {
        if (!m_stateInfoWritten)
        {
            TOV_WQFX_LOG_ERROR(
                rvk::String("No state info block had been written to database (database id %1).").arg(id()));
            return false;
        }
        if (!m_geometryWritten)
        {
            TOV_WQFX_LOG_ERROR(rvk::String("No geometry block had been written to database (database id %1).").arg(id()));
            return false;
        }
    }
    if (!m_wqfxDatabase || !access() || !m_wqfxDatabase->WriteTOC())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error writing database TOC. (database id %1).").arg(id()));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading blocks back

PtrRef<Block> DatabasePrivate::blockByIndex(Block::BlockType type, size_t index) const
{
    // The type is checked before any list is touched, and an unlisted type gives null without a
    // log entry.
    const WQFxBlockType lowerType = Convert::apiWQFxBlockTypeFromBinaryId(type);
    if (!isListedType(lowerType)) return PtrRef<Block>();

    const bool reachable = m_wqfxDatabase && access();
    WQFxBlock* lower = nullptr;
    // The lower call takes an int. Without the bound, an index such as 4294967296 could narrow to
    // 0 and return the first block instead of none.
    if (reachable && index <= static_cast<size_t>(INT_MAX))
        lower = m_wqfxDatabase->GetBlock(lowerType, static_cast<int>(index));
    if (!lower && reachable)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error reading block from file. Block of type %1 with index %2 does not exist")
                               .arg(static_cast<int>(type))
                               .arg(static_cast<unsigned long long>(index)));
        return PtrRef<Block>();
    }
    // A null lower block here means the container was out of reach, since the case of a block that
    // does not exist has returned above.
    if (!lower || !readLowerBlock(lower))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error reading block of type %1 with index %2 from file")
                               .arg(static_cast<int>(type))
                               .arg(static_cast<unsigned long long>(index)));
        return PtrRef<Block>();
    }
    return createBlock(lower, type);
}

// Takes the same path as blockByIndex: find, read, wrap. The id is already an int, so it needs no
// bound before the lower call.
PtrRef<Block> DatabasePrivate::blockById(Block::BlockType type, int blockId) const
{
    const WQFxBlockType lowerType = Convert::apiWQFxBlockTypeFromBinaryId(type);
    if (!isListedType(lowerType)) return PtrRef<Block>();

    const bool reachable = m_wqfxDatabase && access();
    WQFxBlock* lower = reachable ? m_wqfxDatabase->GetBlockByID(lowerType, blockId) : nullptr;
    if (!lower && reachable)
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error reading block from file. Block of type %1 with id %2 does not exist")
                               .arg(static_cast<int>(type))
                               .arg(blockId));
        return PtrRef<Block>();
    }
    if (!lower || !readLowerBlock(lower))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Error reading block of type %1 with id %2 from file")
                               .arg(static_cast<int>(type))
                               .arg(blockId));
        return PtrRef<Block>();
    }
    return createBlock(lower, type);
}

// The type must match the real class of the lower block, otherwise wrap answers null. Being
// static, the factory cannot load data itself; blockByIndex and blockById run readLowerBlock
// before they call it.
PtrRef<Block> DatabasePrivate::createBlock(WQFxBlock* block, Block::BlockType type)
{
    if (!block) return PtrRef<Block>();
    switch (type)
    {
        case Block::NODES:
            return wrap<NodeBlock, WQFxNodeBlock>(block);
        case Block::ELEMENTS:
            return wrap<ElementBlock, WQFxElementBlock>(block);
        case Block::GEOMETRY:
            return wrap<GeometryBlock, WQFxGeometryBlock>(block);
        case Block::GEOMETRY_INFO:
            return wrap<GeometryInfoBlock, WQFxGeometryInfoBlock>(block);
        case Block::RESULT:
            return wrap<ResultBlock, WQFxResultBlock>(block);
        case Block::RESULT_VALUES:
            return wrap<ResultValuesBlock, WQFxResultValuesBlock>(block);
        case Block::TRANSFORMATION_RESULT:
            return wrap<TransformationResultBlock, WQFxTransformationResultsBlock>(block);
        case Block::TRANSFORMATION_RESULT_VALUES:
            return wrap<TransformationResultValuesBlock, WQFxTransformationResultValuesBlock>(block);
        case Block::STATE_INFO:
            return wrap<StateInfoBlock, WQFxStateInfoBlock>(block);
        default:
            return PtrRef<Block>();
    }
}

}  // namespace wqfx
}  // namespace tov
