/*
 * Answers spatial queries on an extraction and builds its arrow glyphs. A pick takes the ray into
 * the result's own coordinates, finds the nearest hit there and converts the hit point and normal
 * back to scene coordinates for the pick item. Probing finds the triangle that holds a point and
 * interpolates its corner values. After a split the index arrays refer to the split vertices, so
 * geometric tests use the active vertex array, while probing goes back to the unsplit triangles to
 * reach node values.
 */
#include "WQOFeatureExtractionResult.h"

#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "WQOGeometryMath.h"
#include "WQOLinAlgebraUtils.h"
#include "WQOPlane.h"
#include "WQOSelection.h"
#include "WQOVectorArray.h"
#include "rvkArrowGenerator.h"
#include "rvkAssert.h"
#include "rvkDrawableGeo.h"
#include "rvkDrawableVectors.h"
#include "rvkGeometryBuilderTriangles.h"
#include "rvkRay.h"
#include "rvkScalarMapper.h"

namespace {

using WQint = int;
using VertexArray = rvk::Array<rvk::Vector3<float>>;

WQVector ToWQ(const rvk::Vector3<float>& p)
{
    return WQVector(p.x(), p.y(), p.z());
}

rvk::Vector3<double> ToDouble(const rvk::Vector3<float>& p)
{
    return rvk::Vector3<double>(p.x(), p.y(), p.z());
}

// Mean of the vertices named by count consecutive indices from first on; count must not be zero.
// Callers pass 3 for a triangle and 2 for a segment.
rvk::Vector3<float> Centroid(const VertexArray& v, const rvk::Array<unsigned int>& idx, size_t first, size_t count)
{
    rvk::Vector3<float> sum(0.0f, 0.0f, 0.0f);
    for (size_t c = 0; c < count; c++)
        sum += v.get(idx.get(first + c));
    return sum / static_cast<float>(count);
}

// The ray in the result's own coordinates; false when the placement has no inverse, which
// would collapse every ray onto the origin.
bool LocalRay(const rvk::Matrix4<double>& transformation, const rvk::Ray& ray, rvk::Ray* pLocal, bool* pbTransformed)
{
    *pLocal = ray;
    *pbTransformed = !transformation.isIdentity();
    // The flag stays false for an identity placement, which later spares PickItem the way back to
    // scene coordinates.
    if (!*pbTransformed)
        return true;
    bool bInverted = false;
    const rvk::Matrix4<double> inverse = transformation.getInverted(&bInverted);
    if (!bInverted)
        return false;
    pLocal->transform(inverse);
    return true;
}

}  // namespace

