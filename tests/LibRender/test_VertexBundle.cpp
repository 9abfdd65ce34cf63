/*
 * Checks how vertex arrays reach OpenGL: attributes describe shared arrays, a bundle gathers them,
 * and either a shader path with generic attribute indices or a fixed-function path with client
 * states enables them. Both paths fill in a VertexBundleUsage, which must then go to
 * finishUseBundle so that the state is undone after drawing. Uploading to buffer objects
 * beforehand is optional and changes where the data is read from, not what is drawn. The tests
 * query the GL state of a context after these calls, and finally compare drawn pixels.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkCamera.h"
#include "rvkMatrixState.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkShader.h"
#include "rvkShaderProgram.h"
#include "rvkUniform.h"
#include "rvkVertexBundle.h"
#include "rvkViewport.h"

using namespace rvk;

namespace {

using IntAttribute = VertexAttributeImpl<int, GL_INT, 1, AttribSetupStrategyInt>;
using FloatByteAttribute = VertexAttributeImpl<Color3ub, GL_UNSIGNED_BYTE, 3, AttribSetupStrategyFloat>;

// The caller receives a ref, so an array passed on as a temporary survives the statement only if
// the receiver takes its own reference.
template<typename T>
ref<Array<T>> makeArray(size_t size, const T& value)
{
    ref<Array<T>> a = new Array<T>(size);
    a->setAll(value);
    return a;
}

// The start value of -1 makes a query that GL rejects stand out from a real 0 or 1.
GLint attribState(GLuint index, GLenum what)
{
    GLint value = -1;
    glGetVertexAttribiv(index, what, &value);
    return value;
}

// For an attribute fed from a buffer object, GL returns the byte offset here, not an address.
const void* attribPointer(GLuint index)
{
    void* p = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &p);
    return p;
}

// The generic attribute indices 0..8 that are enabled.
std::vector<GLuint> enabledAttributes()
{
    std::vector<GLuint> enabled;
    // Nine indices are enough for the fixed places used below: 0 vertices, 2 normals, 3 colours
    // and 8 texture coordinates. The result is in ascending order, so expected lists must be
    // sorted too.
    for (GLuint i = 0; i < 9; ++i)
    {
        if (attribState(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED) == GL_TRUE) enabled.push_back(i);
    }
    return enabled;
}

// a_weight takes part in the position because a linker may drop an attribute that does not affect
// the output, and it would then have no location.
const char* const GENERIC_VERTEX_SOURCE =
    "#version 120\n"
    "attribute vec4 rvka_vertex;\n"
    "attribute float a_weight;\n"
    "void main() { gl_Position = rvka_vertex*a_weight; }\n";

}  // namespace

TEST(VertexAttribute, SizesFollowTheSharedArray)
{
    ref<Array<Color3ub>> colors = makeArray(100, Color3ub(1, 2, 3));
    ref<Color3ubVertexAttribute> color = new Color3ubVertexAttribute("a_color", colors.p());
    EXPECT_STREQ("a_color", color->name());
    EXPECT_EQ(3, color->numComponents());
    EXPECT_EQ(static_cast<GLenum>(GL_UNSIGNED_BYTE), color->dataType());
    EXPECT_EQ(300u, color->byteSizeOfData());

    ref<Array<Vec2f>> coords = makeArray(10, Vec2f(0, 1));
    ref<Vec2fVertexAttribute> coord = new Vec2fVertexAttribute("", coords.p());
    // Ten items of two 4-byte floats: 10*2*4 = 80.
    EXPECT_EQ(80u, coord->byteSizeOfData());
    EXPECT_EQ(2, coord->numComponents());
    EXPECT_EQ(static_cast<GLenum>(GL_FLOAT), coord->dataType());

    // Not copied: the attribute sees later changes of the items and of the size.
    ref<Array<Vec3f>> points = makeArray(4, Vec3f(0, 0, 0));
    ref<Vec3fVertexAttribute> point = new Vec3fVertexAttribute("p", points.p());
    (*points)[1] = Vec3f(7, 8, 9);
    EXPECT_EQ(8.0f, static_cast<const Vec3f*>(point->dataPtr())[1].y());
    points->resize(6);
    EXPECT_EQ(72u, point->byteSizeOfData());
    // Resizing may move the storage, so the attribute has to ask the array for its pointer instead
    // of keeping an earlier one.
    EXPECT_EQ(points->ptr(), point->dataPtr());

    EXPECT_RVK_ASSERT(new Vec3fVertexAttribute("p", nullptr), "valueArray");
}

TEST(VertexBundleUsage, RecordsWhatWasEnabled)
{
    VertexBundleUsage usage;
    EXPECT_FALSE(usage.isFixedFunction());
    usage.setFixedFunction(true);
    EXPECT_TRUE(usage.isFixedFunction());
    usage.registerEnabledVertexAttribute(5);
    usage.registerEnabledVertexAttribute(1);
    ASSERT_EQ(2u, usage.enabledVertexAttributeCount());
    // The indices come back in the order of registration, not sorted.
    EXPECT_EQ(5, usage.enabledVertexAttribute(0));
    EXPECT_EQ(1, usage.enabledVertexAttribute(1));
}

TEST(VertexBundle, ArraysFlagsAndGenericAttributes)
{
    ref<VertexBundle> bundle = new VertexBundle;
    EXPECT_EQ(0u, bundle->vertexCount());
    EXPECT_TRUE(bundle->vertexArray() == nullptr);

    ref<Array<Vec3f>> vertices = makeArray(5, Vec3f(1, 2, 3));
    ref<Array<Vec3f>> normals = makeArray(5, Vec3f(0, 0, 1));
    bundle->setNormalArray(normals.p());
    // The count follows the vertex array alone; five normals without vertices still give 0.
    EXPECT_EQ(0u, bundle->vertexCount());
    bundle->setVertexArray(vertices.p());
    EXPECT_EQ(5u, bundle->vertexCount());
    EXPECT_EQ(vertices.p(), bundle->vertexArray());
    EXPECT_EQ(normals.p(), bundle->normalArray());
    bundle->setVertexArray(nullptr);
    EXPECT_EQ(0u, bundle->vertexCount());
    bundle->setVertexArray(vertices.p());

    ref<Array<float>> weights = new Array<float>(5);
    ref<VertexAttribute> first = new VertexAttributeImpl<float, GL_FLOAT, 1, AttribSetupStrategyFloat>("a_weight", weights.p());
    // All three attributes share one data array, so the checks below can depend only on name and
    // object identity.
    ref<VertexAttribute> other = new VertexAttributeImpl<float, GL_FLOAT, 1, AttribSetupStrategyFloat>("a_other", weights.p());
    ref<VertexAttribute> replacement = new VertexAttributeImpl<float, GL_FLOAT, 1, AttribSetupStrategyFloat>("a_weight", weights.p());
    bundle->setGenericAttribute(first.p());
    bundle->setGenericAttribute(other.p());
    // Setting an attribute that is already held adds no second entry.
    bundle->setGenericAttribute(first.p());
    ASSERT_EQ(2u, bundle->genericAttributeCount());
    bundle->setGenericAttribute(replacement.p());
    ASSERT_EQ(2u, bundle->genericAttributeCount());
    EXPECT_EQ(replacement.p(), bundle->genericAttribute(0));  // replaced in place
    EXPECT_EQ(other.p(), bundle->genericAttribute(1));

    // The copy refers to the same arrays and attributes but keeps its own list of them, so the
    // removals and the clear() below leave it with two attributes.
    ref<VertexBundle> copy = bundle->shallowCopy();
    EXPECT_EQ(5u, copy->vertexCount());
    EXPECT_EQ(vertices.p(), copy->vertexArray());
    EXPECT_EQ(normals.p(), copy->normalArray());
    EXPECT_TRUE(copy->colorArray() == nullptr);
    ASSERT_EQ(2u, copy->genericAttributeCount());
    EXPECT_EQ(replacement.p(), copy->genericAttribute(0));

    // Removal compares objects, not names: the held replacement is also called a_weight and must
    // stay.
    bundle->removeGenericAttribute(first.p());  // no longer held: nothing happens
    EXPECT_EQ(2u, bundle->genericAttributeCount());
    bundle->removeGenericAttribute(replacement.p());
    ASSERT_EQ(1u, bundle->genericAttributeCount());
    EXPECT_EQ(other.p(), bundle->genericAttribute(0));
    EXPECT_RVK_ASSERT(bundle->genericAttribute(1), "index < genericAttributeCount()");
    EXPECT_RVK_ASSERT(bundle->setGenericAttribute(nullptr), "vertexAttribute");

    bundle->clear();
    EXPECT_EQ(0u, bundle->vertexCount());
    EXPECT_EQ(0u, bundle->genericAttributeCount());
    EXPECT_TRUE(bundle->normalArray() == nullptr);
    EXPECT_EQ(2u, copy->genericAttributeCount());
}

// Fixture for tests that leave GL state behind. It owns the program built by genericProgram() and
// resets the generic attribute arrays, so a test may end with some of them enabled.
class VertexBundleTest : public rvktest::GlContextTest
{
protected:
    void TearDown() override
    {
        // Deleting the program needs m_context, so it comes before the base class TearDown. The
        // null check covers tests that never built a program.
        if (m_program.notNull()) m_program->deleteProgram(m_context.p());
        m_program = nullptr;
        // Some tests end with arrays enabled, such as index 7 in
        // GenericAttributesAreLocatedInTheProgram, and these must not carry over.
        for (GLuint i = 0; i < 9; ++i) glDisableVertexAttribArray(i);
        GlContextTest::TearDown();
    }

    // The returned pointer is borrowed from m_program and stays valid until the next call or
    // TearDown.
    ShaderProgram* genericProgram()
    {
        m_program = new ShaderProgram(String("Generic"));
        m_program->addShader(new Shader(Shader::VERTEX_SHADER, String("Generic-vert"), String(GENERIC_VERTEX_SOURCE)));
        m_program->addShader(new Shader(Shader::FRAGMENT_SHADER, String("Generic-frag"),
                                        String("#version 120\nvoid main() { gl_FragColor = vec4(1.0); }\n")));
        // An ASSERT macro needs a function returning void, so a failed link is reported here and
        // the program is returned all the same.
        EXPECT_TRUE(m_program->linkProgram(m_context.p()));
        return m_program.p();
    }

    ref<ShaderProgram> m_program;
};

TEST_F(VertexBundleTest, SetupStrategiesDescribeTheArray)
{
    struct Case
    {
        const char* what;
        // The ref keeps each attribute made in the table below alive until the table goes out of
        // scope.
        ref<VertexAttribute> attribute;
        GLint normalized;
        GLint integer;
        GLint size;
    };
    ref<Array<Color3ub>> bytes = makeArray(4, Color3ub(255, 0, 128));
    ref<Array<int>> ints = makeArray(4, 7);
    // The first two cases feed the same bytes in different ways: normalized, 255 reaches a shader
    // as 1.0; plain, it arrives as 255.0. The third keeps its values as integers instead of
    // converting them to float.
    const Case cases[] = {
        {"normalized bytes", new Color3ubVertexAttribute("c", bytes.p()), GL_TRUE, GL_FALSE, 3},
        {"plain bytes", new FloatByteAttribute("c", bytes.p()), GL_FALSE, GL_FALSE, 3},
        {"integers", new IntAttribute("i", ints.p()), GL_FALSE, GL_TRUE, 1},
    };
    const GLuint index = 5;
    for (const Case& c : cases)
    {
        // With no buffer bound, GL takes the pointer as an address in client memory; with one
        // bound, it would read the same value as an offset.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        c.attribute->setupFromClientMemory(m_context.p(), index);
        EXPECT_EQ(c.normalized, attribState(index, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED)) << c.what;
        EXPECT_EQ(c.integer, attribState(index, GL_VERTEX_ATTRIB_ARRAY_INTEGER)) << c.what;
        EXPECT_EQ(c.size, attribState(index, GL_VERTEX_ATTRIB_ARRAY_SIZE)) << c.what;
        // A stride of 0 means that the items are tightly packed.
        EXPECT_EQ(0, attribState(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE)) << c.what;
        EXPECT_EQ(c.attribute->dataPtr(), attribPointer(index)) << c.what;

        // From a buffer object the offset travels as the pointer.
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // The contents stay undefined because nothing is drawn from this buffer; only the recorded
        // attribute state matters.
        glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
        c.attribute->setupFromBufferObject(m_context.p(), index, 12, 4);
        EXPECT_EQ(12, attribState(index, GL_VERTEX_ATTRIB_ARRAY_STRIDE)) << c.what;
        EXPECT_EQ(reinterpret_cast<const void*>(4), attribPointer(index)) << c.what;
        // GL notes the bound array buffer at the moment the pointer is set, so the buffer has to
        // be bound before setupFromBufferObject is called.
        EXPECT_EQ(static_cast<GLint>(buffer), attribState(index, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING)) << c.what;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glDeleteBuffers(1, &buffer);
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

// Fixture for a context that reports OpenGL 2.1 and no fixed-function support, whatever the driver
// really offers.
class VertexBundleOldGLTest : public rvktest::GlContextTest
{
protected:
    void SetUp() override
    {
        // This must be cleared before the base SetUp runs, so that initialization waits until the
        // overridden capabilities are in place and initializeGroup() is called below.
        m_initializeInSetUp = false;
        GlContextTest::SetUp();
        installFakeFunctions()->overrideCapabilities(2, 1, false, false, 0);
        ASSERT_TRUE(initializeGroup());
    }
};

TEST_F(VertexBundleOldGLTest, IntegerAttributesAreRefusedBelowGL3)
{
    ref<Array<int>> ints = makeArray(4, 7);
    ref<IntAttribute> attribute = new IntAttribute("i", ints.p());
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Gives index 6 a known state of two floats. IntAttribute has one component, so if a refused
    // setup still reached GL, the size would change from 2 to 1.
    glVertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    LogRecorder log("tov.rvk.OpenGL");
    attribute->setupFromClientMemory(m_context.p(), 6);
    attribute->setupFromBufferObject(m_context.p(), 6, 0, 0);
    // One message for each of the two refused calls.
    EXPECT_EQ(2u, log.count("glVertexAttribIPointer not supported"));
    EXPECT_EQ(2, attribState(6, GL_VERTEX_ATTRIB_ARRAY_SIZE));  // nothing was set up
    EXPECT_EQ(GL_FALSE, attribState(6, GL_VERTEX_ATTRIB_ARRAY_INTEGER));

    // Without a fixed-function table the fixed-function path is refused.
    ref<VertexBundle> bundle = new VertexBundle;
    VertexBundleUsage usage;
    EXPECT_RVK_ASSERT(bundle->useBundleFixedFunction(m_context.p(), &usage),
                      "oglContext->capabilities()->supportsFixedFunction()");
}

TEST_F(VertexBundleTest, ShaderPathEnablesWhatIsPresentAndFinishUndoesIt)
{
    ref<Array<Vec3f>> normals = makeArray(3, Vec3f(0, 0, 1));
    ref<VertexBundle> bundle = new VertexBundle;
    bundle->setNormalArray(normals.p());

    VertexBundleUsage usage;
    // A null program is accepted here because the bundle holds no generic attributes that would
    // need a location.
    bundle->useBundle(m_context.p(), &usage, nullptr);
    // Arrays that are not set leave their index disabled, so only the normals at index 2 show up.
    EXPECT_EQ(std::vector<GLuint>{2}, enabledAttributes());
    EXPECT_EQ(GL_FALSE, attribState(2, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED));
    EXPECT_EQ(normals->ptr(), attribPointer(2));
    bundle->finishUseBundle(m_context.p(), &usage);
    EXPECT_TRUE(enabledAttributes().empty());

    ref<Array<Vec3f>> vertices = makeArray(3, Vec3f(1, 0, 0));
    ref<Array<Color3ub>> colors = makeArray(3, Color3ub(10, 20, 30));
    ref<Array<Vec2f>> coords = makeArray(3, Vec2f(0.5f, 0.5f));
    bundle->setVertexArray(vertices.p());
    bundle->setColorArray(colors.p());
    bundle->setTextureCoordArray(coords.p());
    bundle->useBundle(m_context.p(), &usage, nullptr);
    // Vertices use index 0, normals 2, colours 3 and texture coordinates 8.
    EXPECT_EQ((std::vector<GLuint>{0, 2, 3, 8}), enabledAttributes());
    // Colour bytes are normalized to the range 0 to 1, unlike the float normals checked above.
    EXPECT_EQ(GL_TRUE, attribState(3, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED));
    EXPECT_EQ(2, attribState(8, GL_VERTEX_ATTRIB_ARRAY_SIZE));
    EXPECT_EQ(colors->ptr(), attribPointer(3));
    bundle->finishUseBundle(m_context.p(), &usage);
    EXPECT_TRUE(enabledAttributes().empty());
    EXPECT_FALSE(usage.isFixedFunction());

    EXPECT_RVK_ASSERT(bundle->useBundle(m_context.p(), nullptr, nullptr), "bundleUsage");
    EXPECT_RVK_ASSERT(bundle->finishUseBundle(m_context.p(), nullptr), "bundleUsage");
}

TEST_F(VertexBundleTest, GenericAttributesAreLocatedInTheProgram)
{
    ShaderProgram* program = genericProgram();
    ref<Array<Vec3f>> vertices = makeArray(3, Vec3f(1, 0, 0));
    ref<Array<float>> weights = makeArray(3, 0.5f);
    ref<VertexBundle> bundle = new VertexBundle;
    bundle->setVertexArray(vertices.p());
    // The bundle holds the reference to an attribute created in the call. The shader declares no
    // a_unused, so this one has no location in the program.
    bundle->setGenericAttribute(new VertexAttributeImpl<float, GL_FLOAT, 1, AttribSetupStrategyFloat>("a_unused", weights.p()));
    bundle->setGenericAttribute(new VertexAttributeImpl<float, GL_FLOAT, 1, AttribSetupStrategyFloat>("a_weight", weights.p()));

    const GLint location = program->attributeLocation(m_context.p(), "a_weight");
    ASSERT_GE(location, 0);
    // Index 0 is taken by the vertex array, so a weight located there would clash with it.
    ASSERT_NE(0, location);

    VertexBundleUsage usage;
    bundle->useBundle(m_context.p(), &usage, program);
    // The vertex array is enabled as well but not counted: the usage lists generic attributes
    // only.
    ASSERT_EQ(1u, usage.enabledVertexAttributeCount());  // the unused name is skipped
    EXPECT_EQ(location, usage.enabledVertexAttribute(0));
    // The expected list is ascending because the location is above 0.
    EXPECT_EQ((std::vector<GLuint>{0, static_cast<GLuint>(location)}), enabledAttributes());
    EXPECT_EQ(weights->ptr(), attribPointer(static_cast<GLuint>(location)));

    // A location the usage did not register is left alone.
    glEnableVertexAttribArray(7);
    // Index 7 was enabled after useBundle and is unknown to the usage, so it must survive this
    // call.
    bundle->finishUseBundle(m_context.p(), &usage);
    EXPECT_EQ(std::vector<GLuint>{7}, enabledAttributes());

    // Generic attributes cannot be located without a program.
    VertexBundleUsage second;
    EXPECT_RVK_ASSERT(bundle->useBundle(m_context.p(), &second, nullptr), "shaderProgram");
}

TEST_F(VertexBundleTest, UploadsEachArrayOnceAndReplacementDropsOnlyItsBuffer)
{
    OpenGLResourceManager* manager = m_context->resourceManager();
    ShaderProgram* program = genericProgram();
    ref<Array<Vec3f>> vertices = makeArray(3, Vec3f(1, 0, 0));
    ref<Array<Vec3f>> normals = makeArray(3, Vec3f(0, 0, 1));
    ref<Array<float>> weights = makeArray(3, 0.5f);
    ref<VertexBundle> bundle = new VertexBundle;
    bundle->setVertexArray(vertices.p());
    bundle->setNormalArray(normals.p());
    bundle->setGenericAttribute(new VertexAttributeImpl<float, GL_FLOAT, 1, AttribSetupStrategyFloat>("a_weight", weights.p()));

    // Later counts are relative to this value, since the manager belongs to the context and may
    // already hold buffers.
    const size_t before = manager->bufferObjectCount();
    bundle->createUploadBufferObjectsGPU(m_context.p());
    EXPECT_EQ(before + 3, manager->bufferObjectCount());
    // Each array already has its buffer, so a second upload creates none.
    bundle->createUploadBufferObjectsGPU(m_context.p());
    EXPECT_EQ(before + 3, manager->bufferObjectCount());

    VertexBundleUsage usage;
    bundle->useBundle(m_context.p(), &usage, program);
    const GLuint weightIndex = static_cast<GLuint>(program->attributeLocation(m_context.p(), "a_weight"));
    // The binding recorded for an index tells the source: a non-zero name is a buffer object, 0 is
    // client memory.
    const GLint vertexBuffer = attribState(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING);
    const GLint normalBuffer = attribState(2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING);
    EXPECT_NE(0, vertexBuffer);
    EXPECT_NE(0, normalBuffer);
    EXPECT_NE(0, attribState(weightIndex, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
    // The vertices start at offset 0 of their buffer, which reads back as a null pointer.
    EXPECT_EQ(nullptr, attribPointer(0));
    bundle->finishUseBundle(m_context.p(), &usage);

    ref<Array<Vec3f>> otherNormals = makeArray(3, Vec3f(0, 1, 0));
    // A new array makes the old normal buffer stale, so the bundle drops it but keeps the buffers
    // of the vertices and weights.
    bundle->setNormalArray(otherNormals.p());
    VertexBundleUsage afterReplace;
    // This use mixes both sources: vertices come from their buffer and the new normals from client
    // memory. The array buffer must therefore be unbound before the normal pointer is set.
    bundle->useBundle(m_context.p(), &afterReplace, program);
    EXPECT_EQ(vertexBuffer, attribState(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(0, attribState(2, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(otherNormals->ptr(), attribPointer(2));
    bundle->finishUseBundle(m_context.p(), &afterReplace);
    bundle->createUploadBufferObjectsGPU(m_context.p());
    // Only the new normals are uploaded. The total is 3 + 1, so the manager still counts the
    // buffer that the bundle dropped.
    EXPECT_EQ(before + 4, manager->bufferObjectCount());

    // After the release the bundle falls back to the arrays themselves, so they must still hold
    // their data.
    bundle->releaseBufferObjectsGPU();
    VertexBundleUsage afterRelease;
    bundle->useBundle(m_context.p(), &afterRelease, program);
    EXPECT_EQ(0, attribState(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(0, attribState(weightIndex, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING));
    EXPECT_EQ(weights->ptr(), attribPointer(weightIndex));
    bundle->finishUseBundle(m_context.p(), &afterRelease);
    EXPECT_TRUE(enabledAttributes().empty());

    // Uploads need data in every array.
    ref<Array<Vec2f>> empty = new Array<Vec2f>;
    bundle->setTextureCoordArray(empty.p());
    // The array is set but has no items, so there is no data pointer to upload from.
    EXPECT_RVK_ASSERT(bundle->createUploadBufferObjectsGPU(m_context.p()), "data");
}

TEST_F(VertexBundleTest, FixedFunctionPathUsesClientStates)
{
    ref<Array<Vec3f>> vertices = makeArray(3, Vec3f(1, 0, 0));
    ref<Array<Color3ub>> colors = makeArray(3, Color3ub(10, 20, 30));
    ref<VertexBundle> bundle = new VertexBundle;
    bundle->setVertexArray(vertices.p());
    bundle->setColorArray(colors.p());
    // Uploading before the normals are set leaves vertices and colours in buffers and the normals
    // in client memory, so one call has to handle both sources.
    bundle->createUploadBufferObjectsGPU(m_context.p());
    ref<Array<Vec3f>> normals = makeArray(3, Vec3f(0, 0, 1));
    bundle->setNormalArray(normals.p());  // not uploaded: from client memory

    VertexBundleUsage usage;
    bundle->useBundleFixedFunction(m_context.p(), &usage);
    EXPECT_TRUE(usage.isFixedFunction());
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    GLint binding = 0;
    // Fixed-function arrays record their buffer separately from generic attributes, hence the
    // different queries.
    glGetIntegerv(GL_VERTEX_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_NE(0, binding);
    glGetIntegerv(GL_NORMAL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(0, binding);
    void* pointer = nullptr;
    glGetPointerv(GL_NORMAL_ARRAY_POINTER, &pointer);
    EXPECT_EQ(normals->ptr(), pointer);
    // The fixed-function path works with client states alone and must not enable generic attribute
    // indices.
    EXPECT_TRUE(enabledAttributes().empty());

    bundle->finishUseBundle(m_context.p(), &usage);
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_NORMAL_ARRAY));
    EXPECT_FALSE(glIsEnabled(GL_COLOR_ARRAY));

    // Client memory must be there.
    ref<Array<Vec2f>> empty = new Array<Vec2f>;
    bundle->setTextureCoordArray(empty.p());
    VertexBundleUsage second;
    // An empty array has neither a buffer nor a client pointer, so it is refused instead of giving
    // GL a null address.
    EXPECT_RVK_ASSERT(bundle->useBundleFixedFunction(m_context.p(), &second), "ptrOrOffset");
    // The refused call is not followed by finishUseBundle, and TearDown resets only generic
    // attributes, so client states are switched off by hand.
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

// A triangle drawn with a camera, its matrix state and a vertex bundle gives the same frame from
// client memory, from buffer objects and through the fixed-function pipeline.
class VertexBundleDrawTest : public rvktest::GlContextTest
{
protected:
    // Edge length in pixels, shared by the viewport, the offscreen target and the readback; these
    // must agree for the pixel positions to hold.
    static const int SIZE = 32;

    void SetUp() override
    {
        GlContextTest::SetUp();
        m_camera = new Camera;
        m_camera->setViewport(0, 0, SIZE, SIZE);
        // With this projection one unit is one pixel, so the corners (4,4), (28,4) and (4,28) can
        // be checked directly in the frame.
        m_camera->setPixelOrthographicProjection();
        // The alpha of 1 makes background pixels read back as 0, 0, 0, 255.
        m_camera->viewport()->setClearColor(Color4f(0, 0, 0, 1));

        ref<Array<Vec3f>> vertices = new Array<Vec3f>(3);
        (*vertices)[0] = Vec3f(4, 4, 0);
        (*vertices)[1] = Vec3f(28, 4, 0);
        (*vertices)[2] = Vec3f(4, 28, 0);
        m_bundle = new VertexBundle;
        // The local ref ends with SetUp; from then on the bundle's own reference keeps the array
        // alive. The same holds for the temporary colour array below.
        m_bundle->setVertexArray(vertices.p());
        m_bundle->setColorArray(makeArray(3, Color3ub(255, 0, 0)).p());
    }

    // Clears the viewport, draws the triangle through one of the two paths and returns the RGBA
    // bytes, bottom row first. The model matrix is used on the shader path only; with
    // fixedFunction set it is ignored.
    std::vector<unsigned char> drawFrame(bool fixedFunction, const Mat4d* modelMatrix = nullptr)
    {
        m_camera->viewport()->applyOpenGL(m_context.p(), Viewport::CLEAR_COLOR_DEPTH);
        VertexBundleUsage usage;
        if (fixedFunction)
        {
            // Here the camera loads its matrices into GL itself, whereas the shader path hands
            // them to the program through a MatrixState.
            m_camera->applyOpenGL(m_context.p());
            m_bundle->useBundleFixedFunction(m_context.p(), &usage);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            m_bundle->finishUseBundle(m_context.p(), &usage);
        }
        else
        {
            ShaderProgram* program = m_context->resourceManager()->unlitColorShaderProgram(m_context.p());
            EXPECT_TRUE(program->useProgram(m_context.p()));
            MatrixState state(*m_camera);
            // The model matrix has to be in the state before applyFixedUniforms reads it; set
            // later, it would not affect this draw.
            if (modelMatrix) state.setModelMatrix(*modelMatrix);
            program->clearUniformApplyTracking();
            program->applyFixedUniforms(m_context.p(), state);
            // The shader path takes its red from this uniform and the fixed-function path from the
            // colour array. Both must name the same colour for the frames to match.
            program->applyUniform(m_context.p(), UniformFloat("u_color", Color4f(1, 0, 0, 1)));
            m_bundle->useBundle(m_context.p(), &usage, program);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            m_bundle->finishUseBundle(m_context.p(), &usage);
            // A program left in use would also handle the next fixed-function draw, so that path
            // would no longer be tested.
            ShaderProgram::useNoProgram(m_context.p());
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Filled with zeros, so a failed read leaves an alpha of 0 and cannot pass for the black
        // background with alpha 255.
        std::vector<unsigned char> frame(SIZE * SIZE * 4, 0);
        // An alignment of 1 packs rows without padding, which the index calculation in pixel()
        // relies on.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, SIZE, SIZE, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
        return frame;
    }

    // Row 0 is the bottom row, as glReadPixels delivers it. Pixel (5,5) starts at byte (5*32 +
    // 5)*4 = 660. Coordinates are not checked, so both must lie in 0..SIZE-1.
    static std::array<unsigned char, 4> pixel(const std::vector<unsigned char>& frame, int x, int y)
    {
        const size_t i = static_cast<size_t>((y * SIZE + x) * 4);
        return {frame[i], frame[i + 1], frame[i + 2], frame[i + 3]};
    }

    ref<Camera> m_camera;
    ref<VertexBundle> m_bundle;
};

TEST_F(VertexBundleDrawTest, SameFrameFromClientMemoryBuffersAndFixedFunction)
{
    rvktest::OffscreenTarget target(SIZE, SIZE);
    ASSERT_TRUE(target.isComplete());

    // Drawn before any upload, so this frame comes from client memory and serves as the reference
    // for the others.
    const std::vector<unsigned char> client = drawFrame(false);
    const std::array<unsigned char, 4> red = {255, 0, 0, 255}, black = {0, 0, 0, 255};
    EXPECT_EQ(red, pixel(client, 5, 5));
    // The hypotenuse is the line x + y = 32. This pixel's centre (15.5, 12.5) sums to 28 and lies
    // inside; (20.5, 20.5) sums to 41 and lies outside.
    EXPECT_EQ(red, pixel(client, 15, 12));
    EXPECT_EQ(black, pixel(client, 3, 3));
    EXPECT_EQ(black, pixel(client, 20, 20));  // beyond the hypotenuse
    // Right of the corner at x = 28, as (3,3) above lies left of and below the edges at 4.
    EXPECT_EQ(black, pixel(client, 30, 5));

    m_bundle->createUploadBufferObjectsGPU(m_context.p());
    EXPECT_EQ(client, drawFrame(false));
    EXPECT_EQ(client, drawFrame(true));
    m_bundle->releaseBufferObjectsGPU();
    // With the buffers gone, this covers the remaining combination: fixed function from client
    // memory.
    EXPECT_EQ(client, drawFrame(true));

    // The model matrix moves the triangle by whole pixels.
    const Mat4d move = Mat4d::fromTranslation(Vec3d(2, 1, 0));
    // The shifted corners reach at most x = 30 and y = 29, so no part of the triangle is cut off
    // at the frame's edge.
    const std::vector<unsigned char> moved = drawFrame(false, &move);
    for (int y = 0; y < SIZE; ++y)
    {
        for (int x = 0; x < SIZE; ++x)
        {
            // Each pixel must equal the one two columns to the left and one row below in the
            // unmoved frame: (7,6) is compared with (5,5), which is red. For x < 2 or y < 1 that
            // source lies outside the frame, so the background is expected.
            const std::array<unsigned char, 4> expected = (x >= 2 && y >= 1) ? pixel(client, x - 2, y - 1) : black;
            ASSERT_EQ(expected, pixel(moved, x, y)) << x << "," << y;
        }
    }
}
