// The outer surface of a FEM part clipped to a band of a scalar field: the side walls of an
// iso volume.

#include <vector>

#include "WQODataFEMGeometry.h"
#include "WQODataMetaData.h"
#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"
#include "WQOArray.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

void WQGetSurfaceTriangleIndices(int k, int n, int* a, int* b, int* c)
{
    static const int aiTriangle6[4][3] = {{0, 1, 5}, {1, 3, 5}, {1, 2, 3}, {5, 3, 4}};
    static const int aiQuad8[6][3] = {{0, 1, 7}, {1, 2, 3}, {3, 4, 5}, {5, 6, 7}, {1, 3, 7}, {3, 5, 7}};
    const int* piTriangle = nullptr;
    if (n == 6)
        piTriangle = aiTriangle6[k];
    else if (n == 8)
        piTriangle = aiQuad8[k];
    if (piTriangle)
    {
        *a = piTriangle[0];
        *b = piTriangle[1];
        *c = piTriangle[2];
        return;
    }
    *a = 0;
    *b = k + 1;
    *c = k + 2;
}

double WQDataFEMPart::GetMappedScalar(WQFEMResultMappingType mapping, const WQRealArray* pafValues, int iElementIdx,
                                      int iNodeIdx) const
{
    switch (mapping)
    {
    case WQFEM_RESMAPPING_ELEMENTS:
        return pafValues->Get(iElementIdx);
    case WQFEM_RESMAPPING_NODES:
        return pafValues->Get(iNodeIdx);
    case WQFEM_RESMAPPING_ELEMENT_NODES:
        RVK_ASSERT(m_pElements);
        return pafValues->Get(m_pElements->GetElementNodePosition(iElementIdx, iNodeIdx));
    default:
        RVK_ASSERT_MSG(false, "Mapping not supported");
        return 0.0;
    }
}

WQVector WQDataFEMPart::GetMappedVector(WQFEMResultMappingType mapping, const WQVectorArray* paValues,
                                        int iElementIdx, int iNodeIdx) const
{
    switch (mapping)
    {
    case WQFEM_RESMAPPING_ELEMENTS:
        return paValues->Get(iElementIdx);
    case WQFEM_RESMAPPING_NODES:
        return paValues->Get(iNodeIdx);
    case WQFEM_RESMAPPING_ELEMENT_NODES:
        RVK_ASSERT(m_pElements);
        return paValues->Get(m_pElements->GetElementNodePosition(iElementIdx, iNodeIdx));
    default:
        RVK_ASSERT_MSG(false, "Mapping not supported");
        return WQ_UNDEFINED_VECTOR;
    }
}

WQVector WQDataFEMPart::ComputeIsoEdgePoint(WQFEMResultMappingType scalarMapping, const WQRealArray* pafIsoSclField,
                                            const WQNodes& nodes, int iElementIdx, int iNode1, int iNode2,
                                            double dLevel, const WQRealArray* pafMappedScalars,
                                            double* pdMappedScalar, WQFEMResultMappingType vectorMapping,
                                            const WQVectorArray* paMappedVectors, WQVector* pMappedVector) const
{
    const double s1 = GetMappedScalar(scalarMapping, pafIsoSclField, iElementIdx, iNode1);
    const double s2 = GetMappedScalar(scalarMapping, pafIsoSclField, iElementIdx, iNode2);
    const int iLow = s2 > s1 ? iNode1 : iNode2;
    const int iHigh = s2 > s1 ? iNode2 : iNode1;
    const double dLow = s2 > s1 ? s1 : s2;
    const double dDiff = s2 > s1 ? s2 - s1 : s1 - s2;
    const double t = dDiff > 0.0 ? (dLevel - dLow) / dDiff : 1.0;
    const WQVector& pLow = nodes.Get(iLow);
    const WQVector point = pLow + (nodes.Get(iHigh) - pLow) * t;
    if (pafMappedScalars && pdMappedScalar)
    {
        const double mLow = GetMappedScalar(scalarMapping, pafMappedScalars, iElementIdx, iLow);
        *pdMappedScalar = mLow + t * (GetMappedScalar(scalarMapping, pafMappedScalars, iElementIdx, iHigh) - mLow);
    }
    if (paMappedVectors && pMappedVector)
    {
        const WQVector vLow = GetMappedVector(vectorMapping, paMappedVectors, iElementIdx, iLow);
        *pMappedVector = vLow + (GetMappedVector(vectorMapping, paMappedVectors, iElementIdx, iHigh) - vLow) * t;
    }
    return point;
}

