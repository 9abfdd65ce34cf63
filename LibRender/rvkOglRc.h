/*
 * Declares reference-counted holders for GL object names, one type per kind of object. A holder
 * usually comes from the static create, is used through oglId and needs deleteResource before its
 * last reference goes. The public constructors instead wrap a name that already exists. The base
 * keeps the name and the checks on it, while the derived types add the matching GL calls.
 */
#pragma once

#include <cstdint>

#include "rvkObject.h"

namespace rvk {

class OpenGLContext;

// Holder of one GL object name. The GL object is deleted only on request, with a context of
// its group current; destroying a holder that still has a name is a programming error.
class OglRc : public Object
{
public:
    OglRc();
    ~OglRc() override;

    // Overrides must leave the name at 0, which the destructor asserts.
    virtual void deleteResource(OpenGLContext* oglContext) = 0;

    std::uint32_t oglId() const { return m_openGLObjId; }
    // A null holder gives 0, the same as a holder without an object.
    static std::uint32_t safeOglId(const OglRc* resource);
    // Whether a reference may be dropped without calling deleteResource first; null counts as yes.
    static bool isSafeToRelease(const OglRc* resource);

protected:
    explicit OglRc(std::uint32_t openGLObjId);

    // 0 while no GL object is held.
    std::uint32_t m_openGLObjId;
};

class OglRcShader : public OglRc
{
public:
    explicit OglRcShader(std::uint32_t openGLObjId) : OglRc(openGLObjId) {}
    static ref<OglRcShader> create(OpenGLContext* oglContext, std::uint32_t shaderType);
    void deleteResource(OpenGLContext* oglContext) override;
};

class OglRcProgram : public OglRc
{
public:
    explicit OglRcProgram(std::uint32_t openGLObjId) : OglRc(openGLObjId) {}
    static ref<OglRcProgram> create(OpenGLContext* oglContext);
    void deleteResource(OpenGLContext* oglContext) override;
};

class OglRcTexture : public OglRc
{
public:
    explicit OglRcTexture(std::uint32_t openGLObjId) : OglRc(openGLObjId) {}
    static ref<OglRcTexture> create(OpenGLContext* oglContext);
    void deleteResource(OpenGLContext* oglContext) override;
};

class OglRcRenderbuffer : public OglRc
{
public:
    explicit OglRcRenderbuffer(std::uint32_t openGLObjId) : OglRc(openGLObjId) {}
    static ref<OglRcRenderbuffer> create(OpenGLContext* oglContext);
    void deleteResource(OpenGLContext* oglContext) override;
};

class OglRcFramebuffer : public OglRc
{
public:
    explicit OglRcFramebuffer(std::uint32_t openGLObjId) : OglRc(openGLObjId) {}
    static ref<OglRcFramebuffer> create(OpenGLContext* oglContext);
    void deleteResource(OpenGLContext* oglContext) override;
};

}  // namespace rvk
