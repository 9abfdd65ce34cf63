/*
 * Keeps a face set as one flat list of node indices, the connects, and locates a polygon in it
 * either through per-polygon arrays of starts and vertex counts or, for a uniform set, by
 * multiplying with the polygon type. MakePerPolygonArrays leads from the second form to the first
 * when a set stops being uniform. AddPolygon and its close relatives fill room reserved
 * beforehand, while AppendPolygon, AddPolygons and Append grow the arrays themselves. Edits must
 * shift starts, counts, source indices and sub-indices together, since all of them are read by
 * polygon index. WQIFSIndexBuilder turns a finished set into index arrays for the renderer.
 */
#include "WQOIFSGeometry.h"

#include <algorithm>
#include <cstdint>

#include "WQOBoundingBox.h"
#include "WQOGeometry.h"
#include "WQOGeometryMath.h"
#include "WQOIntHashTable.h"
#include "rvkAssert.h"

namespace {

// A uniform type doubles as the vertex count of its polygons, so starts and counts can be computed
// from it. UNKNOWN and MIXED carry no such count, and then the per-polygon arrays are needed.
bool IsUniformType(int polygonType)
{
    return polygonType != WQ_POLYTYPE_UNKNOWN && polygonType != WQ_POLYTYPE_MIXED;
}

// Room for at least iNumItems, keeping the items.
template <class ARRAY>
void GrowTo(ARRAY* pArray, int iNumItems)
{
    // Accepts a null array, so callers can pass optional arrays unchecked. It does not shrink an
    // array, and the final false keeps the item count as it was: only the room grows, for later
    // Add calls to fill.
    if (pArray && iNumItems > 0 && pArray->GetNumAllocated() < iNumItems)
        pArray->Resize(iNumItems, -1, false);
}

// Room for exactly iNumItems, none held.
template <class ARRAY>
void Reserve(ARRAY* pArray, int iNumItems)
{
    // The item count stays at zero, so the array has to be filled with Add, or counted with
    // SetNumItems, before its items can be read by index.
    pArray->Allocate(iNumItems, -1, false);
}

}  // namespace

//==================================================================================================
// Life cycle
//==================================================================================================

WQIFS::WQIFS()
    : m_iNumPolygons(0),
      m_polygonType(WQ_POLYTYPE_UNKNOWN),
      m_paiPolygonStart(nullptr),
      m_paubNumVerticesInPolygon(nullptr),
      m_paiSourceIndices(nullptr),
      m_paubSourceSubIndices(nullptr),
      m_paubSourceFlags(nullptr)
{
}

// Delegating to the default constructor makes the array pointers null first; CopyFrom deletes what
// they point to before it copies.
WQIFS::WQIFS(const WQIFS& other) : WQIFS()
{
    CopyFrom(other);
}

// The face set owns its optional arrays, including those handed over through SetPolygonStart and
// SetSourceIndices, so a caller must not delete them after passing them in.
WQIFS::~WQIFS()
{
    delete m_paiPolygonStart;
    delete m_paubNumVerticesInPolygon;
    delete m_paiSourceIndices;
    delete m_paubSourceSubIndices;
    delete m_paubSourceFlags;
}

// Deep copy: the optional arrays are deleted and duplicated, so the two sets share no storage
// afterwards. Pointers obtained earlier from this set's arrays are invalid after the call.
bool WQIFS::CopyFrom(const WQIFS& other)
{
    // Without this check a self-copy would delete the very arrays it is about to read.
    if (&other == this)
        return true;
    delete m_paiPolygonStart;
    delete m_paubNumVerticesInPolygon;
    delete m_paiSourceIndices;
    delete m_paubSourceSubIndices;
    delete m_paubSourceFlags;
    m_paiPolygonStart = nullptr;
    m_paubNumVerticesInPolygon = nullptr;
    m_paiSourceIndices = nullptr;
    m_paubSourceSubIndices = nullptr;
    m_paubSourceFlags = nullptr;

    m_aiConnects = other.m_aiConnects;
    if (other.m_paiPolygonStart)
    {
        m_paiPolygonStart = new WQIntArray(*other.m_paiPolygonStart);
        if (other.m_paubNumVerticesInPolygon)
            m_paubNumVerticesInPolygon = new WQUbyteArray(*other.m_paubNumVerticesInPolygon);
    }
    // Sub-indices refine the source indices and have no meaning alone, so they are copied only
    // alongside them. Allocate asserts the same dependence.
    if (other.m_paiSourceIndices)
    {
        m_paiSourceIndices = new WQIntArray(*other.m_paiSourceIndices);
        if (other.m_paubSourceSubIndices)
            m_paubSourceSubIndices = new WQUbyteArray(*other.m_paubSourceSubIndices);
    }
    if (other.m_paubSourceFlags)
        m_paubSourceFlags = new WQUbyteArray(*other.m_paubSourceFlags);
    m_polygonType = other.m_polygonType;
    m_iNumPolygons = other.m_iNumPolygons;
    return true;
}

// Besides being deleted, the optional arrays are set to null, because null is how the other
// methods recognise that an array is absent and has to be created.
void WQIFS::Clear()
{
    m_aiConnects.Free();
    delete m_paiPolygonStart;
    delete m_paubNumVerticesInPolygon;
    delete m_paiSourceIndices;
    delete m_paubSourceSubIndices;
    delete m_paubSourceFlags;
    m_paiPolygonStart = nullptr;
    m_paubNumVerticesInPolygon = nullptr;
    m_paiSourceIndices = nullptr;
    m_paubSourceSubIndices = nullptr;
    m_paubSourceFlags = nullptr;
    m_iNumPolygons = 0;
}

//==================================================================================================
// Building
//==================================================================================================

bool WQIFS::Allocate(int iNumPolygons, int iNumConnects, bool bWithSourceIndices, int iNumSourceFlags,
                     bool bWithSourceSubIndices, bool bUniformPolygons, bool bSetNumPolygons)
{
    // An empty allocation is not accepted; a caller with nothing to store must skip the call.
    // Sub-indices can be requested only together with source indices.
    RVK_ASSERT(iNumPolygons > 0);
    RVK_ASSERT(iNumConnects > 0);
    RVK_ASSERT(!bWithSourceSubIndices || bWithSourceIndices);

    // The adding methods increase the count themselves and so need it to start at 0. With
    // bSetNumPolygons the count is fixed up front for a caller that fills the arrays directly;
    // adding polygons on top of that would count them twice.
    m_iNumPolygons = bSetNumPolygons ? iNumPolygons : 0;

    // A uniform set keeps neither starts nor counts. Both are then derived from the polygon type,
    // which this method does not set, so the caller has to supply it before polygons are looked
    // up.
    if (bUniformPolygons)
    {
        delete m_paiPolygonStart;
        m_paiPolygonStart = nullptr;
    }
    else if (!m_paiPolygonStart)
        m_paiPolygonStart = new WQIntArray;

    if (!bWithSourceIndices)
    {
        delete m_paiSourceIndices;
        m_paiSourceIndices = nullptr;
    }
    else if (!m_paiSourceIndices)
        m_paiSourceIndices = new WQIntArray;

    // Reserving leaves no items behind, so whatever the set held before is gone and the adding
    // methods start at position 0. The connects get exactly iNumConnects places, which AddPolygon
    // checks against.
    Reserve(&m_aiConnects, iNumConnects);
    if (m_paiPolygonStart)
        Reserve(m_paiPolygonStart, iNumPolygons);

    if (bUniformPolygons)
    {
        delete m_paubNumVerticesInPolygon;
        m_paubNumVerticesInPolygon = nullptr;
    }
    else
    {
        if (!m_paubNumVerticesInPolygon)
            m_paubNumVerticesInPolygon = new WQUbyteArray;
        Reserve(m_paubNumVerticesInPolygon, iNumPolygons);
    }

    if (bWithSourceIndices)
    {
        Reserve(m_paiSourceIndices, iNumPolygons);
        if (bWithSourceSubIndices)
        {
            delete m_paubSourceSubIndices;
            m_paubSourceSubIndices = new WQUbyteArray;
            Reserve(m_paubSourceSubIndices, iNumPolygons);
        }
    }

    // The flags are indexed by source index, as in SetSourceFlag, and not by polygon, hence their
    // own size. They count as items at once and start at 0, so that single flags can be set in any
    // order.
    if (iNumSourceFlags >= 1)
    {
        delete m_paubSourceFlags;
        m_paubSourceFlags = new WQUbyteArray;
        m_paubSourceFlags->Allocate(iNumSourceFlags, -1, true);
        m_paubSourceFlags->SetAll(0);
    }
    return true;
}

