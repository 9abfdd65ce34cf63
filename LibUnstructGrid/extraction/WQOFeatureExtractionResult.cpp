/*
 * Holds indexed triangles and line segments over a shared vertex array, with optional scalar and
 * vector results, and joins two such sets into one. Append grows the vertices first, shifts the
 * incoming vertex indices by the old vertex count, and then joins the results. Per-primitive
 * results are kept as a block for the triangles followed by a block for the segments, so joining
 * may have to interleave blocks instead of adding at the end. A separate split vertex array can
 * stand in for the plain one, and Append requires that neither side is in that state.
 */
#include "WQOFeatureExtractionResult.h"

#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "WQOVectorArray.h"
#include "rvkAssert.h"

namespace {

// Appends source to *pTarget (created when null), every entry raised by offset.
void AppendIndices(rvk::ref<rvk::Array<unsigned int>>* pTarget, const rvk::Array<unsigned int>& source,
                   unsigned int offset)
{
    if (pTarget->isNull())
        *pTarget = new rvk::Array<unsigned int>;
    rvk::Array<unsigned int>& target = **pTarget;
    // The old size is taken before the resize because it marks where the new entries start.
    const size_t n0 = target.size();
    target.resize(n0 + source.size());
    for (size_t i = 0; i < source.size(); i++)
        target.set(n0 + i, source.get(i) + offset);
}

bool HasEntries(const rvk::ref<rvk::Array<unsigned int>>& a)
{
    return a.notNull() && a->size() > 0;
}

// Values per triangle and per segment for a per-primitive mapping; false for the others.
bool PrimitiveValueCounts(int iMapping, int* piPerTriangle, int* piPerLine)
{
    // The outputs are written only when true is returned; for other mappings they keep the
    // caller's values.
    if (iMapping == WQFEM_RESMAPPING_ELEMENTS)
    {
        *piPerTriangle = 1;
        *piPerLine = 1;
        return true;
    }
    if (iMapping == WQFEM_RESMAPPING_ELEMENT_NODES)
    {
        *piPerTriangle = 3;
        *piPerLine = 2;
        return true;
    }
    return false;
}

// The values of both results, triangle blocks first and segment blocks after, when both
// arrays hold per-primitive values in that layout and the other has triangles to put before
// this result's segments; null when plain concatenation keeps the layout.
template <class Array>
Array* MergePrimitiveBlocks(int iMapping, int iOtherMapping, const Array& mine, int iTris0, int iLines0,
                            const Array& other, int iTris1, int iLines1)
{
    int kt = 0;
    int kl = 0;
    if (iMapping != iOtherMapping || !PrimitiveValueCounts(iMapping, &kt, &kl))
        return nullptr;
    // With no segments here, or no triangles in the other, adding at the end already leaves all
    // triangle values before all segment values.
    if (iLines0 == 0 || iTris1 == 0)
        return nullptr;
    // A count that does not fit the layout rules out the merge. This includes a result that Append
    // has just created: it is still empty although segments may already exist here.
    if (mine.GetNumItems() != kt * iTris0 + kl * iLines0 || other.GetNumItems() != kt * iTris1 + kl * iLines1)
        return nullptr;
    Array* pMerged = new Array;
    pMerged->Allocate(mine.GetNumItems() + other.GetNumItems(), -1, false);
    const auto* pMine = mine.GetPtr();
    const auto* pOther = other.GetPtr();
    // Example with values per element node: 2 triangles and 1 segment here give 6 + 2 values, 1
    // triangle and 1 segment in the other give 3 + 2. The merged order is 6, 3, 2, 2, in all 13.
    for (int i = 0; i < kt * iTris0; i++)
        pMerged->Add(pMine[i]);
    for (int i = 0; i < kt * iTris1; i++)
        pMerged->Add(pOther[i]);
    for (int i = kt * iTris0; i < mine.GetNumItems(); i++)
        pMerged->Add(pMine[i]);
    for (int i = kt * iTris1; i < other.GetNumItems(); i++)
        pMerged->Add(pOther[i]);
    return pMerged;
}

}  // namespace

WQFeatureExtractionResult::WQFeatureExtractionResult()
    : pDataScl(nullptr),
      pDataVec(nullptr),
      partIndex(-1),
      m_splittedNodes(false),
      m_hasColor(false),
      m_hasTag(false)
{
}

WQFeatureExtractionResult::~WQFeatureExtractionResult()
{
    // Both results are owned through plain pointers and either may be null, which delete accepts.
    // The arrays held by rvk::ref need no release here.
    delete pDataScl;
    delete pDataVec;
}

