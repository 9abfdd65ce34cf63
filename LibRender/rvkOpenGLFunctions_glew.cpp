/*
 * Implements the function tables on top of GLEW: macros generate one forwarding body per listed
 * entry, and initializeFunctions prepares everything they depend on. It drops the previous state,
 * probes the version string, runs glewInit, and copies the loader's flags into a snapshot. From
 * that snapshot come the capabilities, the decision whether a fixed-function table exists, and the
 * choice of framebuffer-bind entry point. The steps build on one another, so their order matters,
 * and the context must be current throughout. When initialisation fails, the auxiliary and
 * fixed-function accessors return null, and the caller's capabilities and info objects are
 * untouched.
 */
#include "rvkOpenGLFunctions_glew.h"

#include <GL/glu.h>

#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLError.h"

namespace rvk {

namespace {

// glGetString returns null on an error or when no context is current, and that pointer is handed
// to String as it is.
String glString(GLenum name)
{
    const GLubyte* text = glGetString(name);
    return String(reinterpret_cast<const char*>(text));
}

}  // namespace

void OpenGLInfo::setOpenGLStrings(String version, String vendor, String renderer)
{
    m_version = version;
    m_vendor = vendor;
    m_renderer = renderer;
}

void OpenGLInfo::setBackendDetails(String details)
{
    m_backendDetails = details;
}

// ---------------------------------------------------------------------------------------------
// Forwarding. Slot 93 binds framebuffers through the EXT entry point under the workaround;
// the macro below routes the generated forward accordingly.

#undef glBindFramebuffer
// Must stand before the list is expanded below, since the generated forward picks up whichever
// definition is in force there. The list passes the bare name, which a function-like macro leaves
// alone until the forwarding macro puts the argument list behind it. The replacement reads a
// member of OpenGLFunctions_glew, so from here on glBindFramebuffer can be used only inside
// non-static members of that class.
#define glBindFramebuffer(target, framebuffer)                                                  \
    (m_useExtForFramebufferBind ? GLEW_GET_FUN(__glewBindFramebufferEXT)(target, framebuffer) \
                                : GLEW_GET_FUN(__glewBindFramebuffer)(target, framebuffer))

// One macro serves void and value-returning entries alike, because C++ lets a void function return
// a void expression. The three forwarding macros differ only in the class that the body belongs
// to.
#define RVK_GL_FORWARD_MAIN(ret, name, glName, params, args) \
    ret OpenGLFunctions_glew::name params { return glName args; }
#define RVK_GL_FORWARD_FIXED(ret, name, glName, params, args) \
    ret OpenGLFixedFunctions_glew::name params { return glName args; }
#define RVK_GL_FORWARD_AUX(ret, name, glName, params, args) \
    ret OpenGLAuxFunctions_glew::name params { return glName args; }

// Entry points newer than GL 1.1 are function pointers that GLEW fills in at run time. They are
// null until glewInit has loaded them and stay null if the driver lacks them, so calling such a
// forward too early or without the capability jumps through a null pointer.
RVK_GL_FUNCTIONS(RVK_GL_FORWARD_MAIN)
RVK_GL_FIXED_FUNCTIONS(RVK_GL_FORWARD_FIXED)
RVK_GL_AUX_FUNCTIONS(RVK_GL_FORWARD_AUX)

OpenGLAuxFunctions_glew::OpenGLAuxFunctions_glew(const GlewContextStruct* glewContextStruct)
    : m_glewContextStruct(glewContextStruct)
{
}

// ---------------------------------------------------------------------------------------------

OpenGLFunctions_glew::OpenGLFunctions_glew()
    : m_useExtForFramebufferBind(false), m_logger(LogManager::instance()->logger("tov.rvk.OpenGL"))
{
}

// Releases only plain objects and makes no GL call, so the context need not be current any more.
OpenGLFunctions_glew::~OpenGLFunctions_glew()
{
    uninitializeFunctions();
}

// Null before a successful initialisation and when the capabilities report no fixed-function
// support. The table keeps ownership, and a new initialisation deletes the object, so callers
// should not hold on to the pointer across one.
OpenGLFixedFunctions* OpenGLFunctions_glew::fixedFunctions()
{
    return m_fixedFunctions.get();
}

// Null until an initialisation has succeeded; owned by this table and replaced by the next
// initialisation.
OpenGLAuxFunctions* OpenGLFunctions_glew::auxFunctions()
{
    return m_auxFunctions.get();
}

// Returns true only when the whole sequence went through. The context argument is asserted but not
// made current here; the GL calls act on whatever context is current on the calling thread.
bool OpenGLFunctions_glew::initializeFunctions(OpenGLContext* currentContext, OpenGLCapabilities* capabilities,
                                               OpenGLInfo* openGLInfo)
{
    RVK_ASSERT(currentContext);
    RVK_ASSERT(capabilities);
    RVK_ASSERT(openGLInfo);

    // Done first so that a failed second initialisation leaves no tables from the earlier one
    // behind.
    uninitializeFunctions();

    const String version = glString(GL_VERSION);
    // A GL version string has the form major.minor, so text without a dot means that the query
    // gave no version. Stopping here keeps glewInit from running without a usable context.
    if (version.find(".") == String::npos)
    {
        if (m_logger->isErrorEnabled())
        {
            m_logger->error(String("Error initializing OpenGL functions, probe for OpenGL version failed. No valid "
                                   "OpenGL context is current"),
                            RVK_CODE_LOCATION);
        }
        return false;
    }

    // With checks enabled, this takes off errors left by earlier code, so that those found by the
    // next check can be put down to the loader.
    reportOpenGLErrors(m_logger.p(), RVK_CODE_LOCATION);
    if (!initializeGLEW()) return false;
    reportOpenGLErrors(m_logger.p(), RVK_CODE_LOCATION);
    if (!initializeWGLEW()) return false;

    // Has to precede the test below, which reads the fixed-function support that this call
    // records.
    configureCapabilities(capabilities);
    if (capabilities->supportsFixedFunction())
    {
        m_fixedFunctions.reset(new OpenGLFixedFunctions_glew);
    }
    // The auxiliary table receives a bare pointer into the snapshot, so the snapshot must already
    // exist and must outlive it.
    m_auxFunctions.reset(new OpenGLAuxFunctions_glew(m_glewContextStruct.get()));
    configureWorkarounds();

    openGLInfo->setOpenGLStrings(version, glString(GL_VENDOR), glString(GL_RENDERER));
    openGLInfo->setBackendDetails(String("GLEW"));

    reportOpenGLErrors(m_logger.p(), RVK_CODE_LOCATION);
    return true;
}

bool OpenGLFunctions_glew::initializeGLEW()
{
    // The distribution's loader is the single-context build: glewInit loads the core entry
    // points and flags, then fails its window-system step when there is no GLX display
    // (EGL). That failure still leaves a usable table once the GL version was read.
    GLenum result = glewInit();
    if (result == GLEW_ERROR_NO_GLX_DISPLAY && GLEW_VERSION_1_1) result = GLEW_OK;
    // Nothing has been stored yet at this point, so the snapshot stays null after a failure.
    if (result != GLEW_OK)
    {
        if (m_logger->isErrorEnabled())
        {
            m_logger->error(String("Error initializing GLEW, glewContextInit() returned %1").arg(static_cast<int>(result)),
                            RVK_CODE_LOCATION);
        }
        return false;
    }

    // Filled as a local and moved into the member at the end, so the member holds either no
    // snapshot or a complete one.
    std::unique_ptr<GlewContextStruct> table(new GlewContextStruct);
    // The position is the meaning: index 0 stands for 1.1, 7 for 3.0, 8 for 3.1 and 12 for 4.1.
    // configureCapabilitiesFrom relies on the same order, so a new version must be added here, in
    // its version table and in VERSION_COUNT together.
    const GLboolean versionFlags[GlewContextStruct::VERSION_COUNT] = {
        GLEW_VERSION_1_1, GLEW_VERSION_1_2, GLEW_VERSION_1_3, GLEW_VERSION_1_4, GLEW_VERSION_1_5,
        GLEW_VERSION_2_0, GLEW_VERSION_2_1, GLEW_VERSION_3_0, GLEW_VERSION_3_1, GLEW_VERSION_3_2,
        GLEW_VERSION_3_3, GLEW_VERSION_4_0, GLEW_VERSION_4_1};
    for (int i = 0; i < GlewContextStruct::VERSION_COUNT; ++i) table->versions[i] = versionFlags[i] != GL_FALSE;
    table->arbFramebufferObject = GLEW_ARB_framebuffer_object != GL_FALSE;
    table->arbTextureFloat = GLEW_ARB_texture_float != GL_FALSE;
    table->arbTextureRg = GLEW_ARB_texture_rg != GL_FALSE;
    table->arbTextureRectangle = GLEW_ARB_texture_rectangle != GL_FALSE;
    table->extGpuShader4 = GLEW_EXT_gpu_shader4 != GL_FALSE;
    table->extFramebufferBlit = GLEW_EXT_framebuffer_blit != GL_FALSE;
    // Not turned into a capability; it only decides whether the framebuffer-bind workaround may
    // use the EXT entry point.
    table->extFramebufferObject = GLEW_EXT_framebuffer_object != GL_FALSE;
    m_glewContextStruct = std::move(table);
    return true;
}

bool OpenGLFunctions_glew::initializeWGLEW()
{
    // No window-system extensions are loaded on this platform.
    return true;
}

// Works from the flags alone, without GL calls or members, so it can run on a hand-filled snapshot
// with no context.
void OpenGLFunctions_glew::configureCapabilitiesFrom(const GlewContextStruct& glew, OpenGLCapabilities* capabilities)
{
    static const std::uint32_t versionNumbers[GlewContextStruct::VERSION_COUNT][2] = {
        {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 0}, {2, 1}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {4, 0}, {4, 1}};
    // If no flag is set, the version stays at 1.0.
    std::uint32_t major = 1;
    std::uint32_t minor = 0;
    // The last set flag wins. With the flags up to 3.3 set, the loop ends on index 10 and gives 3
    // and 3; a 4.6 context sets all thirteen flags and is recorded as 4.1.
    for (int i = 0; i < GlewContextStruct::VERSION_COUNT; ++i)
    {
        if (glew.versions[i])
        {
            major = versionNumbers[i][0];
            minor = versionNumbers[i][1];
        }
    }
    capabilities->configureOpenGLSupport(major, minor, true, false);

    // A feature counts as present when the core version includes it or its extension is there.
    // Rectangle textures became core one version later than the others, hence the separate 3.1
    // test: a 3.0 context without the ARB extension gets FRAMEBUFFER_OBJECT but not
    // TEXTURE_RECTANGLE.
    const bool gl30 = glew.versions[7];
    const bool gl31 = glew.versions[8];
    if (gl30 || glew.arbFramebufferObject) capabilities->addCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT);
    if (gl30 || glew.arbTextureFloat) capabilities->addCapability(OpenGLCapabilities::TEXTURE_FLOAT);
    if (gl30 || glew.arbTextureRg) capabilities->addCapability(OpenGLCapabilities::TEXTURE_RG);
    if (gl31 || glew.arbTextureRectangle) capabilities->addCapability(OpenGLCapabilities::TEXTURE_RECTANGLE);
    if (gl30 || glew.extGpuShader4) capabilities->addCapability(OpenGLCapabilities::GPU_SHADER4);
    if (gl30 || glew.extFramebufferBlit) capabilities->addCapability(OpenGLCapabilities::FRAMEBUFFER_BLIT);
}

