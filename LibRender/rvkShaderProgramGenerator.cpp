/*
 * Builds shader programs by joining GLSL snippets into one source text per stage. The add methods
 * append a text and its label to the lists of a stage, and generate hands those lists to one
 * combiner per stage. The combiner writes a single version line, then the defines and extension
 * lines, then the snippets in the order they were added, leaving out version lines and repeated
 * declarations. That order matters, because GLSL needs a function or macro to appear before the
 * code that uses it. Vertex and fragment stages share one version number, the higher of the two.
 */
#include "rvkShaderProgramGenerator.h"

#include <set>

#include "rvkShader.h"
#include "rvkShaderProgram.h"
#include "rvkShaderSourceProvider.h"

namespace rvk {

namespace {

// Combines the snippets of one stage into one source.
class ShaderSourceCombiner
{
public:
    // Keeps pointers to the caller's lists and copies nothing, so both lists must outlive the
    // combiner. They must also have equal length, as combine reads the name at the index of each
    // code.
    ShaderSourceCombiner(const std::vector<String>* codes, const std::vector<String>* names)
        : m_codes(codes), m_names(names), m_fileBanners(true), m_version(0), m_openGLES(false)
    {
    }

    // The banners are plain GLSL comments, so switching them off changes the readability of the
    // source but not its meaning.
    void setFileBanners(bool enable) { m_fileBanners = enable; }
    void setVersion(int version) { m_version = version; }
    void setOpenGLES(bool openGLES) { m_openGLES = openGLES; }
    void addExtraLine(const String& line) { m_extraLines.push_back(line); }

    // The largest version found on the first line of a snippet, or 0 when no snippet opens with
    // one. Snippets of 120, 330 and 120 give 330.
    int highestVersion() const
    {
        int version = 0;
        for (const String& code : *m_codes)
        {
            const int v = firstLineVersion(code);
            if (v > version) version = v;
        }
        return version;
    }

    // Emits the head of the source before any snippet: GLSL wants the version line ahead of
    // everything but comments and blank space, and extension lines ahead of ordinary code. The
    // lists are left untouched, so calling it twice gives the same text.
    String combine() const
    {
        // A version set from outside wins; 0 means none was set, and the snippets decide. If they
        // name none either, no version line is written and the GLSL compiler falls back to its
        // default language version.
        const int version = m_version != 0 ? m_version : highestVersion();
        String source;
        if (version != 0) source += String("#version %1\n\n").arg(version);
        if (m_openGLES) source += "#define RVK_GLSL_OPENGL_ES\n";
        for (const String& line : m_extraLines) source += line + "\n";

        // Shared by the whole stage, not restarted per snippet, so that two snippets may both
        // declare a uniform they need, as calcShadowCoord and vs_Standard do with
        // rvku_modelViewMatrix.
        std::set<String> declarations;
        for (size_t i = 0; i < m_codes->size(); ++i)
        {
            if (m_fileBanners)
            {
                source += String("\n//") + String(std::string(105, '=')) + "\n//\n";
                source += String("// File: %1\n//").arg((*m_names)[i]) + String(std::string(37, '-')) + "\n\n";
            }
            for (const String& line : (*m_codes)[i].split("\n"))
            {
                // The version already stands at the top, and a second version line further down
                // would not compile. The test looks anywhere in the line, so a comment that
                // mentions the directive is dropped as well.
                if (line.find("#version") != String::npos) continue;
                if (isDeclarationLine(line))
                {
                    const String simplified = line.simplified();
                    // The first occurrence stays and later ones are skipped. Lines are compared as
                    // text: "uniform vec4 u_color;" and "uniform vec3 u_color;" differ, so both
                    // remain. The comparison takes no account of surrounding #ifdef branches.
                    if (!declarations.insert(simplified).second) continue;
                }
                source += line + "\n";
            }
        }
        return source;
    }

    // Reads the number from a first line such as "#version 330", giving 330. Anything after the
    // number, such as a profile word, is ignored and does not reach the combined source.
    static int firstLineVersion(const String& text)
    {
        const size_t lineEnd = text.find("\n");
        // A text without a line feed counts as having no version, which also covers the empty
        // text.
        if (lineEnd == String::npos) return 0;
        const std::vector<String> pieces = text.subString(0, lineEnd).split(" ");
        if (pieces.empty() || pieces[0] != String("#version")) return 0;
        if (pieces.size() < 2) return 0;
        return pieces[1].toInt(0);
    }

