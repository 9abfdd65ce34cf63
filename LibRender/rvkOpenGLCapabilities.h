/*
 * Describes what GL offers as a small copyable value, with one bit per optional feature. The
 * context group has it filled while loading the GL functions and resets it by assigning a
 * default-constructed one.
 */
#pragma once

#include <cstdint>

namespace rvk {

// What the contexts of a group offer: GL version, fixed-function pipeline, ES, optional features.
class OpenGLCapabilities
{
public:
    // Each value is a single bit, so that they combine in one 32-bit word; a further one must be
    // an unused power of two, such as 64.
    enum Capability
    {
        FRAMEBUFFER_OBJECT = 1,
        TEXTURE_FLOAT = 2,
        TEXTURE_RG = 4,
        TEXTURE_RECTANGLE = 8,
        GPU_SHADER4 = 16,
        FRAMEBUFFER_BLIT = 32
    };

    OpenGLCapabilities();

    bool operator==(const OpenGLCapabilities& rhs) const;
    bool operator!=(const OpenGLCapabilities& rhs) const;

    bool hasCapability(std::uint32_t capability) const;
    void addCapability(std::uint32_t capability);
    void removeCapability(std::uint32_t capability);

    // Looks at the major number alone, so ES 2 passes as well.
    bool supportsOpenGL2() const;
    bool supportsOpenGLVer(std::uint32_t major, std::uint32_t minor) const;
    bool supportsFixedFunction() const;
    bool isOpenGLES() const;

    std::uint32_t majorVersion() const { return m_majorVersion; }
    std::uint32_t minorVersion() const { return m_minorVersion; }
    std::uint32_t capabilityFlags() const { return m_capabilityFlags; }

    // Replaces the version and both pipeline settings together but leaves the capability flags as
    // they are.
    void configureOpenGLSupport(std::uint32_t major, std::uint32_t minor, bool supportsFixedFunction, bool isOpenGLES);

private:
    std::uint32_t m_capabilityFlags;
    std::uint32_t m_majorVersion;
    std::uint32_t m_minorVersion;
    bool m_supportsFixedFunction;
    bool m_isOpenGLES;
};

}  // namespace rvk
