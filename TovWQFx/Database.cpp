/*
 * Puts the public database calls in front of a DatabasePrivate, which does the reading and
 * writing. Both constructors build that object and then register the database with its file. Most
 * calls first ask whether the database still answers, and return -1, false, 0 or an empty value if
 * it does not. Writing a block passes further checks before it is handed on.
 */
#include "Database.h"

#include "Block_p.h"
#include "Database_p.h"
#include "File.h"
#include "File_p.h"
#include "Log_p.h"
#include "Registration_p.h"
#include "rvkAssert.h"

namespace tov {
namespace wqfx {

Database::Database(File* file, const Str& name, int databaseId) : m_private(nullptr)
{
    // The destructor does not run for an object that was never built.
    constructOrAbandon(m_private, [&] {
        // The first message of a refusal is the reason every later write is refused with.
        ErrorCapture capture;
        m_private = new DatabasePrivate(file, name, databaseId);
        // The capture opens before the private object is built, so messages from its constructor
        // count as well as those from registration. The fixed sentence stands in when nothing was
        // logged: m_refusal must not stay empty here, because writeBlock reads an empty one as not
        // refused.
        if (!registerOrDetach(
                *m_private, m_private->m_accepted, [&] { return file->m_private->addDatabase(this); },
                [&] { return rvk::String("Could not register database instance. (Database id %1).").arg(databaseId); }))
            m_private->m_refusal = capture.any() ? capture.first() : rvk::String("The database was refused.");
    });
}

// Takes no name and, unlike the constructor above, opens no capture and sets no m_refusal when
// registration fails.
Database::Database(File* file, int databaseId) : m_private(nullptr)
{
    // The destructor does not run for an object that was never built.
    constructOrAbandon(m_private, [&] {
        m_private = new DatabasePrivate(file, databaseId);
        registerOrDetach(
            *m_private, m_private->m_accepted, [&] { return file->m_private->addDatabase(this); },
            [] { return rvk::String("Could not register database instance."); });
    });
}

Database::~Database()
{
    delete m_private;
    m_private = nullptr;
}

int Database::id() const
{
    if (m_private->answersNothing("id")) return -1;
    return m_private->id();
}

Str Database::name() const
{
    if (m_private->answersNothing("name")) return Str();
    return m_private->name();
}

// The block must not be null. The checks run from the database to the block's construction, its
// data and its validity; the first that fails logs its own reason and returns false, so nothing
// reaches the private writeBlock.
bool Database::writeBlock(const Block* block)
{
    if (m_private->answersNothing("writeBlock")) return false;
    RVK_ASSERT(block);
    if (!m_private->m_refusal.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(rvk::String::compose(
            "Cannot write block %1: the database was refused when it was made. %2",
            {rvk::String::number(block->blockId()), m_private->m_refusal}));
        return false;
    }
    const rvk::String& madeRefused = block->m_private->constructionRefusal();
    if (!madeRefused.isEmpty())
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String::compose("Cannot write block %1: the block was refused when it was made. %2",
                                 {rvk::String::number(block->blockId()), madeRefused}));
        return false;
    }
    // Null means no data was refused; otherwise the text names what was, and goes into the message
    // as %1.
    if (const char* refused = block->m_private->refusedData())
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Cannot write block: its %1 were refused, so it does not hold what it was "
                                       "given. (block id %2, database id %3).")
                               .arg(rvk::String(refused))
                               .arg(block->blockId())
                               .arg(id()));
        return false;
    }
    if (!block->checkValidity())
    {
        TOV_WQFX_LOG_ERROR(
            rvk::String("Cannot write block, weak validity check failed. (block id %1).").arg(block->blockId()));
        return false;
    }
    return m_private->writeBlock(block);
}

size_t Database::blockCount(Block::BlockType type) const
{
    // With 0 as the answer, a loop over the block indexes simply does not run.
    if (m_private->answersNothing("blockCount")) return 0;
    return m_private->blockCount(type);
}

PtrRef<Block> Database::blockByIndex(Block::BlockType type, size_t index) const
{
    // The empty reference must be tested before use.
    if (m_private->answersNothing("blockByIndex")) return PtrRef<Block>();
    return m_private->blockByIndex(type, index);
}

PtrRef<Block> Database::blockById(Block::BlockType type, int blockId) const
{
    if (m_private->answersNothing("blockById")) return PtrRef<Block>();
    return m_private->blockById(type, blockId);
}

bool Database::parse()
{
    return m_private->parse();
}

}  // namespace wqfx
}  // namespace tov
