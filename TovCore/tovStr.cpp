/*
 * Implements an owning UTF-16 string as a thin shell: each constructor allocates one StrPrivate,
 * which the object keeps until its destructor, so m_private is never null and the methods use it
 * unchecked. Operations reach the rvk::String inside, let the framework do the work, and turn
 * framework text coming back into a new Str through fromFramework. The wildcard matcher and the
 * strict UTF-8 entry are the parts with logic of their own.
 */
#include "tovStr.h"

#include <cstring>
#include <sstream>

#include "rvkAssert.h"
#include "tovConvert.h"
#include "tovStr_p.h"

namespace tov {

namespace {
// Needed because Str has no constructor that takes an rvk::String.
Str fromFramework(const rvk::String& str)
{
    return Convert::fromRvkString(str);
}

// The caller's own text: anything but UTF-8 is refused. The message leaves the text out, which
// may be a password.
Str decodeStrictUtf8(const char* bytes, size_t length)
{
    // Checked before decoding, so a bad byte at the end stops the call before any text is built
    // from the good bytes in front of it.
    RVK_ASSERT_MSG(rvk::String::isValidUtf8(bytes, length), "The text given as UTF-8 is not valid UTF-8.");
    return Str(rvk::String::decodeUtf8(bytes, length));
}
}  // namespace

Str::Str() : m_private(new StrPrivate) {}

// The copy gets its own StrPrivate; sharing the pointer would make both destructors delete it. No
// move constructor is declared, so moving a Str lands here too.
Str::Str(const Str& other) : m_private(new StrPrivate(other.m_private->m_string)) {}

// Bytes are not decoded as UTF-8 here: a two-byte character becomes two units. UTF-8 text belongs
// in fromUtf8.
Str::Str(const char* str) : m_private(new StrPrivate(rvk::String(str))) {}

Str::Str(const char16_t* str) : m_private(new StrPrivate(rvk::String(str))) {}

Str::Str(const std::string& str) : m_private(new StrPrivate(rvk::String(str))) {}

Str::Str(const std::u16string& str) : m_private(new StrPrivate(rvk::String(str))) {}

// A named rvalue reference is an lvalue, so without std::move the units would be copied.
Str::Str(std::u16string&& str) : m_private(new StrPrivate(rvk::String(std::move(str)))) {}

Str::Str(char c) : m_private(new StrPrivate(rvk::String(c))) {}

Str::~Str()
{
    delete m_private;
}

Str& Str::operator=(const Str& other)
{
    // The text is assigned into the existing StrPrivate, so m_private itself stays the same.
    if (this != &other) m_private->m_string = other.m_private->m_string;
    return *this;
}

bool Str::operator==(const Str& other) const
{
    return m_private->m_string == other.m_private->m_string;
}

bool Str::operator!=(const Str& other) const
{
    return m_private->m_string != other.m_private->m_string;
}

bool Str::operator<(const Str& other) const
{
    return m_private->m_string < other.m_private->m_string;
}

Str Str::operator+(const Str& other) const
{
    return fromFramework(m_private->m_string + other.m_private->m_string);
}

Str& Str::operator+=(const Str& other)
{
    m_private->m_string += other.m_private->m_string;
    return *this;
}

Str Str::toLower() const { return fromFramework(m_private->m_string.toLower()); }
Str Str::toUpper() const { return fromFramework(m_private->m_string.toUpper()); }
Str Str::trimmedRight() const { return fromFramework(m_private->m_string.trimmedRight()); }
Str Str::trimmedLeft() const { return fromFramework(m_private->m_string.trimmedLeft()); }
Str Str::trimmed() const { return fromFramework(m_private->m_string.trimmed()); }
Str Str::simplified() const { return fromFramework(m_private->m_string.simplified()); }

std::vector<Str> Str::split(const Str& delimiters) const
{
    const std::vector<rvk::String> pieces = m_private->m_string.split(delimiters.m_private->m_string);
    std::vector<Str> result;
    // Without this, each growth of the vector would copy the Str objects already in it, since they
    // cannot be moved.
    result.reserve(pieces.size());
    for (const rvk::String& piece : pieces) result.push_back(fromFramework(piece));
    return result;
}

size_t Str::find(const Str& str, size_t start) const
{
    // The index goes back unconverted, so comparing it with Str::npos relies on the framework
    // using the same value for "not found".
    return m_private->m_string.find(str.m_private->m_string, start);
}

bool Str::startsWith(const Str& str) const
{
    return m_private->m_string.startsWith(str.m_private->m_string);
}

Str Str::subStr(size_t start, size_t length) const
{
    // An empty string has no valid start, not even 0.
    return fromFramework(m_private->m_string.subString(start, length));
}

void Str::replace(const Str& before, const Str& after)
{
    m_private->m_string.replace(before.m_private->m_string, after.m_private->m_string);
}

// Works without recursion or allocation. A later '*' replaces the resumption point of an earlier
// one. "abbc" against "a*bc": a matches, b matches, the second b fails against c, so the '*' takes
// one b, and "bc" then fits: true.
bool Str::matches(const Str& pattern) const
{
    // Both sides end at their first 0 unit. One resumption point: on a mismatch after a '*',
    // the run the '*' covers grows by one unit and matching resumes from just after the '*'.
    const char16_t* s = c_str();
    const char16_t* p = pattern.c_str();

    // Before the first '*' there is nothing to fall back on, so a mismatch is final. A pattern
    // that ends early fails here too, its 0 differing from *s: "ab" does not match "abc". Leaving
    // with *s non-zero means p is at a '*', so the loop below sets its resume pointers before it
    // can need them.
    while (*s && *p != u'*')
    {
        if (*p != u'?' && *p != *s) return false;
        ++s;
        ++p;
    }

    const char16_t* starResume = nullptr;
    const char16_t* subjectResume = nullptr;
    while (*s)
    {
        if (*p == u'*')
        {
            ++p;
            // A final '*' takes the rest of the subject, whatever it is.
            if (!*p) return true;
            starResume = p;
            // s stays put because the '*' first covers nothing; s + 1 is where the next attempt
            // begins.
            subjectResume = s + 1;
        }
        else if (*p == u'?' || *p == *s)
        {
            ++s;
            ++p;
        }
        else
        {
            p = starResume;
            s = subjectResume++;
        }
    }

    while (*p == u'*') ++p;
    // The subject is used up, so only stars may have been left in the pattern: "ab" matches "ab**"
    // but not "ab*c".
    return !*p;
}

const char16_t* Str::c_str() const
{
    return m_private->m_string.c_str();
}

std::string Str::toStdString() const
{
    return m_private->m_string.toStdString();
}

std::u16string Str::toStdWString() const
{
    return m_private->m_string.toStdWString();
}

std::string Str::toUtf8() const
{
    const rvk::CharArray bytes = m_private->m_string.toUtf8();
    // The length is passed along, so a 0 byte inside the text does not cut it short.
    return std::string(bytes.ptr(), bytes.size());
}

bool Str::isEmpty() const
{
    return m_private->m_string.isEmpty();
}

size_t Str::size() const
{
    return m_private->m_string.size();
}

void Str::swap(Str& other)
{
    // Exchanges the texts; each object keeps its own StrPrivate.
    m_private->m_string.swap(other.m_private->m_string);
}

Str Str::number(int n) { return fromFramework(rvk::String::number(n)); }
Str Str::number(unsigned int n) { return fromFramework(rvk::String::number(n)); }

Str Str::number(float n, char format, int precision)
{
    // Widening is exact, so 0.1f arrives as about 0.10000000149 and a high precision shows those
    // digits.
    return fromFramework(rvk::String::number(static_cast<double>(n), format, precision));
}

Str Str::number(double n, char format, int precision)
{
    return fromFramework(rvk::String::number(n, format, precision));
}

double Str::toDouble(bool* ok) const { return m_private->m_string.toDouble(ok); }
float Str::toFloat(bool* ok) const { return m_private->m_string.toFloat(ok); }
int Str::toInt(bool* ok) const { return m_private->m_string.toInt(ok); }
unsigned int Str::toUInt(bool* ok) const { return m_private->m_string.toUInt(ok); }
double Str::toDouble(double defaultValue) const { return m_private->m_string.toDouble(defaultValue); }
float Str::toFloat(float defaultValue) const { return m_private->m_string.toFloat(defaultValue); }
int Str::toInt(int defaultValue) const { return m_private->m_string.toInt(defaultValue); }
unsigned int Str::toUInt(unsigned int defaultValue) const { return m_private->m_string.toUInt(defaultValue); }

Str Str::arg(const Str& a, int fieldWidth, char fillChar) const
{
    // The fill character is widened to a UTF-16 unit, here and in the overloads below. One call
    // fills one marker number, so calls are chained: "%1 of %2" with 3 and then 7 gives "3 of 7".
    return fromFramework(m_private->m_string.arg(a.m_private->m_string, fieldWidth, Convert::toWChar(fillChar)));
}

Str Str::arg(char a, int fieldWidth, char fillChar) const
{
    return fromFramework(m_private->m_string.arg(a, fieldWidth, Convert::toWChar(fillChar)));
}

Str Str::arg(int a, int fieldWidth, char fillChar) const
{
    return fromFramework(m_private->m_string.arg(a, fieldWidth, Convert::toWChar(fillChar)));
}

Str Str::arg(unsigned int a, int fieldWidth, char fillChar) const
{
    return fromFramework(m_private->m_string.arg(a, fieldWidth, Convert::toWChar(fillChar)));
}

Str Str::arg(float a, int fieldWidth, char format, int precision, char fillChar) const
{
    return fromFramework(m_private->m_string.arg(a, fieldWidth, format, precision, Convert::toWChar(fillChar)));
}

Str Str::arg(double a, int fieldWidth, char format, int precision, char fillChar) const
{
    return fromFramework(m_private->m_string.arg(a, fieldWidth, format, precision, Convert::toWChar(fillChar)));
}

Str Str::fromUtf8(const char* utf8)
{
    // strlen must not see a null pointer, so null is passed on as zero bytes.
    return decodeStrictUtf8(utf8, utf8 ? std::strlen(utf8) : 0);
}

Str Str::fromUtf8(const std::string& utf8)
{
    return decodeStrictUtf8(utf8.data(), utf8.size());
}

Str Str::fromPointer(const void* p)
{
    std::ostringstream stream;
    // The standard library chooses the text form of an address, so it can differ between
    // platforms.
    stream << p;
    return Str(stream.str());
}

Str Str::fromWideString(const char16_t* str)
{
    return Str(str);
}

const char16_t* Str::data() const
{
    return c_str();
}

// Lets a literal stand on the left, where the member operator needs a Str.
Str operator+(const char* str, const Str& s)
{
    return Str(str) + s;
}

}  // namespace tov
