/*
 * Ties a context to its group and forwards requests for functions, capabilities and resources
 * there. The constructor registers the context with the group, and that link must be cut by
 * contextAboutToBeShutdown, or by the group's own destruction, before the context is destroyed.
 */
#include "rvkOpenGLContext.h"

#include "rvkDestructorAssert.h"
#include "rvkOpenGLContextGroup.h"

namespace rvk {

OpenGLContext::OpenGLContext(OpenGLContextGroup* contextGroup) : m_contextGroup(contextGroup)
{
    RVK_ASSERT(m_contextGroup);
    m_contextGroup->addContext(this);
}

OpenGLContext::~OpenGLContext()
{
    RVK_ASSERT_IN_DESTRUCTOR(m_contextGroup == NULL);
}

int OpenGLContext::windowHandle() const
{
    return 0;
}

bool OpenGLContext::initializeContext()
{
    RVK_FAIL_MSG("Deprecated, will be removed.");
    return false;
}

void OpenGLContext::shutdownContext()
{
    RVK_FAIL_MSG("Deprecated, will be removed.");
}

// Tells that the group is initialized, not that this context is current.
bool OpenGLContext::isContextValid() const
{
    return m_contextGroup != nullptr && m_contextGroup->isContextGroupInitialized();
}

// Needs the link to the group, as capabilities and functions do, so none of them may be called
// once shutdown has cleared it.
OpenGLResourceManager* OpenGLContext::resourceManager()
{
    RVK_ASSERT(m_contextGroup);
    return m_contextGroup->resourceManager();
}

const OpenGLCapabilities* OpenGLContext::capabilities() const
{
    RVK_ASSERT(m_contextGroup);
    return m_contextGroup->capabilities();
}

// Passes itself along because the group may have to reload the table, which takes a current
// context.
OpenGLFunctions* OpenGLContext::functions()
{
    RVK_ASSERT(m_contextGroup);
    return m_contextGroup->functions(this);
}

}  // namespace rvk