namespace {

// A triangle corner: an element node, or a point clipped onto an edge with its values.
struct HullCorner
{
    int iNode;  // -1 for a clipped point
    WQVector point;
    double dScalar;
    WQVector vector;
    int iAtNode;  // the node a clipped point falls on (the level is that node's value), else -1
};

// Which mappings a kind of emitted triangle accepts besides the element mapping.
enum class CornerRule
{
    NodesOnly,          // whole triangles
    NodesOrCorners,     // the two triangles between both levels
    CornersElseNodes,   // the other clipped cases
};

// Whether the corners at positions x and y of a surface triangle (0, 1, 2 in its own order),
// followed by the third one, turn the way the triangle does.
bool TurnsWithTriangle(int x, int y)
{
    return (y - x + 3) % 3 == 1;
}

// The triangles of the hull as they are emitted, with the values the given fields carry.
class HullTriangles
{
public:
    HullTriangles(const WQDataFEMPart& part, const WQNodes& nodes, const WQRealArray* pafIso, double dMin,
                  double dMax, WQFEMResultMappingType scalarMapping, const WQRealArray* pafScalars,
                  WQFEMResultMappingType vectorMapping, const WQVectorArray* paVectors)
        : m_part(part), m_nodes(nodes), m_pafIso(pafIso), m_dMin(dMin), m_dMax(dMax), m_scalarMapping(scalarMapping),
          m_pafScalars(pafScalars), m_vectorMapping(vectorMapping), m_paVectors(paVectors)
    {
    }

    HullCorner Node(int iNode) const { return HullCorner{iNode, m_nodes.Get(iNode), 0.0, WQVector(0, 0, 0), iNode}; }

    // The point of edge (x, y) at the level, with its mapped values.
    HullCorner Edge(int e, int x, int y, double dLevel) const
    {
        HullCorner c{-1, WQVector(0, 0, 0), WQ_UNDEFINED_DOUBLE, WQ_UNDEFINED_VECTOR, -1};
        c.point = m_part.ComputeIsoEdgePoint(m_scalarMapping, m_pafIso, m_nodes, e, x, y, dLevel, m_pafScalars,
                                             &c.dScalar, m_vectorMapping, m_paVectors, &c.vector);
        // A level equal to an end's value puts the point on that end (the edge parameter is
        // exactly 0 or 1 there), whatever rounding does to its coordinates.
        if (dLevel == m_part.GetMappedScalar(m_scalarMapping, m_pafIso, e, x))
            c.iAtNode = x;
        else if (dLevel == m_part.GetMappedScalar(m_scalarMapping, m_pafIso, e, y))
            c.iAtNode = y;
        return c;
    }

    void Emit(int e, CornerRule rule, const HullCorner& a, const HullCorner& b, const HullCorner& c)
    {
        const HullCorner* corners[3] = {&a, &b, &c};
        for (const HullCorner* p : corners)
            m_points.push_back(p->point);
        m_sources.push_back(e);
        if (m_pafScalars)
        {
            if (m_scalarMapping == WQFEM_RESMAPPING_ELEMENTS)
                m_scalars.push_back(m_pafScalars->Get(e));
            else
            {
                const WQFEMResultMappingType mapping = CornerMapping(m_scalarMapping, rule, false);
                for (const HullCorner* p : corners)
                    m_scalars.push_back(p->iNode < 0 ? p->dScalar
                                                     : m_part.GetMappedScalar(mapping, m_pafScalars, e, p->iNode));
            }
        }
        if (m_paVectors)
        {
            if (m_vectorMapping == WQFEM_RESMAPPING_ELEMENTS)
                m_vectors.push_back(m_paVectors->Get(e));
            else
            {
                const WQFEMResultMappingType mapping = CornerMapping(m_vectorMapping, rule, true);
                for (const HullCorner* p : corners)
                    m_vectors.push_back(p->iNode < 0 ? p->vector
                                                     : m_part.GetMappedVector(mapping, m_paVectors, e, p->iNode));
            }
        }
    }

