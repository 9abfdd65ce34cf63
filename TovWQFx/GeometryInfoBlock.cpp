/*
 * Public face of the part info block: it forwards to GeometryInfoBlockPrivate, which holds the
 * lower block and does the lookups and additions. Unlike GeometryBlock, it asserts no geometry
 * index at this level.
 */
#include "GeometryInfoBlock.h"

#include "Block_p.h"

#include "GeometryInfoBlock_p.h"
#include "WQOWQFxGeometryInfoBlock.h"

namespace tov {
namespace wqfx {

GeometryInfoBlock::GeometryInfoBlock(size_t geometryCountPerState) : Block(1), m_private(nullptr)
{
    // The destructor does not run for an object that was never built.
    constructOrAbandon(m_private, [&] {
        // The count goes through checkedGeometryCount before the private object is built, inside
        // the lambda so that a failure there is handled by constructOrAbandon.
        m_private = new GeometryInfoBlockPrivate(checkedGeometryCount(geometryCountPerState));
    });
}

GeometryInfoBlock::GeometryInfoBlock(WQFxGeometryInfoBlock* block, int blockId)
    : Block(blockId), m_private(new GeometryInfoBlockPrivate(block))
{
}

GeometryInfoBlock::~GeometryInfoBlock()
{
    delete m_private;
}

size_t GeometryInfoBlock::geometryCountPerState() const
{
    return m_private->geometryCountPerState();
}

size_t GeometryInfoBlock::partCount(size_t geometryIndex) const
{
    return m_private->partCount(geometryIndex);
}

int GeometryInfoBlock::partId(size_t geometryIndex, size_t partIndex) const
{
    return m_private->partId(geometryIndex, partIndex);
}

Str GeometryInfoBlock::partName(size_t geometryIndex, size_t partIndex) const
{
    return m_private->partName(geometryIndex, partIndex);
}

void GeometryInfoBlock::addPartInfo(size_t geometryIndex, int partId, const Str& partName)
{
    // Nothing is returned, so a caller gets no result to test after adding a part.
    m_private->addPartInfo(geometryIndex, partId, partName);
}

WQFxBlock* GeometryInfoBlock::wqfxBlock() const
{
    return m_private->geometryInfoBlock();
}

}  // namespace wqfx
}  // namespace tov
