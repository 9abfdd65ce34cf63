// Element topology: face sets of the element surfaces, neighbours across surfaces, surface
// node lists, centroids, element boxes and point location.

#include "WQOFEMTopology.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "WQOBoundingBox.h"
#include "WQOGeometry.h"
#include "WQOIFS.h"
#include "WQOIntHashTable.h"
#include "WQOPlane.h"
#include "WQOVectorArray.h"

namespace {

// The float constants widened to double, as the inside test has always used them.
const double g_dLarge = static_cast<double>(1e30f);
// Share of the spread between the largest and smallest face distance by which a point may miss the
// outermost face plane and still count as inside; IsPointInVolumeElement applies it.
const double g_dBoundaryFraction = static_cast<double>(1e-4f);

// Two doubles in one 16-byte vector, a GCC and Clang extension: arithmetic, comparison and ?: work
// on each half separately.
typedef double DoublePair __attribute__((vector_size(16)));

// Bounds are inclusive, so a point on the face of a box, or in a box of zero thickness, still
// passes. A NaN coordinate fails its comparisons and gives false.
bool PointInBox(const WQBoundingBox& box, const WQVector& p)
{
    const WQVector& vMin = box.GetMin();
    const WQVector& vMax = box.GetMax();
    return vMin.x <= p.x && p.x <= vMax.x && vMin.y <= p.y && p.y <= vMax.y && vMin.z <= p.z && p.z <= vMax.z;
}

}  // namespace

//--------------------------------------------------------------------------------------------------
// Face set
//--------------------------------------------------------------------------------------------------

bool WQDataFEMElements::BuildIFS(WQIFS* pIFS, const unsigned char* pubFlags, unsigned char ubMask,
                                 unsigned char ubValue, bool bOuterSurfacesOnly, bool bCornerForm)
{
    RVK_ASSERT(pIFS);
    // The outer-surface test treats every surface as outer while there are no neighbour tables, so
    // they must exist before the first IsOuterSurface call below.
    if (!HasNeighbours())
        ComputeNeighbours();

    // First of two passes: it only counts polygons and connects, so that the face set can be
    // allocated once. Its visibility and outer-surface conditions must stay identical to those of
    // the filling pass, or the allocated sizes no longer fit what is added.
    const int iNumElements = GetNumElements();
    int iNumPolygons = 0;
    int iNumConnects = 0;
    for (int e = 0; e < iNumElements; e++)
    {
        if (!IsElementVisible(e, pubFlags, ubMask, ubValue))
            continue;
        const WQFEMElementType type = GetElementType(e);
        const int iNumSurfaces = GetNumElementSurfaces(e, type);
        // Elements without surfaces are drawn as a whole, so their counts come from the type
        // alone. The bOuterSurfacesOnly filter does not apply to them.
        if (iNumSurfaces == 0)
        {
            RVK_ASSERT(type != WQFEM_POLYHEDRONS);
            iNumPolygons += WQFEMGetNumElementPolygons(type);
            iNumConnects += WQFEMGetNumPolygonConnects(type);
            continue;
        }
        for (int s = 0; s < iNumSurfaces; s++)
        {
            if (bOuterSurfacesOnly && !IsOuterSurface(e, s, pubFlags, ubMask, ubValue))
                continue;
            int iPolys = 0;
            int iConnects = 0;
            GetSurfacePolygonCounts(e, type, s, &iPolys, &iConnects, bCornerForm);
            iNumPolygons += iPolys;
            iNumConnects += iConnects;
        }
    }
    // Having nothing to draw is a success, not an error; pIFS is not touched on this path.
    if (iNumPolygons < 1 || iNumConnects < 1)
        return true;

    if (!pIFS->Allocate(iNumPolygons, iNumConnects, true, iNumElements, true, false, false))
        return false;
    for (int e = 0; e < iNumElements; e++)
    {
        // Remembered so that the flag step below can tell whether this element added anything.
        const int iPolygonsBefore = pIFS->GetNumPolygons();
        if (IsElementVisible(e, pubFlags, ubMask, ubValue))
        {
            const WQFEMElementType type = GetElementType(e);
            const int* piNodes = GetElementNodes(e);
            const int iNumSurfaces = GetNumElementSurfaces(e, type);
            bool bOk = true;
            // Surface -1 asks for the polygons of the whole element, matching the type-based
            // counts of the first pass.
            if (iNumSurfaces == 0)
                bOk = AddElementPolygonsToIFS(e, type, piNodes, pIFS, -1, bCornerForm);
            for (int s = 0; s < iNumSurfaces && bOk; s++)
            {
                if (bOuterSurfacesOnly && !IsOuterSurface(e, s, pubFlags, ubMask, ubValue))
                    continue;
                bOk = AddElementPolygonsToIFS(e, type, piNodes, pIFS, s, bCornerForm);
            }
            if (!bOk)
            {
                // A half-filled face set is not handed back: the first failed add empties it and
                // ends the build.
                pIFS->Clear();
                return false;
            }
        }
        // Runs for hidden elements too, so each element gets a source flag. Bit 0 is added when
        // the element contributed no polygon, either because it is hidden or because its surfaces
        // are all shared with visible elements: flag 4 becomes 5.
        unsigned char ubFlag = pubFlags ? pubFlags[e] : 0;
        if (pIFS->GetNumPolygons() == iPolygonsBefore)
            ubFlag |= 1;
        pIFS->SetSourceFlag(e, ubFlag);
    }
    return true;
}

