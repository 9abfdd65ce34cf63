/*
 * Stores settings as values under 16-bit string keys, and groups such sets in an ordered list that
 * shares them by reference count. Keys are converted from Str on entry and back on the way out,
 * and the sorted map fixes the order in which keys and values are listed. Copying a collection
 * copies its sets, while adding a set only takes a reference, so a later change made through the
 * caller's pointer shows in the list.
 */
#include "tovPropertySet.h"

#include "rvkAssert.h"

#include "tovPropertySet_p.h"

namespace tov {

// ---------------------------------------------------------------------------------------------
// PropertySet

PropertySet::PropertySet(const Str& classType) : m_private(new PropertySetPrivate(classType.toStdWString())) {}

// The base starts the copy at count 0, whatever references the source has; the class type and the
// map come over with the private part.
PropertySet::PropertySet(const PropertySet& other) : RefCountedObject(other), m_private(new PropertySetPrivate(*other.m_private)) {}

PropertySet::~PropertySet()
{
    delete m_private;
}

PropertySet& PropertySet::operator=(const PropertySet& other)
{
    if (this != &other)
    {
        *m_private = *other.m_private;
    }
    return *this;
}

Str PropertySet::classType() const
{
    return Str(m_private->m_classType);
}

Variant PropertySet::value(const Str& key) const
{
    auto it = m_private->m_values.find(key.toStdWString());
    return it != m_private->m_values.end() ? it->second : Variant();
}

void PropertySet::setValue(const Str& key, Variant value)
{
    std::u16string k = key.toStdWString();
    // emplace would leave an existing key's old value in place, so a found entry is assigned
    // instead.
    auto it = m_private->m_values.find(k);
    if (it != m_private->m_values.end())
    {
        it->second = value;
    }
    else
    {
        m_private->m_values.emplace(std::move(k), value);
    }
}

// Walks the same sorted map as allValues(), so the two lists pair up as long as no setValue() adds
// a key between the calls.
std::vector<Str> PropertySet::allKeys() const
{
    std::vector<Str> keys;
    keys.reserve(m_private->m_values.size());
    for (const auto& entry : m_private->m_values)
    {
        keys.push_back(Str(entry.first));
    }
    return keys;
}

std::vector<Variant> PropertySet::allValues() const
{
    std::vector<Variant> values;
    values.reserve(m_private->m_values.size());
    for (const auto& entry : m_private->m_values)
    {
        values.push_back(entry.second);
    }
    return values;
}

bool PropertySet::operator==(const PropertySet& other) const
{
    return Str(m_private->m_classType) == Str(other.m_private->m_classType) &&
           m_private->m_values == other.m_private->m_values;
}

bool PropertySet::operator!=(const PropertySet& other) const
{
    return !(*this == other);
}

// ---------------------------------------------------------------------------------------------
// PropertySetCollection

PropertySetCollection::PropertySetCollection() : m_private(new PropertySetCollectionPrivate) {}

// m_private must exist before the body runs, since the assignment fills it.
PropertySetCollection::PropertySetCollection(const PropertySetCollection& other)
    : RefCountedObject(other), m_private(new PropertySetCollectionPrivate)
{
    *this = other;
}

PropertySetCollection::~PropertySetCollection()
{
    delete m_private;
}

PropertySetCollection& PropertySetCollection::operator=(const PropertySetCollection& other)
{
    // Without this check clear() would empty the source as well, and nothing would be left to
    // copy.
    if (this == &other) return *this;

    std::vector<PtrRef<PropertySet>>& entries = m_private->m_propertySets;
    // Drops this list's references only: a set that other shares survives, because other holds its
    // own.
    entries.clear();
    entries.reserve(other.m_private->m_propertySets.size());
    for (const PtrRef<PropertySet>& entry : other.m_private->m_propertySets)
    {
        // An empty entry stays empty in the copy.
        entries.push_back(PtrRef<PropertySet>(entry.get() ? new PropertySet(*entry.get()) : nullptr));
    }
    return *this;
}

size_t PropertySetCollection::count() const
{
    return m_private->m_propertySets.size();
}

PropertySet* PropertySetCollection::propertySet(size_t index)
{
    // The index comes from the client unchecked; same report as the framework collection's.
    const std::vector<PtrRef<PropertySet>>& m_propertySets = m_private->m_propertySets;
    RVK_ASSERT(index < m_propertySets.size());
    return m_propertySets[index].get();
}

const PropertySet* PropertySetCollection::propertySet(size_t index) const
{
    // The non-const overload changes nothing, so the cast only reuses its check and lookup.
    return const_cast<PropertySetCollection*>(this)->propertySet(index);
}

void PropertySetCollection::addPropertySet(PropertySet* propertySet)
{
    m_private->m_propertySets.push_back(PtrRef<PropertySet>(propertySet));
}

size_t PropertySetCollection::countOfType(const Str& classType) const
{
    size_t matches = 0;
    for (const PtrRef<PropertySet>& entry : m_private->m_propertySets)
    {
        if (entry.get() && entry->classType() == classType) ++matches;
    }
    return matches;
}

PropertySet* PropertySetCollection::propertySetOfType(const Str& classType, size_t index)
{
    // Counts the matching sets passed so far. With types A, B, A and a request for A at index 1,
    // the first A raises it to 1, B is skipped, and the last A is returned.
    size_t matches = 0;
    for (const PtrRef<PropertySet>& entry : m_private->m_propertySets)
    {
        if (!entry.get() || entry->classType() != classType) continue;
        if (matches == index) return entry.get();
        ++matches;
    }
    return nullptr;
}

const PropertySet* PropertySetCollection::propertySetOfType(const Str& classType, size_t index) const
{
    return const_cast<PropertySetCollection*>(this)->propertySetOfType(classType, index);
}

}  // namespace tov
