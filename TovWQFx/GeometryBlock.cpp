/*
 * Public face of the geometry block: it checks the caller's arguments, then hands the work to
 * GeometryBlockPrivate, which owns the access to the lower block. Geometry indices are asserted
 * here, since the private layer narrows them to int without a range check of its own. State
 * indices are passed on unchecked and resolved there. The setters without a state id go through
 * the ForState forms with state 1, so both routes meet the same assertions.
 */
#include "GeometryBlock.h"

#include <string>

#include "rvkString.h"
#include "tovAssertManager.h"

#include "Block_p.h"
#include "GeometryBlock_p.h"
#include "WQOWQFxGeometryBlock.h"

namespace tov {
namespace wqfx {

namespace {

// Both numbers signed, as the message has always shown them.
std::string invalidGeometryIndex(size_t geometryIndex, size_t geometryCount)
{
    return rvk::String("Invalid geometry index: %1. This geometry block has %2 geometry(ies).")
        .arg(static_cast<int>(geometryIndex))
        .arg(static_cast<int>(geometryCount))
        .toStdString();
}

}  // namespace

// m_private starts as null because constructOrAbandon receives it before the lambda has assigned
// anything.
GeometryBlock::GeometryBlock(size_t geometryCountPerState) : Block(1), m_private(nullptr)
{
    // The destructor does not run for an object that was never built.
    constructOrAbandon(m_private, [&] {
        m_private = new GeometryBlockPrivate(checkedGeometryCount(geometryCountPerState));
        TOV_PARAM_ASSERT(geometryCountPerState > 0, "geometryCountPerState cannot be 0");
    });
}

GeometryBlock::GeometryBlock(WQFxGeometryBlock* block, int blockId)
    : Block(blockId), m_private(new GeometryBlockPrivate(block))
{
}

GeometryBlock::~GeometryBlock()
{
    delete m_private;
}

size_t GeometryBlock::geometryCountPerState() const
{
    return static_cast<size_t>(m_private->geometryBlock()->GetGeometryCountPerState());
}

size_t GeometryBlock::stateCount() const
{
    return static_cast<size_t>(m_private->geometryBlock()->GetNumStates());
}

size_t GeometryBlock::partCount(size_t geometryIndex, size_t stateIndex) const
{
    // The bound is exclusive: with 3 geometries per state, indices 0 to 2 pass and 3 does not.
    TOV_PARAM_ASSERT(geometryIndex < geometryCountPerState(),
                     invalidGeometryIndex(geometryIndex, geometryCountPerState()).c_str());
    return m_private->partCount(geometryIndex, stateIndex);
}

std::vector<int> GeometryBlock::elementBlockIds(size_t geometryIndex, size_t stateIndex) const
{
    TOV_PARAM_ASSERT(geometryIndex < geometryCountPerState(),
                     invalidGeometryIndex(geometryIndex, geometryCountPerState()).c_str());
    return m_private->elementBlockIds(geometryIndex, stateIndex);
}

bool GeometryBlock::setElementBlocks(size_t geometryIndex, const std::vector<int>& elementBlockIds,
                                     const std::vector<int>& partIds)
{
    return setElementBlocksForState(geometryIndex, elementBlockIds, 1, partIds);
}

bool GeometryBlock::addElementBlock(size_t geometryIndex, int elementBlockId, int partId)
{
    return addElementBlockForState(geometryIndex, elementBlockId, 1, partId);
}

bool GeometryBlock::setElementBlocksForState(size_t geometryIndex, const std::vector<int>& elementBlockIds,
                                             int stateId, const std::vector<int>& partIds)
{
    TOV_PARAM_ASSERT(geometryIndex < geometryCountPerState(),
                     invalidGeometryIndex(geometryIndex, geometryCountPerState()).c_str());
    // The private layer would accept an empty list and store a geometry without parts, so
    // emptiness has to be caught here.
    TOV_PARAM_ASSERT(!elementBlockIds.empty(), "elementBlockIds cannot be empty.");
    TOV_PARAM_ASSERT(stateId >= 0, "stateId cannot be negative.");
    return m_private->setElementBlocksForState(geometryIndex, elementBlockIds, stateId, partIds);
}

bool GeometryBlock::addElementBlockForState(size_t geometryIndex, int elementBlockId, int stateId, int partId)
{
    TOV_PARAM_ASSERT(geometryIndex < geometryCountPerState(),
                     invalidGeometryIndex(geometryIndex, geometryCountPerState()).c_str());
    TOV_PARAM_ASSERT(elementBlockId >= 0, "elementBlockId cannot be negative.");
    TOV_PARAM_ASSERT(stateId >= 0, "stateId cannot be negative.");
    // The part id has no assertion because a negative one is a legal way to say "none"; the
    // private layer stores it as -1.
    return m_private->addElementBlockForState(geometryIndex, elementBlockId, stateId, partId);
}

bool GeometryBlock::checkValidity() const
{
    // The state comparison comes first and logs its own reason; the base check runs when that has
    // passed, so one call may not show problems of both kinds.
    if (!m_private->checkValidity()) return false;
    return Block::checkValidity();
}

WQFxBlock* GeometryBlock::wqfxBlock() const
{
    // The lower block stays held by m_private. Converting to the base pointer needs the full class
    // definition, hence the include of its header.
    return m_private->geometryBlock();
}

}  // namespace wqfx
}  // namespace tov