// Drops the split vertices and the arrays that go with them, so ActiveVertexArray returns the new
// array at once. Triangle and line indices and results are kept, so they must still fit the new
// vertices.
void WQFeatureExtractionResult::SetVertexArray(rvk::Array<rvk::Vector3<float>>* vertices)
{
    vertexArray = vertices;
    splittedVertexArray = nullptr;
    sourceNodeIndices = nullptr;
    unsplitTrianglesIndices = nullptr;
    m_splittedNodes = false;
}

rvk::Array<rvk::Vector3<float>>* WQFeatureExtractionResult::ActiveVertexArray()
{
    return m_splittedNodes ? splittedVertexArray.p() : vertexArray.p();
}

const rvk::Array<rvk::Vector3<float>>* WQFeatureExtractionResult::ActiveVertexArray() const
{
    return m_splittedNodes ? splittedVertexArray.p() : vertexArray.p();
}

int WQFeatureExtractionResult::GetNumTriangles() const
{
    return trianglesIndices.notNull() ? static_cast<int>(trianglesIndices->size() / 3) : 0;
}

int WQFeatureExtractionResult::GetNumLines() const
{
    return linesIndices.notNull() ? static_cast<int>(linesIndices->size() / 2) : 0;
}

// Copies the other's data onto the end of this one and leaves the other unchanged.
void WQFeatureExtractionResult::Append(const WQFeatureExtractionResult& other)
{
    RVK_ASSERT(other.vertexArray.notNull() && other.vertexArray->size() > 0);
    RVK_ASSERT(!m_splittedNodes && !other.m_splittedNodes);

    // Counted before the index arrays grow: the merge below needs to know how many values belonged
    // to triangles and segments before the join.
    const int iTris0 = GetNumTriangles();
    const int iLines0 = GetNumLines();
    const int iTris1 = other.GetNumTriangles();
    const int iLines1 = other.GetNumLines();

    if (vertexArray.isNull())
        vertexArray = new rvk::Array<rvk::Vector3<float>>;
    const size_t v0 = vertexArray->size();
    vertexArray->resize(v0 + other.vertexArray->size());
    vertexArray->copyData(*other.vertexArray, other.vertexArray->size(), v0, 0);
    // With 100 vertices already here, the other's triangle 0, 1, 2 becomes 100, 101, 102.
    const unsigned int offset = static_cast<unsigned int>(v0);

    if (HasEntries(other.trianglesIndices))
    {
        AppendIndices(&trianglesIndices, *other.trianglesIndices, offset);
        // Element indices refer to the part, not to vertices.
        if (HasEntries(other.trianglesElementIndices))
            AppendIndices(&trianglesElementIndices, *other.trianglesElementIndices, 0);
    }
    if (HasEntries(other.linesIndices))
    {
        AppendIndices(&linesIndices, *other.linesIndices, offset);
        if (HasEntries(other.linesElementIndices))
            AppendIndices(&linesElementIndices, *other.linesElementIndices, 0);
    }

    if (other.pDataScl)
    {
        // The first result to arrive sets the mapping for this object.
        if (!pDataScl)
        {
            pDataScl = new WQDataPartScalarResult;
            pDataScl->SetResultMapping(other.pDataScl->GetResultMapping());
        }
        WQRealArray* pSclArray = pDataScl->GetResults();
        RVK_ASSERT(pSclArray);
        const WQRealArray& otherValues = *other.pDataScl->GetResults();
        WQRealArray* pMerged =
            MergePrimitiveBlocks(pDataScl->GetResultMapping(), other.pDataScl->GetResultMapping(), *pSclArray,
                                 iTris0, iLines0, otherValues, iTris1, iLines1);
        if (pMerged)
            pDataScl->SetResults(pMerged);
        else
        {
            pSclArray->Append(otherValues);
            // Values were added in place, so the range is computed again to cover them.
            pDataScl->ComputeMinMax();
        }
    }

    if (other.pDataVec && other.pDataVec->GetVectors())
    {
        if (!pDataVec)
        {
            pDataVec = new WQDataPartVectorResult;
            pDataVec->SetResultMapping(other.pDataVec->GetResultMapping());
        }
        // A vector result may exist without an array, so one is supplied before anything is joined
        // to it.
        if (!pDataVec->GetVectors())
            pDataVec->SetVectors(new WQVectorArray);
        WQVectorArray* pVecArray = pDataVec->GetVectors();
        RVK_ASSERT(pVecArray);
        const WQVectorArray& otherVectors = *other.pDataVec->GetVectors();
        WQVectorArray* pMerged =
            MergePrimitiveBlocks(pDataVec->GetResultMapping(), other.pDataVec->GetResultMapping(), *pVecArray,
                                 iTris0, iLines0, otherVectors, iTris1, iLines1);
        if (pMerged)
            pDataVec->SetVectors(pMerged);
        else
        {
            pVecArray->Append(otherVectors);
            pDataVec->ComputeMinMax();
        }
    }
}
