#pragma once

#include <vector>

#include "rvkArray.h"
#include "rvkVector3.h"

// Plain vectors from and to framework arrays, so expected sequences can be written as lists.
template<typename T>
std::vector<T> toVector(const rvk::Array<T>& a)
{
    return std::vector<T>(a.ptr(), a.ptr() + a.size());
}

template<typename T>
rvk::ref<rvk::Array<T>> toArray(const std::vector<T>& v)
{
    rvk::ref<rvk::Array<T>> a = new rvk::Array<T>;
    a->assign(v);
    return a;
}

using UIntList = std::vector<unsigned int>;