    // A clipped triangle, turned round (its last two corners swapped) when bReverse, and left
    // out when it spans no area: where a level meets a node value, clipped points fall on
    // the node.
    void EmitClipped(int e, CornerRule rule, const HullCorner& a, const HullCorner& b, const HullCorner& c,
                     bool bReverse)
    {
        const auto same = [](const HullCorner& x, const HullCorner& y) {
            return x.iAtNode >= 0 && x.iAtNode == y.iAtNode;
        };
        if (same(a, b) || same(b, c) || same(a, c))
            return;
        const WQVector normal = WQVector::Cross(b.point - a.point, c.point - a.point);
        if (normal.x == 0.0 && normal.y == 0.0 && normal.z == 0.0)
            return;
        if (bReverse)
            Emit(e, rule, a, c, b);
        else
            Emit(e, rule, a, b, c);
    }

    // One surface triangle with corners a, b, c (global nodes), facing outward in that order.
    // Every piece of it faces the same way.
    void Clip(int e, int a, int b, int c)
    {
        // Positions (0, 1, 2 for a, b, c) of the corners in each list, in corner order.
        int aiInside[3], aiBelow[3], aiAbove[3];
        int I = 0, B = 0, A = 0;
        const int aiCorners[3] = {a, b, c};
        for (int k = 0; k < 3; k++)
        {
            const double d = m_part.GetMappedScalar(m_scalarMapping, m_pafIso, e, aiCorners[k]);
            if (WQIsUndefined(d))
                return;
            if (d < m_dMin)
                aiBelow[B++] = k;
            else if (d > m_dMax)
                aiAbove[A++] = k;
            else
                aiInside[I++] = k;
        }
        auto node = [&](int k) { return aiCorners[k]; };
        const CornerRule clipped = CornerRule::CornersElseNodes;
        if (I == 3)
        {
            Emit(e, CornerRule::NodesOnly, Node(a), Node(b), Node(c));
        }
        else if (I == 0 && B >= 1 && A >= 1)
        {
            const bool bLoneBelow = B == 1;
            const int L = bLoneBelow ? aiBelow[0] : aiAbove[0];
            const int* piOther = bLoneBelow ? aiAbove : aiBelow;
            const int P = piOther[0];
            const int Q = piOther[1];
            const HullCorner q1 = Edge(e, node(L), node(P), m_dMin), q2 = Edge(e, node(L), node(P), m_dMax);
            const HullCorner q3 = Edge(e, node(L), node(Q), m_dMin), q4 = Edge(e, node(L), node(Q), m_dMax);
            // The strip runs from L's level to the other one: it turns as (L, P, Q) does when
            // the dMin points lie nearer to L, the other way when the dMax points do.
            const bool bReverse = TurnsWithTriangle(L, P) != bLoneBelow;
            EmitClipped(e, CornerRule::NodesOrCorners, q1, q2, q3, bReverse);
            EmitClipped(e, CornerRule::NodesOrCorners, q2, q4, q3, bReverse);
        }
        else if (I == 1 && (B == 2 || A == 2))
        {
            const int* piPair = B == 2 ? aiBelow : aiAbove;
            const double dLevel = B != 0 ? m_dMin : m_dMax;
            const int I0 = aiInside[0];
            // (I0, P, Q) must turn with the triangle; the middle corner inside turns it round.
            const bool bSwap = !TurnsWithTriangle(I0, piPair[0]);
            const int P = bSwap ? piPair[1] : piPair[0];
            const int Q = bSwap ? piPair[0] : piPair[1];
            EmitClipped(e, clipped, Edge(e, node(I0), node(P), dLevel), Edge(e, node(I0), node(Q), dLevel),
                        Node(node(I0)), false);
        }
        else if (I == 1)
        {
            WQ_ASSERT_TEXT(B == 1 && A == 1, "numBelow == 1 && numAbove == 1");
            const int I0 = node(aiInside[0]), B0 = node(aiBelow[0]), A0 = node(aiAbove[0]);
            const HullCorner r1 = Edge(e, I0, A0, m_dMax), r2 = Edge(e, I0, B0, m_dMin);
            const HullCorner r3 = Edge(e, B0, A0, m_dMax), r4 = Edge(e, B0, A0, m_dMin);
            // The band is the fan I0, r1, r3, r4, r2, turning as (I0, A0, B0) does.
            const bool bForward = TurnsWithTriangle(aiInside[0], aiAbove[0]);
            EmitClipped(e, clipped, Node(I0), r1, r3, !bForward);
            EmitClipped(e, clipped, Node(I0), r4, r3, bForward);
            EmitClipped(e, clipped, Node(I0), r2, r4, bForward);
        }
        else if (I == 2)
        {
            const int O = B == 0 ? aiAbove[0] : aiBelow[0];
            const double dLevel = B != 0 ? m_dMin : m_dMax;
            const int I0 = node(aiInside[0]), I1 = node(aiInside[1]);
            const HullCorner u0 = Edge(e, I0, node(O), dLevel), u1 = Edge(e, I1, node(O), dLevel);
            // The band is the quadrilateral I0, I1, u1, u0, turning as (I0, I1, O) does.
            if (TurnsWithTriangle(aiInside[0], aiInside[1]))
            {
                EmitClipped(e, clipped, Node(I0), u1, u0, false);
                EmitClipped(e, clipped, Node(I0), Node(I1), u1, false);
            }
            else
            {
                EmitClipped(e, clipped, Node(I0), u0, u1, false);
                EmitClipped(e, clipped, Node(I0), u1, Node(I1), false);
            }
        }
    }

