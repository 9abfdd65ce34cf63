#pragma once

#include <string>

#include "rvkConsole.h"

// Captures everything written to the framework console while in scope.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        m_previous = rvk::Console::setWriter([this](const char* d, size_t n) { m_text.append(d, n); });
    }
    ~ConsoleCapture() { rvk::Console::setWriter(m_previous); }

    const std::string& text() const { return m_text; }
    void clear() { m_text.clear(); }

private:
    std::string m_text;
    rvk::Console::Writer m_previous;
};
