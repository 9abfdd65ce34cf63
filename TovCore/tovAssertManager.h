#pragma once

#include "tovRefCountedObject.h"

namespace tov {

// Policy of the parameter assertions, the checks of the public classes on their callers'
// arguments. The flag belongs to the library that compiles this code; it is false at load.
class AssertManager : public RefCountedObject
{
public:
    AssertManager();
    ~AssertManager() override;

    // Meant for start-up: the flag is a plain flag without a lock.
    static void setParamAssertThrowsException(bool throwException);
    static bool paramAssertThrowsException();

    // Nothing when the condition holds; otherwise writes "Assertion failed: ..." to standard
    // error and throws it as std::logic_error. expr and msg may be null.
    static void throwParamAssertException(bool condition, const char* fileName, int lineNumber, const char* expr, const char* msg);
    // The condition is that the pointer is not null.
    static void throwParamAssertException(const void* pointer, const char* fileName, int lineNumber, const char* expr, const char* msg);
    static void handleParamAssert(const void* pointer, const char* fileName, int lineNumber, const char* expr, const char* msg);

    // The failure route of TOV_PARAM_ASSERT: with the flag set, throwParamAssertException;
    // otherwise the framework assertion report (logged, then thrown).
    [[noreturn]] static void internal_reportFailedParamAssert(const char* fileName, int lineNumber, const char* expr, const char* msg);
};

}  // namespace tov

// The parameter assertion. The condition is evaluated once and the flag read at each failure.
#define TOV_PARAM_ASSERT(condition, message) \
    do { if (!(condition)) ::tov::AssertManager::internal_reportFailedParamAssert(__FILE__, __LINE__, #condition, message); } while (false)