//--------------------------------------------------------------------------------------------------
// Neighbours
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::ClearNeighbours()
{
    // Both tables go together, since the starts are offsets into the neighbour array. Resetting
    // the pointers lets ComputeNeighbours call this first, whether or not tables exist.
    delete m_paiNeighbours;
    m_paiNeighbours = nullptr;
    delete m_paiNeighbourStarts;
    m_paiNeighbourStarts = nullptr;
}

// Maps a surface to a slot from the sum of its global node indices, which does not depend on node
// order, so two elements listing a shared face in opposite directions meet in one chain. Nodes 3,
// 7, 12 and 12, 7, 3 both sum to 22, which is slot 2 for a hash size of 10. Different faces can
// share a slot too, so SurfacesMatch has to confirm each pair. iHashSize must be above zero.
int WQDataFEMElements::GetSurfaceHashKey(int iElementIndex, unsigned char ubSurface, int iHashSize) const
{
    const WQFEMElementType type = GetElementType(iElementIndex);
    const unsigned char* pubNodes = nullptr;
    int iNumNodes = 0;
    if (type == WQFEM_POLYHEDRONS)
    {
        // The local node list of a polyhedron face belongs to the individual element; for the
        // other types it comes from a table per type.
        unsigned char ubNum = 0;
        pubNodes = GetPolyhedronFaceNodes(iElementIndex, ubSurface, &ubNum);
        iNumNodes = ubNum;
    }
    else
    {
        const WQFEMElementSurface* pSurf = WQFEMGetElementSurface(type, ubSurface);
        if (!pSurf)
            return 0;
        pubNodes = pSurf->aubNodes;
        iNumNodes = pSurf->ubNumNodes;
    }
    // Summed and reduced unsigned: large or negative node indices must still give a slot in
    // range, and equal node sets the same slot.
    const int iStart = GetElementStartNode(iElementIndex);
    uint32_t uSum = 0;
    for (int i = 0; i < iNumNodes; i++)
        uSum += static_cast<uint32_t>(m_aiConnects[iStart + pubNodes[i]]);
    return static_cast<int>(uSum % static_cast<uint32_t>(iHashSize));
}

// Pairs up the surfaces of one hash chain. Each entry's value is a slot in the neighbour array,
// and that slot holds -(element + 2) while the surface is unpaired. Anything from -1 upwards is
// already settled, which is why both loops skip such slots.
void WQDataFEMElements::PairChainSurfaces(const WQIntHashEntry* pFirstEntry)
{
    WQIntArray& aiNeighbours = *m_paiNeighbours;
    const WQIntArray& aiStarts = *m_paiNeighbourStarts;
    // A surface alone in its chain has no possible partner, so it is marked as a boundary at once.
    if (!pFirstEntry->m_pNext)
    {
        aiNeighbours[pFirstEntry->m_iValue] = -1;
        return;
    }
    for (const WQIntHashEntry* pA = pFirstEntry; pA; pA = pA->m_pNext)
    {
        const int iA = pA->m_iValue;
        if (aiNeighbours[iA] >= -1)
            continue;
        // Undoes the -(element + 2) code: -2 gives element 0 and -7 gives element 5. This has to
        // be read before the inner loop, because a match overwrites the slot.
        const int iElement1 = -2 - aiNeighbours[iA];
        RVK_ASSERT((iElement1 >= 0) && (iElement1 < GetNumElements()));
        // The slot's distance from its element's first slot is the local surface number.
        const int iSurface1 = iA - aiStarts[iElement1];
        RVK_ASSERT((iSurface1 >= 0) && (iSurface1 < GetNumElementSurfaces(iElement1, GetElementType(iElement1))));
        for (const WQIntHashEntry* pB = pA->m_pNext; pB; pB = pB->m_pNext)
        {
            const int iB = pB->m_iValue;
            if (aiNeighbours[iB] >= -1)
                continue;
            const int iElement2 = -2 - aiNeighbours[iB];
            RVK_ASSERT((iElement2 >= 0) && (iElement2 < GetNumElements()));
            const int iSurface2 = iB - aiStarts[iElement2];
            RVK_ASSERT((iSurface2 >= 0) &&
                       (iSurface2 < GetNumElementSurfaces(iElement2, GetElementType(iElement2))));
            // Two surfaces of the same element can land in one chain, but an element must not
            // become its own neighbour.
            if (iElement1 != iElement2 &&
                SurfacesMatch(iElement1, static_cast<unsigned char>(iSurface1), iElement2,
                              static_cast<unsigned char>(iSurface2)))
            {
                // Written in both directions, so that either element finds the other. The
                // non-negative value also takes iB out of later comparisons.
                aiNeighbours[iA] = iElement2;
                aiNeighbours[iB] = iElement1;
            }
        }
    }
}

