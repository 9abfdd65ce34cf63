/*
 * Keeps the matrices of one draw in single precision and derives the combined ones on request.
 * Only projection × view is stored ready; products with the model matrix, inverses and the normal
 * matrix are worked out anew at each call. A flag tells whether a model matrix applies; without
 * one the getters skip the multiplication or give identity. Setting a matrix, or clearing one that
 * was set, raises a version tick by which a reader can tell that values it took earlier are stale.
 */
#include "rvkMatrixState.h"

#include "rvkCamera.h"
#include "rvkVector4.h"
#include "rvkViewport.h"

namespace rvk {

MatrixState::MatrixState(const Camera& camera)
    : MatrixState(Vector2<int>(camera.viewport()->x(), camera.viewport()->y()),
                  Vector2<unsigned int>(camera.viewport()->width(), camera.viewport()->height()),
                  camera.projectionMatrix(), camera.viewMatrix())
{
}

MatrixState::MatrixState(const Vector2<int>& viewportPosition, const Vector2<unsigned int>& viewportSize,
                         const Matrix4<double>& projectionMatrix, const Matrix4<double>& viewMatrix)
    : m_projectionMatrix(projectionMatrix),
      m_viewMatrix(viewMatrix),
      m_isModelMatrixSet(false),
      m_viewProjectionMatrix(m_projectionMatrix * m_viewMatrix),
      m_viewportPosition(viewportPosition),
      m_viewportSize(viewportSize),
      m_pixelHeightAtUnitDistance(0.0f),
      m_versionTick(1)
{
    computePixelHeightAtUnitDistance();
}

void MatrixState::setViewMatrix(const Matrix4<double>& viewMatrix)
{
    m_viewMatrix.set(viewMatrix);
    // The projection is fixed at construction, so a new view matrix is the one change that makes
    // the stored product stale.
    m_viewProjectionMatrix = m_projectionMatrix * m_viewMatrix;
    ++m_versionTick;
}

void MatrixState::setModelMatrix(const Matrix4<double>& modelMatrix)
{
    m_modelMatrix.set(modelMatrix);
    m_isModelMatrixSet = true;
    ++m_versionTick;
}

void MatrixState::clearModelMatrix()
{
    // With no model matrix set nothing changes, so the tick stays and readers are not made to
    // refresh.
    if (!m_isModelMatrixSet) return;
    m_isModelMatrixSet = false;
    ++m_versionTick;
}

Matrix4<float> MatrixState::viewMatrixInverse() const
{
    return m_viewMatrix.getInverted();
}

const Matrix4<float>& MatrixState::modelMatrix() const
{
    return m_isModelMatrixSet ? m_modelMatrix : Matrix4<float>::IDENTITY;
}

Matrix4<float> MatrixState::modelMatrixInverse() const
{
    return m_isModelMatrixSet ? m_modelMatrix.getInverted() : Matrix4<float>::IDENTITY;
}

Matrix4<float> MatrixState::modelMatrixInverseTranspose() const
{
    return m_isModelMatrixSet ? m_modelMatrix.getInverted().getTransposed() : Matrix4<float>::IDENTITY;
}

Matrix4<float> MatrixState::modelViewMatrix() const
{
    return m_isModelMatrixSet ? m_viewMatrix * m_modelMatrix : m_viewMatrix;
}

Matrix4<float> MatrixState::modelViewMatrixInverse() const
{
    return modelViewMatrix().getInverted();
}

Matrix4<float> MatrixState::modelViewProjectionMatrix() const
{
    return m_isModelMatrixSet ? m_viewProjectionMatrix * m_modelMatrix : m_viewProjectionMatrix;
}

Matrix4<float> MatrixState::modelViewProjectionMatrixInverse() const
{
    return modelViewProjectionMatrix().getInverted();
}

// Inverse transpose of the 3x3 part of model-view, which keeps normals perpendicular to their
// surface under uneven scaling: stretching x by 2 gives a factor of 0.5 on x.
Matrix3<float> MatrixState::normalMatrix() const
{
    // A singular block is left uninverted.
    Matrix3<float> m = modelViewMatrix().toMatrix3();
    m.invert();
    m.transpose();
    return m;
}

void MatrixState::computePixelHeightAtUnitDistance()
{
    // One unit up and one unit in front of the eye, through the projection.
    Vector4<float> c = m_projectionMatrix * Vector4<float>(0.0f, 1.0f, -1.0f, 1.0f);
    if (c.w() == 0.0f) return;
    c /= c.w();
    // Pixels covered by one unit at distance 1. With a 90 degree vertical field of view c.y() is
    // 1, so a viewport 1000 high gives 500 and a pixel height of 0.002. A viewport of height 0
    // leaves the 0 from the constructor.
    const float s = (c.y() / 2.0f) * static_cast<float>(m_viewportSize.y());
    if (s > 0.0f) m_pixelHeightAtUnitDistance = 1.0f / s;
}

}  // namespace rvk
