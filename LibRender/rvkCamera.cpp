/*
 * Holds a view matrix, a projection and a viewport, and derives from them the combined matrix, the
 * inverse view, the frustum and the size of a pixel on the near plane. The setters for view,
 * projection and viewport end in updateDerivedValues(), so the queries can read the derived
 * members without recomputing them. Framing and near/far fitting work out new parameters and pass
 * them through the same setters. Window queries go the other way: unproject() turns window points
 * into world points, from which rays, planes and partitioners are built.
 */
#include "rvkCamera.h"

#include <cfloat>
#include <cmath>
#include <initializer_list>
#include <vector>

#include "rvkArray.h"
#include "rvkBoundingBox.h"
#include "rvkGeometryUtils.h"
#include "rvkLog.h"
#include "rvkOpenGLContext.h"
#include "rvkOpenGLError.h"
#include "rvkOpenGLFunctions.h"
#include "rvkPartitioner.h"
#include "rvkPlane.h"
#include "rvkPolygonTriangulator.h"
#include "rvkRay.h"
#include "rvkViewport.h"

namespace rvk {

namespace {

Logger* cameraLogger()
{
    return LogManager::instance()->logger("tov.rvk");
}

}  // namespace

Camera::Camera()
    : m_projectionKind(PERSPECTIVE),
      m_fieldOfViewYDeg(40.0),
      m_nearPlaneHeight(0.0),
      m_nearPlane(0.05),
      m_farPlane(10000.0),
      m_viewport(new Viewport),
      m_nearPlanePixelHeight(0.0)
{
    // Needs the viewport created in the initializer list, because the projection asks it for the
    // aspect ratio. This call also replaces the zero near plane height and fills the derived
    // members.
    setPerspectiveProjection(40.0, 0.05, 10000.0);
}

Camera::~Camera()
{
}

// Must run after a change to the view, the projection or the viewport, and after m_nearPlaneHeight
// has its new value. The product applies the view first and the projection second, so the combined
// matrix takes world points straight to clip space and the frustum planes come out in world space.
void Camera::updateDerivedValues()
{
    m_projectionViewMatrix = m_projectionMatrix * m_viewMatrix;
    m_invertedViewMatrix = m_viewMatrix.getInverted();
    m_viewFrustum = computeViewFrustum(m_projectionViewMatrix);

    RVK_ASSERT(m_viewport.notNull());
    if (m_viewport->width() > 0 && m_viewport->height() > 0)
    {
        // World units that one pixel covers on the near plane: a height of 2 over 1000 pixels
        // gives 0.002. An empty viewport gives 0 instead of a division by zero, and the pixel size
        // queries test for that value.
        m_nearPlanePixelHeight = m_nearPlaneHeight / static_cast<double>(m_viewport->height());
    }
    else
    {
        m_nearPlanePixelHeight = 0.0;
    }
}

void Camera::setFromLookAt(const Vector3<double>& eye, const Vector3<double>& center, const Vector3<double>& up)
{
    bool ok = false;
    // The look-at frame is built as eye-to-world and inverted to get the world-to-eye view matrix.
    // An eye equal to the centre, or an up along the view, leaves no usable frame; a failed
    // inversion is logged, and the derived values are still brought in line with the matrix stored
    // here.
    m_viewMatrix = makeEyeToWorldMatrix(eye, center, up).getInverted(&ok);
    if (!ok)
    {
        Logger* logger = cameraLogger();
        if (logger->isErrorEnabled())
        {
            logger->error(String("Not able to invert view matrix. Illegal eye, center or up vector"), RVK_CODE_LOCATION);
        }
    }
    updateDerivedValues();
}

void Camera::setViewMatrix(const Matrix4<double>& viewMatrix)
{
    m_viewMatrix = viewMatrix;
    updateDerivedValues();
}

void Camera::extractLookAt(Vector3<double>* eye, Vector3<double>* center, Vector3<double>* up) const
{
    if (eye) *eye = position();
    if (center)
    {
        // The centre is not stored, so the point one unit ahead of the eye in view space stands in
        // for it. It lies on the line of sight but is in general not the centre given to
        // setFromLookAt().
        Vector3<double> c(0, 0, -1);
        c.transformPoint(m_invertedViewMatrix);
        *center = c;
    }
    if (up) *up = this->up();
}

Vector3<double> Camera::position() const
{
    Vector3<double> p(0, 0, 0);
    p.transformPoint(m_invertedViewMatrix);
    return p;
}

Vector3<double> Camera::direction() const
{
    // The camera looks along -z in its own space. This is transformed as a vector, so the eye
    // position does not enter; a view matrix set with a scale would also scale the result, which
    // is why callers here normalize it.
    Vector3<double> d(0, 0, -1);
    d.transformVector(m_invertedViewMatrix);
    return d;
}

Vector3<double> Camera::up() const
{
    Vector3<double> u(0, 1, 0);
    u.transformVector(m_invertedViewMatrix);
    return u;
}

Vector3<double> Camera::right() const
{
    Vector3<double> r(1, 0, 0);
    r.transformVector(m_invertedViewMatrix);
    return r;
}

void Camera::setPerspectiveProjection(double fieldOfViewYDeg, double nearPlane, double farPlane)
{
    RVK_ASSERT(fieldOfViewYDeg > 0 && fieldOfViewYDeg < 180);
    RVK_ASSERT(nearPlane > 0);
    RVK_ASSERT(farPlane > nearPlane);

    m_projectionKind = PERSPECTIVE;
    m_fieldOfViewYDeg = fieldOfViewYDeg;
    m_nearPlane = nearPlane;
    m_farPlane = farPlane;
    // Half the height is near * tan(half the angle): 90 degrees with the near plane at 1 gives 2 *
    // 1 * tan(45) = 2. It must be set before updateDerivedValues(), which divides it by the
    // viewport height.
    m_nearPlaneHeight = 2.0 * nearPlane * std::tan(Math::toRadians(fieldOfViewYDeg / 2.0));
    m_projectionMatrix = makePerspectiveMatrix(Math::toRadians(fieldOfViewYDeg), aspectRatio(), nearPlane, farPlane);
    updateDerivedValues();
}

void Camera::setOrthographicProjection(double height, double nearPlane, double farPlane)
{
    RVK_ASSERT(height > 0);
    m_projectionKind = ORTHOGRAPHIC;
    // A parallel projection has no opening angle, so DBL_MAX marks the field as not applicable.
    m_fieldOfViewYDeg = DBL_MAX;
    m_nearPlane = nearPlane;
    m_farPlane = farPlane;
    // The height is kept as given and the width follows the viewport: height 10 at an aspect ratio
    // of 1.5 gives x from -7.5 to 7.5.
    const double w = height * aspectRatio();
    m_nearPlaneHeight = height;
    m_projectionMatrix = makeOrthographicMatrix(-w / 2, w / 2, -height / 2, height / 2, nearPlane, farPlane);
    updateDerivedValues();
}

void Camera::setOrthographicProjectionRect(const Vector2<double>& bottomLeft, const Vector2<double>& topRight,
                                           double nearPlane, double farPlane)
{
    m_projectionKind = ORTHOGRAPHIC;
    m_fieldOfViewYDeg = DBL_MAX;
    m_nearPlane = nearPlane;
    m_farPlane = farPlane;
    m_nearPlaneHeight = topRight.y() - bottomLeft.y();
    m_projectionMatrix =
        makeOrthographicMatrix(bottomLeft.x(), topRight.x(), bottomLeft.y(), topRight.y(), nearPlane, farPlane);
    updateDerivedValues();
}

void Camera::setUnitOrthographicProjection()
{
    m_projectionKind = ORTHOGRAPHIC;
    m_fieldOfViewYDeg = DBL_MAX;
    // Near and far are distances along -z, so this volume runs from z = 1 at the near plane to z =
    // -1 at the far plane, with z = 0 halfway.
    m_nearPlane = -1.0;
    m_farPlane = 1.0;
    m_nearPlaneHeight = 1.0;
    m_projectionMatrix = makeOrthographicMatrix(0, 1, 0, 1, -1, 1);
    updateDerivedValues();
}

void Camera::setPixelOrthographicProjection()
{
    RVK_ASSERT(m_viewport.notNull());
    // An empty viewport counts as one pixel, so the volume never collapses.
    const double width = m_viewport->width() > 0 ? static_cast<double>(m_viewport->width()) : 1.0;
    const double height = m_viewport->height() > 0 ? static_cast<double>(m_viewport->height()) : 1.0;
    m_projectionKind = ORTHOGRAPHIC;
    m_fieldOfViewYDeg = DBL_MAX;
    m_nearPlane = -1.0;
    m_farPlane = 1.0;
    m_nearPlaneHeight = height;
    // One unit is one pixel with the origin at the lower left: in an 800 by 600 viewport, x = 800
    // lands on the right edge and y = 600 on the top edge.
    m_projectionMatrix = makeOrthographicMatrix(0, width, 0, height, -1, 1);
    updateDerivedValues();
}

void Camera::setProjectionMatrix(const Matrix4<double>& projectionMatrix)
{
    m_projectionMatrix = projectionMatrix;
    // The field of view, near, far and near plane height keep the values of the projection set
    // before, since they are not extracted from the matrix. The kind tells setViewport() and
    // fitNearFarToBoundingBox() not to rebuild the matrix from them.
    m_projectionKind = EXPLICIT_MATRIX;
    updateDerivedValues();
}

Matrix4<double> Camera::makePerspectiveMatrix(double fovYRadians, double aspect, double nearPlane, double farPlane)
{
    const double h = fovYRadians / 2.0;
    const double s = std::sin(h);
    const double c = std::cos(h);
    // Each of these would make a divisor zero; the caller gets the zero matrix instead of
    // infinities.
    if (farPlane - nearPlane == 0.0 || s == 0.0 || aspect == 0.0) return Matrix4<double>::ZERO;

    Matrix4<double> m;
    m.setRowCol(0, 0, (c / s) / aspect);
    m.setRowCol(1, 1, c / s);
    // Rows 2 and 3 map depth: with near 1 and far 3 the entries are -2 and -3, so z = -1 gives 2 -
    // 3 = -1 over w = 1, and z = -3 gives 6 - 3 = 3 over w = 3, the ends -1 and 1 of the depth
    // range.
    m.setRowCol(2, 2, -(farPlane + nearPlane) / (farPlane - nearPlane));
    m.setRowCol(2, 3, -(2.0 * nearPlane * farPlane) / (farPlane - nearPlane));
    // Makes w equal to -z, the distance ahead of the eye, so that the later division by w shrinks
    // what is farther away.
    m.setRowCol(3, 2, -1.0);
    m.setRowCol(3, 3, 0.0);
    return m;
}

Matrix4<double> Camera::makeFrustumMatrix(double left, double right, double bottom, double top, double nearPlane,
                                          double farPlane)
{
    // Near and far have to be positive and differ, but far may be the smaller one. Written as a
    // negated conjunction, the test also turns down a near or far that is not a number.
    if (!(nearPlane > 0 && farPlane > 0 && nearPlane != farPlane && left != right && top != bottom))
    {
        return Matrix4<double>::ZERO;
    }
    Matrix4<double> m = Matrix4<double>::ZERO;
    m.setRowCol(0, 0, 2.0 * nearPlane / (right - left));
    // Shifts an off-centre window to the middle and is zero for a symmetric one. With left -1,
    // right 3 and near 1 the row is 0.5 and 0.5: at z = -1, x = 3 gives 1.5 - 0.5 = 1 and x = -1
    // gives -1.
    m.setRowCol(0, 2, (right + left) / (right - left));
    m.setRowCol(1, 1, 2.0 * nearPlane / (top - bottom));
    m.setRowCol(1, 2, (top + bottom) / (top - bottom));
    m.setRowCol(2, 2, -(farPlane + nearPlane) / (farPlane - nearPlane));
    m.setRowCol(2, 3, -(2.0 * farPlane * nearPlane) / (farPlane - nearPlane));
    m.setRowCol(3, 2, -1.0);
    return m;
}

Matrix4<double> Camera::makeOrthographicMatrix(double left, double right, double bottom, double top, double nearPlane,
                                               double farPlane)
{
    // A collapsed volume would divide by zero.
    if (right - left == 0.0 || top - bottom == 0.0 || farPlane - nearPlane == 0.0) return Matrix4<double>::ZERO;

    Matrix4<double> m = Matrix4<double>::ZERO;
    // Scale and offset take left to -1 and right to 1: for 0 to 800 the scale is 2 / 800 and the
    // offset -1, so 800 gives 2 - 1 = 1. The y row works alike, and in the z row the minus sign
    // accounts for looking along -z.
    m.setRowCol(0, 0, 2.0 / (right - left));
    m.setRowCol(0, 3, -(right + left) / (right - left));
    m.setRowCol(1, 1, 2.0 / (top - bottom));
    m.setRowCol(1, 3, -(top + bottom) / (top - bottom));
    m.setRowCol(2, 2, -2.0 / (farPlane - nearPlane));
    m.setRowCol(2, 3, -(farPlane + nearPlane) / (farPlane - nearPlane));
    m.setRowCol(3, 3, 1.0);
    return m;
}

Matrix4<double> Camera::makeEyeToWorldMatrix(const Vector3<double>& eye, const Vector3<double>& center,
                                             const Vector3<double>& up)
{
    const Vector3<double> u = up.getNormalized();
    // Points from the centre back to the eye, as the camera looks along -z. The cross products
    // then give x to the right and y as the part of up perpendicular to the view, so up need not
    // be perpendicular itself. Eye (0, 0, 5), centre at the origin and up (0, 1, 0) give the plain
    // x, y and z axes.
    const Vector3<double> z = (eye - center).getNormalized();
    const Vector3<double> x = u.cross(z).getNormalized();
    const Vector3<double> y = z.cross(x).getNormalized();
    // The axes and the eye are the columns, so the matrix takes camera coordinates to world
    // coordinates.
    return Matrix4<double>(x.x(), y.x(), z.x(), eye.x(),
                           x.y(), y.y(), z.y(), eye.y(),
                           x.z(), y.z(), z.z(), eye.z(),
                           0, 0, 0, 1);
}

void Camera::setViewport(int x, int y, unsigned int width, unsigned int height)
{
    RVK_ASSERT(m_viewport.notNull());
    // The viewport has to change first: the projection setters below read its aspect ratio and
    // height. In both rebuilt kinds the vertical extent stays and the width adapts.
    m_viewport->set(x, y, width, height);
    switch (m_projectionKind)
    {
        case PERSPECTIVE: setPerspectiveProjection(m_fieldOfViewYDeg, m_nearPlane, m_farPlane); break;
        case ORTHOGRAPHIC: setOrthographicProjection(m_nearPlaneHeight, m_nearPlane, m_farPlane); break;
        case EXPLICIT_MATRIX: updateDerivedValues(); break;  // the pixel height follows the viewport
    }
}

Viewport* Camera::viewport()
{
    // The camera keeps its reference. A size changed through this pointer does not reach the
    // projection or the pixel height by itself; setViewport() updates both.
    return m_viewport.p();
}

const Viewport* Camera::viewport() const
{
    return m_viewport.p();
}

double Camera::aspectRatio() const
{
    RVK_ASSERT(m_viewport.notNull());
    return m_viewport->aspectRatio();
}

// Finds, for each corner of the box, how far back from the centre the eye must be for the corner
// to fit the horizontal and the vertical opening, and takes the largest distance. A coverage
// factor below 1 moves the eye farther away: a distance of 2 at factor 0.8 becomes 2.5.
Vector3<double> Camera::computeFramingEyePosition(const BoundingBox& boundingBox, const Vector3<double>& dir,
                                                  const Vector3<double>& up, double coverageFactor,
                                                  double fieldOfViewYDeg, double aspectRatio)
{
    Vector3<double> corners[8];
    boundingBox.cornerVertices(corners);
    const Vector3<double> c = boundingBox.center();

    const Vector3<double> upN = up.getNormalized();
    const Vector3<double> right = dir.cross(up).getNormalized();
    const Vector3<double> back = (-dir).getNormalized();

    const double a = Math::toRadians(fieldOfViewYDeg / 2.0);
    // Half the horizontal angle. The aspect ratio scales the tangent and not the angle: 45 degrees
    // vertically at ratio 2 gives tan(b) = 2, about 63.4 degrees.
    const double b = std::atan(std::tan(a) * aspectRatio);

    double distance = 0.0;
    if (dir.dot(up) == 0.0 || right.isZero())
    {
        // The view is perpendicular to up (or has no frame at all): up is the camera's own up,
        // and the offsets measured in the two planes are exact.
        const Plane planeA = Plane::createFromPointAndNormal(c, up);
        const Plane planeB = Plane::createFromPointAndNormal(c, right);
        for (const Vector3<double>& corner : corners)
        {
            const Vector3<double> v = corner - c;
            // v is an offset from the centre although the plane passes through the centre itself.
            // With the view perpendicular to up this does no harm: projecting moves v only along
            // up, which changes neither its part along right nor its part along back.
            const Vector3<double> pA = planeA.projectPoint(v);
            const double dH = (std::fabs(pA.dot(right) / std::tan(b)) + pA.dot(back)) / coverageFactor;
            const Vector3<double> pB = planeB.projectPoint(v);
            const double dV = (std::fabs(pB.dot(upN) / std::tan(a)) + pB.dot(back)) / coverageFactor;
            if (dH > distance) distance = dH;
            if (dV > distance) distance = dV;
        }
    }
    else
    {
        // Tilted against up: the camera that looks at the box has the up of setFromLookAt,
        // up made perpendicular to the view, so each corner is fitted in that frame. A corner
        // at (x, y) across the view and z towards the eye needs the eye |x| / tan(b) + z (and
        // |y| / tan(a) + z) back from the centre.
        const Vector3<double> viewUp = back.cross(right).getNormalized();
        for (const Vector3<double>& corner : corners)
        {
            const Vector3<double> v = corner - c;
            const double z = v.dot(back);
            const double dH = (std::fabs(v.dot(right)) / std::tan(b) + z) / coverageFactor;
            const double dV = (std::fabs(v.dot(viewUp)) / std::tan(a) + z) / coverageFactor;
            if (dH > distance) distance = dH;
            if (dV > distance) distance = dV;
        }
    }
    // A box without extent gives no distance; the eye still has to stand apart from the centre for
    // the look-at to have a direction.
    if (!(distance > 0.0)) distance = 1.0;

    return c - dir.getNormalized() * distance;
}

void Camera::frameBoundingBox(const BoundingBox& boundingBox, const Vector3<double>& dir, const Vector3<double>& up,
                              double coverageFactor)
{
    // Uses the current angle and aspect ratio, so the projection and viewport should be set before
    // framing. Near and far stay as they are.
    const Vector3<double> eye =
        computeFramingEyePosition(boundingBox, dir, up, coverageFactor, m_fieldOfViewYDeg, aspectRatio());
    setFromLookAt(eye, boundingBox.center(), up);
}

// In a parallel projection the distance of the eye does not change the size on screen, so the box
// is fitted through the height of the volume, and eyeDist only places the eye.
void Camera::frameBoundingBoxOrthographic(const BoundingBox& boundingBox, double eyeDist, const Vector3<double>& dir,
                                          const Vector3<double>& up, double coverageFactor)
{
    const Vector3<double> c = boundingBox.center();
    const Plane plane = Plane::createFromPointAndNormal(c, -dir);
    const Vector3<double> upN = up.getNormalized();
    const Vector3<double> right = up.cross(dir).getNormalized();
    // Tilted against up, the camera's own up (up made perpendicular to the view) measures the
    // height; perpendicular to up it is up itself.
    const Vector3<double> heightAxis =
        (dir.dot(up) == 0.0 || right.isZero()) ? upN : right.cross(dir).getNormalized();

    Vector3<double> corners[8];
    boundingBox.cornerVertices(corners);
    double minX = 1e308, minY = 1e308, maxX = -1e308, maxY = -1e308;
    for (const Vector3<double>& corner : corners)
    {
        // Projecting onto the plane through the centre removes the depth, leaving the box's
        // outline as seen along dir. Only the differences of the extremes are used, so it does not
        // matter which way the two axes point.
        const Vector3<double> p = plane.projectPoint(corner) - c;
        const double x = p.dot(right);
        const double y = p.dot(heightAxis);
        if (x < minX) minX = x;
        if (x > maxX) maxX = x;
        if (y < minY) minY = y;
        if (y > maxY) maxY = y;
    }

    const double w = maxX - minX;
    const double h = maxY - minY;
    const double r = aspectRatio();
    // The height that also makes room for the width. For w = 6, h = 2 and an aspect ratio of 1.5,
    // w / r = 4 wins, and the volume is 6 wide; a coverage factor of 0.8 then raises the height to
    // 5.
    double height = (h > w / r) ? h : w / r;
    height /= coverageFactor;
    // A box without extent across the view (one point, or a segment along it) still gets a
    // volume, as the perspective framing gets a distance.
    if (!(height > 0.0)) height = 1.0;

    setOrthographicProjection(height, m_nearPlane, m_farPlane);
    setFromLookAt(c - dir.getNormalized() * eyeDist, c, up);
}

void Camera::fitNearFarToBoundingBox(const BoundingBox& boundingBox, double minNearPlaneDistance)
{
    RVK_ASSERT(minNearPlaneDistance > 0);
    // A projection given as a matrix has no near and far of ours to refit.
    if (m_projectionKind == EXPLICIT_MATRIX) return;

    Vector3<double> eye, center, up;
    extractLookAt(&eye, &center, &up);
    const Vector3<double> viewDir = (center - eye).getNormalized();

    // Signed distance of the box centre along the view, negative behind the eye. The bounding
    // sphere spans d - r to d + r whatever the orientation: d = 10 and r = 3 give 7 and 13.
    const double d = (boundingBox.center() - eye).dot(viewDir);
    const double r = boundingBox.radius();
    double nearPlane = d - r;
    double farPlane = d + r;
    // Happens for a box of zero radius; equal planes would make the projection matrix collapse.
    if (nearPlane == farPlane)
    {
        nearPlane -= 0.5;
        farPlane += 0.5;
    }
    // The lower limit comes before the order check because raising near can push it past far. With
    // a limit of 0.1, d = 1 and r = 3 give 0.1 and 4, while a box behind the eye with d = -10
    // gives 0.1 and then 1.1.
    if (minNearPlaneDistance > nearPlane) nearPlane = minNearPlaneDistance;
    if (nearPlane >= farPlane) farPlane = nearPlane + 1.0;

    if (m_projectionKind == PERSPECTIVE)
    {
        setPerspectiveProjection(m_fieldOfViewYDeg, nearPlane, farPlane);
    }
    else
    {
        setOrthographicProjection(m_nearPlaneHeight, nearPlane, farPlane);
    }
}

// Reads the planes off the rows of the matrix. A point is inside when its clip coordinates satisfy
// -w <= x <= w, and the same for y and z; the left bound x + w >= 0 is therefore row 3 plus row 0,
// and the right bound row 3 minus row 0. For the identity matrix the left plane is x + 1 >= 0.
Frustum Camera::computeViewFrustum(const Matrix4<double>& m)
{
    auto row = [&m](int k) { return Vector4<double>(m.rowCol(k, 0), m.rowCol(k, 1), m.rowCol(k, 2), m.rowCol(k, 3)); };
    auto sum = [](const Vector4<double>& a, const Vector4<double>& b, double sign) {
        return Plane(a.x() + sign * b.x(), a.y() + sign * b.y(), a.z() + sign * b.z(), a.w() + sign * b.w());
    };
    const Vector4<double> row0 = row(0), row1 = row(1), row2 = row(2), row3 = row(3);
    const Plane left = sum(row3, row0, 1.0);
    const Plane right = sum(row3, row0, -1.0);
    const Plane bottom = sum(row3, row1, 1.0);
    const Plane top = sum(row3, row1, -1.0);
    const Plane nearPlane = sum(row3, row2, 1.0);
    const Plane farPlane = sum(row3, row2, -1.0);

    Frustum frustum;
    // The planes are set together or not at all, so one invalid plane leaves the frustum as
    // constructed.
    if (left.isValid() && right.isValid() && top.isValid() && bottom.isValid() && nearPlane.isValid() &&
        farPlane.isValid())
    {
        frustum.setPlane(Frustum::BOTTOM, bottom);
        frustum.setPlane(Frustum::TOP, top);
        frustum.setPlane(Frustum::LEFT, left);
        frustum.setPlane(Frustum::RIGHT, right);
        frustum.setPlane(Frustum::FRONT, nearPlane);
        frustum.setPlane(Frustum::BACK, farPlane);
        return frustum;
    }

    Logger* logger = cameraLogger();
    if (logger->isErrorEnabled())
    {
        logger->error(String("Invalid modelViewMatrix, cannot compute View Frustum"), RVK_CODE_LOCATION);
    }
    return frustum;
}

void Camera::applyOpenGL(OpenGLContext* oglContext) const
{
    checkOpenGLErrors(oglContext, RVK_CODE_LOCATION);
    OpenGLFixedFunctions* glff = oglContext->functions()->fixedFunctions();
    // Without the fixed-function interface there are no matrix stacks to load.
    if (!glff) return;

    glff->matrixMode(GL_PROJECTION);
    glff->loadMatrixd(m_projectionMatrix.ptr());
    // The model-view stack is loaded last and so stays the current one for the caller.
    glff->matrixMode(GL_MODELVIEW);
    // glLoadMatrixd reads sixteen doubles column by column, the layout ptr() has to deliver.
    glff->loadMatrixd(m_viewMatrix.ptr());
}

// ---------------------------------------------------------------------------------------------
// Window queries

bool Camera::unproject(const Vector3<double>& coord, Vector3<double>* out) const
{
    RVK_ASSERT(out);
    const double width = static_cast<double>(m_viewport->width());
    const double height = static_cast<double>(m_viewport->height());
    // An empty viewport holds no window point.
    if (width == 0.0 || height == 0.0) return false;

    Vector4<double> v((coord.x() - m_viewport->x()) / width, (coord.y() - m_viewport->y()) / height, coord.z(), 1.0);
    // From fractions of the viewport to the range -1 to 1. In an 800 by 600 viewport at the
    // origin, (400, 300, 0) becomes (0.5, 0.5, 0) and then (0, 0, -1), the middle of the near
    // plane; a window depth of 1 ends on the far plane.
    v = Vector4<double>(2.0 * v.x() - 1.0, 2.0 * v.y() - 1.0, 2.0 * v.z() - 1.0, 1.0);

    bool ok = false;
    const Matrix4<double> inverse = m_projectionViewMatrix.getInverted(&ok);
    if (!ok) return false;
    v = inverse * v;
    // Such a point lies at infinity and has no world position. On each failure out is left
    // untouched.
    if (v.w() == 0.0) return false;

    *out = Vector3<double>(v.x() / v.w(), v.y() / v.w(), v.z() / v.w());
    return true;
}

bool Camera::project(const Vector3<double>& point, Vector3<double>* out) const
{
    RVK_ASSERT(out);
    return GeometryUtils::project(m_projectionViewMatrix, Vector2<int>(m_viewport->x(), m_viewport->y()),
                                  Vector2<unsigned int>(m_viewport->width(), m_viewport->height()), point, out);
}

namespace {

// Window points at depth 0 and 1, unprojected in order; false at the first failure.
bool unprojectPoints(const Camera& camera, std::initializer_list<Vector3<double>> coords, Vector3<double>* out)
{
    for (const Vector3<double>& coord : coords)
    {
        // The array behind out must have room for as many points as coords lists; after a failure
        // the points before it have already been written.
        if (!camera.unproject(coord, out++)) return false;
    }
    return true;
}

Vector3<double> atDepth(const Vector2<double>& p, double depth)
{
    return Vector3<double>(p.x(), p.y(), depth);
}

// The order of the three points decides which side of the plane is positive, so it must not be
// rearranged without regard to the mask.
PartitionPlane requiredPlane(const Vector3<double>& p1, const Vector3<double>& p2, const Vector3<double>& p3,
                             unsigned int positionMask)
{
    return PartitionPlane(Plane::createFromPoints(p1, p2, p3), positionMask, true);
}

}  // namespace

ref<Ray> Camera::createPickRay(int x, int y) const
{
    Vector3<double> p[2];
    // The ray runs from the near plane to the far plane under the same pixel, which suits
    // perspective and parallel projections alike.
    if (!unprojectPoints(*this, {Vector3<double>(x, y, 0), Vector3<double>(x, y, 1)}, p)) return nullptr;

    ref<Ray> ray = new Ray;
    ray->setOrigin(p[0]);
    ray->setDirection((p[1] - p[0]).getNormalized());

    RayPixelSizeInfo info;
    info.isPerspective = m_projectionKind == PERSPECTIVE;
    // The viewport height cannot be zero here, as unproject() has already refused an empty
    // viewport. The size holds at the distance given next, the near plane.
    info.unitsPerPixel = m_nearPlaneHeight / static_cast<double>(m_viewport->height());
    info.referenceDistance = m_nearPlane;
    info.viewDirection = direction().getNormalized();
    info.pointAndLineSizeInPixels = 5.0;
    ray->setPixelSizeInfo(info);
    return ray;
}

ref<Plane> Camera::createPlaneThroughWindowLine(const Vector2<int>& p1, const Vector2<int>& p2) const
{
    Vector3<double> p[3];
    // Two points on the near plane and a third behind the second one span the plane that appears
    // as this line in the window. If p1 equals p2 the points are collinear, and the result is
    // null.
    if (!unprojectPoints(*this, {Vector3<double>(p1.x(), p1.y(), 0), Vector3<double>(p2.x(), p2.y(), 0),
                                 Vector3<double>(p2.x(), p2.y(), 1)},
                         p))
    {
        return nullptr;
    }
    ref<Plane> plane = new Plane;
    if (!plane->setFromPoints(p[0], p[1], p[2])) return nullptr;
    return plane;
}

ref<Partitioner> Camera::createWindowRectPartitioner(int x, int y, unsigned int width, unsigned int height,
                                                     unsigned int positionMask) const
{
    // The far corner in double, so a rectangle left of or below the window origin stays whole.
    const double x0 = x, y0 = y;
    // With x = -40 and width 30 the far edge is -10; a sum in 32-bit unsigned arithmetic would
    // wrap to 4294967286.
    const double x1 = x0 + static_cast<double>(width), y1 = y0 + static_cast<double>(height);
    // Four near and three far corners are enough for the six planes, so the far corner behind N3
    // is not computed.
    enum { N0, N1, N2, N3, F0, F1, F2 };
    Vector3<double> p[7];
    if (!unprojectPoints(*this,
                         {Vector3<double>(x0, y0, 0), Vector3<double>(x1, y0, 0), Vector3<double>(x1, y1, 0),
                          Vector3<double>(x0, y1, 0), Vector3<double>(x0, y0, 1), Vector3<double>(x1, y0, 1),
                          Vector3<double>(x1, y1, 1)},
                         p))
    {
        return nullptr;
    }

    ref<Partitioner> partitioner = new Partitioner;
    // By the right-hand rule the point orders here make all six normals face into the volume.
    partitioner->addPlane(requiredPlane(p[N3], p[N0], p[F0], positionMask));  // left
    partitioner->addPlane(requiredPlane(p[N1], p[N2], p[F2], positionMask));  // right
    partitioner->addPlane(requiredPlane(p[N2], p[N3], p[F2], positionMask));  // top
    partitioner->addPlane(requiredPlane(p[N0], p[N1], p[F0], positionMask));  // bottom
    partitioner->addPlane(requiredPlane(p[N1], p[N0], p[N2], positionMask));  // near
    partitioner->addPlane(requiredPlane(p[F2], p[F0], p[F1], positionMask));  // far
    return partitioner;
}

// Cuts the polygon into triangles and turns each into a five-sided volume reaching from the near
// to the far plane. With edgePartitioners given, each polygon edge also gets a partitioner. What
// was appended before a failure stays in the collections.
bool Camera::createWindowPolygonPartitioners(const ValueArray<Vector2<double>>& polygon,
                                             Collection<Partitioner>* trianglePartitioners,
                                             Collection<Partitioner>* edgePartitioners) const
{
    std::vector<Vector2<double>> triangles;
    if (!PolygonTriangulator(polygon).triangulate(&triangles)) return false;

    const unsigned int onOrPositive = PartitionPlane::POSITIVE | PartitionPlane::ON;
    for (size_t t = 0; t + 2 < triangles.size(); t += 3)
    {
        const Vector2<double>& a = triangles[t];
        const Vector2<double>& b = triangles[t + 1];
        const Vector2<double>& c = triangles[t + 2];
        enum { NA, NB, NC, FA, FB, FC };
        Vector3<double> p[6];
        if (!unprojectPoints(*this, {atDepth(a, 0), atDepth(b, 0), atDepth(c, 0), atDepth(a, 1), atDepth(b, 1), atDepth(c, 1)},
                             p))
        {
            return false;
        }
        ref<Partitioner> partitioner = new Partitioner;
        // The normals of the sides and of the two caps face inwards for a triangle that runs
        // counterclockwise in the window.
        partitioner->addPlane(requiredPlane(p[NA], p[NB], p[FB], onOrPositive));
        partitioner->addPlane(requiredPlane(p[NB], p[NC], p[FC], onOrPositive));
        partitioner->addPlane(requiredPlane(p[NC], p[NA], p[FA], onOrPositive));
        partitioner->addPlane(requiredPlane(p[NB], p[NA], p[NC], onOrPositive));
        partitioner->addPlane(requiredPlane(p[FC], p[FA], p[FB], onOrPositive));
        trianglePartitioners->push_back(partitioner.p());
    }

    if (!edgePartitioners) return true;

    const size_t count = polygon.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Vector2<double> from = polygon.val(i);
        // The last point connects back to the first, so the polygon is closed without repeating a
        // point.
        const Vector2<double> to = polygon.val(i + 1 < count ? i + 1 : 0);
        enum { A, B, C, D };
        Vector3<double> p[4];
        if (!unprojectPoints(*this, {atDepth(from, 0), atDepth(to, 0), atDepth(from, 1), atDepth(to, 1)}, p)) return false;

        ref<Partitioner> partitioner = new Partitioner;
        // The plane seen edge-on as the polygon's edge, with the mask asking for what lies on it.
        partitioner->addPlane(requiredPlane(p[B], p[A], p[C], PartitionPlane::ON));
        // The third point is offset along the normal of the edge plane, which makes this plane
        // perpendicular to it, through the line of sight at A and facing B. The next one stands at
        // B and faces A, so together they limit the strip to the edge's length; depth is not
        // limited.
        partitioner->addPlane(requiredPlane(p[A], p[C], p[A] + (p[A] - p[C]).cross(p[B] - p[A]), onOrPositive));
        partitioner->addPlane(requiredPlane(p[B], p[D], p[B] + (p[B] - p[D]).cross(p[A] - p[B]), onOrPositive));
        edgePartitioners->push_back(partitioner.p());
    }
    return true;
}