// Works in three steps: clamp, scale and colour the vectors, find an anchor for each according to
// the mapping, then set the one arrow mesh they share. Vector i, colour i and anchor i belong
// together, so no step may drop or reorder entries. Returns null without vector results or
// vertices.
rvk::ref<rvk::DrawableVectors> WQFeatureExtractionResult::CreateVectorsDrawable(
    const rvk::ScalarMapper* pScalarMapper, double scaleFactor, double minClampLength, double maxClampLength,
    double minVisibleLength, double maxVisibleLength, double shaftRelativeRadius, double headRelativeRadius,
    double headRelativeLength)
{
    if (!pDataVec || vertexArray.isNull())
        return nullptr;

    rvk::ref<rvk::DrawableVectors> drawable = new rvk::DrawableVectors("u_transformationMatrix", "u_color");

    const WQVectorArray* apiVectors = pDataVec->GetVectors();
    RVK_ASSERT(apiVectors);
    RVK_ASSERT(apiVectors->GetNumItems() >= 0);
    const size_t n = static_cast<size_t>(apiVectors->GetNumItems());
    rvk::ref<VertexArray> vecRes = new VertexArray;
    vecRes->resize(n);
    rvk::ref<rvk::Array<rvk::Color3f>> colors;
    // Without a mapper or scalars the colour array stays null, and null is what setColors receives
    // at the end.
    if (pScalarMapper && pDataScl)
    {
        colors = new rvk::Array<rvk::Color3f>;
        colors->resize(n);
    }

    // A range of 0 to -1 is inactive, for example. With both ranges inactive the length is not
    // needed and is not computed.
    const bool bVisibleRange = maxVisibleLength >= minVisibleLength;
    const bool bClampRange = maxClampLength >= minClampLength;
    for (size_t i = 0; i < n; i++)
    {
        WQVector v = apiVectors->Get(static_cast<int>(i));
        // The length is taken before scaling, so both ranges are in units of the result. With a
        // visible range of 0 to 10, a clamp range of 1 to 5 and a scale of 2, length 8 is clamped
        // to 5 and drawn as 10, while length 12 is hidden.
        const double dLength = (bVisibleRange || bClampRange) ? v.L2Norm() : WQ_UNDEFINED_DOUBLE;
        if (bVisibleRange && (dLength < minVisibleLength || dLength > maxVisibleLength))
            vecRes->set(i, rvk::Vector3<float>(0.0f, 0.0f, 0.0f));
        else
        {
            // A zero vector stays zero: SetLength leaves it without a direction to scale.
            if (bClampRange && dLength < minClampLength)
                v.SetLength(minClampLength);
            else if (bClampRange && dLength > maxClampLength)
                v.SetLength(maxClampLength);
            v *= scaleFactor;
            vecRes->set(i, rvk::Vector3<float>(static_cast<float>(v.x), static_cast<float>(v.y),
                                               static_cast<float>(v.z)));
        }
        // The scalar is looked up by the number of the vector, so the colours match only when
        // scalars and vectors are laid out alike.
        if (colors.notNull())
            colors->set(i, rvk::Color3f(pScalarMapper->colorFromScalar(pDataScl->GetResult(static_cast<int>(i)))));
    }

    // Anchors by mapping; vectors of elements or corners are placed by their primitives, never
    // looked up by vertex.
    const VertexArray* active = ActiveVertexArray();
    const size_t numTris = static_cast<size_t>(GetNumTriangles());
    const size_t numLines = static_cast<size_t>(GetNumLines());
    const VertexArray* positions = nullptr;
    rvk::ref<VertexArray> anchors = new VertexArray;
    switch (pDataVec->GetResultMapping())
    {
        case WQFEM_RESMAPPING_NODES:
            // Node vectors stay on the original vertices even after a split, which gives one arrow
            // per node and not one per duplicated vertex.
            RVK_ASSERT(vertexArray->size() == vecRes->size());
            positions = vertexArray.p();
            break;
        case WQFEM_RESMAPPING_ELEMENTS:
        {
            // Triangles come first, then segments, as in the values: with two triangles and one
            // segment, vector 2 sits at the middle of the segment.
            RVK_ASSERT(vecRes->size() == numTris + numLines);
            anchors->reserve(n);
            for (size_t t = 0; t < numTris; t++)
                anchors->add(Centroid(*active, *trianglesIndices, 3 * t, 3));
            for (size_t s = 0; s < numLines; s++)
                anchors->add(Centroid(*active, *linesIndices, 2 * s, 2));
            positions = anchors.p();
            break;
        }
        case WQFEM_RESMAPPING_ELEMENT_NODES:
        {
            // Three per triangle, then two per segment, as the values are laid out.
            RVK_ASSERT(vecRes->size() == 3 * numTris + 2 * numLines);
            // Two triangles and one segment give eight anchors; vector 7 belongs to the second end
            // of the segment.
            anchors->reserve(n);
            for (size_t k = 0; k < 3 * numTris; k++)
                anchors->add(active->get(trianglesIndices->get(k)));
            for (size_t k = 0; k < 2 * numLines; k++)
                anchors->add(active->get(linesIndices->get(k)));
            positions = anchors.p();
            break;
        }
        default:
            RVK_FAIL_MSG("Unsupported result mapping");
    }
    // An empty result has no vectors to set, yet the caller still gets a drawable with its glyph
    // and not null.
    if (n > 0)
        drawable->setVectors(positions, vecRes.p());
    drawable->setColors(colors.p());

    rvk::ArrowGenerator arrow;
    arrow.setNumSlices(20);
    arrow.setHeadRelativeLength(static_cast<float>(headRelativeLength));
    arrow.setHeadRelativeRadius(static_cast<float>(headRelativeRadius));
    arrow.setShaftRelativeRadius(static_cast<float>(shaftRelativeRadius));
    rvk::GeometryBuilderTriangles builder;
    arrow.generate(&builder);
    drawable->setGlyph(builder.trianglesUShort().p(), builder.vertices().p());
    return drawable;
}

