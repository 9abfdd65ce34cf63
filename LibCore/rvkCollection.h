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

    void push_back(T* object) { m_vector.push_back(ref<T>(object)); }

private:
    std::vector<ref<T>> m_vector;
};

}  // namespace rvk
