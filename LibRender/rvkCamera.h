/*
 * Declares the camera that carries world points to window pixels and turns pixels back into world
 * rays, planes and partitioners. A setter changes the view, the projection or the viewport; the
 * values that depend on them are stored members, so the inline getters return what the last
 * refresh left and calculate nothing. The static functions see no camera and work from their
 * arguments alone.
 */
#pragma once

#include "rvkCollection.h"
#include "rvkFrustum.h"
#include "rvkMatrix4.h"
#include "rvkObject.h"
#include "rvkVector2.h"
#include "rvkVector3.h"

namespace rvk {

class BoundingBox;
class OpenGLContext;
class Partitioner;
class Plane;
class Ray;
class Viewport;
template<typename T> class ValueArray;

// Maps the world to a window: a view matrix, a projection, near and far distances and the
// viewport. Keeps the inverse view, projection × view, the view frustum and the world height
// of a pixel at the near plane current after every change.
class Camera : public Object
{
public:
    enum ProjectionKind
    {
        PERSPECTIVE = 0,
        ORTHOGRAPHIC = 1,
        EXPLICIT_MATRIX = 2
    };

    Camera();
    ~Camera() override;

    // View placement.
    void setFromLookAt(const Vector3<double>& eye, const Vector3<double>& center, const Vector3<double>& up);
    void setViewMatrix(const Matrix4<double>& viewMatrix);
    // Each output may be null.
    void extractLookAt(Vector3<double>* eye, Vector3<double>* center, Vector3<double>* up) const;
    Vector3<double> position() const;
    Vector3<double> direction() const;
    Vector3<double> up() const;
    Vector3<double> right() const;
    // Returned by reference, as are the two matrices below: the value changes under the holder
    // when the camera does, so take a copy to keep an earlier view.
    const Matrix4<double>& viewMatrix() const { return m_viewMatrix; }
    const Matrix4<double>& inverseViewMatrix() const { return m_invertedViewMatrix; }
    const Matrix4<double>& projectionMatrix() const { return m_projectionMatrix; }

    // Projection.
    void setPerspectiveProjection(double fieldOfViewYDeg, double nearPlane, double farPlane);
    void setOrthographicProjection(double height, double nearPlane, double farPlane);
    void setOrthographicProjectionRect(const Vector2<double>& bottomLeft, const Vector2<double>& topRight,
                                       double nearPlane, double farPlane);
    void setUnitOrthographicProjection();
    void setPixelOrthographicProjection();
    void setProjectionMatrix(const Matrix4<double>& projectionMatrix);
    ProjectionKind projection() const { return m_projectionKind; }
    // In degrees, unlike the fovYRadians argument of makePerspectiveMatrix: 60 here is about
    // 1.0472 there.
    double fieldOfViewYDeg() const { return m_fieldOfViewYDeg; }
    double nearPlaneHeight() const { return m_nearPlaneHeight; }
    double nearPlane() const { return m_nearPlane; }
    double farPlane() const { return m_farPlane; }
    double nearPlanePixelHeight() const { return m_nearPlanePixelHeight; }

    // The zero matrix for degenerate parameters.
    static Matrix4<double> makePerspectiveMatrix(double fovYRadians, double aspect, double nearPlane, double farPlane);
    static Matrix4<double> makeFrustumMatrix(double left, double right, double bottom, double top, double nearPlane,
                                             double farPlane);
    static Matrix4<double> makeOrthographicMatrix(double left, double right, double bottom, double top,
                                                  double nearPlane, double farPlane);
    static Matrix4<double> makeEyeToWorldMatrix(const Vector3<double>& eye, const Vector3<double>& center,
                                                const Vector3<double>& up);

    // Viewport. Changes made through viewport() take effect at the next refresh.
    void setViewport(int x, int y, unsigned int width, unsigned int height);
    Viewport* viewport();
    const Viewport* viewport() const;
    double aspectRatio() const;

    // Framing.
    void frameBoundingBox(const BoundingBox& boundingBox, const Vector3<double>& dir, const Vector3<double>& up,
                          double coverageFactor);
    void frameBoundingBoxOrthographic(const BoundingBox& boundingBox, double eyeDist, const Vector3<double>& dir,
                                      const Vector3<double>& up, double coverageFactor);
    // No camera is consulted, so the field of view, in degrees, and the aspect ratio have to match
    // those of the camera that will be placed at the result.
    static Vector3<double> computeFramingEyePosition(const BoundingBox& boundingBox, const Vector3<double>& dir,
                                                     const Vector3<double>& up, double coverageFactor,
                                                     double fieldOfViewYDeg, double aspectRatio);
    void fitNearFarToBoundingBox(const BoundingBox& boundingBox, double minNearPlaneDistance);

    // Frustum and the fixed-function pipeline.
    static Frustum computeViewFrustum(const Matrix4<double>& matrix);
    Frustum viewFrustum() const { return m_viewFrustum; }
    void applyOpenGL(OpenGLContext* oglContext) const;

    // Window queries: GL window coordinates (pixels, origin lower left, y up), depth 0 at the
    // near plane and 1 at the far plane.
    bool unproject(const Vector3<double>& coord, Vector3<double>* out) const;
    bool project(const Vector3<double>& point, Vector3<double>* out) const;
    // A row counted from the top of the window has to be flipped first: in a viewport 600 pixels
    // high starting at y 0, the top row 0 becomes 600 - 1 - 0 = 599.
    ref<Ray> createPickRay(int x, int y) const;
    ref<Plane> createPlaneThroughWindowLine(const Vector2<int>& p1, const Vector2<int>& p2) const;
    ref<Partitioner> createWindowRectPartitioner(int x, int y, unsigned int width, unsigned int height,
                                                 unsigned int positionMask) const;
    bool createWindowPolygonPartitioners(const ValueArray<Vector2<double>>& polygon,
                                         Collection<Partitioner>* trianglePartitioners,
                                         Collection<Partitioner>* edgePartitioners) const;
    double projectedBoxPixelArea(const BoundingBox& box) const;
    double projectedSpherePixelArea(const Vector3<double>& center, double radius) const;
    double distanceForPixelExtent(double objectExtent, double objectExtentPixels) const;
    bool appearsSmallerThan(const BoundingBox& box, double pixelSize) const;

private:
    // Private, so code that edits the object from viewport() cannot call it and reads old values
    // until the next refresh. With a near plane height of 2, a viewport going from 500 to 1000
    // rows leaves nearPlanePixelHeight() at 2 / 500 = 0.004 until then, and at 2 / 1000 = 0.002
    // afterwards.
    void updateDerivedValues();

    Matrix4<double> m_viewMatrix;
    // Takes eye space back to world space, and has to be replaced together with m_viewMatrix,
    // since the getters hand both out without checking that they still agree.
    Matrix4<double> m_invertedViewMatrix;
    Matrix4<double> m_projectionMatrix;
    // The view acts first: a world point p reaches clip space as projection × (view × p), so
    // swapping the factors gives a different mapping.
    Matrix4<double> m_projectionViewMatrix;
    ProjectionKind m_projectionKind;
    double m_fieldOfViewYDeg;
    double m_nearPlaneHeight;
    double m_nearPlane;
    double m_farPlane;
    ref<Viewport> m_viewport;
    double m_nearPlanePixelHeight;
    Frustum m_viewFrustum;
};

}  // namespace rvk
