/*
 * Routes failed parameter checks to one of two reports, chosen by a single flag. The macro calls
 * internal_reportFailedParamAssert only on failure; with the flag set, that builds a message,
 * writes it to the console and throws, and otherwise the framework's report takes over. The other
 * entry points test their condition themselves and ignore the flag.
 */
#include "tovAssertManager.h"

#include <stdexcept>
#include <string>

#include "rvkAssert.h"
#include "rvkConsole.h"

namespace tov {

namespace {
// One flag per library: this file is compiled into each, with hidden visibility.
bool s_paramAssertThrowsException = false;
}  // namespace

AssertManager::AssertManager() {}

AssertManager::~AssertManager() {}

void AssertManager::setParamAssertThrowsException(bool throwException)
{
    s_paramAssertThrowsException = throwException;
}

bool AssertManager::paramAssertThrowsException()
{
    return s_paramAssertThrowsException;
}

void AssertManager::throwParamAssertException(bool condition, const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    if (condition) return;

    std::string text = "Assertion failed:";
    if (expr)
    {
        text += " (";
        text += expr;
        text += "),";
    }
    text += " file ";
    if (fileName) text += fileName;
    text += ", line ";
    text += std::to_string(lineNumber);
    text += "\n";
    if (msg)
    {
        text += msg;
        text += "\n";
    }

    rvk::Console::write(text.data(), text.size());
    throw std::logic_error(text);
}

void AssertManager::throwParamAssertException(const void* pointer, const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    // The comparison yields a bool, so this picks the other overload and does not call itself.
    throwParamAssertException(pointer != nullptr, fileName, lineNumber, expr, msg);
}

void AssertManager::handleParamAssert(const void* pointer, const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    throwParamAssertException(pointer != nullptr, fileName, lineNumber, expr, msg);
}

void AssertManager::internal_reportFailedParamAssert(const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    if (s_paramAssertThrowsException)
    {
        // Passing false makes this call always throw, so the report below is reached only with the
        // flag clear.
        throwParamAssertException(false, fileName, lineNumber, expr, msg);
    }
    rvk::Assert::reportFailedAssert(fileName, lineNumber, expr, msg);
}

}  // namespace tov
