/*
 * Puts the calling thread on a locale with "C" number rules for the life of a scope object. The
 * constructor and destructor must run on the same thread, and nested scopes must end in reverse
 * order, because each puts back the locale it found.
 */
#include "rvkNumericLocale.h"

namespace rvk {

locale_t cLocale()
{
    static const locale_t s_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return s_locale;
}

CNumericLocaleScope::CNumericLocaleScope(bool numbersOnly) : m_previous(static_cast<locale_t>(nullptr)),
                                                              m_owned(static_cast<locale_t>(nullptr))
{
    locale_t target = cLocale();
    if (!numbersOnly)
    {
        // The thread's current categories with only the numeric one replaced.
        locale_t copy = duplocale(uselocale(static_cast<locale_t>(nullptr)));
        if (copy)
        {
            // On success newlocale takes over the copy, so it is freed here only on failure;
            // target is then null and the thread's locale stays unchanged.
            m_owned = newlocale(LC_NUMERIC_MASK, "C", copy);
            if (!m_owned) freelocale(copy);
            target = m_owned;
        }
    }
    if (target) m_previous = uselocale(target);
}

CNumericLocaleScope::~CNumericLocaleScope()
{
    // The old locale goes back first, because a locale must not be freed while the thread still
    // uses it.
    if (m_previous) uselocale(m_previous);
    if (m_owned) freelocale(m_owned);
}

}  // namespace rvk
