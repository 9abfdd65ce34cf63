#include "WQOElementEdgeHardTab.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>

#include "WQOLinAlgebra.h"
#include "rvkAssert.h"

namespace {

// Reference corners at twice their coordinates, so that every plane test below is exact
// integer arithmetic.
struct IVec
{
    int64_t x, y, z;
};

IVec operator-(const IVec& a, const IVec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
int64_t Dot(const IVec& a, const IVec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
IVec Cross(const IVec& a, const IVec& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool IsZero(const IVec& a) { return a.x == 0 && a.y == 0 && a.z == 0; }

struct ReferenceSolid
{
    WQFEMElementType type;
    int iNumCorners;
    IVec corners[8];
};

const ReferenceSolid kSolids[] = {
    {WQFEM_TETRAHEDRONS, 4, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}}},
    {WQFEM_PYRAMIDS, 5, {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {1, 1, 2}}},
    {WQFEM_PENTAHEDRONS, 6, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {0, 2, 2}}},
    {WQFEM_HEXAHEDRONS, 8,
     {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 2}, {2, 0, 2}, {2, 2, 2}, {0, 2, 2}}},
};

const ReferenceSolid* FindSolid(WQFEMElementType type)
{
    switch (type)
    {
    case WQFEM_TETRAHEDRONS:
    case WQFEM_TETRAHEDRONS_10:
        return &kSolids[0];
    case WQFEM_PYRAMIDS:
    case WQFEM_PYRAMIDS_13:
        return &kSolids[1];
    case WQFEM_PENTAHEDRONS:
    case WQFEM_PENTAHEDRONS_15:
        return &kSolids[2];
    case WQFEM_HEXAHEDRONS:
    case WQFEM_HEXAHEDRONS_20:
    case WQFEM_BRICK:
    case WQFEM_THICKSHELL:
        return &kSolids[3];
    default:
        return nullptr;
    }
}

// Every sign pattern that an affine function without zeros realises on the points is found
// next to a plane through three of them: from such a plane a small tilt gives the points on
// it any pattern that a line (within the plane) realises on them, and from a line a small
// turn gives the points on it any split along the line. Walking all triples, then all pairs
// of the points left on the plane, then all splits of the points left on the line, therefore
// lists exactly the patterns that some plane produces.
void CollectLineSplits(const IVec* pPoints, const std::vector<int>& onLine, const IVec& origin, const IVec& dir,
                       unsigned int uFixed, std::set<unsigned int>* pPatterns)
{
    std::vector<int> sorted = onLine;
    std::sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        return Dot(pPoints[a] - origin, dir) < Dot(pPoints[b] - origin, dir);
    });
    const int n = static_cast<int>(sorted.size());
    for (int k = 0; k <= n; k++)
    {
        unsigned int uLow = 0;
        unsigned int uHigh = 0;
        for (int i = 0; i < n; i++)
            (i < k ? uLow : uHigh) |= 1u << sorted[i];
        pPatterns->insert(uFixed | uLow);
        pPatterns->insert(uFixed | uHigh);
    }
}

void CollectPlanePatterns(const IVec* pPoints, const std::vector<int>& onPlane, const IVec& normal,
                          unsigned int uFixed, std::set<unsigned int>* pPatterns)
{
    unsigned int uAll = 0;
    for (int i : onPlane)
        uAll |= 1u << i;
    pPatterns->insert(uFixed);
    pPatterns->insert(uFixed | uAll);
    for (size_t a = 0; a < onPlane.size(); a++)
    {
        for (size_t b = a + 1; b < onPlane.size(); b++)
        {
            const IVec& origin = pPoints[onPlane[a]];
            const IVec dir = pPoints[onPlane[b]] - origin;
            const IVec side = Cross(normal, dir);
            for (int iSign = -1; iSign <= 1; iSign += 2)
            {
                unsigned int uPositive = uFixed;
                std::vector<int> onLine;
                for (int i : onPlane)
                {
                    const int64_t v = iSign * Dot(pPoints[i] - origin, side);
                    if (v > 0)
                        uPositive |= 1u << i;
                    else if (v == 0)
                        onLine.push_back(i);
                }
                CollectLineSplits(pPoints, onLine, origin, dir, uPositive, pPatterns);
            }
        }
    }
}

