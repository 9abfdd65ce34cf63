/*
 * Takes shaders and programs through compiling, linking, use and uniform setting on a real
 * context, then checks the outcome with OpenGL queries, rendered pixels and recorded log messages.
 * The working order is to add shaders, link (which also compiles them), make the program current
 * and then apply uniforms. A program remembers which uniforms were applied, so it can report those
 * left unset. Programs built by the tests are kept alive by the fixture and deleted in its
 * teardown, while the built-in ones come from the resource manager. Tests that make a program
 * current end with useNoProgram.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkOpenGLError.h"
#include "rvkMatrixState.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkShader.h"
#include "rvkShaderProgram.h"
#include "rvkShaderProgramGenerator.h"
#include "rvkShaderSourceProvider.h"
#include "rvkUniform.h"
#include "rvkUniformSet.h"

using namespace rvk;

namespace {

// Both uniforms take part in the result, because the linker drops unused ones and their locations
// would then be -1. They are the two fixed uniforms the tests count on.
const char* const VERTEX_SOURCE =
    "#version 120\n"
    "uniform mat4 rvku_modelViewProjectionMatrix;\n"
    "uniform int rvku_viewportWidth;\n"
    "attribute vec4 rvka_vertex;\n"
    "void main() { gl_Position = rvku_modelViewProjectionMatrix*rvka_vertex*float(rvku_viewportWidth); }\n";

// Reading the last array element keeps all three elements active; a linker may shorten an array to
// the highest index used.
const char* const FRAGMENT_SOURCE =
    "#version 120\n"
    "uniform vec4 u_color;\n"
    "uniform vec4 u_ecClipPlanes[3];\n"
    "uniform float u_scale;\n"
    "void main() { gl_FragColor = u_color*u_scale + u_ecClipPlanes[2]; }\n";

}  // namespace

class ShaderProgramTest : public rvktest::GlContextTest
{
protected:
    // The OpenGL objects are deleted explicitly while the context still exists. Clearing the lists
    // alone would drop references to objects with live names.
    void TearDown() override
    {
        for (ref<ShaderProgram>& program : m_programs) program->deleteProgram(m_context.p());
        for (ref<Shader>& shader : m_shaders) shader->deleteShader(m_context.p());
        m_programs.clear();
        m_shaders.clear();
        GlContextTest::TearDown();
    }

    // Returns an unlinked program. The raw pointer stays valid because m_programs holds a
    // reference until teardown. The shader names derived from the program name appear in the
    // expected log messages.
    ShaderProgram* makeProgram(const char* name, const char* vertex = VERTEX_SOURCE, const char* fragment = FRAGMENT_SOURCE)
    {
        ref<ShaderProgram> program = new ShaderProgram(String(name));
        program->addShader(new Shader(Shader::VERTEX_SHADER, String(name) + "-vert", String(vertex)));
        program->addShader(new Shader(Shader::FRAGMENT_SHADER, String(name) + "-frag", String(fragment)));
        m_programs.push_back(program);
        return program.p();
    }
    // Like makeProgram, it returns a pointer kept alive by the fixture. The shader is not compiled
    // yet.
    Shader* makeShader(Shader::ShaderType type, const char* name, const char* source)
    {
        ref<Shader> shader = new Shader(type, String(name), String(source));
        m_shaders.push_back(shader);
        return shader.p();
    }

    std::vector<ref<ShaderProgram>> m_programs;
    std::vector<ref<Shader>> m_shaders;
};

TEST_F(ShaderProgramTest, ShaderCompilesOnceAndTicksAfterRecreation)
{
    Shader* shader = makeShader(Shader::FRAGMENT_SHADER, "frag", FRAGMENT_SOURCE);
    // The tick is -1 while there is no compiled shader, and the first successful compilation makes
    // it 0. Compiling again does nothing, so both tick and name stay.
    EXPECT_EQ(-1, shader->versionTick());
    EXPECT_EQ(String("Shader object not created."), shader->shaderInfoLog(m_context.p()));
    ASSERT_TRUE(shader->compile(m_context.p()));
    EXPECT_EQ(0, shader->versionTick());
    const unsigned int id = shader->shaderOglId();
    EXPECT_TRUE(shader->compile(m_context.p()));
    EXPECT_EQ(0, shader->versionTick());
    EXPECT_EQ(id, shader->shaderOglId());

    shader->deleteShader(m_context.p());
    EXPECT_EQ(-1, shader->versionTick());
    EXPECT_EQ(0u, shader->shaderOglId());
    // Deletion reports -1 but does not restart the count: the next compilation gives 1, not 0.
    // Code that remembered tick 0 can therefore tell that the shader object is a different one.
    ASSERT_TRUE(shader->compile(m_context.p()));
    EXPECT_EQ(1, shader->versionTick());

    Shader* geometry = makeShader(Shader::GEOMETRY_SHADER, "geo",
                                  "#version 330\nlayout(points) in;\nlayout(points, max_vertices = 1) out;\n"
                                  "void main() { EmitVertex(); }\n");
    ASSERT_TRUE(geometry->compile(m_context.p()));
    // Reading the type back from OpenGL checks that the class's own shader type was mapped to the
    // right OpenGL constant.
    GLint type = 0;
    glGetShaderiv(geometry->shaderOglId(), GL_SHADER_TYPE, &type);
    EXPECT_EQ(GL_GEOMETRY_SHADER, type);

    // Value 3 is not a handled shader type, so compile must assert before it can create anything
    // from it.
    Shader* bad = makeShader(static_cast<Shader::ShaderType>(3), "bad", "void main() {}");
    EXPECT_NE(std::string::npos, failureText([&] { bad->compile(m_context.p()); }).find("Unhandled shader type"));
}

TEST_F(ShaderProgramTest, CompileFailuresAreLogged)
{
    LogRecorder log("tov.rvk.OpenGL");
    Shader* empty = makeShader(Shader::FRAGMENT_SHADER, "X-frag", "");
    EXPECT_FALSE(empty->compile(m_context.p()));
    ASSERT_EQ(1u, log.messages().size());
    EXPECT_EQ("Error compiling shader: 'X-frag'\nShader source is empty", log.messages()[0]);
    // The OpenGL shader object is created before the source is examined, so a failed compilation
    // still leaves a name to delete.
    EXPECT_NE(0u, empty->shaderOglId());

    log.clear();
    Shader* broken = makeShader(Shader::VERTEX_SHADER, "broken", "void main() { undeclared = 1; }");
    EXPECT_FALSE(broken->compile(m_context.p()));
    ASSERT_EQ(1u, log.messages().size());
    // Only the start is compared, since the rest is the driver's own wording. The size check makes
    // sure that there is some.
    EXPECT_EQ(0u, log.messages()[0].find("Error compiling shader: 'broken'\nGLSL details:\n"));
    EXPECT_GT(log.messages()[0].size(), std::string("Error compiling shader: 'broken'\nGLSL details:\n").size());
    // A failed compilation does not advance the tick.
    EXPECT_EQ(-1, broken->versionTick());

    log.clear();
    ShaderProgram* program = makeProgram("Broken", "void main() { undeclared = 1; }");
    EXPECT_FALSE(program->linkProgram(m_context.p()));
    // Linking compiles the attached shaders first. The shader logs its own error, then the program
    // adds which of its shaders failed.
    ASSERT_EQ(2u, log.messages().size());
    EXPECT_EQ("Error compiling shader 'Broken-vert' attached to program 'Broken'", log.messages()[1]);
    EXPECT_FALSE(program->useProgram(m_context.p()));

    log.clear();
    // f is declared and called but has no body. That compiles, so the failure comes from the link
    // step and there is a single message.
    ShaderProgram* unlinkable = makeProgram("Unlinkable", "#version 120\nvoid f();\nvoid main() { f(); gl_Position = vec4(0.0); }\n");
    EXPECT_FALSE(unlinkable->linkProgram(m_context.p()));
    ASSERT_EQ(1u, log.messages().size());
    EXPECT_EQ(0u, log.messages()[0].find("Error linking shader program 'Unlinkable', GLSL details:\n"));
}

TEST_F(ShaderProgramTest, LinksOnceAndRelinksWhenAShaderIsAdded)
{
    ShaderProgram* program = makeProgram("P");
    // Before linking there is no program object; these calls return false instead of asserting.
    EXPECT_FALSE(program->useProgram(m_context.p()));
    EXPECT_FALSE(program->validateProgram(m_context.p()));
    EXPECT_EQ(String("Program object not created."), program->programInfoLog(m_context.p()));

    ASSERT_TRUE(program->linkProgram(m_context.p()));
    const unsigned int id = program->programOglId();
    // Linking an already linked program changes nothing and keeps its name.
    EXPECT_TRUE(program->linkProgram(m_context.p()));
    EXPECT_EQ(id, program->programOglId());
    EXPECT_TRUE(program->validateProgram(m_context.p()));
    // The vertex attribute is at location 0, the index that the drawing test below passes for its
    // vertex array.
    EXPECT_EQ(0, program->attributeLocation(m_context.p(), "rvka_vertex"));

    ASSERT_TRUE(program->useProgram(m_context.p()));
    EXPECT_TRUE(program->isProgramUsed(m_context.p()));

    // The helper has no main, so it can be linked next to the existing fragment shader. Adding it
    // makes the earlier link outdated, and the next linkProgram builds a new program object with 2
    // + 1 = 3 shaders attached.
    program->addShader(makeShader(Shader::FRAGMENT_SHADER, "helper", "#version 120\nfloat helper() { return 1.0; }\n"));
    ASSERT_TRUE(program->linkProgram(m_context.p()));
    EXPECT_NE(id, program->programOglId());
    GLint attached = 0;
    glGetProgramiv(program->programOglId(), GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(3, attached);
    // Linking does not make the new object current. After a relink the caller has to call
    // useProgram again.
    EXPECT_FALSE(program->isProgramUsed(m_context.p()));
    ShaderProgram::useNoProgram(m_context.p());
}

TEST_F(ShaderProgramTest, NamesAndHash)
{
    ref<ShaderProgram> unnamed = new ShaderProgram(String());
    EXPECT_TRUE(unnamed->programName().isEmpty());
    // Null and an empty name both hash to 0, so callers need no check of their own.
    EXPECT_EQ(0u, ShaderProgram::programNameHash(unnamed.p()));
    EXPECT_EQ(0u, ShaderProgram::programNameHash(nullptr));
    unnamed->addShader(new Shader(Shader::VERTEX_SHADER, String("a")));
    unnamed->addShader(new Shader(Shader::FRAGMENT_SHADER, String("b")));
    // Without a name of its own the program joins the names of its shaders in the order they were
    // added.
    EXPECT_EQ(String("a # b"), unnamed->programName());

    // hash = hash*31 + c over the 8-bit text.
    unnamed->setProgramName(String("Ab"));
    // Starting from 0, 'A' gives 65 and 'b' then gives 65 * 31 + 98 = 2113.
    EXPECT_EQ(65u * 31u + 98u, ShaderProgram::programNameHash(unnamed.p()));
    EXPECT_RVK_ASSERT(unnamed->shader(2), "index < shaderCount()");
    EXPECT_RVK_ASSERT(unnamed->addShader(nullptr), "shader");
}

TEST_F(ShaderProgramTest, ActiveUniformsAreFoundByBareNameAndApplied)
{
    ShaderProgram* program = makeProgram("Uniforms");
    ASSERT_TRUE(program->linkProgram(m_context.p()));
    // OpenGL reports an active array with [0] after its name. The program stores the name without
    // that suffix, so the bare name is the one that is found.
    EXPECT_GE(program->uniformLocation("u_ecClipPlanes"), 0);
    EXPECT_EQ(-1, program->uniformLocation("u_ecClipPlanes[0]"));
    EXPECT_GE(program->uniformLocation("rvku_viewportWidth"), 0);
    EXPECT_EQ(-1, program->uniformLocation("u_missing"));
    // Only the two rvku_ uniforms of the vertex source count as fixed; the u_ ones are ordinary
    // uniforms.
    ASSERT_EQ(2u, program->fixedUniformLocations().size());
    EXPECT_EQ(1u, program->fixedUniformLocations().count(ShaderProgram::VIEWPORT_WIDTH));

    // Uniform values go to the current program, so it has to be made current before they are
    // applied.
    ASSERT_TRUE(program->useProgram(m_context.p()));
    ref<UniformSet> set = new UniformSet;
    set->setUniform(new UniformFloat("u_color", Color4f(0.25f, 0.5f, 0.75f, 1.0f)));
    set->setUniform(new UniformFloat("u_scale", 2.0f));
    Array<Vec4f> planes(3);
    planes.setAll(Vec4f(1, 2, 3, 4));
    // This constructor sets only the name; the values follow with setArray and match the three
    // elements in the shader.
    ref<UniformFloat> clip = new UniformFloat("u_ecClipPlanes");
    clip->setArray(planes);
    set->setUniform(clip.p());
    EXPECT_TRUE(program->applyUniforms(m_context.p(), *set));

    const std::vector<float> color = rvktest::uniformFloats(program->programOglId(), "u_color", 4);
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}), color);
    EXPECT_EQ(2.0f, rvktest::uniformFloats(program->programOglId(), "u_scale", 1)[0]);
    // The last element is read to show that the whole array was uploaded. Component 2 of (1, 2, 3,
    // 4) is 3.
    EXPECT_EQ(3.0f, rvktest::uniformFloats(program->programOglId(), "u_ecClipPlanes[2]", 4)[2]);

    LogRecorder log("tov.rvk.OpenGL");
    // An unknown uniform makes applyUniform log and return false. applyActiveUniformsOnly, tested
    // next, passes over the same uniform silently.
    EXPECT_FALSE(program->applyUniform(m_context.p(), UniformInt("u_missing", 1)));
    ASSERT_EQ(1u, log.messages().size());
    EXPECT_EQ("In program 'Uniforms', error applying uniform: u_missing", log.messages()[0]);

    log.clear();
    set->setUniform(new UniformInt("u_missing", 1));
    program->applyActiveUniformsOnly(m_context.p(), *set);
    EXPECT_TRUE(log.messages().empty());

    // The uniform exists in the program but was created without a value, which is an assertion
    // rather than a logged error.
    EXPECT_NE(std::string::npos,
              failureText([&] { program->applyUniform(m_context.p(), UniformFloat("u_scale")); })
                  .find("No data set for uniform"));
    ShaderProgram::useNoProgram(m_context.p());
}

TEST_F(ShaderProgramTest, UniformTrackingReportsWhatWasLeftUnset)
{
    ShaderProgram* program = m_context->resourceManager()->unlitColorShaderProgram(m_context.p());
    ASSERT_TRUE(program->useProgram(m_context.p()));

    LogRecorder log("tov.rvk.OpenGL");
    // Nothing has been applied yet, so both uniforms are reported: the ordinary one first, then
    // the fixed one with its own wording.
    program->checkReportAllUniformsApplied(m_context.p());
    EXPECT_EQ((std::vector<std::string>{"In program 'UnlitColorShaderProgram', uniform not set: u_color",
                                        "In program 'UnlitColorShaderProgram', fixed uniform not set: "
                                        "rvku_modelViewProjectionMatrix"}),
              log.messages());

    // Untracked names are skipped, fixed uniforms never are.
    log.clear();
    program->disableUniformTrackingForUniform("u_color");
    program->disableUniformTrackingForUniform("rvku_modelViewProjectionMatrix");
    program->checkReportAllUniformsApplied(m_context.p());
    EXPECT_EQ((std::vector<std::string>{"In program 'UnlitColorShaderProgram', fixed uniform not set: "
                                        "rvku_modelViewProjectionMatrix"}),
              log.messages());

    log.clear();
    EXPECT_TRUE(program->applyUniform(m_context.p(), UniformFloat("u_color", Color4f(1, 0, 0, 1))));
    // Applying a fixed uniform by name counts as setting it, just as applyFixedUniforms does.
    EXPECT_TRUE(program->applyUniform(m_context.p(), UniformMatrixf("rvku_modelViewProjectionMatrix", Matrix4<float>())));
    program->checkReportAllUniformsApplied(m_context.p());
    EXPECT_TRUE(log.messages().empty());

    // This forgets what was applied but not which names are untracked. u_color stays exempt, so
    // one message appears instead of the two at the start.
    program->clearUniformApplyTracking();
    program->checkReportAllUniformsApplied(m_context.p());
    EXPECT_EQ(1u, log.messages().size());
    ShaderProgram::useNoProgram(m_context.p());
}

TEST_F(ShaderProgramTest, DefaultClipPlaneUniformsNeedClipPlaneCode)
{
    ShaderProgram* program = makeProgram("NoClip", VERTEX_SOURCE,
                                         "#version 120\nuniform vec4 u_color;\nvoid main() { gl_FragColor = u_color; }\n");
    ASSERT_TRUE(program->linkProgram(m_context.p()));
    // No defaults have been registered yet, so there is nothing to apply and the call succeeds
    // even though the program is not in use.
    EXPECT_TRUE(program->applyDefaultUniforms(m_context.p()));
    program->setDefaultClipPlaneUniforms();

    LogRecorder log("tov.rvk.OpenGL");
    ASSERT_TRUE(program->useProgram(m_context.p()));
    // One failure does not stop the others: all four defaults are tried and logged in order, and
    // the result is false.
    EXPECT_FALSE(program->applyDefaultUniforms(m_context.p()));
    EXPECT_EQ((std::vector<std::string>{"In program 'NoClip', error applying uniform: u_clipPlaneCount",
                                        "In program 'NoClip', error applying uniform: u_ecClipPlanes",
                                        "In program 'NoClip', error applying uniform: u_numPlanesRequiredForDiscard",
                                        "In program 'NoClip', error applying uniform: u_clipPlaneEnabled"}),
              log.messages());

    // With the clip-plane code the defaults reach the program.
    ShaderProgramGenerator generator(String("Clip"), ShaderSourceProvider::instance(), *m_context->capabilities());
    generator.setupHeadlightColorWithClipping();
    ref<ShaderProgram> clipping = generator.generate();
    // Generated programs are not registered by makeProgram, so add this one by hand for teardown
    // to delete.
    m_programs.push_back(clipping);
    ASSERT_TRUE(clipping->linkProgram(m_context.p()));
    clipping->setDefaultClipPlaneUniforms();
    ASSERT_TRUE(clipping->useProgram(m_context.p()));
    EXPECT_TRUE(clipping->applyDefaultUniforms(m_context.p()));
    // OpenGL returns array uniforms one element at a time, so the twelve flags are queried by
    // their indexed names. Each must default to 1.
    for (int i = 0; i < 12; ++i)
    {
        const std::string element = "u_clipPlaneEnabled[" + std::to_string(i) + "]";
        EXPECT_EQ(1, rvktest::uniformInts(clipping->programOglId(), element.c_str(), 1)[0]) << element;
    }
    EXPECT_EQ(1, rvktest::uniformInts(clipping->programOglId(), "u_numPlanesRequiredForDiscard", 1)[0]);
    ShaderProgram::useNoProgram(m_context.p());
}

// The unlit colour program draws a triangle from client memory: red inside, clear outside.
TEST_F(ShaderProgramTest, UnlitColorProgramDrawsOnTheSoftwareRasteriser)
{
    rvktest::OffscreenTarget target(16, 16);
    ASSERT_TRUE(target.isComplete());
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // The program is shared through the manager and arrives linked, so it can be used at once.
    ShaderProgram* program = m_context->resourceManager()->unlitColorShaderProgram(m_context.p());
    ASSERT_TRUE(program->useProgram(m_context.p()));
    program->applyUniform(m_context.p(), UniformFloat("u_color", Color4f(1, 0, 0, 1)));
    program->applyUniform(m_context.p(), UniformMatrixf("rvku_modelViewProjectionMatrix", Matrix4<float>()));

    // The corners are the lower left, lower right and upper left of the target, so the long edge
    // is its diagonal. With the default matrix leaving positions unchanged, the centre of pixel
    // (2, 2) lies at about -0.69 on both axes, inside. Pixel (14, 14) lies at about 0.81, outside,
    // and keeps the clear colour.
    const float vertices[] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
    const unsigned int indices[] = {0, 1, 2};
    OpenGLFunctions* gl = m_context->functions();
    // Vertices and indices are plain pointers here, which works only while no array or element
    // buffer is bound; otherwise OpenGL would read them as offsets.
    gl->vertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    gl->enableVertexAttribArray(0);
    gl->drawRangeElements(GL_TRIANGLES, 0, 2, 3, GL_UNSIGNED_INT, indices);
    gl->disableVertexAttribArray(0);
    OpenGLError::checkErrors(m_context.p(), RVK_CODE_LOCATION);

    EXPECT_EQ((std::array<unsigned char, 4>{255, 0, 0, 255}), rvktest::readPixel(2, 2));
    EXPECT_EQ((std::array<unsigned char, 4>{0, 0, 255, 255}), rvktest::readPixel(14, 14));
    ShaderProgram::useNoProgram(m_context.p());
}

// Every fixed uniform receives the matching query of the matrix state.
TEST_F(ShaderProgramTest, FixedUniformsComeFromTheMatrixState)
{
    // Everything declared feeds gl_Position, so the linker cannot drop a uniform. Nine 4x4
    // matrices, one 3x3 matrix, two integers and one float make the 13 fixed uniforms counted
    // below.
    const char* const vertex =
        "#version 120\n"
        "uniform mat4 rvku_projectionMatrix, rvku_viewMatrix, rvku_viewMatrixInverse, rvku_modelMatrix;\n"
        "uniform mat4 rvku_modelMatrixInverse, rvku_modelMatrixInverseTranspose, rvku_modelViewMatrix;\n"
        "uniform mat4 rvku_modelViewMatrixInverse, rvku_modelViewProjectionMatrix;\n"
        "uniform mat3 rvku_normalMatrix;\n"
        "uniform int rvku_viewportWidth, rvku_viewportHeight;\n"
        "uniform float rvku_pixelHeightAtUnitDistance;\n"
        "attribute vec4 rvka_vertex;\n"
        "void main() {\n"
        "  mat4 m = rvku_projectionMatrix*rvku_viewMatrix*rvku_viewMatrixInverse*rvku_modelMatrix*rvku_modelMatrixInverse\n"
        "         *rvku_modelMatrixInverseTranspose*rvku_modelViewMatrix*rvku_modelViewMatrixInverse*rvku_modelViewProjectionMatrix;\n"
        "  gl_Position = m*rvka_vertex + vec4(rvku_normalMatrix*vec3(1.0), float(rvku_viewportWidth + rvku_viewportHeight)*rvku_pixelHeightAtUnitDistance);\n"
        "}\n";
    ShaderProgram* program = makeProgram("Fixed", vertex, "#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n");
    ASSERT_TRUE(program->linkProgram(m_context.p()));
    ASSERT_EQ(13u, program->fixedUniformLocations().size());

    // The matrices are not symmetric and differ from each other, so a transposed upload or a
    // swapped pair of uniforms changes the values read back.
    MatrixState state(Vector2<int>(1, 2), Vector2<unsigned int>(640, 480),
                      Mat4d(1.5, 0, 0.1, 0, 0, 2, 0.2, 0, 0, 0, -1.01, -0.2, 0, 0, -1, 0),
                      Mat4d::fromTranslation(Vec3d(1, 2, -9)) * Mat4d::fromRotation(Vec3d(0, 1, 1), 0.3));
    // Scaling by different factors makes the inverse transpose differ from the model matrix
    // itself. The model matrix is set after construction, so the combined matrices must take it
    // into account.
    state.setModelMatrix(Mat4d::fromScaling(Vec3d(2, 3, 4)) * Mat4d::fromTranslation(Vec3d(-1, 0, 5)));

    ASSERT_TRUE(program->useProgram(m_context.p()));
    LogRecorder log("tov.rvk.OpenGL");
    program->applyFixedUniforms(m_context.p(), state);
    // The shaders declare no ordinary uniforms, so an empty log means that the 13 fixed ones were
    // set.
    program->checkReportAllUniformsApplied(m_context.p());
    EXPECT_TRUE(log.messages().empty());

    const GLuint id = program->programOglId();
    // Copies the 16 floats in storage order, the order in which they are compared with the values
    // read back.
    auto floats = [](const Mat4f& m) { return std::vector<float>(m.ptr(), m.ptr() + 16); };
    const struct
    {
        const char* name;
        std::vector<float> expected;
    } matrices[] = {
        {"rvku_projectionMatrix", floats(state.projectionMatrix())},
        {"rvku_viewMatrix", floats(state.viewMatrix())},
        {"rvku_viewMatrixInverse", floats(state.viewMatrixInverse())},
        {"rvku_modelMatrix", floats(state.modelMatrix())},
        {"rvku_modelMatrixInverse", floats(state.modelMatrixInverse())},
        {"rvku_modelMatrixInverseTranspose", floats(state.modelMatrixInverseTranspose())},
        {"rvku_modelViewMatrix", floats(state.modelViewMatrix())},
        {"rvku_modelViewMatrixInverse", floats(state.modelViewMatrixInverse())},
        {"rvku_modelViewProjectionMatrix", floats(state.modelViewProjectionMatrix())},
    };
    // The comparison is exact because the uniforms should receive the very floats that the state
    // returns, with no further arithmetic.
    for (const auto& m : matrices) EXPECT_EQ(m.expected, rvktest::uniformFloats(id, m.name, 16)) << m.name;

    const Mat3f normal = state.normalMatrix();
    EXPECT_EQ(std::vector<float>(normal.ptr(), normal.ptr() + 9), rvktest::uniformFloats(id, "rvku_normalMatrix", 9));
    EXPECT_EQ(640, rvktest::uniformInts(id, "rvku_viewportWidth", 1)[0]);
    EXPECT_EQ(480, rvktest::uniformInts(id, "rvku_viewportHeight", 1)[0]);
    EXPECT_EQ(state.pixelHeightAtUnitDistance(), rvktest::uniformFloats(id, "rvku_pixelHeightAtUnitDistance", 1)[0]);
    // Uniforms start at 0 after linking, so the equality above would also hold for one that was
    // never set if the expected value were 0.
    EXPECT_NE(0.0f, state.pixelHeightAtUnitDistance());
    ShaderProgram::useNoProgram(m_context.p());
}
