/*
 * Checks the texture class for the fixed-function pipeline: its mipmap chain, its wrap and filter
 * parameters, its handling of images and a real draw. A test gives the texture an image, calls
 * set-up, which creates and binds the GL texture, and then sends the parameters, which need that
 * binding. The helpers read back whatever 2D texture is bound. The last tests replace the function
 * table before the group is initialised, to take away the fixed functions or make the mipmap
 * builder fail.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkOpenGLFunctions_glew.h"
#include "rvkTexture2D_FF.h"
#include "rvkTextureImage.h"

#include <GL/glu.h>  // after the loader's header

namespace {

using rvk::Color4ub;
using rvk::ref;
using rvk::Texture2D_FF;
using rvk::TextureImage;

using Bytes = std::vector<unsigned char>;

ref<TextureImage> solidImage(uint32_t width, uint32_t height, const Color4ub& color)
{
    ref<TextureImage> image = new TextureImage;
    image->allocate(width, height);
    image->fill(color);
    return image;
}

// The target is fixed to GL_TEXTURE_2D. The -1 stays in place if GL refuses the query, so a failed
// read cannot look like a size.
GLint levelParam(int level, GLenum pname)
{
    GLint value = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, pname, &value);
    return value;
}

// Sized from the level itself, so it fits the whole chain: 32 bytes for a 4 x 2 level and 4 for
// the last one. The pack alignment of 1 keeps rows free of padding the buffer has no space for.
Bytes levelBytes(int level)
{
    Bytes bytes(static_cast<size_t>(levelParam(level, GL_TEXTURE_WIDTH) * levelParam(level, GL_TEXTURE_HEIGHT) * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

GLint texParam(GLenum pname)
{
    GLint value = -1;
    glGetTexParameteriv(GL_TEXTURE_2D, pname, &value);
    return value;
}

class Texture2D_FFTest : public rvktest::GlContextTest
{
protected:
    rvk::OpenGLContext* ctx() { return m_context.p(); }
};

TEST_F(Texture2D_FFTest, SetupBuildsTheWholeMipmapChain)
{
    ref<TextureImage> image = solidImage(4, 2, Color4ub(10, 20, 30, 40));
    // One differing texel keeps the image from being uniform, so the level 0 comparison also
    // notices misplaced pixels. The 32 bytes compared are 4 x 2 pixels of 4 bytes.
    image->setPixel(3, 1, Color4ub(1, 2, 3, 4));
    ref<Texture2D_FF> texture = new Texture2D_FF(image.p());
    EXPECT_EQ(image.p(), texture->image());
    EXPECT_EQ(0u, texture->textureOglId());
    ASSERT_TRUE(texture->setupTexture(ctx()));
    EXPECT_NE(0u, texture->textureOglId());
    EXPECT_TRUE(texture->isBound(ctx()));
    EXPECT_EQ(Bytes(image->ptr(), image->ptr() + 32), levelBytes(0));
    // No mipmap wish is set here, unlike with Texture: set-up builds 4 x 2, 2 x 1 and 1 x 1 by
    // itself.
    EXPECT_EQ(2, levelParam(1, GL_TEXTURE_WIDTH));
    EXPECT_EQ(1, levelParam(2, GL_TEXTURE_WIDTH));
    EXPECT_EQ(1, levelParam(2, GL_TEXTURE_HEIGHT));
    EXPECT_EQ(4, levelParam(0, GL_TEXTURE_INTERNAL_FORMAT));  // four components
    EXPECT_RVK_ASSERT(texture->setupTexture(ctx()), "OglRc::safeOglId(m_oglRcTexture.p()) == 0");

    const GLuint name = texture->textureOglId();
    texture->deleteTexture(ctx());
    EXPECT_EQ(0u, texture->textureOglId());
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(texture->isBound(ctx()));
    // Deleting again with no GL texture left is allowed, whereas binding in that state is refused.
    texture->deleteTexture(ctx());
    EXPECT_RVK_ASSERT(texture->bind(ctx()), "OglRc::safeOglId(m_oglRcTexture.p()) != 0");
}

// The setters store values on the object and setupTextureParams sends them to the bound texture,
// so each row sets all three before the call and reads GL afterwards.
TEST_F(Texture2D_FFTest, ParametersReadBack)
{
    ref<Texture2D_FF> texture = new Texture2D_FF(solidImage(2, 2, Color4ub(1, 2, 3, 4)).p());
    EXPECT_EQ(Texture2D_FF::REPEAT, texture->wrapMode());
    EXPECT_EQ(Texture2D_FF::NEAREST_MIPMAP_LINEAR, texture->minFilter());
    EXPECT_EQ(Texture2D_FF::LINEAR, texture->magFilter());
    ASSERT_TRUE(texture->setupTexture(ctx()));

    // The filter numbering is this class's own: 3 and 4 mean the reverse for a sampler.
    struct Case
    {
        int wrap, minFilter, magFilter;
        GLint glWrap, glMin, glMag;
    };
    // Filters 2 to 5 are written as numbers to pin the values behind the enumerators. The wrap
    // value 7 has no enumerator and is sent as GL_REPEAT.
    const Case cases[] = {
        {Texture2D_FF::REPEAT, Texture2D_FF::NEAREST_MIPMAP_LINEAR, Texture2D_FF::LINEAR,
         GL_REPEAT, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
        {Texture2D_FF::CLAMP, Texture2D_FF::NEAREST, Texture2D_FF::NEAREST, GL_CLAMP, GL_NEAREST, GL_NEAREST},
        {7, Texture2D_FF::LINEAR, Texture2D_FF::LINEAR, GL_REPEAT, GL_LINEAR, GL_LINEAR},
        {Texture2D_FF::CLAMP, 2, Texture2D_FF::LINEAR, GL_CLAMP, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},
        {Texture2D_FF::CLAMP, 3, Texture2D_FF::LINEAR, GL_CLAMP, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
        {Texture2D_FF::CLAMP, 4, Texture2D_FF::LINEAR, GL_CLAMP, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {Texture2D_FF::CLAMP, 5, Texture2D_FF::LINEAR, GL_CLAMP, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    };
    for (const Case& c : cases)
    {
        texture->setWrapMode(static_cast<Texture2D_FF::WrapMode>(c.wrap));
        texture->setMinFilter(static_cast<Texture2D_FF::Filter>(c.minFilter));
        texture->setMagFilter(static_cast<Texture2D_FF::Filter>(c.magFilter));
        texture->setupTextureParams(ctx());
        // There is one wrap mode for both axes, so S and T are compared with the same expected
        // value.
        EXPECT_EQ(c.glWrap, texParam(GL_TEXTURE_WRAP_S)) << c.wrap;
        EXPECT_EQ(c.glWrap, texParam(GL_TEXTURE_WRAP_T)) << c.wrap;
        EXPECT_EQ(c.glMin, texParam(GL_TEXTURE_MIN_FILTER)) << c.minFilter;
        EXPECT_EQ(c.glMag, texParam(GL_TEXTURE_MAG_FILTER)) << c.magFilter;
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    for (Texture2D_FF::Filter filter : {Texture2D_FF::NEAREST_MIPMAP_NEAREST, Texture2D_FF::LINEAR_MIPMAP_LINEAR})
    {
        EXPECT_RVK_ASSERT(texture->setMagFilter(filter), "magFilter == NEAREST || magFilter == LINEAR");
    }
    EXPECT_EQ(Texture2D_FF::LINEAR, texture->magFilter());
    // The setter lets the unknown filter 6 through, and the failure comes when the parameters are
    // sent. There is no fallback as there is for an unknown wrap mode.
    texture->setMinFilter(static_cast<Texture2D_FF::Filter>(6));
    EXPECT_NE(std::string::npos, failureText([&] { texture->setupTextureParams(ctx()); }).find("Unhandled filter enum"));

    ref<Texture2D_FF> unbound = new Texture2D_FF(solidImage(2, 2, Color4ub(1, 2, 3, 4)).p());
    EXPECT_RVK_ASSERT(unbound->setupTextureParams(ctx()), "isBound(oglContext)");
}

TEST_F(Texture2D_FFTest, ImagePreconditions)
{
    ref<TextureImage> image = solidImage(2, 2, Color4ub(1, 2, 3, 4));
    ref<Texture2D_FF> texture = new Texture2D_FF(image.p());
    ASSERT_TRUE(texture->setupTexture(ctx()));
    const GLuint name = texture->textureOglId();
    // The null image is refused before anything is released: the old image and the GL name are
    // both still there.
    EXPECT_RVK_ASSERT(texture->setImage(nullptr), "image");
    EXPECT_EQ(image.p(), texture->image());
    EXPECT_EQ(name, texture->textureOglId());

    // A new image lets go of the texture; the resource manager still deletes it.
    ref<TextureImage> larger = solidImage(8, 8, Color4ub(5, 6, 7, 8));
    texture->setImage(larger.p());
    EXPECT_EQ(0u, texture->textureOglId());
    EXPECT_EQ(larger.p(), texture->image());
    ASSERT_TRUE(texture->setupTexture(ctx()));
    EXPECT_EQ(8, levelParam(0, GL_TEXTURE_WIDTH));
    // The new 8 x 8 image needs levels of 8, 4, 2 and 1, so level 3 is the single texel at the
    // end.
    EXPECT_EQ((Bytes{5, 6, 7, 8}), levelBytes(3));

    // Without pixels the set-up fails after the texture object was made and bound.
    ref<Texture2D_FF> noImage = new Texture2D_FF(nullptr);
    EXPECT_RVK_ASSERT(noImage->setupTexture(ctx()), "m_image.notNull()");
    EXPECT_TRUE(noImage->isBound(ctx()));
    // The image exists but has no size, so it passes the null check and is stopped by the one on
    // width and height.
    ref<Texture2D_FF> emptyImage = new Texture2D_FF(new TextureImage);
    EXPECT_RVK_ASSERT(emptyImage->setupTexture(ctx()), "height > 0 && width > 0");
    EXPECT_NE(0u, emptyImage->textureOglId());
}

// The set-up texture is what the fixed-function pipeline samples: a quad over the whole
// target shows the left texel on the left half and the right one on the right half.
TEST_F(Texture2D_FFTest, FixedFunctionDrawSamplesIt)
{
    rvktest::OffscreenTarget target(8, 8);
    ASSERT_TRUE(target.isComplete());
    ref<TextureImage> image = new TextureImage;
    image->allocate(2, 1);
    image->setPixel(0, 0, Color4ub(255, 0, 0, 255));
    image->setPixel(1, 0, Color4ub(0, 0, 255, 255));
    ref<Texture2D_FF> texture = new Texture2D_FF(image.p());
    // Nearest filtering without repetition keeps the two texels from blending at the middle or the
    // edges, so the colours can be compared exactly.
    texture->setWrapMode(Texture2D_FF::CLAMP);
    texture->setMinFilter(Texture2D_FF::NEAREST);
    texture->setMagFilter(Texture2D_FF::NEAREST);
    ASSERT_TRUE(texture->setupTexture(ctx()));
    // Has to follow set-up, because the parameters go to the bound texture and this call refuses
    // an unbound one.
    texture->setupTextureParams(ctx());

    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    // Takes the texel as the final colour, so the current vertex colour has no influence on the
    // result.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2f(-1, -1);
    glTexCoord2f(1, 0);
    glVertex2f(1, -1);
    glTexCoord2f(1, 1);
    glVertex2f(1, 1);
    glTexCoord2f(0, 1);
    glVertex2f(-1, 1);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // The centre of column 1 is at 1.5 / 8 = 0.19 and falls in the left texel; column 6 is at 6.5
    // / 8 = 0.81 and falls in the right one. Both keep clear of the boundary at 0.5.
    EXPECT_EQ((std::array<unsigned char, 4>{255, 0, 0, 255}), rvktest::readPixel(1, 4));
    EXPECT_EQ((std::array<unsigned char, 4>{0, 0, 255, 255}), rvktest::readPixel(6, 4));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

class Texture2D_FFCapabilityTest : public rvktest::GlContextTest
{
protected:
    // Leaves initialisation to the test body, which must put its own functions in place first.
    void SetUp() override
    {
        m_initializeInSetUp = false;
        GlContextTest::SetUp();
    }
};

TEST_F(Texture2D_FFCapabilityTest, NeedsFixedFunctionEntryPoints)
{
    // Reports a 3.3 context without fixed functions. Set-up then finds no fixed-function table and
    // stops before a texture name is kept.
    installFakeFunctions()->overrideCapabilities(3, 3, false, false, 0);
    ASSERT_TRUE(initializeGroup());
    ref<Texture2D_FF> texture = new Texture2D_FF(solidImage(2, 2, Color4ub(1, 2, 3, 4)).p());
    EXPECT_RVK_ASSERT(texture->setupTexture(m_context.p()), "glff");
    EXPECT_EQ(0u, texture->textureOglId());
}

// A mipmap builder that runs out of memory: it says so only in its result.
class FailingMipmapBuilder : public rvk::OpenGLFixedFunctions_glew
{
public:
    // Makes no GL call, so glGetError has nothing to report and set-up can learn of the failure
    // from the return value alone.
    GLint build2DMipmaps(GLenum, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*) override
    {
        return GLU_OUT_OF_MEMORY;
    }
};

// Replaces just the fixed-function table and inherits the rest. The builder is a member, so the
// pointer handed out stays valid as long as this object lives.
class FailingMipmapFunctions : public rvktest::FakeOpenGLFunctions
{
public:
    rvk::OpenGLFixedFunctions* fixedFunctions() override { return &m_builder; }

private:
    FailingMipmapBuilder m_builder;
};

TEST_F(Texture2D_FFCapabilityTest, MipmapBuilderFailureIsReported)
{
    m_group->setFunctions(new FailingMipmapFunctions);
    ASSERT_TRUE(initializeGroup());
    LogRecorder log("tov.rvk.OpenGL");
    ref<Texture2D_FF> texture = new Texture2D_FF(solidImage(2, 2, Color4ub(1, 2, 3, 4)).p());
    // A builder error gives a false result and leaves no texture name, in contrast to a missing or
    // empty image, which breaks a precondition and leaves the name in place.
    EXPECT_FALSE(texture->setupTexture(m_context.p()));
    EXPECT_EQ(0u, texture->textureOglId());
    EXPECT_TRUE(log.contains("Operation: Setup texture\nMipmap building failed, GLU error " +
                             std::to_string(GLU_OUT_OF_MEMORY)));
}

}  // namespace
