/*
 * Keeps the results of a finite element model part by part, measures their ranges, averages them
 * to nodes and blends two states into one. Values enter a part through its setters, which bring
 * the value range up to date, and the result mapping tells whether a value belongs to a node, an
 * element, an element node or an element face. AverageToNodes derives a second array with one mean
 * per node and its own range; storing new values does not redo it, so it has to run after values
 * and mapping are set. The per-model classes walk their part slots, skip empty ones and pass the
 * work on or merge the ranges. Displacements hold moved nodes together with the scale they were
 * computed at, which later rescaling relies on.
 */
#include "WQODataResults.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "WQODataFEMGeometry.h"
#include "WQOFEMElements.h"
#include "WQOFloatArray.h"
#include "WQOGeometry.h"
#include "WQOMath.h"

//==================================================================================================
// WQDataPartFieldResult
//==================================================================================================

template <class Tr>
WQDataPartFieldResult<Tr>::WQDataPartFieldResult()
    : m_paValues(nullptr), m_resultMapping(Tr::iInitialMapping), m_paNodeAverages(nullptr)
{
    // Scalar parts own an array from the start, so their methods use m_paValues without a null
    // test. Vector parts start with null and get an array when vectors are first set.
    if constexpr (!Tr::bArrayMayBeAbsent)
    {
        m_paValues = new Array;
        WQ_ASSERT_TEXT(m_paValues, Tr::szData);
    }
}

// Both arrays belong to this object alone, which is why the setters that take a pointer also take
// over its ownership.
template <class Tr>
WQDataPartFieldResult<Tr>::~WQDataPartFieldResult()
{
    delete m_paValues;
    delete m_paNodeAverages;
}

// Works on RangeKey, which for vectors is the squared length, and lets FinishRange take the root
// of the two final bounds. Vectors of length 3 and 5 are compared as 9 and 25 and end as the range
// 3 to 5. A null array leaves the range as Reset made it.
template <class Tr>
void WQDataPartFieldResult<Tr>::ComputeRange(const Array* paValues, WQRealRangeWithIndex* pRange)
{
    pRange->Reset();
    if (!paValues)
        return;
    const int n = paValues->GetNumItems();
    const Item* pValues = paValues->GetPtr();
    // Strict comparisons: on ties the first index wins.
    double dMin = pRange->min, dMax = pRange->max;
    // An index of -1 stays when no defined item was found, so it can never match a real index in
    // StoreItem.
    int iMin = -1, iMax = -1;
    for (int i = 0; i < n; ++i)
    {
        // Undefined items must be skipped before their key is taken, or the huge marker value
        // would become the maximum.
        if (Tr::IsUndefined(pValues[i]))
            continue;
        const double d = Tr::RangeKey(pValues[i]);
        if (dMin > d)
        {
            dMin = d;
            iMin = i;
        }
        if (d > dMax)
        {
            dMax = d;
            iMax = i;
        }
    }
    pRange->SetMin(dMin, iMin);
    pRange->SetMax(dMax, iMax);
    Tr::FinishRange(pRange);
}

template <class Tr>
void WQDataPartFieldResult<Tr>::ComputeMinMax()
{
    ComputeRange(m_paValues, &m_range);
}

template <class Tr>
void WQDataPartFieldResult<Tr>::ComputeNodeAverageMinMax()
{
    ComputeRange(m_paNodeAverages, &m_nodeAverageRange);
}

// The range is reset along with the array, so RangeByMapping does not report bounds of averages
// that are gone.
template <class Tr>
void WQDataPartFieldResult<Tr>::DeleteNodeAverageData()
{
    delete m_paNodeAverages;
    m_paNodeAverages = nullptr;
    m_nodeAverageRange.Reset();
}

// Avoids a full scan where it can. A rescan is needed only if the item that held a bound moves
// inward or becomes undefined, because the next best value is then unknown. With 2, 5, 9, storing
// 1 at index 0 just lowers the minimum to 1, while storing 4 there forces a scan, which finds 4.
template <class Tr>
void WQDataPartFieldResult<Tr>::StoreItem(int iIndex, const Item& value)
{
    const bool bDefined = !Tr::IsUndefined(value);
    const double dMeasure = Tr::Measure(value);
    bool bRecompute = false;
    if (iIndex == m_range.iMinIndex)
    {
        // The negated comparison also accepts an equal value, so writing the same bound again
        // costs no scan.
        if (bDefined && !(dMeasure > m_range.min))
            m_range.min = dMeasure;
        else
            bRecompute = true;
    }
    if (iIndex == m_range.iMaxIndex)
    {
        if (bDefined && !(dMeasure < m_range.max))
            m_range.max = dMeasure;
        else
            bRecompute = true;
    }
    // The value has to be in the array before the rescan, since ComputeMinMax reads the array and
    // not the argument.
    m_paValues->Set(iIndex, value);
    if (bRecompute)
        ComputeMinMax();
    else
        m_range.Include(dMeasure, iIndex, true);
}