// Switches a uniform set to explicit starts and counts, or derives whichever of the two arrays is
// missing from the other. Call it before a change that breaks uniformity, while the polygon type
// still describes the polygons held. An empty set is left without arrays, so callers that need
// them create them afterwards.
void WQIFS::MakePerPolygonArrays()
{
    if (m_iNumPolygons <= 0)
        return;
    if (!m_paiPolygonStart && !m_paubNumVerticesInPolygon)
    {
        if (!IsUniformType(m_polygonType))
            return;  // nothing to derive the layout from
        // For three triangles the counts become 3, 3, 3 and ComputePolygonStarts sums them to the
        // starts 0, 3, 6.
        m_paubNumVerticesInPolygon = new WQUbyteArray;
        m_paubNumVerticesInPolygon->Allocate(m_iNumPolygons, -1, true);
        m_paubNumVerticesInPolygon->SetAll(static_cast<unsigned char>(m_polygonType));
        ComputePolygonStarts();
    }
    else if (!m_paiPolygonStart)
        ComputePolygonStarts();
    else if (!m_paubNumVerticesInPolygon)
        ComputeNumVerticesInPolygon();
}

// Makes room in the per-polygon arrays for iNumPolygons in total, not in addition to those held.
// The connects are not grown here, because their number is unknown; the Append methods do that
// separately.
void WQIFS::ReservePolygons(int iNumPolygons)
{
    RVK_ASSERT(iNumPolygons > 0);
    RVK_ASSERT(iNumPolygons >= m_iNumPolygons);
    // This early return also skips creating the per-polygon arrays, so a caller that relies on
    // them must ask for more polygons than are held.
    if (iNumPolygons == m_iNumPolygons)
        return;
    MakePerPolygonArrays();
    // Both arrays are still missing when the set is empty or its type gives no layout. Empty ones
    // are created here so that polygons added next record their position and size.
    if (!m_paiPolygonStart && !m_paubNumVerticesInPolygon)
    {
        m_paiPolygonStart = new WQIntArray;
        m_paubNumVerticesInPolygon = new WQUbyteArray;
    }
    // Arrays that do not exist are skipped inside GrowTo, so a set without source indices does not
    // acquire them here.
    GrowTo(m_paiPolygonStart, iNumPolygons);
    GrowTo(m_paubNumVerticesInPolygon, iNumPolygons);
    GrowTo(m_paiSourceIndices, iNumPolygons);
    if (m_paiSourceIndices)
        GrowTo(m_paubSourceSubIndices, iNumPolygons);
}

// Adds one polygon to room reserved before; it asserts instead of growing. The polygon type is not
// updated, so after adding polygons of unknown or differing sizes UpdatePolygonType has to be
// called to derive it from the starts.
void WQIFS::AddPolygon(const int* piConnects, unsigned char iNumVerticesInPolygon, int iSourceIndex)
{
    RVK_ASSERT(piConnects);
    RVK_ASSERT(iNumVerticesInPolygon > 0);
    RVK_ASSERT(m_aiConnects.GetNumAllocated() >= GetNumConnects() + iNumVerticesInPolygon);
    // The start is the number of connects held so far, so it must be recorded before the polygon's
    // own connects are added.
    if (m_paiPolygonStart)
        m_paiPolygonStart->Add(GetNumConnects());
    if (m_paubNumVerticesInPolygon)
        m_paubNumVerticesInPolygon->Add(iNumVerticesInPolygon);
    if (iSourceIndex >= 0 && m_paiSourceIndices)
        m_paiSourceIndices->Add(iSourceIndex);
    m_aiConnects.Add(piConnects, iNumVerticesInPolygon);
    m_iNumPolygons++;
}

// Adds a polygon after removing repeated vertices and returns false when too little is left of it.
// On refusal the counts and the per-polygon arrays are as before, so the caller can simply go on
// with the next polygon.
bool WQIFS::AddPolygonRemoveDuplicates(bool bRemoveDuplicates, bool bAcceptLine, const int* piConnects,
                                       unsigned char ubNumVerticesInPolygon, int iSourceIndex)
{
    RVK_ASSERT(piConnects);
    RVK_ASSERT(ubNumVerticesInPolygon > 0);
    // The cleaning below writes through a raw pointer that knows no limits, so the room has to be
    // checked for the uncleaned vertex count, the most that can be written.
    RVK_ASSERT(m_aiConnects.GetNumAllocated() >= GetNumConnects() + ubNumVerticesInPolygon);
    // Cleaned straight into the spare room; a refused polygon stays beyond the count.
    const int iNumConnects = GetNumConnects();
    int* piDst = m_aiConnects.GetPtr() + iNumConnects;
    const int iNum = WQRemoveDuplicateConnects(piConnects, ubNumVerticesInPolygon, bRemoveDuplicates, piDst);
    // A single remaining vertex spans neither a line nor a face, so even a polygon that was passed
    // in as a point is refused here.
    if (iNum <= 1)
        return false;
    // A polygon that has collapsed to two vertices is a line, kept only when the caller accepts
    // lines. One that came in with two vertices passes regardless of bAcceptLine.
    if (iNum == 2 && ubNumVerticesInPolygon > 2 && !bAcceptLine)
        return false;
    if (m_paiPolygonStart)
        m_paiPolygonStart->Add(iNumConnects);
    if (m_paubNumVerticesInPolygon)
        m_paubNumVerticesInPolygon->Add(static_cast<unsigned char>(iNum));
    if (iSourceIndex >= 0 && m_paiSourceIndices)
        m_paiSourceIndices->Add(iSourceIndex);
    // The connects are already in place behind the old count; raising the count is what makes them
    // part of the set. A refused polygon never gets here, and the next one overwrites its
    // leftovers.
    m_aiConnects.SetNumItems(iNumConnects + iNum);
    m_iNumPolygons++;
    return true;
}

// Adds one face of an element: piVertices holds positions within the element's node list, not node
// indices. With nodes 20, 21, 22, 23 and vertices 0, 2, 3 the polygon becomes 20, 22, 23. The room
// must have been reserved, and ubSurface is stored as the sub-index telling which face of the
// source this is.
bool WQIFS::AddPolygonFromNodes(const int* piNodes, const unsigned char* piVertices,
                                unsigned char iNumVerticesInPolygon, int iSourceIndex, unsigned char ubSurface)
{
    RVK_ASSERT(piNodes);
    RVK_ASSERT(piVertices);
    RVK_ASSERT(iNumVerticesInPolygon > 0);
    RVK_ASSERT(m_aiConnects.GetNumAllocated() >= GetNumConnects() + iNumVerticesInPolygon);
    if (m_paiPolygonStart)
        m_paiPolygonStart->Add(GetNumConnects());
    if (m_paubNumVerticesInPolygon)
        m_paubNumVerticesInPolygon->Add(iNumVerticesInPolygon);
    if (iSourceIndex >= 0 && m_paiSourceIndices)
        m_paiSourceIndices->Add(iSourceIndex);
    if (m_paubSourceSubIndices)
        m_paubSourceSubIndices->Add(ubSurface);
    for (int k = 0; k < iNumVerticesInPolygon; k++)
        m_aiConnects.Add(piNodes[piVertices[k]]);
    m_iNumPolygons++;
    return true;
}

