#pragma once

#include <memory>

#include "rvkLog.h"
#include "rvkOpenGLFunctions.h"

namespace rvk {

// Snapshot of the loader's version and extension flags for one function table.
struct GlewContextStruct
{
    // Version flags 1.1 .. 4.1, in this order; later versions are not recognised.
    static const int VERSION_COUNT = 13;
    bool versions[VERSION_COUNT] = {};
    bool arbFramebufferObject = false;
    bool arbTextureFloat = false;
    bool arbTextureRg = false;
    bool arbTextureRectangle = false;
    bool extGpuShader4 = false;
    bool extFramebufferBlit = false;
    bool extFramebufferObject = false;
};

#define RVK_GL_DECLARE_OVERRIDE(ret, name, glName, params, args) ret name params override;

class OpenGLFixedFunctions_glew : public OpenGLFixedFunctions
{
public:
    RVK_GL_FIXED_FUNCTIONS(RVK_GL_DECLARE_OVERRIDE)
};

class OpenGLAuxFunctions_glew : public OpenGLAuxFunctions
{
public:
    // glewContextStruct: the table of the function table that makes this one; not owned.
    explicit OpenGLAuxFunctions_glew(const GlewContextStruct* glewContextStruct);
    RVK_GL_AUX_FUNCTIONS(RVK_GL_DECLARE_OVERRIDE)

private:
    // The loader's entry points do not depend on the context here (see below), so the forwards
    // do not need it.
    [[maybe_unused]] const GlewContextStruct* m_glewContextStruct;
};

// The loader-backed table. The distribution's loader has one global set of entry points;
// on this platform they do not depend on the context, so every table calls the same ones.
class OpenGLFunctions_glew : public OpenGLFunctions
{
public:
    OpenGLFunctions_glew();
    ~OpenGLFunctions_glew() override;

    bool initializeFunctions(OpenGLContext* currentContext, OpenGLCapabilities* capabilities,
                             OpenGLInfo* openGLInfo) override;
    OpenGLFixedFunctions* fixedFunctions() override;
    OpenGLAuxFunctions* auxFunctions() override;

    RVK_GL_FUNCTIONS(RVK_GL_DECLARE_OVERRIDE)

    // The driver test of the framebuffer-bind workaround (upper-cased substring search).
    static bool needsExtForFramebufferBind(const String& vendor, const String& renderer, bool hasExtFramebufferObject);
    bool usesExtForFramebufferBind() const { return m_useExtForFramebufferBind; }

    // Capability record from a set of loader flags: the highest recognised version, a desktop
    // context with fixed function, and the feature flags.
    static void configureCapabilitiesFrom(const GlewContextStruct& glewContextStruct, OpenGLCapabilities* capabilities);

private:
    bool initializeGLEW();
    bool initializeWGLEW();
    void configureCapabilities(OpenGLCapabilities* capabilities);
    void configureWorkarounds();
    void uninitializeFunctions();

    std::unique_ptr<GlewContextStruct> m_glewContextStruct;
    std::unique_ptr<OpenGLFixedFunctions_glew> m_fixedFunctions;
    std::unique_ptr<OpenGLAuxFunctions_glew> m_auxFunctions;
    bool m_useExtForFramebufferBind;
    ref<Logger> m_logger;
};

#undef RVK_GL_DECLARE_OVERRIDE

}  // namespace rvk
