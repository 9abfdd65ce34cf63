/*
 * Looks up faces by number and intersects the geometry with a ray. Faces are numbered from zero
 * straight through the primitive sets in order, and getFaceIndices uses the same numbering as the
 * hits, so a reported face can be turned back into its vertex indices. One template loop finds the
 * hits and passes them to a callback; the rayIntersect overloads differ in whether they keep the
 * nearest hit or collect them all.
 */
#include "rvkDrawableGeo.h"


#include "rvkHitDetailDrawableGeo.h"
#include "rvkRay.h"
#include "rvkVertexBundle.h"

namespace rvk {

// Turns a number that counts through all sets into one local to a set: with sets of 10 and 5
// faces, face 12 is face 2 of the second set. A number past the last face leaves the output empty.
void DrawableGeo::getFaceIndices(size_t indexOfFace, Array<unsigned int>* indices) const
{
    RVK_ASSERT(indices);
    indices->setSizeZero();

    size_t start = 0;
    for (size_t s = 0; s < m_primitiveSets.size(); ++s)
    {
        const PrimitiveSet* prim = m_primitiveSets[s];
        const size_t faces = prim->faceCount();
        if (indexOfFace >= start && indexOfFace < start + faces)
        {
            prim->getFaceIndices(indexOfFace - start, indices);
            return;
        }
        start += faces;
    }
}

// Reports hits in face order, not by distance. Faces of one, two or three corners are tested as
// point, line or triangle; checkCorners decides whether a larger face is an assertion failure or
// is skipped. The normal stays zero for points and lines, and whenever wantNormal is false.
template <typename OnHit>
void DrawableGeo::forEachHit(const Ray& ray, bool wantNormal, bool checkCorners, OnHit onHit) const
{
    const Array<Vector3<float>>* vertices = m_vertexBundle->vertexArray();
    ref<Array<unsigned int>> corners = new Array<unsigned int>;
    std::uint32_t faceNumber = 0;
    for (size_t s = 0; s < m_primitiveSets.size(); ++s)
    {
        const PrimitiveSet* primSet = m_primitiveSets[s];
        RVK_ASSERT(primSet);
        const size_t faceCount = primSet->faceCount();
        // The face number advances in the loop header, so faces skipped by continue still count
        // and the numbering agrees with getFaceIndices.
        for (size_t f = 0; f < faceCount; ++f, ++faceNumber)
        {
            primSet->getFaceIndices(f, corners.p());
            const size_t numconn = corners->size();
            if (checkCorners) RVK_ASSERT(numconn <= 3);
            if (numconn < 1 || numconn > 3) continue;

            constref<Array<Vector3<float>>> positions = vertices;
            Vector3<double> p[3];
            for (size_t c = 0; c < numconn; ++c)
            {
                p[c] = Vector3<double>(positions->get((*corners)[c]));
            }

            Vector3<double> point;
            Vector3<double> normal = Vector3<double>::ZERO;
            bool hit = false;
            if (numconn == 3) hit = ray.triangleIntersectWithSphereTest(p[0], p[1], p[2], &point, wantNormal ? &normal : nullptr);
            else if (numconn == 2) hit = ray.lineIntersect(p[0], p[1], &point);
            else hit = ray.pointIntersect(p[0], &point);

            if (hit) onHit(point, normal, faceNumber);
        }
    }
}

// Keeps the hit nearest to the ray origin. Squared distances sort like real ones and need no root.
// The comparison is strict, so of two equally near faces the first wins. Each output may be null,
// and without a hit none is written.
bool DrawableGeo::rayIntersect(const Ray& ray, Vector3<double>* intersectionPoint, Vector3<double>* intersectionNormal,
                               std::uint32_t* faceHit) const
{
    bool anyHit = false;
    double bestDistanceSquared = 1e300;
    forEachHit(ray, true, true, [&](const Vector3<double>& point, const Vector3<double>& normal, std::uint32_t face) {
        anyHit = true;
        const double distanceSquared = point.pointDistanceSquared(ray.origin());
        if (distanceSquared < bestDistanceSquared)
        {
            bestDistanceSquared = distanceSquared;
            if (intersectionPoint) *intersectionPoint = point;
            if (intersectionNormal) *intersectionNormal = normal;
            if (faceHit) *faceHit = face;
        }
    });
    return anyHit;
}

// Appends to the vectors without emptying them; the entries added for one hit stand at the same
// step in each vector.
bool DrawableGeo::rayIntersect(const Ray& ray, std::vector<Vector3<double>>* intersectionPoints,
                               std::vector<Vector3<double>>* intersectionNormals, std::vector<std::uint32_t>* facesHit,
                               std::vector<double>* distances) const
{
    bool anyHit = false;
    forEachHit(ray, true, true, [&](const Vector3<double>& point, const Vector3<double>& normal, std::uint32_t face) {
        anyHit = true;
        if (intersectionPoints) intersectionPoints->push_back(point);
        if (intersectionNormals) intersectionNormals->push_back(normal);
        if (facesHit) facesHit->push_back(face);
        if (distances) distances->push_back(point.pointDistance(ray.origin()));
    });
    return anyHit;
}

// Unlike the overload with vectors, this one replaces the contents of its outputs, so they are
// empty after a miss. Faces with more than three corners are skipped instead of asserted.
bool DrawableGeo::rayIntersect(const Ray& ray, Array<Vector3<double>>* intersectionPoints,
                               Array<unsigned int>* facesHit) const
{
    if (intersectionPoints) intersectionPoints->setSizeZero();
    if (facesHit) facesHit->setSizeZero();

    std::vector<Vector3<double>> points;
    std::vector<unsigned int> faces;
    forEachHit(ray, false, false, [&](const Vector3<double>& point, const Vector3<double>&, std::uint32_t face) {
        points.push_back(point);
        faces.push_back(face);
    });
    if (points.empty()) return false;

    if (intersectionPoints) intersectionPoints->assign(points);
    if (facesHit) facesHit->assign(faces);
    return true;
}

// The detail stores just the face number, which getFaceIndices can resolve, and it is created only
// after a hit.
bool DrawableGeo::rayIntersectCreateDetail(const Ray& ray, Vector3<double>* intersectionPoint,
                                           ref<HitDetail>* hitDetail) const
{
    Vector3<double> normal;
    std::uint32_t faceHit = 0;
    if (!rayIntersect(ray, intersectionPoint, &normal, &faceHit)) return false;
    if (hitDetail) *hitDetail = new HitDetailDrawableGeo(faceHit);
    return true;
}

}  // namespace rvk