// Adds one polygon without reserved room, since Append grows the arrays as needed. A polygon that
// matches a uniform set's vertex count leaves that set without per-polygon arrays.
bool WQIFS::AppendPolygon(const int* piConnects, unsigned char ubNumVertices, int iSourceIndex)
{
    // An empty set has no uniform layout to preserve, so it starts with explicit starts and
    // counts, whatever the size of its first polygon.
    if (m_iNumPolygons == 0)
    {
        if (!m_paiPolygonStart)
            m_paiPolygonStart = new WQIntArray;
        if (!m_paubNumVerticesInPolygon)
            m_paubNumVerticesInPolygon = new WQUbyteArray;
    }
    else if (ubNumVertices != m_polygonType)
        MakePerPolygonArrays();  // a uniform face set could not locate the new polygon
    if (m_paiPolygonStart)
        m_paiPolygonStart->Append(GetNumConnects());
    if (m_paubNumVerticesInPolygon)
        m_paubNumVerticesInPolygon->Append(ubNumVertices);
    if (iSourceIndex >= 0 && m_paiSourceIndices)
        m_paiSourceIndices->Append(iSourceIndex);
    for (int k = 0; k < ubNumVertices; k++)
        m_aiConnects.Append(piConnects[k]);
    m_iNumPolygons++;
    return true;
}

// Adds a batch of polygons given by vertex indices; polygons holding node records are not
// accepted. The totals are counted first so that the connects, starts and counts grow once and not
// polygon by polygon.
void WQIFS::AddPolygons(const WQPolygon* pPolygons, int iNumPolygons)
{
    RVK_ASSERT(pPolygons && (iNumPolygons > 0));
    // Must come before the first new polygon: the layout of those already held is derived from the
    // current polygon type, which the loop below may turn to MIXED.
    MakePerPolygonArrays();
    if (!m_paiPolygonStart && !m_paubNumVerticesInPolygon)
    {
        m_paiPolygonStart = new WQIntArray;
        m_paubNumVerticesInPolygon = new WQUbyteArray;
    }
    int iNumNewConnects = 0;
    for (int i = 0; i < iNumPolygons; i++)
        iNumNewConnects += pPolygons[i].GetConnects() ? pPolygons[i].GetConnects()->GetNumItems() : 0;
    GrowTo(&m_aiConnects, GetNumConnects() + iNumNewConnects);
    GrowTo(m_paiPolygonStart, m_iNumPolygons + iNumPolygons);
    GrowTo(m_paubNumVerticesInPolygon, m_iNumPolygons + iNumPolygons);

    // The first polygon decides for the whole batch whether source indices are introduced. Once
    // the array exists, every polygon of the batch writes its own value, -1 included, which keeps
    // the array aligned with the polygons.
    if (!m_paiSourceIndices && pPolygons[0].GetSourceIndex() >= 0)
    {
        // Polygons already held have no source; they read as -1 as before.
        m_paiSourceIndices = new WQIntArray;
        for (int i = 0; i < m_iNumPolygons; i++)
            m_paiSourceIndices->Append(-1);
    }

    for (int i = 0; i < iNumPolygons; i++)
    {
        const WQPolygon& polygon = pPolygons[i];
        RVK_ASSERT(pPolygons[i].GetConnects());
        const WQIntArray& aiConnects = *polygon.GetConnects();
        const int iNum = aiConnects.GetNumItems();
        if (m_paiPolygonStart)
            m_paiPolygonStart->Append(GetNumConnects());
        if (m_paubNumVerticesInPolygon)
            m_paubNumVerticesInPolygon->Append(static_cast<unsigned char>(iNum));
        if (m_paiSourceIndices)
            m_paiSourceIndices->Append(polygon.GetSourceIndex());
        if (iNum > 0)
            m_aiConnects.Append(aiConnects);
        // The type survives only while the new polygons have exactly its vertex count. One quad
        // added to a set of triangles makes it MIXED, and later triangles do not turn it back.
        if (m_polygonType != iNum)
            m_polygonType = WQ_POLYTYPE_MIXED;
    }
    // Raised after the loop, because the source array above is padded for the old count and the
    // loop does not look up polygons of this set.
    m_iNumPolygons += iNumPolygons;
}

void WQIFS::AddPolygon(const WQPolygon& polygon)
{
    AddPolygons(&polygon, 1);
}

// Shared worker of both Append methods. The other set must not be this one, because its arrays are
// read while these grow. The caller reserves the per-polygon arrays beforehand and updates the
// polygon type afterwards.
void WQIFS::AppendPolygonsOf(const WQIFS& other, int iNodeOffset)
{
    int iStart = GetNumConnects();
    for (int i = 0; i < other.m_iNumPolygons; i++)
    {
        const int iNum = other.GetNumVerticesInPolygon(i);
        // The connects are added only after this loop, so the starts come from a running sum. With
        // 6 connects held and new polygons of 3 and 4 vertices, the starts are 6 and 9.
        if (m_paiPolygonStart)
            m_paiPolygonStart->Append(iStart);
        if (m_paubNumVerticesInPolygon)
            m_paubNumVerticesInPolygon->Append(static_cast<unsigned char>(iNum));
        if (m_paiSourceIndices)
        {
            m_paiSourceIndices->Append(other.GetSourceIndex(i));
            // 255 ("no surface") keeps the sub-indices aligned when the other has none.
            if (m_paubSourceSubIndices)
                m_paubSourceSubIndices->Append(other.GetSourceSubIndex(i));
        }
        iStart += iNum;
    }
    const int iNumOther = other.GetNumConnects();
    GrowTo(&m_aiConnects, GetNumConnects() + iNumOther);
    const int* piOther = other.m_aiConnects.GetPtr();
    // The offset moves the other set's node indices to where its nodes lie in the joint node set.
    // If they follow 8 existing nodes, the offset is 8 and index 2 becomes 10.
    for (int k = 0; k < iNumOther; k++)
        m_aiConnects.Add(piOther[k] + iNodeOffset);
    m_iNumPolygons += other.m_iNumPolygons;
}

// Appends another face set and succeeds without change when that set is empty. Since the polygon
// type is derived anew at the end, triangles appended to triangles stay uniform even though the
// per-polygon arrays now exist.
bool WQIFS::Append(const WQIFS& other, int iNodeOffset)
{
    if (other.m_iNumPolygons == 0 || other.GetNumConnects() == 0)
        return true;
    // Appending to itself would read arrays that are being enlarged, so the set is copied first
    // and the copy goes through the normal path.
    if (&other == this)
    {
        const WQIFS copy(other);
        return Append(copy, iNodeOffset);
    }
    ReservePolygons(m_iNumPolygons + other.m_iNumPolygons);
    AppendPolygonsOf(other, iNodeOffset);
    UpdatePolygonType();
    return true;
}

// Appends several face sets in one go, aiNodeOffsets[i] belonging to apIFS[i]. Null entries are
// skipped but still need their offset; lists of different length are refused before anything
// changes.
bool WQIFS::Append(const WQOArray<WQIFS*, WQIFS*>& apIFS, const WQIntArray& aiNodeOffsets)
{
    const int iNumIFS = apIFS.GetSize();
    if (iNumIFS == 0 || aiNodeOffsets.GetNumItems() != iNumIFS)
        return false;
    // Summing up first lets the arrays grow once for all sets and reveals whether this set is
    // itself in the list.
    int iTotalPolygons = 0;
    int iTotalConnects = 0;
    bool bHasSelf = false;
    for (int i = 0; i < iNumIFS; i++)
    {
        const WQIFS* pIFS = apIFS[i];
        if (!pIFS)
            continue;
        iTotalPolygons += pIFS->m_iNumPolygons;
        iTotalConnects += pIFS->GetNumConnects();
        bHasSelf = bHasSelf || pIFS == this;
    }
    if (iTotalPolygons == 0 || iTotalConnects == 0)
        return true;
    // This face set grows while it is read: read it from a copy.
    const WQIFS* pSelfCopy = bHasSelf ? new WQIFS(*this) : nullptr;
    ReservePolygons(m_iNumPolygons + iTotalPolygons);
    GrowTo(&m_aiConnects, GetNumConnects() + iTotalConnects);
    for (int i = 0; i < iNumIFS; i++)
    {
        const WQIFS* pIFS = apIFS[i];
        if (!pIFS)
            continue;
        // The copy was taken before the loop, so this set is appended as it was at the call,
        // without the polygons that earlier entries of the list have added since.
        AppendPolygonsOf(pIFS == this ? *pSelfCopy : *pIFS, aiNodeOffsets[i]);
    }
    delete pSelfCopy;
    UpdatePolygonType();
    return true;
}

