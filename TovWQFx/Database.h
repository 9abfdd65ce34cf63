#pragma once

#include <cstddef>

#include "Block.h"
#include "tovRefCountedObject.h"
#include "tovStr.h"

namespace tov {
namespace wqfx {

class DatabasePrivate;
class File;

// One database of a result file. A database created by the client writes its folder at once
// and is finished by the file's close; one read from a file gives its blocks back on request.
// A database refused when it was made (by its checks or by its file) claims no id (-1) and
// refuses every block, naming the first message of its refusal; one cut off from its file
// answers false, null, 0 or empty.
class Database : public RefCountedObject
{
public:
    // Creates a new database in a file created or opened for appending.
    Database(File* file, const Str& name, int databaseId);
    // A database of an opened file, read by the file.
    Database(File* file, int databaseId);
    ~Database() override;

    int id() const;
    Str name() const;

    // Validates the block and writes it into the archive at once. A block whose elements, nodes
    // or values a setter refused is not written.
    bool writeBlock(const Block* block);
    // Blocks found when the database was read; 0 for a database created in this file.
    size_t blockCount(Block::BlockType type) const;

    // A new public block over the block read from the archive; null when there is none.
    PtrRef<Block> blockByIndex(Block::BlockType type, size_t index) const;
    PtrRef<Block> blockById(Block::BlockType type, int blockId) const;

private:
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    friend class FilePrivate;

    // Reads the database's folder and table of contents.
    bool parse();

    DatabasePrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