// Builds a flat array with one slot per element surface, plus the first slot of each element.
// Slots begin with a coded owner, surfaces of volume elements are hashed by their nodes, each
// chain is paired, and what remains becomes -1. Existing tables are kept, so ClearNeighbours has
// to run first when the connectivity changes.
void WQDataFEMElements::ComputeNeighbours()
{
    if (HasNeighbours())
        return;
    ClearNeighbours();
    m_paiNeighbours = new WQIntArray();
    m_paiNeighbourStarts = new WQIntArray();
    // Passing -1 asks for the surface total over the whole mesh, which sizes the neighbour array.
    const int n = GetNumElementSurfaces(-1);
    // The tables stay allocated but empty here; IsOuterSurface checks for that case by the item
    // count.
    if (n < 1)
        return;

    const int iNumElements = GetNumElements();
    m_paiNeighbours->Allocate(n, -1, true);
    m_paiNeighbourStarts->Allocate(iNumElements, -1, true);
    // Elements with 6, 0 and 4 surfaces get starts 0, -1 and 6. Slots 6 to 9 then hold -4, the
    // code for element 2. Adding 2 keeps the codes below -1, the value for no neighbour, so
    // element 0 can be told apart from a boundary.
    int iCounter = 0;
    for (int e = 0; e < iNumElements; e++)
    {
        const int iNumSurfaces = GetNumElementSurfaces(e, GetElementType(e));
        if (iNumSurfaces == 0)
        {
            (*m_paiNeighbourStarts)[e] = -1;
            continue;
        }
        (*m_paiNeighbourStarts)[e] = iCounter;
        for (int s = 0; s < iNumSurfaces; s++)
            (*m_paiNeighbours)[iCounter++] = -(e + 2);
    }

    // Kept at one or more because the hash key is taken modulo this size; with a single surface n
    // / 2 would be 0.
    const int iHashSize = std::max(1, n / 2);
    WQIntHashTable hashTable;
    hashTable.Init(n, iHashSize);
    // The second walk must advance exactly as the first did, since the counter value stored in the
    // hash table is the surface's slot in the neighbour array.
    iCounter = 0;
    for (int e = 0; e < iNumElements; e++)
    {
        const WQFEMElementType type = GetElementType(e);
        const int iNumSurfaces = GetNumElementSurfaces(e, type);
        if (!WQFEMIsVolumeElement(type))
        {
            // Surfaces of non-volume elements are not paired, but their slots exist and must be
            // stepped over, or later elements would be hashed under the wrong slots.
            iCounter += iNumSurfaces;
            continue;
        }
        for (unsigned char s = 0; s < iNumSurfaces; s++)
            hashTable.Add(GetSurfaceHashKey(e, s, iHashSize), iCounter++);
    }
    // Surfaces with the same nodes always share a slot, so each chain can be paired without
    // looking at the others.
    for (int iSlot = 0; iSlot < iHashSize; iSlot++)
    {
        const WQIntHashEntry* pFirst = hashTable.GetFirst(iSlot);
        if (pFirst)
            PairChainSurfaces(pFirst);
    }
    // Slots still holding an owner code found no partner or belong to non-volume elements. Readers
    // of the table expect -1 there.
    for (int i = 0; i < n; i++)
        if ((*m_paiNeighbours)[i] < 0)
            (*m_paiNeighbours)[i] = -1;
}

// Returns false only when no tables exist. A boundary surface returns true with
// *piNeighbourElementIndex at -1, so callers have to test the index as well as the result.
bool WQDataFEMElements::GetNeighbourElement(int iElementIndex, int iSurfaceIndex, int* piNeighbourElementIndex,
                                            int* piNeighbourSurfaceIndex) const
{
    RVK_ASSERT(piNeighbourElementIndex);
    RVK_ASSERT(iElementIndex >= 0);
    RVK_ASSERT(iSurfaceIndex >= 0);
    RVK_ASSERT(iElementIndex < GetNumElements());
    RVK_ASSERT(iSurfaceIndex < GetNumElementSurfaces(iElementIndex, GetElementType(iElementIndex)));
    *piNeighbourElementIndex = -1;
    if (piNeighbourSurfaceIndex)
        *piNeighbourSurfaceIndex = -1;
    if (!HasNeighbours())
        return false;
    const int iNeighbour = (*m_paiNeighbours)[(*m_paiNeighbourStarts)[iElementIndex] + iSurfaceIndex];
    *piNeighbourElementIndex = iNeighbour;
    // The table stores only the neighbouring element, so its surface number is found by searching
    // its slots for one that points back. The result stays -1 if none does.
    if (piNeighbourSurfaceIndex && iNeighbour >= 0)
    {
        const int iStart = (*m_paiNeighbourStarts)[iNeighbour];
        const int iNumSurfaces = GetNumElementSurfaces(iNeighbour, GetElementType(iNeighbour));
        for (int k = 0; k < iNumSurfaces; k++)
        {
            if ((*m_paiNeighbours)[iStart + k] == iElementIndex)
            {
                *piNeighbourSurfaceIndex = k;
                break;
            }
        }
    }
    return true;
}

