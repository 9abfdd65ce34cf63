/*
 * Cuts ears off a polygon until two corners are left. The points are copied, the sign of the area
 * fixes a counter-clockwise list of corner indices, and a window of three neighbours moves around
 * that list. Each time the window forms an ear, its triangle is emitted and the middle corner
 * leaves the list, while the points stay where they are.
 */
#include "rvkPolygonTriangulator.h"

#include "rvkArray.h"

namespace rvk {

namespace {

const double EAR_EPSILON = 1e-10;

// Expects a counter-clockwise triangle, for which all three cross products are non-negative
// inside. A point exactly on a side counts as inside and so blocks the ear.
bool insideOrOnTriangle(const Vector2<double>& a, const Vector2<double>& b, const Vector2<double>& c,
                        const Vector2<double>& p)
{
    const double ab = (c.x() - b.x()) * (p.y() - b.y()) - (c.y() - b.y()) * (p.x() - b.x());
    const double bc = (a.x() - c.x()) * (p.y() - c.y()) - (a.y() - c.y()) * (p.x() - c.x());
    const double ca = (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
    return ab >= 0.0 && bc >= 0.0 && ca >= 0.0;
}

// u, v and w are positions in the list of remaining corners, not point indices, and m is the
// length of that list. The cross product is twice the signed area: (0,0), (1,0), (1,1) gives 1,
// while the reverse order gives -1 and is refused as reflex.
bool isEar(const std::vector<Vector2<double>>& points, const std::vector<size_t>& corners, size_t u, size_t v,
           size_t w, size_t m)
{
    const Vector2<double>& a = points[corners[u]];
    const Vector2<double>& b = points[corners[v]];
    const Vector2<double>& c = points[corners[w]];

    // Convex and not degenerate.
    if ((b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x()) < EAR_EPSILON) return false;

    for (size_t k = 0; k < m; ++k)
    {
        if (k == u || k == v || k == w) continue;
        if (insideOrOnTriangle(a, b, c, points[corners[k]])) return false;
    }
    return true;
}

}  // namespace

PolygonTriangulator::PolygonTriangulator(const ValueArray<Vector2<double>>& polygon) : m_polygon(polygon)
{
}

bool PolygonTriangulator::triangulate(std::vector<Vector2<double>>* triangles) const
{
    RVK_ASSERT(triangles);

    const size_t n = m_polygon.size();
    std::vector<Vector2<double>> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i)
    {
        points.push_back(m_polygon.val(i));
    }
    if (n < 3) return false;

    double area = 0.0;
    // Shoelace sum in which p trails q by one, starting with the side from the last corner to the
    // first.
    for (size_t p = n - 1, q = 0; q < n; p = q++)
    {
        area += points[p].x() * points[q].y() - points[q].x() * points[p].y();
    }
    area *= 0.5;

    // Walk the corners counter-clockwise whatever the polygon's winding.
    std::vector<size_t> corners(n);
    for (size_t i = 0; i < n; ++i)
    {
        corners[i] = area > 0.0 ? i : n - 1 - i;
    }

    size_t m = n;
    // Two rounds without an ear end the search. The allowance is renewed for the shorter list
    // after each cut.
    size_t tries = 2 * m;
    size_t v = m - 1;
    while (m > 2)
    {
        if (tries == 0) return false;
        --tries;

        // After a cut, v is the position of the corner that followed the removed one, or one past
        // the end if the last was removed; hence the wrap.
        size_t u = v;
        if (u >= m) u = 0;
        v = u + 1;
        if (v >= m) v = 0;
        size_t w = v + 1;
        if (w >= m) w = 0;

        if (isEar(points, corners, u, v, w, m))
        {
            triangles->push_back(points[corners[u]]);
            triangles->push_back(points[corners[v]]);
            triangles->push_back(points[corners[w]]);
            corners.erase(corners.begin() + static_cast<std::ptrdiff_t>(v));
            --m;
            tries = 2 * m;
        }
    }
    return true;
}

}  // namespace rvk