    // True when the first word of the line, after leading blanks, is one of the three storage
    // words below. Lines that start with "in", "out", "flat" or "const" do not qualify, so repeats
    // of those are kept.
    static bool isDeclarationLine(const String& line)
    {
        if (line.isEmpty()) return false;
        const String text = line.trimmedLeft();
        size_t wordEnd = String::npos;
        for (size_t i = 0; i < text.size(); ++i)
        {
            const char16_t c = text[i];
            if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r')
            {
                wordEnd = i;
                break;
            }
        }
        // The word has to be followed by white space. A line consisting of one word alone is
        // therefore no declaration.
        if (wordEnd == String::npos || wordEnd == 0) return false;
        const String word = text.subString(0, wordEnd);
        return word == String("uniform") || word == String("attribute") || word == String("varying");
    }

private:
    const std::vector<String>* m_codes;
    const std::vector<String>* m_names;
    bool m_fileBanners;
    int m_version;
    bool m_openGLES;
    std::vector<String> m_extraLines;
};

}  // namespace

// The provider is kept as a plain pointer and is used by the add methods, so it must stay alive
// while snippets are being added. The capabilities decide which version line repository snippets
// get.
ShaderProgramGenerator::ShaderProgramGenerator(const String& programName, ShaderSourceProvider* sourceProvider,
                                               const OpenGLCapabilities& capabilities)
    : m_sourceProvider(sourceProvider),
      m_programName(programName),
      m_capabilities(capabilities),
      m_flatNormalInterpolation(false),
      m_fragmentComputedFlatNormals(false)
{
    RVK_ASSERT(sourceProvider);
}

// The text is fetched now, with its version line already in front, so a later change of the
// provider's repository does not affect it. Code and name are pushed together to keep the two
// lists in step.
void ShaderProgramGenerator::addVertexCode(ShaderIdent ident)
{
    m_vertexCodes.push_back(m_sourceProvider->sourceFromRepository(ident, m_capabilities));
    m_vertexCodeNames.push_back(String(ShaderSourceRepository::shaderIdentString(ident)));
}

void ShaderProgramGenerator::addFragmentCode(ShaderIdent ident)
{
    m_fragmentCodes.push_back(m_sourceProvider->sourceFromRepository(ident, m_capabilities));
    m_fragmentCodeNames.push_back(String(ShaderSourceRepository::shaderIdentString(ident)));
}

void ShaderProgramGenerator::addGeometryCode(ShaderIdent ident)
{
    m_geometryCodes.push_back(m_sourceProvider->sourceFromRepository(ident, m_capabilities));
    m_geometryCodeNames.push_back(String(ShaderSourceRepository::shaderIdentString(ident)));
}

// The text is taken as given, with no version line put in front. Without one on its first line it
// contributes 0, and the other snippets set the version.
void ShaderProgramGenerator::addVertexCode(const String& code)
{
    m_vertexCodes.push_back(code);
    m_vertexCodeNames.push_back(String("Vert"));
}

void ShaderProgramGenerator::addFragmentCode(const String& code)
{
    m_fragmentCodes.push_back(code);
    m_fragmentCodeNames.push_back(String("Frag"));
}

// The provider returns an empty string when it finds no such file. The entry is added all the
// same, so the combined source then shows the file's banner with no code under it.
void ShaderProgramGenerator::addVertexCodeFromFile(const String& shaderName)
{
    m_vertexCodes.push_back(m_sourceProvider->sourceFromFile(shaderName));
    m_vertexCodeNames.push_back(shaderName);
}

void ShaderProgramGenerator::addFragmentCodeFromFile(const String& shaderName)
{
    m_fragmentCodes.push_back(m_sourceProvider->sourceFromFile(shaderName));
    m_fragmentCodeNames.push_back(shaderName);
}

// fs_Standard calls srcFragment and lightFragment, which the two snippets before it define, so it
// has to come last. The snippets are appended to whatever was added earlier; a second preset on
// the same generator would define main twice.
void ShaderProgramGenerator::setupHeadlightColor()
{
    addVertexCode(ShaderSourceRepository::vs_Standard);
    addFragmentCode(ShaderSourceRepository::src_Color);
    addFragmentCode(ShaderSourceRepository::light_SimpleHeadlight);
    addFragmentCode(ShaderSourceRepository::fs_Standard);
}

// The clipping helpers go before the main snippets because those test RVK_CALC_CLIP_DISTANCES_IMPL
// and RVK_CHECK_DISCARD_FRAGMENT_IMPL with #ifdef; placed after them, the calls would silently
// disappear. The vertex stage passes on one distance per plane and the fragment stage counts
// negative ones. With two enabled planes at distances -1 and 2 the count is 1, so the fragment is
// discarded if one plane is required and kept if two are.
void ShaderProgramGenerator::setupHeadlightColorWithClipping()
{
    addVertexCode(ShaderSourceRepository::calcClipDistances);
    addVertexCode(ShaderSourceRepository::vs_Standard);
    addFragmentCode(ShaderSourceRepository::checkDiscard_ClipDistances);
    addFragmentCode(ShaderSourceRepository::src_Color);
    addFragmentCode(ShaderSourceRepository::light_SimpleHeadlight);
    addFragmentCode(ShaderSourceRepository::fs_Standard);
}

// Differs from the colour preset in the source of srcFragment alone, which here samples
// u_texture2D at the texture coordinate passed on by vs_Standard.
void ShaderProgramGenerator::setupHeadlightTexture()
{
    addVertexCode(ShaderSourceRepository::vs_Standard);
    addFragmentCode(ShaderSourceRepository::src_Texture);
    addFragmentCode(ShaderSourceRepository::light_SimpleHeadlight);
    addFragmentCode(ShaderSourceRepository::fs_Standard);
}

// Takes effect in generate, so it may be called before or after the snippets are added.
void ShaderProgramGenerator::setFlatNormalInterpolation()
{
    m_flatNormalInterpolation = true;
}

// Makes the fragment stage derive the normal from the position's screen derivatives, so facets
// look flat without help from the vertex normals.
void ShaderProgramGenerator::setFragmentComputedFlatNormals()
{
    m_fragmentComputedFlatNormals = true;
}

// The result is not linked yet; that needs a context. The lists and flags are read but not
// cleared, so a second call yields another program with the same sources.
ref<ShaderProgram> ShaderProgramGenerator::generate()
{
    RVK_ASSERT((m_vertexCodes.size() > 0) && (m_fragmentCodes.size() > 0));

    ShaderSourceCombiner vertexCombiner(&m_vertexCodes, &m_vertexCodeNames);
    ShaderSourceCombiner fragmentCombiner(&m_fragmentCodes, &m_fragmentCodeNames);

    // Both stages are raised to the higher version so that they are compiled as the same language.
    // A vertex snippet of 120 with a fragment snippet of 330 gives "#version 330" in both.
    const int version = std::max(vertexCombiner.highestVersion(), fragmentCombiner.highestVersion());
    vertexCombiner.setVersion(version);
    fragmentCombiner.setVersion(version);
    vertexCombiner.setOpenGLES(m_capabilities.isOpenGLES());
    fragmentCombiner.setOpenGLES(m_capabilities.isOpenGLES());

    // Needed in the fragment stage only, where the derivative functions exist.
    if (m_fragmentComputedFlatNormals)
    {
        fragmentCombiner.addExtraLine(String("#define RVK_FRAGMENT_COMPUTED_FLAT_NORMALS"));
    }
    // Both stages get the define, because they declare v_ecNormal separately and the flat
    // qualifier has to agree between them. The extension supplies "flat varying" for versions
    // below 130; with "require", compilation fails where it is unsupported.
    if (m_flatNormalInterpolation)
    {
        vertexCombiner.addExtraLine(String("#extension GL_EXT_gpu_shader4 : require"));
        vertexCombiner.addExtraLine(String("#define RVK_NORMAL_INTERPOLATION_FLAT"));
        fragmentCombiner.addExtraLine(String("#extension GL_EXT_gpu_shader4 : require"));
        fragmentCombiner.addExtraLine(String("#define RVK_NORMAL_INTERPOLATION_FLAT"));
    }

    ref<ShaderProgram> program = new ShaderProgram(m_programName);
    program->addShader(new Shader(Shader::VERTEX_SHADER, m_programName + "-vert", vertexCombiner.combine()));
    program->addShader(new Shader(Shader::FRAGMENT_SHADER, m_programName + "-frag", fragmentCombiner.combine()));

    if (!m_geometryCodes.empty())
    {
        // No version is set here, so the geometry source uses the highest one among its own
        // snippets, 330 for gs_PassThroughTriangle_v33. The extra lines of the other stages are
        // not added to it.
        ShaderSourceCombiner geometryCombiner(&m_geometryCodes, &m_geometryCodeNames);
        program->addShader(new Shader(Shader::GEOMETRY_SHADER, m_programName + "-geo", geometryCombiner.combine()));
    }
    return program;
}

}  // namespace rvk
