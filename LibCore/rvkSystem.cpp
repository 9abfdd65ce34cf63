/*
 * Bounded memory and string helpers, a printf-style formatter for UTF-16 text, and page hints for
 * large memory blocks. The copy and format routines take the destination size and report failure
 * through their result instead of writing past the end. The UTF-16 formatter parses each directive
 * itself, rebuilds number directives as narrow ones for the C library, and lays out characters and
 * strings on its own. Its output grows in a temporary string and is cut to the caller's buffer
 * only at the end. The page helpers shrink a range to whole pages before passing it to the kernel
 * and ignore the kernel's answer.
 */
#include "rvkSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "rvkNumericLocale.h"

namespace rvk {

// A zero count succeeds before either pointer is looked at. With a null source or too large a
// count, nothing is copied and the whole destination is zeroed, so a caller that ignores the
// result reads zeros instead of stale bytes. The ranges may overlap, since the copy is a memmove.
bool System::memcpy(void* destination, size_t destinationSize, const void* source, size_t count)
{
    if (count == 0) return true;
    if (!destination) return false;
    if (!source || count > destinationSize)
    {
        std::memset(destination, 0, destinationSize);
        return false;
    }
    std::memmove(destination, source, count);
    return true;
}

// Copies all or nothing: a source that doesn't fit leaves an empty string, not a shortened one.
// With a size of 4, "abc" fits together with its terminator, while "abcd" fails.
bool System::strcpy(char* destination, size_t destinationSize, const char* source)
{
    if (!destination || destinationSize == 0) return false;
    if (!source)
    {
        destination[0] = '\0';
        return false;
    }
    const size_t len = std::strlen(source);
    if (len >= destinationSize)
    {
        destination[0] = '\0';
        return false;
    }
    std::memmove(destination, source, len + 1);
    return true;
}

// On failure the text already in the destination is dropped too, so a false result with a usable
// buffer means an empty string, not the old content.
bool System::strcat(char* destination, size_t destinationSize, const char* source)
{
    if (!destination || destinationSize == 0) return false;
    if (!source)
    {
        destination[0] = '\0';
        return false;
    }
    // The search stops at destinationSize, so a buffer without a terminator is detected instead of
    // being read past its end.
    const void* end = std::memchr(destination, '\0', destinationSize);
    if (!end)
    {
        // The destination is not terminated within its size.
        destination[0] = '\0';
        return false;
    }
    const size_t used = static_cast<const char*>(end) - destination;
    const size_t len = std::strlen(source);
    // The terminator was found inside the buffer, so used is below destinationSize and the
    // subtraction can't wrap. With a size of 8 and 3 characters used, 5 bytes remain, which is
    // room for 4 characters and the terminator.
    if (len >= destinationSize - used)
    {
        destination[0] = '\0';
        return false;
    }
    std::memmove(destination + used, source, len + 1);
    return true;
}

int System::sprintf(char* buffer, size_t bufferSize, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vsprintf(buffer, bufferSize, format, args);
    va_end(args);
    return n;
}

// Returns the length written, or -1 on failure. The two kinds of failure differ in what they leave
// behind: a formatting error empties the buffer, while truncation keeps the part that fitted.
int System::vsprintf(char* buffer, size_t bufferSize, const char* format, va_list args)
{
    if (!buffer || bufferSize == 0 || !format) return -1;
    const CNumericLocaleScope numeric;
    const int n = std::vsnprintf(buffer, bufferSize, format, args);
    buffer[bufferSize - 1] = '\0';
    if (n < 0)
    {
        buffer[0] = '\0';
        return -1;
    }
    // vsnprintf returns the length the full text needs. Formatting 12345 into 4 bytes gives n = 5,
    // so the result is -1 and the buffer holds "123".
    if (static_cast<size_t>(n) >= bufferSize) return -1;
    return n;
}

namespace {

void appendNarrow(std::u16string& out, const char* text, size_t len)
{
    // Byte by byte with sign extension, as every narrow-to-wide widening of the framework.
    for (size_t i = 0; i < len; ++i)
    {
        // The cast through signed char makes the result independent of whether plain char is
        // signed: byte 0xE9 becomes unit 0xFFE9, and ASCII stays as it is.
        out.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(text[i]))));
    }
}

