/*
 * Links a set of shaders into a GL program and feeds it uniform values. Linking compiles the
 * shaders, fixes the attribute slots, links, then asks GL for the active uniforms and sorts them
 * into fixed ones, filled from the matrix state, and the rest, looked up by name. The expected
 * order is linkProgram, useProgram, the apply methods, then checkReportAllUniformsApplied. Each
 * applied location is remembered so that this last step can log what was left unset. GL resources
 * must be released with deleteProgram before destruction.
 */
#include "rvkShaderProgram.h"

#include <cstring>

#include "rvkDestructorAssert.h"
#include "rvkMatrixState.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLContextGroup.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkShader.h"
#include "rvkUniform.h"
#include "rvkUniformSet.h"

namespace rvk {

namespace {

// Position matters: the index of a name is cast to and from FixedUniform, so the order here must
// match the numeric values of that enum. A new entry needs a case in applyFixedUniforms too.
const char* const FIXED_UNIFORM_NAMES[] = {
    "rvku_projectionMatrix",          "rvku_viewMatrix",
    "rvku_viewMatrixInverse",         "rvku_modelMatrix",
    "rvku_modelMatrixInverse",        "rvku_modelMatrixInverseTranspose",
    "rvku_modelViewMatrix",           "rvku_modelViewMatrixInverse",
    "rvku_modelViewProjectionMatrix", "rvku_normalMatrix",
    "rvku_viewportWidth",             "rvku_viewportHeight",
    "rvku_pixelHeightAtUnitDistance"};

const int FIXED_UNIFORM_COUNT = static_cast<int>(sizeof(FIXED_UNIFORM_NAMES) / sizeof(FIXED_UNIFORM_NAMES[0]));

// Multiplies by 31 and adds each character, wrapping modulo 2^32; "ab" gives 97 * 31 + 98 = 3105.
// Going through signed char makes bytes above 127 add a negative amount, so the result doesn't
// depend on whether plain char is signed on the platform.
std::uint32_t nameHash(const String& name)
{
    std::uint32_t hash = 0;
    const CharArray text = name.toAscii();
    for (size_t i = 0; i < text.size(); ++i)
    {
        hash = hash * 31u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
    }
    return hash;
}

}  // namespace

ShaderProgram::ShaderProgram(const String& programName)
    : m_programName(programName), m_programNameHash(nameHash(programName)), m_needsLinking(true)
{
}

ShaderProgram::~ShaderProgram()
{
    RVK_ASSERT_IN_DESTRUCTOR(OglRc::isSafeToRelease(m_oglRcProgram.p()));
}

void ShaderProgram::setProgramName(const String& programName)
{
    m_programName = programName;
    m_programNameHash = nameHash(programName);
}

// Without a name of its own, the program is described by its shaders: "a" and "b" give "a # b".
// The stored hash doesn't follow this fallback; it is computed from the assigned name.
String ShaderProgram::programName() const
{
    if (!m_programName.isEmpty()) return m_programName;
    String name;
    for (size_t i = 0; i < m_shaders.size(); ++i)
    {
        if (i > 0) name += " # ";
        name += m_shaders[i]->shaderName();
    }
    return name;
}

std::uint32_t ShaderProgram::programNameHash(const ShaderProgram* program)
{
    return program ? program->m_programNameHash : 0;
}

void ShaderProgram::addShader(Shader* shader)
{
    RVK_ASSERT(shader);
    m_shaders.push_back(ref<Shader>(shader));
    // The tick list runs parallel to the shader list, one entry per shader. The value -1 means not
    // linked yet, and needsRelink relies on both lists having equal size.
    m_linkedShaderVersionTicks.push_back(-1);
    m_needsLinking = true;
}

unsigned int ShaderProgram::shaderCount() const
{
    return static_cast<unsigned int>(m_shaders.size());
}

Shader* ShaderProgram::shader(unsigned int index)
{
    RVK_ASSERT(index < shaderCount());
    return m_shaders[index].p();
}

bool ShaderProgram::supportedOpenGL(OpenGLContext* oglContext)
{
    return oglContext->capabilities()->supportsOpenGL2();
}

void ShaderProgram::logError(OpenGLContext* oglContext, const String& message) const
{
    Logger* logger = oglContext->group() ? oglContext->group()->logger() : nullptr;
    if (logger && logger->isErrorEnabled()) logger->error(message, RVK_CODE_LOCATION);
}

bool ShaderProgram::createProgram(OpenGLContext* oglContext)
{
    RVK_ASSERT(ShaderProgram::supportedOpenGL(oglContext));
    if (programOglId() != 0) return true;

    RVK_ASSERT(OglRc::isSafeToRelease(m_oglRcProgram.p()));
    m_oglRcProgram = oglContext->resourceManager()->createOglRcProgram(oglContext);
    if (m_oglRcProgram.isNull())
    {
        checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
        return false;
    }
    // A fresh GL program has nothing attached or linked, so whatever state was known before no
    // longer applies.
    m_needsLinking = true;
    return true;
}

// Compares each shader's current tick with the one recorded at link time. If a shader was linked
// at tick 0 and has since been recompiled to 1, the program is stale. A tick of -1 also forces a
// relink, since that shader has no compiled object at present.
bool ShaderProgram::needsRelink() const
{
    if (m_needsLinking) return true;
    const unsigned int numShaders = shaderCount();
    RVK_ASSERT(numShaders == static_cast<uint>(m_linkedShaderVersionTicks.size()));
    for (unsigned int i = 0; i < numShaders; ++i)
    {
        const int tick = m_shaders[i]->versionTick();
        if (tick == -1 || tick != m_linkedShaderVersionTicks[i]) return true;
    }
    return false;
}

bool ShaderProgram::linkProgram(OpenGLContext* oglContext)
{
    RVK_ASSERT(ShaderProgram::supportedOpenGL(oglContext));

    if (programOglId() != 0 && !needsRelink()) return true;

    // Relinking starts from a new program object, so shaders attached to the old one can't linger.
    // On any failure below, m_needsLinking stays true and the next call starts over from here.
    deleteProgram(oglContext);
    if (!createProgram(oglContext))
    {
        logError(oglContext, String("Unable to create program '%1'").arg(programName()));
        return false;
    }

    const unsigned int numShaders = shaderCount();
    RVK_ASSERT(numShaders == static_cast<uint>(m_linkedShaderVersionTicks.size()));

    OpenGLFunctions* gl = oglContext->functions();
    const GLuint programId = programOglId();
    for (unsigned int i = 0; i < numShaders; ++i)
    {
        Shader* shader = m_shaders[i].p();
        // Returns at once for a shader that is already compiled, so one shared with another
        // program isn't built twice.
        if (!shader->compile(oglContext))
        {
            logError(oglContext, String("Error compiling shader '%1' attached to program '%2'")
                                     .arg(shader->shaderName())
                                     .arg(programName()));
            return false;
        }
        RVK_ASSERT(shader->shaderOglId() != 0);
        gl->attachShader(programId, shader->shaderOglId());
        checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
        // Recorded after compile, which may have advanced the tick. Should the link then fail,
        // these values do no harm because m_needsLinking still forces a relink.
        m_linkedShaderVersionTicks[i] = shader->versionTick();
    }

    // Attribute bindings take effect at the next link, so they must be made before linkProgram is
    // called on GL.
    bindFixedAttributes(oglContext);

    gl->linkProgram(programId);
    GLint status = 0;
    gl->getProgramiv(programId, GL_LINK_STATUS, &status);
    if (status != GL_TRUE)
    {
        logError(oglContext, String("Error linking shader program '%1', GLSL details:\n%2")
                                 .arg(programName())
                                 .arg(programInfoLog(oglContext)));
        return false;
    }

    m_needsLinking = false;
    // Uniform locations exist only once a program has linked, and they may change with each link,
    // so they are gathered anew here.
    discoverActiveUniforms(oglContext);
    return true;
}

bool ShaderProgram::useProgram(OpenGLContext* oglContext) const
{
    RVK_ASSERT(ShaderProgram::supportedOpenGL(oglContext));
    // Tests the flag alone and not the shader ticks, so a recompiled shader is picked up by the
    // next linkProgram call rather than here.
    if (m_needsLinking) return false;

    RVK_ASSERT(OglRc::safeOglId(m_oglRcProgram.p()) != 0);
    // GL errors stay pending until read. Draining them first ensures that an error found below
    // comes from this call and not from earlier work.
    clearOpenGLErrors(oglContext);
    oglContext->functions()->useProgram(programOglId());
    return !testAndReportOpenGLError(oglContext, "Use shader program", RVK_CODE_LOCATION);
}

void ShaderProgram::useNoProgram(OpenGLContext* oglContext)
{
    RVK_ASSERT(ShaderProgram::supportedOpenGL(oglContext));
    oglContext->functions()->useProgram(0);
}

bool ShaderProgram::isProgramUsed(OpenGLContext* oglContext) const
{
    GLint current = 0;
    oglContext->functions()->getIntegerv(GL_CURRENT_PROGRAM, &current);
    // Zero means no program is in use. Without this test, a program that has no GL object, whose
    // id is also 0, would count as the current one.
    if (current == 0) return false;
    return static_cast<unsigned int>(current) == programOglId();
}

// GL validates against its current state, so the answer holds for the moment of the call and is
// most useful just before drawing.
bool ShaderProgram::validateProgram(OpenGLContext* oglContext) const
{
    const GLuint id = programOglId();
    if (id == 0) return false;

    OpenGLFunctions* gl = oglContext->functions();
    gl->validateProgram(id);
    GLint status = 0;
    gl->getProgramiv(id, GL_VALIDATE_STATUS, &status);
    if (status == GL_TRUE) return true;

    logError(oglContext, programInfoLog(oglContext));
    return false;
}

void ShaderProgram::deleteProgram(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    if (m_oglRcProgram.notNull())
    {
        m_oglRcProgram->deleteResource(oglContext);
        checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
        RVK_ASSERT(OglRc::isSafeToRelease(m_oglRcProgram.p()));
        m_oglRcProgram = nullptr;
        for (int& tick : m_linkedShaderVersionTicks) tick = -1;
        m_needsLinking = true;
    }
    // Holds even when there was nothing to delete, because the flag is cleared only after a
    // successful link, which requires an existing program object.
    RVK_ASSERT(m_needsLinking);
}

unsigned int ShaderProgram::programOglId() const
{
    return OglRc::safeOglId(m_oglRcProgram.p());
}

String ShaderProgram::programInfoLog(OpenGLContext* oglContext) const
{
    const GLuint id = programOglId();
    if (id == 0) return String("Program object not created.");

    OpenGLFunctions* gl = oglContext->functions();
    if (!gl->isProgram(id)) return String("Program object identifier does not correspond to a shader program object.");

    return glslInfoLog(gl, id, true);
}

// Searches the tables filled at link time and doesn't ask GL. Arrays are found by their bare name.
// The result is -1 for a name that isn't active, which includes uniforms the GLSL compiler dropped
// as unused.
int ShaderProgram::uniformLocation(const char* name) const
{
    auto found = m_uniformNameLocations.find(name);
    if (found != m_uniformNameLocations.end()) return found->second;
    found = m_fixedUniformNameLocations.find(name);
    if (found != m_fixedUniformNameLocations.end()) return found->second;
    return -1;
}

int ShaderProgram::attributeLocation(OpenGLContext* oglContext, const char* name) const
{
    const GLuint id = programOglId();
    if (id == 0) return -1;
    return oglContext->functions()->getAttribLocation(id, name);
}

// Gives the named attributes the same slots in each program, so vertex data set up for these slots
// works whichever program is in use. Names that a shader doesn't declare are ignored by GL.
void ShaderProgram::bindFixedAttributes(OpenGLContext* oglContext)
{
    const GLuint id = OglRc::safeOglId(m_oglRcProgram.p());
    RVK_ASSERT(OglRc::safeOglId(m_oglRcProgram.p()) != 0);
    OpenGLFunctions* gl = oglContext->functions();
    gl->bindAttribLocation(id, 0, "rvka_vertex");
    gl->bindAttribLocation(id, 2, "rvka_normal");
    gl->bindAttribLocation(id, 3, "rvka_color");
    gl->bindAttribLocation(id, 8, "rvka_texCoord");
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
}

void ShaderProgram::discoverActiveUniforms(OpenGLContext* oglContext)
{
    // Cleared before the early return below, so a program without active uniforms doesn't keep
    // locations from its previous link. Applied locations go too, as their numbers may now mean
    // other uniforms.
    m_fixedUniformLocations.clear();
    m_fixedUniformNameLocations.clear();
    m_uniformNameLocations.clear();
    m_appliedUniformLocations.clear();

    OpenGLFunctions* gl = oglContext->functions();
    const GLuint id = programOglId();
    GLint activeUniforms = 0;
    GLint maxLength = 0;
    gl->getProgramiv(id, GL_ACTIVE_UNIFORMS, &activeUniforms);
    gl->getProgramiv(id, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    if (activeUniforms < 1 || maxLength < 1) return;

    for (GLint index = 0; index < activeUniforms; ++index)
    {
        // The maximum length counts the terminator, whereas the length returned by
        // getActiveUniform doesn't, so the string is built from exactly that many characters.
        std::vector<GLchar> buffer(static_cast<size_t>(maxLength), 0);
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl->getActiveUniform(id, static_cast<GLuint>(index), maxLength, &length, &size, &type, buffer.data());
        checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
        if (length <= 0) continue;

        // Arrays are reported with a subscript; they are known by their bare name.
        std::string name(buffer.data(), static_cast<size_t>(length));
        // For example, "u_clipPlaneEnabled[0]" becomes "u_clipPlaneEnabled", which is the name
        // callers pass when setting the whole array. GL resolves the bare name to the location of
        // the first element.
        const size_t bracket = name.find('[');
        if (bracket != std::string::npos) name.erase(bracket);

        const GLint location = gl->getUniformLocation(id, name.c_str());
        checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);

        FixedUniform fixedUniform;
        if (fixedUniformFromName(name.c_str(), &fixedUniform))
        {
            // Fixed uniforms are kept twice: by enum for applyFixedUniforms to walk, and by name
            // for uniformLocation and the report of unset uniforms.
            m_fixedUniformLocations[fixedUniform] = location;
            m_fixedUniformNameLocations[name] = location;
        }
        else
        {
            m_uniformNameLocations[name] = location;
        }
    }
}

// Needs an exact, case-sensitive match; on failure the output parameter is left untouched.
bool ShaderProgram::fixedUniformFromName(const char* uniformName, FixedUniform* fixedUniform)
{
    RVK_ASSERT(uniformName);
    RVK_ASSERT(fixedUniform);
    for (int i = 0; i < FIXED_UNIFORM_COUNT; ++i)
    {
        if (std::strcmp(uniformName, FIXED_UNIFORM_NAMES[i]) == 0)
        {
            *fixedUniform = static_cast<FixedUniform>(i);
            return true;
        }
    }
    return false;
}

const char* ShaderProgram::fixedUniformName(FixedUniform fixedUniform)
{
    const int index = static_cast<int>(fixedUniform);
    RVK_ASSERT_MSG(index >= 0 && index < FIXED_UNIFORM_COUNT, "Unhandled fixed uniform");
    return FIXED_UNIFORM_NAMES[index];
}

// Writes to whichever program GL has in use, so useProgram must come first. The value count is
// passed as the element count, so a single value and an array take the same path. Matrices are
// sent untransposed, meaning their data must already be column-major.
void ShaderProgram::applyUniformToLocation(OpenGLContext* oglContext, int location, const Uniform& uniform)
{
    RVK_ASSERT(location >= 0);
    const int valCount = uniform.valueCount();
    RVK_ASSERT_MSG(valCount > 0, "No data set for uniform");

    OpenGLFunctions* gl = oglContext->functions();
    switch (uniform.type())
    {
        case Uniform::INT: gl->uniform1iv(location, valCount, uniform.intPtr()); break;
        case Uniform::FLOAT: gl->uniform1fv(location, valCount, uniform.floatPtr()); break;
        case Uniform::FLOAT_VEC2: gl->uniform2fv(location, valCount, uniform.floatPtr()); break;
        case Uniform::FLOAT_VEC3: gl->uniform3fv(location, valCount, uniform.floatPtr()); break;
        case Uniform::FLOAT_VEC4: gl->uniform4fv(location, valCount, uniform.floatPtr()); break;
        case Uniform::FLOAT_MAT4: gl->uniformMatrix4fv(location, valCount, GL_FALSE, uniform.floatPtr()); break;
        default: RVK_FAIL_MSG("Unhandled type");
    }
}

void ShaderProgram::applyFixedUniforms(OpenGLContext* oglContext, const MatrixState& matrixState)
{
    OpenGLFunctions* gl = oglContext->functions();
    // Walks just the fixed uniforms found active at link time, so matrices the shaders don't use
    // are neither fetched nor uploaded.
    for (const auto& entry : m_fixedUniformLocations)
    {
        const int location = entry.second;
        RVK_ASSERT(location >= 0);
        switch (entry.first)
        {
            case PROJECTION_MATRIX: gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.projectionMatrix().ptr()); break;
            case VIEW_MATRIX: gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.viewMatrix().ptr()); break;
            case VIEW_MATRIX_INVERSE: gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.viewMatrixInverse().ptr()); break;
            case MODEL_MATRIX: gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.modelMatrix().ptr()); break;
            case MODEL_MATRIX_INVERSE: gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.modelMatrixInverse().ptr()); break;
            case MODEL_MATRIX_INVERSE_TRANSPOSE:
                gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.modelMatrixInverseTranspose().ptr());
                break;
            case MODEL_VIEW_MATRIX: gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.modelViewMatrix().ptr()); break;
            case MODEL_VIEW_MATRIX_INVERSE:
                gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.modelViewMatrixInverse().ptr());
                break;
            case MODEL_VIEW_PROJECTION_MATRIX:
                gl->uniformMatrix4fv(location, 1, GL_FALSE, matrixState.modelViewProjectionMatrix().ptr());
                break;
            case NORMAL_MATRIX: gl->uniformMatrix3fv(location, 1, GL_FALSE, matrixState.normalMatrix().ptr()); break;
            // Sent with an integer call, so the shader must declare the viewport uniforms as int;
            // GL rejects integer calls on a float uniform.
            case VIEWPORT_WIDTH: gl->uniform1i(location, static_cast<GLint>(matrixState.viewportSize().x())); break;
            case VIEWPORT_HEIGHT: gl->uniform1i(location, static_cast<GLint>(matrixState.viewportSize().y())); break;
            case PIXEL_HEIGHT_AT_UNIT_DISTANCE: gl->uniform1f(location, matrixState.pixelHeightAtUnitDistance()); break;
            default: RVK_FAIL_MSG("Unhandled fixed uniform");
        }
        m_appliedUniformLocations.insert(location);
        checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
    }
}