// A surface is outer when nothing visible lies behind it: it has no neighbour, or its neighbour is
// hidden by the flags. Hiding an element therefore exposes the faces of the elements next to it.
bool WQDataFEMElements::IsOuterSurface(int iElementIndex, int iSurfaceIndex, const unsigned char* pubFlags,
                                       unsigned char ubMask, unsigned char ubValue) const
{
    RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
    // Without neighbour tables no surface is known to be shared.
    if (!HasNeighbours() || m_paiNeighbours->GetNumItems() == 0)
        return true;
    const int iStart = (*m_paiNeighbourStarts)[iElementIndex];
    // A start of -1 marks an element without surfaces, and adding the surface index to it would
    // read a wrong slot.
    if (iStart < 0)
        return true;
    const int iNeighbour = (*m_paiNeighbours)[iStart + iSurfaceIndex];
    if (iNeighbour < 0)
        return true;
    return !IsElementVisible(iNeighbour, pubFlags, ubMask, ubValue);
}

//--------------------------------------------------------------------------------------------------
// Surface node lists and centroids
//--------------------------------------------------------------------------------------------------

bool WQDataFEMElements::GetSurfaceConnects(int iElementIndex, unsigned char ubSurface, WQIntArray* paiConnects) const
{
    RVK_ASSERT(paiConnects);
    RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
    // Surface 255 stands for no particular surface, as in ComputeSurfaceCentroid and
    // SplitSurfaceIndex, and has no node list. The output array is left as it was.
    if (ubSurface > 254)
        return false;
    int iNumNodes = 0;
    const unsigned char* pubNodes =
        GetSurfaceLocalNodes(iElementIndex, GetElementType(iElementIndex), ubSurface, false, &iNumNodes);
    const int iStart = GetElementStartNode(iElementIndex);
    paiConnects->Allocate(iNumNodes, -1, false);
    // The surface list holds positions within the element; adding the element's start turns them
    // into global node indices.
    for (int i = 0; i < iNumNodes; i++)
        paiConnects->Add(m_aiConnects[iStart + pubNodes[i]]);
    return true;
}

// Plain average of the element's node positions, with no weighting by volume or area. Extra nodes
// on one side pull the result towards that side.
void WQDataFEMElements::ComputeElementCentroid(int iElementIndex, const WQNodes* pNodes, WQVector* pCentroid) const
{
    RVK_ASSERT(pNodes && pCentroid);
    const int iNumNodes = GetNumElementNodes(iElementIndex);
    const int iStart = GetElementStartNode(iElementIndex);
    WQVector sum(0.0, 0.0, 0.0);
    for (int i = 0; i < iNumNodes; i++)
        sum += pNodes->Get(m_aiConnects[iStart + i]);
    // An element without nodes has no centre; the origin keeps the division defined.
    *pCentroid = iNumNodes > 0 ? sum / static_cast<double>(iNumNodes) : sum;
}

void WQDataFEMElements::ComputeSurfaceCentroid(int iElementIndex, unsigned char ubSurface, const WQNodes* pNodes,
                                               WQVector* pCentroid, const double* pdOffsetFactor) const
{
    RVK_ASSERT(pNodes && pCentroid);
    RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
    // For the whole element the offset factor has no effect: scaling the nodes about their own
    // average leaves that average where it is.
    if (ubSurface == 255)
    {
        ComputeElementCentroid(iElementIndex, pNodes, pCentroid);
        return;
    }
    int iNumNodes = 0;
    const unsigned char* pubNodes =
        GetSurfaceLocalNodes(iElementIndex, GetElementType(iElementIndex), ubSurface, false, &iNumNodes);
    WQVector elementCentroid(0.0, 0.0, 0.0);
    if (pdOffsetFactor)
        ComputeElementCentroid(iElementIndex, pNodes, &elementCentroid);
    const int iStart = GetElementStartNode(iElementIndex);
    WQVector sum(0.0, 0.0, 0.0);
    for (int i = 0; i < iNumNodes; i++)
    {
        WQVector p = pNodes->Get(m_aiConnects[iStart + pubNodes[i]]);
        // Moves the node along the line from the element centroid by the given factor of its
        // distance. With centroid 1, node 2 and factor 0.5 it lands at 2.5; a factor of -0.5 gives
        // 1.5, so negative values shrink the element.
        if (pdOffsetFactor)
            p = p + (p - elementCentroid) * (*pdOffsetFactor);
        sum += p;
    }
    *pCentroid = iNumNodes > 0 ? sum / static_cast<double>(iNumNodes) : sum;
}

