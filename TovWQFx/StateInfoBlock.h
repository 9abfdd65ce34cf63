#pragma once

#include <cstddef>
#include <vector>

#include "Block.h"
#include "tovStr.h"

class WQFxStateInfoBlock;

namespace tov {
namespace wqfx {

class StateInfoBlockPrivate;

// The states of a database and groups of states. States and groups share one id space; their
// indices are counted separately.
class StateInfoBlock : public Block
{
public:
    enum ReferenceValueType : int
    {
        TIME = 0,
        FREQUENCY = 1,
        LOAD_CASE = 2,
        OTHER = 3
    };

    // A block for writing, always block id 1.
    StateInfoBlock();
    // Wraps a block read from a file; takes one reference on it.
    StateInfoBlock(WQFxStateInfoBlock* block, int blockId);
    ~StateInfoBlock() override;

    // An empty name becomes "State <id>".
    bool addStateInfo(int stateId, const Str& name, float referenceValue, ReferenceValueType referenceValueType);
    size_t stateCount() const;
    // All bits set when no state has the id.
    size_t stateIndex(int stateId) const;
    int stateId(size_t stateIndex) const;
    Str stateName(size_t stateIndex) const;
    float stateReferenceValue(size_t stateIndex) const;
    ReferenceValueType stateReferenceValueType(size_t stateIndex) const;

    // An empty name becomes "Group <id>". The state ids may name states added later.
    bool addGroupInfo(int groupId, const Str& name, const std::vector<int>& stateIds);
    size_t groupCount() const;
    int groupId(size_t groupIndex) const;
    Str groupName(size_t groupIndex) const;
    std::vector<int> groupStateIds(size_t groupIndex) const;

    // At least one state, then the block id.
    bool checkValidity() const override;
    WQFxBlock* wqfxBlock() const override;

private:
    StateInfoBlock(const StateInfoBlock&) = delete;
    StateInfoBlock& operator=(const StateInfoBlock&) = delete;

    StateInfoBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
