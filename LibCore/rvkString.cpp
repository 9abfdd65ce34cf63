/*
 * Keeps text as 16-bit units and converts it to and from narrow bytes, UTF-8 and numbers; a small
 * byte buffer with a closing NUL carries the narrow results. Floating-point output and number
 * parsing go through streams bound to the classic locale, so the host's settings do not change
 * them. UTF-8 comes in several forms that must be paired correctly: toUtf8 with decodeUtf8, and
 * toSystemBytes with fromSystemBytes. The marker functions build on the same number formatting and
 * replace %1-style placeholders.
 */
#include "rvkString.h"

#include <algorithm>
#include <cstring>
#include <ios>
#include <limits>
#include <locale>
#include <sstream>
#include <utility>

#include "rvkAssert.h"
#include "rvkUtf16.h"

namespace rvk {

namespace {

// Narrow bytes become units as signed 8-bit values (0xE9 gives 0xFFE9).
inline char16_t widenByte(char c)
{
    return static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(c)));
}

// Works by length, so embedded NUL bytes are kept. Bytes from 0x80 up do not come back through
// toAscii: 0xE9 becomes 0xFFE9 here and '?' there.
std::u16string widenBytes(const char* str, size_t length)
{
    std::u16string result(length, u'\0');
    for (size_t i = 0; i < length; ++i) result[i] = widenByte(str[i]);
    return result;
}

// Output of the narrow classic-locale streams is ASCII, so the units equal the bytes.
std::u16string widenAscii(const std::string& str)
{
    return std::u16string(str.begin(), str.end());
}

template <typename T>
std::u16string decimalText(T value)
{
    return widenAscii(std::to_string(value));
}

std::u16string floatingText(double value, char format, int precision)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    switch (format)
    {
        case 'e': stream.setf(std::ios::scientific, std::ios::floatfield); stream.precision(precision); break;
        case 'E': stream.setf(std::ios::scientific, std::ios::floatfield); stream.setf(std::ios::uppercase); stream.precision(precision); break;
        case 'f': stream.setf(std::ios::fixed, std::ios::floatfield); stream.precision(precision); break;
        case 'F': stream.setf(std::ios::fixed, std::ios::floatfield); stream.setf(std::ios::uppercase); stream.precision(precision); break;
        case 'g': if (precision >= 0) stream.precision(precision); break;
        case 'G': stream.setf(std::ios::uppercase); if (precision >= 0) stream.precision(precision); break;
        default: return std::u16string();
    }
    stream << value;
    return widenAscii(stream.str());
}

const std::ctype<wchar_t>& classicWideCtype()
{
    // The reference can be kept for good because the classic locale, which owns the facet, lives
    // as long as the program.
    static const std::ctype<wchar_t>& facet = std::use_facet<std::ctype<wchar_t>>(std::locale::classic());
    return facet;
}

bool isTrimSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

inline bool isAsciiDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Reads a value with a classic-locale wide input stream over the whole text.
template <typename T>
bool parse(const std::u16string& text, T& value)
{
    // Leading white space is skipped and reading stops where the number ends, so "12 mm" read as
    // an integer succeeds with 12. Empty text, text without a number and a value outside the range
    // of T all fail.
    std::wstring wide(text.begin(), text.end());
    std::wistringstream stream(wide);
    stream.imbue(std::locale::classic());
    stream >> value;
    return !stream.fail();
}

template <typename T>
T parseOrZero(const std::u16string& text, bool* ok)
{
    T value = 0;
    const bool success = parse(text, value);
    if (ok) *ok = success;
    // After a range error the stream has stored the nearest limit in value, so failure must return
    // an explicit zero.
    return success ? value : T(0);
}

template <typename T>
T parseOrDefault(const std::u16string& text, T defaultValue)
{
    T value = 0;
    return parse(text, value) ? value : defaultValue;
}

bool parseUInt(const std::u16string& text, unsigned int& value)
{
    // Reads into a wider signed type because a stream would accept "-1" for an unsigned one and
    // wrap it round. Here -1 and 4294967296 are both refused, and value is left alone.
    std::int64_t v = 0;
    if (!parse(text, v) || v < 0 || v > 4294967295LL) return false;
    value = static_cast<unsigned int>(v);
    return true;
}

bool parseUInt64(const std::u16string& text, std::uint64_t& value)
{
    // The signed read makes negative input visible, and it also sets the upper limit: the accepted
    // range is 0 to 9223372036854775807.
    std::int64_t v = 0;
    if (!parse(text, v) || v < 0) return false;
    value = static_cast<std::uint64_t>(v);
    return true;
}

