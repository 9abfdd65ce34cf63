/*
 * Callers add snippets, singly or through a setup preset, and then call generate. The add calls
 * build up the stage lists in order, while the two normal switches are merely remembered until
 * generate reads them, so their place in the sequence does not matter.
 */
#pragma once

#include <vector>

#include "rvkObject.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkShaderSourceRepository.h"
#include "rvkString.h"

namespace rvk {

class ShaderProgram;
class ShaderSourceProvider;

// Collects snippets per stage and assembles them into an unlinked shader program: one version
// line per stage, optional defines, each declaration once, snippets in the order added.
class ShaderProgramGenerator
{
public:
    typedef ShaderSourceRepository::ShaderIdent ShaderIdent;

    ShaderProgramGenerator(const String& programName, ShaderSourceProvider* sourceProvider,
                           const OpenGLCapabilities& capabilities);

    // Helpers have to be added before the snippet whose main calls them.
    void addVertexCode(ShaderIdent ident);
    void addFragmentCode(ShaderIdent ident);
    void addGeometryCode(ShaderIdent ident);
    void addVertexCode(const String& code);
    void addFragmentCode(const String& code);
    void addVertexCodeFromFile(const String& shaderName);
    void addFragmentCodeFromFile(const String& shaderName);

    void setupHeadlightColor();
    void setupHeadlightColorWithClipping();
    void setupHeadlightTexture();

    void setFlatNormalInterpolation();
    void setFragmentComputedFlatNormals();

    ref<ShaderProgram> generate();

private:
    // Not owned, and not kept alive by this class.
    ShaderSourceProvider* m_sourceProvider;
    String m_programName;
    OpenGLCapabilities m_capabilities;
    // Runs parallel to m_vertexCodeNames: entry i there labels entry i here. The fragment and
    // geometry lists are paired the same way.
    std::vector<String> m_vertexCodes;
    std::vector<String> m_fragmentCodes;
    std::vector<String> m_geometryCodes;
    std::vector<String> m_vertexCodeNames;
    std::vector<String> m_fragmentCodeNames;
    std::vector<String> m_geometryCodeNames;
    bool m_flatNormalInterpolation;
    bool m_fragmentComputedFlatNormals;
};

}  // namespace rvk