void appendPadded(std::u16string& out, const char16_t* text, size_t len, int width, bool leftAlign)
{
    // The comparison comes before the subtraction so that text longer than the width gives no
    // padding instead of a wrapped size. Width 5 with 2 units gives 3 spaces; text is never cut
    // here.
    const size_t pad = (width > 0 && static_cast<size_t>(width) > len) ? static_cast<size_t>(width) - len : 0;
    if (!leftAlign) out.append(pad, u' ');
    out.append(text, len);
    if (leftAlign) out.append(pad, u' ');
}

enum class Length { None, hh, h, l, ll, z, j, t, L };

// One number directive through the narrow formatter; the digits are plain ASCII.
template<typename V>
std::string formatNumber(const std::string& narrowDirective, V value)
{
    // The scope object lives until the function returns, so it covers both snprintf calls, and the
    // length measured by the first holds for the second.
    const CNumericLocaleScope numeric(true);
    char local[128];
    const int n = std::snprintf(local, sizeof(local), narrowDirective.c_str(), value);
    if (n < 0) return std::string();
    // Most numbers fit the local array. A longer one, such as 1e300 under "%f" with 308
    // characters, is formatted again into a string of exactly that length plus one for the
    // terminator, which resize then drops.
    if (static_cast<size_t>(n) < sizeof(local)) return std::string(local, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(&text[0], text.size(), narrowDirective.c_str(), value);
    text.resize(static_cast<size_t>(n));
    return text;
}

}  // namespace

int System::swprintf(char16_t* buffer, size_t bufferSize, const char16_t* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = vswprintf(buffer, bufferSize, format, args);
    va_end(args);
    return n;
}

