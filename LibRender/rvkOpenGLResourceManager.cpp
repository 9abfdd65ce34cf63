/*
 * Everything here rests on one convention: the manager holds its own reference to each buffer and
 * GL object it hands out, so a reference count of 1 means nobody else uses it. Buffers sit in a
 * map keyed by address, target and size, the other objects in a flat list, and the built-in
 * programs in members filled at first use. deleteOrphanedOpenGLResources removes what is down to
 * that one reference, while deleteAllOpenGLResources ignores the counts and empties everything.
 * The latter has to run with a current context before the manager is destroyed, since the
 * destructor merely asserts that nothing is left.
 */
#include "rvkOpenGLResourceManager.h"

#include "rvkBufferObjectManaged.h"
#include "rvkDestructorAssert.h"
#include "rvkLog.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkShaderProgram.h"
#include "rvkShaderProgramGenerator.h"
#include "rvkShaderSourceProvider.h"
#include "rvkTrace.h"

namespace rvk {

// The address is compared first, so all entries of one address lie next to each other in the map.
// The sweep in getOrCreateManagedBufferObject depends on this.
bool OpenGLResourceManager::BufferKey::operator<(const BufferKey& rhs) const
{
    // The built-in < gives no guaranteed order for pointers into unrelated arrays; std::less does.
    if (data != rhs.data) return std::less<const void*>()(data, rhs.data);
    if (bufferType != rhs.bufferType) return bufferType < rhs.bufferType;
    return sizeInBytes < rhs.sizeInBytes;
}

OpenGLResourceManager::OpenGLResourceManager() : m_bufferObjectMemoryUsage(0)
{
}

OpenGLResourceManager::~OpenGLResourceManager()
{
    // The destructor has no context to delete GL objects with, so all of them must be gone by now,
    // the built-in programs included.
    RVK_ASSERT_IN_DESTRUCTOR(bufferObjectMemoryUsage() == 0);
    RVK_ASSERT_IN_DESTRUCTOR(bufferObjectCount() == 0);
    RVK_ASSERT_IN_DESTRUCTOR(m_oglResources.size() == 0);
    RVK_ASSERT_IN_DESTRUCTOR(m_textShaderProgram.isNull());
    RVK_ASSERT_IN_DESTRUCTOR(m_nudgeShaderProgram.isNull());
    RVK_ASSERT_IN_DESTRUCTOR(m_unlitColorShaderProgram.isNull());
    RVK_ASSERT_IN_DESTRUCTOR(m_unlitTextureShaderProgram.isNull());
    RVK_ASSERT_IN_DESTRUCTOR(m_vectorDrawerShaderProgram.isNull());
}

// If an array of 400 bytes is later 800 bytes long at the same address, the key differs and a new
// buffer is made. The 400-byte buffer is deleted in the same call if only the map still holds it,
// otherwise both stay in the map.
ref<BufferObjectManaged> OpenGLResourceManager::getOrCreateManagedBufferObject(OpenGLContext* oglContext,
                                                                               std::uint32_t bufferType,
                                                                               std::uint64_t sizeInBytes,
                                                                               const void* data)
{
    RVK_ASSERT(data);
    RVK_ASSERT(sizeInBytes > 0);

    // The address alone would hand a freed-and-reused or resized array a buffer of the wrong
    // size: the key holds the size and target too.
    const BufferKey key = {data, bufferType, sizeInBytes};
    auto found = m_bufferObjects.find(key);
    // A count of 1 is the map's own reference. Such a buffer is not reused, because the memory at
    // this address may have been refilled since and the key cannot tell.
    if (found != m_bufferObjects.end() && found->second->refCount() > 1)
    {
        return found->second;
    }

    ref<BufferObjectManaged> buffer =
        BufferObjectManaged::create(oglContext, bufferType, static_cast<size_t>(sizeInBytes), data);
    // On failure the map and the memory total are still untouched, as the sweep and the insertion
    // come later.
    if (buffer.isNull()) return buffer;

    // Buffers filled from this address that nobody uses any more are superseded.
    const BufferKey first = {data, 0, 0};
    // Type 0 and size 0 sort before every other key of this address, so lower_bound lands on its
    // first entry. The loop header has no increment because erase already gives the next entry.
    for (auto it = m_bufferObjects.lower_bound(first); it != m_bufferObjects.end() && it->first.data == data;)
    {
        if (it->second->refCount() == 1)
        {
            // The size has to be read before the entry is erased, which drops the map's reference
            // to the buffer.
            m_bufferObjectMemoryUsage -= it->second->sizeInBytes();
            it->second->deleteBuffer(oglContext);
            it = m_bufferObjects.erase(it);
        }
        else
        {
            ++it;
        }
    }

    // No entry with this key can be left here: either none was found, or it had a count of 1 and
    // the sweep removed it. The assignment therefore inserts and never replaces, which keeps the
    // memory total in step with the map.
    m_bufferObjects[key] = buffer;
    m_bufferObjectMemoryUsage += buffer->sizeInBytes();
    return buffer;
}

// Adds a second reference beside the caller's. Once the callers have dropped theirs the count
// falls to 1, which is how deleteOrphanedOpenGLResources recognizes the object.
template <typename Rc>
ref<Rc> OpenGLResourceManager::track(ref<Rc> resource)
{
    // A null result is passed on to the caller but not listed, so the cleanup loops can
    // dereference each entry unchecked.
    if (resource.notNull()) m_oglResources.push_back(ref<OglRc>(resource.p()));
    return resource;
}

// Like the four creators below, this goes through track(), so the GL object lives until one of the
// cleanup methods deletes it and not just until the caller lets go.
ref<OglRcShader> OpenGLResourceManager::createOglRcShader(OpenGLContext* oglContext, std::uint32_t shaderType)
{
    return track(OglRcShader::create(oglContext, shaderType));
}

ref<OglRcProgram> OpenGLResourceManager::createOglRcProgram(OpenGLContext* oglContext)
{
    return track(OglRcProgram::create(oglContext));
}

ref<OglRcTexture> OpenGLResourceManager::createOglRcTexture(OpenGLContext* oglContext)
{
    return track(OglRcTexture::create(oglContext));
}

ref<OglRcRenderbuffer> OpenGLResourceManager::createOglRcRenderbuffer(OpenGLContext* oglContext)
{
    return track(OglRcRenderbuffer::create(oglContext));
}

ref<OglRcFramebuffer> OpenGLResourceManager::createOglRcFramebuffer(OpenGLContext* oglContext)
{
    return track(OglRcFramebuffer::create(oglContext));
}

namespace {

// Scaling the eye-space position by 0.9995 pulls it slightly towards the eye at the origin: a
// depth of -1000 becomes -999.5. Under a perspective projection the point keeps its place on the
// screen and only its depth value gets nearer.
const char* const NUDGE_VERTEX_SOURCE =
    "uniform mat4 rvku_modelViewMatrix;\n"
    "uniform mat4 rvku_projectionMatrix;\n"
    "attribute vec4 rvka_vertex;\n"
    "\n"
    "void main()\n"
    "{\n"
    "    gl_PointSize = 3.0;\n"
    "    vec4 v = rvku_modelViewMatrix*rvka_vertex;\n"
    "    v.xyz = v.xyz * 0.9995;\n"
    "    gl_Position = rvku_projectionMatrix*v;\n"
    "}\n";

const char* const NUDGE_FRAGMENT_SOURCE =
    "void main()\n"
    "{\n"
    "    gl_FragColor = vec4(0.02, 0.02, 0.02, 0.02);\n"
    "}\n";

typedef ShaderSourceRepository::ShaderIdent Ident;

// Generates and links one built-in program and exempts the listed uniforms from the check.
ref<ShaderProgram> buildProgram(OpenGLContext* oglContext, const char* name, std::initializer_list<Ident> vertexCodes,
                                std::initializer_list<Ident> fragmentCodes,
                                std::initializer_list<const char*> uncheckedUniforms)
{
    ShaderProgramGenerator generator(String(name), ShaderSourceProvider::instance(), *oglContext->capabilities());
    // The code pieces reach the generator in the order of the lists, so a list's order is part of
    // the program's definition.
    for (Ident ident : vertexCodes) generator.addVertexCode(ident);
    for (Ident ident : fragmentCodes) generator.addFragmentCode(ident);
    ref<ShaderProgram> program = generator.generate();
    program->linkProgram(oglContext);
    for (const char* uniformName : uncheckedUniforms) program->addUncheckedUniform(uniformName);
    return program;
}

}  // namespace

// Builds the program at the first call and returns the same one afterwards. The manager keeps
// ownership of the returned pointer; deleteAllOpenGLResources drops the program, and the next call
// builds a new one.
ShaderProgram* OpenGLResourceManager::textShaderProgram(OpenGLContext* oglContext)
{
    if (m_textShaderProgram.isNull())
    {
        m_textShaderProgram = buildProgram(oglContext, "TextShaderProgram", {ShaderSourceRepository::vs_MinimalTexture},
                                           {ShaderSourceRepository::fs_Text}, {"u_texture2D", "u_color"});
    }
    return m_textShaderProgram.p();
}

// Cached like the other programs, but made from the source strings above instead of repository
// idents, so it does not go through buildProgram.
ShaderProgram* OpenGLResourceManager::nudgeShaderProgram(OpenGLContext* oglContext)
{
    if (m_nudgeShaderProgram.isNull())
    {
        ShaderProgramGenerator generator(String("Nudge Shader"), ShaderSourceProvider::instance(),
                                         *oglContext->capabilities());
        generator.addVertexCode(String(NUDGE_VERTEX_SOURCE));
        generator.addFragmentCode(String(NUDGE_FRAGMENT_SOURCE));
        m_nudgeShaderProgram = generator.generate();
        m_nudgeShaderProgram->linkProgram(oglContext);
    }
    return m_nudgeShaderProgram.p();
}

// Differs from unlitTextureShaderProgram in the vertex code and in the src_ piece put before the
// shared fs_Unlit. No uniform is exempted from the check.
ShaderProgram* OpenGLResourceManager::unlitColorShaderProgram(OpenGLContext* oglContext)
{
    if (m_unlitColorShaderProgram.isNull())
    {
        m_unlitColorShaderProgram =
            buildProgram(oglContext, "UnlitColorShaderProgram", {ShaderSourceRepository::vs_Minimal},
                         {ShaderSourceRepository::src_Color, ShaderSourceRepository::fs_Unlit}, {});
    }
    return m_unlitColorShaderProgram.p();
}

ShaderProgram* OpenGLResourceManager::unlitTextureShaderProgram(OpenGLContext* oglContext)
{
    if (m_unlitTextureShaderProgram.isNull())
    {
        m_unlitTextureShaderProgram =
            buildProgram(oglContext, "UnlitTextureShaderProgram", {ShaderSourceRepository::vs_MinimalTexture},
                         {ShaderSourceRepository::src_Texture, ShaderSourceRepository::fs_Unlit}, {});
    }
    return m_unlitTextureShaderProgram.p();
}

// Both listed uniforms are exempted from the check, so setting them is left to the code that draws
// with this program.
ShaderProgram* OpenGLResourceManager::vectorDrawerShaderProgram(OpenGLContext* oglContext)
{
    if (m_vectorDrawerShaderProgram.isNull())
    {
        m_vectorDrawerShaderProgram =
            buildProgram(oglContext, "VectorDrawerShaderProgram", {ShaderSourceRepository::vs_VectorDrawer},
                         {ShaderSourceRepository::fs_VectorDrawer}, {"u_transformationMatrix", "u_color"});
    }
    return m_vectorDrawerShaderProgram.p();
}

// Orphans count as well, and so does a single built-in program. The result can therefore stay true
// after deleteOrphanedOpenGLResources, which does not touch those programs.
bool OpenGLResourceManager::hasAnyOpenGLResources() const
{
    return !m_bufferObjects.empty() || !m_oglResources.empty() || m_textShaderProgram.notNull() ||
           m_nudgeShaderProgram.notNull() || m_unlitColorShaderProgram.notNull() ||
           m_unlitTextureShaderProgram.notNull() || m_vectorDrawerShaderProgram.notNull();
}

// Deletes the buffers and listed objects that only the manager still references. The built-in
// program members are left alone.
void OpenGLResourceManager::deleteOrphanedOpenGLResources(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(oglContext->isCurrent());

    // The total is rebuilt from the surviving buffers instead of being reduced step by step: with
    // 100 orphaned and 300 used bytes it ends at 300.
    m_bufferObjectMemoryUsage = 0;
    for (auto it = m_bufferObjects.begin(); it != m_bufferObjects.end();)
    {
        if (it->second->refCount() == 1)
        {
            it->second->deleteBuffer(oglContext);
            it = m_bufferObjects.erase(it);
        }
        else
        {
            m_bufferObjectMemoryUsage += it->second->sizeInBytes();
            ++it;
        }
    }

    std::vector<ref<OglRc>> kept;
    for (ref<OglRc>& resource : m_oglResources)
    {
        // The loop variable is a reference; a copy would raise the count, and no object would ever
        // be seen at 1.
        if (resource->refCount() == 1)
        {
            resource->deleteResource(oglContext);
        }
        else
        {
            kept.push_back(resource);
        }
    }
    // The old list goes out of scope with kept, which releases the manager's last references to
    // the deleted objects.
    m_oglResources.swap(kept);
}

// Deletes everything whatever its reference count, so objects still held elsewhere outlive their
// GL resource. Afterwards the destructor's assertions hold.
void OpenGLResourceManager::deleteAllOpenGLResources(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);