// Turns a mesh-wide surface number, counted element by element, back into an element and its local
// surface. Element -1 with surface 255 means that there is none.
void WQDataFEMElements::SplitSurfaceIndex(int iSurfaceIndex, int* piElementIndex, unsigned char* pubSurface) const
{
    // With one fixed type throughout, each element has the same number of surfaces and a division
    // is enough: for 6 surfaces, index 15 is element 2, surface 3. Polyhedrons differ from element
    // to element and need the walk below.
    if (!m_pElementTypes && m_commonElementType != WQFEM_POLYHEDRONS)
    {
        const int k = WQFEMGetNumElementSurfaces(m_commonElementType);
        if (k == 0)
        {
            *piElementIndex = -1;
            *pubSurface = 255;
            return;
        }
        *piElementIndex = iSurfaceIndex / k;
        *pubSurface = static_cast<unsigned char>(iSurfaceIndex % k);
        return;
    }
    const int iNumElements = GetNumElements();
    int iBefore = 0;
    for (int e = 0; e < iNumElements; e++)
    {
        const int iCount = GetNumElementSurfaces(e, GetElementType(e));
        // With counts 6, 0 and 4, index 7 passes the first two elements and stops at element 2,
        // where it is surface 7 - 6 = 1. An element without surfaces cannot be chosen, because it
        // does not raise the running total.
        if (iBefore + iCount > iSurfaceIndex)
        {
            *piElementIndex = e;
            *pubSurface = static_cast<unsigned char>(iSurfaceIndex - iBefore);
            return;
        }
        iBefore += iCount;
    }
    *piElementIndex = -1;
    *pubSurface = 255;
}

//--------------------------------------------------------------------------------------------------
// Boxes and point location
//--------------------------------------------------------------------------------------------------

void WQDataFEMElements::ComputeElementBoundingBox(int iElementIndex, const WQNodes* pNodes, WQBoundingBox* pBox) const
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(pBox);
    RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
    const int iNumElements = GetNumElements();
    // Straight from the arrays: element trees box every element of a mesh through here.
    const int* piStarts = m_aiStartNodes.GetPtr();
    const int iStart = piStarts[iElementIndex];
    // The start array has no closing entry, so the last element ends at the total connect count.
    // With starts 0 and 8 and 12 connects, element 1 uses entries 8 to 11.
    const int iEnd = iElementIndex + 1 < iNumElements ? piStarts[iElementIndex + 1] : GetNumConnects();
    const int* piConnects = m_aiConnects.GetPtr();
    const int* piNodes = piConnects ? piConnects + iStart : nullptr;
    RVK_ASSERT(piNodes);
    const WQVector* pNodesPtr = pNodes->GetCoordinatePtr();
    RVK_ASSERT(pNodesPtr);
    // Points are added to what the box already holds, so a caller who wants this element's box
    // alone resets it first, as IsPointInElement does.
    pBox->AddPoints(pNodesPtr, piNodes, iEnd - iStart);
}

// Writes the box corners of iCount consecutive elements. pMin and pMax are indexed from 0, not
// from iFirst, and need room for iCount entries. An element without nodes gets a minimum above its
// maximum, a box that holds no point.
void WQDataFEMElements::ComputeElementBoxCorners(int iFirst, int iCount, const WQNodes* pNodes, WQVector* pMin,
                                                 WQVector* pMax) const
{
    RVK_ASSERT(pNodes && pMin && pMax);
    const int iNumElements = GetNumElements();
    // Comparing with the remaining count avoids forming iFirst + iCount before it is known to fit.
    RVK_ASSERT(iFirst >= 0 && iCount >= 0 && iCount <= iNumElements - iFirst);
    const int* piStarts = m_aiStartNodes.GetPtr();
    const int* piConnects = m_aiConnects.GetPtr();
    const WQVector* pCoords = pNodes->GetCoordinatePtr();
    const unsigned int uiNumNodes = static_cast<unsigned int>(pNodes->GetNumNodes());
    RVK_ASSERT(iCount == 0 || (piStarts && piConnects && pCoords));
    for (int e = iFirst; e < iFirst + iCount; e++)
    {
        const int iEnd = e + 1 < iNumElements ? piStarts[e + 1] : GetNumConnects();
        // As WQBoundingBox::Reset and Add: a bound moves only for a coordinate beyond it; x and
        // y side by side.
        DoublePair vMinXY = {g_dLarge, g_dLarge};
        DoublePair vMaxXY = -vMinXY;
        double dMinZ = g_dLarge;
        double dMaxZ = -g_dLarge;
        for (int k = piStarts[e]; k < iEnd; k++)
        {
            // As unsigned, a negative index becomes a huge one, so the single comparison below
            // covers both ends of the range.
            const unsigned int uiNode = static_cast<unsigned int>(piConnects[k]);
            RVK_ASSERT(uiNode < uiNumNodes);
            const WQVector& p = pCoords[uiNode];
            DoublePair vXY;
            // Copies x and y together, which relies on them being adjacent doubles. Going through
            // memcpy puts no 16-byte alignment demand on the node array.
            std::memcpy(&vXY, &p.x, sizeof(vXY));
            vMinXY = vXY < vMinXY ? vXY : vMinXY;
            vMaxXY = vXY > vMaxXY ? vXY : vMaxXY;
            dMinZ = p.z < dMinZ ? p.z : dMinZ;
            dMaxZ = p.z > dMaxZ ? p.z : dMaxZ;
        }
        pMin[e - iFirst].Set(vMinXY[0], vMinXY[1], dMinZ);
        pMax[e - iFirst].Set(vMaxXY[0], vMaxXY[1], dMaxZ);
    }
}