    // Bit 0 inside, bit 1 below, bit 2 above; 0 for an undefined value.
    int Side(int e, int iNode) const
    {
        const double d = m_part.GetMappedScalar(m_scalarMapping, m_pafIso, e, iNode);
        if (WQIsUndefined(d))
            return 0;
        return d < m_dMin ? 2 : (d > m_dMax ? 4 : 1);
    }

    std::vector<WQVector> m_points;
    std::vector<double> m_scalars;
    std::vector<WQVector> m_vectors;
    std::vector<int> m_sources;

private:
    // The mapping element corners are read with; unsupported ones fail the kind's check.
    static WQFEMResultMappingType CornerMapping(WQFEMResultMappingType mapping, CornerRule rule, bool bVectors)
    {
        if (mapping == WQFEM_RESMAPPING_NODES || mapping == WQFEM_RESMAPPING_ELEMENT_NODES)
            return mapping;
        if (rule == CornerRule::NodesOnly)
        {
            if (bVectors)
                WQ_ASSERT_TEXT(false, "vectorMapping == WQFEM_RESMAPPING_NODES");
            else
                WQ_ASSERT_TEXT(false, "scalarMapping == WQFEM_RESMAPPING_NODES");
        }
        else if (rule == CornerRule::NodesOrCorners)
        {
            if (bVectors)
                WQ_ASSERT_TEXT(false, "vectorMapping == WQFEM_RESMAPPING_NODES || vectorMapping == "
                                      "WQFEM_RESMAPPING_ELEMENT_NODES");
            else
                WQ_ASSERT_TEXT(false, "scalarMapping == WQFEM_RESMAPPING_NODES || scalarMapping == "
                                      "WQFEM_RESMAPPING_ELEMENT_NODES");
        }
        return WQFEM_RESMAPPING_NODES;
    }

    const WQDataFEMPart& m_part;
    const WQNodes& m_nodes;
    const WQRealArray* m_pafIso;
    double m_dMin;
    double m_dMax;
    WQFEMResultMappingType m_scalarMapping;
    const WQRealArray* m_pafScalars;
    WQFEMResultMappingType m_vectorMapping;
    const WQVectorArray* m_paVectors;
};

// Resets the output to exactly the list's length and fills it; an empty list leaves it.
template <class Array, class Item>
void StoreList(const std::vector<Item>& list, Array* pOut)
{
    if (list.empty())
        return;
    pOut->Allocate(static_cast<int>(list.size()), -1, false);
    for (const Item& item : list)
        pOut->Add(item);
}

}  // namespace

