/*
 * Combines the verdicts of several partition planes into one answer for points, boxes, triangles
 * and line segments. Points and boxes go through the same counting loop, the segment test uses the
 * point test for its ends and then looks for plane crossings, and the triangle test may fall back
 * on the segment test for its edges. The order of the planes can change a result, because counting
 * stops once enough have accepted. Without planes everything is rejected.
 */
#include "rvkPartitioner.h"

#include "rvkBoundingBox.h"
#include "rvkMatrix4.h"

namespace rvk {

namespace {

// Planes in order until enough accept (true) or a required one rejects (false).
template<typename Test>
bool acceptedByPlanes(const std::vector<PartitionPlane>& planes, size_t need, Test accepts)
{
    // With need 1, an accepting plane followed by a required one that rejects gives true, and the
    // reverse order gives false. A need above the number of planes can't be met.
    size_t accepted = 0;
    for (const PartitionPlane& p : planes)
    {
        if (accepts(p))
        {
            if (++accepted >= need) return true;
        }
        else if (p.isRequired())
        {
            return false;
        }
    }
    return false;
}

}  // namespace

Partitioner::Partitioner() : m_minimumAcceptCount(0)
{
}

// The base is default-constructed instead of copied; only the planes and the count are taken over.
Partitioner::Partitioner(const Partitioner& other) : Object(), m_minimumAcceptCount(other.m_minimumAcceptCount)
{
    for (const PartitionPlane& p : other.m_planes)
    {
        addPlane(p);
    }
}

Partitioner::~Partitioner()
{
}

void Partitioner::addPlane(const PartitionPlane& plane)
{
    m_planes.push_back(plane);
}

// Later planes move down by one index, so indices held by a caller shift, and so does the order of
// testing.
void Partitioner::removePlane(size_t index)
{
    RVK_ASSERT(index < m_planes.size());
    m_planes.erase(m_planes.begin() + static_cast<std::ptrdiff_t>(index));
}

void Partitioner::removeAllPlanes()
{
    m_planes.clear();
}

const PartitionPlane& Partitioner::plane(size_t index) const
{
    RVK_ASSERT(index < m_planes.size());
    return m_planes[index];
}

// The reference points into the vector, so adding or removing planes can invalidate it.
PartitionPlane& Partitioner::plane(size_t index)
{
    RVK_ASSERT(index < m_planes.size());
    return m_planes[index];
}

size_t Partitioner::planeCount() const
{
    return m_planes.size();
}

void Partitioner::setMinimumAcceptCount(size_t count)
{
    m_minimumAcceptCount = count;
}

size_t Partitioner::minimumAcceptCount() const
{
    return m_minimumAcceptCount;
}

void Partitioner::transform(const Matrix4<double>& matrix)
{
    for (PartitionPlane& p : m_planes)
    {
        p.transform(matrix);
    }
}

// Zero is resolved at each call, so "all planes" follows later additions and removals.
size_t Partitioner::neededAcceptCount() const
{
    return m_minimumAcceptCount == 0 ? m_planes.size() : m_minimumAcceptCount;
}

bool Partitioner::isPointAccepted(const Vector3<double>& point) const
{
    return acceptedByPlanes(m_planes, neededAcceptCount(), [&point](const PartitionPlane& p) { return p.isPointAccepted(point); });
}

bool Partitioner::isBoxAccepted(const BoundingBox& box) const
{
    return acceptedByPlanes(m_planes, neededAcceptCount(), [&box](const PartitionPlane& p) { return p.isBoxAccepted(box); });
}

// Counts like acceptedByPlanes, but also has to know whether a plane with ON in its mask was met
// on the way.
bool Partitioner::isTriangleAccepted(const Vector3<double>& a, const Vector3<double>& b, const Vector3<double>& c) const
{
    const size_t need = neededAcceptCount();
    size_t accepted = 0;
    bool anyOn = false;
    for (const PartitionPlane& p : m_planes)
    {
        // Set before the test, so a plane that goes on to reject the triangle counts here too.
        // Planes after the deciding one are not looked at.
        if (p.positionMask() & PartitionPlane::ON) anyOn = true;

        if (!p.isTriangleAccepted(a, b, c))
        {
            if (p.isRequired()) return false;
            continue;
        }
        if (++accepted < need) continue;

        // Without ON, each accepting plane has accepted all three corners, so no edge test is
        // needed.
        if (!anyOn) return true;
        // Acceptance through ON alone may come from corners that only touch the planes: an
        // edge must reach the region.
        return isLineSegmentAccepted(a, b, nullptr, nullptr) || isLineSegmentAccepted(b, c, nullptr, nullptr) ||
               isLineSegmentAccepted(c, a, nullptr, nullptr);
    }
    return false;
}

// Gathers up to two points: first the accepted ends, then crossings with the planes in plane
// order. The outputs keep that order, so they need not run from start to end.
bool Partitioner::isLineSegmentAccepted(const Vector3<double>& start, const Vector3<double>& end,
                                        Vector3<double>* clippedStart, Vector3<double>* clippedEnd) const
{
    Vector3<double> results[2];
    size_t numResults = 0;
    if (isPointAccepted(start)) results[numResults++] = start;
    if (isPointAccepted(end)) results[numResults++] = end;

    if (numResults == 2)
    {
        if (clippedStart) *clippedStart = start;
        if (clippedEnd) *clippedEnd = end;
        return true;
    }

    const size_t need = neededAcceptCount();
    const Vector3<double> d = end - start;
    bool crossing = false;
    for (size_t i = 0; i < m_planes.size(); ++i)
    {
        const Plane& plane = m_planes[i].plane();
        const double denominator = plane.A() * d.x() + plane.B() * d.y() + plane.C() * d.z();
        if (denominator == 0.0) continue;  // parallel to the plane
        // Solves for the plane value becoming zero along the segment. From z = -1 to z = 3 with
        // the plane z = 0, the denominator is 4 and t = 1 / 4.
        const double t = -plane.distanceSquared(start) / denominator;
        // Written as a negation so that a NaN is skipped as well.
        if (!(t >= 0.0 && t <= 1.0)) continue;

        Vector3<double> candidate = d;
        candidate *= t;
        candidate = start + candidate;

        // The candidate lies on plane i, which counts as accepting it without a test.
        size_t count = 1;
        bool accepted = count >= need;
        bool rejected = false;
        // Unlike acceptedByPlanes, this goes on after enough planes have accepted, so a required
        // plane anywhere in the list can still reject the candidate.
        for (size_t j = 0; j < m_planes.size(); ++j)
        {
            if (j == i) continue;
            const PartitionPlane& other = m_planes[j];
            if (other.isPointAccepted(candidate))
            {
                if (++count >= need) accepted = true;
            }
            else if (other.isRequired())
            {
                rejected = true;
                break;
            }
        }
        if (!accepted || rejected) continue;

        crossing = true;
        results[numResults++] = candidate;
        if (numResults == 2)
        {
            if (clippedStart) *clippedStart = results[0];
            if (clippedEnd) *clippedEnd = results[1];
            return true;
        }
    }

    // One accepted end is not enough; without an accepted crossing the segment is rejected.
    if (!crossing) return false;
    if (clippedStart) *clippedStart = results[0];
    if (clippedEnd) *clippedEnd = Vector3<double>::UNDEFINED;
    return true;
}

}  // namespace rvk