// A marker is '%' and one or two ASCII digits. Finds the next one at or after 'from';
// returns false when none is left.
bool nextMarker(const std::u16string& s, size_t from, size_t& pos, size_t& length, int& number)
{
    const size_t n = s.size();
    size_t i = from;
    for (;;)
    {
        // A '%' as the last unit cannot start a marker, so the search ends there. A '%' before a
        // non-digit is passed over as plain text, and "%%1" therefore still contains the marker
        // %1: doubling does not escape.
        const size_t p = s.find(u'%', i);
        if (p == std::u16string::npos || p + 1 >= n) return false;
        if (!isAsciiDigit(s[p + 1]))
        {
            i = p + 1;
            continue;
        }
        number = s[p + 1] - u'0';
        length = 2;
        // The second digit is taken whenever there is one: "%10" is marker 10, not marker 1
        // followed by 0, and "%123" is marker 12 followed by 3.
        if (p + 2 < n && isAsciiDigit(s[p + 2]))
        {
            number = number * 10 + (s[p + 2] - u'0');
            length = 3;
        }
        pos = p;
        return true;
    }
}

// Added to a byte that could not be decoded. Bytes 0x80 to 0xFF land on 0xDC80 to 0xDCFF, low
// surrogates that do not stand alone in well-formed UTF-16, so toSystemBytes can recognise them.
constexpr char16_t ESCAPED_BYTE_BASE = 0xDC00;

// One code point as UTF-8; a surrogate unit on its own as three bytes.
void appendUtf8(std::string& out, std::uint32_t value)
{
    if (value < 0x80)
    {
        out.push_back(static_cast<char>(value));
    }
    else if (value < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (value >> 6)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
    else if (value < 0x10000)
    {
        // The top 4 bits go into the lead byte and 6 into each of the two that follow: 0x20AC
        // becomes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (value >> 12)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (value >> 18)));
        out.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (value & 0x3F)));
    }
}