bool WQDataFEMPart::ComputeHull(const WQNodes& nodes, double dMin, double dMax, WQFEMResultMappingType scalarMapping,
                                const WQRealArray* pafIsoSclField, const WQRealArray* pafMappedScalars,
                                WQFEMResultMappingType vectorMapping, const WQVectorArray* paMappedVectors,
                                const unsigned char* pubFlags, unsigned char ubMask, unsigned char ubValue,
                                WQVectorArray* pHullTriangleNodes, WQRealArray* pHullMapScalarArray,
                                WQVectorArray* pHullMapVectorArray, WQIntArray* pHullSourceIndices) const
{
    RVK_ASSERT(pHullTriangleNodes && pHullMapScalarArray && pHullMapVectorArray && pHullSourceIndices);
    if (m_pElements && pafIsoSclField)
    {
        HullTriangles hull(*this, nodes, pafIsoSclField, dMin, dMax, scalarMapping, pafMappedScalars, vectorMapping,
                           paMappedVectors);
        WQIntArray aiSurface;
        const int iNumElements = m_pElements->GetNumElements();
        // The neighbour tables read directly: most surfaces of a solid part are inner ones.
        const bool bNeighbours = m_pElements->HasNeighbours() &&
                                 m_pElements->GetNeighbourStarts()->GetNumItems() == iNumElements;
        const int* piNeighbours = bNeighbours ? m_pElements->GetNeighbours()->GetPtr() : nullptr;
        const int* piNeighbourStarts = bNeighbours ? m_pElements->GetNeighbourStarts()->GetPtr() : nullptr;
        for (int e = 0; e < iNumElements; e++)
        {
            if (pubFlags && !m_pElements->IsElementVisible(e, pubFlags, ubMask, ubValue))
                continue;
            const int iNumSurfaces = m_pElements->GetNumElementSurfaces(e);
            for (int s = 0; s < iNumSurfaces; s++)
            {
                int iNeighbour = piNeighbours ? piNeighbours[piNeighbourStarts[e] + s] : -1;
                // A neighbour the filter hides leaves this surface outside.
                if (iNeighbour >= 0 && pubFlags && !m_pElements->IsElementVisible(iNeighbour, pubFlags, ubMask, ubValue))
                    iNeighbour = -1;
                if (iNeighbour >= 0)
                    continue;
                m_pElements->GetSurfaceConnects(e, static_cast<unsigned char>(s), &aiSurface);
                const int n = aiSurface.GetNumItems();
                int iAnySide = 0;
                bool bAllInside = true;
                for (int i = 0; i < n; i++)
                {
                    const int iSide = hull.Side(e, aiSurface[i]);
                    iAnySide |= iSide;
                    bAllInside = bAllInside && iSide == 1;
                }
                // Nothing inside and nothing across the band: no triangle of it is emitted.
                if (!(iAnySide & 1) && (iAnySide & 6) != 6)
                    continue;
                for (int k = 0; k + 2 < n; k++)
                {
                    int a = 0, b = 0, c = 0;
                    WQGetSurfaceTriangleIndices(k, n, &a, &b, &c);
                    if (bAllInside)
                        hull.Emit(e, CornerRule::NodesOnly, hull.Node(aiSurface[a]), hull.Node(aiSurface[b]),
                                  hull.Node(aiSurface[c]));
                    else
                        hull.Clip(e, aiSurface[a], aiSurface[b], aiSurface[c]);
                }
            }
        }
        StoreList(hull.m_points, pHullTriangleNodes);
        StoreList(hull.m_scalars, pHullMapScalarArray);
        StoreList(hull.m_vectors, pHullMapVectorArray);
        StoreList(hull.m_sources, pHullSourceIndices);
    }
    RVK_ASSERT(pHullTriangleNodes->GetNumItems() % 3 == 0);
    return pHullTriangleNodes->GetNumItems() > 0;
}