//==================================================================================================
// Plain access
//==================================================================================================

void WQIFS::SetPolygonStart(WQIntArray* paiPolygonStart)
{
    // Takes over the array. Passing the one already held would delete it and then store the
    // dangling pointer, hence the assertion.
    RVK_ASSERT(paiPolygonStart != m_paiPolygonStart);
    delete m_paiPolygonStart;
    m_paiPolygonStart = paiPolygonStart;
    // The polygon count follows the new starts, and null empties the set. Connects and vertex
    // counts are not adjusted, so the caller has to bring them in line.
    m_iNumPolygons = paiPolygonStart ? paiPolygonStart->GetNumItems() : 0;
}

// Takes over the array and deletes the previous one. Handing in the array already held changes
// nothing, and null removes the source indices.
void WQIFS::SetSourceIndices(WQIntArray* paiSourceIndices)
{
    if (paiSourceIndices == m_paiSourceIndices)
        return;
    delete m_paiSourceIndices;
    m_paiSourceIndices = paiSourceIndices;
}

// Replaces the contents of an existing flag array. That array must have been created before, for
// example by Allocate with at least one source flag.
void WQIFS::SetSourceFlags(unsigned char* pubFlags, int iNumFlags)
{
    RVK_ASSERT(m_paubSourceFlags);
    m_paubSourceFlags->AttachData(pubFlags, iNumFlags);
}

void WQIFS::SetSourceFlag(int iSourceIndex, unsigned char ubFlag)
{
    RVK_ASSERT(m_paubSourceFlags);
    m_paubSourceFlags->Set(iSourceIndex, ubFlag);
}

//==================================================================================================
// Per polygon and derived data
//==================================================================================================

int WQIFS::GetPolygonStart(int iPolyIndex) const
{
    RVK_ASSERT(iPolyIndex >= 0);
    RVK_ASSERT(iPolyIndex < m_iNumPolygons);
    // Stored starts take precedence over the polygon type, so a set may have both; the type is
    // consulted only when there are none.
    if (m_paiPolygonStart)
        return m_paiPolygonStart->Get(iPolyIndex);
    RVK_ASSERT(m_polygonType != WQ_POLYTYPE_MIXED);
    // The value of a uniform type is its vertex count, so the start is a product: in a set of
    // triangles, polygon 4 starts at 4 * 3 = 12.
    switch (m_polygonType)
    {
    case WQ_POLYTYPE_POINTS:
    case WQ_POLYTYPE_LINES:
    case WQ_POLYTYPE_TRIANGLES:
    case WQ_POLYTYPE_QUADS:
        return iPolyIndex * m_polygonType;
    default:
        RVK_ASSERT(0);
        return -1;
    }
}

int WQIFS::GetNumVerticesInPolygon(int iPolyIndex) const
{
    RVK_ASSERT(iPolyIndex >= 0);
    RVK_ASSERT(iPolyIndex < m_iNumPolygons);
    // As with the starts, a stored count wins over the type. Without counts the type itself is the
    // answer, which is why MIXED and UNKNOWN are asserted against below.
    if (m_paubNumVerticesInPolygon)
        return (*m_paubNumVerticesInPolygon)[iPolyIndex];
    RVK_ASSERT(m_polygonType != WQ_POLYTYPE_MIXED);
    RVK_ASSERT(m_polygonType != WQ_POLYTYPE_UNKNOWN);
    return m_polygonType;
}

int* WQIFS::GetPolygonConnects(int iPolyIndex)
{
    RVK_ASSERT(iPolyIndex >= 0);
    RVK_ASSERT(iPolyIndex < m_iNumPolygons);
    return m_aiConnects.GetPtr(GetPolygonStart(iPolyIndex));
}

const int* WQIFS::GetPolygonConnects(int iPolyIndex) const
{
    RVK_ASSERT(iPolyIndex >= 0);
    RVK_ASSERT(iPolyIndex < m_iNumPolygons);
    return m_aiConnects.GetPtr(GetPolygonStart(iPolyIndex));
}

void WQIFS::GetPolygon(int iIndex, WQPolygon* pPolygon) const
{
    RVK_ASSERT(pPolygon);
    RVK_ASSERT((iIndex >= 0) && (iIndex < m_iNumPolygons));
    const int iNum = GetNumVerticesInPolygon(iIndex);
    WQIntArray aiConnects;
    // A polygon without vertices at the end of the set starts one past the last connect, so its
    // address is not requested; the result then gets an empty index list.
    if (iNum > 0)
        aiConnects.SetData(GetPolygonConnects(iIndex), iNum, 0);
    pPolygon->SetConnects(aiConnects);
    pPolygon->SetSourceIndex(GetSourceIndex(iIndex));
}

// Finds the polygon that owns a position in the connects, and returns -1 for a position outside
// them or one that no polygon covers.
int WQIFS::GetPolygonFromConnectIndex(int iConnectIndex) const
{
    if (iConnectIndex < 0 || iConnectIndex >= GetNumConnects() || m_iNumPolygons == 0)
        return -1;
    const int iLast = m_iNumPolygons - 1;
    // The connects may be longer than what the polygons use. Positions behind the last polygon's
    // vertices belong to none.
    if (iConnectIndex > GetPolygonStart(iLast) + GetNumVerticesInPolygon(iLast) - 1)
        return -1;
    // All polygons have the same size here, so a division is enough: in a set of quads, position 9
    // lies in polygon 9 / 4 = 2.
    if (IsUniformType(m_polygonType))
    {
        const int iNumVerts = GetNumVerticesInPolygon(0);
        if (iNumVerts > 0)
        {
            const int iPolygonIndex = iConnectIndex / iNumVerts;
            RVK_ASSERT(iPolygonIndex < m_iNumPolygons);
            return iPolygonIndex;
        }
    }
    if (!m_paiPolygonStart)
        return -1;
    // The last polygon whose start is at most the position (polygons without vertices share
    // their start with the next one).
    const int* piStarts = m_paiPolygonStart->GetPtr();
    // The starts ascend, which the binary search requires. For starts 0, 3, 3, 7 and position 3
    // the first greater start is at index 3, giving polygon 2; polygon 1 is empty and is rightly
    // passed over.
    const int iPos = static_cast<int>(std::upper_bound(piStarts, piStarts + m_iNumPolygons, iConnectIndex) - piStarts);
    return iPos == 0 ? -1 : iPos - 1;
}

// Builds a histogram in which entry n is the number of polygons with n vertices. Sizes of 3, 4 and
// 3 give 0, 0, 0, 2, 1. An empty set gives the single entry 0.
void WQIFS::GetPolygonCounts(WQIntArray* paiPolyCounts) const
{
    RVK_ASSERT(paiPolyCounts);
    paiPolyCounts->Allocate(1, -1, true);
    paiPolyCounts->Set(0, 0);
    if (m_iNumPolygons == 0)
        return;
    RVK_ASSERT(m_paiPolygonStart);
    for (int i = 0; i < m_iNumPolygons; i++)
    {
        const int iNum = GetNumVerticesInPolygon(i);
        // The list grows to the largest size met so far. Only the new tail, from the old length
        // on, is zeroed, so the tallies already made are kept.
        if (iNum >= paiPolyCounts->GetNumItems())
        {
            const int iOldCount = paiPolyCounts->GetNumItems();
            RVK_ASSERT(iOldCount > 0);
            paiPolyCounts->Resize(iNum + 1, -1, true);
            paiPolyCounts->SetRange(iOldCount, -1, 0);
        }
        (*paiPolyCounts)[iNum] += 1;
    }
}