bool ShaderProgram::applyUniform(OpenGLContext* oglContext, const Uniform& uniform)
{
    const int location = uniformLocation(uniform.name());
    if (location == -1)
    {
        logError(oglContext, String("In program '%1', error applying uniform: %2").arg(programName()).arg(String(uniform.name())));
        return false;
    }
    applyUniformToLocation(oglContext, location, uniform);
    m_appliedUniformLocations.insert(location);
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
    return true;
}

bool ShaderProgram::applyUniforms(OpenGLContext* oglContext, const UniformSet& uniformSet)
{
    bool allApplied = true;
    for (size_t i = 0; i < uniformSet.count(); ++i)
    {
        // Carries on after a failure, so each missing name gets its own log entry and the
        // remaining uniforms still reach the shader.
        if (!applyUniform(oglContext, *uniformSet.uniform(i))) allApplied = false;
    }
    return allApplied;
}

void ShaderProgram::applyActiveUniformsOnly(OpenGLContext* oglContext, const UniformSet& uniformSet)
{
    for (size_t i = 0; i < uniformSet.count(); ++i)
    {
        const Uniform* uniform = uniformSet.uniform(i);
        const int location = uniformLocation(uniform->name());
        // Unlike applyUniform, skips inactive names without logging, which suits one shared set
        // applied to programs that each use a part of it.
        if (location == -1) continue;
        applyUniformToLocation(oglContext, location, *uniform);
        m_appliedUniformLocations.insert(location);
    }
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
}