// Existing items keep their place and only the added tail is filled with the undefined value.
// Growing from 3 to 5 items writes indices 3 and 4; shrinking writes none. The node averages are
// not resized here.
template <class Tr>
void WQDataPartFieldResult<Tr>::SetNumItems(int iNumItems)
{
    m_range.Reset();
    if (iNumItems == 0)
    {
        // Zero items means a null array for vectors but an empty, still allocated object for
        // scalars, in line with what the constructor sets up.
        if constexpr (Tr::bArrayMayBeAbsent)
        {
            delete m_paValues;
            m_paValues = nullptr;
        }
        else
        {
            m_paValues->Free();
        }
        return;
    }
    if (!m_paValues)
        m_paValues = new Array;
    const int iOldCount = m_paValues->GetNumItems();
    m_paValues->Resize(iNumItems, -1, true);
    for (int i = iOldCount; i < iNumItems; ++i)
        m_paValues->Set(i, Tr::Undefined());
    // With no earlier items everything is undefined, and the range reset above already describes
    // that.
    if (iOldCount > 0)
        ComputeMinMax();
}

// Takes ownership of the array. Passing the array already held must not delete it, yet the range
// is still measured again, as its contents may have been edited from outside. Null is accepted
// here and leaves an empty range.
template <class Tr>
void WQDataPartFieldResult<Tr>::ReplaceArray(Array* paData)
{
    if (paData != m_paValues)
    {
        delete m_paValues;
        m_paValues = paData;
    }
    ComputeMinMax();
}

// The part's own mapping is tested first, so node-mapped results hand out their values and not the
// averages, which AverageToNodes does not build for them. Other mappings give null, and so does
// the node mapping before averages exist.
template <class Tr>
typename WQDataPartFieldResult<Tr>::Array* WQDataPartFieldResult<Tr>::ItemsByMapping(int iMapping)
{
    if (iMapping == m_resultMapping)
        return m_paValues;
    return iMapping == WQFEM_RESMAPPING_NODES ? m_paNodeAverages : nullptr;
}

template <class Tr>
const typename WQDataPartFieldResult<Tr>::Array* WQDataPartFieldResult<Tr>::ItemsByMapping(int iMapping) const
{
    return const_cast<WQDataPartFieldResult*>(this)->ItemsByMapping(iMapping);
}

// Follows the same order of tests as ItemsByMapping, so that the range returned belongs to the
// array returned for the same mapping.
template <class Tr>
WQRealRangeWithIndex WQDataPartFieldResult<Tr>::RangeByMapping(int iMapping) const
{
    if (iMapping == m_resultMapping)
        return m_range;
    if (iMapping == WQFEM_RESMAPPING_NODES)
        return m_nodeAverageRange;
    return WQRealRangeWithIndex();
}

// Values widened from single precision carry the float marker, which is far below DBL_MAX.
// Anything above the 2.99e38 threshold, such as 3.0e38, is replaced by the double marker; for a
// vector one such component replaces all three. The range is then measured again, as a bound may
// have come from a replaced item.
template <class Tr>
void WQDataPartFieldResult<Tr>::ConvertUndefinedFloats()
{
    if (!m_paValues)
        return;
    bool bReplaced = false;
    Item* pValues = m_paValues->GetPtr();
    const int n = m_paValues->GetNumItems();
    for (int i = 0; i < n; ++i)
    {
        if (Tr::HasUndefinedFloat(pValues[i]))
        {
            pValues[i] = Tr::Undefined();
            bReplaced = true;
        }
    }
    if (bReplaced)
        ComputeMinMax();
}

