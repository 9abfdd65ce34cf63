#pragma once

// Pointer arguments that the wrapped member reads or writes through at once. The conventions pass
// pointers on unchecked; where a null one would be dereferenced, the entry point refuses it with
// ArgumentNull before the call, as it does for references ("<type> * type is null").

#include <string>

#include "tovBindingRuntime.h"

namespace tovbind {

template <typename P>
struct NonNull;

template <typename T>
const std::string& pointerNullText()
{
    static const std::string text = std::string(TypeName<T>::value) + " * type is null";
    return text;
}

inline void raiseNullPointer(const std::string& text)
{
    setPendingExceptionArgument(ArgumentNull, text.c_str(), nullptr);
}

template <typename T>
struct Arg<NonNull<T*>>
{
    typedef void* Wire;
    static bool check(Wire wire, const ArgSite&)
    {
        if (wire) return true;
        raiseNullPointer(pointerNullText<T>());
        return false;
    }
    static T* get(Wire wire) { return static_cast<T*>(wire); }
};

}  // namespace tovbind
