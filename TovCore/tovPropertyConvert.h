#pragma once

// Internal bridge between the public property values and the framework's. Not for clients.

#include <vector>

#include "rvkObject.h"
#include "rvkPropertySet.h"
#include "rvkVariant.h"

#include "tovPropertySet.h"
#include "tovRefCountedObject.h"
#include "tovVariant.h"

namespace tov {

// Static conversions; every result is new and shares nothing with its source. Arrays are
// converted to any depth; a variant of an unknown type becomes an invalid one.
class PropertyConvert
{
public:
    static Variant fromRvkVariant(const rvk::Variant& variant);
    static rvk::Variant toRvkVariant(const Variant& variant);

    static std::vector<Variant> fromRvkVariantArray(const std::vector<rvk::Variant>& variants);
    static std::vector<rvk::Variant> toRvkVariantArray(const std::vector<Variant>& variants);

    static PtrRef<PropertySet> fromRvkPropertySet(const rvk::PropertySet& propertySet);
    static rvk::ref<rvk::PropertySet> toRvkPropertySet(const PropertySet& propertySet);

    // Every entry must hold a set.
    static rvk::ref<rvk::PropertySetCollection> toRvkPropertySetCollection(const PropertySetCollection& collection);
};

}  // namespace tov
