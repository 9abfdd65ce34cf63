/*
 * Reads the GL error flag and turns pending codes into log lines or a plain yes or no.
 * drainErrors, clearErrors, reportErrors and checkErrors go through the function table of a
 * context that must be current, because GL keeps its error flags per context and answers for the
 * current one. checkErrors and reportOpenGLErrors obey one process-wide switch and share a capped
 * loop, while reportErrors and drainErrors ignore the switch and read until the flag is empty. Log
 * lines go to the logger of the context's group; without a logger the errors are still consumed,
 * only silently.
 */
#include "rvkOpenGLError.h"

#include <cstdio>

#include "rvkOpenGL.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLContextGroup.h"
#include "rvkOpenGLFunctions.h"

namespace rvk {

namespace {

// One value for all contexts, not one per context. It gates only checkErrors and
// reportOpenGLErrors, so code that depends on the result of reportErrors or drainErrors behaves
// the same whether checks are on or off.
bool s_checksEnabled = true;

const int MAX_REPORTED_ERRORS = 10;

// Precondition of the operations that take a context: a null context, or one that is not current,
// would make the following getError calls meaningless.
void requireCurrent(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(oglContext->isCurrent());
}

// A context without a group yields null, which the callers take to mean that errors are read off
// but not logged.
Logger* groupLogger(OpenGLContext* oglContext)
{
    OpenGLContextGroup* group = oglContext->group();
    return group ? group->logger() : nullptr;
}

// The capped drain shared by the checks after GL calls and the table initialisation: at most
// eleven errors are taken, further ones stay pending.
template <typename GetError>
void logErrorsCapped(GetError getError, Logger* logger, const CodeLocation& location)
{
    GLenum err = getError();
    int errorCount = 0;
    while (err != GL_NO_ERROR)
    {
        if (logger)
        {
            logger->error(String("OGL(") + OpenGLError::errorName(err) + "): ", location);
        }
        // The count is raised after the error is logged, so the first ten pass (10 > 10 is false)
        // and the eleventh is logged before 11 > 10 ends the loop. The cap also guarantees an end
        // when getError keeps returning an error code.
        if (++errorCount > MAX_REPORTED_ERRORS)
        {
            if (logger) logger->error(String("Too many OpenGL errors, aborting error detection!"));
            return;
        }
        err = getError();
    }
}

}  // namespace

// GL may hold several error flags at once and getError clears one per call, so a single read would
// not leave the state clean. The result tells whether at least one error was pending before the
// call.
bool OpenGLError::drainErrors(OpenGLContext* oglContext)
{
    requireCurrent(oglContext);
    OpenGLFunctions* gl = oglContext->functions();
    bool hadErrors = false;
    while (gl->getError() != GL_NO_ERROR) hadErrors = true;
    return hadErrors;
}

void OpenGLError::clearErrors(OpenGLContext* oglContext)
{
    drainErrors(oglContext);
}

// Codes without a case come back as hexadecimal text with at least four digits, for example 0x0506
// gives "0x0506". The longest result, for a 32-bit code with eight digits, takes eleven bytes
// including the terminator, well within the buffer.
String OpenGLError::errorName(std::uint32_t glErrorCode)
{
    switch (glErrorCode)
    {
        case GL_NO_ERROR: return String("GL_NO_ERROR");
        case GL_INVALID_ENUM: return String("GL_INVALID_ENUM");
        case GL_INVALID_VALUE: return String("GL_INVALID_VALUE");
        case GL_INVALID_OPERATION: return String("GL_INVALID_OPERATION");
        case GL_STACK_OVERFLOW: return String("GL_STACK_OVERFLOW");
        case GL_STACK_UNDERFLOW: return String("GL_STACK_UNDERFLOW");
        case GL_OUT_OF_MEMORY: return String("GL_OUT_OF_MEMORY");
        default: break;
    }
    char text[32];
    std::snprintf(text, sizeof(text), "0x%04x", static_cast<unsigned int>(glErrorCode));
    return String(text);
}

// Returns true when at least one error was pending, and by then has read them all, so a later
// check does not blame its own operation for them. The result does not depend on whether a logger
// exists. Errors raised before the operation are reported under its name too, unless the caller
// clears the flag first.
bool OpenGLError::reportErrors(OpenGLContext* oglContext, const char* operation, const CodeLocation& location)
{
    requireCurrent(oglContext);
    OpenGLFunctions* gl = oglContext->functions();
    GLenum err = gl->getError();
    // The common case leaves before the logger is looked up and before any message text is built.
    if (err == GL_NO_ERROR) return false;

    Logger* logger = groupLogger(oglContext);
    while (err != GL_NO_ERROR)
    {
        if (logger)
        {
            logger->error(String("Operation: ") + String(operation) + "\nOGL(" + errorName(err) + "): ", location);
        }
        err = gl->getError();
    }
    return true;
}

void OpenGLError::checkErrors(OpenGLContext* oglContext, const CodeLocation& location)
{
    // The switch is tested before the context, so with checks off neither the assertions nor a
    // getError call take place and pending errors stay in the flag.
    if (!s_checksEnabled) return;
    requireCurrent(oglContext);
    OpenGLFunctions* gl = oglContext->functions();
    logErrorsCapped([gl] { return gl->getError(); }, groupLogger(oglContext), location);
}

void OpenGLError::setChecksEnabled(bool enable)
{
    s_checksEnabled = enable;
}

bool OpenGLError::checksEnabled()
{
    return s_checksEnabled;
}

// Calls glGetError directly because it runs while the function table is still being set up, so it
// cannot check which context is current; the caller has to see to that.
void reportOpenGLErrors(Logger* logger, const CodeLocation& location)
{
    if (!s_checksEnabled) return;
    logErrorsCapped([] { return glGetError(); }, logger, location);
}

}  // namespace rvk
