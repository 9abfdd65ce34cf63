/*
 * Manages a drawable's vertex arrays and feeds them to GL from buffer objects where uploaded, else
 * straight from client memory. The array setters wrap shared arrays in attributes and drop the
 * matching upload; createUploadBufferObjectsGPU fills the empty buffer slots. A draw calls
 * useBundle or useBundleFixedFunction, then finishUseBundle with the same usage object, which
 * tells it the pipeline and the generic locations. The other arrays are disabled from the bundle's
 * own state, so the bundle must not change in between. Generic attributes and their buffers sit in
 * two parallel vectors that must stay equal in length.
 */
#include "rvkVertexBundle.h"

#include "rvkBufferObjectManaged.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkOpenGLResourceManager.h"
#include "rvkShaderProgram.h"
#include "rvkSystem.h"

namespace rvk {

namespace {

// Fixed attribute indices of the shader path; the shader program binds its fixed attribute
// names to the same indices.
const GLuint VERTEX_INDEX = 0;
const GLuint NORMAL_INDEX = 2;
const GLuint COLOR_INDEX = 3;
const GLuint TEXTURE_COORD_INDEX = 8;

// A reference alone is not enough: a managed buffer that exists but is not uploaded counts as
// absent, so drawing falls back to client memory.
bool isUploaded(const ref<BufferObjectManaged>& bufferObject)
{
    return bufferObject.notNull() && bufferObject->isUploaded();
}

// Size and address are read at this moment, so items added to the array afterwards are not covered
// by the buffer.
ref<BufferObjectManaged> uploadedBuffer(OpenGLContext* oglContext, const VertexAttribute& attribute)
{
    return oglContext->resourceManager()->getOrCreateManagedBufferObject(oglContext, GL_ARRAY_BUFFER,
                                                                          attribute.byteSizeOfData(), attribute.dataPtr());
}

// Binds the uploaded buffer and gives offset 0, or binds buffer 0 and gives the client memory.
const void* bindSource(OpenGLContext* oglContext, const ref<BufferObjectManaged>& bufferObject,
                       const VertexAttribute& attribute)
{
    if (isUploaded(bufferObject))
    {
        bufferObject->bindBuffer(oglContext);
        // With a buffer bound, GL reads the pointer argument as a byte offset, so null means the
        // start of the buffer.
        return nullptr;
    }
    // Without unbinding, GL would take the address below as an offset into whatever buffer was
    // bound last.
    oglContext->functions()->bindBuffer(GL_ARRAY_BUFFER, 0);
    const void* ptrOrOffset = attribute.dataPtr();
    RVK_ASSERT(ptrOrOffset);
    return ptrOrOffset;
}

// Leaves the component type and its conversion to the attribute's strategy; used for texture
// coordinates and colours. The binding must come before the setup call, because GL records the
// current GL_ARRAY_BUFFER with the attribute at that call.
void setupAttribute(OpenGLContext* oglContext, const ref<BufferObjectManaged>& bufferObject,
                    const VertexAttribute& attribute, GLuint index)
{
    if (isUploaded(bufferObject))
    {
        bufferObject->bindBuffer(oglContext);
        attribute.setupFromBufferObject(oglContext, index, 0, 0);
    }
    else
    {
        oglContext->functions()->bindBuffer(GL_ARRAY_BUFFER, 0);
        attribute.setupFromClientMemory(oglContext, index);
    }
    oglContext->functions()->enableVertexAttribArray(index);
}

// Positions and normals go to the shader as plain floats.
void setupFloatAttribute(OpenGLContext* oglContext, const ref<BufferObjectManaged>& bufferObject,
                         const VertexAttribute& attribute, GLuint index)
{
    OpenGLFunctions* gl = oglContext->functions();
    if (isUploaded(bufferObject))
    {
        bufferObject->bindBuffer(oglContext);
        // Component count and type are fixed here to match the three-float vectors of both arrays.
        // Stride 0 makes GL step 3 * 4 = 12 bytes per vertex.
        gl->vertexAttribPointer(index, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    }
    else
    {
        gl->bindBuffer(GL_ARRAY_BUFFER, 0);
        gl->vertexAttribPointer(index, 3, GL_FLOAT, GL_FALSE, 0, attribute.dataPtr());
    }
    gl->enableVertexAttribArray(index);
}

OpenGLFixedFunctions* fixedFunctionTable(OpenGLContext* oglContext)
{
    OpenGLFixedFunctions* glff = oglContext->functions()->fixedFunctions();
    RVK_ASSERT(glff);
    return glff;
}

}  // namespace

int VertexBundleUsage::enabledVertexAttribute(size_t i) const
{
    RVK_ASSERT(i < m_enabledVertexAttributes.size());
    return m_enabledVertexAttributes[i];
}

VertexBundle::VertexBundle()
    : m_vertexCount(0), m_hasNormals(false), m_hasTextureCoords(false), m_hasColors(false), m_hasGenericAttributes(false)
{
}

VertexBundle::~VertexBundle()
{
}

// Shares the arrays and the generic attribute objects but wraps the fixed arrays in new
// attributes. Uploads are not carried over, so the copy draws from client memory until its own
// createUploadBufferObjectsGPU call.
ref<VertexBundle> VertexBundle::shallowCopy() const
{
    ref<VertexBundle> copy = new VertexBundle;
    copy->setVertexArray(vertexArray());
    copy->setNormalArray(normalArray());
    copy->setTextureCoordArray(textureCoordArray());
    copy->setColorArray(colorArray());
    for (const ref<VertexAttribute>& va : m_genericAttributes)
    {
        RVK_ASSERT(va.notNull());
        copy->setGenericAttribute(const_cast<VertexAttribute*>(va.p()));
    }
    // setVertexArray has just counted the array anew; this restores the count the source recorded.
    // A source set with 100 items whose array now holds 120 gives a copy with 100.
    copy->m_vertexCount = m_vertexCount;
    return copy;
}

// Null when no array is set; the three getters below behave alike.
const Array<Vector3<float>>* VertexBundle::vertexArray() const
{
    return m_vertexAttribute.notNull() ? m_vertexAttribute->array() : nullptr;
}

const Array<Vector3<float>>* VertexBundle::normalArray() const
{
    return m_normalAttribute.notNull() ? m_normalAttribute->array() : nullptr;
}

const Array<Vector2<float>>* VertexBundle::textureCoordArray() const
{
    return m_textureCoordAttribute.notNull() ? m_textureCoordAttribute->array() : nullptr;
}

const Array<Color3ub>* VertexBundle::colorArray() const
{
    return m_colorAttribute.notNull() ? m_colorAttribute->array() : nullptr;
}

// Drops the old attribute and buffer before looking at the argument, so null removes the
// positions, and passing the same array again also discards its upload.
void VertexBundle::setVertexArray(const Array<Vector3<float>>* vertexArray)
{
    m_vertexCount = 0;
    m_vertexAttribute = nullptr;
    m_vertexBufferObject = nullptr;
    if (vertexArray)
    {
        m_vertexAttribute = new Vec3fVertexAttribute("", vertexArray);
        // Recorded once, so a later resize of the shared array does not alter vertexCount().
        m_vertexCount = vertexArray->size();
    }
}

void VertexBundle::setNormalArray(const Array<Vector3<float>>* normalArray)
{
    m_hasNormals = false;
    m_normalAttribute = nullptr;
    m_normalBufferObject = nullptr;
    if (normalArray)
    {
        // The flag and the attribute must change together, because useBundle dereferences the
        // attribute on the strength of the flag.
        m_hasNormals = true;
        m_normalAttribute = new Vec3fVertexAttribute("", normalArray);
    }
}

void VertexBundle::setTextureCoordArray(const Array<Vector2<float>>* textureCoordArray)
{
    m_hasTextureCoords = false;
    m_textureCoordAttribute = nullptr;
    m_textureCoordBufferObject = nullptr;
    if (textureCoordArray)
    {
        m_hasTextureCoords = true;
        m_textureCoordAttribute = new Vec2fVertexAttribute("", textureCoordArray);
    }
}

void VertexBundle::setColorArray(const Array<Color3ub>* colorArray)
{
    m_hasColors = false;
    m_colorAttribute = nullptr;
    m_colorBufferObject = nullptr;
    if (colorArray)
    {
        m_hasColors = true;
        m_colorAttribute = new Color3ubVertexAttribute("", colorArray);
    }
}

const VertexAttribute* VertexBundle::genericAttribute(size_t index) const
{
    RVK_ASSERT(index < genericAttributeCount());
    return m_genericAttributes[index].p();
}

VertexAttribute* VertexBundle::genericAttribute(size_t index)
{
    RVK_ASSERT(index < genericAttributeCount());
    return m_genericAttributes[index].p();
}

// Names are the key, because the shader program locates these attributes by name. Setting the same
// object again keeps its upload.
void VertexBundle::setGenericAttribute(VertexAttribute* vertexAttribute)
{
    RVK_ASSERT(vertexAttribute);
    for (size_t i = 0; i < m_genericAttributes.size(); ++i)
    {
        if (System::strcmp(m_genericAttributes[i]->name(), vertexAttribute->name()) != 0) continue;
        if (m_genericAttributes[i].p() != vertexAttribute)
        {
            // New data under the same name: its upload no longer applies.
            m_genericAttributes[i] = vertexAttribute;
            m_genericBufferObjects[i] = nullptr;
        }
        return;
    }
    m_hasGenericAttributes = true;
    m_genericAttributes.push_back(ref<VertexAttribute>(vertexAttribute));
    // An empty slot keeps the two vectors in step, so that index i pairs an attribute with its own
    // buffer.
    m_genericBufferObjects.push_back(ref<BufferObjectManaged>());
}

// Matches by pointer, not by name; an unknown pointer leaves the bundle unchanged.
void VertexBundle::removeGenericAttribute(const VertexAttribute* vertexAttribute)
{
    for (size_t i = 0; i < m_genericAttributes.size(); ++i)
    {
        if (m_genericAttributes[i].p() != vertexAttribute) continue;
        // Both vectors lose the same index: removing entry 1 of 3 moves attribute 2 and buffer 2
        // down to 1 together.
        m_genericAttributes.erase(m_genericAttributes.begin() + static_cast<std::ptrdiff_t>(i));
        m_genericBufferObjects.erase(m_genericBufferObjects.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_genericAttributes.empty()) m_hasGenericAttributes = false;
        return;
    }
}

void VertexBundle::clear()
{
    m_vertexCount = 0;
    m_hasNormals = m_hasTextureCoords = m_hasColors = m_hasGenericAttributes = false;
    m_vertexAttribute = nullptr;
    m_normalAttribute = nullptr;
    m_textureCoordAttribute = nullptr;
    m_colorAttribute = nullptr;
    m_vertexBufferObject = nullptr;
    m_normalBufferObject = nullptr;
    m_textureCoordBufferObject = nullptr;
    m_colorBufferObject = nullptr;
    m_genericAttributes.clear();
    m_genericBufferObjects.clear();
}

// Fills only slots without an uploaded buffer, so repeated calls skip finished ones. Changed items
// of an uploaded array are not picked up until releaseBufferObjectsGPU or a setter empties the
// slot.
void VertexBundle::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(BufferObjectManaged::supportedOpenGL(oglContext));