namespace {

// The fields every pick of a result shares.
WQPickItem PickItem(const WQFeatureExtractionResult& res, unsigned char itemType, int iPolygonIndex,
                    const rvk::Vector3<double>& localOrigin, rvk::Vector3<double> point, rvk::Vector3<double> normal,
                    bool bTransformed)
{
    WQPickItem item;
    item.m_partType = itemType;
    item.m_iGeometryID = res.partKey.key.iFirst;
    item.m_iFEMModelID = res.partKey.iExtraID2;
    item.m_part.Set(res.partIndex, res.partKey.key.iSecond);
    item.m_iPolygonIndex = iPolygonIndex;
    // Must come before the transformation below: the origin and the point are both still in the
    // result's own coordinates here.
    item.m_dDistance = static_cast<float>((localOrigin - point).length());
    if (bTransformed)
    {
        point.transformPoint(res.transformation);
        normal.transformVector(res.transformation);
    }
    item.m_intersectionPoint = WQVector(point.x(), point.y(), point.z());
    item.m_intersectionNormal = WQVector(normal.x(), normal.y(), normal.z());
    return item;
}

// Entry i of an element index array, when it has one.
bool ElementIndex(const rvk::ref<rvk::Array<unsigned int>>& elements, size_t i, int* piElement)
{
    // Leaves the output untouched, so a pick item without an element number keeps the value it was
    // constructed with.
    if (elements.isNull() || i >= elements->size())
        return false;
    *piElement = static_cast<int>(elements->get(i));
    return true;
}

}  // namespace

// Moves the ray to the geometry instead of the geometry to the ray, so the drawable is tested as
// it is. An item is added only after a hit.
bool WQFeatureExtractionResult::PickDrawable(const rvk::DrawableGeo* geo, const rvk::Ray& ray,
                                             WQPickResult* pPickResult, unsigned char itemType,
                                             int polygonIndexOffset) const
{
    RVK_ASSERT(geo && pPickResult);
    rvk::Ray localRay;
    bool bTransformed = false;
    if (!LocalRay(transformation, ray, &localRay, &bTransformed))
        return false;

    rvk::Vector3<double> point;
    rvk::Vector3<double> normal;
    std::uint32_t face = 0;
    if (!geo->rayIntersect(localRay, &point, &normal, &face))
        return false;

    // The offset goes into the polygon index alone: face 4 with an offset of 100 is reported as
    // polygon 104, while the element is looked up under 4.
    WQPickItem item = PickItem(*this, itemType, static_cast<int>(face) + polygonIndexOffset, localRay.origin(),
                               point, normal, bTransformed);
    // A lines drawable numbers segments: their elements are not the triangles'.
    const bool bTriangleFaces = geo->triangleCount() > 0;
    ElementIndex(bTriangleFaces ? trianglesElementIndices : linesElementIndices, face, &item.m_element.iFirst);
    pPickResult->AddItem(item);
    return true;
}

