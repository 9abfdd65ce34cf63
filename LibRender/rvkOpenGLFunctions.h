#pragma once

#include "rvkOpenGL.h"
#include "rvkOpenGLFunctionList.h"
#include "rvkString.h"

namespace rvk {

class OpenGLContext;
class OpenGLCapabilities;

// Version, vendor and renderer strings of the GL implementation, and which loader serves it.
class OpenGLInfo
{
public:
    OpenGLInfo() {}

    String version() const { return m_version; }
    String vendor() const { return m_vendor; }
    String renderer() const { return m_renderer; }
    String backendDetails() const { return m_backendDetails; }

    void setOpenGLStrings(String version, String vendor, String renderer);
    void setBackendDetails(String details);

private:
    String m_version;
    String m_vendor;
    String m_renderer;
    String m_backendDetails;
};

#define RVK_GL_DECLARE_PURE(ret, name, glName, params, args) virtual ret name params = 0;

// Fixed-function pipeline entry points; one forwarding operation per GL call.
class OpenGLFixedFunctions
{
public:
    virtual ~OpenGLFixedFunctions() {}
    RVK_GL_FIXED_FUNCTIONS(RVK_GL_DECLARE_PURE)
};

class OpenGLAuxFunctions
{
public:
    virtual ~OpenGLAuxFunctions() {}
    RVK_GL_AUX_FUNCTIONS(RVK_GL_DECLARE_PURE)
};

// The table through which every GL call of the renderer goes. Forwarding operations add
// nothing: callers check the capabilities before they reach for a later entry point.
class OpenGLFunctions
{
public:
    virtual ~OpenGLFunctions() {}

    virtual bool initializeFunctions(OpenGLContext* currentContext, OpenGLCapabilities* capabilities,
                                     OpenGLInfo* openGLInfo) = 0;
    virtual OpenGLFixedFunctions* fixedFunctions() = 0;
    virtual OpenGLAuxFunctions* auxFunctions() = 0;

    RVK_GL_FUNCTIONS(RVK_GL_DECLARE_PURE)
};

#undef RVK_GL_DECLARE_PURE

}  // namespace rvk
