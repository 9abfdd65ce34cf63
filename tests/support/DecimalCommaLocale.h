#pragma once

#include <clocale>
#include <locale>
#include <string>

// Puts the process into a decimal-comma locale while in scope, in C and in C++, as a host
// application (or a managed runtime taking the environment's locale) does. The locale is made by
// the setup script; a test that needs it fails, never skips, when it is missing.
class DecimalCommaLocale
{
public:
    static constexpr const char* NAME = "de_DE.UTF-8";

    DecimalCommaLocale() : m_previous(std::setlocale(LC_ALL, nullptr)), m_previousGlobal()
    {
        try
        {
            std::locale::global(std::locale(NAME));
            m_active = true;
        }
        catch (const std::runtime_error&)
        {
            m_active = false;
        }
    }
    ~DecimalCommaLocale()
    {
        std::locale::global(m_previousGlobal);
        std::setlocale(LC_ALL, m_previous.c_str());
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    bool active() const { return m_active; }

private:
    std::string m_previous;
    std::locale m_previousGlobal;
    bool m_active = false;
};

#define ASSERT_DECIMAL_COMMA_LOCALE(scope) \
    ASSERT_TRUE((scope).active()) << DecimalCommaLocale::NAME << " is not installed; scripts/setup.sh generates it"