void ShaderProgram::setDefaultUniform(Uniform* uniform)
{
    RVK_ASSERT(uniform);
    if (m_defaultUniformSet.isNull()) m_defaultUniformSet = new UniformSet;
    m_defaultUniformSet->setUniform(uniform);
}

bool ShaderProgram::applyDefaultUniforms(OpenGLContext* oglContext)
{
    // Having no defaults counts as success; once some are set, each must be active in the program
    // for the result to be true.
    if (m_defaultUniformSet.isNull()) return true;
    return applyUniforms(oglContext, *m_defaultUniformSet);
}

// Starts with a plane count of 0 while still giving the plane, discard and enable uniforms defined
// values. The enable array holds twelve ones. These are ordinary defaults, so applyDefaultUniforms
// logs an error and returns false if the linked shaders don't use them.
void ShaderProgram::setDefaultClipPlaneUniforms()
{
    setDefaultUniform(new UniformInt("u_clipPlaneCount", 0));
    setDefaultUniform(new UniformFloat("u_ecClipPlanes", Vector4<float>(0.0f, 0.0f, 1.0f, 0.0f)));
    setDefaultUniform(new UniformInt("u_numPlanesRequiredForDiscard", 1));
    ref<UniformInt> enabled = new UniformInt("u_clipPlaneEnabled");
    Array<int> ones(12);
    ones.setAll(1);
    enabled->setArray(ones);
    setDefaultUniform(enabled.p());
}

