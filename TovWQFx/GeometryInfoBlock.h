#pragma once

#include <cstddef>

#include "Block.h"
#include "tovStr.h"

class WQFxGeometryInfoBlock;

namespace tov {
namespace wqfx {

class GeometryInfoBlockPrivate;

// The part infos (id and name) of each geometry index, in the order they were added.
class GeometryInfoBlock : public Block
{
public:
    // A block for writing, always block id 1.
    explicit GeometryInfoBlock(size_t geometryCountPerState);
    // Wraps a block read from a file; takes one reference on it.
    GeometryInfoBlock(WQFxGeometryInfoBlock* block, int blockId);
    ~GeometryInfoBlock() override;

    size_t geometryCountPerState() const;
    size_t partCount(size_t geometryIndex) const;
    int partId(size_t geometryIndex, size_t partIndex) const;
    Str partName(size_t geometryIndex, size_t partIndex) const;

    void addPartInfo(size_t geometryIndex, int partId, const Str& partName);

    WQFxBlock* wqfxBlock() const override;

private:
    GeometryInfoBlock(const GeometryInfoBlock&) = delete;
    GeometryInfoBlock& operator=(const GeometryInfoBlock&) = delete;

    GeometryInfoBlockPrivate* m_private;
};

}  // namespace wqfx
}  // namespace tov
