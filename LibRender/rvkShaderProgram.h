/*
 * Declares the program object that carries a set of shaders from linking to drawing. Shaders are
 * added first, linkProgram turns them into an OpenGL program, and useProgram makes it current
 * before uniform values are applied, since OpenGL sets uniforms on the program in use. The
 * location maps and the record of applied locations belong to one link, because OpenGL may hand
 * out other locations the next time. Fixed uniforms are fed from a matrix state, the remaining
 * ones from uniform sets or the default set.
 */
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "rvkObject.h"
#include "rvkOglRc.h"
#include "rvkString.h"

namespace rvk {

class MatrixState;
class OpenGLContext;
class Shader;
class Uniform;
class UniformSet;

// A GLSL program: its shaders, linked on demand in a context, the locations of its active
// uniforms, and which of them were given a value since the last link.
class ShaderProgram : public Object
{
public:
    // The numbers run from 0 to 12 and are the keys of m_fixedUniformLocations. A std::map
    // iterates by key, so moving an enumerator also changes the order in which a walk over that
    // map meets the uniforms.
    enum FixedUniform
    {
        PROJECTION_MATRIX = 0,
        VIEW_MATRIX,
        VIEW_MATRIX_INVERSE,
        MODEL_MATRIX,
        MODEL_MATRIX_INVERSE,
        MODEL_MATRIX_INVERSE_TRANSPOSE,
        MODEL_VIEW_MATRIX,
        MODEL_VIEW_MATRIX_INVERSE,
        MODEL_VIEW_PROJECTION_MATRIX,
        NORMAL_MATRIX,
        VIEWPORT_WIDTH,
        VIEWPORT_HEIGHT,
        PIXEL_HEIGHT_AT_UNIT_DISTANCE
    };

    explicit ShaderProgram(const String& programName);
    ~ShaderProgram() override;

    void setProgramName(const String& programName);
    String programName() const;
    static std::uint32_t programNameHash(const ShaderProgram* program);

    void addShader(Shader* shader);
    unsigned int shaderCount() const;
    Shader* shader(unsigned int index);

    static bool supportedOpenGL(OpenGLContext* oglContext);
    bool linkProgram(OpenGLContext* oglContext);
    bool useProgram(OpenGLContext* oglContext) const;
    static void useNoProgram(OpenGLContext* oglContext);
    bool isProgramUsed(OpenGLContext* oglContext) const;
    bool validateProgram(OpenGLContext* oglContext) const;
    void deleteProgram(OpenGLContext* oglContext);
    unsigned int programOglId() const;
    String programInfoLog(OpenGLContext* oglContext) const;

    int uniformLocation(const char* name) const;
    int attributeLocation(OpenGLContext* oglContext, const char* name) const;

    // The active fixed uniforms from the matrix state, in the order of their numbers.
    void applyFixedUniforms(OpenGLContext* oglContext, const MatrixState& matrixState);
    bool applyUniform(OpenGLContext* oglContext, const Uniform& uniform);
    bool applyUniforms(OpenGLContext* oglContext, const UniformSet& uniformSet);
    void applyActiveUniformsOnly(OpenGLContext* oglContext, const UniformSet& uniformSet);
    void setDefaultUniform(Uniform* uniform);
    bool applyDefaultUniforms(OpenGLContext* oglContext);
    void setDefaultClipPlaneUniforms();

    void clearUniformApplyTracking();
    void disableUniformTrackingForUniform(const char* name);
    // Another name for disableUniformTrackingForUniform, with no behaviour of its own.
    void addUncheckedUniform(const char* name) { disableUniformTrackingForUniform(name); }
    void checkReportAllUniformsApplied(OpenGLContext* oglContext) const;

    static bool fixedUniformFromName(const char* uniformName, FixedUniform* fixedUniform);
    static const char* fixedUniformName(FixedUniform fixedUniform);

    // The locations of the active fixed uniforms, by their number.
    const std::map<FixedUniform, int>& fixedUniformLocations() const { return m_fixedUniformLocations; }

private:
    bool createProgram(OpenGLContext* oglContext);
    bool needsRelink() const;
    void bindFixedAttributes(OpenGLContext* oglContext);
    void discoverActiveUniforms(OpenGLContext* oglContext);
    void applyUniformToLocation(OpenGLContext* oglContext, int location, const Uniform& uniform);
    void logError(OpenGLContext* oglContext, const String& message) const;

    String m_programName;
    std::uint32_t m_programNameHash;
    ref<OglRcProgram> m_oglRcProgram;
    std::vector<ref<Shader>> m_shaders;
    std::vector<int> m_linkedShaderVersionTicks;
    bool m_needsLinking;
    ref<UniformSet> m_defaultUniformSet;
    // Keyed by number for the fixed uniforms, while the two maps below are keyed by the name used
    // in GLSL. A location is an index into one linked program, so entries from an earlier link
    // mean nothing after a relink.
    std::map<FixedUniform, int> m_fixedUniformLocations;
    std::map<std::string, int> m_fixedUniformNameLocations;
    std::map<std::string, int> m_uniformNameLocations;
    // A set, so applying the same location several times leaves one entry.
    std::set<int> m_appliedUniformLocations;
    // Holds names rather than locations, so an entry keeps its meaning when a relink moves the
    // uniform to another location.
    std::set<std::string> m_untrackedUniformNames;
};

}  // namespace rvk