// Needs no drawable: it tests the triangles of the index array one by one and keeps the nearest
// hit. It works before and after a split, because the index array and the active vertices change
// together. Segments are not tested.
bool WQFeatureExtractionResult::PickTriangles(const rvk::Ray& ray, WQPickResult* pPickResult, unsigned char itemType,
                                              int polygonIndexOffset) const
{
    const VertexArray* active = ActiveVertexArray();
    if (trianglesIndices.isNull() || !active)
        return false;
    RVK_ASSERT(pPickResult);
    rvk::Ray localRay;
    bool bTransformed = false;
    if (!LocalRay(transformation, ray, &localRay, &bTransformed))
        return false;

    // Larger than the squared distance of ordinary hits, so the first one replaces it; iBest stays
    // -1 until then and marks a miss.
    double dBest = 1e300;
    int iBest = -1;
    rvk::Vector3<double> bestPoint(WQ_UNDEFINED_DOUBLE, WQ_UNDEFINED_DOUBLE, WQ_UNDEFINED_DOUBLE);
    rvk::Vector3<double> bestNormal = bestPoint;
    const int numTris = GetNumTriangles();
    for (int t = 0; t < numTris; t++)
    {
        rvk::Vector3<double> point;
        rvk::Vector3<double> normal;
        if (!localRay.triangleIntersectWithSphereTest(ToDouble(active->get(trianglesIndices->get(3 * t))),
                                                      ToDouble(active->get(trianglesIndices->get(3 * t + 1))),
                                                      ToDouble(active->get(trianglesIndices->get(3 * t + 2))),
                                                      &point, &normal))
            continue;
        // Strictly nearer: of equal distances the first triangle stays.
        const double d = point.pointDistanceSquared(localRay.origin());
        // Squared distances are enough for the comparison; PickItem computes the real one for the
        // winner.
        if (d < dBest)
        {
            dBest = d;
            iBest = t;
            bestPoint = point;
            bestNormal = normal;
        }
    }
    if (iBest < 0)
        return false;

    WQPickItem item =
        PickItem(*this, itemType, iBest + polygonIndexOffset, localRay.origin(), bestPoint, bestNormal, bTransformed);
    // The plain triangle number is used here, since the element array knows nothing of the
    // caller's offset.
    ElementIndex(trianglesElementIndices, static_cast<size_t>(iBest), &item.m_element.iFirst);
    pPickResult->AddItem(item);
    return true;
}

// Linear search in index order: where triangles meet or overlap, the one with the lowest number
// wins. The local vertexArray hides the member on purpose of the lookup, because trianglesIndices
// refers to the active vertices.
int WQFeatureExtractionResult::FindTriangle(const WQVector& point, double tolerance) const
{
    const VertexArray* vertexArray = ActiveVertexArray();
    RVK_ASSERT(vertexArray);
    const int numTris = GetNumTriangles();
    for (int t = 0; t < numTris; t++)
    {
        if (IsPointInTriangle(vertexArray->get(trianglesIndices->get(3 * t)),
                              vertexArray->get(trianglesIndices->get(3 * t + 1)),
                              vertexArray->get(trianglesIndices->get(3 * t + 2)), point, tolerance))
            return t;
    }
    return -1;
}

// The point must pass two tests: inside the outline of the triangle, and nearer to its plane than
// the tolerance. With a tolerance of 0.1, a point inside the outline at height 0.05 is accepted
// and one at 0.1 is not. A tolerance of zero accepts nothing, since even distance 0 is not below
// it.
bool WQFeatureExtractionResult::IsPointInTriangle(const rvk::Vector3<float>& p0, const rvk::Vector3<float>& p1,
                                                  const rvk::Vector3<float>& p2, const WQVector& point,
                                                  double tolerance)
{
    const WQVector corners[3] = {ToWQ(p0), ToWQ(p1), ToWQ(p2)};
    WQVector n = WQVector::Cross(corners[1] - corners[0], corners[2] - corners[0]);
    n.Normalize();
    if (!WQPointInPolygon(n, corners, 3, point))
        return false;
    WQPlane plane;
    plane.Set(corners[0], n);
    return std::fabs(plane.SignedDistance(point)) < tolerance;
}