void OpenGLFunctions_glew::configureCapabilities(OpenGLCapabilities* capabilities)
{
    RVK_ASSERT(m_glewContextStruct);
    configureCapabilitiesFrom(*m_glewContextStruct, capabilities);
}

// Both strings must match, whatever their case, and the extension must be present, since the EXT
// entry point is not loaded without it. A renderer reading "HD Graphics" from another vendor
// therefore keeps the core entry point.
bool OpenGLFunctions_glew::needsExtForFramebufferBind(const String& vendor, const String& renderer,
                                                      bool hasExtFramebufferObject)
{
    const bool affected = vendor.toUpper().find("INTEL") != String::npos &&
                          renderer.toUpper().find("HD GRAPHICS") != String::npos;
    return affected && hasExtFramebufferObject;
}

// Runs after the snapshot is in place because it reads the extension flag from it; a missing
// snapshot counts as a missing extension. The flag is assigned either way, so a new initialisation
// on another driver also switches the workaround off again.
void OpenGLFunctions_glew::configureWorkarounds()
{
    m_useExtForFramebufferBind = needsExtForFramebufferBind(glString(GL_VENDOR), glString(GL_RENDERER),
                                                            m_glewContextStruct && m_glewContextStruct->extFramebufferObject);
    if (m_useExtForFramebufferBind && m_logger->isInfoEnabled())
    {
        m_logger->info(String("Enabling workaround: useExtForFramebufferBind"), RVK_CODE_LOCATION);
    }
}

// The auxiliary table goes before the snapshot it points into. Resetting empty pointers does
// nothing, so the method can be called before the first initialisation and more than once.
void OpenGLFunctions_glew::uninitializeFunctions()
{
    m_auxFunctions.reset();
    m_fixedFunctions.reset();
    m_glewContextStruct.reset();
}

}  // namespace rvk
