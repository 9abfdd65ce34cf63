#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tov {

class StrPrivate;

// The public API's string: UTF-16 code units. Sizes and positions count units; a character
// outside the BMP is two units, each handled on its own.
class Str
{
public:
    static constexpr size_t npos = static_cast<size_t>(-1);

    Str();
    Str(const Str& other);
    Str(const char* str);            // one unit per byte, sign-extended; null gives ""
    Str(const char16_t* str);        // up to the terminating 0; null gives ""
    Str(const std::string& str);     // one unit per byte
    Str(const std::u16string& str);  // the same units, 0 included
    Str(std::u16string&& str);       // the same, taking the units over without a copy
    Str(char c);
    ~Str();

    Str& operator=(const Str& other);

    bool operator==(const Str& other) const;
    bool operator!=(const Str& other) const;
    bool operator<(const Str& other) const;  // unsigned units; a proper prefix is less

    Str operator+(const Str& other) const;
    Str& operator+=(const Str& other);

    Str toLower() const;
    Str toUpper() const;
    Str trimmedRight() const;
    Str trimmedLeft() const;
    Str trimmed() const;
    Str simplified() const;

    std::vector<Str> split(const Str& delimiters = " ") const;
    size_t find(const Str& str, size_t start = 0) const;
    bool startsWith(const Str& str) const;
    Str subStr(size_t start, size_t length = npos) const;  // start must be below size()
    void replace(const Str& before, const Str& after);

    // Wildcards: '*' any run (possibly empty), '?' exactly one unit; case significant.
    bool matches(const Str& pattern) const;

    const char16_t* c_str() const;
    std::string toStdString() const;  // one byte per unit, '?' where ASCII conversion fails
    std::u16string toStdWString() const;
    std::string toUtf8() const;       // each unit on its own, 1 to 3 bytes
    bool isEmpty() const;
    size_t size() const;
    void swap(Str& other);

    static Str number(int n);
    static Str number(unsigned int n);
    static Str number(float n, char format = 'g', int precision = -1);
    static Str number(double n, char format = 'g', int precision = -1);

    // A failed parse gives 0 (and *ok false) or the default.
    double toDouble(bool* ok = nullptr) const;
    float toFloat(bool* ok = nullptr) const;
    int toInt(bool* ok = nullptr) const;
    unsigned int toUInt(bool* ok = nullptr) const;
    double toDouble(double defaultValue) const;
    float toFloat(float defaultValue) const;
    int toInt(int defaultValue) const;
    unsigned int toUInt(unsigned int defaultValue) const;

    // Replace the lowest-numbered marker ("%1" .. "%99").
    Str arg(const Str& a, int fieldWidth = 0, char fillChar = ' ') const;
    Str arg(char a, int fieldWidth = 0, char fillChar = ' ') const;
    Str arg(int a, int fieldWidth = 0, char fillChar = ' ') const;
    Str arg(unsigned int a, int fieldWidth = 0, char fillChar = ' ') const;
    Str arg(float a, int fieldWidth = 0, char format = 'g', int precision = -1, char fillChar = ' ') const;
    Str arg(double a, int fieldWidth = 0, char format = 'g', int precision = -1, char fillChar = ' ') const;

    // Text in UTF-8, as a C++ program holds a path or a password: a character beyond the BMP
    // becomes its surrogate pair and a surrogate encoded on its own stays that unit, so
    // fromUtf8(s.toUtf8()) == s. Null gives "". Text that is not UTF-8 (a
    // stray or missing continuation byte, an overlong form, a value above U+10FFFF) is the
    // caller's error, as for the framework's UTF-8 decoding: it is logged and throws
    // std::logic_error, and nothing is made of it.
    static Str fromUtf8(const char* utf8);
    static Str fromUtf8(const std::string& utf8);  // all the bytes, a 0 byte giving a 0 unit

    static Str fromPointer(const void* p);
    static Str fromWideString(const char16_t* str);
    const char16_t* data() const;

private:
    StrPrivate* m_private;
};

Str operator+(const char* str, const Str& s);

}  // namespace tov