// Adds each defined value to the nodes it touches, counts the additions and divides at the end. A
// node shared by two elements with values 10 and 20 gets 15; if the 20 is undefined it gets 10,
// because undefined values add neither sum nor weight. Each return path yields true, also when
// there is nothing to average.
template <class Tr>
bool WQDataPartFieldResult<Tr>::AverageToNodes(const WQDataFEMPart* pDataPart)
{
    if constexpr (Tr::bArrayMayBeAbsent)
    {
        if (!m_paValues)
            return true;
    }
    WQ_ASSERT_TEXT(m_paValues, Tr::szData);
    RVK_ASSERT(pDataPart);
    const int iMapping = m_resultMapping;
    // Old averages go before the early returns below, so that a part which turns out to need none
    // does not keep those of earlier values.
    DeleteNodeAverageData();

    const int iNumNodes = pDataPart->GetNumNodes();
    // Values that already sit at nodes need no averaging; ItemsByMapping returns them directly.
    if (iNumNodes < 1 || iMapping == WQFEM_RESMAPPING_NODES)
        return true;
    if constexpr (!Tr::bArrayMayBeAbsent)
    {
        if (m_paValues->GetNumItems() == 0)
            return true;
    }

    m_paNodeAverages = new Array;
    m_paNodeAverages->Allocate(iNumNodes, -1, true);
    Item* pSums = m_paNodeAverages->GetPtr();
    for (int i = 0; i < iNumNodes; ++i)
        pSums[i] = Tr::Zero();
    // A separate count is needed because a sum of zero can be a genuine result, whereas a count of
    // zero means that nothing reached the node.
    std::vector<int> aiCounts(static_cast<size_t>(iNumNodes), 0);

    const WQDataFEMElements* pElements = pDataPart->GetElements();
    if (!pElements)
    {
        DeleteNodeAverageData();
        return true;
    }

    const int iNumElements = pElements->GetNumElements();
    const int iNumValues = m_paValues->GetNumItems();
    const Item* pValues = m_paValues->GetPtr();
    const int* piConnects = pElements->GetConnects().GetPtr();
    const int* piStarts = pElements->GetStartNodes().GetPtr();
    const int iNumConnects = pElements->GetNumConnects();
    int* piCounts = aiCounts.data();

    auto contribute = [&](int iNode, const Item& value) {
        // Connectivity from outside is not trusted to stay within the part's nodes.
        if (iNode < 0 || iNode >= iNumNodes)
            return;
        pSums[iNode] += value;
        piCounts[iNode]++;
    };
    // An element's connectivity ends where the next one starts, and the last ends at the total
    // count. With starts 0 and 4 and 8 connects, element 0 covers 0 to 3 and element 1 covers 4 to
    // 7.
    auto elementEnd = [&](int e) { return e + 1 < iNumElements ? piStarts[e + 1] : iNumConnects; };

    if (iMapping == WQFEM_RESMAPPING_ELEMENTS)
    {
        // One value per element.
        WQ_ASSERT_TEXT(iNumElements <= iNumValues, "iIndex < m_iNumItems");
        // Each element gives its single value to all of its nodes. The assertion before the loop
        // covers the unchecked read of pValues[e].
        for (int e = 0; e < iNumElements; ++e)
        {
            const Item& value = pValues[e];
            if (Tr::IsUndefined(value))
                continue;
            const int iEnd = elementEnd(e);
            for (int p = piStarts[e]; p < iEnd; ++p)
                contribute(piConnects[p], value);
        }
    }
    else if (iMapping == WQFEM_RESMAPPING_ELEMENT_NODES)
    {
        // Values lie parallel to the connectivity, so the same position p selects both the value
        // and the node it belongs to.
        int p = 0;
        for (int e = 0; e < iNumElements && p < iNumValues; ++e)
        {
            const int iNumElementNodes = elementEnd(e) - piStarts[e];
            for (int k = 0; k < iNumElementNodes; ++k)
            {
                if (p >= iNumValues)
                    break;
                const Item& value = pValues[p];
                if (!Tr::IsUndefined(value) && p < iNumConnects)
                    contribute(piConnects[p], value);
                // Advances for undefined values too; otherwise all later values would be credited
                // to the wrong nodes.
                ++p;
            }
        }
    }
    else if (iMapping == WQFEM_RESMAPPING_ELEMENT_FACES)
    {
        // Face values are stored one after another, element by element. If the first element has 6
        // faces, the second one's values start at position 6, so p is carried across elements and
        // not derived from the element index.
        int p = 0;
        for (int e = 0; e < iNumElements; ++e)
        {
            const WQFEMElementType type = pElements->GetElementType(e);
            const int iNumFaces = pElements->GetNumElementSurfaces(e);
            const int iStart = piStarts[e];
            const int iNumElementNodes = elementEnd(e) - iStart;
            for (unsigned char f = 0; f < iNumFaces; ++f)
            {
                if (p >= iNumValues)
                    break;
                const Item& value = pValues[p];
                unsigned char ubNumFaceNodes = 0;
                const unsigned char* pubFaceNodes = nullptr;
                // The faces of a polyhedron differ from element to element and are asked of the
                // element data; other types share one face table per type.
                if (type == WQFEM_POLYHEDRONS)
                {
                    pubFaceNodes = pElements->GetPolyhedronFaceNodes(e, f, &ubNumFaceNodes);
                }
                else
                {
                    const WQFEMElementSurface* pSurf = WQFEMGetElementSurface(type, f);
                    RVK_ASSERT(pSurf);
                    ubNumFaceNodes = pSurf->ubNumNodes;
                    pubFaceNodes = pSurf->aubNodes;
                }
                if (!Tr::IsUndefined(value) && pubFaceNodes)
                {
                    for (unsigned char l = 0; l < ubNumFaceNodes; ++l)
                    {
                        // Face nodes are local numbers within the element. The test keeps the
                        // lookup inside this element's stretch of the connectivity, so it cannot
                        // pick up a neighbour's node.
                        if (pubFaceNodes[l] < iNumElementNodes)
                            contribute(piConnects[iStart + pubFaceNodes[l]], value);
                    }
                }
                // Counts the face even if nothing was added for it, to keep the following faces
                // aligned with their values.
                ++p;
            }
        }
    }

    // Turns sums into means in place. Nodes that received nothing become undefined, which also
    // happens to all nodes when the mapping matched none of the branches above.
    for (int i = 0; i < iNumNodes; ++i)
        pSums[i] = piCounts[i] > 0 ? pSums[i] / static_cast<double>(piCounts[i]) : Tr::Undefined();
    ComputeNodeAverageMinMax();
    return true;
}

// The template bodies are defined here and the header declares these two instantiations extern, so
// another traits type needs its own line in both places.
template class WQDataPartFieldResult<WQScalarResultTraits>;
template class WQDataPartFieldResult<WQVectorResultTraits>;

//==================================================================================================
// WQDataPartScalarResult
//==================================================================================================

WQRealArray* WQDataPartScalarResult::GetResults()
{
    WQ_ASSERT_TEXT(m_paValues, "m_pafData");
    return m_paValues;
}

const WQRealArray* WQDataPartScalarResult::GetResults() const
{
    WQ_ASSERT_TEXT(m_paValues, "m_pafData");
    return m_paValues;
}

// An index past the end reads as undefined, while a negative one is a caller's error and asserts.
double WQDataPartScalarResult::GetResult(int iIndex) const
{
    RVK_ASSERT(iIndex >= 0);
    if (iIndex >= m_paValues->GetNumItems())
        return WQ_UNDEFINED_DOUBLE;
    return m_paValues->Get(iIndex);
}

