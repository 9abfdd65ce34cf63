/*
 * Stores a GL version and feature flags as plain values and answers queries by comparing them,
 * without asking GL itself. The starting state is version 1.0 with fixed function and no optional
 * features, until configureOpenGLSupport and addCapability fill it in.
 */
#include "rvkOpenGLCapabilities.h"

namespace rvk {

OpenGLCapabilities::OpenGLCapabilities()
    : m_capabilityFlags(0), m_majorVersion(1), m_minorVersion(0), m_supportsFixedFunction(true), m_isOpenGLES(false)
{
}

// Compares every field. A field added later must be added here too, or the context group would
// miss a difference in it when it reloads its functions.
bool OpenGLCapabilities::operator==(const OpenGLCapabilities& rhs) const
{
    return m_capabilityFlags == rhs.m_capabilityFlags && m_majorVersion == rhs.m_majorVersion &&
           m_minorVersion == rhs.m_minorVersion && m_supportsFixedFunction == rhs.m_supportsFixedFunction &&
           m_isOpenGLES == rhs.m_isOpenGLES;
}

bool OpenGLCapabilities::operator!=(const OpenGLCapabilities& rhs) const
{
    return !(*this == rhs);
}

// With several bits combined one match is enough: flags 5 asked for 6 share bit 4 and give true.
// Asking for 0 gives false.
bool OpenGLCapabilities::hasCapability(std::uint32_t capability) const
{
    return (m_capabilityFlags & capability) != 0;
}

void OpenGLCapabilities::addCapability(std::uint32_t capability)
{
    m_capabilityFlags |= capability;
}

void OpenGLCapabilities::removeCapability(std::uint32_t capability)
{
    m_capabilityFlags &= ~capability;
}

bool OpenGLCapabilities::supportsOpenGL2() const
{
    return m_majorVersion >= 2;
}

bool OpenGLCapabilities::supportsOpenGLVer(std::uint32_t major, std::uint32_t minor) const
{
    // The minor number counts only when the major ones are equal: 3.0 satisfies a request for 2.1,
    // while 2.0 does not.
    return m_majorVersion > major || (m_majorVersion == major && m_minorVersion >= minor);
}

bool OpenGLCapabilities::supportsFixedFunction() const
{
    return m_supportsFixedFunction;
}

bool OpenGLCapabilities::isOpenGLES() const
{
    return m_isOpenGLES;
}

void OpenGLCapabilities::configureOpenGLSupport(std::uint32_t major, std::uint32_t minor, bool supportsFixedFunction,
                                                bool isOpenGLES)
{
    m_majorVersion = major;
    m_minorVersion = minor;
    m_supportsFixedFunction = supportsFixedFunction;
    m_isOpenGLES = isOpenGLES;
}

}  // namespace rvk