double Camera::projectedBoxPixelArea(const BoundingBox& box) const
{
    Vector3<double> corners[8];
    box.cornerVertices(corners);
    BoundingBox windowBox;
    for (const Vector3<double>& corner : corners)
    {
        Vector3<double> windowPoint;
        // Corners that cannot be projected are left out, and the area is that of the rectangle
        // around the others, not clipped to the viewport.
        if (project(corner, &windowPoint)) windowBox.add(windowPoint);
    }
    // No corner in front of the eye plane: nothing covers the window.
    if (!windowBox.isValid()) return 0.0;
    const Vector3<double> extent = windowBox.extent();
    return extent.x() * extent.y();
}

double Camera::projectedSpherePixelArea(const Vector3<double>& center, double radius) const
{
    if (!(m_nearPlanePixelHeight > 0.0)) return 0.0;
    const double d = (position() - center).length();
    if (!(d > 0.0)) return DBL_MAX;
    // Similar triangles scale the radius to the near plane, and the pixel height turns it into
    // pixels: near 0.1, radius 5 and distance 50 give 0.01, at 0.001 per pixel a radius of 10 and
    // an area of about 314.
    const double r = (m_nearPlane * radius / d) / m_nearPlanePixelHeight;
    return Math::PI * r * r;
}

double Camera::distanceForPixelExtent(double objectExtent, double objectExtentPixels) const
{
    RVK_ASSERT(objectExtentPixels > 0);
    if (!(m_nearPlanePixelHeight > 0.0)) return 0.0;
    // The same relation solved for the distance: an extent of 10 with near 0.1 and 0.001 per pixel
    // covers 20 pixels at 10 * 0.1 / (0.001 * 20) = 50.
    return objectExtent * m_nearPlane / (m_nearPlanePixelHeight * objectExtentPixels);
}

bool Camera::appearsSmallerThan(const BoundingBox& box, double pixelSize) const
{
    const double r = box.radius();
    const double d = distanceForPixelExtent(2.0 * r, pixelSize);
    // Adding r demands that even the nearest point of the bounding sphere is farther than d: with
    // r = 5 and d = 50 the eye must be more than 55 from the centre. Comparing squares avoids the
    // root.
    return (position() - box.center()).lengthSquared() > (d + r) * (d + r);
}

}  // namespace rvk
