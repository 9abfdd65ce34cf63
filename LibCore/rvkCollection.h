#pragma once

#include <cstddef>
#include <vector>

#include "rvkObject.h"

namespace rvk {

// Ordered list of shared objects; each entry holds one reference. Indexed access makes no
// range check: the owners of a collection check their indices themselves.
template <typename T>
class Collection
{
public:
    Collection() {}

    size_t size() const { return m_vector.size(); }

    T* operator[](size_t index) { return m_vector[index].p(); }
    const T* operator[](size_t index) const { return m_vector[index].p(); }

    T* at(size_t index)
    {
        RVK_ASSERT(index < m_vector.size());
        return m_vector[index].p();
    }

    void push_back(T* object) { m_vector.push_back(ref<T>(object)); }

    static constexpr size_t npos = static_cast<size_t>(-1);

    size_t indexOf(const T* object) const
    {
        for (size_t i = 0; i < m_vector.size(); ++i)
        {
            if (m_vector[i].p() == object) return i;
        }
        return npos;
    }
    bool contains(const T* object) const { return indexOf(object) != npos; }

    void eraseAt(size_t index)
    {
        RVK_ASSERT(index < m_vector.size());
        m_vector.erase(m_vector.begin() + static_cast<std::ptrdiff_t>(index));
    }
    // Removes the first occurrence; nothing happens when the object is not held.
    void erase(const T* object)
    {
        const size_t index = indexOf(object);
        if (index != npos) eraseAt(index);
    }
    void clear() { m_vector.clear(); }

private:
    std::vector<ref<T>> m_vector;
};

}  // namespace rvk
