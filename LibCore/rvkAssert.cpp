/*
 * Turns a failed precondition into a log entry and an exception, and keeps a replaceable report
 * handler beside that path. The RVK_ASSERT macros call reportFailedAssert(), which logs a short
 * text first and then throws a longer one. The handlers write to the console only when someone
 * calls them through currentHandler().
 */
#include "rvkAssert.h"

#include <stdexcept>
#include <string>

#include "rvkConsole.h"
#include "rvkLog.h"

namespace rvk {

namespace {

// Either part may be null and is then left out; "size > 0" without a message gives "ASSERT:  (size
// > 0)".
std::string composeLogText(const char* expr, const char* msg)
{
    std::string text = "ASSERT: ";
    if (expr)
    {
        text += " (";
        text += expr;
        text += ")";
    }
    if (msg)
    {
        text += " '";
        text += msg;
        text += "'";
    }
    return text;
}

// A negative lineNumber leaves the text after "Line: " empty, while the File and Line labels are
// written in any case.
std::string composeExceptionText(const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    std::string text;
    if (msg) text += msg;
    if (expr)
    {
        text += "\n\nExpression: ";
        text += expr;
    }
    text += "\n\nFile: ";
    if (fileName) text += fileName;
    text += "\nLine: ";
    if (lineNumber >= 0) text += std::to_string(lineNumber);
    return text;
}

// Both handlers report the same way: there is no window system to show a dialog on.
int reportToConsole(const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    std::string text = composeLogText(expr, msg);
    CodeLocation location(fileName, "", lineNumber);
    const char* shortName = location.shortFileName();
    if (shortName[0] != '\0' || lineNumber >= 0)
    {
        text += "\n        -file: ";
        text += shortName;
        text += "(" + std::to_string(lineNumber) + ")";
    }
    text += "\n";
    Console::write(text.data(), text.size());
    return 0;
}

// Owned by Assert; deliberately not released at unload.
AssertHandler*& handlerSlot()
{
    // Being local to the function, the pointer is set up on first use, even when another file's
    // static initializer asks for it first.
    static AssertHandler* handler = new AssertHandlerWinDialog;
    return handler;
}

// Installs the default handler when the library is loaded.
const bool s_defaultHandlerInstalled = (handlerSlot(), true);

}  // namespace

void Assert::reportFailedAssert(const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    const std::string logText = composeLogText(expr, msg);
    Logger* logger = LogManager::instance()->logger("tov.rvk");
    // The function name is passed empty, so the console destination prints no "-func:" line for
    // assertions.
    logger->error(String(logText.c_str()), CodeLocation(fileName, "", lineNumber));

    throw std::logic_error(composeExceptionText(fileName, lineNumber, expr, msg));
}

void Assert::setReportMode(int mode)
{
    AssertHandler*& handler = handlerSlot();
    // Pointers obtained earlier from currentHandler() become invalid here. For a mode other than 0
    // or 1 the slot stays null, and currentHandler() returns null.
    delete handler;
    handler = nullptr;

    if (mode == 0)
    {
        handler = new AssertHandlerConsole;
    }
    else if (mode == 1)
    {
        handler = new AssertHandlerWinDialog;
    }
}

AssertHandler* Assert::currentHandler()
{
    return handlerSlot();
}

int AssertHandlerConsole::handleAssert(const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    return reportToConsole(fileName, lineNumber, expr, msg);
}

int AssertHandlerWinDialog::handleAssert(const char* fileName, int lineNumber, const char* expr, const char* msg)
{
    return reportToConsole(fileName, lineNumber, expr, msg);
}

}  // namespace rvk
