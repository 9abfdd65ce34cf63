#pragma once

#include <cstddef>

#include "Block.h"
#include "rvkString.h"
#include "tovStr.h"

class WQFxAccess;
class WQFxBlock;
class WQFxDatabase;

namespace tov {
namespace wqfx {

class File;

class DatabasePrivate
{
public:
    DatabasePrivate(File* file, const Str& name, int databaseId);
    DatabasePrivate(File* file, int databaseId);
    virtual ~DatabasePrivate();

    int id() const;
    Str name() const;
    bool writeBlock(const Block* block);
    size_t blockCount(Block::BlockType type) const;
    PtrRef<Block> blockByIndex(Block::BlockType type, size_t index) const;
    PtrRef<Block> blockById(Block::BlockType type, int blockId) const;
    bool parse();

    // Run by the file's close for a created or appended file.
    bool doFinalWrite();
    bool isExisting() const;
    // The file goes away or forgets this database: the container is out of reach from now on.
    void detachFile();
    // The file closed or went: from now on every public call answers false, null, 0 or empty
    // and logs why (the sentence given, which names what the caller did).
    void cutOff(const char* why);
    // True, and logged naming the operation, once the database is cut off.
    bool answersNothing(const char* operation) const;
    // The container goes away while the database stays registered: nothing may reach it.
    void detachContainer();

    // The block factory: a new public block of the type over the lower block (read already).
    static PtrRef<Block> createBlock(WQFxBlock* block, Block::BlockType type);

    // The file's container while the file holds this database; null once cut off.
    WQFxAccess* access() const;

    File* m_file;
    // A file holds one reference on the database, from its registration until the file goes.
    bool m_heldByFile = false;
    WQFxDatabase* m_wqfxDatabase;
    int m_databaseId;
    bool m_isExisting;
    bool m_stateInfoWritten;
    bool m_geometryWritten;
    // The constructor's checks passed: the file may register the database.
    bool m_accepted;
    // Why the constructor or the file refused the database (its first message); empty for a
    // database of its file.
    rvk::String m_refusal;
    // Why the database answers nothing; null while it belongs to its file.
    const char* m_cutOff = nullptr;
};

}  // namespace wqfx
}  // namespace tov