// Rebuilds the starts as the running sum of the vertex counts, or of the uniform type when there
// are no counts. Sizes 3, 4, 3 give starts 0, 3, 7. The polygon count must be right beforehand,
// since it sets the length.
bool WQIFS::ComputePolygonStarts()
{
    RVK_ASSERT(m_paubNumVerticesInPolygon || (m_polygonType != WQ_POLYTYPE_MIXED));
    if (!m_paiPolygonStart)
        m_paiPolygonStart = new WQIntArray;
    if (m_iNumPolygons > 0)
        m_paiPolygonStart->Allocate(m_iNumPolygons, -1, true);
    else
        m_paiPolygonStart->SetNumItems(0);
    int iStart = 0;
    for (int i = 0; i < m_iNumPolygons; i++)
    {
        m_paiPolygonStart->Set(i, iStart);
        iStart += m_paubNumVerticesInPolygon ? (*m_paubNumVerticesInPolygon)[i] : m_polygonType;
    }
    return true;
}

// The reverse of ComputePolygonStarts: a polygon's size is the distance from its start to the next
// one. It holds only if polygons lie in the connects in index order and without gaps.
bool WQIFS::ComputeNumVerticesInPolygon()
{
    RVK_ASSERT(m_paiPolygonStart);
    if (m_iNumPolygons == 0)
        return true;
    delete m_paubNumVerticesInPolygon;
    m_paubNumVerticesInPolygon = new WQUbyteArray;
    m_paubNumVerticesInPolygon->Allocate(m_iNumPolygons, -1, true);
    for (int i = 0; i < m_iNumPolygons; i++)
    {
        // The last polygon has no successor, so the end of the connects closes it. With starts 0,
        // 3, 7 and 10 connects the sizes are 3, 4, 3. Surplus connects would be credited to the
        // last polygon.
        const int iNext = (i + 1 < m_iNumPolygons) ? m_paiPolygonStart->Get(i + 1) : GetNumConnects();
        const int iNumVerts = iNext - m_paiPolygonStart->Get(i);
        RVK_ASSERT(iNumVerts >= 0 && iNumVerts <256);
        m_paubNumVerticesInPolygon->Set(i, static_cast<unsigned char>(iNumVerts));
    }
    return true;
}

// Derives the type from the starts by comparing every polygon's size with that of the last one.
// The connects and starts must both be complete when it is called, because the last size is
// measured to the end of the connects.
bool WQIFS::UpdatePolygonType()
{
    // MIXED is the answer unless equal sizes are proven below, so the early returns leave it in
    // place, also for an empty set.
    m_polygonType = WQ_POLYTYPE_MIXED;
    if (m_iNumPolygons == 0)
        return true;
    if (!m_paiPolygonStart)
        return false;
    const int iLast = m_iNumPolygons - 1;
    const int iNumVertsLastPoly = GetNumConnects() - m_paiPolygonStart->Get(iLast);
    RVK_ASSERT(iNumVertsLastPoly >= 0 && iNumVertsLastPoly <256);
    for (int i = 0; i < iLast; i++)
    {
        const int iNumVerts = m_paiPolygonStart->Get(i + 1) - m_paiPolygonStart->Get(i);
        RVK_ASSERT(iNumVerts >= 0 && iNumVerts <256);
        if (iNumVerts != iNumVertsLastPoly)
            return true;
    }
    // Sizes beyond a quad have no uniform type. A set made up of hexagons is uniform in size but
    // remains MIXED and has to keep its per-polygon arrays.
    if (iNumVertsLastPoly >= WQ_POLYTYPE_POINTS && iNumVertsLastPoly <= WQ_POLYTYPE_QUADS)
        m_polygonType = iNumVertsLastPoly;
    return true;
}

bool WQIFS::UpdatePolygonTypeIfUnknown()
{
    if (m_polygonType == WQ_POLYTYPE_UNKNOWN)
        UpdatePolygonType();
    return true;
}

// Spans the nodes that the connects refer to, so unused nodes of the set do not enlarge the box. A
// node shared by several polygons is added repeatedly, which changes nothing. The caller's box is
// reset first.
bool WQIFS::GetBoundingBox(const WQNodes* pNodes, WQBoundingBox* pBox) const
{
    RVK_ASSERT(pNodes && pBox);
    pBox->Reset();
    const int* piConnects = m_aiConnects.GetPtr();
    for (int i = 0; i < GetNumConnects(); i++)
        pBox->Add(pNodes->Get(piConnects[i]));
    pBox->SetDirty(false);
    return true;
}

// Enlarges the given box by one polygon and returns whether it grew. The box is not reset, so a
// caller can gather several polygons in it and must reset it before starting afresh.
bool WQIFS::GetPolygonBoundingBox(int iPolyIndex, const WQNodes* pNodes, WQBoundingBox* pBox) const
{
    RVK_ASSERT(pNodes);
    RVK_ASSERT(pBox);
    RVK_ASSERT((iPolyIndex >= 0) && (iPolyIndex < GetNumPolygons()));
    const int iNum = GetNumVerticesInPolygon(iPolyIndex);
    const int* piNodes = iNum > 0 ? GetPolygonConnects(iPolyIndex) : m_aiConnects.GetPtr();
    RVK_ASSERT(piNodes);
    const WQVector* pNodesPtr = pNodes->GetCoordinatePtr();
    RVK_ASSERT(pNodesPtr);
    bool bChanged = false;
    // A negative index ends the polygon early, so the vertices behind it do not count.
    for (int k = 0; k < iNum && piNodes[k] >= 0; k++)
    {
        // Get checks the index against the node set.
        if (pBox->Add(pNodes->Get(piNodes[k])))
            bChanged = true;
    }
    return bChanged;
}

//==================================================================================================
// Editing
//==================================================================================================

bool WQIFS::SetPolygon(int iIndex, const WQPolygon& polygon)
{
    RVK_ASSERT((iIndex >= 0) && (iIndex < m_iNumPolygons));
    RVK_ASSERT(polygon.GetConnects());
    const WQIntArray& aiConnects = *polygon.GetConnects();
    const int iNumNew = aiConnects.GetNumItems();
    if (iNumNew != GetNumVerticesInPolygon(iIndex))
        MakePerPolygonArrays();  // the later polygons must stay locatable
    // Position and old size are read after the per-polygon arrays may have been created, but
    // before anything is shifted, because the steps below alter what these calls return.
    const int iStart = GetPolygonStart(iIndex);
    const int iNum = GetNumVerticesInPolygon(iIndex);
    if (m_paiPolygonStart && iNumNew != iNum)
    {
        // Later polygons move by the difference in size: replacing a triangle with a pentagon adds
        // 2 to each start behind it. The polygon's own start stays.
        for (int i = iIndex + 1; i < m_iNumPolygons; i++)
            (*m_paiPolygonStart)[i] += iNumNew - iNum;
    }
    if (iNum > 0)
        m_aiConnects.Remove(iStart, iNum);
    if (iNumNew > 0)
        m_aiConnects.Insert(iStart, aiConnects);
    if (m_paubNumVerticesInPolygon)
        m_paubNumVerticesInPolygon->Set(iIndex, static_cast<unsigned char>(iNumNew));
    if (m_paiSourceIndices)
        m_paiSourceIndices->Set(iIndex, polygon.GetSourceIndex());
    // A new size that differs from the type ends uniformity. Replacing a quad with a triangle
    // among quads gives MIXED; UpdatePolygonType can find out later whether the sizes have become
    // equal again.
    if (m_polygonType != iNumNew)
        m_polygonType = WQ_POLYTYPE_MIXED;
    return true;
}

bool WQIFS::RemovePolygon(int iIndex)
{
    RVK_ASSERT((iIndex >= 0) && (iIndex < m_iNumPolygons));
    return RemovePolygons(iIndex, 1);
}

