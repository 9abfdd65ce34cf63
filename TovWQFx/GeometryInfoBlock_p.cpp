/*
 * Stores, for each geometry of a state, the list of parts that make it up, in a lower geometry
 * info block. Questions about a single part all pass through partInfo, which fetches the
 * geometry's record and picks the part by position. Adding a part goes the other way: the record
 * is fetched into a local object, extended and stored again under the same index. Every geometry
 * index is asserted against the count per state, which is set in the first constructor or comes
 * with a wrapped block.
 */
#include "GeometryInfoBlock_p.h"

#include <algorithm>
#include <climits>

#include "rvkAssert.h"

#include "Block_p.h"
#include "Convert_p.h"
#include "Log_p.h"
#include "WQOWQFxGeometryInfoBlock.h"

namespace tov {
namespace wqfx {

// The count is set before any part can be added, because each later call asserts its geometry
// index against it: with a count of 2, only indexes 0 and 1 pass.
GeometryInfoBlockPrivate::GeometryInfoBlockPrivate(size_t geometryCountPerState)
    : m_geoInfoBlock(new WQFxGeometryInfoBlock(nullptr, 1))
{
    RVK_ASSERT(m_geoInfoBlock);
    m_geoInfoBlock->SetGeometryCountPerState(static_cast<int>(geometryCountPerState));
}

GeometryInfoBlockPrivate::GeometryInfoBlockPrivate(WQFxGeometryInfoBlock* block) : m_geoInfoBlock(block)
{
    RVK_ASSERT(block);
}

GeometryInfoBlockPrivate::~GeometryInfoBlockPrivate() = default;

size_t GeometryInfoBlockPrivate::geometryCountPerState() const
{
    RVK_ASSERT(m_geoInfoBlock);
    return static_cast<size_t>(m_geoInfoBlock->GetGeometryCountPerState());
}

size_t GeometryInfoBlockPrivate::partCount(size_t geometryIndex) const
{
    RVK_ASSERT(m_geoInfoBlock);
    RVK_ASSERT(geometryIndex < geometryCountPerState());
    const WQFxGeometryInfo info = m_geoInfoBlock->GetGeometryInfo(static_cast<int>(geometryIndex));
    return static_cast<size_t>(info.GetNumParts());
}

WQFxPartInfo GeometryInfoBlockPrivate::partInfo(size_t geometryIndex, size_t partIndex) const
{
    RVK_ASSERT(m_geoInfoBlock);
    RVK_ASSERT(geometryIndex < geometryCountPerState());
    const WQFxGeometryInfo info = m_geoInfoBlock->GetGeometryInfo(static_cast<int>(geometryIndex));
    if (partIndex >= static_cast<size_t>(info.GetNumParts()))
    {
        TOV_WQFX_LOG_ERROR(rvk::String("Geometry with index %1 not found").arg(static_cast<unsigned long long>(partIndex)));
    }
    // The lower list checks the index; an index beyond the int range must not wrap into it.
    const int lowerIndex = static_cast<int>(std::min(partIndex, static_cast<size_t>(INT_MAX)));
    // The cap matters where size_t is wider than int: a part index of 4294967296 cast directly
    // would typically become 0 and pick the first part, while the capped value is 2147483647.
    return info.GetPartInfo(lowerIndex);
}

int GeometryInfoBlockPrivate::partId(size_t geometryIndex, size_t partIndex) const
{
    return partInfo(geometryIndex, partIndex).GetPartID();
}

Str GeometryInfoBlockPrivate::partName(size_t geometryIndex, size_t partIndex) const
{
    return Convert::toStr(partInfo(geometryIndex, partIndex).GetPartName());
}

bool GeometryInfoBlockPrivate::partBoundaryConditionFlag(size_t geometryIndex, size_t partIndex) const
{
    return partInfo(geometryIndex, partIndex).GetBoundaryCondition();
}

void GeometryInfoBlockPrivate::addPartInfo(size_t geometryIndex, int partId, const Str& partName)
{
    addPartInfo(geometryIndex, partId, partName, false);
}

void GeometryInfoBlockPrivate::addPartInfo(size_t geometryIndex, int partId, const Str& partName, bool boundaryCondition)
{
    RVK_ASSERT(m_geoInfoBlock);
    RVK_ASSERT(geometryIndex < geometryCountPerState());
    WQString storedName;
    // The name is converted before the record is fetched, so a name that cannot be stored leaves
    // the geometry unchanged. The caller gets no return value to tell it so.
    if (!Convert::toStoredText(partName, rvk::String("name of part %1").arg(partId), storedName)) return;
    const int index = static_cast<int>(geometryIndex);
    WQFxGeometryInfo info = m_geoInfoBlock->GetGeometryInfo(index);
    info.AddPartInfo(partId, storedName, boundaryCondition);
    // The part was added to the local info object, so it has to be handed back to the block under
    // the same index.
    m_geoInfoBlock->SetGeometryInfo(index, info);
}

}  // namespace wqfx
}  // namespace tov