// Returns the count of units written without the terminator, or -1 for bad parameters or truncated
// output. After truncation the buffer still holds the leading units, terminated.
int System::vswprintf(char16_t* buffer, size_t bufferSize, const char16_t* format, va_list args)
{
    if (!buffer || bufferSize == 0 || !format) return -1;

    // Arguments are taken from a copy, so the caller's list isn't advanced and remains the
    // caller's to end.
    va_list ap;
    va_copy(ap, args);

    std::u16string out;
    const char16_t* p = format;
    while (*p)
    {
        if (*p != u'%')
        {
            out.push_back(*p++);
            continue;
        }

        const char16_t* directiveStart = p;
        ++p;
        if (*p == u'%')
        {
            out.push_back(u'%');
            ++p;
            continue;
        }

        // Flags, width, precision and length, collected as a narrow directive for the
        // number conversions.
        std::string narrowDirective = "%";
        bool leftAlign = false;
        while (*p == u'-' || *p == u'+' || *p == u' ' || *p == u'#' || *p == u'0')
        {
            if (*p == u'-') leftAlign = true;
            narrowDirective.push_back(static_cast<char>(*p++));
        }

        int width = 0;
        if (*p == u'*')
        {
            width = va_arg(ap, int);
            if (width < 0)
            {
                // A negative width from an argument means left alignment, as in C: -6 becomes the
                // flag '-' and width 6, giving "%-6".
                leftAlign = true;
                narrowDirective.push_back('-');
                width = -width;
            }
            narrowDirective += std::to_string(width);
            ++p;
        }
        else
        {
            while (*p >= u'0' && *p <= u'9')
            {
                // Accumulation stops once the value reaches 100000, which keeps it from
                // overflowing, while the remaining digits are still consumed. "1234567" yields
                // 123456.
                if (width < 100000) width = width * 10 + (*p - u'0');
                ++p;
            }
            if (width > 0) narrowDirective += std::to_string(width);
        }

        int precision = -1;
        if (*p == u'.')
        {
            ++p;
            precision = 0;
            if (*p == u'*')
            {
                precision = va_arg(ap, int);
                ++p;
            }
            else
            {
                while (*p >= u'0' && *p <= u'9')
                {
                    if (precision < 100000) precision = precision * 10 + (*p - u'0');
                    ++p;
                }
            }
            // A negative precision taken from an argument counts as none given, so it's left out.
            // A lone "." keeps precision 0.
            if (precision >= 0) narrowDirective += "." + std::to_string(precision);
        }

        Length length = Length::None;
        switch (*p)
        {
        case u'h':
            ++p;
            if (*p == u'h') { length = Length::hh; ++p; }
            else length = Length::h;
            break;
        case u'l':
            ++p;
            if (*p == u'l') { length = Length::ll; ++p; }
            else length = Length::l;
            break;
        case u'z': length = Length::z; ++p; break;
        case u'j': length = Length::j; ++p; break;
        case u't': length = Length::t; ++p; break;
        case u'L': length = Length::L; ++p; break;
        default: break;
        }

        const char16_t conversion = *p;
        if (conversion == 0)
        {
            // A directive cut off by the end of the format is kept as text.
            out.append(directiveStart, p);
            break;
        }
        ++p;

        std::string number;
        switch (conversion)
        {
        case u'd':
        case u'i':
        {
            // The length given in the format only selects how the argument is fetched; the value
            // is then widened, so one directive serves every length. "%05hd" with 42 becomes
            // "%05lld" and prints 00042.
            narrowDirective += "lld";
            long long v;
            switch (length)
            {
            // Arguments narrower than int arrive promoted to int, so they're fetched as int and
            // cut back afterwards: 200 under "%hhd" prints -56.
            case Length::hh: v = static_cast<signed char>(va_arg(ap, int)); break;
            case Length::h: v = static_cast<short>(va_arg(ap, int)); break;
            case Length::l: v = va_arg(ap, long); break;
            case Length::ll: v = va_arg(ap, long long); break;
            case Length::z: v = static_cast<long long>(va_arg(ap, size_t)); break;
            case Length::j: v = static_cast<long long>(va_arg(ap, intmax_t)); break;
            case Length::t: v = static_cast<long long>(va_arg(ap, ptrdiff_t)); break;
            default: v = va_arg(ap, int); break;
            }
            number = formatNumber(narrowDirective, v);
            break;
        }
        case u'u':
        case u'o':
        case u'x':
        case u'X':
        {
            narrowDirective += "ll";
            narrowDirective.push_back(static_cast<char>(conversion));
            unsigned long long v;
            switch (length)
            {
            case Length::hh: v = static_cast<unsigned char>(va_arg(ap, unsigned int)); break;
            case Length::h: v = static_cast<unsigned short>(va_arg(ap, unsigned int)); break;
            case Length::l: v = va_arg(ap, unsigned long); break;
            case Length::ll: v = va_arg(ap, unsigned long long); break;
            case Length::z: v = va_arg(ap, size_t); break;
            case Length::j: v = static_cast<unsigned long long>(va_arg(ap, uintmax_t)); break;
            case Length::t: v = static_cast<unsigned long long>(va_arg(ap, ptrdiff_t)); break;
            default: v = va_arg(ap, unsigned int); break;
            }
            number = formatNumber(narrowDirective, v);
            break;
        }
        case u'f':
        case u'F':
        case u'e':
        case u'E':
        case u'g':
        case u'G':
        case u'a':
        case u'A':
        {
            narrowDirective.push_back(static_cast<char>(conversion));
            // A long double must be fetched as its own type, or the arguments after it would be
            // misread. It's then narrowed to double, because the rebuilt directive carries no L.
            if (length == Length::L)
            {
                const long double v = va_arg(ap, long double);
                number = formatNumber(narrowDirective, static_cast<double>(v));
            }
            else
            {
                const double v = va_arg(ap, double);
                number = formatNumber(narrowDirective, v);
            }
            break;
        }
        case u'p':
        {
            narrowDirective += "p";
            void* v = va_arg(ap, void*);
            number = formatNumber(narrowDirective, v);
            break;
        }
        case u'c':
        {
            const int v = va_arg(ap, int);
            // With 'l' the argument is taken as a UTF-16 unit; otherwise it's a narrow character,
            // widened with sign extension like the narrow strings.
            const char16_t unit = (length == Length::l)
                ? static_cast<char16_t>(v)
                : static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(v)));
            appendPadded(out, &unit, 1, width, leftAlign);
            break;
        }
        case u's':
        {
            std::u16string text;
            if (length == Length::l)
            {
                // "%ls" expects char16_t text here, not wchar_t. Precision and width count units,
                // so a precision can split a surrogate pair.
                const char16_t* s = va_arg(ap, const char16_t*);
                if (!s) s = u"(null)";
                size_t n = 0;
                while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
                text.assign(s, n);
            }
            else
            {
                const char* s = va_arg(ap, const char*);
                if (!s) s = "(null)";
                size_t n = 0;
                while (s[n] && (precision < 0 || n < static_cast<size_t>(precision))) ++n;
                appendNarrow(text, s, n);
            }
            appendPadded(out, text.data(), text.size(), width, leftAlign);
            break;
        }
        // No argument is fetched for the unknown conversion itself, so the next directive receives
        // the argument that was meant for it.
        default:
            // Unknown directives (and "%n", which would write through an argument) are kept as text.
            out.append(directiveStart, p);
            break;
        }

        // Still empty after the character, string and unknown cases, which have written to out
        // themselves, so this adds nothing for them.
        appendNarrow(out, number.data(), number.size());
    }
    va_end(ap);

    const size_t maxChars = bufferSize - 1;
    const size_t n = std::min(out.size(), maxChars);
    std::memcpy(buffer, out.data(), n * sizeof(char16_t));
    buffer[n] = u'\0';
    // Writes the last unit of the buffer even when the text is short, so bufferSize must not
    // exceed the real capacity in units.
    buffer[maxChars] = u'\0';
    return out.size() > maxChars ? -1 : static_cast<int>(n);
}