// Each plane as WQPlane::Set and WQPlane::Value form it; the margins keep the signed distance
// (value over the normal's length) clear of underflow to zero, so no length need be taken.
bool WQDataFEMElements::IsBehindEveryFace(const WQVector& point, const WQVector* pNodes, const int* piNodes,
                                          WQFEMElementType type, int iElementIndex, unsigned char ubNumSurfaces) const
{
    // Far from underflow and overflow of the quotient.
    const double dLeastValue = -1e-200;
    // A value below -1e-200 over a length below 1e100 gives a distance below -1e-300, still within
    // the normal range of a double, so the sign seen here is the sign the full distance would
    // have.
    const double dMostLengthSquared = 1e200;
    for (unsigned char s = 0; s < ubNumSurfaces; s++)
    {
        int iCount = 0;
        const unsigned char* pubList = GetSurfaceLocalNodes(iElementIndex, type, s, true, &iCount);
        // False means undecided, not outside: IsPointInVolumeElement then goes on to the full
        // distance test.
        if (iCount < 3)
            return false;
        const WQVector& p0 = pNodes[piNodes[pubList[0]]];
        // Splits the face into a fan around its first node: four nodes give triangles 0, 1, 2 and
        // 0, 2, 3. The point must be behind each of them, which is stricter than the full test, so
        // a true result here agrees with it.
        for (int k = 0; k <= iCount - 3; k++)
        {
            const WQVector n =
                WQVector::Cross(pNodes[piNodes[pubList[k + 1]]] - p0, pNodes[piNodes[pubList[k + 2]]] - p0);
            const double d = -(n * p0);
            const double dValue = n.x * point.x + n.y * point.y + n.z * point.z + d;
            const double dLengthSquared = n.x * n.x + n.y * n.y + n.z * n.z;
            // The conditions are negated so that a NaN also ends up in the false branch. A
            // triangle without area has length 0 and is left to the full test.
            if (!(dValue < dLeastValue) || !(dLengthSquared > 0.0) || !(dLengthSquared < dMostLengthSquared))
                return false;
        }
    }
    return true;
}

// Distances are positive on the outer side of a face. On true, *piSurfaceIndex is -1 for a point
// clearly inside, or the face that a boundary point lies on. On false it may still hold the
// outermost face, so callers must not read it as a hit.
bool WQDataFEMElements::IsPointInVolumeElement(const WQVector& point, const WQVector* pNodes, const int* piNodes,
                                               int iNumNodes, WQFEMElementType type, int iElementIndex,
                                               int* piSurfaceIndex) const
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(piNodes);
    RVK_ASSERT(iNumNodes > 2);
    RVK_ASSERT(WQFEMIsVolumeElement(type));
    RVK_ASSERT(piSurfaceIndex);
    *piSurfaceIndex = -1;
    const unsigned char m = static_cast<unsigned char>(GetNumElementSurfaces(iElementIndex, type));
    if (m == 0)
        return false;
    // Most points asked about lie inside: that needs only the signs of the distances.
    if (IsBehindEveryFace(point, pNodes, piNodes, type, iElementIndex, m))
        return true;
    double dMax = -g_dLarge;
    double dMin = g_dLarge;
    for (unsigned char s = 0; s < m; s++)
    {
        int iCount = 0;
        const unsigned char* pubList = GetSurfaceLocalNodes(iElementIndex, type, s, true, &iCount);
        if (iCount < 3)
            return false;
        const WQVector& p0 = pNodes[piNodes[pubList[0]]];
        WQPlane plane;
        plane.Set(p0, pNodes[piNodes[pubList[1]]], pNodes[piNodes[pubList[2]]]);
        double d = plane.SignedDistance(point);
        for (int k = 1; k <= iCount - 3; k++)
        {
            plane.Set(p0, pNodes[piNodes[pubList[k + 1]]], pNodes[piNodes[pubList[k + 2]]]);
            // A warped face has several planes, and the smallest distance counts: being behind one
            // triangle of the fan is enough to be behind the face.
            d = std::min(d, plane.SignedDistance(point));
        }
        // The largest distance belongs to the face the point is closest to leaving through, or
        // farthest beyond. On a tie the lower surface number stays.
        if (d > dMax)
        {
            dMax = d;
            *piSurfaceIndex = s;
        }
        if (d < dMin)
            dMin = d;
    }
    if (dMax < 0.0)
    {
        *piSurfaceIndex = -1;
        return true;
    }
    // Accepts a point on or just beyond a face, relative to the element's size. With dMin -1, dMax
    // 0.00005 is below the limit of about 0.0001 and passes, while 0.001 fails. If the distances
    // are all 0 the strict comparison gives false.
    return (dMax - dMin) * g_dBoundaryFraction > std::fabs(dMax);
}

