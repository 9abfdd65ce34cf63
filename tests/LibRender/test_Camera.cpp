/*
 * Checks the camera's matrices, derived sizes, framing, picking and partitioners, and the
 * viewport's values and OpenGL calls, mostly against numbers worked out by hand. The camera tests
 * and the first viewport test are plain arithmetic and run without an OpenGL context; the fixtures
 * at the end set driver state, apply a viewport or camera, and read pixels and state back. Each
 * test makes its own objects, but steps within a test build on one another: a projection or
 * viewport set early feeds the later expectations. Window coordinates have their origin at the
 * lower left, and depth runs from 0 at the near plane to 1 at the far plane.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "GlTestSupport.h"
#include "LogRecorder.h"
#include "rvkArray.h"
#include "rvkBoundingBox.h"
#include "rvkCamera.h"
#include "rvkMatrixState.h"
#include "rvkPartitioner.h"
#include "rvkPlane.h"
#include "rvkRay.h"
#include "rvkViewport.h"

using namespace rvk;

namespace {

// Compares by component with an absolute tolerance, so a failure names the axis that is off. The
// text in what tells apart the cases of a loop.
void expectNear(const Vec3d& expected, const Vec3d& actual, double tolerance, const char* what = "")
{
    EXPECT_NEAR(expected.x(), actual.x(), tolerance) << what;
    EXPECT_NEAR(expected.y(), actual.y(), tolerance) << what;
    EXPECT_NEAR(expected.z(), actual.z(), tolerance) << what;
}

// Grows an empty box by two points. Passing the same point twice gives a box of no extent, which
// several tests use as the degenerate case.
BoundingBox box(const Vec3d& min, const Vec3d& max)
{
    BoundingBox b;
    b.add(min);
    b.add(max);
    return b;
}

// Catches infinities and NaN alike, the traces a division by a zero width or height would leave in
// a matrix.
bool allFinite(const Mat4d& m)
{
    for (int i = 0; i < 16; ++i)
    {
        if (!std::isfinite(m.ptr()[i])) return false;
    }
    return true;
}

// Height of the near plane for the default camera: near distance 0.05 and a field of view of 40°,
// so a half angle of 20°.
const double NEAR_PLANE_HEIGHT = 0.03639702342662023;  // 2 · 0.05 · tan(20°)
// 1 / tan(20°), the vertical scale of the default perspective matrix. It is also the distance at
// which a half height of 1 exactly fills the view.
const double COT_20 = 2.7474774194546225;

}  // namespace

TEST(Camera, NewCameraAndViewport)
{
    ref<Camera> camera = new Camera;
    EXPECT_EQ(Camera::PERSPECTIVE, camera->projection());
    EXPECT_EQ(40.0, camera->fieldOfViewYDeg());
    EXPECT_EQ(0.05, camera->nearPlane());
    EXPECT_EQ(10000.0, camera->farPlane());
    EXPECT_DOUBLE_EQ(NEAR_PLANE_HEIGHT, camera->nearPlaneHeight());
    // The viewport is still 0 by 0, so there is no pixel to measure. The height per pixel is 0
    // instead of a division by zero, and the aspect ratio falls back to 1.
    EXPECT_EQ(0.0, camera->nearPlanePixelHeight());
    EXPECT_EQ(1.0, camera->aspectRatio());
    EXPECT_DOUBLE_EQ(COT_20, camera->projectionMatrix().rowCol(0, 0));
    EXPECT_DOUBLE_EQ(COT_20, camera->projectionMatrix().rowCol(1, 1));
    EXPECT_EQ(-1.0, camera->projectionMatrix().rowCol(3, 2));
    EXPECT_EQ(0.0, camera->projectionMatrix().rowCol(3, 3));
    EXPECT_EQ(Vec3d(0, 0, 0), camera->position());
    EXPECT_EQ(Vec3d(0, 0, -1), camera->direction());
    EXPECT_EQ(Vec3d(0, 1, 0), camera->up());
    EXPECT_EQ(Vec3d(1, 0, 0), camera->right());

    camera->setViewport(0, 0, 800, 600);
    // Widening the viewport to 4:3 shrinks the horizontal scale and leaves the vertical one, since
    // the field of view is an angle in y.
    EXPECT_DOUBLE_EQ(COT_20 / (800.0 / 600.0), camera->projectionMatrix().rowCol(0, 0));
    EXPECT_DOUBLE_EQ(NEAR_PLANE_HEIGHT / 600.0, camera->nearPlanePixelHeight());

    const MatrixState state(*camera);
    EXPECT_EQ(2.7474775f, state.projectionMatrix().rowCol(1, 1));
    // The pixel height at the near plane scaled to distance 1: 0.036397 / 600 / 0.05 is about
    // 0.0012132.
    EXPECT_FLOAT_EQ(0.0012132340f, state.pixelHeightAtUnitDistance());
    EXPECT_EQ(600u, state.viewportSize().y());

    // Changes through the viewport itself wait for the next refresh.
    camera->viewport()->set(0, 0, 100, 100);
    EXPECT_DOUBLE_EQ(NEAR_PLANE_HEIGHT / 600.0, camera->nearPlanePixelHeight());
    camera->setViewMatrix(Mat4d());
    // Setting the view matrix recomputes the derived values, and now the viewport's height of 100
    // is picked up.
    EXPECT_DOUBLE_EQ(NEAR_PLANE_HEIGHT / 100.0, camera->nearPlanePixelHeight());
}

TEST(Camera, LookAtPlacementAndExtraction)
{
    ref<Camera> camera = new Camera;
    // The up vector has length 2 on purpose: the axes must come out with unit length. The right
    // axis is direction × up, (-1, 0, 0) × (0, 0, 1) = (0, 1, 0).
    camera->setFromLookAt(Vec3d(3, 0, 0), Vec3d(0, 0, 0), Vec3d(0, 0, 2));
    expectNear(Vec3d(3, 0, 0), camera->position(), 1e-15);
    expectNear(Vec3d(-1, 0, 0), camera->direction(), 1e-15);
    expectNear(Vec3d(0, 0, 1), camera->up(), 1e-15);
    expectNear(Vec3d(0, 1, 0), camera->right(), 1e-15);

    Vec3d eye, center, up;
    camera->extractLookAt(&eye, &center, &up);
    expectNear(Vec3d(3, 0, 0), eye, 1e-15);
    expectNear(Vec3d(2, 0, 0), center, 1e-15);  // one unit in front
    expectNear(Vec3d(0, 0, 1), up, 1e-15);
    // Each output may be null and is then skipped, so a caller can ask for just the part it needs.
    camera->extractLookAt(nullptr, nullptr, nullptr);
    camera->extractLookAt(nullptr, &center, nullptr);
    expectNear(Vec3d(2, 0, 0), center, 1e-15);

    // The view matrix takes the eye to the origin and the target onto -z.
    Vec3d target(0, 0, 0);
    target.transformPoint(camera->viewMatrix());
    // The target is 3 units from the eye, so it lands at z = -3.
    expectNear(Vec3d(0, 0, -3), target, 1e-15);

    LogRecorder log("tov.rvk");
    // The up vector is parallel to the view direction, so their cross product is zero and no right
    // axis exists. The view matrix becomes zero, and two messages are logged in this order.
    camera->setFromLookAt(Vec3d(0, 0, 5), Vec3d(0, 0, 0), Vec3d(0, 0, 1));
    // The zero view matrix leaves no frustum either.
    EXPECT_EQ((std::vector<std::string>{"Not able to invert view matrix. Illegal eye, center or up vector",
                                        "Invalid modelViewMatrix, cannot compute View Frustum"}),
              log.messages());
    EXPECT_TRUE(camera->viewMatrix().isZero());
}

TEST(Camera, ProjectionBuilders)
{
    // A symmetric frustum is the perspective matrix of its angle.
    const double n = 0.5, f = 40, aspect = 1.5, fov = 1.1;
    // Half the near plane's height and width for the given angle. A frustum with these limits is
    // symmetric and must match the perspective matrix entry by entry.
    const double t = n * std::tan(fov / 2), r = t * aspect;
    const Mat4d frustum = Camera::makeFrustumMatrix(-r, r, -t, t, n, f);
    const Mat4d perspective = Camera::makePerspectiveMatrix(fov, aspect, n, f);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(perspective.ptr()[i], frustum.ptr()[i], 1e-14) << i;
    // An off-centre frustum: left -1 and right 2 give the scale 2n / (r - l) = 1 / 3.
    EXPECT_EQ(2 * n / 3.0, Camera::makeFrustumMatrix(-1, 2, -1, 1, n, f).rowCol(0, 0));
    // The shift (r + l) / (r - l) = (2 - 1) / 3 sits in the third column, where it is multiplied
    // by the eye depth.
    EXPECT_EQ(1 / 3.0, Camera::makeFrustumMatrix(-1, 2, -1, 1, n, f).rowCol(0, 2));

    const Mat4d ortho = Camera::makeOrthographicMatrix(-1, 3, 0, 2, 1, 11);
    // The constructor takes its values row by row. With x from -1 to 3 the scale is 2 / 4 = 0.5
    // and the shift -(3 - 1) / 4 = -0.5; with z from 1 to 11 they are -2 / 10 = -0.2 and -12 / 10
    // = -1.2.
    EXPECT_EQ(Mat4d(0.5, 0, 0, -0.5, 0, 1, 0, -1, 0, 0, -0.2, -1.2, 0, 0, 0, 1), ortho);

    const struct
    {
        const char* what;
        Mat4d matrix;
    } degenerate[] = {
        {"perspective, near = far", Camera::makePerspectiveMatrix(1, 1, 2, 2)},
        {"perspective, zero angle", Camera::makePerspectiveMatrix(0, 1, 1, 2)},
        {"perspective, zero aspect", Camera::makePerspectiveMatrix(1, 0, 1, 2)},
        {"frustum, near 0", Camera::makeFrustumMatrix(-1, 1, -1, 1, 0, 2)},
        {"frustum, left = right", Camera::makeFrustumMatrix(1, 1, -1, 1, 1, 2)},
        {"frustum, bottom = top", Camera::makeFrustumMatrix(-1, 1, 1, 1, 1, 2)},
        {"orthographic, left = right", Camera::makeOrthographicMatrix(1, 1, 0, 1, -1, 1)},
        {"orthographic, bottom = top", Camera::makeOrthographicMatrix(0, 1, 0, 0, -1, 1)},
        {"orthographic, near = far", Camera::makeOrthographicMatrix(0, 1, 0, 1, 1, 1)},
    };
    // Each of these would divide by zero or give a volume without depth. The builders answer with
    // the zero matrix, which a caller can detect with isZero().
    for (const auto& d : degenerate) EXPECT_TRUE(d.matrix.isZero()) << d.what;

    // The camera looks along -z, so its axes match the world's and the rotation part is the
    // identity. The eye fills the last column, and neither the distance of 7 nor the up length of
    // 5 leaves a trace.
    const Mat4d eyeToWorld = Camera::makeEyeToWorldMatrix(Vec3d(1, 2, 3), Vec3d(1, 2, -4), Vec3d(0, 5, 0));
    EXPECT_EQ(Mat4d(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1), eyeToWorld);
}

TEST(Camera, OrthographicProjections)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 400, 500);
    // A height of 10 at an aspect ratio of 400 / 500 = 0.8 gives a width of 8, hence the scales 2
    // / 8 and 2 / 10 below.
    camera->setOrthographicProjection(10, 1, 100);
    EXPECT_EQ(Camera::ORTHOGRAPHIC, camera->projection());
    // A parallel projection has no opening angle; DBL_MAX stands in for it.
    EXPECT_EQ(DBL_MAX, camera->fieldOfViewYDeg());
    EXPECT_EQ(10.0, camera->nearPlaneHeight());
    EXPECT_DOUBLE_EQ(0.25, camera->projectionMatrix().rowCol(0, 0));  // 8 wide
    EXPECT_DOUBLE_EQ(0.2, camera->projectionMatrix().rowCol(1, 1));
    EXPECT_DOUBLE_EQ(10.0 / 500.0, camera->nearPlanePixelHeight());
    // In a parallel projection a pixel covers the same height at every distance: 10 / 500 = 0.02,
    // with no division by the near distance.
    EXPECT_FLOAT_EQ(0.02f, MatrixState(*camera).pixelHeightAtUnitDistance());

    // A new viewport keeps the height and follows the aspect ratio.
    camera->setViewport(0, 0, 1000, 500);
    // The aspect ratio is now 2, so the width becomes 20 and the scale 2 / 20.
    EXPECT_DOUBLE_EQ(0.1, camera->projectionMatrix().rowCol(0, 0));
    EXPECT_EQ(1.0, camera->nearPlane());

    // The two corners give x from -2 to 6 and y from 1 to 5, so the height is 5 - 1 = 4 and the
    // volume is not centred on the view axis.
    camera->setOrthographicProjectionRect(Vec2d(-2, 1), Vec2d(6, 5), 0.5, 2.5);
    EXPECT_EQ(4.0, camera->nearPlaneHeight());
    EXPECT_EQ(Camera::makeOrthographicMatrix(-2, 6, 1, 5, 0.5, 2.5), camera->projectionMatrix());

    camera->setUnitOrthographicProjection();
    EXPECT_EQ(1.0, camera->nearPlaneHeight());
    EXPECT_EQ(-1.0, camera->nearPlane());
    EXPECT_EQ(1.0, camera->farPlane());
    EXPECT_EQ(Camera::makeOrthographicMatrix(0, 1, 0, 1, -1, 1), camera->projectionMatrix());

    camera->setViewport(0, 0, 200, 100);
    // One world unit becomes one pixel, with the origin in the lower left corner of the viewport.
    camera->setPixelOrthographicProjection();
    EXPECT_EQ(100.0, camera->nearPlaneHeight());
    EXPECT_EQ(Camera::makeOrthographicMatrix(0, 200, 0, 100, -1, 1), camera->projectionMatrix());

    // An empty viewport counts as one pixel instead of collapsing the volume.
    camera->setViewport(0, 0, 0, 0);
    camera->setPixelOrthographicProjection();
    EXPECT_EQ(1.0, camera->nearPlaneHeight());
    EXPECT_TRUE(allFinite(camera->projectionMatrix()));
    EXPECT_EQ(Camera::makeOrthographicMatrix(0, 1, 0, 1, -1, 1), camera->projectionMatrix());
}

TEST(Camera, PreconditionsAssert)
{
    // The limits are exclusive: 0° and 180° are refused, and so is a far plane equal to the near
    // plane. The expected strings are the asserted conditions themselves, so rewording a condition
    // in the camera breaks this test.
    ref<Camera> camera = new Camera;
    Vec3d out;
    EXPECT_RVK_ASSERT(camera->setPerspectiveProjection(0, 0.1, 1), "fieldOfViewYDeg > 0 && fieldOfViewYDeg < 180");
    EXPECT_RVK_ASSERT(camera->setPerspectiveProjection(180, 0.1, 1), "fieldOfViewYDeg > 0 && fieldOfViewYDeg < 180");
    EXPECT_RVK_ASSERT(camera->setPerspectiveProjection(40, 0, 1), "nearPlane > 0");
    EXPECT_RVK_ASSERT(camera->setPerspectiveProjection(40, 1, 1), "farPlane > nearPlane");
    EXPECT_RVK_ASSERT(camera->setOrthographicProjection(0, 1, 2), "height > 0");
    EXPECT_RVK_ASSERT(camera->fitNearFarToBoundingBox(box(Vec3d(0, 0, 0), Vec3d(1, 1, 1)), 0), "minNearPlaneDistance > 0");
    EXPECT_RVK_ASSERT(camera->distanceForPixelExtent(1, 0), "objectExtentPixels > 0");
    EXPECT_RVK_ASSERT(camera->appearsSmallerThan(box(Vec3d(0, 0, 0), Vec3d(1, 1, 1)), -1), "objectExtentPixels > 0");
    EXPECT_RVK_ASSERT(camera->unproject(out, nullptr), "out");
    EXPECT_RVK_ASSERT(camera->project(out, nullptr), "out");
    // A failed assertion leaves the camera as it was.
    EXPECT_EQ(40.0, camera->fieldOfViewYDeg());
    EXPECT_EQ(Camera::PERSPECTIVE, camera->projection());
}

TEST(Camera, FitNearFarToBoundingBox)
{
    struct Case
    {
        // Near and far come from the distance to the box's centre, less and plus its radius, and
        // are then kept at or beyond minNear and apart from each other.
        const char* what;
        BoundingBox box;
        double minNear;
        double expectedNear;
        double expectedFar;
    };
    const double r3 = std::sqrt(3.0);
    // The single point gets a range one unit deep around distance 5, 4.5 to 5.5. A box behind the
    // eye falls back to minNear with far one unit beyond it. The cube has radius √3, half its
    // diagonal. With the eye at the cube's centre, near would be -√3 and is raised to 0.25.
    const Case cases[] = {
        {"radius 0, 5 in front", box(Vec3d(0, 0, -5), Vec3d(0, 0, -5)), 0.01, 4.5, 5.5},
        {"radius 1, 3 behind", box(Vec3d(0, 0, 3 - 1 / r3), Vec3d(0, 0, 3 + 1 / r3)), 0.1, 0.1, 1.1},
        {"unit cube 10 in front", box(Vec3d(-1, -1, -11), Vec3d(1, 1, -9)), 0.01, 10 - r3, 10 + r3},
        {"eye inside", box(Vec3d(-1, -1, -1), Vec3d(1, 1, 1)), 0.25, 0.25, r3},
    };
    for (const Case& c : cases)
    {
        ref<Camera> camera = new Camera;
        camera->fitNearFarToBoundingBox(c.box, c.minNear);
        // Fitting may move the two planes and nothing else: the kind of projection and the angle
        // stay.
        EXPECT_EQ(Camera::PERSPECTIVE, camera->projection()) << c.what;
        EXPECT_NEAR(c.expectedNear, camera->nearPlane(), 1e-12) << c.what;
        EXPECT_NEAR(c.expectedFar, camera->farPlane(), 1e-12) << c.what;
        EXPECT_EQ(40.0, camera->fieldOfViewYDeg()) << c.what;
    }

    ref<Camera> ortho = new Camera;
    ortho->setOrthographicProjection(6, 1, 2);
    ortho->fitNearFarToBoundingBox(box(Vec3d(0, 0, -5), Vec3d(0, 0, -5)), 0.01);
    EXPECT_EQ(Camera::ORTHOGRAPHIC, ortho->projection());
    // The orthographic camera keeps its height of 6 and gets the same near distance as the
    // perspective one for this point.
    EXPECT_EQ(6.0, ortho->nearPlaneHeight());
    EXPECT_EQ(4.5, ortho->nearPlane());

    // An explicit projection is left as given.
    ref<Camera> explicitCamera = new Camera;
    const Mat4d projection = Camera::makePerspectiveMatrix(0.5, 2, 3, 30);
    explicitCamera->setProjectionMatrix(projection);
    explicitCamera->fitNearFarToBoundingBox(box(Vec3d(0, 0, -5), Vec3d(0, 0, -5)), 0.01);
    EXPECT_EQ(Camera::EXPLICIT_MATRIX, explicitCamera->projection());
    EXPECT_EQ(projection, explicitCamera->projectionMatrix());
}

TEST(Camera, ExplicitProjectionRefreshesDerivedValues)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 100, 100);
    const Mat4d projection = Camera::makeOrthographicMatrix(-4, 4, -4, 4, 1, 9);
    camera->setProjectionMatrix(projection);
    EXPECT_EQ(Camera::EXPLICIT_MATRIX, camera->projection());
    // The frustum is taken from projection times view, so its planes are in world space and can be
    // tested against world points directly.
    EXPECT_TRUE(camera->viewFrustum() == Camera::computeViewFrustum(projection * camera->viewMatrix()));

    // Picking and unprojection see the new projection at once.
    Vec3d corner;
    // Window corner (100, 100) at depth 0 is the upper right corner of the near plane: x and y at
    // their limit of 4, and z at -1 because the near distance is 1.
    ASSERT_TRUE(camera->unproject(Vec3d(100, 100, 0), &corner));
    expectNear(Vec3d(4, 4, -1), corner, 1e-12);

    // The stored values stay; a new viewport refreshes the pixel height.
    EXPECT_EQ(40.0, camera->fieldOfViewYDeg());
    camera->setViewport(0, 0, 50, 50);
    EXPECT_EQ(projection, camera->projectionMatrix());
    // The pixel height still rests on the near plane height of the earlier perspective, not on the
    // explicit matrix; only the division by the new 50 pixels is fresh.
    EXPECT_DOUBLE_EQ(NEAR_PLANE_HEIGHT / 50.0, camera->nearPlanePixelHeight());
}

TEST(Camera, ViewFrustum)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 100, 100);
    // The eye stands 10 units from the origin. There the half extent of the view is 10 · tan(20°),
    // about 3.64, so x = 3 is inside and x = 5 outside. The point at z = -10000 is 10010 away,
    // past the far plane at 10000.
    camera->setFromLookAt(Vec3d(0, 0, 10), Vec3d(0, 0, 0), Vec3d(0, 1, 0));
    const Frustum frustum = camera->viewFrustum();
    EXPECT_FALSE(frustum.isOutside(Vec3d(0, 0, 0)));
    EXPECT_TRUE(frustum.isOutside(Vec3d(0, 0, 11)));       // behind the eye
    EXPECT_TRUE(frustum.isOutside(Vec3d(0, 0, -10000)));   // beyond the far plane
    EXPECT_TRUE(frustum.isOutside(Vec3d(5, 0, 0)));        // beyond the 20° half angle
    EXPECT_FALSE(frustum.isOutside(Vec3d(3, 0, 0)));

    // Planes by side, from the rows of the matrix.
    const Mat4d m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    // Each plane is the last row plus or minus another row, without normalising. Left is row 4 +
    // row 1, (13 + 1, 14 + 2, 15 + 3, 16 + 4), and right is row 4 - row 1, 12 in every place.
    // Bottom and top use row 2, front and back row 3.
    const Frustum f = Camera::computeViewFrustum(m);
    EXPECT_EQ(Plane(14, 16, 18, 20), f.plane(Frustum::LEFT));
    EXPECT_EQ(Plane(12, 12, 12, 12), f.plane(Frustum::RIGHT));
    EXPECT_EQ(Plane(18, 20, 22, 24), f.plane(Frustum::BOTTOM));
    EXPECT_EQ(Plane(8, 8, 8, 8), f.plane(Frustum::TOP));
    EXPECT_EQ(Plane(22, 24, 26, 28), f.plane(Frustum::FRONT));
    EXPECT_EQ(Plane(4, 4, 4, 4), f.plane(Frustum::BACK));

    LogRecorder log("tov.rvk");
    // A zero matrix gives a default frustum and a message instead of planes without a normal.
    const Frustum empty = Camera::computeViewFrustum(Mat4d::ZERO);
    EXPECT_TRUE(empty == Frustum());
    EXPECT_EQ(std::vector<std::string>{"Invalid modelViewMatrix, cannot compute View Frustum"}, log.messages());
}

TEST(Camera, Framing)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 100, 100);
    const BoundingBox cube = box(Vec3d(-1, -1, -1), Vec3d(1, 1, 1));
    // The direction has length 2 and must not scale the distance. The cube's front face has a half
    // height of 1 and fills the view from COT_20 away; that face lies 1 in front of the centre, so
    // the eye is at COT_20 + 1.
    camera->frameBoundingBox(cube, Vec3d(0, 0, -2), Vec3d(0, 1, 0), 1.0);
    expectNear(Vec3d(0, 0, COT_20 + 1), camera->position(), 1e-14);
    expectNear(Vec3d(0, 0, -1), camera->direction(), 1e-15);
    EXPECT_EQ(Camera::PERSPECTIVE, camera->projection());

    // Half the coverage doubles the distance; a wide viewport frames by the height.
    const Vec3d half = Camera::computeFramingEyePosition(cube, Vec3d(0, 0, -1), Vec3d(0, 1, 0), 0.5, 40, 2.0);
    expectNear(Vec3d(0, 0, 2 * (COT_20 + 1)), half, 1e-13);
    // A box of one point has no extent: the eye goes one unit back.
    const BoundingBox point = box(Vec3d(1, 2, 3), Vec3d(1, 2, 3));
    expectNear(Vec3d(1, 2, 4), Camera::computeFramingEyePosition(point, Vec3d(0, 0, -3), Vec3d(0, 1, 0), 1, 40, 1), 1e-15);

    // The eye stands 10 from the centre (2, 1, 1), so at z = 11, whatever the size of the box; in
    // a parallel view the size is set by the height alone.
    camera->frameBoundingBoxOrthographic(box(Vec3d(0, 0, 0), Vec3d(4, 2, 2)), 10, Vec3d(0, 0, -1), Vec3d(0, 1, 0), 1.0);
    EXPECT_EQ(Camera::ORTHOGRAPHIC, camera->projection());
    EXPECT_DOUBLE_EQ(4.0, camera->nearPlaneHeight());  // the width decides at aspect 1
    expectNear(Vec3d(2, 1, 11), camera->position(), 1e-14);
    // The box is 3 high and should cover half the view, so the height is 3 / 0.5 = 6.
    camera->frameBoundingBoxOrthographic(box(Vec3d(0, 0, 0), Vec3d(1, 3, 2)), 10, Vec3d(0, 0, -1), Vec3d(0, 1, 0), 0.5);
    EXPECT_DOUBLE_EQ(6.0, camera->nearPlaneHeight());
    // Seen along z this box is a line without width or height. The view height falls back to 1,
    // and the eye sits 10 from the centre at z = 2.5.
    camera->frameBoundingBoxOrthographic(box(Vec3d(1, 2, 0), Vec3d(1, 2, 5)), 10, Vec3d(0, 0, -1), Vec3d(0, 1, 0), 1.0);
    EXPECT_EQ(1.0, camera->nearPlaneHeight());
    expectNear(Vec3d(1, 2, 12.5), camera->position(), 1e-14);
}

namespace {

// The framing eye of the oblique perpendicular view below, as it has always been computed.
const double OBLIQUE_X = -24.46976209920642;
// The box's centre is (60, 5, 20) and the view direction has no y part, so the eye keeps the
// centre's height. In x and z it stands back by the same amount, about 84.47.
const double OBLIQUE_Y = 5;
const double OBLIQUE_Z = 104.46976209920642;

// The window extent of the box's eight corners as the camera shows them: min x, max x, min y, max y.
std::vector<double> cornerExtent(const Camera& camera, const BoundingBox& boundingBox)
{
    Vec3d corners[8];
    boundingBox.cornerVertices(corners);
    // The limits start inverted, so the first corner replaces all four.
    std::vector<double> extent = {DBL_MAX, -DBL_MAX, DBL_MAX, -DBL_MAX};
    for (const Vec3d& corner : corners)
    {
        Vec3d window;
        // EXPECT is needed here, since the fatal ASSERT macros work only in functions returning
        // void.
        EXPECT_TRUE(camera.project(corner, &window));
        extent[0] = std::min(extent[0], window.x());
        extent[1] = std::max(extent[1], window.x());
        extent[2] = std::min(extent[2], window.y());
        extent[3] = std::max(extent[3], window.y());
    }
    return extent;
}

}  // namespace

// Perspective and orthographic framing, with the view perpendicular to up and tilted against it.
TEST(Camera, FramingKeepsEveryCornerInView)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 400, 300);
    const BoundingBox model = box(Vec3d(10, -20, 5), Vec3d(110, 30, 35));
    struct Case
    {
        const char* what;
        Vec3d dir;
        Vec3d up;
    };
    const Case cases[] = {
        {"perpendicular, along an axis", Vec3d(0, 0, -1), Vec3d(0, 1, 0)},
        {"perpendicular, oblique", Vec3d(1, 0, -1), Vec3d(0, 1, 0)},
        {"tilted down", Vec3d(0, -1, -1), Vec3d(0, 1, 0)},
        {"tilted up and across", Vec3d(-1, 0.5, -2), Vec3d(0, 1, 0)},
        {"tilted, up off an axis", Vec3d(1, -2, -1), Vec3d(0.2, 1, 0.3)},
    };
    for (bool orthographic : {false, true})
    {
        for (const Case& c : cases)
        {
            // The orthographic call takes the distance of the eye, 500, because it cannot follow
            // from the size; it is far enough to keep the whole box in front.
            if (orthographic)
                camera->frameBoundingBoxOrthographic(model, 500, c.dir, c.up, 1.0);
            else
                camera->frameBoundingBox(model, c.dir, c.up, 1.0);
            const std::vector<double> e = cornerExtent(*camera, model);
            const std::string what = std::string(c.what) + (orthographic ? ", orthographic" : ", perspective");
            const double tolerance = 1e-9;
            EXPECT_GE(e[0], -tolerance) << what;
            EXPECT_LE(e[1], 400 + tolerance) << what;
            EXPECT_GE(e[2], -tolerance) << what;
            EXPECT_LE(e[3], 300 + tolerance) << what;
            // Just large enough: one side of the view is touched.
            const double margin = std::min(std::min(e[0], 400 - e[1]), std::min(e[2], 300 - e[3]));
            EXPECT_NEAR(0.0, margin, 1e-6) << what;
            expectNear(c.dir.getNormalized(), camera->direction(), 1e-12, what.c_str());
        }
    }

    // Perpendicular to up, the eye is where it always was, to the last bit.
    const Vec3d oblique = Camera::computeFramingEyePosition(model, Vec3d(1, 0, -1), Vec3d(0, 1, 0), 1.0, 40, 4.0 / 3);
    EXPECT_EQ(OBLIQUE_X, oblique.x());
    EXPECT_EQ(OBLIQUE_Y, oblique.y());
    EXPECT_EQ(OBLIQUE_Z, oblique.z());
    // Tilted, half the coverage still doubles the distance.
    const Vec3d centre = model.center();
    const Vec3d full = Camera::computeFramingEyePosition(model, Vec3d(0, -1, -1), Vec3d(0, 1, 0), 1.0, 40, 4.0 / 3);
    const Vec3d half = Camera::computeFramingEyePosition(model, Vec3d(0, -1, -1), Vec3d(0, 1, 0), 0.5, 40, 4.0 / 3);
    // Compares offsets from the centre, since the distance, not the eye's coordinates, is what
    // doubles.
    expectNear((full - centre) * 2.0, half - centre, 1e-9);
}

TEST(Camera, UnprojectAndProject)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(10, 20, 300, 200);
    camera->setFromLookAt(Vec3d(4, 5, 6), Vec3d(0, 1, -2), Vec3d(0, 1, 0));
    // The last point lies outside the window at (-50, 400): the mapping is not clamped to the
    // viewport. The viewport's own offset of (10, 20) is part of the window coordinates.
    const Vec3d windowPoints[] = {Vec3d(10, 20, 0), Vec3d(160, 120, 0.5), Vec3d(309, 219, 0.999), Vec3d(-50, 400, 0.25)};
    for (const Vec3d& w : windowPoints)
    {
        Vec3d world, back;
        ASSERT_TRUE(camera->unproject(w, &world));
        ASSERT_TRUE(camera->project(world, &back));
        expectNear(w, back, 1e-6);
    }

    // The window centre at depth 0 lies on the near plane straight ahead.
    Vec3d centre;
    ASSERT_TRUE(camera->unproject(Vec3d(160, 120, 0), &centre));
    // The view direction is target minus eye, (-4, -4, -8), and the near plane is 0.05 along it.
    expectNear(Vec3d(4, 5, 6) + (Vec3d(-4, -4, -8).getNormalized() * 0.05), centre, 1e-12);

    // A point in the eye plane has no window point.
    Vec3d out(7, 7, 7);
    // The offset from the eye is (1, 0, -0.5), at a right angle to the view direction: -4 + 0 + 4
    // = 0. The perspective division would be by zero, so the call fails and leaves the output
    // untouched.
    EXPECT_FALSE(camera->project(Vec3d(5, 5, 5.5), &out));
    EXPECT_EQ(Vec3d(7, 7, 7), out);

    // A zero projection has no inverse, so there is no way back from the window to the world.
    camera->setProjectionMatrix(Mat4d::ZERO);
    EXPECT_FALSE(camera->unproject(Vec3d(160, 120, 0), &out));

    // An empty viewport holds no window point.
    ref<Camera> empty = new Camera;
    // A new camera's viewport is 0 by 0, and mapping a window position would divide by its size.
    EXPECT_FALSE(empty->unproject(Vec3d(0, 0, 0), &out));
    EXPECT_TRUE(empty->createPickRay(0, 0).isNull());
}

TEST(Camera, PickRay)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 100, 100);
    ref<Ray> ray = camera->createPickRay(50, 50);
    ASSERT_TRUE(ray.notNull());
    // The ray starts on the near plane rather than at the eye, so nothing between the two can be
    // hit.
    expectNear(Vec3d(0, 0, -0.05), ray->origin(), 1e-15);
    expectNear(Vec3d(0, 0, -1), ray->direction(), 1e-15);
    const RayPixelSizeInfo* info = ray->pixelSizeInfo();
    ASSERT_TRUE(info != nullptr);
    EXPECT_TRUE(info->isPerspective);
    // The pixel size is given at the near plane's distance, which lets a user of the ray scale it
    // to the distance of a hit in a perspective view.
    EXPECT_EQ(0.05, info->referenceDistance);
    EXPECT_EQ(5.0, info->pointAndLineSizeInPixels);
    EXPECT_DOUBLE_EQ(NEAR_PLANE_HEIGHT / 100.0, info->unitsPerPixel);
    EXPECT_EQ(Vec3d(0, 0, -1), info->viewDirection);

    // Off centre the ray leaves the eye through the pixel.
    ref<Ray> corner = camera->createPickRay(100, 100);
    ASSERT_TRUE(corner.notNull());
    const double h = NEAR_PLANE_HEIGHT / 2;
    // Window (100, 100) is the near plane's upper right corner, half its height up and, at aspect
    // ratio 1, as far to the right.
    expectNear(Vec3d(h, h, -0.05), corner->origin(), 1e-15);
    expectNear(Vec3d(h, h, -0.05).getNormalized(), corner->direction(), 1e-9);

    camera->setOrthographicProjection(20, 1, 50);
    // A height of 20 over 100 pixels is 0.2 units a pixel. The point lies 25 pixels right of the
    // centre, so the ray starts at x = 5, on the near plane at z = -1, and runs parallel to the
    // view.
    ref<Ray> ortho = camera->createPickRay(75, 50);
    ASSERT_TRUE(ortho.notNull());
    expectNear(Vec3d(5, 0, -1), ortho->origin(), 1e-12);
    expectNear(Vec3d(0, 0, -1), ortho->direction(), 1e-12);
    EXPECT_FALSE(ortho->pixelSizeInfo()->isPerspective);
    EXPECT_DOUBLE_EQ(0.2, ortho->pixelSizeInfo()->unitsPerPixel);
    EXPECT_EQ(1.0, ortho->pixelSizeInfo()->referenceDistance);

    // Everything built on unprojection returns null once the projection cannot be inverted, so
    // callers have to test the result.
    camera->setProjectionMatrix(Mat4d::ZERO);
    EXPECT_TRUE(camera->createPickRay(50, 50).isNull());
    EXPECT_TRUE(camera->createPlaneThroughWindowLine(Vector2<int>(0, 0), Vector2<int>(1, 1)).isNull());
    EXPECT_TRUE(camera->createWindowRectPartitioner(0, 0, 10, 10, 3).isNull());
}

TEST(Camera, PlaneThroughWindowLine)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 100, 100);
    // A vertical line through the window's centre spans the plane x = 0. Its positive side is to
    // the left when going from the first point to the second, so swapping the points flips the
    // normal.
    ref<Plane> plane = camera->createPlaneThroughWindowLine(Vector2<int>(50, 0), Vector2<int>(50, 100));
    ASSERT_TRUE(plane.notNull());
    const Vec3d normal = plane->normal().getNormalized();
    expectNear(Vec3d(-1, 0, 0), normal, 1e-12);  // (b − a) × (c − a)
    EXPECT_NEAR(0.0, plane->distance(Vec3d(0, 3, -7)), 1e-9);
    EXPECT_GT(plane->distance(Vec3d(-1, 0, -7)), 0.0);

    // Two equal points leave the plane's direction open, and null is returned.
    EXPECT_TRUE(camera->createPlaneThroughWindowLine(Vector2<int>(20, 20), Vector2<int>(20, 20)).isNull());
}

TEST(Camera, WindowRectPartitioner)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 100, 100);
    // Turns a window position and depth into a world point, so the probes can be written in the
    // pixels of the rectangle. EXPECT is used because the lambda returns a value.
    auto worldAt = [&](double x, double y, double depth) {
        Vec3d p;
        EXPECT_TRUE(camera->unproject(Vec3d(x, y, depth), &p));
        return p;
    };

    // The arguments are corner and size: the rectangle covers 25 to 75 in both directions. Points
    // exactly on a side are let in by ON.
    ref<Partitioner> rect = camera->createWindowRectPartitioner(25, 25, 50, 50, PartitionPlane::POSITIVE | PartitionPlane::ON);
    ASSERT_TRUE(rect.notNull());
    ASSERT_EQ(6u, rect->planeCount());
    for (size_t i = 0; i < 6; ++i)
    {
        // All six planes are required, so a point must pass each of them to be accepted.
        EXPECT_TRUE(rect->plane(i).isRequired());
        EXPECT_EQ(3u, rect->plane(i).positionMask());
    }
    const struct
    {
        double x, y, depth;
        bool inside;
    } probes[] = {
        {50, 50, 0.5, true}, {30, 70, 0.9, true}, {20, 50, 0.5, false}, {80, 50, 0.5, false},
        {50, 20, 0.5, false}, {50, 80, 0.5, false},
    };
    for (const auto& p : probes)
    {
        EXPECT_EQ(p.inside, rect->isPointAccepted(worldAt(p.x, p.y, p.depth))) << p.x << "," << p.y;
    }
    EXPECT_FALSE(rect->isPointAccepted(Vec3d(0, 0, -0.01)));   // before the near plane
    EXPECT_FALSE(rect->isPointAccepted(Vec3d(0, 0, -20000)));  // beyond the far plane

    // A rectangle left of the window origin ends left of it too.
    ref<Partitioner> left = camera->createWindowRectPartitioner(-10, 0, 5, 100, 3);
    ASSERT_TRUE(left.notNull());
    EXPECT_TRUE(left->isPointAccepted(worldAt(-7, 50, 0.5)));
    EXPECT_FALSE(left->isPointAccepted(worldAt(50, 50, 0.5)));
}

TEST(Camera, WindowPolygonPartitioners)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 100, 100);
    Collection<Partitioner> triangles, edges;

    Array<Vec2d> two(2);
    two[0] = Vec2d(0, 0);
    two[1] = Vec2d(10, 10);
    // Two points make no polygon: the call returns false and leaves both collections empty.
    EXPECT_FALSE(camera->createWindowPolygonPartitioners(two, &triangles, &edges));
    EXPECT_EQ(0u, triangles.size());
    EXPECT_EQ(0u, edges.size());

    Array<Vec2d> triangle(3);
    triangle[0] = Vec2d(20, 20);
    triangle[1] = Vec2d(80, 20);
    triangle[2] = Vec2d(50, 80);
    // The edge collection may be null when just the triangles are wanted.
    EXPECT_TRUE(camera->createWindowPolygonPartitioners(triangle, &triangles, nullptr));
    ASSERT_EQ(1u, triangles.size());
    ASSERT_EQ(5u, triangles[0]->planeCount());
    Vec3d inside, outside;
    ASSERT_TRUE(camera->unproject(Vec3d(50, 40, 0.5), &inside));
    // At y = 70 the left side of the triangle, from (20, 20) to (50, 80), is at x = 45, so x = 25
    // is outside.
    ASSERT_TRUE(camera->unproject(Vec3d(25, 70, 0.5), &outside));
    EXPECT_TRUE(triangles[0]->isPointAccepted(inside));
    EXPECT_FALSE(triangles[0]->isPointAccepted(outside));

    // Results are appended: the triangle from the first call is still there, so the count is 2. A
    // caller reusing a collection must clear it first.
    EXPECT_TRUE(camera->createWindowPolygonPartitioners(triangle, &triangles, &edges));
    EXPECT_EQ(2u, triangles.size());
    ASSERT_EQ(3u, edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
    {
        ASSERT_EQ(3u, edges[i]->planeCount());
        // The first plane is the wall through the edge and accepts fewer positions than the other
        // two, whose mask of 3 is POSITIVE and ON together.
        EXPECT_EQ(2u, edges[i]->plane(0).positionMask());
        EXPECT_EQ(3u, edges[i]->plane(1).positionMask());
        EXPECT_EQ(3u, edges[i]->plane(2).positionMask());
    }
    // The first edge's partitioner holds the points on the wall between its caps.
    Vec3d onEdge, pastEnd;
    // The first edge runs from (20, 20) to (80, 20). The point at x = 50 lies on it; the one at x
    // = 90 is on the same wall but past its end.
    ASSERT_TRUE(camera->unproject(Vec3d(50, 20, 0.5), &onEdge));
    ASSERT_TRUE(camera->unproject(Vec3d(90, 20, 0.5), &pastEnd));
    EXPECT_TRUE(edges[0]->isPointAccepted(onEdge));
    EXPECT_FALSE(edges[0]->isPointAccepted(pastEnd));
    EXPECT_FALSE(edges[0]->isPointAccepted(inside));
}

TEST(Camera, ProjectedSizes)
{
    ref<Camera> camera = new Camera;
    // Without a viewport the pixel height is 0, and both sizes come out as 0 instead of dividing
    // by it.
    EXPECT_EQ(0.0, camera->projectedSpherePixelArea(Vec3d(0, 0, -10), 1));
    EXPECT_EQ(0.0, camera->distanceForPixelExtent(1, 10));

    camera->setViewport(0, 0, 100, 100);
    const double pixel = NEAR_PLANE_HEIGHT / 100.0;
    // A radius of 1 at distance 10 shrinks to 0.05 / 10 = 0.005 on the near plane, about 13.7
    // pixels, which makes an area of about 593 pixels.
    const double r = (0.05 * 1 / 10) / pixel;
    EXPECT_DOUBLE_EQ(3.141592653589793 * r * r, camera->projectedSpherePixelArea(Vec3d(0, 0, -10), 1));
    // The sphere's centre is in the eye, where the distance is 0; the area counts as unlimited.
    EXPECT_EQ(DBL_MAX, camera->projectedSpherePixelArea(Vec3d(0, 0, 0), 1));
    EXPECT_DOUBLE_EQ(2 * 0.05 / (pixel * 20), camera->distanceForPixelExtent(2, 20));

    // A box of radius 1 appears 20 pixels wide at about 13.7 units.
    const BoundingBox unit = box(Vec3d(-1 / std::sqrt(3.0), -1 / std::sqrt(3.0), -1 / std::sqrt(3.0)),
                                 Vec3d(1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)));
    const double d = camera->distanceForPixelExtent(2, 20);
    BoundingBox nearer = unit, farther = unit;
    // The distance is measured to the near side of the box's sphere, so a centre at d + 1 is the
    // turning point. Moving it 0.1 either way must flip the answer.
    nearer.transform(Mat4d::fromTranslation(Vec3d(0, 0, -(d + 1) + 0.1)));
    farther.transform(Mat4d::fromTranslation(Vec3d(0, 0, -(d + 1) - 0.1)));
    EXPECT_FALSE(camera->appearsSmallerThan(nearer, 20));
    EXPECT_TRUE(camera->appearsSmallerThan(farther, 20));

    camera->setPixelOrthographicProjection();
    // One unit is one pixel in this projection, so the box covers 20 by 10 pixels. Its depth adds
    // nothing.
    EXPECT_DOUBLE_EQ(200.0, camera->projectedBoxPixelArea(box(Vec3d(10, 10, 0), Vec3d(30, 20, 0.5))));

    // No corner reaches the window: nothing is covered.
    ref<Camera> perspective = new Camera;
    perspective->setViewport(0, 0, 100, 100);
    // The box lies flat in the eye plane, where no corner can be projected.
    EXPECT_EQ(0.0, perspective->projectedBoxPixelArea(box(Vec3d(-1, -1, 0), Vec3d(1, 1, 0))));
}

TEST(Viewport, ValuesAndDebugText)
{
    ref<Viewport> viewport = new Viewport;
    EXPECT_EQ(1.0, viewport->aspectRatio());
    EXPECT_EQ(Color4f(0.69f, 0.77f, 0.87f, 1.0f), viewport->clearColor());
    EXPECT_EQ(1.0, viewport->clearDepth());
    // The text is compared whole, including its spacing and line breaks, so any change to the
    // output format shows here.
    EXPECT_EQ(String("Viewport: \n Pos:            x=0, y=0\n Size:           x=0, y=0\n ClearColor:     0.69, 0.77, "
                     "0.87, 1\n m_clearDepth:   1\n m_clearStencil: 0"),
              viewport->toDebugText());

    const struct
    {
        unsigned int width, height;
        double aspect;
    } cases[] = {{800, 600, 1.3333333333333333}, {600, 800, 0.75}, {800, 0, 1.0}, {0, 10, 0.0}};
    for (const auto& c : cases)
    {
        viewport->set(-3, 4, c.width, c.height);
        EXPECT_EQ(c.aspect, viewport->aspectRatio()) << c.width << "x" << c.height;
    }
    EXPECT_EQ(-3, viewport->x());
    EXPECT_EQ(4, viewport->y());

    viewport->set(-3, 4, 640, 480);
    viewport->setClearColor(Color4f(0.5f, 0.25f, 0.125f, 0.0f));
    viewport->setClearDepth(0.75);
    EXPECT_EQ(String("Viewport: \n Pos:            x=-3, y=4\n Size:           x=640, y=480\n ClearColor:     0.5, 0.25, "
                     "0.125, 0\n m_clearDepth:   0.75\n m_clearStencil: 0"),
              viewport->toDebugText());
}

class ViewportTest : public rvktest::GlContextTest
{
};

TEST_F(ViewportTest, ClearsInsideTheRectangleAndRestoresTheScissorState)
{
    rvktest::OffscreenTarget target(64, 64);
    ASSERT_TRUE(target.isComplete());
    // Fills the whole target with blue and depth 1, so every pixel the viewport's clear touches
    // can be told from the rest.
    glClearColor(0, 0, 1, 1);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // An unfavourable starting state: the scissor test is off, its box differs from the viewport,
    // and the colour and depth masks block all writing. The clear has to work in spite of it.
    glDisable(GL_SCISSOR_TEST);
    glScissor(10, 10, 50, 50);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    glDepthMask(GL_FALSE);

    ref<Viewport> viewport = new Viewport;
    viewport->set(20, 20, 30, 30);
    viewport->setClearColor(Color4f(0, 1, 0, 1));
    viewport->setClearDepth(0.25);
    viewport->applyOpenGL(m_context.p(), Viewport::CLEAR_COLOR_DEPTH);

    const std::array<unsigned char, 4> green = {0, 255, 0, 255}, blue = {0, 0, 255, 255};
    // The rectangle runs from 20 to 49 in both directions, so 20 and 49 are the first and last
    // cleared pixels and 19 and 50 the first ones outside.
    EXPECT_EQ(green, rvktest::readPixel(20, 20));
    EXPECT_EQ(green, rvktest::readPixel(49, 49));
    EXPECT_EQ(blue, rvktest::readPixel(19, 30));
    EXPECT_EQ(blue, rvktest::readPixel(50, 50));
    EXPECT_EQ(blue, rvktest::readPixel(12, 12));  // inside the caller's box, outside the viewport
    float depth[2] = {0, 0};
    glReadPixels(25, 25, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth[0]);
    glReadPixels(55, 55, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth[1]);
    EXPECT_NEAR(0.25f, depth[0], 1e-6f);
    // Depth outside the rectangle keeps the 1 of the first clear, so the depth clear is bounded
    // like the colour clear.
    EXPECT_EQ(1.0f, depth[1]);

    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // glClear ignores the viewport and heeds the scissor box, so the box is borrowed for the clear
    // and then has to be put back.
    EXPECT_EQ((std::vector<GLint>{10, 10, 50, 50}), std::vector<GLint>(box, box + 4));
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ((std::vector<GLint>{20, 20, 30, 30}), std::vector<GLint>(box, box + 4));
    GLboolean masks[4] = {GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE};
    glGetBooleanv(GL_COLOR_WRITEMASK, masks);
    // The masks are not put back: the clear opens them and they stay open for the drawing that
    // follows.
    EXPECT_EQ((std::vector<GLboolean>{GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE}), std::vector<GLboolean>(masks, masks + 4));
    glGetBooleanv(GL_DEPTH_WRITEMASK, masks);
    EXPECT_EQ(GL_TRUE, masks[0]);

    // An enabled scissor test stays enabled; the default colour is cleared to its bytes.
    glEnable(GL_SCISSOR_TEST);
    ref<Viewport> whole = new Viewport;
    whole->set(0, 0, 8, 8);
    whole->applyOpenGL(m_context.p(), Viewport::CLEAR_COLOR);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The default colour in bytes: 0.69 · 255 = 175.95, 0.77 · 255 = 196.35 and 0.87 · 255 =
    // 221.85, rounded to 176, 196 and 222.
    EXPECT_EQ((std::array<unsigned char, 4>{176, 196, 222, 255}), rvktest::readPixel(3, 3));
    glDisable(GL_SCISSOR_TEST);

    // Without a clear only the viewport is set; the stencil clear opens the stencil mask.
    viewport->set(1, 2, 3, 4);
    viewport->applyOpenGL(m_context.p(), Viewport::CLEAR_NONE);
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ((std::vector<GLint>{1, 2, 3, 4}), std::vector<GLint>(box, box + 4));
    // The pixel is still green from the first clear, so CLEAR_NONE has wiped nothing.
    EXPECT_EQ(green, rvktest::readPixel(20, 20));
    glStencilMask(0);
    viewport->applyOpenGL(m_context.p(), Viewport::CLEAR_STENCIL);
    GLint stencilMask = 0;
    glGetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    EXPECT_EQ(0x7FFFFFFF, stencilMask);  // all bits set, read back clamped to the int range

    viewport->set(5, 6, 7, 8);
    // 8 matches no handled mode and must end in the assertion rather than in a silent clear of
    // nothing.
    EXPECT_NE(std::string::npos,
              failureText([&] { viewport->applyOpenGL(m_context.p(), static_cast<Viewport::ClearMode>(8)); })
                  .find("Unhandled clear mode"));
    glGetIntegerv(GL_VIEWPORT, box);
    EXPECT_EQ(5, box[0]);  // the viewport call ran before the assertion
    // glGetError also returns errors left by earlier calls, so this covers the whole test.
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), glGetError());
}

TEST_F(ViewportTest, CameraLoadsTheFixedFunctionMatrices)
{
    ref<Camera> camera = new Camera;
    camera->setViewport(0, 0, 40, 20);
    camera->setFromLookAt(Vec3d(1, 2, 3), Vec3d(0, 0, 0), Vec3d(0, 1, 0));
    camera->applyOpenGL(m_context.p());

    // The driver keeps the stacks in single precision.
    float values[16];
    glGetFloatv(GL_PROJECTION_MATRIX, values);
    // Element i is compared with element i, so the matrix is stored column by column, as OpenGL
    // expects it, and can be handed over without transposing.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<float>(camera->projectionMatrix().ptr()[i]), values[i]) << i;
    glGetFloatv(GL_MODELVIEW_MATRIX, values);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<float>(camera->viewMatrix().ptr()[i]), values[i]) << i;
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The matrix mode must end on the model view stack, because later fixed-function calls act on
    // whichever stack is current.
    EXPECT_EQ(GL_MODELVIEW, mode);
    glLoadIdentity();
}

// Starts the context group with capabilities that report version 3.3 without a fixed-function
// pipeline, whatever the real driver offers.
class NoFixedFunctionTest : public rvktest::GlContextTest
{
protected:
    void SetUp() override
    {
        // The order matters: the base class must be kept from initialising, so that the altered
        // capabilities are in place when initializeGroup() reads them.
        m_initializeInSetUp = false;
        GlContextTest::SetUp();
        installFakeFunctions()->overrideCapabilities(3, 3, false, false, 0);
        ASSERT_TRUE(initializeGroup());
    }
};

TEST_F(NoFixedFunctionTest, CameraLoadsNothingWithoutAFixedFunctionTable)
{
    // Leaves the projection stack current with the identity on it, a state the camera would
    // visibly change if it loaded its matrices.
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    ref<Camera> camera = new Camera;
    camera->applyOpenGL(m_context.p());
    double values[16];
    glGetDoublev(GL_PROJECTION_MATRIX, values);
    // The default perspective would have put COT_20 in element 0 and -1 in element 11, the entry
    // in row 3 and column 2.
    EXPECT_EQ(1.0, values[0]);
    EXPECT_EQ(0.0, values[11]);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    // The mode is untouched too; loading the matrices would have left the model view stack
    // current.
    EXPECT_EQ(GL_PROJECTION, mode);
    glMatrixMode(GL_MODELVIEW);
}