    // GL calls act on the current context, so without this one being current the deletions would
    // miss their target or hit another context's objects.
    if (!oglContext->isCurrent())
    {
        const char* message =
            "Cleanup of OpenGL resources failed: Context is not current. This is probably due to an invalid timing "
            "of the cleanup (e.g. after the physical OpenGL window has been destroyed).";
        Logger* logger = LogManager::instance()->logger("tov.rvk");
        if (logger->isErrorEnabled()) logger->error(String(message), RVK_CODE_LOCATION);
        RVK_FAIL_MSG(message);
    }

    // Pointers to the members, not copies, so that the last loop can reset the members themselves.
    ref<ShaderProgram>* programs[] = {&m_textShaderProgram, &m_nudgeShaderProgram, &m_unlitColorShaderProgram,
                                      &m_unlitTextureShaderProgram, &m_vectorDrawerShaderProgram};

    // A built-in program still in use is released first: once its program object is deleted
    // below it no longer knows its name, and GL would keep the deleted program current.
    for (ref<ShaderProgram>* member : programs)
    {
        if (member->notNull() && (*member)->isProgramUsed(oglContext)) ShaderProgram::useNoProgram(oglContext);
    }

    for (auto& entry : m_bufferObjects) entry.second->deleteBuffer(oglContext);
    m_bufferObjectMemoryUsage = 0;
    m_bufferObjects.clear();

    for (ref<OglRc>& resource : m_oglResources) resource->deleteResource(oglContext);
    m_oglResources.clear();

    for (ref<ShaderProgram>* member : programs)
    {
        if (member->isNull()) continue;
        // The local reference keeps the program alive after its member is cleared, long enough to
        // delete its GL program.
        ref<ShaderProgram> program = *member;
        *member = nullptr;
        if (program->isProgramUsed(oglContext)) ShaderProgram::useNoProgram(oglContext);
        program->deleteProgram(oglContext);
    }
}

void OpenGLResourceManager::dumpStatistics()
{
    Trace::show("OpenGL resource tracking:");
    // The casts match the %d conversions, which read int arguments.
    Trace::show("Num. VBOs active: %6d Memory usage: %8d", static_cast<int>(bufferObjectCount()),
                static_cast<int>(bufferObjectMemoryUsage()));
}

}  // namespace rvk