bool WQDataFEMElements::IsPointInElement(int iElementIndex, const WQVector& point, const WQNodes* pNodes,
                                         int* piSurfaceIndex) const
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(piSurfaceIndex);
    RVK_ASSERT((iElementIndex >= 0) && (iElementIndex < GetNumElements()));
    *piSurfaceIndex = -1;
    WQBoundingBox box;
    box.Reset();
    ComputeElementBoundingBox(iElementIndex, pNodes, &box);
    // The box test is cheap and rejects most distant points before any plane is built.
    if (!PointInBox(box, point))
        return false;
    return IsPointInBoxedElement(iElementIndex, GetElementNodes(iElementIndex), GetNumElementNodes(iElementIndex),
                                 point, pNodes, piSurfaceIndex);
}

// Variant for callers that already hold the element's nodes. piNodes must be the list of
// iElementIndex in element order, because the type and the face lists are still looked up by that
// index and point into it.
bool WQDataFEMElements::IsPointInElementWithNodes(int iElementIndex, const int* piNodes, int iNumNodes,
                                                  const WQVector& point, const WQNodes* pNodes,
                                                  int* piSurfaceIndex) const
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(piSurfaceIndex);
    RVK_ASSERT(piNodes);
    *piSurfaceIndex = -1;
    const WQVector* pNodesPtr = pNodes->GetCoordinatePtr();
    RVK_ASSERT(pNodesPtr);
    // The node box as Reset and AddPoints give it (a bound moves only for a coordinate strictly
    // beyond it), without a branch on each coordinate, whose data the tree's queries wait for.
    WQBoundingBox box;
    box.Reset();
    double adMin[3] = {box.GetMin().x, box.GetMin().y, box.GetMin().z};
    double adMax[3] = {box.GetMax().x, box.GetMax().y, box.GetMax().z};
    for (int i = 0; i < iNumNodes; i++)
    {
        RVK_ASSERT(piNodes[i] >= 0);
        const WQVector& node = pNodesPtr[piNodes[i]];
        for (int a = 0; a < 3; a++)
        {
            // The current bound comes first on purpose: std::min and std::max return their first
            // argument on a tie or when the comparison involves a NaN, so such a coordinate leaves
            // the bound alone.
            adMin[a] = std::min(adMin[a], node[a]);
            adMax[a] = std::max(adMax[a], node[a]);
        }
    }
    if (!PointInBox(WQBoundingBox(adMin[0], adMin[1], adMin[2], adMax[0], adMax[1], adMax[2]), point))
        return false;
    return IsPointInBoxedElement(iElementIndex, piNodes, iNumNodes, point, pNodes, piSurfaceIndex);
}

// Common last step of the two tests above, run once the point is known to be in the node box. It
// turns away the elements that IsPointInVolumeElement would assert on, leaving *piSurfaceIndex as
// the caller set it.
bool WQDataFEMElements::IsPointInBoxedElement(int iElementIndex, const int* piNodes, int iNumNodes,
                                              const WQVector& point, const WQNodes* pNodes,
                                              int* piSurfaceIndex) const
{
    const WQVector* pNodesPtr = pNodes->GetCoordinatePtr();
    RVK_ASSERT(pNodesPtr);
    RVK_ASSERT(piNodes);
    const WQFEMElementType type = GetElementType(iElementIndex);
    if (iNumNodes < 3 || !WQFEMIsValidElementType(type) || !WQFEMIsVolumeElement(type))
        return false;
    return IsPointInVolumeElement(point, pNodesPtr, piNodes, iNumNodes, type, iElementIndex, piSurfaceIndex);
}

