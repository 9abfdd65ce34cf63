/*
 * Checks how GLSL programs are assembled from stored snippets and files, first as text and then on
 * a live OpenGL context. The repository hands out a snippet with a header fitted to the
 * capabilities, the provider passes on snippets from the repository or from disk, and the
 * generator joins them into one source per stage. The plain tests compare that text with exact
 * strings, using capabilities filled in by hand, so they need no context. The closing fixture test
 * compiles and links a table of snippet combinations and demands that the table uses every ident.
 * Most tests share the provider from instance(), while the file test builds its own because it
 * changes search directories and drops the repository.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkShader.h"
#include "rvkShaderProgram.h"
#include "rvkShaderProgramGenerator.h"
#include "rvkShaderSourceProvider.h"
#include "rvkShaderSourceRepository.h"

using namespace rvk;
typedef ShaderSourceRepository R;

namespace {

// The return type copies the characters while the object from toUtf8() is still alive. Returning
// the bare pointer instead could leave the caller with freed memory.
std::string utf8(const String& s)
{
    return s.toUtf8().ptr();
}

// Rebuilds the separator the generator writes above each snippet, starting and ending with a blank
// line. The counts of 105 and 37 characters must match the generator exactly, because callers
// compare whole strings. For a String snippet without an ident the name is "Vert" or "Frag".
std::string banner(const std::string& name)
{
    return "\n//" + std::string(105, '=') + "\n//\n// File: " + name + "\n//" + std::string(37, '-') + "\n\n";
}

// With these values a snippet that has no header of its own is expected to start with "#version
// 120".
OpenGLCapabilities desktop()
{
    OpenGLCapabilities caps;
    caps.configureOpenGLSupport(3, 3, true, false);
    return caps;
}

// With these values snippets are expected to start with "#version 100" and a default float
// precision.
OpenGLCapabilities openGLES()
{
    OpenGLCapabilities caps;
    caps.configureOpenGLSupport(2, 0, false, true);
    return caps;
}

// The index follows the order of the stages in the program: 0 is vertex, 1 is fragment and 2 is
// geometry when there is one.
std::string stageSource(ShaderProgram* program, unsigned int index)
{
    return utf8(program->shader(index)->source());
}

// Snippets are written in the order given, so a helper must come before the code that calls it:
// src_Color defines srcFragment(), which fs_Unlit then uses.
ref<ShaderProgram> generate(const OpenGLCapabilities& caps, std::initializer_list<R::ShaderIdent> vertex,
                            std::initializer_list<R::ShaderIdent> fragment)
{
    ShaderProgramGenerator generator(String("Gen"), ShaderSourceProvider::instance(), caps);
    for (R::ShaderIdent ident : vertex) generator.addVertexCode(ident);
    for (R::ShaderIdent ident : fragment) generator.addFragmentCode(ident);
    return generator.generate();
}

}  // namespace

TEST(ShaderSourceRepository, HeadersAndNames)
{
    ref<ShaderSourceRepository> repository = new ShaderSourceRepository;
    CharArray raw;
    ASSERT_TRUE(repository->rawShaderSource(R::vs_Standard, &raw));
    EXPECT_EQ("#version 120\n" + std::string(raw.ptr()), utf8(repository->shaderSource(R::vs_Standard, desktop())));

    ASSERT_TRUE(repository->rawShaderSource(R::src_TextureMultiSample, &raw));
    // These two snippets bring their own first directive, #version in one and #extension in the
    // other. On desktop both must come back unchanged, without an added "#version 120" line.
    EXPECT_EQ(0u, std::string(raw.ptr()).find("#version 330\n"));
    EXPECT_EQ(raw.ptr(), utf8(repository->shaderSource(R::src_TextureMultiSample, desktop())));
    ASSERT_TRUE(repository->rawShaderSource(R::fs_HighlightStencilBlur_v33, &raw));
    EXPECT_EQ(0u, std::string(raw.ptr()).find("#extension GL_ARB_texture_rectangle : enable\n"));
    EXPECT_EQ(raw.ptr(), utf8(repository->shaderSource(R::fs_HighlightStencilBlur_v33, desktop())));

    // On OpenGL ES the prefix is expected for every ident, including those whose raw text opens
    // with its own directive, and the raw text follows it whole.
    for (int i = 0; i < R::SHADER_IDENT_COUNT; ++i)
    {
        const R::ShaderIdent ident = static_cast<R::ShaderIdent>(i);
        ASSERT_TRUE(repository->rawShaderSource(ident, &raw));
        EXPECT_EQ("#version 100\nprecision highp float;\n" + std::string(raw.ptr()),
                  utf8(repository->shaderSource(ident, openGLES())))
            << R::shaderIdentString(ident);
    }

    EXPECT_STREQ("calcClipDistances", R::shaderIdentString(R::calcClipDistances));
    EXPECT_STREQ("fs_Standard", R::shaderIdentString(R::fs_Standard));
    // The number pins the enum order: 63 is the last valid ident and 64 is one past the end.
    // Adding or moving an ident breaks this line or the two checks after it, which must then be
    // updated together.
    EXPECT_STREQ("gs_PassThroughTriangle_v33", R::shaderIdentString(static_cast<R::ShaderIdent>(63)));
    EXPECT_NE(std::string::npos,
              failureText([] { R::shaderIdentString(static_cast<R::ShaderIdent>(64)); }).find("Unhandled shader ident"));
    EXPECT_NE(std::string::npos,
              failureText([&] { repository->rawShaderSource(static_cast<R::ShaderIdent>(64), &raw); })
                  .find("Unhandled shader source ident"));
}

TEST(ShaderProgramGenerator, CombinesOneVersionLineBannersAndSnippets)
{
    ref<ShaderProgram> program = generate(desktop(), {R::vs_Minimal}, {R::src_Color, R::fs_Unlit});
    ASSERT_EQ(2u, program->shaderCount());
    EXPECT_EQ(String("Gen-vert"), program->shader(0)->shaderName());
    EXPECT_EQ(String("Gen-frag"), program->shader(1)->shaderName());
    EXPECT_EQ(Shader::FRAGMENT_SHADER, program->shader(1)->shaderType());

    // Both snippets leave the repository with their own "#version 120" line, but GLSL allows that
    // directive only once, ahead of all other code. The expected text therefore has one such line
    // at the top and none below the banners.
    const std::string expectedFragment = "#version 120\n\n" + banner("src_Color") +
                                         "uniform vec4 u_color;\n"
                                         "vec4 srcFragment()\n"
                                         "{\n"
                                         "    return u_color;\n"
                                         "}\n" +
                                         banner("fs_Unlit") +
                                         "void main()\n"
                                         "{\n"
                                         "#ifdef RVK_CHECK_DISCARD_FRAGMENT_IMPL\n"
                                         "    checkDiscardFragment();\n"
                                         "#endif\n"
                                         "    gl_FragColor = srcFragment();\n"
                                         "}\n";
    EXPECT_EQ(expectedFragment, stageSource(program.p(), 1));

    const std::string vertex = stageSource(program.p(), 0);
    EXPECT_EQ(0u, vertex.find("#version 120\n\n" + banner("vs_Minimal") + "uniform mat4 rvku_modelViewProjectionMatrix;\n"));
    // The last occurrence sits at position 0, so it is also the first, which proves there is
    // exactly one version line.
    EXPECT_EQ(vertex.rfind("#version"), 0u);
    // The version line and banner contain blank lines themselves, so they are cut off before the
    // snippet text is searched for any.
    const std::string body = vertex.substr(("#version 120\n\n" + banner("vs_Minimal")).size());
    EXPECT_EQ(std::string::npos, body.find("\n\n"));  // empty lines never reach the output
}

TEST(ShaderProgramGenerator, DeclarationsAreWrittenOnceAsFirstWritten)
{
    ShaderProgramGenerator generator(String("Dup"), ShaderSourceProvider::instance(), desktop());
    generator.addVertexCode(String("attribute vec4 rvka_vertex;\nvoid main() { gl_Position = rvka_vertex; }\n"));
    generator.addFragmentCode(String("uniform vec4 u_color;\n"));
    // The first line differs from the declaration already written only in spaces and a tab, so it
    // must be dropped as a duplicate. "uniformity;" merely starts with a keyword and "varying"
    // stands alone, so neither counts as a declaration and both must survive. The space before
    // "void main()" stays, which shows that ordinary lines are not trimmed.
    generator.addFragmentCode(String("  uniform   vec4\tu_color; \nuniformity;\nvarying\n void main() { gl_FragColor = u_color; }\n"));
    ref<ShaderProgram> program = generator.generate();
    // No version line is expected here: the text snippets contain none, and the generator does not
    // invent one.
    EXPECT_EQ(banner("Frag") + "uniform vec4 u_color;\n" + banner("Frag") + "uniformity;\nvarying\n void main() { gl_FragColor = u_color; }\n",
              stageSource(program.p(), 1));
    EXPECT_EQ(0u, stageSource(program.p(), 0).find(banner("Vert")));
    // An empty generator must assert, since generate() needs at least one vertex and one fragment
    // snippet.
    EXPECT_NE(std::string::npos, failureText([] {
                  ShaderProgramGenerator empty(String("E"), ShaderSourceProvider::instance(), desktop());
                  empty.generate();
              }).find("Expression: (m_vertexCodes.size() > 0) && (m_fragmentCodes.size() > 0)"));
    EXPECT_RVK_ASSERT(ShaderProgramGenerator(String("N"), nullptr, desktop()), "sourceProvider");
}

TEST(ShaderProgramGenerator, HighestVersionWinsInBothStages)
{
    // src_TextureMultiSample asks for 330 while fs_Unlit gets 120 from the repository. The higher
    // number must win, and it must also reach the vertex stage, although the snippet was added to
    // the fragment stage.
    ref<ShaderProgram> program = generate(desktop(), {R::vs_MinimalTexture}, {R::src_TextureMultiSample, R::fs_Unlit});
    EXPECT_EQ(0u, stageSource(program.p(), 0).find("#version 330\n\n"));
    EXPECT_EQ(0u, stageSource(program.p(), 1).find("#version 330\n\n"));
    EXPECT_EQ(std::string::npos, stageSource(program.p(), 1).find("#version 120"));

    // A geometry snippet is the exception to sharing: its 330 stays in its own stage, and the
    // vertex stage keeps 120.
    ShaderProgramGenerator generator(String("Geo"), ShaderSourceProvider::instance(), desktop());
    generator.addVertexCode(R::vs_Minimal);
    generator.addFragmentCode(R::src_Color);
    generator.addFragmentCode(R::fs_Unlit);
    generator.addGeometryCode(R::gs_PassThroughTriangle_v33);
    ref<ShaderProgram> withGeometry = generator.generate();
    ASSERT_EQ(3u, withGeometry->shaderCount());
    EXPECT_EQ(String("Geo-geo"), withGeometry->shader(2)->shaderName());
    EXPECT_EQ(0u, stageSource(withGeometry.p(), 0).find("#version 120\n\n"));
    EXPECT_EQ(0u, stageSource(withGeometry.p(), 2).find("#version 330\n\n" + banner("gs_PassThroughTriangle_v33")));
}

TEST(ShaderProgramGenerator, OpenGLESAndFlatNormalLines)
{
    ref<ShaderProgram> es = generate(openGLES(), {R::vs_Minimal}, {R::src_Color, R::fs_Unlit});
    for (unsigned int stage = 0; stage < 2; ++stage)
    {
        EXPECT_EQ(0u, stageSource(es.p(), stage).find("#version 100\n\n#define RVK_GLSL_OPENGL_ES\n\n//"));
    }
    const std::string fragment = stageSource(es.p(), 1);
    // Only the version line is lifted to the top. The precision line stays directly above each
    // snippet's code, so it appears once per snippet, which GLSL ES permits.
    EXPECT_NE(std::string::npos, fragment.find("precision highp float;\n" "uniform vec4 u_color;"));
    EXPECT_NE(std::string::npos, fragment.find("precision highp float;\n" "void main()"));

    ShaderProgramGenerator generator(String("Flat"), ShaderSourceProvider::instance(), desktop());
    // This one call must supply both stages, because generate() asserts when either has no code.
    generator.setupHeadlightColor();
    generator.setFlatNormalInterpolation();
    generator.setFragmentComputedFlatNormals();
    ref<ShaderProgram> flat = generator.generate();
    // GLSL 1.20 has no flat qualifier, so the extension that adds it must be enabled before any
    // code. The define for normals computed per fragment belongs in the fragment stage, where it
    // comes first, and is absent from the vertex header.
    EXPECT_EQ(0u, stageSource(flat.p(), 0).find("#version 120\n\n#extension GL_EXT_gpu_shader4 : require\n"
                                                "#define RVK_NORMAL_INTERPOLATION_FLAT\n\n//"));
    EXPECT_EQ(0u, stageSource(flat.p(), 1).find("#version 120\n\n#define RVK_FRAGMENT_COMPUTED_FLAT_NORMALS\n"
                                                "#extension GL_EXT_gpu_shader4 : require\n"
                                                "#define RVK_NORMAL_INTERPOLATION_FLAT\n\n//"));
}

TEST(ShaderSourceProvider, FilesFromTheFirstDirectoryThatHoldsThem)
{
    namespace fs = std::filesystem;
    // The process id keeps test runs that share a temporary directory from touching each other's
    // files.
    const fs::path root = fs::temp_directory_path() / ("rvk_glsl_" + std::to_string(::getpid()));
    fs::create_directories(root / "a");
    fs::create_directories(root / "b");
    {
        // Binary mode writes "\r\n" to disk unchanged on every platform. The enclosing block
        // closes the stream, so the content is flushed before the provider reads it.
        std::ofstream file(root / "b" / "tint.glsl", std::ios::binary);
        file << "uniform vec4 u_tint;\r\nvoid f() {}\n";
    }

    ref<ShaderSourceProvider> provider = new ShaderSourceProvider;
    EXPECT_TRUE(provider->sourceFromFile(String("tint")).isEmpty());
    provider->addSearchDirectory(String((root / "a").string() + "/"));
    provider->addSearchDirectory(String((root / "b").string()));  // no separator: run together
    // The directory and file name are simply joined, so the provider looks for "btint.glsl" beside
    // the directory b and finds nothing. Directory a is searched too, but it is empty.
    EXPECT_TRUE(provider->sourceFromFile(String("tint")).isEmpty());
    provider->addSearchDirectory(String((root / "b").string() + "/"));
    // The "\r\n" becomes "\n", and the text gains one newline at its end, which gives the closing
    // "\n\n".
    EXPECT_EQ("uniform vec4 u_tint;\nvoid f() {}\n\n", utf8(provider->sourceFromFile(String("tint"))));

    ShaderProgramGenerator generator(String("File"), provider.p(), desktop());
    // A file that can't be found still counts as a vertex snippet. generate() therefore does not
    // assert, and the stage holds just the banner.
    generator.addVertexCodeFromFile(String("missing"));
    generator.addFragmentCodeFromFile(String("tint"));
    ref<ShaderProgram> program = generator.generate();
    EXPECT_EQ(banner("missing"), stageSource(program.p(), 0));
    // The extra newline added on reading is gone again, because the generator drops empty lines.
    EXPECT_EQ(banner("tint") + "uniform vec4 u_tint;\nvoid f() {}\n", stageSource(program.p(), 1));

    // This comes last because the provider can't serve any repository snippet afterwards.
    provider->setSourceRepository(nullptr);
    EXPECT_RVK_ASSERT(provider->sourceFromRepository(R::fs_Unlit, desktop()), "m_sourceRepository.notNull()");
    // The checks above use EXPECT, which carries on after a failure, so the directory is still
    // removed. An ASSERT would return early and leave it behind.
    fs::remove_all(root);
}

// Every main snippet, combined with the helpers its protocol needs, compiles and links.
class ShaderRecipeTest : public rvktest::GlContextTest
{
};

TEST_F(ShaderRecipeTest, EveryMainSnippetLinksWithItsHelpers)
{
    // One program to build: each list is added in order to its stage, and an empty geometry list
    // leaves that stage out. fragmentDefines is null when the fragment code needs no macros.
    struct Recipe
    {
        std::vector<R::ShaderIdent> vertex;
        std::vector<R::ShaderIdent> fragment;
        std::vector<R::ShaderIdent> geometry;
        const char* fragmentDefines;
    };
    // Helpers stand before the main snippet that calls them, since GLSL needs a function declared
    // before use. A new ident needs a place in some row, or the coverage check after the loop
    // fails.
    const Recipe recipes[] = {
        {{R::calcClipDistances, R::calcShadowCoord, R::vs_Standard},
         {R::checkDiscard_ClipDistances, R::src_Color, R::light_Phong, R::fs_Standard}, {}, nullptr},
        {{R::calcShadowCoord, R::vs_Standard}, {R::src_Texture, R::light_PhongDual, R::fs_Shadow_v33}, {}, nullptr},
        {{R::vs_EnvironmentMapping}, {R::src_Texture, R::light_Headlight, R::fs_Standard}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_GradientTopBottom}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_GradientTopMiddleBottom}, {}, nullptr},
        {{R::calcClipDistances, R::vs_Minimal}, {R::checkDiscard_ClipDistances, R::src_TwoSidedColor, R::fs_Unlit}, {}, nullptr},
        {{R::vs_MinimalTexture}, {R::src_TextureGlobalAlpha, R::fs_Unlit}, {}, nullptr},
        {{R::vs_MinimalTexture}, {R::fs_Text}, {}, nullptr},
        {{R::calcClipDistances, R::vs_VectorDrawer}, {R::checkDiscard_ClipDistances, R::fs_VectorDrawer}, {}, nullptr},
        {{R::vs_FixedPixelSize}, {R::fs_VectorDrawer}, {}, nullptr},
        {{R::vs_DistanceScaledPoints}, {R::src_TextureFromPointCoord, R::fs_CenterLitSpherePoints}, {}, nullptr},
        {{R::vs_ParticleTraceArrows}, {R::src_Color, R::fs_ParticleTraceArrows}, {}, nullptr},
        {{R::vs_ParticleTraceComets}, {R::src_Color, R::fs_ParticleTraceComets}, {}, nullptr},
        {{R::vs_Standard_WorldPos}, {R::src_MultiTexture_SG2, R::light_SimpleHeadlight, R::fs_Standard}, {}, nullptr},
        {{R::vs_Standard_WorldPos}, {R::src_MultiTexture_Fringes_SG2, R::light_PassThrough, R::fs_Standard}, {}, nullptr},
        {{R::calcShadowCoord, R::vs_Standard_ModeShape},
         {R::src_TextureModulateGlobalAlpha, R::light_SimpleHeadlight, R::fs_Standard}, {}, nullptr},
        {{R::vs_Standard_NoTexture_ModeShape}, {R::src_Color, R::light_SimpleHeadlight, R::fs_Standard}, {}, nullptr},
        {{R::vs_EnvironmentMapping_ModeShape}, {R::src_Texture, R::light_SimpleHeadlight, R::fs_Standard}, {}, nullptr},
        {{R::calcClipDistances, R::vs_Minimal_ModeShape}, {R::fs_FixedColorMagenta}, {}, nullptr},
        {{R::vs_MinimalTexture_ModeShape}, {R::src_TextureMultiSample, R::fs_Unlit}, {}, nullptr},
        {{R::vs_Minimal}, {R::fs_Void}, {}, nullptr},
        {{R::vs_Minimal}, {R::fs_UnlitInstancedDrawer}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_HighlightStencilBlur_v33}, {}, nullptr},
        {{R::vs_Minimal}, {R::fs_HighlightStencilDraw}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_HighlightStencilMix_v33}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_GaussianBlur}, {}, "#define HORIZONTAL_BLUR\n#define KERNEL_SIZE 9\n"},
        {{R::vs_FullScreenQuad}, {R::fs_GaussianBlur}, {}, "#define VERTICAL_BLUR\n#define KERNEL_SIZE 5\n#define USE_TEXTURE_RECT\n"},
        {{R::vs_FullScreenQuad}, {R::fs_HighlightMix}, {}, nullptr},
        {{R::vs_Minimal}, {R::fs_DepthPeeling_Init}, {}, nullptr},
        {{R::vs_Standard}, {R::src_Color, R::light_SimpleHeadlight, R::fs_DepthPeeling_Peel_v33}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_DepthPeeling_Blend_v33}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_DepthPeeling_Final_v33}, {}, nullptr},
        {{R::vs_Standard}, {R::src_Color, R::light_SimpleHeadlight, R::fs_DepthPeelingFront_Init}, {}, nullptr},
        {{R::vs_Standard}, {R::src_Color, R::light_SimpleHeadlight, R::fs_DepthPeelingFront_Peel_v33}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_DepthPeelingFront_Blend_v33}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_DepthPeelingFront_Final_v33}, {}, nullptr},
        {{R::vs_Standard}, {R::src_Color, R::light_SimpleHeadlight, R::fs_TransparentWeightedAverage_Init_v33}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_TransparentWeightedAverage_Final_v33}, {}, nullptr},
        {{R::vs_FullScreenQuad}, {R::fs_TransparentWeightedAverage_Final_Multisample_v33}, {}, nullptr},
        {{R::vs_Minimal}, {R::src_TextureRectFromFragCoord_v33, R::fs_Unlit}, {R::gs_PassThroughTriangle_v33}, nullptr},
    };

    // A set counts repeated idents once. The first row adds seven, and the second adds just three,
    // because calcShadowCoord and vs_Standard are already there.
    std::set<int> covered;
    // Must exist before the first link so that errors logged during the loop are captured.
    LogRecorder log("tov.rvk.OpenGL", Logger::LEVEL_ERROR);
    for (const Recipe& recipe : recipes)
    {
        // Uses the capabilities of the running context, not the hand-made ones, so the headers
        // suit the driver that compiles them.
        ShaderProgramGenerator generator(String("Recipe"), ShaderSourceProvider::instance(), *m_context->capabilities());
        std::string name;
        for (R::ShaderIdent ident : recipe.vertex) generator.addVertexCode(ident);
        // Macros affect only the text after them, so they go in ahead of the snippets.
        // fs_GaussianBlur relies on this to be built once as a horizontal and once as a vertical
        // blur.
        if (recipe.fragmentDefines) generator.addFragmentCode(String(recipe.fragmentDefines));
        for (R::ShaderIdent ident : recipe.fragment) generator.addFragmentCode(ident);
        for (R::ShaderIdent ident : recipe.geometry) generator.addGeometryCode(ident);
        for (const auto* list : {&recipe.vertex, &recipe.fragment, &recipe.geometry})
        {
            for (R::ShaderIdent ident : *list)
            {
                covered.insert(ident);
                name += std::string(R::shaderIdentString(ident)) + " ";
            }
        }
        ref<ShaderProgram> program = generator.generate();
        // EXPECT lets the remaining recipes run and the cleanup below take place after a failed
        // link. The collected names tell which recipe failed.
        EXPECT_TRUE(program->linkProgram(m_context.p())) << name;
        // The program goes first, because OpenGL only marks a shader for deletion while it is
        // still attached to a program.
        program->deleteProgram(m_context.p());
        for (unsigned int i = 0; i < program->shaderCount(); ++i) program->shader(i)->deleteShader(m_context.p());
    }
    // A logged error fails the test even if linkProgram() returned true.
    for (const std::string& message : log.messages()) ADD_FAILURE() << message;
    // Every ident has to appear in at least one recipe for the two sizes to agree.
    EXPECT_EQ(static_cast<size_t>(R::SHADER_IDENT_COUNT), covered.size());

    // Flat normals, interpolated flat or computed per fragment, also compile and link.
    ShaderProgramGenerator flat(String("Flat"), ShaderSourceProvider::instance(), *m_context->capabilities());
    flat.setupHeadlightColorWithClipping();
    // Both flat modes are switched on together, so the fragment stage has to compile with both
    // defines present.
    flat.setFlatNormalInterpolation();
    flat.setFragmentComputedFlatNormals();
    ref<ShaderProgram> flatProgram = flat.generate();
    EXPECT_TRUE(flatProgram->linkProgram(m_context.p()));
    flatProgram->deleteProgram(m_context.p());
    for (unsigned int i = 0; i < flatProgram->shaderCount(); ++i) flatProgram->shader(i)->deleteShader(m_context.p());
}
