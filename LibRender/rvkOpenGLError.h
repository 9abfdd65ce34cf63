#pragma once

#include <cstdint>

#include "rvkLog.h"
#include "rvkString.h"

// The code location of the statement that uses it, for log messages and error checks.
#define RVK_CODE_LOCATION ::rvk::CodeLocation(__FILE__, __PRETTY_FUNCTION__, __LINE__)

namespace rvk {

class OpenGLContext;

// Checks of the GL error flag. Each operation that takes a context requires it current.
class OpenGLError
{
public:
    static bool drainErrors(OpenGLContext* oglContext);
    static void clearErrors(OpenGLContext* oglContext);
    static String errorName(std::uint32_t glErrorCode);
    static bool reportErrors(OpenGLContext* oglContext, const char* operation, const CodeLocation& location);
    static void checkErrors(OpenGLContext* oglContext, const CodeLocation& location);
    static void setChecksEnabled(bool enable);
    static bool checksEnabled();
};

// The same checks under the names the shader and program code uses.
inline void checkOpenGLErrors(OpenGLContext* oglContext, const CodeLocation& location)
{
    OpenGLError::checkErrors(oglContext, location);
}
inline void clearOpenGLErrors(OpenGLContext* oglContext)
{
    OpenGLError::clearErrors(oglContext);
}
inline bool testAndReportOpenGLError(OpenGLContext* oglContext, const char* operation, const CodeLocation& location)
{
    return OpenGLError::reportErrors(oglContext, operation, location);
}
inline String openGLErrorString(std::uint32_t glErrorCode)
{
    return OpenGLError::errorName(glErrorCode);
}
inline void setOpenGLErrorChecksEnabled(bool enable)
{
    OpenGLError::setChecksEnabled(enable);
}
inline bool openGLErrorChecksEnabled()
{
    return OpenGLError::checksEnabled();
}

// The check of the function-table initialisation: reads the flag of whatever context is
// current, with no table yet, and logs through the given logger (may be null).
void reportOpenGLErrors(Logger* logger, const CodeLocation& location);

}  // namespace rvk
