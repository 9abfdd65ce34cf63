#pragma once

#include "rvkVector2.h"

#include <vector>

namespace rvk {

template<typename T> class ValueArray;

// Splits a simple plane polygon, given in either winding, into triangles by ear clipping.
class PolygonTriangulator
{
public:
    // The polygon is kept by reference and must outlive the triangulator.
    explicit PolygonTriangulator(const ValueArray<Vector2<double>>& polygon);

    // Appends three counter-clockwise points per triangle after what the list holds. False for
    // fewer than three points or when no ear is found (self-intersecting or degenerate); the
    // triangles found until then stay in the list.
    bool triangulate(std::vector<Vector2<double>>* triangles) const;

private:
    const ValueArray<Vector2<double>>& m_polygon;
};

}  // namespace rvk