// Writes past the end are dropped and do not grow the array; SetNumResults has to make room first.
void WQDataPartScalarResult::SetResult(int iIndex, double dValue)
{
    RVK_ASSERT(iIndex >= 0);
    if (iIndex >= m_paValues->GetNumItems())
        return;
    StoreItem(iIndex, dValue);
}

void WQDataPartScalarResult::SetResults(WQRealArray* pafData)
{
    if (!pafData)
    {
        // The held array is emptied and not deleted, since the other methods of this class rely on
        // it being there. The range is then reset through ComputeMinMax.
        m_paValues->SetNumItems(0);
        ComputeMinMax();
        return;
    }
    ReplaceArray(pafData);
}

// Copies the contents, so the caller keeps its array. The address test skips copying the held
// array onto itself but still refreshes the range.
void WQDataPartScalarResult::SetResults(const WQRealArray& afData)
{
    if (&afData != m_paValues)
        *m_paValues = afData;
    ComputeMinMax();
}

// Widens each float as it is. A float marker for undefined is not translated here; that is the
// task of ConvertUndefinedFloats, to be called afterwards where such markers can occur.
void WQDataPartScalarResult::SetResults(const WQFloatArray& afData)
{
    const int n = afData.GetNumItems();
    m_paValues->Allocate(n, -1, true);
    for (int i = 0; i < n; ++i)
        m_paValues->Set(i, static_cast<double>(afData.Get(i)));
    ComputeMinMax();
}

bool WQDataPartScalarResult::SetNumResults(int iNumResults)
{
    RVK_ASSERT(iNumResults >= 0);
    SetNumItems(iNumResults);
    return true;
}

// The averages are filled with the same value, as the mean of equal values is that value, and so
// stay in step without a pass over the connectivity.
void WQDataPartScalarResult::SetAllResults(double dValue)
{
    if (m_paValues->GetNumAllocated() > 0)
        m_paValues->SetAll(dValue);
    if (m_paNodeAverages && m_paNodeAverages->GetNumAllocated() > 0)
        m_paNodeAverages->SetAll(dValue);
    ComputeMinMax();
    ComputeNodeAverageMinMax();
}

double WQDataPartScalarResult::GetNodeAverageResult(int iIndex) const
{
    RVK_ASSERT(iIndex >= 0);
    if (!m_paNodeAverages || iIndex >= m_paNodeAverages->GetNumItems())
        return WQ_UNDEFINED_DOUBLE;
    return m_paNodeAverages->Get(iIndex);
}

// Reads node values directly or falls back on the averages, which AverageToNodes must have built;
// without them the answer is undefined. The flag reflects the mapping alone and is set even when
// no value is found.
double WQDataPartScalarResult::GetNodeResult(int iNode, bool* pbAveraged) const
{
    WQ_ASSERT_TEXT(m_paValues, "m_pafData");
    if (pbAveraged)
        *pbAveraged = m_resultMapping != WQFEM_RESMAPPING_NODES;
    if (m_resultMapping == WQFEM_RESMAPPING_NODES)
    {
        if (iNode >= 0 && iNode < m_paValues->GetNumItems())
            return m_paValues->Get(iNode);
        return WQ_UNDEFINED_DOUBLE;
    }
    if (m_paNodeAverages && iNode >= 0 && iNode < m_paNodeAverages->GetNumItems())
        return m_paNodeAverages->Get(iNode);
    return WQ_UNDEFINED_DOUBLE;
}

// Gives the element's own value or the mean of the values at its nodes or faces. Node values 1, 2,
// undefined and 3 give 6 / 3 = 2. As in GetNodeResult, the flag depends only on the mapping.
double WQDataPartScalarResult::GetElementResult(int iElement, const WQDataFEMElements* pElements,
                                                bool* pbAveraged) const
{
    RVK_ASSERT(pElements);
    WQ_ASSERT_TEXT(m_paValues, "m_pafData");
    if (pbAveraged)
        *pbAveraged = m_resultMapping != WQFEM_RESMAPPING_ELEMENTS;
    const int iNumValues = m_paValues->GetNumItems();
    if (iNumValues == 0)
        return WQ_UNDEFINED_DOUBLE;
    if (m_resultMapping == WQFEM_RESMAPPING_ELEMENTS)
        return GetResult(iElement);

    double dSum = 0.0;
    int iNumDefined = 0;
    // Positions outside the array and undefined values are left out of both sum and count, so gaps
    // do not distort the mean.
    auto take = [&](int iPosition) {
        if (iPosition < 0 || iPosition >= iNumValues)
            return;
        const double d = m_paValues->Get(iPosition);
        if (WQIsUndefined(d))
            return;
        dSum += d;
        ++iNumDefined;
    };

    const int iStart = pElements->GetElementStartNode(iElement);
    const int iNumElementNodes = pElements->GetNumElementNodes(iElement);
    switch (m_resultMapping)
    {
        // The cases differ in where the positions come from: node values are found through the
        // connectivity, element-node values lie at the connectivity positions themselves, and face
        // values follow the element's start in the per-surface table.
        case WQFEM_RESMAPPING_NODES:
            for (int k = 0; k < iNumElementNodes; ++k)
                take(pElements->GetConnect(iStart + k));
            break;
        case WQFEM_RESMAPPING_ELEMENT_NODES:
            for (int k = 0; k < iNumElementNodes; ++k)
                take(iStart + k);
            break;
        case WQFEM_RESMAPPING_ELEMENT_FACES:
        {
            // Without the per-surface table there is no face position to read.
            const int iFirst = pElements->GetElementNeighbourStart(iElement);
            if (iFirst < 0)
                return WQ_UNDEFINED_DOUBLE;
            const int iNumFaces = pElements->GetNumElementSurfaces(iElement);
            for (int f = 0; f < iNumFaces; ++f)
                take(iFirst + f);
            break;
        }
        default:
            return WQ_UNDEFINED_DOUBLE;
    }
    return iNumDefined > 0 ? dSum / iNumDefined : WQ_UNDEFINED_DOUBLE;
}

