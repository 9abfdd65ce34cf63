#pragma once

#include <memory>

#include "rvkCollection.h"
#include "rvkLog.h"
#include "rvkObject.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLFunctions.h"

namespace rvk {

class OpenGLContext;
class OpenGLResourceManager;

// The contexts that share GL objects, and what they share: the function table, the
// capabilities and strings read when it was loaded, the resource manager and the logger.
class OpenGLContextGroup : public Object
{
public:
    OpenGLContextGroup();
    ~OpenGLContextGroup() override;

    bool initializeContextGroup(OpenGLContext* currentContext);
    void uninitializeContextGroup();
    bool isContextGroupInitialized() const { return m_isInitialized; }

    size_t contextCount() const { return m_contexts.size(); }
    OpenGLContext* context(size_t index);
    bool containsContext(OpenGLContext* context) const;
    void addContext(OpenGLContext* contextToAdd);
    void contextAboutToBeShutdown(OpenGLContext* currentContextToShutdown);

    OpenGLResourceManager* resourceManager();
    Logger* logger() { return m_logger.p(); }
    const OpenGLCapabilities* capabilities() const { return &m_capabilities; }
    const OpenGLInfo* info() const { return &m_info; }

    OpenGLFunctions* functions(OpenGLContext* currentContext);
    // Installs a table the group then owns and uses in place of the loader-backed one.
    void setFunctions(OpenGLFunctions* functions);

private:
    bool m_isInitialized;
    Collection<OpenGLContext> m_contexts;
    ref<OpenGLResourceManager> m_resourceManager;
    ref<Logger> m_logger;
    OpenGLCapabilities m_capabilities;
    OpenGLInfo m_info;
    std::unique_ptr<OpenGLFunctions> m_glFunctions;
    OpenGLContext* m_initContext;
    bool m_functionsNeedReinit;
};

}  // namespace rvk