// Removes a run of neighbouring polygons and closes the gap in the connects and the per-polygon
// arrays. The nodes are not touched, so some may be left unused; RemoveUnusedNodes drops them.
bool WQIFS::RemovePolygons(int iStartIndex, int iNumPolygons)
{
    RVK_ASSERT((iStartIndex >= 0) && (iStartIndex + iNumPolygons <= m_iNumPolygons));
    if (iNumPolygons <= 0)
        return true;
    // The start and the total size of the run must be determined now, since the arrays they are
    // read from are cut below.
    const int iStart = GetPolygonStart(iStartIndex);
    int iNumConnects = 0;
    for (int i = iStartIndex; i < iStartIndex + iNumPolygons; i++)
        iNumConnects += GetNumVerticesInPolygon(i);
    if (m_paubNumVerticesInPolygon)
        m_paubNumVerticesInPolygon->Remove(iStartIndex, iNumPolygons);
    if (iNumConnects > 0)
        m_aiConnects.Remove(iStart, iNumConnects);
    if (m_paiPolygonStart)
    {
        // With starts 0, 3, 7, 10, removing polygon 1 with its 4 connects first lowers the starts
        // behind it to 3 and 6. Taking out entry 1 then leaves 0, 3, 6. The loop still needs the
        // old polygon count, which is lowered last.
        for (int i = iStartIndex + iNumPolygons; i < m_iNumPolygons; i++)
            (*m_paiPolygonStart)[i] -= iNumConnects;
        m_paiPolygonStart->Remove(iStartIndex, iNumPolygons);
    }
    if (m_paiSourceIndices)
        m_paiSourceIndices->Remove(iStartIndex, iNumPolygons);
    // The sub-indices go with their polygons so that the rest stay aligned.
    if (m_paubSourceSubIndices && m_paubSourceSubIndices->GetNumItems() >= iStartIndex + iNumPolygons)
        m_paubSourceSubIndices->Remove(iStartIndex, iNumPolygons);
    m_iNumPolygons -= iNumPolygons;
    return true;
}

// Writes the nodes that the connects use to pUsedNodes, packed without gaps, and renumbers the
// connects to match. Source and target may be the same node set. A false return leaves the
// connects with their old numbering.
bool WQIFS::RemoveUnusedNodes(const WQNodes* pNodes, WQNodes* pUsedNodes)
{
    RVK_ASSERT(pUsedNodes);
    if (m_iNumPolygons == 0)
    {
        // Without polygons no node is used, so the result is empty and pNodes is not looked at.
        pUsedNodes->SetNumNodes(0);
        return true;
    }
    RVK_ASSERT(m_aiConnects.GetNumItems() > 0);
    RVK_ASSERT(pNodes);
    const int iNumNodes = pNodes->GetNumNodes();
    RVK_ASSERT(iNumNodes);

    // Renumber a copy: the face set changes only once the target node set is in place.
    WQIntArray aiConnects(m_aiConnects);
    WQIntArray aiMap;
    int iNewMaxIndex = -1;
    // The map is read as old index to new index, with -1 for a node that no connect uses. If the
    // connects of five nodes hold just 1 and 4, nodes 0, 2 and 3 map to -1 and two nodes survive.
    if (!aiConnects.CompressIndices(iNumNodes - 1, &aiMap, &iNewMaxIndex))
        return false;

    const bool bIDs = pNodes->HasIDs() && pUsedNodes->HasIDs();
    const bool bSourceIndices = pNodes->HasSourceIndices() && pUsedNodes->HasSourceIndices();
    // Resizing the target would cut off nodes that are still to be read when it is also the
    // source. The temporary set has the same optional arrays, because the assignment back drops an
    // optional array that the temporary lacks.
    WQNodes* pTemp = (pUsedNodes == pNodes) ? new WQNodes(pNodes->HasIDs(), pNodes->HasSourceIndices()) : nullptr;
    WQNodes* pTarget = pTemp ? pTemp : pUsedNodes;
    // The new indices run from 0 to iNewMaxIndex, so the node count is one more than the highest
    // index.
    if (!pTarget->SetNumNodes(iNewMaxIndex + 1))
    {
        delete pTemp;
        return false;
    }
    for (int i = 0; i < iNumNodes; i++)
    {
        const int iMap = aiMap[i];
        if (iMap == -1)
            continue;
        RVK_ASSERT(iMap <= iNewMaxIndex);
        pTarget->SetCoordinate(iMap, pNodes->Get(i));
        // A target array the source cannot fill gets -1, not what growing left there.
        if (pTarget->HasIDs())
            pTarget->SetNodeID(iMap, bIDs ? pNodes->GetNodeID(i) : -1);
        if (pTarget->HasSourceIndices())
            pTarget->SetSourceIndex(iMap, bSourceIndices ? pNodes->GetSourceIndex(i) : -1);
    }
    if (pTemp)
    {
        *pUsedNodes = *pTemp;
        delete pTemp;
    }
    m_aiConnects = aiConnects;
    return true;
}

// Cleans every polygon of repeated vertices and packs the connects in place. Polygons reduced to
// nothing are dropped along with their source data. Old starts and counts stay untouched until the
// loop is done, because they tell where the next polygon is to be read.
bool WQIFS::RemoveDuplicateVertices(bool bRemoveDuplicates)
{
    if (m_iNumPolygons == 0)
        return true;
    RVK_ASSERT(m_aiConnects.GetNumItems() > 0);
    WQUbyteArray* paubNumPolyVerts = new WQUbyteArray;
    paubNumPolyVerts->Allocate(m_iNumPolygons, -1, false);
    int iNewNumConnects = 0;
    int iPoly = 0;
    int iNumPolysChanged = 0;
    int iNumPolysDeleted = 0;
    int* piConnects = m_aiConnects.GetPtr();
    for (int i = 0; i < m_iNumPolygons; i++)
    {
        const int iStart = GetPolygonStart(i);
        const int iSrcNumPolyVerts = GetNumVerticesInPolygon(i);
        // Written in place: the write position never passes the polygon's start.
        const int iNewNumPolyVerts = WQRemoveDuplicateConnects(piConnects + iStart, iSrcNumPolyVerts,
                                                               bRemoveDuplicates, piConnects + iNewNumConnects);
        // A count of 0 from the cleaning means the polygon has degenerated. The write position
        // then stays put, and the next polygon overwrites whatever was written.
        if (iNewNumPolyVerts > 0)
        {
            if (iNewNumPolyVerts != iSrcNumPolyVerts)
            {
                RVK_ASSERT(iNewNumPolyVerts < iSrcNumPolyVerts);
                iNumPolysChanged++;
            }
            RVK_ASSERT(iNewNumPolyVerts > 1 && iNewNumPolyVerts < 256);
            paubNumPolyVerts->Add(static_cast<unsigned char>(iNewNumPolyVerts));
            iNewNumConnects += iNewNumPolyVerts;
            iPoly++;
        }
        else
        {
            // The source arrays shrink during the loop, so the entry to remove is at the number of
            // polygons kept so far, not at i. If polygons 1 and 2 both go, each is removed at
            // position 1.
            if (m_paiSourceIndices)
                m_paiSourceIndices->Remove(iPoly, 1);
            if (m_paubSourceSubIndices && m_paubSourceSubIndices->GetNumItems() > iPoly)
                m_paubSourceSubIndices->Remove(iPoly, 1);
            iNumPolysDeleted++;
        }
    }
    RVK_ASSERT(iNewNumConnects <= m_aiConnects.GetNumItems());
    // No polygon has become shorter, so the existing starts and counts still fit and are kept. A
    // uniform set thereby remains without per-polygon arrays.
    if (iNumPolysDeleted == 0 && iNumPolysChanged == 0)
    {
        RVK_ASSERT(iNewNumConnects == m_aiConnects.GetNumItems());
        delete paubNumPolyVerts;
        return true;
    }
    RVK_ASSERT(m_iNumPolygons - iNumPolysDeleted == iPoly);
    m_iNumPolygons = iPoly;
    RVK_ASSERT(paubNumPolyVerts->GetNumItems() == m_iNumPolygons);
    m_aiConnects.SetNumItems(iNewNumConnects);
    // The old starts describe the unpacked connects. They are rebuilt from the new counts, and
    // only then can UpdatePolygonType, which reads the starts, judge the sizes.
    delete m_paiPolygonStart;
    m_paiPolygonStart = nullptr;
    delete m_paubNumVerticesInPolygon;
    m_paubNumVerticesInPolygon = paubNumPolyVerts;
    ComputePolygonStarts();
    UpdatePolygonType();
    return true;
}