std::set<unsigned int> CollectSeparablePatterns(const ReferenceSolid& solid)
{
    std::set<unsigned int> patterns;
    const int n = solid.iNumCorners;
    for (int i = 0; i < n; i++)
        for (int j = i + 1; j < n; j++)
            for (int k = j + 1; k < n; k++)
            {
                const IVec& origin = solid.corners[i];
                const IVec normal = Cross(solid.corners[j] - origin, solid.corners[k] - origin);
                if (IsZero(normal))
                    continue;
                for (int iSign = -1; iSign <= 1; iSign += 2)
                {
                    unsigned int uPositive = 0;
                    std::vector<int> onPlane;
                    for (int m = 0; m < n; m++)
                    {
                        const int64_t v = iSign * Dot(solid.corners[m] - origin, normal);
                        if (v > 0)
                            uPositive |= 1u << m;
                        else if (v == 0)
                            onPlane.push_back(m);
                    }
                    CollectPlanePatterns(solid.corners, onPlane, normal, uPositive, &patterns);
                }
            }
    patterns.erase(0u);
    patterns.erase((1u << n) - 1u);
    return patterns;
}

// The cut polygon's edge order for one corner set: each cut edge has one neighbour in each
// of its two faces; start at the lowest edge, go to the lower of its neighbours, then always
// on to the neighbour not yet visited. False when the cut does not form one closed cycle.
bool OrderCutEdges(WQFEMElementType type, unsigned int uCorners, int* piMask, std::vector<int>* pOrder)
{
    const WQFEMElementDescription& desc = WQFEM_ELEMENT_DESCRIPTIONS[type];
    auto isSet = [uCorners](int c) { return (uCorners >> c) & 1u; };

    std::vector<int> cut;
    int iMask = 0;
    for (int e = 0; e < desc.ubNumEdges; e++)
    {
        if (isSet(desc.pEdges[e].aubNodes[0]) != isSet(desc.pEdges[e].aubNodes[1]))
        {
            cut.push_back(e);
            iMask |= 1 << e;
        }
    }
    *piMask = iMask;

    // neighbours[e]: the other cut edge of each face holding e
    std::array<std::vector<int>, WQ_ELEMENTEDGE_HARDTAB_NUMEDGES> neighbours;
    for (int f = 0; f < desc.ubNumSurfaces; f++)
    {
        const WQFEMElementSurface& face = desc.pCornerSurfaces[f];
        std::vector<int> inFace;
        for (int e : cut)
        {
            const int a = desc.pEdges[e].aubNodes[0];
            const int b = desc.pEdges[e].aubNodes[1];
            for (int k = 0; k < face.ubNumNodes; k++)
            {
                const int c0 = face.aubNodes[k];
                const int c1 = face.aubNodes[(k + 1) % face.ubNumNodes];
                if ((c0 == a && c1 == b) || (c0 == b && c1 == a))
                    inFace.push_back(e);
            }
        }
        if (inFace.empty())
            continue;
        if (inFace.size() != 2)
            return false;
        neighbours[inFace[0]].push_back(inFace[1]);
        neighbours[inFace[1]].push_back(inFace[0]);
    }
    for (int e : cut)
        if (neighbours[e].size() != 2)
            return false;

    pOrder->clear();
    int iPrev = -1;
    int iCur = cut.front();
    do
    {
        pOrder->push_back(iCur);
        const std::vector<int>& nb = neighbours[iCur];
        int iNext;
        if (iPrev < 0)
            iNext = std::min(nb[0], nb[1]);
        else
            iNext = (nb[0] == iPrev) ? nb[1] : nb[0];
        iPrev = iCur;
        iCur = iNext;
    } while (iCur != cut.front() && pOrder->size() <= cut.size());
    return pOrder->size() == cut.size();
}