namespace {

// The values at a point of triangle t (found when negative), interpolated between its corners:
// the unsplit vertices with their node values, or for values per corner the corners themselves
// with the values 3t to 3t + 2. Split and unsplit results give the same.
template <class Item, class Array, class Interpolate>
Item Probe(const WQFeatureExtractionResult& res, const WQVector& point, int t, double tolerance, const Array* values,
           int iMapping, const Item& undefined, Interpolate interpolate)
{
    // Has to come first: callers without a result pass null values and a placeholder mapping of 0,
    // which must not be looked at.
    if (res.trianglesIndices.isNull() || !values || values->GetNumItems() < 1)
        return undefined;
    if (t < 0)
        t = res.FindTriangle(point, tolerance);
    // Catches both a search that found nothing and a triangle number from the caller that is out
    // of range.
    if (t < 0 || t >= res.GetNumTriangles() || res.vertexArray.isNull())
        return undefined;
    // A value per element is constant over the triangle, so nothing is interpolated. Triangle
    // values precede segment values, so t is the index as it stands.
    if (iMapping == WQFEM_RESMAPPING_ELEMENTS)
        return t < values->GetNumItems() ? values->Get(t) : undefined;
    if (iMapping != WQFEM_RESMAPPING_NODES && iMapping != WQFEM_RESMAPPING_ELEMENT_NODES)
        return undefined;

    // Node values are numbered like vertexArray. After a split trianglesIndices numbers the split
    // vertices instead and would pick wrong nodes, so the triangles from before the split are
    // read. This counts on triangle t being the same one in both arrays.
    const rvk::ref<rvk::Array<unsigned int>>& unsplit =
        res.m_splittedNodes ? res.unsplitTrianglesIndices : res.trianglesIndices;
    // One value per triangle corner and segment end, whether or not the result was split.
    if (iMapping == WQFEM_RESMAPPING_ELEMENT_NODES)
        RVK_ASSERT(values->GetNumItems() == 3 * res.GetNumTriangles() + 2 * res.GetNumLines());
    WQVector nodes[3];
    Item items[3];
    for (int c = 0; c < 3; c++)
    {
        const unsigned int node = unsplit->get(3 * t + c);
        nodes[c] = ToWQ(res.vertexArray->get(node));
        // For corner 1 of triangle 2 a value per corner is number 7, while a value per node has
        // the number of the node itself.
        const int iValue = iMapping == WQFEM_RESMAPPING_ELEMENT_NODES ? 3 * t + c : static_cast<int>(node);
        // One missing corner value makes the whole answer undefined; no value is built from the
        // remaining corners.
        if (iValue >= values->GetNumItems())
            return undefined;
        items[c] = values->Get(iValue);
    }
    return interpolate(nodes, items);
}

}  // namespace

// Hands Probe the scalar array and a callback that weights the three corner values by inverse
// distance to the point. The tolerance matters only when triangleIndex is negative, because a
// given triangle is used without testing whether the point lies in it.
double WQFeatureExtractionResult::InterpolateScalar(const WQVector& point, int triangleIndex, double tolerance) const
{
    const int order[3] = {0, 1, 2};
    return Probe(*this, point, triangleIndex, tolerance, pDataScl ? pDataScl->GetResults() : nullptr,
                 pDataScl ? pDataScl->GetResultMapping() : 0, WQ_UNDEFINED_DOUBLE,
                 [&](const WQVector* nodes, const double* values) {
                     double dValue = WQ_UNDEFINED_DOUBLE;
                     WQInterpolateInverseDistance(nodes, order, 3, values, nullptr, 1, &point, &dValue, nullptr);
                     return dValue;
                 });
}

// Follows the same path as the scalars, with the vector arguments filled in and the scalar ones
// null. The search tolerance is fixed at about 1e-10, so with a negative triangleIndex the point
// must lie almost exactly in the plane of a triangle; for a point further off, the caller has to
// pass the triangle number.
WQVector WQFeatureExtractionResult::InterpolateVector(const WQVector& point, int triangleIndex) const
{
    const int order[3] = {0, 1, 2};
    return Probe(*this, point, triangleIndex, static_cast<double>(1e-10f), pDataVec ? pDataVec->GetVectors() : nullptr,
                 pDataVec ? pDataVec->GetResultMapping() : 0, WQ_UNDEFINED_VECTOR,
                 [&](const WQVector* nodes, const WQVector* vectors) {
                     WQVector result = WQ_UNDEFINED_VECTOR;
                     WQInterpolateInverseDistance(nodes, order, 3, nullptr, vectors, 1, &point, nullptr, &result);
                     return result;
                 });
}