size_t System::strlen(const char* str)
{
    return str ? std::strlen(str) : 0;
}

// Null is ordered before every string, including the empty one, and two nulls are equal.
int System::strcmp(const char* a, const char* b)
{
    if (a && b) return std::strcmp(a, b);
    if (!a && !b) return 0;
    return a ? 1 : -1;
}

bool System::isBigEndian()
{
    const uint32_t one = 1;
    unsigned char first;
    std::memcpy(&first, &one, 1);
    // The byte at the lowest address of the value 1 is 1 on a little-endian machine and 0 on a
    // big-endian one.
    return first == 0;
}

void System::adviseHugePages(void* data, size_t size)
{
#ifdef MADV_HUGEPAGE
    const uintptr_t hugePage = 2 * 1024 * 1024;
    if (!data || size < 2 * hugePage) return;
    // The start rounds up and the end rounds down to 2 MiB boundaries, so only whole huge pages
    // inside the block are advised. A 5 MiB block starting at 3 MiB gives the range from 4 to 8
    // MiB.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(hugePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

// Asks the kernel to fault the pages in for writing ahead of use, leaving their contents
// unchanged. Blocks under 16 pages are skipped; with 4096-byte pages that's anything below 65536
// bytes.
void System::populatePages(void* data, size_t size)
{
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (!data || page == 0 || size < 16 * page) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    // Older kernels refuse the request; the pages then fault in as they are written.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)size;
#endif
}

// Gives whole pages back to the system while the address range stays mapped. The contents of those
// pages must no longer be needed: private anonymous memory reads as zeros afterwards.
void System::releasePages(void* data, size_t size)
{
    const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    if (!data || page == 0 || size < page) return;
    // Rounding inward protects neighbouring data that shares the edge pages. With 4096-byte pages,
    // 0x2000 bytes at 0x1800 release only the page from 0x2000 to 0x3000; the partial pages at
    // both ends keep their contents.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace rvk