// Applied locations otherwise accumulate until the next link, so a value set for an earlier draw
// would hide one forgotten in a later draw.
void ShaderProgram::clearUniformApplyTracking()
{
    m_appliedUniformLocations.clear();
}

// Silences the unset report for one non-fixed uniform. The name must be the bare one, without a
// subscript, and the exemption survives relinking.
void ShaderProgram::disableUniformTrackingForUniform(const char* name)
{
    m_untrackedUniformNames.insert(name);
}

void ShaderProgram::checkReportAllUniformsApplied(OpenGLContext* oglContext) const
{
    // Applied locations come from these two tables and are stored once each, so equal counts mean
    // nothing is missing: 2 fixed plus 3 others against 5 applied returns here. Untracked uniforms
    // still count, so leaving one unset leads into the loops, where it is skipped.
    if (m_fixedUniformNameLocations.size() + m_uniformNameLocations.size() == m_appliedUniformLocations.size()) return;

    for (const auto& entry : m_uniformNameLocations)
    {
        if (m_appliedUniformLocations.count(entry.second) != 0) continue;
        if (m_untrackedUniformNames.count(entry.first) != 0) continue;
        logError(oglContext, String("In program '%1', uniform not set: %2").arg(programName()).arg(String(entry.first.c_str())));
    }
    for (const auto& entry : m_fixedUniformNameLocations)
    {
        if (m_appliedUniformLocations.count(entry.second) != 0) continue;
        logError(oglContext,
                 String("In program '%1', fixed uniform not set: %2").arg(programName()).arg(String(entry.first.c_str())));
    }
}

}  // namespace rvk
