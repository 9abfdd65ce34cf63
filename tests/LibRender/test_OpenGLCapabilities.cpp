/*
 * Tests how OpenGL version, profile and feature flags are stored, compared and filled in from
 * loader flags, along with the names of error codes and a driver check for binding framebuffers.
 * The loader flags are set by hand in plain structs, so no GL context is needed. Each configured
 * object starts from the defaults, version 1.0 with fixed function and no features.
 */
#include <gtest/gtest.h>

#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions_glew.h"

using rvk::OpenGLCapabilities;

TEST(OpenGLCapabilities, DefaultsFlagsAndEquality)
{
    OpenGLCapabilities caps;
    EXPECT_EQ(1u, caps.majorVersion());
    EXPECT_EQ(0u, caps.minorVersion());
    EXPECT_TRUE(caps.supportsFixedFunction());
    EXPECT_FALSE(caps.isOpenGLES());
    EXPECT_FALSE(caps.supportsOpenGL2());

    EXPECT_FALSE(caps.hasCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT));
    caps.addCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT);
    EXPECT_TRUE(caps.hasCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT));
    // One present bit is enough for a combined mask: TEXTURE_RG was not added, yet the answer is
    // true. To require several features, ask for each one separately.
    EXPECT_TRUE(caps.hasCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT | OpenGLCapabilities::TEXTURE_RG));
    caps.removeCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT);
    EXPECT_FALSE(caps.hasCapability(OpenGLCapabilities::FRAMEBUFFER_OBJECT));

    OpenGLCapabilities es;
    // Version 1.0 with fixed function equals the defaults, so the inequality rests on the ES flag
    // alone.
    es.configureOpenGLSupport(1, 0, true, true);
    EXPECT_TRUE(es != OpenGLCapabilities());
    OpenGLCapabilities copy(es);
    EXPECT_TRUE(copy == es);
}

TEST(OpenGLCapabilities, SupportsVersion)
{
    struct Case
    {
        unsigned int major, minor, askMajor, askMinor;
        bool expected;
    };
    // The major version decides first: 4.0 covers 3.2 although its minor is lower. Minors matter
    // between equal majors, so 3.1 does not cover 3.2.
    const Case cases[] = {{3, 1, 3, 0, true}, {2, 1, 3, 0, false}, {3, 1, 3, 2, false}, {4, 0, 3, 2, true},
                          {3, 2, 3, 2, true}};
    for (const Case& c : cases)
    {
        OpenGLCapabilities caps;
        caps.configureOpenGLSupport(c.major, c.minor, true, false);
        EXPECT_EQ(c.expected, caps.supportsOpenGLVer(c.askMajor, c.askMinor))
            << c.major << "." << c.minor << " asked " << c.askMajor << "." << c.askMinor;
    }
}

TEST(OpenGLError, ErrorNames)
{
    EXPECT_EQ(rvk::String("GL_NO_ERROR"), rvk::OpenGLError::errorName(0));
    EXPECT_EQ(rvk::String("GL_INVALID_ENUM"), rvk::OpenGLError::errorName(0x0500));
    EXPECT_EQ(rvk::String("GL_OUT_OF_MEMORY"), rvk::OpenGLError::errorName(0x0505));
    // Codes without a name come back as hex, padded to four digits but not cut: 0x0506 keeps its
    // zero and 0x12345 all five digits.
    EXPECT_EQ(rvk::String("0x0506"), rvk::OpenGLError::errorName(0x0506));
    EXPECT_EQ(rvk::String("0x12345"), rvk::openGLErrorString(0x12345));
}

// The probe's version walk stops at 4.1; feature flags come from the version or the extension.
TEST(OpenGLFunctionsGlew, CapabilitiesFromLoaderFlags)
{
    rvk::GlewContextStruct gl33;
    // Slots 0 to 10 stand for the versions up to 3.3. No extension is set, so all six flag bits
    // (63) come from the version.
    for (int i = 0; i <= 10; ++i) gl33.versions[i] = true;
    OpenGLCapabilities caps33;
    rvk::OpenGLFunctions_glew::configureCapabilitiesFrom(gl33, &caps33);
    EXPECT_EQ(3u, caps33.majorVersion());
    EXPECT_EQ(3u, caps33.minorVersion());
    EXPECT_EQ(63u, caps33.capabilityFlags());
    EXPECT_TRUE(caps33.supportsFixedFunction());
    EXPECT_FALSE(caps33.isOpenGLES());

    rvk::GlewContextStruct gl21;
    // Slots 0 to 6 reach 2.1, which does not bring framebuffer objects itself; the extension flag
    // set next adds that single bit.
    for (int i = 0; i <= 6; ++i) gl21.versions[i] = true;
    gl21.arbFramebufferObject = true;
    OpenGLCapabilities caps21;
    rvk::OpenGLFunctions_glew::configureCapabilitiesFrom(gl21, &caps21);
    EXPECT_EQ(2u, caps21.majorVersion());
    EXPECT_EQ(1u, caps21.minorVersion());
    EXPECT_EQ(1u, caps21.capabilityFlags());

    // With no version slot set, the result stays at 1.0 without features.
    rvk::GlewContextStruct gl10;
    OpenGLCapabilities caps10;
    rvk::OpenGLFunctions_glew::configureCapabilitiesFrom(gl10, &caps10);
    EXPECT_EQ(1u, caps10.majorVersion());
    EXPECT_EQ(0u, caps10.minorVersion());
    EXPECT_EQ(0u, caps10.capabilityFlags());
}

TEST(OpenGLFunctionsGlew, FramebufferBindWorkaroundDriverTest)
{
    using F = rvk::OpenGLFunctions_glew;
    // The workaround needs an Intel vendor, an HD Graphics renderer and a true third argument.
    // Names match in any letter case and as part of a longer string; the rows below each miss at
    // least one condition.
    EXPECT_TRUE(F::needsExtForFramebufferBind("intel Open Source", "Mesa Intel(R) hd graphics 4000", true));
    EXPECT_FALSE(F::needsExtForFramebufferBind("Intel", "HD Graphics 4000", false));
    EXPECT_FALSE(F::needsExtForFramebufferBind("Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", true));
    EXPECT_FALSE(F::needsExtForFramebufferBind("Intel", "Iris Xe", true));
}
