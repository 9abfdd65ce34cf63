#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace rvk {

// Narrow character buffer, always NUL-terminated; size() excludes the terminator.
class CharArray
{
public:
    CharArray();
    CharArray(size_t size, char c);
    CharArray(const char* str);

    char& operator[](size_t i);
    const char& operator[](size_t i) const;

    void resize(size_t size);
    void push_back(char c);
    size_t size() const;

    char* ptr();
    const char* ptr() const;

private:
    std::vector<char> m_data;
};

// Text value of UTF-16 code units. Sizes and positions count units; a character outside the
// BMP is two units and is never combined.
class String
{
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    String();
    String(const char* str);                // bytes widened with sign extension
    String(const std::string& str);         // same, embedded NULs kept
    String(const char16_t* str);
    String(const wchar_t* str);             // UTF-32 on this platform, converted to UTF-16
    String(const std::u16string& str);
    String(std::u16string&& str) noexcept;
    String(const String& other);
    String(String&& other) noexcept;
    String(char c);
    String(int n);
    String(unsigned int n);
    String(long n);
    String(unsigned long n);
    String(long long n);
    String(unsigned long long n);
    String(float n);
    String(double n);
    // A 16-bit unit would silently become its decimal code through the integer forms.
    String(char16_t) = delete;
    String(wchar_t) = delete;

    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    bool operator==(const String& rhs) const;
    bool operator==(const char16_t* rhs) const;
    bool operator!=(const String& rhs) const;
    bool operator!=(const char16_t* rhs) const;
    bool operator<(const String& rhs) const;

    String operator+(const String& rhs) const;
    String& operator+=(const String& rhs);

    char16_t& operator[](size_t pos);
    const char16_t& operator[](size_t pos) const;

    bool isEmpty() const;
    size_t size() const;
    void resize(size_t size);

    const char16_t* c_str() const;
    std::u16string toStdWString() const;
    CharArray toAscii() const;
    std::string toStdString() const;
    CharArray toUtf8() const;
    // UTF-8 as other programs read it, for bytes that leave the process: a pair as one
    // four-byte sequence; a surrogate on its own as three bytes, as toUtf8 writes it.
    std::string toStandardUtf8() const;

    static String fromAscii(const char* str, size_t length = npos);
    static String fromUtf8(const char* str);
    // The units of the first length bytes decoded as UTF-8, as fromUtf8 decodes them; the
    // bytes need no terminator.
    static std::u16string decodeUtf8(const char* str, size_t length);
    // For text read from a file, which may hold anything: the first length bytes as UTF-8,
    // each maximal invalid subpart (a byte that starts no sequence, or the start of a sequence
    // cut short) replaced by one U+FFFD. Surrogates encoded on their own, as toUtf8 writes them,
    // are kept. *replaced (when given) is set to the count of replacements.
    static std::u16string decodeUtf8Lenient(const char* str, size_t length, size_t* replaced = nullptr);
    // The same replacement in place on UTF-8 bytes (U+FFFD as EF BF BD); returns the count.
    static size_t repairUtf8(std::string& bytes);
    // True when repairUtf8 would replace nothing.
    static bool isValidUtf8(const char* str, size_t length);

    // Paths and variables of the system are bytes, UTF-8 only by custom. Decoded, each byte that
    // is not part of a well-formed sequence (encoded surrogates included) becomes the lone unit
    // U+DC00 + byte; toSystemBytes turns those back into their bytes and encodes the rest as
    // UTF-8 (a pair as one four-byte sequence), so a path read from the system reaches it again
    // as the bytes it was. A length of npos reads up to the terminating zero.
    static String fromSystemBytes(const char* str, size_t length = npos);
    std::string toSystemBytes() const;

    String toLower() const;
    String toUpper() const;
    String trimmedLeft() const;
    String trimmedRight() const;
    String trimmed() const;
    String simplified() const;

    std::vector<String> split(const String& delimiters) const;
    size_t find(const String& str, size_t start = 0) const;
    bool startsWith(const String& str) const;
    String subString(size_t start, size_t length = npos) const;
    void replace(const String& before, const String& after);
    void swap(String& other);

    static String number(float n, char format = 'g', int precision = -1);
    static String number(double n, char format = 'g', int precision = -1);
    static String number(int n);
    static String number(unsigned int n);
    static String number(long n);
    static String number(unsigned long n);
    static String number(long long n);
    static String number(unsigned long long n);

    // The pattern with each marker %1 .. %9 replaced by that argument, all in one pass: an
    // argument's own text is never read for markers, as a chain of arg calls would read it.
    // Markers beyond the arguments stay as they are.
    static String compose(const String& pattern, std::initializer_list<String> args);

    String arg(const String& a, int fieldWidth = 0, char16_t fillChar = u' ') const;
    String arg(char a, int fieldWidth = 0, char16_t fillChar = u' ') const;
    String arg(int a, int fieldWidth = 0, char16_t fillChar = u' ') const;
    String arg(unsigned int a, int fieldWidth = 0, char16_t fillChar = u' ') const;
    String arg(long a, int fieldWidth = 0, char16_t fillChar = u' ') const;
    String arg(unsigned long a, int fieldWidth = 0, char16_t fillChar = u' ') const;
    String arg(long long a, int fieldWidth = 0, char16_t fillChar = u' ') const;
    String arg(unsigned long long a, int fieldWidth = 0, char16_t fillChar = u' ') const;
    String arg(float a, int fieldWidth = 0, char format = 'g', int precision = -1, char16_t fillChar = u' ') const;
    String arg(double a, int fieldWidth = 0, char format = 'g', int precision = -1, char16_t fillChar = u' ') const;
    String arg(char16_t, int = 0, char16_t = u' ') const = delete;
    String arg(wchar_t, int = 0, char16_t = u' ') const = delete;

    // Parsing: leading white space skipped, the longest valid prefix read, the rest ignored.
    double toDouble(bool* ok = nullptr) const;
    double toDouble(double defaultValue) const;
    float toFloat(bool* ok = nullptr) const;
    float toFloat(float defaultValue) const;
    int toInt(bool* ok = nullptr) const;
    int toInt(int defaultValue) const;
    unsigned int toUInt(bool* ok = nullptr) const;
    unsigned int toUInt(unsigned int defaultValue) const;
    std::int64_t toInt64(bool* ok = nullptr) const;
    std::int64_t toInt64(std::int64_t defaultValue) const;
    std::uint64_t toUInt64(bool* ok = nullptr) const;
    std::uint64_t toUInt64(std::uint64_t defaultValue) const;

private:
    String argImpl(const std::u16string& text, int fieldWidth, char16_t fillChar) const;

    std::u16string m_string;
};

String operator+(const char* lhs, const String& rhs);
String operator+(const char16_t* lhs, const String& rhs);

}  // namespace rvk
