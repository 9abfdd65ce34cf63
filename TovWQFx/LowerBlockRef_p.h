#pragma once

class WQFxBlock;

namespace tov {
namespace wqfx {

// Takes a wrapper's reference on a lower block. A lookup wraps the same lower block in a new
// public block at every call.
void holdLowerBlock(WQFxBlock* block);

// Gives a wrapper's reference back: the last wrapper of the lower block makes it drop its loaded
// data (read again at the next lookup), while one that leaves others leaves them their data; then
// the reference goes. Never throws: a failed check below has been logged already.
void releaseLowerBlock(WQFxBlock* block);

// The one reference the private part of a block kind holds on the lower block it wraps, taken
// when made and given back when it goes. It can be neither copied nor moved, so no private part
// holding one can be, and none can give its reference back twice.
template <typename LowerBlock>
class LowerBlockRef
{
public:
    explicit LowerBlockRef(LowerBlock* block) : m_block(block) { holdLowerBlock(m_block); }
    ~LowerBlockRef() { releaseLowerBlock(m_block); }

    LowerBlockRef(const LowerBlockRef&) = delete;
    LowerBlockRef& operator=(const LowerBlockRef&) = delete;

    LowerBlock* get() const { return m_block; }
    LowerBlock* operator->() const { return m_block; }
    operator LowerBlock*() const { return m_block; }

private:
    LowerBlock* const m_block;
};

}  // namespace wqfx
}  // namespace tov
