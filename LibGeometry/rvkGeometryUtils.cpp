/*
 * Builds vertices and faces of simple shapes in a GeometryBuilder, and offers index, polygon and
 * projection calculations that need no builder. Shapes with shared corners gather their points in
 * a local vector, hand them over in one call and then form faces as offsets from the index that
 * call returns. The points must therefore go in first, and their order in the vector fixes the
 * index arithmetic that follows. Boxes and the sides of the faceted cylinder pass corner positions
 * instead. Cylinders and cones get their closed ends from createDisc. Nothing is kept here between
 * calls; results live in the builder or the caller's arrays.
 */
#include "rvkGeometryUtils.h"

#include "rvkArray.h"
#include "rvkGeometryBuilder.h"
#include "rvkMath.h"
#include "rvkMatrix4.h"

#include <cmath>
#include <vector>

namespace rvk {

namespace {

// The single-precision 1e-30 widened, as the line test has always used it.
const double EPS = static_cast<double>(1e-30f);

// Angles are computed in double and rounded to float only when a point is stored, which keeps the
// error of a slice angle far below float resolution.
const double TWO_PI = 6.283185307179586;
const double PI_D = 3.141592653589793;

// The bound is strict and applies to each component, so one component of at least EPS is enough
// for a vector to count as a direction.
bool allComponentsBelowEps(const Vector3<double>& v)
{
    return std::fabs(v.x()) < EPS && std::fabs(v.y()) < EPS && std::fabs(v.z()) < EPS;
}

// Slice point on a circle of the given radius at z = 0.
Vector3<float> slicePoint(double radius, double angle)
{
    // Angle 0 gives (0, r) and angle π/2 gives (−r, 0). The minus sign makes rising angles run
    // counter-clockwise seen from +z, and the face windings of the round shapes depend on that.
    return Vector3<float>(static_cast<float>(-radius * std::sin(angle)), static_cast<float>(radius * std::cos(angle)), 0.0f);
}

// The first point is not repeated at 2π, so callers that join the last slice to the first must
// wrap the index themselves.
void appendCircle(double radius, uint32_t numSlices, const Vector3<float>& centre, std::vector<Vector3<float>>* points)
{
    const double step = TWO_PI / numSlices;
    // Each angle is taken from i rather than from a running sum, so rounding does not build up
    // round the circle.
    for (uint32_t i = 0; i < numSlices; ++i)
    {
        points->push_back(slicePoint(radius, i * step) + centre);
    }
}

// Returns the index the builder gives to the first point. Callers reach point k of the list as
// that index plus k.
uint32_t addVertexList(const std::vector<Vector3<float>>& points, GeometryBuilder* builder)
{
    Array<Vector3<float>> vertices;
    vertices.assign(points);
    return builder->addVertices(vertices);
}

// Triangles of a disc whose centre is base and whose rim follows it, facing negative z.
void addDiscFan(uint32_t base, uint32_t numSlices, GeometryBuilder* builder)
{
    // Counting down reverses the slice order, which turns the triangles towards negative z.
    // Stopping at 1 also keeps the unsigned counter from wrapping below zero.
    for (uint32_t i = numSlices; i >= 1; --i)
    {
        // The last rim vertex has the first one as its neighbour. With base 0 and four slices the
        // triangles are (0, 1, 4), (0, 4, 3), (0, 3, 2) and (0, 2, 1).
        const uint32_t second = (i == numSlices) ? base + 1 : base + i + 1;
        builder->addTriangle(base, second, base + i);
    }
}

// Level parameter i/L of the cylinders, as (1/L)·i rounded to single precision.
float levelParameter(uint32_t i, uint32_t numLevels)
{
    // Three levels give 0, 1/3, 2/3 and 1. Rounding to float absorbs the tiny double error that
    // (1/L)·L may carry, so the last level is exactly 1 and the top ring lies at the full height.
    return static_cast<float>((1.0 / numLevels) * i);
}

// Caps of both cylinder forms: the bottom as made, the top turned over and lifted onto the top ring.
void addCylinderCaps(float bottomRadius, float topRadius, float height, float topOffsetX, float topOffsetY,
                     uint32_t numSlices, bool closedBot, bool closedTop, GeometryBuilder* builder)
{
    // createDisc asserts at least four slices, so a closed end needs one more than the three that
    // are enough for an open side. Each cap brings its own rim vertices and shares none with the
    // side.
    if (closedBot)
    {
        GeometryUtils::createDisc(bottomRadius, numSlices, builder);
    }
    if (closedTop)
    {
        // The vertex count before and after the disc brackets its vertices. The range handed to
        // transformVertexRange includes its last index, hence the −1.
        const uint32_t first = builder->vertexCount();
        GeometryUtils::createDisc(topRadius, numSlices, builder);
        const uint32_t last = builder->vertexCount() - 1;

        const Matrix4<float> rotation = Matrix4<float>::fromRotation(Vector3<float>(1, 0, 0), Math::toRadians(180.0f));
        // The rotation has to act before the translation: the disc turns over while still at z = 0
        // and is then lifted. The other way round, the half turn would carry it to −height.
        const Matrix4<float> matrix = Matrix4<float>::fromTranslation(Vector3<float>(topOffsetX, topOffsetY, height)) * rotation;
        builder->transformVertexRange(first, last, matrix);
    }
}

// Cells of a patch row by row, each as its corners a = (u, v), b = (u + 1, v), c = (u, v + 1),
// d = (u + 1, v + 1), appended after what the array holds.
template<typename F>
void tessellatePatch(uint32_t pointCountU, uint32_t pointCountV, uint32_t indexOffset, size_t indicesPerCell,
                     Array<unsigned int>* indices, F appendCell)
{
    // With fewer than two points in a direction there is no cell, and a count of zero would make
    // the subtractions in the reserve wrap to a huge value.
    RVK_ASSERT(pointCountU >= 2);
    RVK_ASSERT(pointCountV >= 2);
    RVK_ASSERT(indices);

    // Starting the product with the size_t factor makes the whole multiplication run in size_t,
    // not in 32 bits where size_t is wider.
    indices->reserve(indices->size() + indicesPerCell * (pointCountU - 1) * (pointCountV - 1));
    for (uint32_t v = 0; v + 1 < pointCountV; ++v)
    {
        for (uint32_t u = 0; u + 1 < pointCountU; ++u)
        {
            // With three points per row and an offset of 10, cell (1, 0) has a = 11, b = 12, c =
            // 14 and d = 15.
            const uint32_t a = indexOffset + u + v * pointCountU;
            appendCell(indices, a, a + 1, a + pointCountU, a + pointCountU + 1);
        }
    }
}

}  // namespace

// The two direction vectors are the steps of one cell, not the full sides: the patch reaches
// uCellCount times uDirection and vCellCount times vDirection from the origin. Cells share their
// corner vertices, so 2 by 1 cells need 3 by 2 points.
void GeometryUtils::createPatch(const Vector3<float>& origin, const Vector3<float>& uDirection,
                                const Vector3<float>& vDirection, uint32_t uCellCount, uint32_t vCellCount,
                                GeometryBuilder* builder)
{
    RVK_ASSERT(uCellCount > 0);
    RVK_ASSERT(vCellCount > 0);

    std::vector<Vector3<float>> points;
    points.reserve(static_cast<size_t>(uCellCount + 1) * (vCellCount + 1));
    for (uint32_t v = 0; v <= vCellCount; ++v)
    {
        for (uint32_t u = 0; u <= uCellCount; ++u)
        {
            points.push_back((origin + uDirection * static_cast<float>(u)) + vDirection * static_cast<float>(v));
        }
    }
    const uint32_t base = addVertexList(points, builder);

    // A row holds one point more than it has cells, so stepping by w moves one row up. With base 0
    // and w = 3 the first quad is 3, 0, 1, 4, counter-clockwise seen from the side that uDirection
    // × vDirection points to.
    const uint32_t w = uCellCount + 1;
    std::vector<unsigned int> quads;
    quads.reserve(static_cast<size_t>(4) * uCellCount * vCellCount);
    for (uint32_t v = 0; v < vCellCount; ++v)
    {
        for (uint32_t u = 0; u < uCellCount; ++u)
        {
            quads.push_back(base + u + (v + 1) * w);
            quads.push_back(base + u + v * w);
            quads.push_back(base + u + v * w + 1);
            quads.push_back(base + u + (v + 1) * w + 1);
        }
    }
    Array<unsigned int> indices;
    indices.assign(quads);
    builder->addQuads(indices);
}

// Expects min to be below max on each axis. Swapping the two values on a single axis mirrors the
// box and turns its faces inwards.
void GeometryUtils::createBox(const Vector3<float>& min, const Vector3<float>& max, GeometryBuilder* builder)
{
    createBox(Vector3<float>(min.x(), min.y(), min.z()), Vector3<float>(max.x(), min.y(), min.z()),
              Vector3<float>(max.x(), max.y(), min.z()), Vector3<float>(min.x(), max.y(), min.z()),
              Vector3<float>(min.x(), min.y(), max.z()), Vector3<float>(max.x(), min.y(), max.z()),
              Vector3<float>(max.x(), max.y(), max.z()), Vector3<float>(min.x(), max.y(), max.z()), builder);
}

// The extents are full edge lengths, so half of each goes to either side of the centre.
void GeometryUtils::createBox(const Vector3<float>& centre, float extentX, float extentY, float extentZ,
                              GeometryBuilder* builder)
{
    const Vector3<float> half(extentX / 2, extentY / 2, extentZ / 2);
    createBox(centre - half, centre + half, builder);
}

// Corners are passed by position, and whether equal ones end up as one vertex is left to the
// builder. The outward winding holds only for the corner order of the two-corner form; a mirrored
// order turns all six faces round.
void GeometryUtils::createBox(const Vector3<float>& c0, const Vector3<float>& c1, const Vector3<float>& c2,
                              const Vector3<float>& c3, const Vector3<float>& c4, const Vector3<float>& c5,
                              const Vector3<float>& c6, const Vector3<float>& c7, GeometryBuilder* builder)
{
    // Counter-clockwise seen from outside: min z, max z, min y, max x, max y, min x.
    builder->addQuadByVertices(c0, c3, c2, c1);
    builder->addQuadByVertices(c4, c5, c6, c7);
    builder->addQuadByVertices(c4, c0, c1, c5);
    builder->addQuadByVertices(c5, c1, c2, c6);
    builder->addQuadByVertices(c6, c2, c3, c7);
    builder->addQuadByVertices(c7, c3, c0, c4);
}

// The centre has to be the first point, because addDiscFan takes base as the hub and base + 1 to
// base + numSlices as the rim.
void GeometryUtils::createDisc(double radius, uint32_t numSlices, GeometryBuilder* builder)
{
    RVK_ASSERT(numSlices >= 4);
    RVK_ASSERT(builder);

    std::vector<Vector3<float>> points;
    points.reserve(numSlices + 1);
    points.push_back(Vector3<float>(0, 0, 0));
    appendCircle(radius, numSlices, Vector3<float>(0, 0, 0), &points);
    const uint32_t base = addVertexList(points, builder);

    addDiscFan(base, numSlices, builder);
}

// Inner and outer points alternate, so slice i owns the indices 2i (inner) and 2i + 1 (outer)
// relative to base. Each ring segment is cut into two triangles that face negative z.
void GeometryUtils::createAnnulus(double outerRadius, double innerRadius, uint32_t numSlices, GeometryBuilder* builder)
{
    RVK_ASSERT(numSlices >= 4);
    RVK_ASSERT(builder);

    std::vector<Vector3<float>> points;
    points.reserve(2 * static_cast<size_t>(numSlices));
    const double step = TWO_PI / numSlices;
    for (uint32_t i = 0; i < numSlices; ++i)
    {
        points.push_back(slicePoint(innerRadius, i * step));
        points.push_back(slicePoint(outerRadius, i * step));
    }
    const uint32_t base = addVertexList(points, builder);

    for (uint32_t i = 0; i + 1 < numSlices; ++i)
    {
        // For segment i, k and k + 1 are its inner and outer start, k + 2 and k + 3 its inner and
        // outer end.
        const uint32_t k = base + 2 * i;
        builder->addTriangle(k, k + 3, k + 1);
        builder->addTriangle(k + 2, k + 3, k);
    }
    // The segment from the last slice back to slice 0 is written out, since k + 2 and k + 3 would
    // run past the end. With four slices and base 0 it joins 6 and 7 to 0 and 1.
    builder->addTriangle(base, base + 1, base + 2 * numSlices - 1);
    builder->addTriangle(base, base + 2 * numSlices - 1, base + 2 * numSlices - 2);
}

// Vertices are the centre followed by one circle after another from the inside out, numSectors
// each. The innermost circle is closed to the centre by a fan, and each further circle is joined
// to the one inside it by quads. With one ring only the fan remains.
void GeometryUtils::createDiscWithRings(double radius, uint32_t numSectors, uint32_t numRings, GeometryBuilder* builder)
{
    RVK_ASSERT(numSectors >= 4);
    RVK_ASSERT(numRings >= 1);
    RVK_ASSERT(builder);

    const uint32_t n = numSectors;
    std::vector<Vector3<float>> points;
    points.reserve(static_cast<size_t>(n) * numRings + 1);
    points.push_back(Vector3<float>(0, 0, 0));
    const double ringStep = radius / numRings;
    for (uint32_t r = 0; r < numRings; ++r)
    {
        appendCircle((r + 1) * ringStep, n, Vector3<float>(0, 0, 0), &points);
    }
    const uint32_t base = addVertexList(points, builder);

    addDiscFan(base, n, builder);

    // s0 is the first vertex of the inner circle of the current band; adding n to an index gives
    // the same sector one circle further out.
    uint32_t s0 = base + 1;
    for (uint32_t r = 1; r < numRings; ++r)
    {
        for (uint32_t k = 0; k + 1 < n; ++k)
        {
            builder->addQuad(s0 + k, s0 + k + n, s0 + k + n + 1, s0 + k + 1);
        }
        // Closes the band: with n = 4 and s0 = 1 the quad is 4, 8, 5, 1, leading from the last
        // sector back to the first.
        builder->addQuad(s0 + n - 1, s0 + 2 * n - 1, s0 + n, s0);
        s0 += n;
    }
}

// Vertices run from the +z pole through m − 1 rows of n points to the −z pole. Poles are single
// vertices and rows do not repeat their first point, so four slices and three stacks give 10
// vertices: 0, rows 1–4 and 5–8, and 9.
void GeometryUtils::createSphere(double radius, uint32_t numSlices, uint32_t numStacks, GeometryBuilder* builder)
{
    // Fewer slices or stacks have no surface to build.
    RVK_ASSERT(numSlices >= 3);
    RVK_ASSERT(numStacks >= 2);

    const uint32_t n = numSlices;
    const uint32_t m = numStacks;
    const double polarStep = PI_D / m;
    const double azimuthStep = TWO_PI / n;

    std::vector<Vector3<float>> points;
    points.reserve(static_cast<size_t>(m - 1) * n + 2);
    points.push_back(Vector3<float>(0, 0, static_cast<float>(radius)));
    for (uint32_t j = 1; j < m; ++j)
    {
        const double p = j * polarStep;
        const double sinP = std::sin(p);
        const double cosP = std::cos(p);
        for (uint32_t i = 0; i < n; ++i)
        {
            const double a = i * azimuthStep;
            points.push_back(Vector3<float>(static_cast<float>(radius * (-std::sin(a) * sinP)),
                                            static_cast<float>(radius * (std::cos(a) * sinP)),
                                            static_cast<float>(radius * cosP)));
        }
    }
    points.push_back(Vector3<float>(0, 0, static_cast<float>(-radius)));
    const uint32_t base = addVertexList(points, builder);

    // Offset of the −z pole, which follows the first pole and all the rows.
    const uint32_t e = (m - 1) * n + 1;

    Array<unsigned int> fan(n + 2);
    for (uint32_t i = 0; i <= n; ++i) fan[i] = base + i;
    // Repeating the first rim vertex closes the fan, which is why it has n + 2 entries: the pole,
    // n rim points and the repeat.
    fan[n + 1] = base + 1;
    builder->addTriangleFan(fan);

    // Two stacks leave a single row between the poles, and the two fans already meet there.
    if (m > 2)
    {
        Array<unsigned int> strip(2 * static_cast<size_t>(n) + 2);
        for (uint32_t j = 1; j + 1 < m; ++j)
        {
            // Row j starts after the first pole and j − 1 full rows. The strip alternates between
            // this row and the next and ends by repeating its first pair, which closes the seam.
            const uint32_t upper = base + (j - 1) * n + 1;
            const uint32_t lower = upper + n;
            for (uint32_t i = 0; i < n; ++i)
            {
                strip[2 * i] = upper + i;
                strip[2 * i + 1] = lower + i;
            }
            strip[2 * n] = upper;
            strip[2 * n + 1] = lower;
            builder->addQuadStrip(strip);
        }
    }

    // Runs backwards through the last row so that this end also faces outwards. With four slices
    // and three stacks the offsets are 9, 8, 7, 6, 5 and again 8.
    for (uint32_t i = 0; i <= n; ++i) fan[i] = base + e - i;
    fan[n + 1] = base + e - 1;
    builder->addTriangleFan(fan);
}

// Adds one ring of vertices per level and joins it to the ring below as soon as both exist. Radius
// and centre are interpolated linearly between the two ends. normalsOutwards decides the winding
// of the side only, not of the caps, and its meaning presumes a positive height.
void GeometryUtils::createCylinder(float bottomRadius, float topRadius, float height, float topOffsetX, float topOffsetY,
                                   uint32_t numSlices, bool normalsOutwards, bool closedBot, bool closedTop,
                                   uint32_t numPolysZDir, GeometryBuilder* builder)
{
    // Without slices or levels there is no surface.
    RVK_ASSERT(numSlices >= 3);
    RVK_ASSERT(numPolysZDir >= 1);

    const uint32_t n = numSlices;
    std::vector<Vector3<float>> ring;
    ring.reserve(n);
    for (uint32_t i = 0; i <= numPolysZDir; ++i)
    {
        const float t = levelParameter(i, numPolysZDir);
        const float r = bottomRadius + t * (topRadius - bottomRadius);
        ring.clear();
        appendCircle(r, n, Vector3<float>(t * topOffsetX, t * topOffsetY, t * height), &ring);
        const uint32_t c = addVertexList(ring, builder);

        if (i == 0) continue;
        // The previous ring lies exactly n indices back, which holds only as long as nothing else
        // is added to the builder between two rings. The caps therefore come after the loop.
        const uint32_t p = c - n;
        for (uint32_t s = 0; s < n; ++s)
        {
            // The last slice wraps to the start of both rings: with n = 4 and p = 0 its outward
            // quad is 3, 0, 4, 7.
            const bool last = (s + 1 == n);
            if (normalsOutwards)
            {
                builder->addQuad(p + s, last ? p : p + s + 1, last ? p + n : p + s + n + 1, p + s + n);
            }
            else
            {
                builder->addQuad(last ? p : p + s + 1, p + s, p + s + n, last ? p + n : p + s + n + 1);
            }
        }
    }

    addCylinderCaps(bottomRadius, topRadius, height, topOffsetX, topOffsetY, n, closedBot, closedTop, builder);
}

// Each side quad is given by four positions computed afresh, so no ring indices are needed and the
// last slice simply ends at angle 2π instead of wrapping. Levels, caps and winding follow the same
// rules as in createCylinder.
void GeometryUtils::createFacetedCylinder(float bottomRadius, float topRadius, float height, float topOffsetX,
                                          float topOffsetY, uint32_t numSlices, bool normalsOutwards, bool closedBot,
                                          bool closedTop, uint32_t numPolysZDir, GeometryBuilder* builder)
{
    RVK_ASSERT(numSlices >= 3);
    RVK_ASSERT(numPolysZDir >= 1);

    const double step = TWO_PI / numSlices;
    for (uint32_t i = 0; i < numPolysZDir; ++i)
    {
        const float t0 = levelParameter(i, numPolysZDir);
        const float t1 = levelParameter(i + 1, numPolysZDir);
        const float r0 = bottomRadius + t0 * (topRadius - bottomRadius);
        const float r1 = bottomRadius + t1 * (topRadius - bottomRadius);
        const Vector3<float> centre0(t0 * topOffsetX, t0 * topOffsetY, t0 * height);
        const Vector3<float> centre1(t1 * topOffsetX, t1 * topOffsetY, t1 * height);

        for (uint32_t s = 0; s < numSlices; ++s)
        {
            const Vector3<float> c0 = slicePoint(r0, s * step) + centre0;
            const Vector3<float> c1 = slicePoint(r0, (s + 1) * step) + centre0;
            const Vector3<float> c2 = slicePoint(r1, (s + 1) * step) + centre1;
            const Vector3<float> c3 = slicePoint(r1, s * step) + centre1;
            if (normalsOutwards)
            {
                builder->addQuadByVertices(c0, c1, c2, c3);
            }
            else
            {
                builder->addQuadByVertices(c0, c3, c2, c1);
            }
        }
    }

    addCylinderCaps(bottomRadius, topRadius, height, topOffsetX, topOffsetY, numSlices, closedBot, closedTop, builder);
}

// The base ring comes first and the tip vertices after it. As with the cylinders, normalsOutwards
// affects the side only and presumes a positive height; the optional bottom is a separate disc
// with its own rim, which asserts at least four slices.
void GeometryUtils::createCone(float bottomRadius, float height, uint32_t numSlices, bool normalsOutwards,
                               bool closedBot, bool singleTopNode, GeometryBuilder* builder)
{
    RVK_ASSERT(numSlices >= 3);

    const uint32_t n = numSlices;
    std::vector<Vector3<float>> points;
    points.reserve(2 * static_cast<size_t>(n));
    appendCircle(bottomRadius, n, Vector3<float>(0, 0, 0), &points);
    // Without a single top node each slice gets its own tip vertex at the same position, so data
    // kept per vertex, such as normals, can differ from one side face to the next.
    const uint32_t apexCount = singleTopNode ? 1 : n;
    for (uint32_t i = 0; i < apexCount; ++i)
    {
        points.push_back(Vector3<float>(0, 0, height));
    }
    const uint32_t base = addVertexList(points, builder);

    for (uint32_t s = 0; s < n; ++s)
    {
        const uint32_t a = base + s;
        const uint32_t b = (s + 1 == n) ? base : base + s + 1;
        const uint32_t tip = singleTopNode ? base + n : base + s + n;
        if (normalsOutwards)
        {
            builder->addTriangle(a, b, tip);
        }
        else
        {
            builder->addTriangle(b, a, tip);
        }
    }

    if (closedBot)
    {
        createDisc(bottomRadius, n, builder);
    }
}

void GeometryUtils::tessellatePatchAsQuads(uint32_t pointCountU, uint32_t pointCountV, uint32_t indexOffset,
                                           bool windingCCW, Array<unsigned int>* indices)
{
    tessellatePatch(pointCountU, pointCountV, indexOffset, 4, indices,
                    [windingCCW](Array<unsigned int>* out, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
                        // For cell corners 0, 1, 2, 3 the counter-clockwise quad is 2, 0, 1, 3 and
                        // the clockwise one 0, 2, 3, 1. Counter-clockwise is meant with u to the
                        // right and v upwards, the same winding as in createPatch.
                        if (windingCCW)
                        {
                            out->add(c); out->add(a); out->add(b); out->add(d);
                        }
                        else
                        {
                            out->add(a); out->add(c); out->add(d); out->add(b);
                        }
                    });
}

void GeometryUtils::tessellatePatchAsTriangles(uint32_t pointCountU, uint32_t pointCountV, uint32_t indexOffset,
                                               bool windingCCW, Array<unsigned int>* indices)
{
    tessellatePatch(pointCountU, pointCountV, indexOffset, 6, indices,
                    [windingCCW](Array<unsigned int>* out, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
                        // The winding also picks the diagonal: counter-clockwise cells are split
                        // from b to c, clockwise ones from a to d. On a curved patch the two
                        // settings therefore give slightly different surfaces.
                        if (windingCCW)
                        {
                            out->add(c); out->add(a); out->add(b);
                            out->add(c); out->add(b); out->add(d);
                        }
                        else
                        {
                            out->add(a); out->add(c); out->add(d);
                            out->add(a); out->add(d); out->add(b);
                        }
                    });
}

// Marks the used vertices, numbers them in ascending old order and then rewrites the indices.
// Indices 7, 2, 7, 5 with maxVertexCount 8 give the mapping 2, 5, 7 and the new indices 2, 0, 2,
// 1.
void GeometryUtils::removeUnusedVertices(const ValueArray<unsigned int>& vertexIndices, Array<unsigned int>* newVertexIndices,
                                         Array<unsigned int>* newToOldMapping, uint32_t maxVertexCount)
{
    const size_t numIndices = vertexIndices.size();
    // Empty input leaves both output arrays as they were, so callers must not expect them to be
    // cleared.
    if (numIndices == 0 || maxVertexCount == 0) return;
    RVK_ASSERT(newVertexIndices && newToOldMapping);

    std::vector<bool> used(maxVertexCount, false);
    uint32_t numUsed = 0;
    for (size_t i = 0; i < numIndices; ++i)
    {
        const unsigned int oldIndex = vertexIndices.val(i);
        RVK_ASSERT(oldIndex < maxVertexCount);
        // Counting a vertex only on its first appearance makes numUsed the exact length of the
        // mapping, which is filled by position later.
        if (!used[oldIndex])
        {
            used[oldIndex] = true;
            ++numUsed;
        }
    }

    newToOldMapping->resize(numUsed);

    std::vector<unsigned int> newIndices(maxVertexCount, UNDEFINED_UINT);
    uint32_t next = 0;
    for (uint32_t oldIndex = 0; oldIndex < maxVertexCount; ++oldIndex)
    {
        if (used[oldIndex])
        {
            newToOldMapping->set(next, oldIndex);
            newIndices[oldIndex] = next;
            ++next;
        }
    }

    newVertexIndices->resize(numIndices);
    for (size_t i = 0; i < numIndices; ++i)
    {
        const unsigned int oldIndex = vertexIndices.val(i);
        RVK_ASSERT(newIndices[oldIndex] != rvk::UNDEFINED_UINT);
        newVertexIndices->set(i, newIndices[oldIndex]);
    }
}

// The cross products on either side of a diagonal point in opposite directions when the two other
// corners lie on opposite sides, which makes their dot product negative. Zero counts as failure,
// so a quad with three corners in a line is not convex.
bool GeometryUtils::isConvexQuad(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                                 const Vector3<float>& d)
{
    // Each diagonal must separate the other two corners.
    const Vector3<float> bda = (d - b).cross(a - b);
    const Vector3<float> bdc = (d - b).cross(c - b);
    if (bda.dot(bdc) >= 0) return false;

    // Both diagonals have to be tested: in a dart-shaped quad one of them still separates the
    // other corners, while the second does not.
    const Vector3<float> acd = (c - a).cross(d - a);
    const Vector3<float> acb = (c - a).cross(b - a);
    return acd.dot(acb) < 0;
}

// The cross product of the diagonals weighs all four corners, so it also suits quads that are not
// quite flat. Corners running counter-clockwise towards the viewer give a normal pointing at the
// viewer.
Vector3<float> GeometryUtils::quadNormal(const Vector3<float>& a, const Vector3<float>& b, const Vector3<float>& c,
                                         const Vector3<float>& d)
{
    return (c - a).cross(d - b).getNormalized();
}

Vector3<float> GeometryUtils::polygonNormal(const ValueArray<Vector3<float>>& vertices, const uint32_t* indices,
                                            uint32_t indexCount)
{
    Vector3<float> normal(0, 0, 0);
    for (uint32_t i = 0; i < indexCount; ++i)
    {
        // Index 0 is paired with the last one, so the closing edge is part of the sum. For a unit
        // square running counter-clockwise in the xy plane the sums are (0, 0, 2), which
        // normalizes to +z.
        const Vector3<float> prev = vertices.val(indices[i == 0 ? indexCount - 1 : i - 1]);
        const Vector3<float> cur = vertices.val(indices[i]);
        normal.x() += (prev.y() - cur.y()) * (prev.z() + cur.z());
        normal.y() += (prev.z() - cur.z()) * (prev.x() + cur.x());
        normal.z() += (prev.x() - cur.x()) * (prev.y() + cur.y());
    }
    normal.normalize();
    return normal;
}

bool GeometryUtils::project(const Matrix4<double>& projectionMultViewMatrix, const Vector2<int>& viewportPosition,
                            const Vector2<unsigned int>& viewportSize, const Vector3<double>& point,
                            Vector3<double>* out)
{
    RVK_ASSERT(out);

    // Elements are read column by column, with the translation in m[12] to m[14].
    const double* m = projectionMultViewMatrix.ptr();
    const double px = point.x(), py = point.y(), pz = point.z();
    double x = m[0] * px + m[4] * py + m[8] * pz + m[12];
    double y = m[1] * px + m[5] * py + m[9] * pz + m[13];
    double z = m[2] * px + m[6] * py + m[10] * pz + m[14];
    const double w = m[3] * px + m[7] * py + m[11] * pz + m[15];
    // Has to come before the divisions, and only an exact zero is refused.
    if (w == 0.0) return false;

    x /= w;
    y /= w;
    z /= w;

    // Maps −1..1 to 0..1. Then x and y are scaled to the viewport and shifted to its position,
    // while z stays as the depth. In an 800 by 600 viewport at (0, 0), the point (0, 0, 0) after
    // the division becomes (400, 300, 0.5).
    Vector3<double> r(x * 0.5 + 0.5, y * 0.5 + 0.5, z * 0.5 + 0.5);
    r.x() = r.x() * static_cast<double>(viewportSize.x()) + static_cast<double>(viewportPosition.x());
    r.y() = r.y() * static_cast<double>(viewportSize.y()) + static_cast<double>(viewportPosition.y());
    *out = r;
    return true;
}

bool GeometryUtils::closestPointsOfSegmentAndLine(const Vector3<double>& p1, const Vector3<double>& p2,
                                                  const Vector3<double>& p3, const Vector3<double>& direction,
                                                  Vector3<double>* pa, Vector3<double>* pb, double* mua, double* mub)
{
    RVK_ASSERT(pa && pb);

    if (allComponentsBelowEps(direction)) return false;

    const Vector3<double> p13 = p1 - p3;
    const Vector3<double> p21 = p2 - p1;
    if (allComponentsBelowEps(p21)) return false;

    const double d1343 = p13.dot(direction);
    const double d4321 = direction.dot(p21);
    const double d1321 = p13.dot(p21);
    const double d4343 = direction.dot(direction);
    const double d2121 = p21.dot(p21);

    // Equals the product of both squared lengths and the squared sine of the angle between the
    // lines, so it shrinks towards zero for parallel lines, but also for very short directions.
    const double denom = d2121 * d4343 - d4321 * d4321;
    if (std::fabs(denom) < EPS) return false;

    // Solves for the pair whose connection is perpendicular to both lines. With p1 = (0, 0, 0), p2
    // = (2, 0, 0), p3 = (1, 1, 1) and direction (0, 1, 0), ua is 0.5 and ub is −1, giving the
    // points (1, 0, 0) and (1, 0, 1). The test on denom also rules out a zero d4343 here.
    const double ua = (d1343 * d4321 - d1321 * d4343) / denom;
    const double ub = (d1343 + d4321 * ua) / d4343;

    *pa = p1 + p21 * ua;
    *pb = p3 + direction * ub;
    if (mua) *mua = ua;
    if (mub) *mub = ub;
    return true;
}

}  // namespace rvk
