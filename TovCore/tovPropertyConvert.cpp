/*
 * Translates property values, property sets and collections between the public types and the
 * framework's. The two variant functions switch on the stored type and hand arrays to the matching
 * array function, which calls back for each element, so nesting is followed by recursion. Sets are
 * rebuilt key by key through the variant functions, and a collection is rebuilt set by set, in the
 * direction of the framework only.
 */
#include "tovPropertyConvert.h"

#include "rvkAssert.h"
#include "rvkColor.h"
#include "rvkString.h"
#include "rvkVector3.h"

#include "tovConvert.h"

namespace tov {

Variant PropertyConvert::fromRvkVariant(const rvk::Variant& variant)
{
    switch (variant.type())
    {
        case rvk::Variant::INT: return Variant(variant.getInt());
        case rvk::Variant::UINT: return Variant(variant.getUInt());
        case rvk::Variant::DOUBLE: return Variant(variant.getDouble());
        case rvk::Variant::FLOAT: return Variant(variant.getFloat());
        case rvk::Variant::BOOL: return Variant(variant.getBool());
        case rvk::Variant::VEC3D: return Variant(Convert::fromRvkVec3d(variant.getVec3d()));
        case rvk::Variant::COLOR3F: return Variant(Convert::fromRvkColor3f(variant.getColor3f()));
        case rvk::Variant::STRING: return Variant(Convert::fromRvkString(variant.getString()));
        case rvk::Variant::ARRAY: return Variant(fromRvkVariantArray(variant.getArray()));
        // A type without a case loses its value silently. In an array it still fills its slot, and
        // in a property set its key stays, so positions and key lists still match the source.
        default: return Variant();
    }
}

rvk::Variant PropertyConvert::toRvkVariant(const Variant& variant)
{
    switch (variant.type())
    {
        case Variant::INT: return rvk::Variant(variant.getInt());
        case Variant::UINT: return rvk::Variant(variant.getUInt());
        case Variant::DOUBLE: return rvk::Variant(variant.getDouble());
        case Variant::FLOAT: return rvk::Variant(variant.getFloat());
        case Variant::BOOL: return rvk::Variant(variant.getBool());
        case Variant::VEC3D: return rvk::Variant(Convert::toRvkVec3d(variant.getVec3d()));
        case Variant::COLOR3F: return rvk::Variant(Convert::toRvkColor3f(variant.getColor3f()));
        case Variant::STRING: return rvk::Variant(Convert::toRvkString(variant.getString()));
        case Variant::ARRAY: return rvk::Variant(toRvkVariantArray(variant.getArray()));
        default: return rvk::Variant();
    }
}

std::vector<Variant> PropertyConvert::fromRvkVariantArray(const std::vector<rvk::Variant>& variants)
{
    std::vector<Variant> result;
    result.reserve(variants.size());
    for (const rvk::Variant& variant : variants)
    {
        result.push_back(fromRvkVariant(variant));
    }
    return result;
}

std::vector<rvk::Variant> PropertyConvert::toRvkVariantArray(const std::vector<Variant>& variants)
{
    std::vector<rvk::Variant> result;
    result.reserve(variants.size());
    for (const Variant& variant : variants)
    {
        result.push_back(toRvkVariant(variant));
    }
    return result;
}

PtrRef<PropertySet> PropertyConvert::fromRvkPropertySet(const rvk::PropertySet& propertySet)
{
    const std::vector<rvk::String> srcKeys = propertySet.allKeys();
    const std::vector<rvk::Variant> srcValues = propertySet.allValues();
    // The two lists are paired by index below: with too few values the loop would read past their
    // end, and with too many the surplus would be dropped.
    RVK_ASSERT(srcKeys.size() == srcValues.size());

    // The set is born with count 0 and dest takes the first reference, so it is freed if a
    // conversion throws and otherwise passes to the caller with the returned holder.
    PtrRef<PropertySet> dest = new PropertySet(Convert::fromRvkString(propertySet.classType()));
    for (size_t i = 0; i < srcKeys.size(); ++i)
    {
        dest->setValue(Convert::fromRvkString(srcKeys[i]), fromRvkVariant(srcValues[i]));
    }
    return dest;
}

rvk::ref<rvk::PropertySet> PropertyConvert::toRvkPropertySet(const PropertySet& propertySet)
{
    const std::vector<Str> srcKeys = propertySet.allKeys();
    const std::vector<Variant> srcValues = propertySet.allValues();
    RVK_ASSERT(srcKeys.size() == srcValues.size());

    rvk::ref<rvk::PropertySet> dest = new rvk::PropertySet(Convert::toRvkString(propertySet.classType()));
    for (size_t i = 0; i < srcKeys.size(); ++i)
    {
        dest->setValue(Convert::toRvkString(srcKeys[i]), toRvkVariant(srcValues[i]));
    }
    return dest;
}

// A set that stands twice in the source is converted twice, giving two separate framework sets.
rvk::ref<rvk::PropertySetCollection> PropertyConvert::toRvkPropertySetCollection(const PropertySetCollection& collection)
{
    rvk::ref<rvk::PropertySetCollection> dest = new rvk::PropertySetCollection;
    for (size_t i = 0; i < collection.count(); ++i)
    {
        const PropertySet* gcPropSet = collection.propertySet(i);
        RVK_ASSERT(gcPropSet);
        // The temporary ref lives until the end of this statement, so the raw pointer from p()
        // stays valid through the call.
        dest->addPropertySet(toRvkPropertySet(*gcPropSet).p());
    }
    return dest;
}

}  // namespace tov
