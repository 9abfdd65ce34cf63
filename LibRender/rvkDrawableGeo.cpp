/*
 * Implements indexed geometry by delegation: the vertex bundle holds the attribute arrays and the
 * primitive sets hold the indices. The shader and fixed-function paths bind the bundle, draw the
 * sets in list order and unbind with the same usage record, whereas immediate mode reads the
 * arrays itself, vertex by vertex. Buffer objects need BUFFER_OBJECTS mode first and an upload
 * call second; changing the mode or destroying the drawable releases them.
 */
#include "rvkDrawableGeo.h"

#include "rvkBufferObjectManaged.h"
#include "rvkOpenGL.h"
#include "rvkOpenGLCapabilities.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkShaderProgram.h"
#include "rvkVertexBundle.h"

namespace rvk {

DrawableGeo::DrawableGeo() : m_vertexBundle(new VertexBundle), m_renderMode(CLIENT_ARRAYS)
{
}

DrawableGeo::~DrawableGeo()
{
    DrawableGeo::releaseBufferObjectsGPU();
}

ref<DrawableGeo> DrawableGeo::shallowCopy() const
{
    ref<DrawableGeo> copy = new DrawableGeo;
    copy->m_vertexBundle = m_vertexBundle->shallowCopy();
    for (size_t i = 0; i < m_primitiveSets.size(); ++i)
    {
        // The const_cast is needed because a const collection yields const pointers. The set
        // itself is shared, so a later change to it shows in both drawables.
        copy->m_primitiveSets.push_back(const_cast<PrimitiveSet*>(m_primitiveSets[i]));
    }
    copy->m_boundingBox = m_boundingBox;
    // Assigned directly: setRenderMode on the copy would release the buffers of the shared
    // primitive sets, which the original may still draw from.
    copy->m_renderMode = m_renderMode;
    return copy;
}

void DrawableGeo::setVertexArray(const Array<Vector3<float>>* vertexArray)
{
    m_vertexBundle->setVertexArray(vertexArray);
    // The box is stored, so a caller who edits the shared array in place afterwards has to call
    // this again.
    recomputeBoundingBox();
}

void DrawableGeo::setNormalArray(const Array<Vector3<float>>* normalArray)
{
    m_vertexBundle->setNormalArray(normalArray);
}

void DrawableGeo::setColorArray(const Array<Color3ub>* colorArray)
{
    m_vertexBundle->setColorArray(colorArray);
}

void DrawableGeo::setTextureCoordArray(const Array<Vector2<float>>* textureCoordArray)
{
    m_vertexBundle->setTextureCoordArray(textureCoordArray);
}

void DrawableGeo::setVertexAttribute(VertexAttribute* vertexAttribute)
{
    m_vertexBundle->setGenericAttribute(vertexAttribute);
}

const Array<Vector3<float>>* DrawableGeo::vertexArray() const
{
    return m_vertexBundle->vertexArray();
}

const Array<Vector3<float>>* DrawableGeo::normalArray() const
{
    return m_vertexBundle->normalArray();
}

const Array<Vector2<float>>* DrawableGeo::textureCoordArray() const
{
    return m_vertexBundle->textureCoordArray();
}

const Array<Color3ub>* DrawableGeo::colorArray() const
{
    return m_vertexBundle->colorArray();
}

void DrawableGeo::addPrimitiveSet(PrimitiveSet* primitiveSet)
{
    RVK_ASSERT(primitiveSet);
    m_primitiveSets.push_back(primitiveSet);
}

const PrimitiveSet* DrawableGeo::primitiveSet(size_t index) const
{
    RVK_ASSERT(index < primitiveSetCount());
    return m_primitiveSets[index];
}

PrimitiveSet* DrawableGeo::primitiveSet(size_t index)
{
    RVK_ASSERT(index < primitiveSetCount());
    return m_primitiveSets[index];
}

void DrawableGeo::removeAllPrimitiveSets()
{
    m_primitiveSets.clear();
}

void DrawableGeo::setRenderMode(RenderMode renderMode)
{
    // Without this return, setting the mode already in force would throw away uploaded buffers.
    if (renderMode == m_renderMode) return;
    m_renderMode = renderMode;
    releaseBufferObjectsGPU();
}

void DrawableGeo::recomputeBoundingBox()
{
    // Reset first, so without vertices the box stays invalid. Every position counts, addressed by
    // a primitive set or not: with four vertices and one triangle over 0, 1 and 2, vertex 3 is
    // still inside the box.
    m_boundingBox.reset();
    if (m_vertexBundle->vertexCount() > 0)
    {
        constref<Array<Vector3<float>>> vertexArr = m_vertexBundle->vertexArray();
        RVK_ASSERT(vertexArr.notNull());
        m_boundingBox.add(*vertexArr);
    }
}

void DrawableGeo::render(OpenGLContext* oglContext, ShaderProgram* shaderProgram, const MatrixState&,
                         const ClipPlaneSet*)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(ShaderProgram::supportedOpenGL(oglContext));
    if (m_primitiveSets.size() == 0 || m_vertexBundle->vertexCount() == 0) return;

    // Carries what useBundle set up to finishUseBundle, so both have to receive the same object.
    VertexBundleUsage bundleUsage;
    m_vertexBundle->useBundle(oglContext, &bundleUsage, shaderProgram);
    drawPrimitiveSets(oglContext);
    m_vertexBundle->finishUseBundle(oglContext, &bundleUsage);
}