// Orders the polygons as points, lines, triangles, quads and then all larger ones, keeping the
// existing order within each group. A uniform set is already sorted. If the set needs sorting, it
// must have starts, as ReorderPolygons asserts.
bool WQIFS::SortPolygonsByType()
{
    if (IsUniformType(m_polygonType) || m_iNumPolygons == 0)
        return true;
    WQIntArray aiOrder;
    // Passes 1 to 4 collect the polygons with that many vertices, and pass 5 the rest above 4.
    // Sizes 4, 3, 6, 3 give the order 1, 3, 0, 2. An empty polygon fits no pass, so the order
    // comes out too short and ReorderPolygons refuses it.
    for (int iPass = 1; iPass <= 5; iPass++)
    {
        for (int i = 0; i < m_iNumPolygons; i++)
        {
            const int iNum = GetNumVerticesInPolygon(i);
            if ((iPass < 5 && iNum == iPass) || (iPass == 5 && iNum > 4))
                aiOrder.Append(i);
        }
    }
    return ReorderPolygons(aiOrder);
}

// Puts old polygon aiOrder[i] at position i, together with its connects, source index and
// sub-index. The order should name every polygon once; an order of the wrong length returns false
// with nothing changed.
bool WQIFS::ReorderPolygons(const WQIntArray& aiOrder)
{
    RVK_ASSERT(m_paiPolygonStart);
    if (aiOrder.GetNumItems() != m_iNumPolygons)
        return false;
    if (m_iNumPolygons == 0)
        return true;
    const int iNumConnects = GetNumConnects();
    // Add asserts the room, so an order that is no permutation cannot overrun the new arrays.
    WQIntArray aiNewConnects;
    aiNewConnects.Allocate(std::max(1, iNumConnects), -1, false);
    WQIntArray* paiNewStarts = new WQIntArray;
    paiNewStarts->Allocate(m_iNumPolygons, -1, false);
    WQIntArray* paiNewSources = nullptr;
    if (m_paiSourceIndices)
    {
        paiNewSources = new WQIntArray;
        paiNewSources->Allocate(m_iNumPolygons, -1, false);
    }
    WQUbyteArray* paubNewSubIndices = nullptr;
    if (m_paubSourceSubIndices)
    {
        paubNewSubIndices = new WQUbyteArray;
        paubNewSubIndices->Allocate(m_iNumPolygons, -1, false);
    }
    // Everything is gathered in new arrays while the old ones stay intact, because polygons are
    // read in arbitrary sequence and could be overwritten before their turn.
    for (int i = 0; i < m_iNumPolygons; i++)
    {
        const int iOld = aiOrder[i];
        if (paiNewSources)
            paiNewSources->Add(m_paiSourceIndices->Get(iOld));
        if (paubNewSubIndices)
            paubNewSubIndices->Add(m_paubSourceSubIndices->Get(iOld));
        // The number of connects gathered so far is where this polygon will start, so it is
        // recorded before they are added.
        paiNewStarts->Add(aiNewConnects.GetNumItems());
        const int iNum = GetNumVerticesInPolygon(iOld);
        if (iNum > 0)
            aiNewConnects.Add(GetPolygonConnects(iOld), iNum);
    }
    delete m_paiPolygonStart;
    m_paiPolygonStart = paiNewStarts;
    if (paiNewSources)
    {
        delete m_paiSourceIndices;
        m_paiSourceIndices = paiNewSources;
    }
    if (paubNewSubIndices)
    {
        delete m_paubSourceSubIndices;
        m_paubSourceSubIndices = paubNewSubIndices;
    }
    // Hands the finished buffer over instead of copying it. A permutation keeps the total number
    // of connects, so the old count also describes the new buffer.
    if (iNumConnects > 0)
        m_aiConnects.AttachData(aiNewConnects.DetachData(), iNumConnects);
    // The counts still follow the old order here; they are derived again from the new starts and
    // connects.
    ComputeNumVerticesInPolygon();
    return true;
}

// Adds up the vertex indices, so the key does not depend on the order or starting vertex: 4, 7, 9
// and 9, 4, 7 both sum to 20 and land in bucket 4 of 8. Different polygons may share a bucket,
// which is why HasSameVertices makes the actual comparison.
int WQIFS::GetPolygonHashKey(int iPolyIndex, int iNumBuckets) const
{
    RVK_ASSERT(iNumBuckets > 0);
    // Unsigned arithmetic: large or negative indices must not give a negative bucket.
    const int iNum = GetNumVerticesInPolygon(iPolyIndex);
    const int* piConnects = iNum > 0 ? GetPolygonConnects(iPolyIndex) : nullptr;
    uint32_t uSum = 0;
    for (int k = 0; k < iNum; k++)
        uSum += static_cast<uint32_t>(piConnects[k]);
    return static_cast<int>(uSum % static_cast<uint32_t>(iNumBuckets));
}

// Compares the polygons of one bucket in pairs and clears the visible flag of both partners of a
// match. Neither copy is kept: a face shared by two neighbouring solids lies inside and disappears
// from both.
void WQIFS::MarkCoincidentPolygons(WQUbyteArray* paubVisiblePolys, const WQIntHashEntry* pBucket) const
{
    RVK_ASSERT(paubVisiblePolys);
    for (const WQIntHashEntry* pE = pBucket; pE; pE = pE->m_pNext)
    {
        if (!(*paubVisiblePolys)[pE->m_iValue])
            continue;
        // The inner loop goes on after a match, with the outer polygon already cleared, so a third
        // or fourth copy is found and cleared as well. Starting behind the outer entry avoids
        // comparing a polygon with itself.
        for (const WQIntHashEntry* pF = pE->m_pNext; pF; pF = pF->m_pNext)
        {
            if ((*paubVisiblePolys)[pF->m_iValue] && HasSameVertices(pE->m_iValue, pF->m_iValue))
            {
                paubVisiblePolys->Set(pE->m_iValue, 0);
                paubVisiblePolys->Set(pF->m_iValue, 0);
            }
        }
    }
}

// Compares vertices regardless of order, so two faces running in opposite directions match. Equal
// counts plus every vertex of A found in B amount to equal vertex sets as long as no polygon
// repeats a vertex.
bool WQIFS::HasSameVertices(int iPolyIndexA, int iPolyIndexB) const
{
    const int iNum = GetNumVerticesInPolygon(iPolyIndexA);
    if (iNum != GetNumVerticesInPolygon(iPolyIndexB))
        return false;
    if (iNum == 0)
        return true;
    const int* piA = GetPolygonConnects(iPolyIndexA);
    const int* piB = GetPolygonConnects(iPolyIndexB);
    for (int k = 0; k < iNum; k++)
    {
        if (std::find(piB, piB + iNum, piA[k]) == piB + iNum)
            return false;
    }
    return true;
}

