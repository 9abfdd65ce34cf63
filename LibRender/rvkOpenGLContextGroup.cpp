/*
 * Keeps the set of contexts that share GL objects and runs their common life cycle. Contexts join
 * through addContext, a current one then loads the function table and fills the capabilities, and
 * each leaves through contextAboutToBeShutdown. The last to leave has the remaining GL resources
 * deleted and returns the group to its uninitialized state, from which it can be initialized
 * again. When the context that loaded the table leaves, a flag makes the next request for
 * functions load it anew.
 */
#include "rvkOpenGLContextGroup.h"

#include "rvkDestructorAssert.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions_glew.h"
#include "rvkOpenGLResourceManager.h"

namespace rvk {

OpenGLContextGroup::OpenGLContextGroup()
    : m_isInitialized(false),
      m_resourceManager(new OpenGLResourceManager),
      m_logger(LogManager::instance()->logger("tov.rvk.OpenGL")),
      m_initContext(nullptr),
      m_functionsNeedReinit(false)
{
}

OpenGLContextGroup::~OpenGLContextGroup()
{
    RVK_ASSERT_IN_DESTRUCTOR(m_resourceManager.notNull());
    // Deleting GL objects takes a context, and none is passed in here, so they must be gone by
    // now.
    RVK_ASSERT_IN_DESTRUCTOR(!m_resourceManager->hasAnyOpenGLResources());

    // Clear the back pointers before dropping the references: a context held by the group alone is
    // destroyed with the list, and its destructor asserts that the pointer is null.
    for (size_t i = 0; i < m_contexts.size(); ++i)
    {
        m_contexts[i]->m_contextGroup = nullptr;
    }
    m_contexts.clear();

    if (m_isInitialized)
    {
        // Only the resource check of the uninitialisation could fail, and it was reported above.
        m_capabilities = OpenGLCapabilities();
        m_isInitialized = false;
    }
    m_glFunctions.reset();
}

bool OpenGLContextGroup::initializeContextGroup(OpenGLContext* currentContext)
{
    RVK_ASSERT(currentContext);
    RVK_ASSERT(containsContext(currentContext));

    // A later call, for instance for another context of the group, keeps the table and
    // capabilities already loaded.
    if (m_isInitialized) return true;

    // A table installed by setFunctions, or left from before an uninitialization, is initialized
    // again rather than replaced.
    if (!m_glFunctions)
    {
        m_glFunctions.reset(new OpenGLFunctions_glew);
    }

    if (!m_glFunctions->initializeFunctions(currentContext, &m_capabilities, &m_info))
    {
        if (m_logger->isErrorEnabled())
        {
            m_logger->error(String("Failed to intitialize OpenGL functions in context group"), RVK_CODE_LOCATION);
        }
        return false;
    }

    // Serves only for comparison at shutdown, to notice when the context that loaded the table
    // goes.
    m_initContext = currentContext;
    m_functionsNeedReinit = false;

    if (m_logger->isDebugEnabled())
    {
        m_logger->debug(String("OpenGL functions initialized in context group"), RVK_CODE_LOCATION);
        m_logger->debug(String("  version:  ") + m_info.version(), RVK_CODE_LOCATION);
        m_logger->debug(String("  vendor:   ") + m_info.vendor(), RVK_CODE_LOCATION);
        m_logger->debug(String("  renderer: ") + m_info.renderer(), RVK_CODE_LOCATION);
        m_logger->debug(String("  backend:  ") + m_info.backendDetails(), RVK_CODE_LOCATION);
    }

    m_isInitialized = true;
    return true;
}

// Resets the capabilities and the flag but keeps the function table. Contexts must have been
// removed and resources deleted before.
void OpenGLContextGroup::uninitializeContextGroup()
{
    RVK_ASSERT(m_contexts.size() == 0);
    RVK_ASSERT(!m_resourceManager->hasAnyOpenGLResources());
    m_capabilities = OpenGLCapabilities();
    m_isInitialized = false;
}

OpenGLContext* OpenGLContextGroup::context(size_t index)
{
    return m_contexts.at(index);
}

// Also checks that the list and the context's back pointer agree. The context must not be null, as
// its group is read in both cases.
bool OpenGLContextGroup::containsContext(OpenGLContext* context) const
{
    if (m_contexts.contains(context))
    {
        RVK_ASSERT(context->group() == this);
        return true;
    }
    RVK_ASSERT(context->group() != this);
    return false;
}

void OpenGLContextGroup::addContext(OpenGLContext* contextToAdd)
{
    RVK_ASSERT(contextToAdd);
    RVK_ASSERT(!m_contexts.contains(contextToAdd));
    // The context's constructor sets its pointer before calling here, so this group is accepted as
    // well as none.
    RVK_ASSERT(contextToAdd->group() == NULL || contextToAdd->group() == this);

    m_contexts.push_back(contextToAdd);
    contextToAdd->m_contextGroup = this;
}

// Call this while the context can still be used for GL and while the caller holds a reference of
// its own.
void OpenGLContextGroup::contextAboutToBeShutdown(OpenGLContext* currentContextToShutdown)
{
    RVK_ASSERT(currentContextToShutdown);
    RVK_ASSERT(containsContext(currentContextToShutdown));

    bool shouldUninitialize = false;
    // Only the last context takes the resources down; while others remain, they still share them.
    if (m_contexts.size() == 1)
    {
        RVK_ASSERT(m_resourceManager.notNull());
        // Has to come before the back pointer is cleared, since isContextValid reaches the group
        // through it.
        if (m_resourceManager->hasAnyOpenGLResources() && currentContextToShutdown->isContextValid())
        {
            m_resourceManager->deleteAllOpenGLResources(currentContextToShutdown);
        }
        shouldUninitialize = true;
    }

    // The erase below gives up the group's reference; without another one the context would be
    // destroyed in the middle of its shutdown.
    RVK_ASSERT(currentContextToShutdown->refCount() > 1);

    currentContextToShutdown->m_contextGroup = nullptr;
    m_contexts.erase(currentContextToShutdown);

    // Waits until after the erase because the uninitialization asserts an empty list.
    if (shouldUninitialize)
    {
        uninitializeContextGroup();
    }

    // The reload is only marked here and left to functions, which is handed a current context by
    // its caller.
    if (currentContextToShutdown == m_initContext)
    {
        m_functionsNeedReinit = true;
    }
}

OpenGLResourceManager* OpenGLContextGroup::resourceManager()
{
    RVK_ASSERT(m_resourceManager.notNull());
    return m_resourceManager.p();
}

// Returns null until a table has been created or installed. After the loading context has gone,
// the first call reloads the table, so it must come from a current context.
OpenGLFunctions* OpenGLContextGroup::functions(OpenGLContext* currentContext)
{
    if (m_glFunctions && m_functionsNeedReinit)
    {
        RVK_ASSERT(currentContext);
        RVK_ASSERT(currentContext->isCurrent());

        if (m_logger->isDebugEnabled())
        {
            m_logger->debug(String("Re-initializing OpenGL functions in context group"), RVK_CODE_LOCATION);
        }

        // Read into temporaries and compared, as a reload must find the same version, driver
        // strings and features; the shared values stay untouched.
        OpenGLCapabilities newCapabilities;
        OpenGLInfo newInfo;
        m_glFunctions->initializeFunctions(currentContext, &newCapabilities, &newInfo);

        RVK_ASSERT(newCapabilities == m_capabilities);
        RVK_ASSERT(newInfo.version() == m_info.version());
        RVK_ASSERT(newInfo.vendor() == m_info.vendor());
        RVK_ASSERT(newInfo.renderer() == m_info.renderer());
        RVK_ASSERT(newInfo.backendDetails() == m_info.backendDetails());

        m_initContext = currentContext;
        m_functionsNeedReinit = false;
    }
    return m_glFunctions.get();
}

// Must come before initializeContextGroup, which creates the default table when none is set. The
// pointer goes into a unique_ptr, so it has to come from new and must not be deleted by the
// caller.
void OpenGLContextGroup::setFunctions(OpenGLFunctions* functions)
{
    RVK_ASSERT(!m_glFunctions);
    m_glFunctions.reset(functions);
}

}  // namespace rvk
