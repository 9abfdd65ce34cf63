#pragma once

#include "tovRefCountedObject.h"

class WQFxBlock;

namespace tov {
namespace wqfx {

class BlockPrivate;

// Base of the nine public block kinds. Each kind owns one lower-layer block that holds the data
// and writes and reads it; the kind is always read from that lower block.
class Block : public RefCountedObject
{
public:
    // The public numbering of the block kinds; it differs from the lower layer's.
    enum BlockType : int
    {
        NODES = 0,
        ELEMENTS = 1,
        GEOMETRY = 2,
        GEOMETRY_INFO = 3,
        RESULT = 4,
        RESULT_VALUES = 5,
        TRANSFORMATION_RESULT = 6,
        TRANSFORMATION_RESULT_VALUES = 7,
        STATE_INFO = 8
    };

    ~Block() override;

    int blockId() const;
    BlockType blockType() const;

    // The weak check run before writing: the base checks the block id only.
    virtual bool checkValidity() const;
    // The lower-layer block the kind owns; never null.
    virtual WQFxBlock* wqfxBlock() const = 0;

protected:
    explicit Block(int blockId);
    // For the kinds' setters of elements, nodes and values (giveData in Block_p.h).
    BlockPrivate* blockPrivate() const { return m_private; }

private:
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Refuses to write a block whose constructor or setters refused what they were given.
    friend class Database;

    BlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
