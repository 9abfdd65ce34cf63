/*
 * Turns numbers into text that reads back to the same bits. numberChars prints the form asked for,
 * lets readsBackAs parse it again, and on a mismatch takes the path chosen by Fallback. The public
 * functions only fix that choice and the number type; those returning a string go through
 * numberText, which supplies the buffer.
 */
#include "rvkNumberText.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace rvk {

namespace {

template <typename T>
bool sameBits(T a, T b)
{
    // Bit for bit, so that -0 is not taken for 0.
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Where the form asked for does not read back: the shortest text, or the least "%g" precision.
enum class Fallback
{
    Shortest,
    Printf
};

// The whole text must be consumed and parse without a range error, otherwise it counts as not
// reading back.
template <typename T>
bool readsBackAs(const char* first, const char* last, T value, Fallback fallback)
{
    T readBack = 0;
    const std::from_chars_result result = std::from_chars(first, last, readBack);
    if (result.ec != std::errc() || result.ptr != last || !sameBits(readBack, value)) return false;
    if constexpr (std::is_same_v<T, float>)
    {
        // The readers of printf's forms take a float as a double narrowed to one, which rounds
        // twice: 7.038531e-26 is the float 0x15ae43fd, but as a double it narrows to 0x15ae43fe.
        if (fallback == Fallback::Printf)
        {
            double wide = 0;
            std::from_chars(first, last, wide);
            return sameBits(static_cast<float>(wide), value);
        }
    }
    return true;
}

// For 1234567 with 'g' and precision 6 the usual text is 1.23457e+06, which reads back as 1234570,
// so a fallback writes 1234567 over it.
template <typename T>
char* numberChars(char* first, char* last, T value, char format, int precision, Fallback fallback)
{
    const std::chars_format form = format == 'f' ? std::chars_format::fixed : std::chars_format::general;
    const std::to_chars_result usual = std::to_chars(first, last, value, form, precision);
    // Infinities and not-a-number skip the read-back test and keep the usual text.
    if (usual.ec == std::errc() && (!std::isfinite(value) || readsBackAs(first, usual.ptr, value, fallback)))
    {
        return usual.ptr;
    }
    if (fallback == Fallback::Shortest)
    {
        const std::to_chars_result shortest = std::to_chars(first, last, value);
        return shortest.ec == std::errc() ? shortest.ptr : nullptr;
    }
    // 9 digits for float and 17 for double, enough to tell any two values apart.
    constexpr int mostDigits = std::numeric_limits<T>::max_digits10;
    // With the general form, precision itself has just been tried, so the search starts one
    // higher. After 'f' it starts at precision, since the general form is still untried: 1e-7
    // fails as 0.000000 and succeeds as 1e-07.
    for (int digits = form == std::chars_format::general ? precision + 1 : precision;; ++digits)
    {
        const std::to_chars_result printed =
            std::to_chars(first, last, value, std::chars_format::general, digits < mostDigits ? digits : mostDigits);
        if (printed.ec != std::errc()) return nullptr;
        // At the digit limit the text is accepted untested, which also ends the loop.
        if (digits >= mostDigits || readsBackAs(first, printed.ptr, value, fallback)) return printed.ptr;
    }
}

template <typename T>
std::string numberText(T value, char format, int precision, Fallback fallback)
{
    // Room for the fixed form of the largest double.
    char buffer[400];
    // The largest double takes 309 digits, with sign, point and six decimals 317 characters. If a
    // larger precision leaves no text that fits, the result is an empty string.
    char* end = numberChars(buffer, buffer + sizeof(buffer), value, format, precision, fallback);
    return end ? std::string(buffer, static_cast<size_t>(end - buffer)) : std::string();
}

}  // namespace

char* exactNumberChars(char* first, char* last, double value, char format, int precision)
{
    return numberChars(first, last, value, format, precision, Fallback::Shortest);
}

// Not replaceable by the double overload: 0.1f gives 0.1 here, but widened to double it would need
// 0.10000000149011612.
char* exactNumberChars(char* first, char* last, float value, char format, int precision)
{
    return numberChars(first, last, value, format, precision, Fallback::Shortest);
}

std::string exactNumberText(double value, char format, int precision)
{
    return numberText(value, format, precision, Fallback::Shortest);
}

std::string exactNumberText(float value, char format, int precision)
{
    return numberText(value, format, precision, Fallback::Shortest);
}

char* exactPrintfNumberChars(char* first, char* last, double value, char format, int precision)
{
    return numberChars(first, last, value, format, precision, Fallback::Printf);
}

char* exactPrintfNumberChars(char* first, char* last, float value, char format, int precision)
{
    return numberChars(first, last, value, format, precision, Fallback::Printf);
}

std::string exactPrintfNumberText(double value, char format, int precision)
{
    return numberText(value, format, precision, Fallback::Printf);
}

// The float type brings in the second test through double and the limit of 9 digits.
std::string exactPrintfNumberText(float value, char format, int precision)
{
    return numberText(value, format, precision, Fallback::Printf);
}

}  // namespace rvk
