#include "rvkNumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace rvk {

namespace {

template <typename T>
bool readsBackAs(const char* first, const char* last, T value)
{
    T readBack = 0;
    const std::from_chars_result result = std::from_chars(first, last, readBack);
    // Bit for bit, so that -0 is not taken for 0.
    return result.ec == std::errc() && result.ptr == last && std::memcmp(&readBack, &value, sizeof(T)) == 0;
}

template <typename T>
char* numberChars(char* first, char* last, T value, char format, int precision)
{
    const std::chars_format form = format == 'f' ? std::chars_format::fixed : std::chars_format::general;
    const std::to_chars_result usual = std::to_chars(first, last, value, form, precision);
    if (usual.ec == std::errc() && (!std::isfinite(value) || readsBackAs(first, usual.ptr, value)))
    {
        return usual.ptr;
    }
    const std::to_chars_result shortest = std::to_chars(first, last, value);
    return shortest.ec == std::errc() ? shortest.ptr : nullptr;
}

template <typename T>
std::string numberText(T value, char format, int precision)
{
    // Room for the fixed form of the largest double.
    char buffer[400];
    char* end = numberChars(buffer, buffer + sizeof(buffer), value, format, precision);
    return end ? std::string(buffer, static_cast<size_t>(end - buffer)) : std::string();
}

}  // namespace

char* exactNumberChars(char* first, char* last, double value, char format, int precision)
{
    return numberChars(first, last, value, format, precision);
}

char* exactNumberChars(char* first, char* last, float value, char format, int precision)
{
    return numberChars(first, last, value, format, precision);
}

std::string exactNumberText(double value, char format, int precision)
{
    return numberText(value, format, precision);
}

std::string exactNumberText(float value, char format, int precision)
{
    return numberText(value, format, precision);
}

}  // namespace rvk