// Rows that the plane-cut rule does not give: four hexahedron cuts kept in the opposite
// direction, and seven masks that only iso surfaces (no plane) produce.
struct FixedRow
{
    int iRow;
    int aiEdges[8];
};

const FixedRow kFixedRows[] = {
    {95, {0, 1, 2, 3, 6, 4, -1}},     {175, {0, 1, 7, 2, 3, 5, -1}},   {207, {0, 1, 7, 2, 3, 6, -1}},
    {247, {0, 1, 2, 7, 6, 5, 4, -1}}, {249, {0, 4, 5, 6, 7, 3, -1}},   {407, {0, 1, 2, 7, 8, 4, -1}},
    {1334, {1, 4, 5, 10, 8, 2, -1}},  {2274, {1, 11, 5, 6, 7, -1}},    {2408, {3, 11, 5, 6, 8, -1}},
    {3217, {4, 0, 7, 10, 11, -1}},    {3688, {3, 9, 10, 6, 5, 11, -1}},
};

struct HardTab
{
    int aiEntries[WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES * WQ_ELEMENTEDGE_HARDTAB_NUMEDGES];

    HardTab()
    {
        for (int r = 0; r < WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES; r++)
        {
            int* pRow = Row(r);
            int n = 0;
            for (int e = 0; e < WQ_ELEMENTEDGE_HARDTAB_NUMEDGES; e++)
                if (r & (1 << e))
                    pRow[n++] = e;
            while (n < WQ_ELEMENTEDGE_HARDTAB_NUMEDGES)
                pRow[n++] = -1;
        }

        for (const ReferenceSolid& solid : kSolids)
        {
            for (unsigned int uCorners : CollectSeparablePatterns(solid))
            {
                int iMask = 0;
                std::vector<int> order;
                const bool bClosed = OrderCutEdges(solid.type, uCorners, &iMask, &order);
                RVK_ASSERT(bClosed);
                std::copy(order.begin(), order.end(), Row(iMask));
            }
        }

        for (const FixedRow& fixed : kFixedRows)
        {
            int* pRow = Row(fixed.iRow);
            int n = 0;
            for (; fixed.aiEdges[n] >= 0; n++)
                pRow[n] = fixed.aiEdges[n];
        }
    }

    int* Row(int r) { return aiEntries + r * WQ_ELEMENTEDGE_HARDTAB_NUMEDGES; }
};

const HardTab& GetHardTab()
{
    static const HardTab s_table;
    return s_table;
}

// Built while the library loads, so that no lookup pays for it later.
const HardTab& s_tableAtStartUp = GetHardTab();

}  // namespace

int WQGetElementEdgeHardTabEdge(int iHardTabIndex, int iEdge)
{
    RVK_ASSERT((iHardTabIndex >= 0) && (iHardTabIndex < WQ_ELEMENTEDGE_HARDTAB_NUMENTRIES));
    RVK_ASSERT((iEdge >= 0) && (iEdge < WQ_ELEMENTEDGE_HARDTAB_NUMEDGES));
    return GetHardTab().aiEntries[iHardTabIndex * WQ_ELEMENTEDGE_HARDTAB_NUMEDGES + iEdge];
}

const int* WQGetElementEdgeHardTab()
{
    return GetHardTab().aiEntries;
}

int WQGetReferenceSolidCorners(WQFEMElementType type, WQVector* pCorners)
{
    const ReferenceSolid* pSolid = FindSolid(type);
    if (!pSolid)
        return 0;
    RVK_ASSERT(pCorners);
    for (int i = 0; i < pSolid->iNumCorners; i++)
    {
        const IVec& c = pSolid->corners[i];
        pCorners[i].Set(c.x * 0.5, c.y * 0.5, c.z * 0.5);
    }
    return pSolid->iNumCorners;
}

std::vector<unsigned int> WQGetReferenceSolidPlaneCuts(WQFEMElementType type)
{
    const ReferenceSolid* pSolid = FindSolid(type);
    if (!pSolid)
        return {};
    const std::set<unsigned int> patterns = CollectSeparablePatterns(*pSolid);
    return std::vector<unsigned int>(patterns.begin(), patterns.end());
}
