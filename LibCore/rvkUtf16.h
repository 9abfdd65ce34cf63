#pragma once

// UTF-16 surrogate pairs, written out once for every string type of the system (they all hold
// 16-bit units). A unit that is half of no pair counts as a character of its own: callers decide
// whether to keep it, replace it or refuse it.

#include <cstddef>
#include <cstdint>
#include <string>

namespace rvk {
namespace utf16 {

constexpr bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool isSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

// Whether units[i] and units[i + 1] of the count given form a pair.
template <typename Unit>
constexpr bool pairAt(const Unit* units, std::size_t i, std::size_t count)
{
    return i + 1 < count && isHighSurrogate(static_cast<std::uint32_t>(units[i])) &&
           isLowSurrogate(static_cast<std::uint32_t>(units[i + 1]));
}

// The character at units[i]: a pair as one code point, any other unit as itself. *taken gets the
// number of units read (1 or 2).
template <typename Unit>
constexpr std::uint32_t decodeAt(const Unit* units, std::size_t i, std::size_t count, std::size_t* taken)
{
    const std::uint32_t unit = static_cast<std::uint32_t>(units[i]);
    if (pairAt(units, i, count))
    {
        *taken = 2;
        return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<std::uint32_t>(units[i + 1]) - 0xDC00);
    }
    *taken = 1;
    return unit;
}

// A code point up to U+10FFFF as one unit or as a pair.
inline void append(std::u16string& out, std::uint32_t codePoint)
{
    if (codePoint < 0x10000)
    {
        out.push_back(static_cast<char16_t>(codePoint));
        return;
    }
    const std::uint32_t v = codePoint - 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
}

constexpr std::size_t npos = static_cast<std::size_t>(-1);

// The position of the first surrogate that is half of no pair, or npos.
template <typename Unit>
constexpr std::size_t findLoneSurrogate(const Unit* units, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i)
    {
        if (pairAt(units, i, count))
            ++i;
        else if (isSurrogate(static_cast<std::uint32_t>(units[i])))
            return i;
    }
    return npos;
}

}  // namespace utf16
}  // namespace rvk