// Removes all polygons that share their vertices with another one, including the first copy.
// Coincident polygons have equal hash keys, so comparing within buckets finds them without testing
// every pair of the set.
bool WQIFS::RemoveCoincidentPolygons()
{
    // One polygon has nothing to coincide with (and would give no bucket).
    if (m_iNumPolygons < 2)
        return true;
    WQUbyteArray aubVisiblePolygons;
    aubVisiblePolygons.Allocate(m_iNumPolygons, -1, true);
    aubVisiblePolygons.SetAll(1);

    // Half as many buckets as polygons, so two polygons give one bucket. The early return above
    // keeps this from becoming 0, which GetPolygonHashKey does not allow.
    const int iNumBuckets = m_iNumPolygons / 2;
    WQIntHashTable hash;
    hash.Init(m_iNumPolygons, iNumBuckets);
    for (int i = 0; i < m_iNumPolygons; i++)
        hash.Add(GetPolygonHashKey(i, iNumBuckets), i);
    for (int b = 0; b < iNumBuckets; b++)
    {
        const WQIntHashEntry* pBucket = hash.GetFirst(b);
        if (pBucket)
            MarkCoincidentPolygons(&aubVisiblePolygons, pBucket);
    }

    int iNumKept = 0;
    for (int i = 0; i < m_iNumPolygons; i++)
        iNumKept += aubVisiblePolygons[i] ? 1 : 0;
    // If every polygon has a coincident partner, nothing would remain. The call then returns false
    // and the set keeps all its polygons.
    if (iNumKept == 0)
        return false;

    // The survivors are gathered in new arrays, and only those per-polygon arrays are built that
    // the set has now. A uniform set without starts and counts therefore stays without them, as
    // its type still fits every survivor.
    WQIntArray aiNewConnects;
    aiNewConnects.Allocate(std::max(1, GetNumConnects()), -1, false);
    WQIntArray* paiNewStarts = m_paiPolygonStart ? new WQIntArray : nullptr;
    WQUbyteArray* paubNewCounts = m_paubNumVerticesInPolygon ? new WQUbyteArray : nullptr;
    WQIntArray* paiNewSources = m_paiSourceIndices ? new WQIntArray : nullptr;
    const bool bSubIndices = m_paubSourceSubIndices && m_paubSourceSubIndices->GetNumItems() == m_iNumPolygons;
    WQUbyteArray* paubNewSubIndices = bSubIndices ? new WQUbyteArray : nullptr;
    if (paiNewStarts)
        paiNewStarts->Allocate(iNumKept, -1, false);
    if (paubNewCounts)
        paubNewCounts->Allocate(iNumKept, -1, false);
    if (paiNewSources)
        paiNewSources->Allocate(iNumKept, -1, false);
    if (paubNewSubIndices)
        paubNewSubIndices->Allocate(iNumKept, -1, false);
    for (int i = 0; i < m_iNumPolygons; i++)
    {
        if (!aubVisiblePolygons[i])
            continue;
        const int iNum = GetNumVerticesInPolygon(i);
        if (paiNewStarts)
            paiNewStarts->Add(aiNewConnects.GetNumItems());
        if (paubNewCounts)
            paubNewCounts->Add(static_cast<unsigned char>(iNum));
        if (paiNewSources)
            paiNewSources->Add(GetSourceIndex(i));
        if (paubNewSubIndices)
            paubNewSubIndices->Add(m_paubSourceSubIndices->Get(i));
        if (iNum > 0)
            aiNewConnects.Add(GetPolygonConnects(i), iNum);
    }
    const int iNewNumConnects = aiNewConnects.GetNumItems();
    if (iNewNumConnects > 0)
    {
        // The buffer is handed over with the size it was allocated with, the old number of
        // connects and at least 1. SetNumItems then reduces the count to the connects actually
        // kept.
        m_aiConnects.AttachData(aiNewConnects.DetachData(), std::max(1, GetNumConnects()));
        m_aiConnects.SetNumItems(iNewNumConnects);
    }
    else
        m_aiConnects.SetNumItems(0);
    delete m_paiPolygonStart;
    m_paiPolygonStart = paiNewStarts;
    delete m_paubNumVerticesInPolygon;
    m_paubNumVerticesInPolygon = paubNewCounts;
    delete m_paiSourceIndices;
    m_paiSourceIndices = paiNewSources;
    if (paubNewSubIndices)
    {
        delete m_paubSourceSubIndices;
        m_paubSourceSubIndices = paubNewSubIndices;
    }
    m_iNumPolygons = iNumKept;
    return true;
}

//==================================================================================================
// WQIFSIndexBuilder
//==================================================================================================

namespace {

// Returns a null reference and not an empty array when there is nothing to draw, so callers of the
// Build methods must test the result before using it.
rvk::ref<rvk::Array<unsigned int>> NewIndexArray(const std::vector<unsigned int>& values)
{
    if (values.empty())
        return rvk::ref<rvk::Array<unsigned int>>();
    rvk::ref<rvk::Array<unsigned int>> result = new rvk::Array<unsigned int>;
    result->assign(values);
    return result;
}

// Fills an optional output of the caller. When nothing was collected the array keeps its earlier
// contents, so the null result of the Build method is what tells that there are no indices.
void FillIfCollected(rvk::Array<unsigned int>* pArray, const std::vector<unsigned int>& values)
{
    if (pArray && !values.empty())
        pArray->assign(values);
}

}  // namespace

rvk::ref<rvk::Array<unsigned int>> WQIFSIndexBuilder::BuildTriangleIndices(
    rvk::Array<unsigned int>* paEltIndices, rvk::Array<unsigned int>* paPolygonNodeIndices) const
{
    std::vector<unsigned int> triangles;
    std::vector<unsigned int> eltIndices;
    std::vector<unsigned int> polygonNodeIndices;
    // Without source indices the polygon index itself serves as the element index of the
    // triangles.
    const bool bSources = m_pIFS->GetSourceIndices() != nullptr;
    // Position of the current polygon's first vertex when the vertices of all polygons are counted
    // one after another. It also advances over points and lines, which give no triangles, so that
    // it stays in step with the connects.
    unsigned int c = 0;
    for (int i = 0; i < m_pIFS->GetNumPolygons(); i++)
    {
        const int n = m_pIFS->GetNumVerticesInPolygon(i);
        if (n >= 3)
        {
            const int* a = m_pIFS->GetPolygonConnects(i);
            const unsigned int uElement = bSources ? static_cast<unsigned int>(m_pIFS->GetSourceIndex(i))
                                                   : static_cast<unsigned int>(i);
            // Splits the polygon into a fan of n - 2 triangles around its first vertex. A quad 10,
            // 11, 12, 13 gives 10, 11, 12 and 10, 12, 13. This keeps the winding and suits convex
            // polygons.
            for (int k = 0; k <= n - 3; k++)
            {
                triangles.push_back(static_cast<unsigned int>(a[0]));
                triangles.push_back(static_cast<unsigned int>(a[k + 1]));
                triangles.push_back(static_cast<unsigned int>(a[k + 2]));
                // One entry per triangle, so a picked triangle number leads directly to its
                // element.
                if (paEltIndices)
                    eltIndices.push_back(uElement);
                if (paPolygonNodeIndices)
                {
                    // The same fan, but as positions in the connects and not node indices, for
                    // data stored per polygon vertex. A quad that starts at position 6 gives 6, 7,
                    // 8 and 6, 8, 9.
                    polygonNodeIndices.push_back(c);
                    polygonNodeIndices.push_back(c + k + 1);
                    polygonNodeIndices.push_back(c + k + 2);
                }
            }
        }
        c += static_cast<unsigned int>(n);
    }
    rvk::ref<rvk::Array<unsigned int>> result = NewIndexArray(triangles);
    FillIfCollected(paEltIndices, eltIndices);
    FillIfCollected(paPolygonNodeIndices, polygonNodeIndices);
    return result;
}

// Collects the connects of the polygons with exactly iNumVertices vertices and skips all others,
// so a mixed set can be drawn as separate triangles, lines and points. The optional element array
// receives one entry per polygon taken, not per vertex.
rvk::ref<rvk::Array<unsigned int>> WQIFSIndexBuilder::BuildSimpleIndices(int iNumVertices,
                                                                         rvk::Array<unsigned int>* paEltIndices) const
{
    std::vector<unsigned int> indices;
    std::vector<unsigned int> eltIndices;
    for (int i = 0; i < m_pIFS->GetNumPolygons(); i++)
    {
        if (m_pIFS->GetNumVerticesInPolygon(i) != iNumVertices)
            continue;
        const int* a = m_pIFS->GetPolygonConnects(i);
        for (int k = 0; k < iNumVertices; k++)
            indices.push_back(static_cast<unsigned int>(a[k]));
        if (paEltIndices)
            eltIndices.push_back(static_cast<unsigned int>(m_pIFS->GetSourceIndex(i)));
    }
    rvk::ref<rvk::Array<unsigned int>> result = NewIndexArray(indices);
    FillIfCollected(paEltIndices, eltIndices);
    return result;
}

rvk::ref<rvk::Array<unsigned int>> WQIFSIndexBuilder::BuildLineIndices(rvk::Array<unsigned int>* paEltIndices) const
{
    return BuildSimpleIndices(2, paEltIndices);
}

rvk::ref<rvk::Array<unsigned int>> WQIFSIndexBuilder::BuildPointIndices(rvk::Array<unsigned int>* paEltIndices) const
{
    return BuildSimpleIndices(1, paEltIndices);
}