// Appends the character at units[i] (a pair as one code point) and returns the units taken.
size_t appendCharacterUtf8(std::string& out, const std::u16string& units, size_t i)
{
    size_t taken = 0;
    appendUtf8(out, utf16::decodeAt(units.data(), i, units.size(), &taken));
    return taken;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// CharArray

CharArray::CharArray() : m_data(1, '\0') {}

CharArray::CharArray(size_t size, char c) : m_data(size, c)
{
    // The buffer holds one NUL beyond the counted contents, and every constructor and resizing
    // method restores it. size() leaves it out, so size 3 means four stored bytes.
    m_data.push_back('\0');
}

CharArray::CharArray(const char* str)
{
    if (str) m_data.assign(str, str + std::strlen(str));
    m_data.push_back('\0');
}

char& CharArray::operator[](size_t i)
{
    // The closing NUL is out of bounds here, so this operator cannot overwrite it.
    RVK_ASSERT(i < m_data.size() - 1);
    return m_data[i];
}

const char& CharArray::operator[](size_t i) const
{
    RVK_ASSERT(i < m_data.size() - 1);
    return m_data[i];
}

void CharArray::resize(size_t size)
{
    // The old terminator is either cut off or becomes an ordinary zero byte: "abc" resized to 5
    // stores a, b, c and three zeros, the last being the new terminator.
    m_data.resize(size);
    m_data.push_back('\0');
}

void CharArray::push_back(char c)
{
    RVK_ASSERT(m_data.size() > 0);
    // The character takes the terminator's place and a new terminator follows.
    m_data.back() = c;
    m_data.push_back('\0');
}

size_t CharArray::size() const
{
    RVK_ASSERT(m_data.size() > 0);
    return m_data.size() - 1;
}

char* CharArray::ptr()
{
    RVK_ASSERT(m_data.size() > 0);
    // The pointer lets callers write anywhere, so the terminator is checked again before the
    // buffer is handed out.
    RVK_ASSERT(m_data[m_data.size() - 1] == '\0');
    return m_data.data();
}

const char* CharArray::ptr() const
{
    RVK_ASSERT(m_data.size() > 0);
    RVK_ASSERT(m_data[m_data.size() - 1] == '\0');
    return m_data.data();
}

// ---------------------------------------------------------------------------------------------
// String: construction and operators

String::String() {}

String::String(const char* str)
{
    if (str) m_string = widenBytes(str, std::strlen(str));
}

// Uses the stored size, so embedded NULs survive, unlike in the pointer form, which stops at the
// first one.
String::String(const std::string& str) : m_string(widenBytes(str.data(), str.size())) {}

String::String(const char16_t* str)
{
    if (str) m_string = str;
}

String::String(const wchar_t* str)
{
    if (!str) return;
    for (; *str; ++str)
    {
        // A code point above 0xFFFF is passed on whole for utf16::append to store. Values beyond
        // the Unicode range, including negative ones after the cast, become the replacement
        // character.
        const std::uint32_t c = static_cast<std::uint32_t>(*str);
        if (c <= 0x10FFFF)
        {
            utf16::append(m_string, c);
        }
        else
        {
            m_string.push_back(u'\xFFFD');
        }
    }
}

String::String(const std::u16string& str) : m_string(str) {}

String::String(std::u16string&& str) noexcept : m_string(std::move(str)) {}

String::String(const String& other) : m_string(other.m_string) {}

String::String(String&& other) noexcept : m_string(std::move(other.m_string)) {}

// The classic "C" locale widens a byte to the unit of the same unsigned value.
String::String(char c) : m_string(1, static_cast<char16_t>(static_cast<unsigned char>(c))) {}

String::String(int n) : m_string(decimalText(n)) {}
String::String(unsigned int n) : m_string(decimalText(n)) {}
String::String(long n) : m_string(decimalText(n)) {}
String::String(unsigned long n) : m_string(decimalText(n)) {}
String::String(long long n) : m_string(decimalText(n)) {}
String::String(unsigned long long n) : m_string(decimalText(n)) {}
// Six significant digits, so 3.14159265 becomes 3.14159; use number() with a precision where more
// digits must survive.
String::String(float n) : m_string(floatingText(n, 'g', -1)) {}
String::String(double n) : m_string(floatingText(n, 'g', -1)) {}

String& String::operator=(const String& other)
{
    // Copying first means that a failed allocation leaves this string as it was; assigning a
    // string to itself also works.
    String copy(other);
    swap(copy);
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    m_string = std::move(other.m_string);
    return *this;
}

bool String::operator==(const String& rhs) const
{
    return m_string == rhs.m_string;
}

bool String::operator==(const char16_t* rhs) const
{
    // A null pointer compares equal to empty text, in line with the constructor that turns null
    // into an empty string.
    if (!rhs) return m_string.empty();
    return m_string == rhs;
}

bool String::operator!=(const String& rhs) const
{
    return !(*this == rhs);
}

bool String::operator!=(const char16_t* rhs) const
{
    return !(*this == rhs);
}

bool String::operator<(const String& rhs) const
{
    // Orders by 16-bit unit, not by code point: U+1F600, stored as D83D DE00, sorts before U+FF01.
    // PropertySet's map depends on this order being independent of the locale.
    return m_string < rhs.m_string;
}

String String::operator+(const String& rhs) const
{
    return String(m_string + rhs.m_string);
}

String& String::operator+=(const String& rhs)
{
    m_string += rhs.m_string;
    return *this;
}

char16_t& String::operator[](size_t pos)
{
    RVK_ASSERT(pos < size());
    return m_string[pos];
}

const char16_t& String::operator[](size_t pos) const
{
    RVK_ASSERT(pos < size());
    return m_string[pos];
}

String operator+(const char* lhs, const String& rhs)
{
    return String(lhs) + rhs;
}

String operator+(const char16_t* lhs, const String& rhs)
{
    return String(lhs) + rhs;
}

// ---------------------------------------------------------------------------------------------
// Queries and conversions

bool String::isEmpty() const
{
    return m_string.empty();
}

size_t String::size() const
{
    return m_string.size();
}

void String::resize(size_t size)
{
    m_string.resize(size, u'\0');
}

const char16_t* String::c_str() const
{
    return m_string.c_str();
}

std::u16string String::toStdWString() const
{
    return m_string;
}

CharArray String::toAscii() const
{
    CharArray result;
    // One byte for each unit, so positions match those in the string. Units of 255 and above
    // become '?', which makes a surrogate pair two question marks.
    result.resize(m_string.size());
    char* out = result.ptr();
    for (size_t i = 0; i < m_string.size(); ++i)
    {
        const char16_t c = m_string[i];
        out[i] = c < 255 ? static_cast<char>(c) : '?';
    }
    return result;
}

std::string String::toStdString() const
{
    // Built from a pointer, so the result ends at the first NUL unit. The temporary buffer lives
    // until the end of this statement, long enough for the copy.
    return std::string(toAscii().ptr());
}

CharArray String::toUtf8() const
{
    // Each unit on its own, a pair as two sequences: every text can be written and reads back.
    std::string bytes;
    bytes.reserve(m_string.size());
    // U+1F600 is written as ED A0 BD ED B8 80, three bytes for each half, where toStandardUtf8
    // writes F0 9F 98 80. Use the other method for readers that expect plain UTF-8.
    for (char16_t unit : m_string) appendUtf8(bytes, unit);
    CharArray result;
    result.resize(bytes.size());
    if (!bytes.empty()) std::memcpy(result.ptr(), bytes.data(), bytes.size());
    return result;
}

std::string String::toStandardUtf8() const
{
    std::string bytes;
    // A lower bound, as non-ASCII characters take more bytes than units. The loop moves on by the
    // units consumed, so a pair is not visited a second time at its low half.
    bytes.reserve(m_string.size());
    size_t i = 0;
    while (i < m_string.size()) i += appendCharacterUtf8(bytes, m_string, i);
    return bytes;
}

String String::fromAscii(const char* str, size_t length)
{
    if (!str) return String();
    // npos stands for NUL-terminated input; with an explicit length, NUL bytes are kept as
    // characters.
    if (length == npos) length = std::strlen(str);
    return String(widenBytes(str, length));
}

String String::fromUtf8(const char* str)
{
    return String(decodeUtf8(str, str ? std::strlen(str) : 0));
}

std::u16string String::decodeUtf8(const char* str, size_t length)
{
    std::u16string out;
    if (!str || length == 0) return out;

    // Signed bytes, whatever the signedness of char: a stray continuation byte is negative.
    const signed char* utfStr = reinterpret_cast<const signed char*>(str);

    out.reserve(length);
    size_t i = 0;
    while (i < length)
    {
        const unsigned char lead = static_cast<unsigned char>(utfStr[i]);
        size_t n;
        std::uint32_t value;
        // The tests check that the leading bits are set, not that the next one is clear, so they
        // must run from longest to shortest: E2 would also pass the two-byte test.
        if ((lead & 0xFC) == 0xFC)      { n = 6; value = lead & 0x01; }
        else if ((lead & 0xF8) == 0xF8) { n = 5; value = lead & 0x03; }
        else if ((lead & 0xF0) == 0xF0) { n = 4; value = lead & 0x07; }
        else if ((lead & 0xE0) == 0xE0) { n = 3; value = lead & 0x0F; }
        else if ((lead & 0xC0) == 0xC0) { n = 2; value = lead & 0x1F; }
        else
        {
            RVK_ASSERT(utfStr[i] >= 0);
            n = 1;
            value = lead;
        }

        if (n > 1)
        {
            if (length - i < n)
            {
                // A sequence cut off by the end of the input yields one zero unit, and adding n
                // below then ends the loop.
                value = 0;
            }
            else
            {
                for (size_t k = 1; k < n; ++k)
                {
                    // Takes the low six bits of each following byte without checking that it is a
                    // continuation byte; decodeUtf8Lenient does check.
                    value = (value << 6) | (static_cast<unsigned char>(utfStr[i + k]) & 0x3F);
                }
            }
        }
        i += n;

        // A four-byte sequence carries a character beyond the BMP: store it as a surrogate pair.
        if (n == 4 && value >= 0x10000 && value <= 0x10FFFF)
        {
            utf16::append(out, value);
        }
        else
        {
            // The surrogate halves that toUtf8 writes as three bytes each arrive here and are
            // stored unchanged, so two in a row form the pair again.
            out.push_back(static_cast<char16_t>(value & 0xFFFF));
        }
    }
    return out;
}

namespace {

// The length of the well-formed sequence at p (1 to 4 bytes); 0 when p starts a maximal
// invalid subpart, whose length goes to *subpart. An encoded surrogate (ED A0..BF xx) counts as
// well formed: it is how toUtf8 writes each half of a pair, and a lone one.
size_t wellFormedLength(const unsigned char* p, size_t remaining, size_t* subpart)
{
    // Needs at least one remaining byte. low and high limit the second byte only: E0 and F0 need a
    // raised minimum to exclude overlong forms, and F4 a lowered maximum to stay within U+10FFFF.
    const unsigned char lead = p[0];
    if (lead < 0x80) return 1;

    size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) n = 2;
    else if (lead == 0xE0) { n = 3; low = 0xA0; }
    else if (lead >= 0xE1 && lead <= 0xEF) n = 3;
    else if (lead == 0xF0) { n = 4; low = 0x90; }
    else if (lead >= 0xF1 && lead <= 0xF3) n = 4;
    else if (lead == 0xF4) { n = 4; high = 0x8F; }

    // For a lead that can start no sequence, n is still 0 and the subpart is that one byte. For E2
    // 82 41 the scan stops at k = 2, so 41 is read afresh as a letter. The subpart is at least 1,
    // which guarantees that callers advance.
    size_t k = 1;
    if (n > 0 && k < remaining && p[k] >= low && p[k] <= high)
    {
        for (++k; k < n && k < remaining && (p[k] & 0xC0) == 0x80; ++k)
        {
        }
        if (k == n) return n;
    }
    *subpart = k;
    return 0;
}

constexpr char16_t REPLACEMENT_CHARACTER = 0xFFFD;

}  // namespace

