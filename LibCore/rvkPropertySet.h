#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include "rvkCollection.h"
#include "rvkObject.h"
#include "rvkString.h"
#include "rvkVariant.h"

namespace rvk {

// A class type naming what kind of settings the set holds, and its values by key. Keys are
// ordered by their 16-bit units, so the order does not depend on the locale.
class PropertySet : public Object
{
public:
    explicit PropertySet(const String& classType);
    PropertySet(const PropertySet& other);
    ~PropertySet() override;

    PropertySet& operator=(const PropertySet& other);

    String classType() const;
    bool isEmpty() const;

    Variant value(const String& key) const;
    void setValue(const String& key, const Variant& value);
    bool contains(const String& key) const;

    // Element i of allValues() is the value stored under element i of allKeys().
    std::vector<String> allKeys() const;
    std::vector<Variant> allValues() const;

    bool operator==(const PropertySet& rhs) const;

private:
    String m_classType;
    std::map<String, Variant> m_values;
};

// Ordered list of shared property sets; the same set may stand in it more than once.
class PropertySetCollection : public Object
{
public:
    PropertySetCollection();
    // Deep: every entry of the copy is a new set, shared with nothing.
    PropertySetCollection(const PropertySetCollection& other);
    ~PropertySetCollection() override;

    PropertySetCollection& operator=(const PropertySetCollection&) = delete;

    size_t count() const;
    PropertySet* propertySet(size_t index);
    const PropertySet* propertySet(size_t index) const;
    void addPropertySet(PropertySet* propertySet);

    size_t countOfType(const String& classType) const;
    PropertySet* propertySetOfType(const String& classType, size_t index);
    const PropertySet* propertySetOfType(const String& classType, size_t index) const;
    PropertySet* firstPropertySetOfType(const String& classType);
    const PropertySet* firstPropertySetOfType(const String& classType) const;

private:
    Collection<PropertySet> m_propertySets;
};

}  // namespace rvk