// Only element-node mapping holds a separate value for each element at a shared node. With a start
// of 8, local node 2 reads position 10. Other mappings go through the global node, so all elements
// meeting there get the same answer.
double WQDataPartScalarResult::GetElementNodeResult(int iElement, unsigned char ubLocalNode,
                                                    const WQDataFEMElements* pElements, bool* pbAveraged) const
{
    WQ_ASSERT_TEXT(m_paValues, "m_pafData");
    if (m_resultMapping == WQFEM_RESMAPPING_ELEMENT_NODES)
    {
        if (pbAveraged)
            *pbAveraged = false;
        RVK_ASSERT(pElements);
        const int iPosition = pElements->GetElementStartNode(iElement) + ubLocalNode;
        if (iPosition >= 0 && iPosition < m_paValues->GetNumItems())
            return m_paValues->Get(iPosition);
        return WQ_UNDEFINED_DOUBLE;
    }
    RVK_ASSERT(pElements);
    return GetNodeResult(pElements->GetElementNode(iElement, ubLocalNode), pbAveraged);
}

void WQDataPartScalarResult::CopyFrom(const WQDataPartScalarResult& other)
{
    WQ_ASSERT_TEXT(m_paValues && other.m_paValues, "m_pafData && other.m_pafData");
    // Has to come before the averages are deleted, because on a self-copy that would destroy the
    // source.
    if (&other == this)
        return;
    // Clears averages that the source may not have, and frees the old array before a new one is
    // assigned below.
    DeleteNodeAverageData();
    *m_paValues = *other.m_paValues;
    if (other.m_paNodeAverages)
    {
        m_paNodeAverages = new WQRealArray;
        *m_paNodeAverages = *other.m_paNodeAverages;
    }
    // The arrays are now equal, so the ranges can be taken over without scanning.
    m_range = other.m_range;
    m_nodeAverageRange = other.m_nodeAverageRange;
}

// Blends values and node averages separately and takes the mapping from the first input. Either
// both inputs have averages or neither does, as there would be nothing to blend with otherwise.
void WQDataPartScalarResult::Interpolate(const WQDataPartScalarResult& res0, const WQDataPartScalarResult& res1,
                                         double dT)
{
    WQ_ASSERT_TEXT(m_paValues, "m_pafData");
    WQ_ASSERT_TEXT((res0.m_paNodeAverages && res1.m_paNodeAverages) || (!res0.m_paNodeAverages && !res1.m_paNodeAverages),
                   "(res0.m_pafNodeAverageData && res1.m_pafNodeAverageData) || "
                   "(!res0.m_pafNodeAverageData && !res1.m_pafNodeAverageData)");
    // Makes the presence of averages here match the inputs, so that the test further down speaks
    // for them too.
    if (!res0.m_paNodeAverages)
        DeleteNodeAverageData();
    else if (!m_paNodeAverages)
        m_paNodeAverages = new WQRealArray;

    m_paValues->Interpolate(*res0.m_paValues, *res1.m_paValues, dT, true, true);
    if (m_paNodeAverages)
        m_paNodeAverages->Interpolate(*res0.m_paNodeAverages, *res1.m_paNodeAverages, dT, true, true);
    m_resultMapping = res0.m_resultMapping;
    // Ranges are measured anew and not blended, since the extremes may fall on other items than in
    // either input.
    ComputeMinMax();
    ComputeNodeAverageMinMax();
}

//==================================================================================================
// WQDataPartVectorResult
//==================================================================================================

WQVector WQDataPartVectorResult::GetVector(int iIndex) const
{
    // Only a missing array is caught here; the index goes to the array as given.
    if (!m_paValues)
        return WQ_UNDEFINED_VECTOR;
    return m_paValues->Get(iIndex);
}

// Stricter than the scalar SetResult: an index past the end asserts instead of being ignored.
void WQDataPartVectorResult::SetVector(int iIndex, const WQVector& vector)
{
    RVK_ASSERT(iIndex >= 0);
    WQ_ASSERT_TEXT(m_paValues && iIndex < m_paValues->GetNumItems(), "iIndex < m_paData->GetNumItems()");
    StoreItem(iIndex, vector);
}

void WQDataPartVectorResult::SetVectors(WQVectorArray* paData)
{
    // Handing back the held array does nothing at all, not even a range update, so code that
    // edited it in place calls ComputeMinMax itself.
    if (paData == m_paValues)
        return;
    ReplaceArray(paData);
}

void WQDataPartVectorResult::SetVectors(const WQVectorArray& aData)
{
    if (!m_paValues)
        m_paValues = new WQVectorArray;
    if (&aData != m_paValues)
        *m_paValues = aData;
    ComputeMinMax();
}

