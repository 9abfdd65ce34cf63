/*
 * Checks texture descriptions, sampler settings and the making of GL textures by uploading known
 * pixels and reading levels and parameters back from the driver. Tests of plain setters run
 * without a context; the two fixtures supply one, the first initialised at once, the second after
 * a fake function table has altered the reported capabilities. The read-back helpers query
 * whatever texture is bound to the given target, so they depend on set-up leaving its texture
 * bound and must run before another texture takes that target. The version tick serves throughout
 * as the count of changes to a texture.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkSampler.h"
#include "rvkTexture.h"
#include "rvkTextureImage.h"

namespace {

using rvk::Color4f;
using rvk::Color4ub;
using rvk::ref;
using rvk::Sampler;
using rvk::Texture;
using rvk::TextureImage;

using Bytes = std::vector<unsigned char>;

// Pixel (x, y) holds (40x + 1, 40y + 2, x + y + 3, 200 + x).
ref<TextureImage> patternImage(uint32_t width, uint32_t height)
{
    // Pixel (2, 1) becomes (81, 42, 6, 202), so swapped axes or channels show up in a byte
    // comparison. Red fits a byte up to x = 6 (241) and would wrap at x = 7; keep pattern images
    // no wider or higher than 7.
    ref<TextureImage> image = new TextureImage;
    image->allocate(width, height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image->setPixel(x, y, Color4ub(40 * x + 1, 40 * y + 2, x + y + 3, 200 + x));
    return image;
}

ref<TextureImage> solidImage(uint32_t width, uint32_t height, const Color4ub& color)
{
    ref<TextureImage> image = new TextureImage;
    image->allocate(width, height);
    image->fill(color);
    return image;
}

// Takes the pixels as four bytes each with no padding between rows, so a 3 x 2 image gives 24
// bytes. That is the layout levelBytes returns, which lets the two vectors be compared directly.
Bytes bytesOf(const TextureImage& image)
{
    return Bytes(image.ptr(), image.ptr() + image.width() * image.height() * 4);
}

// A query that GL refuses leaves the value untouched, so the -1 it starts from cannot pass for a
// real size or format.
GLint levelParam(GLenum target, int level, GLenum pname)
{
    GLint value = -1;
    glGetTexLevelParameteriv(target, level, pname, &value);
    return value;
}

// The texels of a level of the bound texture as RGBA bytes.
Bytes levelBytes(GLenum target, int level)
{
    // The size comes from GL and not from the source image, so the smaller mipmap levels can be
    // read too: level 2 of a 4 x 4 texture gives 4 bytes. For a cube map the target has to be one
    // face.
    const GLint width = levelParam(target, level, GL_TEXTURE_WIDTH);
    const GLint height = levelParam(target, level, GL_TEXTURE_HEIGHT);
    Bytes bytes(static_cast<size_t>(width * height * 4), 0);
    // The buffer has no room for row padding. With an alignment of 8, a row of 3 texels would grow
    // from 12 to 16 bytes and a 3 x 2 read would run past the 24 bytes allocated.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(target, level, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    return bytes;
}

// Reads state of the whole texture object, so a cube map is asked for as GL_TEXTURE_CUBE_MAP here,
// whereas the level helpers need a face target.
GLint texParam(GLenum target, GLenum pname)
{
    GLint value = -1;
    glGetTexParameteriv(target, pname, &value);
    return value;
}

// Starts from -1 in all four channels, a value no test expects, so a refused query fails the
// comparison.
std::vector<float> borderColor(GLenum target)
{
    std::vector<float> color(4, -1.0f);
    glGetTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, color.data());
    return color;
}

}  // namespace

TEST(TextureDescription, ConstructionAndVersionTick)
{
    ref<TextureImage> image = patternImage(3, 2);
    ref<Texture> fromImage = new Texture(image.p());
    EXPECT_EQ(Texture::TEXTURE_2D, fromImage->textureType());
    EXPECT_EQ(Texture::RGBA, fromImage->internalFormat());
    EXPECT_EQ(3u, fromImage->width());
    EXPECT_EQ(2u, fromImage->height());
    EXPECT_EQ(image.p(), fromImage->image());
    EXPECT_EQ(1u, fromImage->versionTick());
    EXPECT_EQ(0u, fromImage->textureOglId());
    EXPECT_FALSE(fromImage->hasMipmaps());
    EXPECT_FALSE(fromImage->isMipmapGenerationEnabled());

    // The type and format constructor gives no image; size and sample count come from setters,
    // which start the tick at 1 just as the image constructor does.
    Texture target(Texture::TEXTURE_2D_MULTISAMPLE, Texture::DEPTH24_STENCIL8);
    EXPECT_EQ(1u, target.versionTick());
    EXPECT_EQ(1u, target.sampleCount());
    EXPECT_EQ(nullptr, target.image());
    // Releasing the texture object and clearing the images each count.
    target.setSize(16, 8);
    EXPECT_EQ(3u, target.versionTick());
    EXPECT_EQ(16u, target.width());
    EXPECT_EQ(8u, target.height());
    // A new sample count takes the same two steps as a new size, moving the tick from 3 to 5.
    target.setSampleCount(4);
    EXPECT_EQ(5u, target.versionTick());
    EXPECT_EQ(4u, target.sampleCount());

    // The tick moves when the wish changes, not when the setter is called: false on a fresh
    // texture leaves 1, the first true gives 2, and the repeated true leaves 2.
    fromImage->enableMipmapGeneration(false);
    EXPECT_EQ(1u, fromImage->versionTick());
    fromImage->enableMipmapGeneration(true);
    EXPECT_EQ(2u, fromImage->versionTick());
    fromImage->enableMipmapGeneration(true);
    EXPECT_EQ(2u, fromImage->versionTick());
    EXPECT_TRUE(fromImage->isMipmapGenerationEnabled());

    Texture cube(Texture::TEXTURE_CUBE_MAP, Texture::RGBA);
    ref<TextureImage> face = solidImage(4, 4, Color4ub(1, 2, 3, 4));
    // The cube takes its 4 x 4 size from the first face it is given. The faces not yet set read
    // back as null.
    cube.setCubeMapImage(Texture::CUBE_MAP_NEGATIVE_Y, face.p());
    EXPECT_EQ(4u, cube.width());
    EXPECT_EQ(face.p(), cube.cubeMapImage(Texture::CUBE_MAP_NEGATIVE_Y));
    EXPECT_EQ(nullptr, cube.cubeMapImage(Texture::CUBE_MAP_POSITIVE_X));
}

// Pairs each misuse with the text of the condition that refuses it. The failing expression is
// compared as text, so rewording a condition in the texture class means changing the table here as
// well.
TEST(TextureDescription, Preconditions)
{
    ref<TextureImage> image = patternImage(2, 2);
    ref<TextureImage> other = patternImage(3, 2);
    Texture texture2D(image.p());
    Texture rectangle(Texture::TEXTURE_RECTANGLE, Texture::RGBA);
    Texture multisample(Texture::TEXTURE_2D_MULTISAMPLE, Texture::RGBA);
    Texture cube(Texture::TEXTURE_CUBE_MAP, Texture::RGBA);
    // This first face fixes the cube at 2 x 2. The 3 x 2 image offered to another face further
    // down therefore agrees in height and is refused for its width.
    cube.setCubeMapImage(Texture::CUBE_MAP_POSITIVE_X, image.p());

    struct Case
    {
        // Deferring the call lets failureText run it and catch the failure, instead of the failure
        // happening while the table is being built.
        std::function<void()> call;
        const char* condition;
    };
    // The lambdas work on the same four textures by reference, so a refused call that did change
    // something could disturb a later row or the checks after the loop. The face values 6 and -1
    // lie just outside the valid range of 0 to 5.
    const Case cases[] = {
        {[&] { Texture t(nullptr); }, "image"},
        {[&] { cube.setFromImage(image.p()); }, "textureType() == TEXTURE_2D || textureType() == TEXTURE_RECTANGLE"},
        {[&] { rectangle.setFromImage(nullptr); }, "image"},
        {[&] { texture2D.setCubeMapImage(Texture::CUBE_MAP_POSITIVE_X, image.p()); }, "textureType() == TEXTURE_CUBE_MAP"},
        {[&] { cube.setCubeMapImage(Texture::CUBE_MAP_POSITIVE_Y, nullptr); }, "cubeMapImage"},
        {[&] { cube.setCubeMapImage(static_cast<Texture::CubeMapFace>(6), image.p()); }, "face >= 0 && face < 6"},
        {[&] { cube.setCubeMapImage(static_cast<Texture::CubeMapFace>(-1), image.p()); }, "face >= 0 && face < 6"},
        {[&] { cube.setCubeMapImage(Texture::CUBE_MAP_POSITIVE_Y, other.p()); },
         "m_width == cubeMapImage->width() && m_height == cubeMapImage->height()"},
        {[&] { cube.cubeMapImage(static_cast<Texture::CubeMapFace>(6)); }, "face >= 0 && face < 6"},
        {[&] { rectangle.cubeMapImage(Texture::CUBE_MAP_POSITIVE_X); }, "m_cubeMapImages.size() == 6"},
        {[&] { texture2D.setSize(4, 4); }, "m_image.isNull()"},
        {[&] { cube.setSampleCount(2); }, "m_cubeMapImages.size() == 0"},
        {[&] { rectangle.enableMipmapGeneration(true); }, "m_textureType == TEXTURE_2D || m_textureType == TEXTURE_CUBE_MAP"},
        {[&] { multisample.enableMipmapGeneration(true); }, "m_textureType == TEXTURE_2D || m_textureType == TEXTURE_CUBE_MAP"},
    };
    for (const Case& c : cases)
    {
        // The leading label and the closing line break make the match exact: \"image\" is found
        // neither inside \"m_image.isNull()\" nor as the start of a longer expression.
        EXPECT_NE(std::string::npos, failureText(c.call).find(std::string("Expression: ") + c.condition + "\n"))
            << c.condition;
    }
    // A refused call changes nothing.
    EXPECT_EQ(2u, cube.width());
    EXPECT_EQ(image.p(), cube.cubeMapImage(Texture::CUBE_MAP_POSITIVE_X));
    EXPECT_EQ(image.p(), texture2D.image());
}

TEST(SamplerTest, DefaultsAndSetters)
{
    Sampler sampler;
    EXPECT_EQ(Sampler::REPEAT, sampler.wrapModeS());
    EXPECT_EQ(Sampler::REPEAT, sampler.wrapModeT());
    EXPECT_EQ(Sampler::NEAREST_MIPMAP_LINEAR, sampler.minFilter());
    EXPECT_EQ(Sampler::LINEAR, sampler.magFilter());
    EXPECT_EQ(Color4f(0, 0, 0, 0), sampler.borderColor());

    // Sets both axes at once; the call after it then replaces T alone, so S must still be
    // MIRRORED_REPEAT.
    sampler.setWrapMode(Sampler::MIRRORED_REPEAT);
    sampler.setWrapModeT(Sampler::CLAMP_TO_BORDER);
    EXPECT_EQ(Sampler::MIRRORED_REPEAT, sampler.wrapModeS());
    EXPECT_EQ(Sampler::CLAMP_TO_BORDER, sampler.wrapModeT());
    sampler.setMagFilter(Sampler::NEAREST);
    // Magnification has no smaller levels to choose from, so the four mipmap filters are refused.
    // The NEAREST set before the loop has to survive all four attempts.
    for (Sampler::Filter filter : {Sampler::NEAREST_MIPMAP_NEAREST, Sampler::LINEAR_MIPMAP_NEAREST,
                                   Sampler::NEAREST_MIPMAP_LINEAR, Sampler::LINEAR_MIPMAP_LINEAR})
    {
        EXPECT_RVK_ASSERT(sampler.setMagFilter(filter), "magFilter == NEAREST || magFilter == LINEAR");
    }
    EXPECT_EQ(Sampler::NEAREST, sampler.magFilter());
}

// Uses the base fixture with its default set-up, so the context is ready when a test body starts.
// The accessor passes on the raw pointer that the texture calls take.
class TextureTest : public rvktest::GlContextTest
{
protected:
    rvk::OpenGLContext* ctx() { return m_context.p(); }
};

TEST_F(TextureTest, Texture2DUploadsImageAndBuildsMipmaps)
{
    ref<TextureImage> image = patternImage(4, 2);
    ref<Texture> texture = new Texture(image.p());
    texture->enableMipmapGeneration(true);
    // Read after the mipmap wish, which counts as a change itself: construction gives 1, the wish
    // 2, and set-up adds exactly one more even though it also builds mipmaps.
    const uint32_t tick = texture->versionTick();
    ASSERT_TRUE(texture->setupTexture(ctx()));
    EXPECT_NE(0u, texture->textureOglId());
    EXPECT_TRUE(texture->isBound(ctx()));
    EXPECT_TRUE(texture->hasMipmaps());
    EXPECT_EQ(tick + 1, texture->versionTick());

    EXPECT_EQ(bytesOf(*image), levelBytes(GL_TEXTURE_2D, 0));
    EXPECT_EQ(GL_RGBA, levelParam(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT));
    // Each level halves the one before and stops at 1: 4 x 2, then 2 x 1, then 1 x 1. Level 2
    // having a width shows that the chain reaches its end.
    EXPECT_EQ(2, levelParam(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH));
    EXPECT_EQ(1, levelParam(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH));

    // A second set-up of a set-up texture is refused.
    EXPECT_RVK_ASSERT(texture->setupTexture(ctx()), "OglRc::safeOglId(m_oglRcTexture.p()) == 0");

    // Without the wish no mipmaps are built; with it but no image neither.
    ref<Texture> plain = new Texture(image.p());
    // From here on the level queries read this texture, because its set-up has taken over the 2D
    // binding.
    ASSERT_TRUE(plain->setupTexture(ctx()));
    EXPECT_FALSE(plain->hasMipmaps());
    // Mipmaps can also be built on request after set-up, without the wish having been set.
    plain->generateMipmap(ctx());
    EXPECT_TRUE(plain->hasMipmaps());
    EXPECT_EQ(1, levelParam(GL_TEXTURE_2D, 2, GL_TEXTURE_HEIGHT));
    plain->clearHasMipmapsFlag();
    EXPECT_FALSE(plain->hasMipmaps());

    ref<Texture> empty = new Texture(Texture::TEXTURE_2D, Texture::RGBA);
    // A size without an image is enough for set-up: level 0 gets 8 x 8 storage, but with no pixels
    // to reduce the mipmap wish is passed over.
    empty->setSize(8, 8);
    empty->enableMipmapGeneration(true);
    ASSERT_TRUE(empty->setupTexture(ctx()));
    EXPECT_FALSE(empty->hasMipmaps());
    EXPECT_EQ(8, levelParam(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH));
    // One texture at a time is bound to the 2D target, so setting up the others displaced this
    // one, and binding it again displaces the empty one. A texture that was not set up has no GL
    // name and does not count as bound.
    EXPECT_FALSE(texture->isBound(ctx()));
    texture->bind(ctx());
    EXPECT_TRUE(texture->isBound(ctx()));
    EXPECT_FALSE(empty->isBound(ctx()));
    EXPECT_FALSE(Texture(image.p()).isBound(ctx()));
}

// Reuses one bound texture for all rows and reads back what each sampler left in it. Nothing is
// drawn, so a mipmap filter can be set here although the texture has no mipmaps.
TEST_F(TextureTest, SamplerParametersReadBack)
{
    ref<Texture> texture = new Texture(patternImage(2, 2).p());
    ASSERT_TRUE(texture->setupTexture(ctx()));

    struct Case
    {
        // Plain integers let a row hold values that no enumerator has; they are cast to the enum
        // when the sampler is filled.
        int wrapS, wrapT, minFilter, magFilter;
        GLint glWrapS, glWrapT, glMin, glMag;
    };
    const Case cases[] = {
        {Sampler::REPEAT, Sampler::REPEAT, Sampler::NEAREST_MIPMAP_LINEAR, Sampler::LINEAR,
         GL_REPEAT, GL_REPEAT, GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR},
        {Sampler::CLAMP_TO_EDGE, Sampler::CLAMP_TO_BORDER, Sampler::NEAREST, Sampler::NEAREST,
         GL_CLAMP_TO_EDGE, GL_CLAMP_TO_BORDER, GL_NEAREST, GL_NEAREST},
        {Sampler::MIRRORED_REPEAT, Sampler::REPEAT, Sampler::LINEAR, Sampler::LINEAR,
         GL_MIRRORED_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR},
        {Sampler::REPEAT, Sampler::REPEAT, Sampler::NEAREST_MIPMAP_NEAREST, Sampler::LINEAR,
         GL_REPEAT, GL_REPEAT, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR},
        {Sampler::REPEAT, Sampler::REPEAT, Sampler::LINEAR_MIPMAP_NEAREST, Sampler::LINEAR,
         GL_REPEAT, GL_REPEAT, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR},
        {Sampler::REPEAT, Sampler::REPEAT, Sampler::LINEAR_MIPMAP_LINEAR, Sampler::LINEAR,
         GL_REPEAT, GL_REPEAT, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
        // Values outside the tables.
        {9, -1, 6, Sampler::LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, GL_NEAREST, GL_LINEAR},
    };
    // The out-of-range row follows one with REPEAT and LINEAR_MIPMAP_LINEAR yet expects
    // GL_CLAMP_TO_EDGE and GL_NEAREST. Its fallback values must therefore really be written and
    // cannot be left over from the row before.
    for (const Case& c : cases)
    {
        Sampler sampler;
        sampler.setWrapModeS(static_cast<Sampler::WrapMode>(c.wrapS));
        sampler.setWrapModeT(static_cast<Sampler::WrapMode>(c.wrapT));
        sampler.setMinFilter(static_cast<Sampler::Filter>(c.minFilter));
        sampler.setMagFilter(static_cast<Sampler::Filter>(c.magFilter));
        texture->setupTextureParamsFromSampler(ctx(), sampler);
        EXPECT_EQ(c.glWrapS, texParam(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S)) << c.wrapS;
        EXPECT_EQ(c.glWrapT, texParam(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T)) << c.wrapT;
        EXPECT_EQ(c.glMin, texParam(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER)) << c.minFilter;
        EXPECT_EQ(c.glMag, texParam(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER)) << c.magFilter;
    }
    EXPECT_EQ(GL_NONE, texParam(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE));

    Sampler bordered;
    bordered.setBorderColor(Color4f(0.25f, 0.5f, 0.75f, 1.0f));
    texture->setupTextureParamsFromSampler(ctx(), bordered);
    EXPECT_EQ((std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}), borderColor(GL_TEXTURE_2D));
    // A default sampler has to write its zero border as well, otherwise the colour of the previous
    // sampler would stay in the texture.
    texture->setupTextureParamsFromSampler(ctx(), Sampler());
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), borderColor(GL_TEXTURE_2D));
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    // Another texture is still bound to the 2D target at this point. The refusal shows that the
    // check asks for this texture's own binding, not just for something being bound.
    ref<Texture> unbound = new Texture(patternImage(2, 2).p());
    EXPECT_RVK_ASSERT(unbound->setupTextureParamsFromSampler(ctx(), Sampler()), "isBound(oglContext)");
}

// Runs every listed format through both targets with a size and no image, then checks which
// formats switch on depth comparison. The last part covers combinations that the setters accept
// and set-up refuses.
TEST_F(TextureTest, InternalFormatsAllocate)
{
    struct Case
    {
        Texture::InternalFormat format;
        GLint glFormat;
        // True for the four pure depth formats. DEPTH24_STENCIL8 holds depth too, but is left
        // without comparison.
        bool depthCompare;
    };
    const Case cases[] = {
        {Texture::RGBA, GL_RGBA, false},
        {Texture::RGBA32F, GL_RGBA32F, false},
        {Texture::R32F, GL_R32F, false},
        {Texture::DEPTH_COMPONENT16, GL_DEPTH_COMPONENT16, true},
        {Texture::DEPTH_COMPONENT24, GL_DEPTH_COMPONENT24, true},
        {Texture::DEPTH_COMPONENT32, GL_DEPTH_COMPONENT32, true},
        {Texture::DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT32F, true},
        {Texture::DEPTH24_STENCIL8, GL_DEPTH24_STENCIL8, false},
    };
    for (Texture::TextureType type : {Texture::TEXTURE_2D, Texture::TEXTURE_RECTANGLE})
    {
        const GLenum target = type == Texture::TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_RECTANGLE;
        for (const Case& c : cases)
        {
            ref<Texture> texture = new Texture(type, c.format);
            // The sides differ so that width and height handed over in the wrong order would be
            // noticed.
            texture->setSize(8, 4);
            ASSERT_TRUE(texture->setupTexture(ctx())) << c.glFormat;
            EXPECT_EQ(c.glFormat, levelParam(target, 0, GL_TEXTURE_INTERNAL_FORMAT)) << c.glFormat;
            EXPECT_EQ(8, levelParam(target, 0, GL_TEXTURE_WIDTH));
            EXPECT_EQ(4, levelParam(target, 0, GL_TEXTURE_HEIGHT));

            Sampler sampler;
            // Rectangle textures accept neither mipmap filters nor repeating wrap modes. The
            // sampler defaults, NEAREST_MIPMAP_LINEAR and REPEAT, would raise a GL error that the
            // check after the loops reports.
            sampler.setMinFilter(Sampler::NEAREST);
            sampler.setWrapMode(Sampler::CLAMP_TO_EDGE);
            texture->setupTextureParamsFromSampler(ctx(), sampler);
            EXPECT_EQ(c.depthCompare ? GL_COMPARE_REF_TO_TEXTURE : GL_NONE, texParam(target, GL_TEXTURE_COMPARE_MODE))
                << c.glFormat;
            if (c.depthCompare)
            {
                EXPECT_EQ(GL_LEQUAL, texParam(target, GL_TEXTURE_COMPARE_FUNC));
            }
        }
    }
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());

    ref<TextureImage> image = patternImage(2, 2);
    ref<Texture> depthWithImage = new Texture(image.p());
    ref<Texture> depthWithMipmaps = new Texture(Texture::TEXTURE_2D, Texture::DEPTH_COMPONENT24);
    // The setter looks at the texture type alone, so a 2D depth texture accepts the wish. The
    // format is looked at during set-up, which is where the refusal comes.
    depthWithMipmaps->enableMipmapGeneration(true);
    ref<Texture> stencilWithMipmaps = new Texture(Texture::TEXTURE_2D, Texture::DEPTH24_STENCIL8);
    stencilWithMipmaps->enableMipmapGeneration(true);
    EXPECT_RVK_ASSERT(depthWithMipmaps->setupTexture(ctx()), "!m_enableMipmapGeneration");
    EXPECT_RVK_ASSERT(stencilWithMipmaps->setupTexture(ctx()), "!m_enableMipmapGeneration");
    // An image on a depth texture can only come through the format constructor and a 2D set.
    ref<Texture> depth = new Texture(Texture::TEXTURE_2D, Texture::DEPTH_COMPONENT16);
    depth->setFromImage(image.p());
    EXPECT_RVK_ASSERT(depth->setupTexture(ctx()), "m_image.isNull()");
}

TEST_F(TextureTest, RectangleMultisampleAndCubeMap)
{
    ref<TextureImage> image = patternImage(3, 2);
    ref<Texture> rectangle = new Texture(Texture::TEXTURE_RECTANGLE, Texture::RGBA);
    rectangle->setFromImage(image.p());
    ASSERT_TRUE(rectangle->setupTexture(ctx()));
    EXPECT_TRUE(rectangle->isBound(ctx()));
    EXPECT_EQ(bytesOf(*image), levelBytes(GL_TEXTURE_RECTANGLE, 0));
    // This refusal carries a message of its own, so its text is searched for in the failure output
    // instead of a condition being matched.
    EXPECT_NE(std::string::npos, failureText([&] { rectangle->generateMipmap(ctx()); })
                                     .find("Mipmap generation not supported for this texture type"));

    ref<Texture> multisample = new Texture(Texture::TEXTURE_2D_MULTISAMPLE, Texture::RGBA);
    multisample->setSize(16, 16);
    multisample->setSampleCount(4);
    ASSERT_TRUE(multisample->setupTexture(ctx()));
    EXPECT_TRUE(multisample->isBound(ctx()));
    // GL may round a sample count up to one it supports, so 4 is the least to expect and not the
    // exact value.
    EXPECT_GE(levelParam(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES), 4);
    EXPECT_EQ(GL_TRUE, levelParam(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_FIXED_SAMPLE_LOCATIONS));
    // It takes no sampling parameters: GL would refuse them.
    LogRecorder log("tov.rvk.OpenGL");
    multisample->setupTextureParamsFromSampler(ctx(), Sampler());
    EXPECT_TRUE(log.messages().empty());

    ref<Texture> cube = new Texture(Texture::TEXTURE_CUBE_MAP, Texture::RGBA);
    std::vector<ref<TextureImage>> faces;
    for (int face = 0; face < 6; ++face)
    {
        // Red runs from 0 to 50 in steps of 10, so a face uploaded to the wrong target differs
        // from what is expected there.
        faces.push_back(solidImage(4, 4, Color4ub(10 * face, 20, 30, 255)));
        cube->setCubeMapImage(static_cast<Texture::CubeMapFace>(face), faces.back().p());
    }
    cube->enableMipmapGeneration(true);
    ASSERT_TRUE(cube->setupTexture(ctx()));
    EXPECT_TRUE(cube->hasMipmaps());
    for (int face = 0; face < 6; ++face)
    {
        // The six GL face targets are consecutive values, so the face number serves as an offset;
        // this holds as long as CubeMapFace keeps GL's order of positive then negative X, Y and Z.
        const GLenum target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
        EXPECT_EQ(bytesOf(*faces[face]), levelBytes(target, 0)) << face;
        // Level 2 of a 4 x 4 face is a single texel, and averaging a solid colour returns that
        // colour. Face 5 must therefore give exactly 50, 20, 30, 255.
        EXPECT_EQ((Bytes{static_cast<unsigned char>(10 * face), 20, 30, 255}), levelBytes(target, 2)) << face;
    }
    Sampler clamped;
    clamped.setWrapMode(Sampler::CLAMP_TO_EDGE);
    cube->setupTextureParamsFromSampler(ctx(), clamped);
    EXPECT_EQ(GL_CLAMP_TO_EDGE, texParam(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T));
    cube->generateMipmap(ctx());
    EXPECT_TRUE(cube->isBound(ctx()));

    // Without face images the six faces are allocated empty.
    ref<Texture> emptyCube = new Texture(Texture::TEXTURE_CUBE_MAP, Texture::RGBA);
    emptyCube->setSize(8, 8);
    ASSERT_TRUE(emptyCube->setupTexture(ctx()));
    // Negative Z is the last of the six targets, so its width shows that the allocation went
    // through to the end.
    EXPECT_EQ(8, levelParam(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, GL_TEXTURE_WIDTH));
    EXPECT_FALSE(emptyCube->hasMipmaps());

    ref<Texture> missingFace = new Texture(Texture::TEXTURE_CUBE_MAP, Texture::RGBA);
    // Faces come as a full set or not at all. One out of six gets past the setter, but set-up
    // stops at the first face without an image.
    missingFace->setCubeMapImage(Texture::CUBE_MAP_POSITIVE_Z, faces[0].p());
    EXPECT_RVK_ASSERT(missingFace->setupTexture(ctx()), "img.notNull()");
}

TEST_F(TextureTest, FailedSetupKeepsNoTextureAndCanBeRepeated)
{
    LogRecorder log("tov.rvk.OpenGL");
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    ref<Texture> texture = new Texture(Texture::TEXTURE_2D, Texture::RGBA);
    // Twice the driver's limit is sure to be refused: with a limit of 16384 the width asked for is
    // 32768. The setter accepts it, and the error comes from GL during set-up.
    texture->setSize(static_cast<uint32_t>(maxSize) * 2, 1);
    const uint32_t tick = texture->versionTick();
    EXPECT_FALSE(texture->setupTexture(ctx()));
    EXPECT_EQ(0u, texture->textureOglId());
    EXPECT_FALSE(texture->hasMipmaps());
    // A failed set-up still counts as one change, although no texture name is left behind.
    EXPECT_EQ(tick + 1, texture->versionTick());
    // Stops the test here if nothing was logged, because the next line reads the first message. A
    // find result of 0 there means that the message begins with the given text.
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(0u, log.messages()[0].find("Operation: Setup texture\nOGL(GL_INVALID_VALUE): "));

    // The failed attempt left no GL texture on the object, so a valid size is enough for set-up to
    // be called again.
    texture->setSize(2, 2);
    EXPECT_TRUE(texture->setupTexture(ctx()));

    // A depth cube map: GL takes no RGBA faces for it, which the set-up reports.
    ref<Texture> depthCube = new Texture(Texture::TEXTURE_CUBE_MAP, Texture::DEPTH_COMPONENT24);
    depthCube->setSize(4, 4);
    EXPECT_FALSE(depthCube->setupTexture(ctx()));
    EXPECT_EQ(0u, depthCube->textureOglId());
}

TEST_F(TextureTest, ReleaseAndDelete)
{
    ref<TextureImage> image = patternImage(2, 2);
    ref<Texture> texture = new Texture(image.p());
    texture->enableMipmapGeneration(true);
    ASSERT_TRUE(texture->setupTexture(ctx()));
    const GLuint name = texture->textureOglId();
    uint32_t tick = texture->versionTick();

    // Given a context, deletion takes effect at once: the GL name is gone right after the call.
    // The tick moves on the second call too, although there is nothing left to delete.
    texture->deleteTexture(ctx());
    EXPECT_EQ(0u, texture->textureOglId());
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(++tick, texture->versionTick());
    texture->deleteTexture(ctx());
    EXPECT_EQ(++tick, texture->versionTick());

    // A setter lets go of a set-up texture; the GL texture goes at the next orphan cleanup.
    ASSERT_TRUE(texture->setupTexture(ctx()));
    const GLuint second = texture->textureOglId();
    // Read again because the set-up just above has moved the tick; the setter must then add
    // exactly one.
    tick = texture->versionTick();
    // The setter is given no context, so the GL name outlives it and is removed by the resource
    // manager below. The temporary reference to the image ends with this statement, so the texture
    // has to keep one of its own for the later set-up.
    texture->setFromImage(patternImage(4, 4).p());
    EXPECT_EQ(0u, texture->textureOglId());
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(tick + 1, texture->versionTick());
    EXPECT_EQ(4u, texture->width());
    EXPECT_TRUE(glIsTexture(second));
    ctx()->resourceManager()->deleteOrphanedOpenGLResources(ctx());
    EXPECT_FALSE(glIsTexture(second));
    EXPECT_TRUE(texture->setupTexture(ctx()));
    EXPECT_RVK_ASSERT(Texture(image.p()).bind(ctx()), "OglRc::safeOglId(m_oglRcTexture.p()) != 0");
}

// Capability branches the driver does not produce: no framebuffer objects (the driver builds
// the mipmaps during the upload), and an ES context (no border colour, no depth comparison).
class TextureCapabilityTest : public rvktest::GlContextTest
{
protected:
    // The flag has to be cleared before the base set-up runs, since that is where it is read. Each
    // test then installs its functions, calls initializeGroup and creates textures, in that order;
    // capabilities overridden after initialisation would come too late.
    void SetUp() override
    {
        m_initializeInSetUp = false;
        GlContextTest::SetUp();
    }
};

TEST_F(TextureCapabilityTest, WithoutFramebufferObjectsTheDriverBuildsMipmaps)
{
    // Reports version 2.1 with framebuffer objects taken away, which the check below confirms
    // before the texture relies on it.
    installFakeFunctions()->overrideCapabilities(2, 1, true, false, rvk::OpenGLCapabilities::FRAMEBUFFER_OBJECT);
    ASSERT_TRUE(initializeGroup());
    ASSERT_FALSE(m_context->capabilities()->hasCapability(rvk::OpenGLCapabilities::FRAMEBUFFER_OBJECT));

    ref<Texture> texture = new Texture(solidImage(4, 4, Color4ub(9, 8, 7, 6)).p());
    texture->enableMipmapGeneration(true);
    ASSERT_TRUE(texture->setupTexture(m_context.p()));
    EXPECT_TRUE(texture->hasMipmaps());
    // GL_GENERATE_MIPMAP acts when level 0 is loaded, so it must be on before the upload. The
    // right colour in level 2 shows that the order was kept.
    EXPECT_EQ(GL_TRUE, texParam(GL_TEXTURE_2D, GL_GENERATE_MIPMAP));
    EXPECT_EQ((Bytes{9, 8, 7, 6}), levelBytes(GL_TEXTURE_2D, 2));
    // Building mipmaps on request uses the framebuffer object functions, so it is refused here
    // even though the texture already has a chain from the driver.
    EXPECT_RVK_ASSERT(texture->generateMipmap(m_context.p()),
                      "oglContext->capabilities()->hasCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT)");

    ref<Texture> plain = new Texture(solidImage(4, 4, Color4ub(9, 8, 7, 6)).p());
    ASSERT_TRUE(plain->setupTexture(m_context.p()));
    EXPECT_FALSE(plain->hasMipmaps());
    EXPECT_EQ(GL_FALSE, texParam(GL_TEXTURE_2D, GL_GENERATE_MIPMAP));

    ref<Texture> cube = new Texture(Texture::TEXTURE_CUBE_MAP, Texture::RGBA);
    ref<TextureImage> face = solidImage(2, 2, Color4ub(1, 2, 3, 4));
    // One image may serve as several faces. At 2 x 2 the chain ends with level 1, a single texel
    // of the same colour.
    for (int i = 0; i < 6; ++i) cube->setCubeMapImage(static_cast<Texture::CubeMapFace>(i), face.p());
    cube->enableMipmapGeneration(true);
    ASSERT_TRUE(cube->setupTexture(m_context.p()));
    EXPECT_TRUE(cube->hasMipmaps());
    EXPECT_EQ(GL_TRUE, texParam(GL_TEXTURE_CUBE_MAP, GL_GENERATE_MIPMAP));
    EXPECT_EQ((Bytes{1, 2, 3, 4}), levelBytes(GL_TEXTURE_CUBE_MAP_NEGATIVE_X, 1));
}

TEST_F(TextureCapabilityTest, EsContextSetsNeitherBorderNorComparison)
{
    installFakeFunctions()->overrideCapabilities(3, 0, false, true, rvk::OpenGLCapabilities::FRAMEBUFFER_OBJECT);
    ASSERT_TRUE(initializeGroup());

    ref<Texture> texture = new Texture(solidImage(4, 4, Color4ub(1, 1, 1, 1)).p());
    texture->enableMipmapGeneration(true);
    ASSERT_TRUE(texture->setupTexture(m_context.p()));
    // No mipmaps: ES has neither the driver flag nor, here, framebuffer objects.
    EXPECT_FALSE(texture->hasMipmaps());
    EXPECT_EQ(GL_FALSE, texParam(GL_TEXTURE_2D, GL_GENERATE_MIPMAP));
    Sampler bordered;
    bordered.setBorderColor(Color4f(1, 1, 1, 1));
    texture->setupTextureParamsFromSampler(m_context.p(), bordered);
    // The white border was not sent, so GL's initial zeros are still there. A refused query would
    // have shown -1 instead.
    EXPECT_EQ((std::vector<float>{0, 0, 0, 0}), borderColor(GL_TEXTURE_2D));

    // The same format gets GL_COMPARE_REF_TO_TEXTURE on the ordinary context; here the comparison
    // mode stays at its initial GL_NONE.
    ref<Texture> depth = new Texture(Texture::TEXTURE_2D, Texture::DEPTH_COMPONENT24);
    depth->setSize(2, 2);
    ASSERT_TRUE(depth->setupTexture(m_context.p()));
    depth->setupTextureParamsFromSampler(m_context.p(), Sampler());
    EXPECT_EQ(GL_NONE, texParam(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE));
}

TEST_F(TextureCapabilityTest, SetupNeedsOpenGL2)
{
    installFakeFunctions()->overrideCapabilities(1, 5, true, false, 0);
    ASSERT_TRUE(initializeGroup());
    // Callers can ask this before creating a texture. Set-up itself treats missing support as a
    // broken precondition and stops before the object holds a GL name.
    EXPECT_FALSE(Texture::supportedOpenGL(m_context.p()));
    ref<Texture> texture = new Texture(patternImage(2, 2).p());
    EXPECT_RVK_ASSERT(texture->setupTexture(m_context.p()), "oglCaps->supportsOpenGL2()");
    EXPECT_EQ(0u, texture->textureOglId());
}
