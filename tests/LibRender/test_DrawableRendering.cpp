/*
 * Draws DrawableGeo through a real OpenGL context and checks the pixels, the buffer objects and
 * the order of immediate-mode calls. The pixel tests take one frame as the reference and require
 * other render paths to match it exactly. The buffer test counts what the resource manager holds
 * as the render mode changes. The last test puts recording function objects into the context group
 * before it is initialized, so the calls can be read back as text.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../LibGeometry/GeometryTestSupport.h"
#include "AssertCapture.h"
#include "DrawableTestSupport.h"
#include "rvkDrawableGeo.h"
#include "rvkDrawableVectors.h"
#include "rvkHitDetailDrawableVectors.h"
#include "rvkMatrixState.h"
#include "rvkOpenGLFunctions_glew.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkPrimitiveSetIndexedUInt.h"
#include "rvkShaderProgram.h"
#include "rvkUniform.h"

namespace {

using namespace drawabletest;
// Carries its own red colour array, so paths that run without the red shader program can still
// produce the same pixels.
ref<DrawableGeo> redTriangle()
{
    ref<DrawableGeo> geo = new DrawableGeo;
    geo->setVertexArray(toArray(std::vector<Vector3<float>>{{0.1f, 0.1f, 0}, {0.9f, 0.1f, 0}, {0.1f, 0.9f, 0}}).p());
    geo->setColorArray(toArray(std::vector<Color3ub>(3, Color3ub(255, 0, 0))).p());
    geo->addPrimitiveSet(new PrimitiveSetIndexedUInt(PT_TRIANGLES, toArray(UIntList{0, 1, 2}).p()));
    return geo;
}

// One triangle drawn every way the drawable can: the frames are identical to the byte.
TEST_F(DrawableRenderTest, TriangleGivesTheSamePixelsOnEveryPath)
{
    ref<DrawableGeo> geo = redTriangle();

    clear();
    // The reference uses the drawable as built: 32-bit indices, no buffer upload and a shader.
    // Each path below changes one or more of these.
    geo->render(m_context.p(), useUnlitRed(), m_matrixState, nullptr);
    const Frame reference = frame();
    EXPECT_EQ(RED, rvktest::readPixel(16, 16));
    EXPECT_EQ((Pixel{176, 196, 222, 255}), rvktest::readPixel(56, 56));
    EXPECT_FALSE(rvktest::writeFramePng("drawable_geo_triangle.png", SIZE, SIZE).empty());

    struct Path
    {
        const char* name;
        bool bufferObjects;
        bool shortIndices;
        int style;  // 0 shader, 1 fixed function, 2 immediate mode
    };
    const std::vector<Path> paths = {
        {"buffer objects", true, false, 0}, {"16-bit client arrays", false, true, 0}, {"16-bit buffer objects", true, true, 0},
        {"fixed function", false, false, 1}, {"fixed function buffer objects", true, true, 1},
        {"immediate mode", false, false, 2}};
    for (const Path& path : paths)
    {
        SCOPED_TRACE(path.name);
        ref<DrawableGeo> drawn = redTriangle();
        if (path.shortIndices)
        {
            // Conversion replaces the primitive set, so it has to come before the upload for the
            // 16-bit indices to be the ones that land in the buffer.
            EXPECT_EQ(1u, drawn->convertToUShortIndices());
        }
        if (path.bufferObjects)
        {
            // The mode must be set before the upload, because creating buffers in client array
            // mode does nothing.
            drawn->setRenderMode(DrawableGeo::BUFFER_OBJECTS);
            drawn->createUploadBufferObjectsGPU(m_context.p());
        }
        clear();
        if (path.style == 0)
        {
            drawn->render(m_context.p(), useUnlitRed(), m_matrixState, nullptr);
        }
        else
        {
            // These two paths receive no shader program, so the matrices have to be in the
            // fixed-function state before drawing.
            loadFixedFunctionMatrices();
            // The colour array, not the current colour, must give the red.
            glColor3f(0, 1, 0);
            if (path.style == 1) drawn->renderFixedFunction(m_context.p(), m_matrixState, nullptr);
            else drawn->renderImmediateMode(m_context.p(), m_matrixState, nullptr);
        }
        EXPECT_EQ(GL_NO_ERROR, glGetError());
        GLint indexBuffer = -1;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &indexBuffer);
        // Drawing from buffers leaves the index buffer bound, which reveals that the path was
        // really taken; identical pixels alone could not tell the paths apart.
        EXPECT_EQ(path.bufferObjects && path.style != 2, indexBuffer != 0);
        EXPECT_TRUE(reference == frame());
        // With a buffer still bound, OpenGL would read the next path's client array pointers as
        // offsets into that buffer.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

TEST_F(DrawableRenderTest, EmptyDrawablesDrawNothing)
{
    ref<DrawableGeo> noSets = redTriangle();
    noSets->removeAllPrimitiveSets();
    ref<DrawableGeo> noVertices = redTriangle();
    noVertices->setVertexArray(nullptr);
    noVertices->setColorArray(nullptr);
    clear();
    const Frame empty = frame();
    // Both the shader and the fixed-function path must accept a drawable with no sets and one with
    // no vertices. Immediate mode takes just the first, since it has to fetch every vertex itself.
    for (DrawableGeo* geo : {noSets.p(), noVertices.p()})
    {
        geo->render(m_context.p(), useUnlitRed(), m_matrixState, nullptr);
        loadFixedFunctionMatrices();
        geo->renderFixedFunction(m_context.p(), m_matrixState, nullptr);
    }
    noSets->renderImmediateMode(m_context.p(), m_matrixState, nullptr);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    EXPECT_TRUE(empty == frame());

    // Indices without positions are refused, not read through a missing array.
    EXPECT_RVK_ASSERT(noVertices->renderImmediateMode(m_context.p(), m_matrixState, nullptr), "vertexArr.notNull()");
}

TEST_F(DrawableRenderTest, BufferObjectsFollowTheRenderMode)
{
    OpenGLResourceManager* manager = m_context->resourceManager();
    ref<DrawableGeo> geo = redTriangle();
    // In the default client array mode the request is ignored, so the count stays at zero.
    geo->createUploadBufferObjectsGPU(m_context.p());
    EXPECT_EQ(0u, manager->bufferObjectCount());

    geo->setRenderMode(DrawableGeo::BUFFER_OBJECTS);
    geo->createUploadBufferObjectsGPU(m_context.p());
    // The second upload must reuse the existing buffers; otherwise the count would go beyond
    // three.
    geo->createUploadBufferObjectsGPU(m_context.p());
    // Positions, colours and indices.
    EXPECT_EQ(3u, manager->bufferObjectCount());

    // Buffers nobody holds any more are deleted as orphans; the drawable still holds its own.
    geo->setRenderMode(DrawableGeo::BUFFER_OBJECTS);
    manager->deleteOrphanedOpenGLResources(m_context.p());
    EXPECT_EQ(3u, manager->bufferObjectCount());
    // Leaving buffer mode releases the drawable's references, but the buffers go away only when
    // the manager next deletes its orphans.
    geo->setRenderMode(DrawableGeo::CLIENT_ARRAYS);
    manager->deleteOrphanedOpenGLResources(m_context.p());
    EXPECT_EQ(0u, manager->bufferObjectCount());
}

// Records the immediate-mode calls before passing them on.
class RecordingFixedFunctions : public OpenGLFixedFunctions_glew
{
public:
    // The mode is recorded as its number, so GL_TRIANGLES reads "begin 4", GL_LINES "begin 1" and
    // GL_POINTS "begin 0".
    void begin(GLenum mode) override { record("begin " + std::to_string(mode)); OpenGLFixedFunctions_glew::begin(mode); }
    void end() override { record("end"); OpenGLFixedFunctions_glew::end(); }
    void normal3fv(const GLfloat* v) override { record("normal"); OpenGLFixedFunctions_glew::normal3fv(v); }
    void color3ubv(const GLubyte* v) override { record("color"); OpenGLFixedFunctions_glew::color3ubv(v); }
    void texCoord2fv(const GLfloat* v) override { record("texCoord"); OpenGLFixedFunctions_glew::texCoord2fv(v); }
    void vertex3fv(const GLfloat* v) override { record("vertex"); OpenGLFixedFunctions_glew::vertex3fv(v); }

    std::string calls;

private:
    void record(const std::string& call) { calls += (calls.empty() ? "" : ", ") + call; }
};

// Hands out the recorder in place of the usual fixed functions. The recorder is a member, so it
// lives exactly as long as this object.
class RecordingFunctions : public OpenGLFunctions_glew
{
public:
    OpenGLFixedFunctions* fixedFunctions() override { return &recorder; }
    RecordingFixedFunctions recorder;
};

class ImmediateModeCallsTest : public rvktest::GlContextTest
{
protected:
    void SetUp() override
    {
        // Must be cleared before the base SetUp() runs, so that the group is not initialized until
        // the recording functions are in place.
        m_initializeInSetUp = false;
        rvktest::GlContextTest::SetUp();
        m_functions = new RecordingFunctions;
        m_group->setFunctions(m_functions);
        ASSERT_TRUE(initializeGroup());
    }

    // Kept with its concrete type so that the test can reach the recorder.
    RecordingFunctions* m_functions = nullptr;
};

TEST_F(ImmediateModeCallsTest, AttributesPrecedeEachVertexInTheirFixedOrder)
{
    const MatrixState matrixState(Vector2<int>(0, 0), Vector2<unsigned int>(SIZE, SIZE), Matrix4<double>(),
                                  Matrix4<double>());
    rvktest::OffscreenTarget target(SIZE, SIZE);
    ref<DrawableGeo> geo = redTriangle();
    // Without colours each vertex is preceded by its normal alone. Every set gets its own begin
    // and end pair: three vertices for the triangle, two for the line.
    geo->setColorArray(nullptr);
    geo->computeNormals();
    geo->addPrimitiveSet(new PrimitiveSetIndexedUInt(PT_LINES, toArray(UIntList{0, 1}).p()));
    geo->renderImmediateMode(m_context.p(), matrixState, nullptr);
    EXPECT_EQ("begin 4, normal, vertex, normal, vertex, normal, vertex, end, begin 1, normal, vertex, normal, vertex, end",
              m_functions->recorder.calls);

    // Cleared so that the second expected string starts from its own begin.
    m_functions->recorder.calls.clear();
    geo->removeAllPrimitiveSets();
    geo->addPrimitiveSet(new PrimitiveSetIndexedUInt(PT_POINTS, toArray(UIntList{2}).p()));
    geo->setColorArray(toArray(std::vector<Color3ub>(3, Color3ub(1, 2, 3))).p());
    geo->setTextureCoordArray(toArray(std::vector<Vector2<float>>(3, Vector2<float>(0, 0))).p());
    geo->renderImmediateMode(m_context.p(), matrixState, nullptr);
    // The normals computed earlier are still set, so all three attributes appear. The vertex call
    // must be last, because glVertex emits a vertex with whatever attributes are current at that
    // moment.
    EXPECT_EQ("begin 0, normal, color, texCoord, vertex, end", m_functions->recorder.calls);
    EXPECT_EQ(GL_NO_ERROR, glGetError());
}

}  // namespace
