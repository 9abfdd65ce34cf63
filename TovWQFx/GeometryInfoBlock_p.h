/*
 * Declares the private side of a geometry info block, which holds a reference on one lower block
 * for its whole life, whether it made that block or was given it. Parts are read by geometry index
 * and position within the geometry, and are added at a geometry index.
 */
#pragma once

#include <cstddef>

#include "LowerBlockRef_p.h"
#include "GeometryInfoBlock.h"

class WQFxGeometryInfoBlock;
// A forward declaration is enough even though partInfo returns this type by value: it must be
// complete only where that method is defined or called.
struct WQFxPartInfo;

namespace tov {
namespace wqfx {

class GeometryInfoBlockPrivate
{
public:
    explicit GeometryInfoBlockPrivate(size_t geometryCountPerState);
    explicit GeometryInfoBlockPrivate(WQFxGeometryInfoBlock* block);
    virtual ~GeometryInfoBlockPrivate();

    WQFxGeometryInfoBlock* geometryInfoBlock() const { return m_geoInfoBlock; }

    size_t geometryCountPerState() const;
    size_t partCount(size_t geometryIndex) const;
    int partId(size_t geometryIndex, size_t partIndex) const;
    Str partName(size_t geometryIndex, size_t partIndex) const;
    bool partBoundaryConditionFlag(size_t geometryIndex, size_t partIndex) const;

    void addPartInfo(size_t geometryIndex, int partId, const Str& partName);
    void addPartInfo(size_t geometryIndex, int partId, const Str& partName, bool boundaryCondition);

private:
    WQFxPartInfo partInfo(size_t geometryIndex, size_t partIndex) const;

    LowerBlockRef<WQFxGeometryInfoBlock> m_geoInfoBlock;
};

}  // namespace wqfx
}  // namespace tov
