#pragma once

namespace rvk {

// Report handler selected by the report mode. A failed assertion never consults it: the
// report always logs and throws.
class AssertHandler
{
public:
    virtual ~AssertHandler() {}
    virtual int handleAssert(const char* fileName, int lineNumber, const char* expr, const char* msg) = 0;
};

class AssertHandlerConsole : public AssertHandler
{
public:
    int handleAssert(const char* fileName, int lineNumber, const char* expr, const char* msg) override;
};

// Without a window system it reports as the console handler does.
class AssertHandlerWinDialog : public AssertHandler
{
public:
    int handleAssert(const char* fileName, int lineNumber, const char* expr, const char* msg) override;
};

// Failed-precondition reporting: logs through "tov.rvk" and throws std::logic_error.
class Assert
{
public:
    [[noreturn]] static void reportFailedAssert(const char* fileName, int lineNumber, const char* expr, const char* msg);
    // 0 installs a console handler, 1 a message-box handler, any other value none.
    static void setReportMode(int mode);
    static AssertHandler* currentHandler();
};

}  // namespace rvk

#define RVK_ASSERT(condition) \
    do { if (!(condition)) ::rvk::Assert::reportFailedAssert(__FILE__, __LINE__, #condition, nullptr); } while (false)

#define RVK_ASSERT_MSG(condition, message) \
    do { if (!(condition)) ::rvk::Assert::reportFailedAssert(__FILE__, __LINE__, #condition, message); } while (false)

// An assertion whose reported condition text is given apart from the code that tests it. A text
// may name "this", which the code never tests: no member is called through null, and a compiler
// may take such a test as always true.
#define RVK_ASSERT_TEXT(condition, text) \
    do { if (!(condition)) ::rvk::Assert::reportFailedAssert(__FILE__, __LINE__, text, nullptr); } while (false)

#define RVK_FAIL_MSG(message) ::rvk::Assert::reportFailedAssert(__FILE__, __LINE__, nullptr, message)