void WQDataPartVectorResult::SetVectors(const WQDataPartVectorResult& other, int iStartSrcIndex, int iStartDstIndex,
                                        int iNumItems)
{
    RVK_ASSERT(other.m_paValues);
    if (!m_paValues)
        m_paValues = new WQVectorArray;
    // SetData takes the count before the destination index, the reverse of this method's own
    // parameters. The range is then taken over the whole array, because the copied run may have
    // overwritten an old extreme.
    m_paValues->SetData(other.m_paValues->GetPtr(iStartSrcIndex), iNumItems, iStartDstIndex);
    ComputeMinMax();
}

bool WQDataPartVectorResult::SetNumVectors(int iNumVectors)
{
    RVK_ASSERT(iNumVectors >= 0);
    SetNumItems(iNumVectors);
    return true;
}

void WQDataPartVectorResult::CopyFrom(const WQDataPartVectorResult& other)
{
    // Guards the deletes below, which would otherwise free the arrays they are about to copy from.
    if (&other == this)
        return;
    if (other.m_paValues)
    {
        delete m_paValues;
        m_paValues = new WQVectorArray(*other.m_paValues);
    }
    m_range = other.m_range;
    m_resultMapping = other.m_resultMapping;
    m_nodeAverageRange = other.m_nodeAverageRange;
    if (other.m_paNodeAverages)
    {
        delete m_paNodeAverages;
        m_paNodeAverages = new WQVectorArray(*other.m_paNodeAverages);
    }
}

void WQDataPartVectorResult::Interpolate(const WQDataPartVectorResult& res0, const WQDataPartVectorResult& res1,
                                         double dT)
{
    // Vectors may be absent, but only in both inputs together; the result then has no array
    // either.
    WQ_ASSERT_TEXT((res0.m_paValues && res1.m_paValues) || (!res0.m_paValues && !res1.m_paValues),
                   "(res0.m_paData && res1.m_paData) || (!res0.m_paData && !res1.m_paData)");
    m_range.Reset();
    if (!res0.m_paValues)
    {
        delete m_paValues;
        m_paValues = nullptr;
        return;
    }
    WQ_ASSERT_TEXT(res0.m_paValues->GetNumItems() == res1.m_paValues->GetNumItems(),
                   "res0.m_paData->GetNumItems() == res1.m_paData->GetNumItems()");
    // The blend goes into a new array and the old one is deleted afterwards, so this object may
    // itself be one of the two inputs.
    WQVectorArray* paNew = new WQVectorArray;
    paNew->Interpolate(*res0.m_paValues, *res1.m_paValues, dT, true, true);
    delete m_paValues;
    m_paValues = paNew;
    ComputeMinMax();
}

//==================================================================================================
// WQDataPartTensorResult
//==================================================================================================

WQDataPartTensorResult::WQDataPartTensorResult() : m_pafData(new WQRealArray), m_resultMapping(99)
{
    RVK_ASSERT(m_pafData);
}

WQDataPartTensorResult::~WQDataPartTensorResult()
{
    delete m_pafData;
}

WQRealArray* WQDataPartTensorResult::GetResults()
{
    RVK_ASSERT(m_pafData);
    return m_pafData;
}

const WQRealArray* WQDataPartTensorResult::GetResults() const
{
    RVK_ASSERT(m_pafData);
    return m_pafData;
}

void WQDataPartTensorResult::SetResults(WQRealArray* pafData)
{
    RVK_ASSERT(m_pafData);
    if (!pafData)
    {
        m_pafData->SetNumItems(0);
        return;
    }
    // Returning early keeps the array from being deleted while it is being handed over to its own
    // holder.
    if (pafData == m_pafData)
        return;
    delete m_pafData;
    m_pafData = pafData;
}

// Six doubles make one tensor, and a remainder is not counted: 13 doubles are 2 tensors.
int WQDataPartTensorResult::GetNumTensors() const
{
    return m_pafData ? m_pafData->GetNumItems() / 6 : 0;
}

void WQDataPartTensorResult::SetNumTensors(int iNumResults)
{
    RVK_ASSERT(iNumResults >= 0);
    RVK_ASSERT(m_pafData);
    if (iNumResults == 0)
    {
        m_pafData->Free();
        return;
    }
    // Counts doubles here, not tensors. Going from 2 to 3 tensors resizes from 12 to 18 and marks
    // positions 12 to 17 as undefined.
    const int iOldCount = m_pafData->GetNumItems();
    const int iNewCount = 6 * iNumResults;
    m_pafData->Resize(iNewCount, -1, true);
    for (int i = iOldCount; i < iNewCount; ++i)
        m_pafData->Set(i, WQ_UNDEFINED_DOUBLE);
}

//==================================================================================================
// Per-model field results
//==================================================================================================

template <class TPart>
int WQDataFieldResult<TPart>::GetResultMapping() const
{
    // The first filled slot speaks for the whole model; the parts are not compared, so whoever
    // fills them must give them the same mapping.
    for (int i = 0; i < this->GetNumParts(); ++i)
    {
        const TPart* pPart = this->GetPart(i);
        if (pPart)
            return pPart->GetResultMapping();
    }
    return WQFEM_RESMAPPING_UNDEFINED;
}

// Stops at the first part that fails, leaving the averages of the parts before it in place. A null
// geometry counts as nothing to do.
template <class TPart>
bool WQDataFieldResult<TPart>::AverageToNodes(const WQDataFEMGeometry* pGeometry)
{
    if (!pGeometry)
        return true;
    // With 5 result slots and 3 geometry parts only slots 0 to 2 are averaged.
    const int iNumSlots = std::min(this->GetNumParts(), pGeometry->GetNumParts());
    for (int i = 0; i < iNumSlots; ++i)
    {
        TPart* pPart = this->GetPart(i);
        const WQDataFEMPart* pFEMPart = pGeometry->GetPart(i);
        if (pPart && pFEMPart && !pPart->AverageToNodes(pFEMPart))
            return false;
    }
    return true;
}

