#pragma once

#include <cstddef>

#include "rvkBoundingBox.h"
#include "rvkObject.h"
#include "rvkVector3.h"

namespace rvk {

class ClipPlaneSet;
class HitDetail;
class MatrixState;
class OpenGLContext;
class Ray;
class ShaderProgram;

// Everything the renderer draws and picks: three drawing styles, GPU buffer handling, sizes,
// a bounding box and ray hits.
class Drawable : public Object
{
public:
    Drawable();
    ~Drawable() override;

    // Through the shader program the caller has made current.
    virtual void render(OpenGLContext* oglContext, ShaderProgram* shaderProgram, const MatrixState& matrixState,
                        const ClipPlaneSet* clipPlaneSet) = 0;
    virtual void renderFixedFunction(OpenGLContext* oglContext, const MatrixState& matrixState,
                                     const ClipPlaneSet* clipPlaneSet) = 0;
    virtual void renderImmediateMode(OpenGLContext* oglContext, const MatrixState& matrixState,
                                     const ClipPlaneSet* clipPlaneSet) = 0;
    virtual void createUploadBufferObjectsGPU(OpenGLContext* oglContext) = 0;
    virtual void releaseBufferObjectsGPU() = 0;

    virtual size_t vertexCount() const = 0;
    virtual size_t triangleCount() const = 0;
    virtual size_t faceCount() const = 0;
    // Invalid when there is no geometry.
    virtual BoundingBox boundingBox() const = 0;

    // The closest hit; each output is written only when given.
    virtual bool rayIntersectCreateDetail(const Ray& ray, Vector3<double>* intersectionPoint,
                                          ref<HitDetail>* hitDetail) const = 0;
};

}  // namespace rvk