// Searches in two passes. The first returns the lowest-numbered element that contains the point,
// with distance 0. The second looks only at elements whose box holds the point and takes the
// nearest face plane closer than dTolerance. A point outside all the boxes is therefore not found,
// however large the tolerance.
bool WQDataFEMElements::FindElementAtPoint(const WQVector& point, const WQNodes* pNodes, int* piElementIndex,
                                           int* piSurfaceIndex, double dTolerance, double* pdDistance) const
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(piElementIndex);
    RVK_ASSERT(piSurfaceIndex);
    const int* piNodes = m_aiConnects.GetPtr();
    const int* piStartNodes = m_aiStartNodes.GetPtr();
    const WQVector* pPoints = pNodes->GetCoordinatePtr();
    RVK_ASSERT(piNodes);
    RVK_ASSERT(piStartNodes);
    RVK_ASSERT(pPoints);
    *piElementIndex = -1;
    *piSurfaceIndex = -1;

    const int iNumElements = GetNumElements();
    std::vector<int> candidates;
    for (int e = 0; e < iNumElements; e++)
    {
        const WQFEMElementType type = GetElementType(e);
        const int iNumNodes = GetNumElementNodes(e);
        // The inside test needs a volume element with at least a triangle of nodes.
        if (!WQFEMIsVolumeElement(type) || iNumNodes < 3)
            continue;
        WQBoundingBox box;
        box.Reset();
        box.AddPoints(pPoints, piNodes + piStartNodes[e], iNumNodes);
        if (!PointInBox(box, point))
            continue;
        if (IsPointInVolumeElement(point, pPoints, piNodes + piStartNodes[e], iNumNodes, type, e, piSurfaceIndex))
        {
            *piElementIndex = e;
            if (pdDistance)
                *pdDistance = 0.0;
            return true;
        }
        // The box holds the point but the element does not; it is kept for the tolerance pass.
        candidates.push_back(e);
    }
    // Without candidates both indices are still -1, so this gives false, and *pdDistance is not
    // written.
    if (candidates.empty())
        return *piElementIndex >= 0 && *piSurfaceIndex >= 0;

    *piSurfaceIndex = -1;
    // The failed inside tests left face numbers in *piSurfaceIndex, hence the reset just above;
    // from here on both indices are set together.
    double dBest = DBL_MAX;
    for (int e : candidates)
    {
        const WQFEMElementType type = GetElementType(e);
        const int* piElementNodes = piNodes + piStartNodes[e];
        const int iNumSurfaces = GetNumElementSurfaces(e, type);
        for (int s = 0; s < iNumSurfaces; s++)
        {
            int iCount = 0;
            const unsigned char* pubList =
                GetSurfaceLocalNodes(e, type, static_cast<unsigned char>(s), true, &iCount);
            if (iCount < 3)
                return false;
            WQPlane plane;
            plane.Set(pPoints[piElementNodes[pubList[0]]], pPoints[piElementNodes[pubList[1]]],
                      pPoints[piElementNodes[pubList[2]]]);
            // The side does not matter here, only how far the point is from the plane through the
            // face's first three nodes. That plane has no edges, so the distance is not limited to
            // the face's outline.
            const double d = std::fabs(plane.SignedDistance(point));
            // Both comparisons are strict: a tolerance of 0 accepts nothing, and of two equally
            // near faces the first one found stays.
            if (d < dTolerance && d < dBest)
            {
                dBest = d;
                *piElementIndex = e;
                *piSurfaceIndex = s;
            }
        }
    }
    // Remains DBL_MAX when no face was within the tolerance.
    if (pdDistance)
        *pdDistance = dBest;
    return *piElementIndex >= 0 && *piSurfaceIndex >= 0;
}

// Gives each point the index of the first element containing it, -1 if it lies in the model box
// but in no element, or -999 if it is outside the model box. With no points the output array is
// left as it was.
void WQDataFEMElements::FindElementsContainingPoints(const WQVectorArray* pPoints, const WQMatrix4* pMatrix,
                                                     const WQNodes* pNodes, WQIntArray* paiElementIndices) const
{
    RVK_ASSERT(pPoints);
    RVK_ASSERT(pNodes);
    RVK_ASSERT(paiElementIndices);
    const int iNumPoints = pPoints->GetNumItems();
    if (iNumPoints < 1)
        return;
    paiElementIndices->Allocate(iNumPoints, -1, true);
    paiElementIndices->SetAll(-1);
    const int* piNodes = m_aiConnects.GetPtr();
    const int* piStartNodes = m_aiStartNodes.GetPtr();
    const WQVectorArray* pNodeArray = pNodes->GetNodeArray();
    RVK_ASSERT(piNodes);
    RVK_ASSERT(piStartNodes);
    RVK_ASSERT(pNodeArray);
    const WQVector* pCoords = pNodeArray->GetPtr();

    WQBoundingBox modelBox;
    const bool bHasBox = pNodes->GetBoundingBox(&modelBox) != nullptr;

    WQVectorArray aTransformed;
    const WQVectorArray* pSearched = pPoints;
    if (pMatrix)
    {
        // Works on a copy, so the caller's points keep their own coordinates; the matrix has to
        // bring them into the frame of the nodes.
        aTransformed = *pPoints;
        for (int i = 0; i < iNumPoints; i++)
            aTransformed[i].Transform(*pMatrix);
        pSearched = &aTransformed;
    }
    int* piResult = paiElementIndices->GetPtr();
    // Points outside the model box are settled before the element loop. If the nodes have no box,
    // this applies to all points.
    for (int i = 0; i < iNumPoints; i++)
        if (!bHasBox || !PointInBox(modelBox, (*pSearched)[i]))
            piResult[i] = -999;

    const int iNumElements = GetNumElements();
    // Elements form the outer loop so that each box is built once and then used for all points.
    for (int e = 0; e < iNumElements; e++)
    {
        const WQFEMElementType type = GetElementType(e);
        const int iNumNodes = GetNumElementNodes(e);
        if (!WQFEMIsVolumeElement(type) || iNumNodes < 3)
            continue;
        const int* piElementNodes = piNodes + piStartNodes[e];
        WQBoundingBox box;
        box.Reset();
        box.AddPoints(pCoords, piElementNodes, iNumNodes);
        for (int i = 0; i < iNumPoints; i++)
        {
            // Only points still at -1 are open. This skips the -999 ones and keeps the first hit,
            // so a point on a shared face goes to the lower element index.
            if (piResult[i] != -1 || !PointInBox(box, (*pSearched)[i]))
                continue;
            int iSurface = -1;
            if (IsPointInVolumeElement((*pSearched)[i], pCoords, piElementNodes, iNumNodes, type, e, &iSurface))
                piResult[i] = e;
        }
    }
}
