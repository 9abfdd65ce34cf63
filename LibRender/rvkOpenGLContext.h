#pragma once

#include "rvkObject.h"

namespace rvk {

class OpenGLContextGroup;
class OpenGLResourceManager;
class OpenGLCapabilities;
class OpenGLFunctions;

// A rendering context as the renderer sees it; the windowing layer derives the concrete one.
// The context reaches its functions, capabilities and resources through its group.
class OpenGLContext : public Object
{
public:
    explicit OpenGLContext(OpenGLContextGroup* contextGroup);
    ~OpenGLContext() override;

    virtual void makeCurrent() = 0;
    virtual bool isCurrent() const = 0;
    virtual int windowHandle() const;
    virtual bool initializeContext();
    virtual void shutdownContext();

    bool isContextValid() const;

    const OpenGLContextGroup* group() const { return m_contextGroup; }
    OpenGLContextGroup* group() { return m_contextGroup; }

    OpenGLResourceManager* resourceManager();
    const OpenGLCapabilities* capabilities() const;
    OpenGLFunctions* functions();

private:
    friend class OpenGLContextGroup;
    OpenGLContextGroup* m_contextGroup;
};

}  // namespace rvk