    struct FixedSlot
    {
        const VertexAttribute* attribute;
        ref<BufferObjectManaged>* bufferObject;
    };
    const FixedSlot slots[] = {{m_vertexAttribute.p(), &m_vertexBufferObject},
                               {m_normalAttribute.p(), &m_normalBufferObject},
                               {m_textureCoordAttribute.p(), &m_textureCoordBufferObject},
                               {m_colorAttribute.p(), &m_colorBufferObject}};
    for (const FixedSlot& slot : slots)
    {
        if (!slot.attribute || isUploaded(*slot.bufferObject)) continue;
        *slot.bufferObject = uploadedBuffer(oglContext, *slot.attribute);
    }

    for (size_t i = 0; i < m_genericAttributes.size(); ++i)
    {
        const VertexAttribute* va = m_genericAttributes[i].p();
        RVK_ASSERT(va);
        if (isUploaded(m_genericBufferObjects[i])) continue;
        m_genericBufferObjects[i] = uploadedBuffer(oglContext, *va);
    }
}

// The attributes stay, so drawing continues from client memory and a later
// createUploadBufferObjectsGPU call fills the slots again. The generic slots are nulled, not
// removed, to keep one per attribute.
void VertexBundle::releaseBufferObjectsGPU()
{
    m_vertexBufferObject = nullptr;
    m_normalBufferObject = nullptr;
    m_textureCoordBufferObject = nullptr;
    m_colorBufferObject = nullptr;
    for (ref<BufferObjectManaged>& bufferObject : m_genericBufferObjects) bufferObject = nullptr;
}

// Each source is bound, described and enabled in turn, so uploaded and client-memory arrays can be
// mixed in one draw. The usage's list is appended to and not cleared, so pass a fresh object;
// leftover locations would be disabled too.
void VertexBundle::useBundle(OpenGLContext* oglContext, VertexBundleUsage* bundleUsage,
                             ShaderProgram* shaderProgram) const
{
    RVK_ASSERT(bundleUsage);
    RVK_ASSERT(oglContext->capabilities()->supportsOpenGL2());
    OpenGLFunctions* gl = oglContext->functions();
    bundleUsage->setFixedFunction(false);

    // A nonzero count implies a position attribute, since setVertexArray and clear update the two
    // together. An empty array is not enabled here.
    if (m_vertexCount != 0) setupFloatAttribute(oglContext, m_vertexBufferObject, *m_vertexAttribute, VERTEX_INDEX);
    if (m_hasNormals) setupFloatAttribute(oglContext, m_normalBufferObject, *m_normalAttribute, NORMAL_INDEX);
    if (m_hasTextureCoords)
    {
        setupAttribute(oglContext, m_textureCoordBufferObject, *m_textureCoordAttribute, TEXTURE_COORD_INDEX);
    }
    // A colour byte of 255 arrives as 1.0, because its attribute type uses the normalizing
    // strategy.
    if (m_hasColors) setupAttribute(oglContext, m_colorBufferObject, *m_colorAttribute, COLOR_INDEX);

    if (m_hasGenericAttributes)
    {
        // Without a program the generic attributes cannot be located.
        RVK_ASSERT(shaderProgram);
        for (size_t i = 0; i < m_genericAttributes.size(); ++i)
        {
            const VertexAttribute* va = m_genericAttributes[i].p();
            RVK_ASSERT(va);
            const int location = shaderProgram->attributeLocation(oglContext, va->name());
            // The program has no active attribute of this name, so it is skipped and not
            // registered. With locations 5, -1 and 6 the usage ends up holding 5 and 6.
            if (location < 0) continue;
            if (isUploaded(m_genericBufferObjects[i]))
            {
                m_genericBufferObjects[i]->bindBuffer(oglContext);
                va->setupFromBufferObject(oglContext, static_cast<GLuint>(location), 0, 0);
            }
            else
            {
                gl->bindBuffer(GL_ARRAY_BUFFER, 0);
                va->setupFromClientMemory(oglContext, static_cast<GLuint>(location));
            }
            gl->enableVertexAttribArray(static_cast<GLuint>(location));
            // finishUseBundle has no program to ask again, so the location must be kept here.
            bundleUsage->registerEnabledVertexAttribute(location);
        }
    }

    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
}

// Uses the built-in position, normal, texture coordinate and colour arrays; generic attributes are
// not passed on, as no program is given to locate them.
void VertexBundle::useBundleFixedFunction(OpenGLContext* oglContext, VertexBundleUsage* bundleUsage) const
{
    RVK_ASSERT(bundleUsage);
    RVK_ASSERT(oglContext->capabilities()->supportsFixedFunction());
    OpenGLFixedFunctions* glff = fixedFunctionTable(oglContext);
    bundleUsage->setFixedFunction(true);

    if (m_vertexAttribute.notNull())
    {
        // The argument is evaluated before the call, so bindSource has already bound the right
        // buffer when GL records the pointer.
        glff->vertexPointer(3, GL_FLOAT, 0, bindSource(oglContext, m_vertexBufferObject, *m_vertexAttribute));
        glff->enableClientState(GL_VERTEX_ARRAY);
    }
    if (m_normalAttribute.notNull())
    {
        glff->normalPointer(GL_FLOAT, 0, bindSource(oglContext, m_normalBufferObject, *m_normalAttribute));
        glff->enableClientState(GL_NORMAL_ARRAY);
    }
    if (m_textureCoordAttribute.notNull())
    {
        glff->texCoordPointer(2, GL_FLOAT, 0,
                              bindSource(oglContext, m_textureCoordBufferObject, *m_textureCoordAttribute));
        glff->enableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    if (m_colorAttribute.notNull())
    {
        glff->colorPointer(3, GL_UNSIGNED_BYTE, 0, bindSource(oglContext, m_colorBufferObject, *m_colorAttribute));
        glff->enableClientState(GL_COLOR_ARRAY);
    }

    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
}

void VertexBundle::finishUseBundle(OpenGLContext* oglContext, VertexBundleUsage* bundleUsage) const
{
    RVK_ASSERT(bundleUsage);
    // The usage decides which pipeline's state to undo, as client states and generic attribute
    // arrays are switched by separate GL calls.
    if (bundleUsage->isFixedFunction())
    {
        OpenGLFixedFunctions* glff = fixedFunctionTable(oglContext);
        if (m_vertexCount != 0) glff->disableClientState(GL_VERTEX_ARRAY);
        if (m_hasNormals) glff->disableClientState(GL_NORMAL_ARRAY);
        if (m_hasTextureCoords) glff->disableClientState(GL_TEXTURE_COORD_ARRAY);
        if (m_hasColors) glff->disableClientState(GL_COLOR_ARRAY);
        return;
    }

    RVK_ASSERT(oglContext->capabilities()->supportsOpenGL2());
    OpenGLFunctions* gl = oglContext->functions();
    if (m_vertexCount != 0) gl->disableVertexAttribArray(VERTEX_INDEX);
    if (m_hasNormals) gl->disableVertexAttribArray(NORMAL_INDEX);
    if (m_hasTextureCoords) gl->disableVertexAttribArray(TEXTURE_COORD_INDEX);
    if (m_hasColors) gl->disableVertexAttribArray(COLOR_INDEX);
    if (m_hasGenericAttributes)
    {
        // Walks the registered locations, not the attributes, since those the program lacks were
        // not enabled.
        for (size_t i = 0; i < bundleUsage->enabledVertexAttributeCount(); ++i)
        {
            gl->disableVertexAttribArray(static_cast<GLuint>(bundleUsage->enabledVertexAttribute(i)));
        }
    }
}

}  // namespace rvk
