#pragma once

#include "rvkObject.h"
#include "rvkOglRc.h"
#include "rvkString.h"

namespace rvk {

class OpenGLContext;
class OpenGLFunctions;

// The info log of a shader or program object that exists; empty when GL has none.
String glslInfoLog(OpenGLFunctions* gl, unsigned int oglId, bool ofProgram);

// One GLSL stage: its source and, once compiled in a context, its GL shader object.
class Shader : public Object
{
public:
    enum ShaderType
    {
        VERTEX_SHADER = 0,
        FRAGMENT_SHADER = 1,
        GEOMETRY_SHADER = 2
    };

    Shader(ShaderType shaderType, const String& shaderName);
    Shader(ShaderType shaderType, const String& shaderName, const String& source);
    ~Shader() override;

    ShaderType shaderType() const { return m_shaderType; }
    String shaderName() const { return m_shaderName; }
    const String& source() const { return m_source; }
    unsigned int shaderOglId() const;
    int versionTick() const;

    bool compile(OpenGLContext* oglContext);
    void deleteShader(OpenGLContext* oglContext);
    String shaderInfoLog(OpenGLContext* oglContext) const;

private:
    ShaderType m_shaderType;
    String m_shaderName;
    String m_source;
    bool m_isCompiled;
    int m_versionTick;
    ref<OglRcShader> m_oglRcShader;
};

}  // namespace rvk