// Merges the ranges the parts already hold and scans no values, so it is only as current as they
// are. Without any part the range stays empty.
template <class TPart>
WQRealRangeWithIndex WQDataFieldResult<TPart>::MergedRange(bool bNodeAverages) const
{
    WQRealRangeWithIndex range;
    for (int i = 0; i < this->GetNumParts(); ++i)
    {
        const TPart* pPart = this->GetPart(i);
        if (pPart)
            range.Include(bNodeAverages ? pPart->GetNodeAverageRange() : pPart->GetResultRange(), true);
    }
    return range;
}

template <class TPart>
WQRealRangeWithIndex WQDataFieldResult<TPart>::GetResultRange() const
{
    return MergedRange(false);
}

template class WQDataFieldResult<WQDataPartScalarResult>;
template class WQDataFieldResult<WQDataPartVectorResult>;

// Tests the model's own mapping first, like the per-part lookup, so node-mapped results report
// their value range and not that of the averages.
WQRealRangeWithIndex WQDataScalarResult::GetRange(int iMapping) const
{
    if (iMapping == GetResultMapping())
        return GetResultRange();
    if (iMapping == WQFEM_RESMAPPING_NODES)
        return GetNodeAverageRange();
    return WQRealRangeWithIndex();
}

int WQDataTensorResult::GetResultMapping() const
{
    for (int i = 0; i < GetNumParts(); ++i)
    {
        const WQDataPartTensorResult* pPart = GetPart(i);
        if (pPart)
            return pPart->GetResultMapping();
    }
    return WQFEM_RESMAPPING_UNDEFINED;
}

//==================================================================================================
// Displacements
//==================================================================================================

WQDataPartDisplacements::WQDataPartDisplacements() : m_dScaleFactor(1.0), m_pDisplacedNodes(nullptr) {}

WQDataPartDisplacements::~WQDataPartDisplacements()
{
    WQRefCountClass::Release(m_pDisplacedNodes);
}

void WQDataPartDisplacements::SetDisplacedNodes(WQNodes* pNodes)
{
    if (pNodes == m_pDisplacedNodes)
        return;
    // The new nodes are referenced and stored before the old ones are released, so the member
    // never points at nodes that the release may have destroyed.
    WQRefCountClass::AddRef(pNodes);
    WQNodes* pOld = m_pDisplacedNodes;
    m_pDisplacedNodes = pNodes;
    WQRefCountClass::Release(pOld);
}

// Measures how far each node has moved, comparing squared distances and taking roots only of the
// two bounds: 0 and 25 become 0 and 5. Both node sets must have equal counts and match by index.
// If either is missing, the earlier range stays.
void WQDataPartDisplacements::UpdateDisplacementRange(const WQNodes* pUndisplacedNodes)
{
    if (!m_pDisplacedNodes || !pUndisplacedNodes)
        return;
    RVK_ASSERT(pUndisplacedNodes->GetNumNodes() == m_pDisplacedNodes->GetNumNodes());
    m_displacementRange.Reset();
    const int n = m_pDisplacedNodes->GetNumNodes();
    for (int i = 0; i < n; ++i)
    {
        RVK_ASSERT(!m_pDisplacedNodes->Get(i).IsUndefined());
        const double d = (m_pDisplacedNodes->Get(i) - pUndisplacedNodes->Get(i)).L2NormSquared();
        m_displacementRange.Include(d, i, false);
    }
    // A part without nodes reports 0 to 0 instead of the empty range's start values.
    if (m_displacementRange.IsEmpty(false) || m_displacementRange.min < 0.0)
    {
        m_displacementRange.min = 0.0;
        m_displacementRange.max = 0.0;
    }
    else
    {
        m_displacementRange.min = std::sqrt(m_displacementRange.min);
        m_displacementRange.max = std::sqrt(m_displacementRange.max);
    }
}

// Works in two ways. With vectors, each node becomes its base position plus vector times scale.
// Without them, the present offset is stretched by the ratio of new to old scale: base 10,
// displaced 12 at scale 1 and a new scale of 3 give 10 + 2 * 3 = 16. The nodes must already exist,
// and the displacement range is left for UpdateDisplacementRange.
void WQDataPartDisplacements::ComputeDisplacedNodes(double dScale, const WQNodes* pNodes,
                                                    const WQDataPartVectorResult* pVectors)
{
    WQNodes* pDisplacedNodes = m_pDisplacedNodes;
    if (!pDisplacedNodes || !pNodes)
        return;
    RVK_ASSERT(pNodes->GetNumNodes() == pDisplacedNodes->GetNumNodes());
    const int n = pNodes->GetNumNodes();
    if (pVectors)
    {
        const WQVectorArray* paVectors = pVectors->GetVectors();
        RVK_ASSERT(paVectors || n == 0);
        for (int i = 0; i < n; ++i)
            pDisplacedNodes->SetCoordinate(i, pNodes->Get(i) + paVectors->Get(i) * dScale);
    }
    else
    {
        // At scale zero the nodes lie on their base positions, so no offset is left to stretch and
        // the ratio would divide by zero; the vectors are needed to move them again.
        if (WQIsZero(m_dScaleFactor) || WQFeq(m_dScaleFactor, dScale))
            return;
        const double f = dScale / m_dScaleFactor;
        for (int i = 0; i < n; ++i)
        {
            const WQVector& base = pNodes->Get(i);
            pDisplacedNodes->SetCoordinate(i, base + (pDisplacedNodes->Get(i) - base) * f);
        }
    }
    // Recorded only after the nodes have moved, since the ratio above needs the old scale. The
    // bounding box has to follow because the coordinates changed.
    m_dScaleFactor = dScale;
    pDisplacedNodes->UpdateBoundingBox();
}

