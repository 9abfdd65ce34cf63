#pragma once

// The calling convention of an exported entry point, one letter per result and parameter, as the
// C# declarations of the kit must match it: a declaration that disagrees with the entry point
// passes or reads the wrong bytes without a word at run time.

#include <type_traits>

namespace kitcheck {

template <typename T>
constexpr char abiLetter()
{
    if constexpr (std::is_void<T>::value)
        return 'v';
    else if constexpr (std::is_pointer<T>::value || std::is_reference<T>::value)
        return 'p';
    else if constexpr (std::is_same<T, bool>::value)
        return 'b';
    else if constexpr (std::is_floating_point<T>::value)
        return sizeof(T) == 4 ? 'f' : 'd';
    else if constexpr (std::is_enum<T>::value)
        return abiLetter<typename std::underlying_type<T>::type>();
    else if constexpr (std::is_integral<T>::value)
    {
        constexpr const char* letters = std::is_signed<T>::value ? "csil" : "CSIL";
        return letters[sizeof(T) == 1 ? 0 : sizeof(T) == 2 ? 1 : sizeof(T) == 4 ? 2 : 3];
    }
    else
        return '?';
}

template <typename R, typename... A>
struct Abi
{
    static constexpr char text[] = {abiLetter<R>(), abiLetter<A>()..., '\0'};
};

template <typename R, typename... A>
constexpr const char* abiOf(R (*)(A...))
{
    return Abi<R, A...>::text;
}

constexpr bool same(const char* a, const char* b)
{
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

}  // namespace kitcheck
