#pragma once

#include <map>
#include <string>
#include <vector>

#include "tovPropertySet.h"
#include "tovRefCountedObject.h"
#include "tovVariant.h"

namespace tov {

class PropertySetPrivate
{
public:
    PropertySetPrivate(const std::u16string& classType) : m_classType(classType) {}

    // std::u16string orders by unsigned 16-bit units, shorter prefix first.
    std::u16string m_classType;
    std::map<std::u16string, Variant> m_values;
};

class PropertySetCollectionPrivate
{
public:
    std::vector<PtrRef<PropertySet>> m_propertySets;
};

}  // namespace tov
