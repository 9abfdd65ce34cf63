/*
 * Stores settings as Variant values under string keys, in sets labelled with a class type, and
 * keeps such sets in an ordered list that can be searched by type. A set hands out copies of its
 * values, so a change must go through setValue. A collection hands out pointers to the sets
 * themselves, so a change made through one is seen by every holder of that set. Type lookups walk
 * the list from the front and compare the class type exactly.
 */
#include "rvkPropertySet.h"

#include "rvkAssert.h"

namespace rvk {

// ---------------------------------------------------------------------------------------------
// PropertySet

PropertySet::PropertySet(const String& classType) : Object(), m_classType(classType)
{
}

// The values are copied but the reference count is not: the base is built by its default
// constructor, so the copy starts without holders.
PropertySet::PropertySet(const PropertySet& other) : Object(), m_classType(other.m_classType), m_values(other.m_values)
{
}

PropertySet::~PropertySet()
{
}

PropertySet& PropertySet::operator=(const PropertySet& other)
{
    // The reference count belongs to this object, not to the values.
    m_classType = other.m_classType;
    m_values = other.m_values;
    return *this;
}

String PropertySet::classType() const
{
    return m_classType;
}

bool PropertySet::isEmpty() const
{
    return m_values.empty();
}

Variant PropertySet::value(const String& key) const
{
    std::map<String, Variant>::const_iterator it = m_values.find(key);
    if (it == m_values.end())
    {
        // A missing key gives a default Variant, which looks the same as a stored default one;
        // contains() tells the two apart.
        return Variant();
    }
    return it->second;
}

void PropertySet::setValue(const String& key, const Variant& value)
{
    std::map<String, Variant>::iterator it = m_values.find(key);
    if (it != m_values.end())
    {
        // An existing key keeps its place and gets the new value; insert alone would leave the old
        // value standing.
        it->second = value;
    }
    else
    {
        m_values.insert(std::make_pair(key, value));
    }
}

bool PropertySet::contains(const String& key) const
{
    return m_values.find(key) != m_values.end();
}

std::vector<String> PropertySet::allKeys() const
{
    std::vector<String> keys;
    keys.reserve(m_values.size());
    // Walks the map in key order, as allValues() does, which keeps the two lists aligned as long
    // as the set is not changed between the calls.
    for (std::map<String, Variant>::const_iterator it = m_values.begin(); it != m_values.end(); ++it)
    {
        keys.push_back(it->first);
    }
    return keys;
}

std::vector<Variant> PropertySet::allValues() const
{
    std::vector<Variant> values;
    values.reserve(m_values.size());
    for (std::map<String, Variant>::const_iterator it = m_values.begin(); it != m_values.end(); ++it)
    {
        values.push_back(it->second);
    }
    return values;
}

bool PropertySet::operator==(const PropertySet& rhs) const
{
    // Reference counts play no part, so two separate sets with the same type and contents are
    // equal.
    return m_classType == rhs.m_classType && m_values == rhs.m_values;
}

// ---------------------------------------------------------------------------------------------
// PropertySetCollection

PropertySetCollection::PropertySetCollection() : Object()
{
}

PropertySetCollection::PropertySetCollection(const PropertySetCollection& other) : Object()
{
    for (size_t i = 0; i < other.m_propertySets.size(); ++i)
    {
        const PropertySet* setToCopy = other.m_propertySets[i];
        RVK_ASSERT(setToCopy);
        // The local reference owns the new set during the hand-over, so it is freed if push_back
        // throws. A set listed twice in the source becomes two independent sets here.
        ref<PropertySet> copy = new PropertySet(*setToCopy);
        m_propertySets.push_back(copy.p());
    }
}

PropertySetCollection::~PropertySetCollection()
{
}

size_t PropertySetCollection::count() const
{
    return m_propertySets.size();
}

PropertySet* PropertySetCollection::propertySet(size_t index)
{
    RVK_ASSERT(index < m_propertySets.size());
    return m_propertySets[index];
}

const PropertySet* PropertySetCollection::propertySet(size_t index) const
{
    RVK_ASSERT(index < m_propertySets.size());
    return m_propertySets[index];
}

void PropertySetCollection::addPropertySet(PropertySet* propertySet)
{
    RVK_ASSERT(propertySet);
    // Adds the set itself, not a copy, and does not look for duplicates. The null check above lets
    // the type searches use entries without testing them.
    m_propertySets.push_back(propertySet);
}

size_t PropertySetCollection::countOfType(const String& classType) const
{
    // The result is the exclusive upper bound for the index that propertySetOfType accepts for the
    // same type.
    size_t matches = 0;
    for (size_t i = 0; i < m_propertySets.size(); ++i)
    {
        if (m_propertySets[i]->classType() == classType)
        {
            ++matches;
        }
    }
    return matches;
}

PropertySet* PropertySetCollection::propertySetOfType(const String& classType, size_t index)
{
    const PropertySetCollection* constThis = this;
    // Shares the search with the const overload. Casting const away is sound here because this
    // overload is called on a non-const collection.
    return const_cast<PropertySet*>(constThis->propertySetOfType(classType, index));
}

const PropertySet* PropertySetCollection::propertySetOfType(const String& classType, size_t index) const
{
    size_t matches = 0;
    for (size_t i = 0; i < m_propertySets.size(); ++i)
    {
        const PropertySet* set = m_propertySets[i];
        if (set->classType() == classType)
        {
            // The index counts matching sets only. With types A, B, A, asking for A at index 1
            // skips the first A, raises matches to 1 and returns the third entry.
            if (matches == index)
            {
                return set;
            }
            ++matches;
        }
    }

    // An index past the last match is an error by the caller, whereas firstPropertySetOfType
    // answers null when nothing matches.
    RVK_FAIL_MSG("Specified index is of of range");
}

PropertySet* PropertySetCollection::firstPropertySetOfType(const String& classType)
{
    const PropertySetCollection* constThis = this;
    return const_cast<PropertySet*>(constThis->firstPropertySetOfType(classType));
}

const PropertySet* PropertySetCollection::firstPropertySetOfType(const String& classType) const
{
    for (size_t i = 0; i < m_propertySets.size(); ++i)
    {
        const PropertySet* set = m_propertySets[i];
        if (set->classType() == classType)
        {
            return set;
        }
    }
    return nullptr;
}

}  // namespace rvk