std::u16string String::decodeUtf8Lenient(const char* str, size_t length, size_t* replaced)
{
    std::u16string out;
    size_t count = 0;
    if (str && length > 0)
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(str);
        out.reserve(length);
        size_t i = 0;
        while (i < length)
        {
            size_t subpart = 0;
            const size_t n = wellFormedLength(p + i, length - i, &subpart);
            if (n == 0)
            {
                // One replacement stands for the whole invalid subpart, not for each byte: E2 82
                // 41 gives U+FFFD and 'A', with a count of 1.
                out.push_back(REPLACEMENT_CHARACTER);
                ++count;
                i += subpart;
                continue;
            }
            std::uint32_t value;
            switch (n)
            {
            case 1: value = p[i]; break;
            case 2: value = ((p[i] & 0x1Fu) << 6) | (p[i + 1] & 0x3Fu); break;
            case 3: value = ((p[i] & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu); break;
            default:
                // For F0 9F 98 80 this is 0x1F << 12 plus 0x18 << 6, which is 0x1F600.
                value = ((p[i] & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                        (p[i + 3] & 0x3Fu);
                break;
            }
            i += n;
            utf16::append(out, value);
        }
    }
    // Also set for null or empty input, where it is 0, so the caller need not initialise it.
    if (replaced) *replaced = count;
    return out;
}

String String::fromSystemBytes(const char* str, size_t length)
{
    if (!str) return String();
    if (length == npos) length = std::strlen(str);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(str);
    std::u16string out;
    out.reserve(length);
    size_t i = 0;
    while (i < length)
    {
        size_t subpart = 0;
        const size_t n = wellFormedLength(p + i, length - i, &subpart);
        // An encoded surrogate is not UTF-8 to the system: its bytes are kept one by one.
        const bool surrogate = n == 3 && p[i] == 0xED && p[i + 1] >= 0xA0;
        // Decoding the surrogate would break the round trip: ED B2 80 would become the unit
        // 0xDC80, which toSystemBytes writes as the single byte 80. Moving on by one byte is
        // enough, since the two bytes left are invalid on their own and are escaped in turn.
        if (n == 0 || surrogate)
        {
            out.push_back(static_cast<char16_t>(ESCAPED_BYTE_BASE + p[i]));
            ++i;
            continue;
        }
        // These n bytes are already known to be well formed, so nothing is replaced and the count
        // is not requested.
        const std::u16string units = decodeUtf8Lenient(str + i, n);
        out.append(units);
        i += n;
    }
    return String(std::move(out));
}

std::string String::toSystemBytes() const
{
    std::string out;
    out.reserve(m_string.size());
    const size_t count = m_string.size();
    size_t i = 0;
    while (i < count)
    {
        const std::uint32_t unit = m_string[i];
        // Reverses the escape: 61 FF 62 was read as 'a', 0xDCFF, 'b' and is written back as the
        // same three bytes. The low half of a real pair, such as D800 DC80, does not reach this
        // test, because the other branch consumes both units at once.
        if (unit >= ESCAPED_BYTE_BASE + 0x80 && unit <= ESCAPED_BYTE_BASE + 0xFF)
        {
            out.push_back(static_cast<char>(unit - ESCAPED_BYTE_BASE));
            ++i;
        }
        else
        {
            i += appendCharacterUtf8(out, m_string, i);
        }
    }
    return out;
}

bool String::isValidUtf8(const char* str, size_t length)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(str);
    size_t i = 0;
    size_t subpart = 0;
    size_t n = 0;
    while (i < length && (n = wellFormedLength(p + i, length - i, &subpart)) > 0) i += n;
    // The scan stops short of the end at the first invalid subpart. Empty input is valid, and
    // encoded surrogates pass, as wellFormedLength accepts them.
    return i == length;
}

size_t String::repairUtf8(std::string& bytes)
{
    // This pointer looks into the caller's string, so that string must stay unchanged until the
    // swap at the end; the repaired text is built separately.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t length = bytes.size();
    // Most text is valid: nothing is copied until the first invalid subpart.
    size_t i = 0;
    size_t subpart = 0;
    size_t n = 0;
    while (i < length && (n = wellFormedLength(p + i, length - i, &subpart)) > 0) i += n;
    if (i == length) return 0;

    std::string repaired(bytes, 0, i);
    size_t count = 0;
    while (i < length)
    {
        n = wellFormedLength(p + i, length - i, &subpart);
        if (n > 0)
        {
            repaired.append(bytes, i, n);
            i += n;
        }
        else
        {
            // The UTF-8 form of U+FFFD, one for each invalid subpart, so the count agrees with
            // that of decodeUtf8Lenient for the same bytes.
            repaired.append("\xEF\xBF\xBD");
            ++count;
            i += subpart;
        }
    }
    bytes.swap(repaired);
    return count;
}

String String::toLower() const
{
    const std::ctype<wchar_t>& ct = classicWideCtype();
    String result(*this);
    // Maps unit by unit, so the length does not change and mappings that need more than one unit
    // are not made.
    for (char16_t& c : result.m_string) c = static_cast<char16_t>(ct.tolower(static_cast<wchar_t>(c)));
    return result;
}

String String::toUpper() const
{
    const std::ctype<wchar_t>& ct = classicWideCtype();
    String result(*this);
    for (char16_t& c : result.m_string) c = static_cast<char16_t>(ct.toupper(static_cast<wchar_t>(c)));
    return result;
}

String String::trimmedLeft() const
{
    size_t start = 0;
    while (start < m_string.size() && isTrimSpace(m_string[start])) ++start;
    return String(m_string.substr(start));
}

String String::trimmedRight() const
{
    size_t end = m_string.size();
    while (end > 0 && isTrimSpace(m_string[end - 1])) --end;
    return String(m_string.substr(0, end));
}

String String::trimmed() const
{
    // The end scan stops at start, so text made up of white space gives an empty string instead of
    // crossing over.
    size_t start = 0;
    size_t end = m_string.size();
    while (start < end && isTrimSpace(m_string[start])) ++start;
    while (end > start && isTrimSpace(m_string[end - 1])) --end;
    return String(m_string.substr(start, end - start));
}

String String::simplified() const
{
    const std::ctype<wchar_t>& ct = classicWideCtype();
    // Trimming first removes the outer white space; the loop then reduces each inner run to one
    // space, whatever its characters, so "a \t b" becomes "a b". The inner test uses the classic
    // locale's character class, not the fixed list of isTrimSpace.
    const std::u16string source = trimmed().m_string;
    String result;
    result.m_string.reserve(source.size());
    bool previousSpace = false;
    for (char16_t c : source)
    {
        const bool space = ct.is(std::ctype_base::space, static_cast<wchar_t>(c));
        if (!space)
        {
            result.m_string.push_back(c);
        }
        else if (!previousSpace)
        {
            result.m_string.push_back(u' ');
        }
        previousSpace = space;
    }
    return result;
}

std::vector<String> String::split(const String& delimiters) const
{
    std::vector<String> pieces;
    if (m_string.empty()) return pieces;

    const std::u16string& delims = delimiters.m_string;
    // Delimiters are a set of single units, not a separator text. Runs and outer delimiters leave
    // no empty pieces: ",a,,b" split at "," gives "a" and "b". With no delimiters the whole text
    // is one piece.
    size_t start = m_string.find_first_not_of(delims);
    while (start != std::u16string::npos)
    {
        const size_t end = m_string.find_first_of(delims, start);
        if (end == std::u16string::npos)
        {
            pieces.push_back(String(m_string.substr(start)));
            break;
        }
        pieces.push_back(String(m_string.substr(start, end - start)));
        start = m_string.find_first_not_of(delims, end);
    }
    return pieces;
}

size_t String::find(const String& str, size_t start) const
{
    return m_string.find(str.m_string, start);
}

bool String::startsWith(const String& str) const
{
    // Empty text counts as a prefix of any string, because find reports it at 0.
    return find(str, 0) == 0;
}

String String::subString(size_t start, size_t length) const
{
    const size_t pos = start;
    // The start must lie inside the text, so even start 0 fails on an empty string. A length
    // running past the end is cut to what is there.
    RVK_ASSERT(pos < size());
    return String(m_string.substr(pos, length));
}

void String::replace(const String& before, const String& after)
{
    // Empty text would match at every position, so the loop below would not end.
    if (before.m_string.empty()) return;
    size_t pos = m_string.find(before.m_string, 0);
    while (pos != std::u16string::npos)
    {
        m_string.replace(pos, before.m_string.size(), after.m_string);
        // Continues behind the inserted text so that it is not searched again: replacing "a" by
        // "aa" in "aba" gives "aabaa" and stops.
        pos = m_string.find(before.m_string, pos + after.m_string.size());
    }
}

void String::swap(String& other)
{
    m_string.swap(other.m_string);
}

// ---------------------------------------------------------------------------------------------
// Numbers

String String::number(float n, char format, int precision)
{
    return String(floatingText(n, format, precision));
}

String String::number(double n, char format, int precision)
{
    return String(floatingText(n, format, precision));
}

String String::number(int n) { return String(n); }
String String::number(unsigned int n) { return String(n); }
String String::number(long n) { return String(n); }
String String::number(unsigned long n) { return String(n); }
String String::number(long long n) { return String(n); }
String String::number(unsigned long long n) { return String(n); }

// The conversions come in two forms: one returns 0 on failure and reports through ok, which may be
// null, and the other returns the caller's default and does not tell failure from a matching
// value.
double String::toDouble(bool* ok) const { return parseOrZero<double>(m_string, ok); }
double String::toDouble(double defaultValue) const { return parseOrDefault(m_string, defaultValue); }
float String::toFloat(bool* ok) const { return parseOrZero<float>(m_string, ok); }
float String::toFloat(float defaultValue) const { return parseOrDefault(m_string, defaultValue); }
int String::toInt(bool* ok) const { return parseOrZero<int>(m_string, ok); }
int String::toInt(int defaultValue) const { return parseOrDefault(m_string, defaultValue); }
std::int64_t String::toInt64(bool* ok) const { return parseOrZero<std::int64_t>(m_string, ok); }
std::int64_t String::toInt64(std::int64_t defaultValue) const { return parseOrDefault(m_string, defaultValue); }

unsigned int String::toUInt(bool* ok) const
{
    unsigned int value = 0;
    const bool success = parseUInt(m_string, value);
    if (ok) *ok = success;
    return success ? value : 0u;
}

unsigned int String::toUInt(unsigned int defaultValue) const
{
    unsigned int value = 0;
    return parseUInt(m_string, value) ? value : defaultValue;
}

std::uint64_t String::toUInt64(bool* ok) const
{
    std::uint64_t value = 0;
    const bool success = parseUInt64(m_string, value);
    if (ok) *ok = success;
    return success ? value : 0u;
}

std::uint64_t String::toUInt64(std::uint64_t defaultValue) const
{
    std::uint64_t value = 0;
    return parseUInt64(m_string, value) ? value : defaultValue;
}

// ---------------------------------------------------------------------------------------------
// Marker formatting

String String::arg(const String& a, int fieldWidth, char16_t fillChar) const
{
    // Calls are meant to be chained, as each one fills the lowest marker left: "%1 of %2" becomes
    // "3 of %2" and then "3 of 7". Inserted text is part of the next call's pattern, so markers
    // inside it would be filled too; compose() avoids this.
    return argImpl(a.m_string, fieldWidth, fillChar);
}

String String::arg(char a, int fieldWidth, char16_t fillChar) const
{
    return argImpl(String(a).m_string, fieldWidth, fillChar);
}

String String::arg(int a, int fieldWidth, char16_t fillChar) const
{
    return argImpl(decimalText(static_cast<std::int64_t>(a)), fieldWidth, fillChar);
}

String String::arg(unsigned int a, int fieldWidth, char16_t fillChar) const
{
    return argImpl(decimalText(a), fieldWidth, fillChar);
}

String String::arg(long a, int fieldWidth, char16_t fillChar) const
{
    return argImpl(decimalText(a), fieldWidth, fillChar);
}

String String::arg(unsigned long a, int fieldWidth, char16_t fillChar) const
{
    return argImpl(decimalText(a), fieldWidth, fillChar);
}

String String::arg(long long a, int fieldWidth, char16_t fillChar) const
{
    return argImpl(decimalText(a), fieldWidth, fillChar);
}

String String::arg(unsigned long long a, int fieldWidth, char16_t fillChar) const
{
    return argImpl(decimalText(a), fieldWidth, fillChar);
}

String String::arg(float a, int fieldWidth, char format, int precision, char16_t fillChar) const
{
    return argImpl(floatingText(a, format, precision), fieldWidth, fillChar);
}

String String::arg(double a, int fieldWidth, char format, int precision, char16_t fillChar) const
{
    return argImpl(floatingText(a, format, precision), fieldWidth, fillChar);
}

String String::compose(const String& pattern, std::initializer_list<String> args)
{
    const std::u16string& p = pattern.m_string;
    const String* values = args.begin();
    std::u16string out;
    out.reserve(p.size());
    for (size_t i = 0; i < p.size(); ++i)
    {
        const char16_t c = p[i];
        // Markers here have one digit, so "%10" is the first argument followed by 0, unlike in
        // arg(). A marker without an argument stays as text: "%2-%1-%3" with a and b gives
        // "b-a-%3".
        if (c == u'%' && i + 1 < p.size() && p[i + 1] >= u'1' && p[i + 1] <= u'9' &&
            static_cast<size_t>(p[i + 1] - u'1') < args.size())
        {
            // Goes straight to the output and is not scanned, so a '%' inside an argument is
            // harmless.
            out += values[p[i + 1] - u'1'].m_string;
            ++i;
        }
        else
        {
            out.push_back(c);
        }
    }
    return String(std::move(out));
}

// Replaces every marker of the lowest number by the text, padded to the field width.
// The first pass measures, the second writes into one allocation.
String String::argImpl(const std::u16string& text, int fieldWidth, char16_t fillChar) const
{
    const std::u16string& s = m_string;

    // Larger than any marker number, which is at most 99, so the first marker found always
    // replaces it.
    int lowest = 2147483647;
    size_t count = 0;
    size_t markerLength = 0;
    {
        size_t from = 0;
        size_t pos = 0;
        size_t length = 0;
        int number = 0;
        while (nextMarker(s, from, pos, length, number))
        {
            from = pos + length;
            if (number > lowest) continue;
            if (number < lowest)
            {
                // A lower number makes the earlier tally void: in "%2 %1 %1" the count restarts at
                // the second marker and ends at 2.
                lowest = number;
                count = 0;
                markerLength = 0;
            }
            ++count;
            // Lengths are added up, not multiplied, because "%1" and "%01" are the same number
            // with different lengths.
            markerLength += length;
        }
    }

    if (count == 0) return *this;

    // Widened before the sign change, as the smallest int has no positive counterpart in int.
    const std::int64_t w64 = fieldWidth < 0 ? -static_cast<std::int64_t>(fieldWidth) : fieldWidth;
    const size_t w = static_cast<size_t>(w64);
    // The width is a minimum: longer text is not cut, and its padding is 0.
    const size_t slot = std::max(w, text.size());
    const size_t padding = slot - text.size();
    // For "%1/%1" with the text "7" and width 3 this is 5 - 4 + 2·3 = 7, the length of "  7/  7".
    const size_t resultLength = s.size() - markerLength + count * slot;

    String result;
    result.m_string.assign(resultLength, u'\0');
    char16_t* const resultBuffer = &result.m_string[0];
    char16_t* rc = resultBuffer;
    const char16_t* const src = s.data();

    size_t from = 0;  // start of the not yet copied text
    size_t scan = 0;
    size_t replaced = 0;
    size_t pos = 0;
    size_t length = 0;
    int number = 0;
    while (replaced < count && nextMarker(s, scan, pos, length, number))
    {
        scan = pos + length;
        // Markers with higher numbers are passed over without moving 'from', so they are copied as
        // ordinary text and stay for a later call.
        if (number != lowest) continue;

        std::copy(src + from, src + pos, rc);
        rc += pos - from;
        // A positive width puts the fill in front and a negative one behind: "7" becomes "  7" for
        // 3 and "7  " for -3.
        if (fieldWidth > 0)
        {
            std::fill(rc, rc + padding, fillChar);
            rc += padding;
            std::copy(text.begin(), text.end(), rc);
            rc += text.size();
        }
        else if (fieldWidth < 0)
        {
            std::copy(text.begin(), text.end(), rc);
            rc += text.size();
            std::fill(rc, rc + padding, fillChar);
            rc += padding;
        }
        else
        {
            std::copy(text.begin(), text.end(), rc);
            rc += text.size();
        }
        from = scan;
        ++replaced;

        if (replaced == count)
        {
            // After the last replacement the rest of the text follows in one piece, including any
            // higher markers.
            std::copy(src + from, src + s.size(), rc);
            rc += s.size() - from;
            from = s.size();
            RVK_ASSERT(((rc - resultBuffer) >= 0) && (static_cast<size_t>(rc - resultBuffer) == resultLength));
        }
    }

    // Both passes must find the same markers; a difference would mean writing too little or past
    // the measured buffer.
    RVK_ASSERT(rc == resultBuffer + resultLength);
    return result;
}

}  // namespace rvk
