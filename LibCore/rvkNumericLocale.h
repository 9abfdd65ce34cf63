#pragma once

#include <locale.h>

namespace rvk {

// The "C" locale, created once; for the *_l forms of the run-time library's number functions.
locale_t cLocale();

// While it lives, this thread formats and parses numbers with '.' as the decimal point, whatever
// locale the host application has set. Files and documents must not depend on the host's locale.
// By default the thread's other categories stay as they are (text conversion keeps working);
// numbersOnly switches the whole thread to "C", which is cheaper, for code that handles only
// numbers and ASCII.
class CNumericLocaleScope
{
public:
    explicit CNumericLocaleScope(bool numbersOnly = false);
    ~CNumericLocaleScope();
    CNumericLocaleScope(const CNumericLocaleScope&) = delete;
    CNumericLocaleScope& operator=(const CNumericLocaleScope&) = delete;

private:
    locale_t m_previous;
    locale_t m_owned;
};

}  // namespace rvk