void DrawableGeo::renderFixedFunction(OpenGLContext* oglContext, const MatrixState&, const ClipPlaneSet*)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(oglContext->capabilities()->supportsFixedFunction());
    RVK_ASSERT(BufferObjectManaged::supportedOpenGL(oglContext));
    if (m_primitiveSets.size() == 0 || m_vertexBundle->vertexCount() == 0) return;

    VertexBundleUsage bundleUsage;
    m_vertexBundle->useBundleFixedFunction(oglContext, &bundleUsage);
    drawPrimitiveSets(oglContext);
    m_vertexBundle->finishUseBundle(oglContext, &bundleUsage);
}

void DrawableGeo::drawPrimitiveSets(OpenGLContext* oglContext) const
{
    for (size_t i = 0; i < m_primitiveSets.size(); ++i)
    {
        const PrimitiveSet* primSet = m_primitiveSets[i];
        RVK_ASSERT(primSet);
        primSet->render(oglContext);
    }
    // One check after the loop, so an error reported here does not tell which set caused it.
    OpenGLError::checkErrors(oglContext, RVK_CODE_LOCATION);
}

void DrawableGeo::renderImmediateMode(OpenGLContext* oglContext, const MatrixState&, const ClipPlaneSet*)
{
    RVK_ASSERT(oglContext);
    OpenGLFixedFunctions* glff = oglContext->functions()->fixedFunctions();
    RVK_ASSERT(glff);

    constref<Array<Vector3<float>>> vertexArr = m_vertexBundle->vertexArray();
    const Array<Vector3<float>>* normalArr = m_vertexBundle->normalArray();
    const Array<Color3ub>* colorArr = m_vertexBundle->colorArray();
    const Array<Vector2<float>>* textureCoordArr = m_vertexBundle->textureCoordArray();

    for (size_t i = 0; i < m_primitiveSets.size(); ++i)
    {
        const PrimitiveSet* primitiveSet = m_primitiveSets[i];
        RVK_ASSERT(primitiveSet);
        const size_t indexCount = primitiveSet->indexCount();
        // Indices without positions would be read through a null array.
        if (indexCount > 0) RVK_ASSERT(vertexArr.notNull());

        glff->begin(primitiveSet->openGLPrimitiveMode());
        for (size_t j = 0; j < indexCount; ++j)
        {
            const std::uint32_t v = primitiveSet->index(j);
            // Order matters: vertex3fv emits the vertex with the normal, colour and texture
            // coordinate current at that moment, so the position goes last. With indices 0, 2, 1
            // the second pass has v = 2 and sends entry 2 of each array present. An absent array
            // leaves the context's current value in effect.
            if (normalArr) glff->normal3fv((*normalArr)[v].ptr());
            if (colorArr) glff->color3ubv((*colorArr)[v].ptr());
            if (textureCoordArr) glff->texCoord2fv((*textureCoordArr)[v].ptr());
            glff->vertex3fv((*vertexArr)[v].ptr());
        }
        glff->end();
    }
}

void DrawableGeo::createUploadBufferObjectsGPU(OpenGLContext* oglContext)
{
    RVK_ASSERT(oglContext);
    RVK_ASSERT(BufferObjectManaged::supportedOpenGL(oglContext));
    // Client array mode uploads nothing, yet the checks above still demand a context with buffer
    // object support.
    if (m_renderMode != BUFFER_OBJECTS) return;

    m_vertexBundle->createUploadBufferObjectsGPU(oglContext);
    for (size_t i = 0; i < m_primitiveSets.size(); ++i)
    {
        m_primitiveSets[i]->createUploadBufferObjectsGPU(oglContext);
    }
}

void DrawableGeo::releaseBufferObjectsGPU()
{
    // m_renderMode is not tested here: setRenderMode stores the new mode before calling, so on a
    // change to CLIENT_ARRAYS such a test would skip the very buffers that have to go.
    m_vertexBundle->releaseBufferObjectsGPU();
    for (size_t i = 0; i < m_primitiveSets.size(); ++i)
    {
        PrimitiveSet* prim = m_primitiveSets[i];
        RVK_ASSERT(prim);
        prim->releaseBufferObjectsGPU();
    }
}

size_t DrawableGeo::vertexCount() const
{
    return m_vertexBundle->vertexCount();
}

size_t DrawableGeo::sumOverPrimitiveSets(size_t (PrimitiveSet::*count)() const) const
{
    size_t sum = 0;
    for (size_t i = 0; i < m_primitiveSets.size(); ++i)
    {
        const PrimitiveSet* prim = m_primitiveSets[i];
        RVK_ASSERT(prim);
        // The inner parentheses are required, as a call binds tighter than ->*. Sets with counts
        // 12 and 4 give 0 + 12 + 4 = 16, and an empty list gives 0.
        sum += (prim->*count)();
    }
    return sum;
}

size_t DrawableGeo::triangleCount() const
{
    return sumOverPrimitiveSets(&PrimitiveSet::triangleCount);
}

size_t DrawableGeo::faceCount() const
{
    return sumOverPrimitiveSets(&PrimitiveSet::faceCount);
}

}  // namespace rvk
