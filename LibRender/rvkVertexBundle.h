#pragma once

#include <cstddef>
#include <vector>

#include "rvkArray.h"
#include "rvkColor.h"
#include "rvkObject.h"
#include "rvkVector2.h"
#include "rvkVector3.h"
#include "rvkVertexAttribute.h"

namespace rvk {

class BufferObjectManaged;
class OpenGLContext;
class ShaderProgram;

// What one draw's use of a vertex bundle enabled, so that finishing undoes exactly that.
class VertexBundleUsage
{
public:
    VertexBundleUsage() : m_fixedFunction(false) {}

    void setFixedFunction(bool fixedFunction) { m_fixedFunction = fixedFunction; }
    bool isFixedFunction() const { return m_fixedFunction; }

    void registerEnabledVertexAttribute(int index) { m_enabledVertexAttributes.push_back(index); }
    size_t enabledVertexAttributeCount() const { return m_enabledVertexAttributes.size(); }
    int enabledVertexAttribute(size_t i) const;

private:
    std::vector<int> m_enabledVertexAttributes;
    bool m_fixedFunction;
};

// The per-vertex data of one drawable: positions, normals, texture coordinates, colours and
// named generic attributes over shared arrays, uploaded into buffer objects on request and
// set up for the shader or the fixed-function pipeline at draw time.
class VertexBundle : public Object
{
public:
    VertexBundle();
    ~VertexBundle() override;

    ref<VertexBundle> shallowCopy() const;

    size_t vertexCount() const { return m_vertexCount; }

    const Array<Vector3<float>>* vertexArray() const;
    const Array<Vector3<float>>* normalArray() const;
    const Array<Vector2<float>>* textureCoordArray() const;
    const Array<Color3ub>* colorArray() const;

    void setVertexArray(const Array<Vector3<float>>* vertexArray);
    void setNormalArray(const Array<Vector3<float>>* normalArray);
    void setTextureCoordArray(const Array<Vector2<float>>* textureCoordArray);
    void setColorArray(const Array<Color3ub>* colorArray);

    size_t genericAttributeCount() const { return m_genericAttributes.size(); }
    const VertexAttribute* genericAttribute(size_t index) const;
    VertexAttribute* genericAttribute(size_t index);
    // Replaces the attribute of the same name in place, else appends.
    void setGenericAttribute(VertexAttribute* vertexAttribute);
    void removeGenericAttribute(const VertexAttribute* vertexAttribute);

    void clear();

    void createUploadBufferObjectsGPU(OpenGLContext* oglContext);
    // The GL buffers themselves belong to the resource manager.
    void releaseBufferObjectsGPU();

    // shaderProgram is the linked program in use; it locates the generic attributes.
    void useBundle(OpenGLContext* oglContext, VertexBundleUsage* bundleUsage, ShaderProgram* shaderProgram) const;
    void useBundleFixedFunction(OpenGLContext* oglContext, VertexBundleUsage* bundleUsage) const;
    void finishUseBundle(OpenGLContext* oglContext, VertexBundleUsage* bundleUsage) const;

private:
    size_t m_vertexCount;
    bool m_hasNormals;
    bool m_hasTextureCoords;
    bool m_hasColors;
    bool m_hasGenericAttributes;
    ref<Vec3fVertexAttribute> m_vertexAttribute;
    ref<Vec3fVertexAttribute> m_normalAttribute;
    ref<Vec2fVertexAttribute> m_textureCoordAttribute;
    ref<Color3ubVertexAttribute> m_colorAttribute;
    std::vector<ref<VertexAttribute>> m_genericAttributes;
    ref<BufferObjectManaged> m_vertexBufferObject;
    ref<BufferObjectManaged> m_normalBufferObject;
    ref<BufferObjectManaged> m_textureCoordBufferObject;
    ref<BufferObjectManaged> m_colorBufferObject;
    std::vector<ref<BufferObjectManaged>> m_genericBufferObjects;  // one entry per generic attribute
};

}  // namespace rvk
