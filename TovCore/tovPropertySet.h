#pragma once

#include <cstddef>
#include <vector>

#include "tovRefCountedObject.h"
#include "tovStr.h"
#include "tovVariant.h"

namespace tov {

class PropertySetPrivate;
class PropertySetCollectionPrivate;

// A class type naming what kind of settings the set holds, and its values by key. Keys are
// ordered by their 16-bit units, the same order as the framework's property sets.
class PropertySet : public RefCountedObject
{
public:
    explicit PropertySet(const Str& classType);
    PropertySet(const PropertySet& other);
    ~PropertySet() override;

    PropertySet& operator=(const PropertySet& other);

    Str classType() const;

    // An absent key gives an invalid variant, as does a key stored with one.
    Variant value(const Str& key) const;
    void setValue(const Str& key, Variant value);

    // Element i of allValues() is the value stored under element i of allKeys().
    std::vector<Str> allKeys() const;
    std::vector<Variant> allValues() const;

    bool operator==(const PropertySet& other) const;
    bool operator!=(const PropertySet& other) const;

private:
    PropertySetPrivate* m_private;
};

// Ordered list of shared property sets. The same set may stand more than once, and an entry
// may be empty (added as null); the lookups by class type pass over empty entries.
class PropertySetCollection : public RefCountedObject
{
public:
    PropertySetCollection();
    // Deep: every set of the copy is new, shared with nothing; empty entries stay empty.
    PropertySetCollection(const PropertySetCollection& other);
    ~PropertySetCollection() override;

    PropertySetCollection& operator=(const PropertySetCollection& other);

    size_t count() const;
    // The index must be below count(). The set carries no reference of the caller's.
    PropertySet* propertySet(size_t index);
    const PropertySet* propertySet(size_t index) const;
    // Shares the set, taking a reference; null makes an empty entry.
    void addPropertySet(PropertySet* propertySet);

    size_t countOfType(const Str& classType) const;
    // The index-th set of that class type, or null when there are fewer.
    PropertySet* propertySetOfType(const Str& classType, size_t index);
    const PropertySet* propertySetOfType(const Str& classType, size_t index) const;

private:
    PropertySetCollectionPrivate* m_private;
};

}  // namespace tov