bool WQDataPartDisplacements::CopyFrom(const WQDataPartDisplacements& other)
{
    if (&other == this)
        return true;
    m_dScaleFactor = other.m_dScaleFactor;
    m_displacementRange = other.m_displacementRange;
    SetDisplacedNodes(nullptr);
    if (other.m_pDisplacedNodes)
    {
        // Makes a separate copy, so later rescaling of one object does not move the other's nodes.
        // If memory runs out the method returns false, with scale and range already copied and no
        // displaced nodes held.
        WQNodes* pCopy = new (std::nothrow) WQNodes(false, false);
        if (!pCopy)
            return false;
        *pCopy = *other.m_pDisplacedNodes;
        SetDisplacedNodes(pCopy);
    }
    return true;
}

// Merges the part ranges into the model's range. Pass true for bRecomputeParts after nodes have
// moved; with false the ranges stored in the parts are used as they are.
void WQDataDisplacements::UpdateDisplacementRange(const WQDataFEMGeometry* pGeometry, bool bRecomputeParts)
{
    RVK_ASSERT(pGeometry);
    RVK_ASSERT(GetNumParts() == pGeometry->GetNumParts());
    m_displacementRange.Reset();
    for (int i = 0; i < GetNumParts(); ++i)
    {
        const WQDataFEMPart* pFEMPart = pGeometry->GetPart(i);
        WQDataPartDisplacements* pPart = GetPart(i);
        if (!pFEMPart || !pPart || !pFEMPart->GetNodes())
            continue;
        if (bRecomputeParts)
            pPart->UpdateDisplacementRange(pFEMPart->GetNodes());
        m_displacementRange.Include(pPart->GetDisplacementRange(), false);
    }
}

void WQDataDisplacements::ComputeDisplacedNodes(double dScale, const WQDataFEMGeometry* pGeometry,
                                                const WQDataVectorResult* pVectorResult)
{
    RVK_ASSERT(pGeometry);
    for (int i = 0; i < GetNumParts(); ++i)
    {
        WQDataPartDisplacements* pPart = GetPart(i);
        if (!pPart || i >= pGeometry->GetNumParts())
            continue;
        const WQDataFEMPart* pFEMPart = pGeometry->GetPart(i);
        if (!pFEMPart)
            continue;
        // A missing vector part is passed on as null, which makes that part rescale its present
        // offsets instead of computing them from vectors.
        const WQDataPartVectorResult* pVectors = pVectorResult ? pVectorResult->GetPart(i) : nullptr;
        pPart->ComputeDisplacedNodes(dScale, pFEMPart->GetNodes(), pVectors);
    }
}

bool WQDataDisplacements::GetBoundingBox(WQBoundingBox* pBox) const
{
    RVK_ASSERT(pBox);
    bool bAny = false;
    for (int i = 0; i < GetNumParts(); ++i)
    {
        const WQDataPartDisplacements* pPart = GetPart(i);
        const WQNodes* pNodes = pPart ? pPart->GetDisplacedNodes() : nullptr;
        if (!pNodes)
            continue;
        WQBoundingBox box;
        if (!pNodes->GetBoundingBox(&box))
            continue;
        // The caller's box is cleared only once a first part box is known, so it stays untouched
        // when the method returns false.
        if (!bAny)
            pBox->Reset();
        bAny = true;
        pBox->Add(box);
    }
    return bAny;
}

//==================================================================================================
// Visibility results and transformations
//==================================================================================================

WQDataPartVisibilityResult::WQDataPartVisibilityResult() : m_paubVisibility(new WQUbyteArray)
{
    RVK_ASSERT(m_paubVisibility);
}

WQDataPartVisibilityResult::~WQDataPartVisibilityResult()
{
    delete m_paubVisibility;
}

void WQDataPartVisibilityResult::SetVisibility(WQUbyteArray* paubVisibility)
{
    RVK_ASSERT(m_paubVisibility);
    // Null empties the array but keeps the object, because GetVisibility promises a non-null
    // pointer.
    if (!paubVisibility)
        m_paubVisibility->SetNumItems(0);
    else if (paubVisibility != m_paubVisibility)
    {
        delete m_paubVisibility;
        m_paubVisibility = paubVisibility;
    }
    RVK_ASSERT(m_paubVisibility);
}

void WQDataTransformations::SetNumTransformations(int iNumTransformations)
{
    // Negative counts are treated like zero and free the storage.
    if (iNumTransformations > 0)
        m_aTransformations.Allocate(iNumTransformations, -1, true);
    else
        m_aTransformations.Free();
}

void WQDataTransformations::AddTransformation(const WQMatrix4& matrix)
{
    // Writing at the index equal to the count appends: with 3 matrices held, the new one goes to
    // index 3.
    m_aTransformations.SetGrow(m_aTransformations.GetNumItems(), matrix);
}
