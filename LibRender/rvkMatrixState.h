#pragma once

#include "rvkMatrix3.h"
#include "rvkMatrix4.h"
#include "rvkVector2.h"

namespace rvk {

class Camera;

// The single-precision transformation state of one draw: projection, view and model matrices,
// projection × view, the viewport and the world height of a pixel at unit distance from the
// eye. Shader programs read their fixed uniforms from it.
class MatrixState
{
public:
    explicit MatrixState(const Camera& camera);
    MatrixState(const Vector2<int>& viewportPosition, const Vector2<unsigned int>& viewportSize,
                const Matrix4<double>& projectionMatrix, const Matrix4<double>& viewMatrix);

    void setViewMatrix(const Matrix4<double>& viewMatrix);
    void setModelMatrix(const Matrix4<double>& modelMatrix);
    void clearModelMatrix();

    const Matrix4<float>& projectionMatrix() const { return m_projectionMatrix; }
    const Matrix4<float>& viewMatrix() const { return m_viewMatrix; }
    Matrix4<float> viewMatrixInverse() const;
    // The shared identity while no model matrix is set.
    const Matrix4<float>& modelMatrix() const;
    Matrix4<float> modelMatrixInverse() const;
    Matrix4<float> modelMatrixInverseTranspose() const;
    Matrix4<float> modelViewMatrix() const;
    Matrix4<float> modelViewMatrixInverse() const;
    Matrix4<float> modelViewProjectionMatrix() const;
    Matrix4<float> modelViewProjectionMatrixInverse() const;
    Matrix3<float> normalMatrix() const;

    Vector2<int> viewportPosition() const { return m_viewportPosition; }
    Vector2<unsigned int> viewportSize() const { return m_viewportSize; }
    float pixelHeightAtUnitDistance() const { return m_pixelHeightAtUnitDistance; }
    unsigned int versionTick() const { return m_versionTick; }

private:
    void computePixelHeightAtUnitDistance();

    Matrix4<float> m_projectionMatrix;
    Matrix4<float> m_viewMatrix;
    Matrix4<float> m_modelMatrix;
    bool m_isModelMatrixSet;
    Matrix4<float> m_viewProjectionMatrix;
    Vector2<int> m_viewportPosition;
    Vector2<unsigned int> m_viewportSize;
    float m_pixelHeightAtUnitDistance;
    unsigned int m_versionTick;
};

}  // namespace rvk
