/*
 * Checks the container that holds extracted triangles and segments with their vertices, source
 * elements and result values. Most of the tests are about Append, which joins a second result to
 * the first: vertices are added at the end, vertex indices are shifted to match, and values are
 * merged according to their mapping. The others cover the empty state and the replacement of
 * vertices after nodes were split. Small helpers turn plain vectors into the arrays of the result
 * and back, so expectations can be written as lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "AssertCapture.h"
#include "WQODataResults.h"
#include "WQODoubleArray.h"
#include "WQOFeatureExtractionResult.h"

namespace {

rvk::ref<rvk::Array<unsigned int>> UInts(const std::vector<unsigned int>& v)
{
    return new rvk::Array<unsigned int>(v.data(), v.size());
}

// A null array gives an empty vector, the same as an array of size 0. Tests that care about the
// difference check isNull themselves.
std::vector<unsigned int> Values(const rvk::ref<rvk::Array<unsigned int>>& a)
{
    std::vector<unsigned int> v;
    if (a.notNull())
        for (size_t i = 0; i < a->size(); i++)
            v.push_back(a->get(i));
    return v;
}

// x tells the index of a point within its array and z which array it came from, so a vertex can be
// recognised after merging.
rvk::ref<rvk::Array<rvk::Vector3<float>>> Points(int n, float z)
{
    rvk::ref<rvk::Array<rvk::Vector3<float>>> a = new rvk::Array<rvk::Vector3<float>>(n);
    for (int i = 0; i < n; i++)
        a->set(i, rvk::Vector3<float>(static_cast<float>(i), 0.0f, z));
    return a;
}

// Overwrites pDataScl without looking at its old value, so it is meant for a result that has no
// scalars yet.
void SetScalars(WQFeatureExtractionResult* pRes, int iMapping, const std::vector<double>& values)
{
    pRes->pDataScl = new WQDataPartScalarResult;
    pRes->pDataScl->SetResultMapping(iMapping);
    WQRealArray* pValues = new WQRealArray;
    for (double d : values)
        pValues->Append(d);
    pRes->pDataScl->SetResults(pValues);
}

// Needs a result whose scalars are set; neither pointer is checked.
std::vector<double> Scalars(const WQFeatureExtractionResult& res)
{
    std::vector<double> v;
    const WQRealArray* p = res.pDataScl->GetResults();
    for (int i = 0; i < p->GetNumItems(); i++)
        v.push_back(p->Get(i));
    return v;
}

// The unset key and part index are -1, not 0. Colour and tag report whether they were set, so a
// reader has to ask HasColor or HasTag before using the value.
TEST(WQFeatureExtractionResult, StartsEmptyWithUndefinedKey)
{
    WQFeatureExtractionResult res;
    EXPECT_TRUE(res.trianglesIndices.isNull());
    EXPECT_TRUE(res.linesIndices.isNull());
    EXPECT_TRUE(res.vertexArray.isNull());
    EXPECT_TRUE(res.splittedVertexArray.isNull());
    EXPECT_EQ(nullptr, res.pDataScl);
    EXPECT_EQ(nullptr, res.pDataVec);
    EXPECT_EQ(WQPartRef(), res.partKey);
    EXPECT_EQ(-1, res.partKey.key.iFirst);
    EXPECT_EQ(-1, res.partKey.iExtraID2);
    EXPECT_EQ(-1, res.partIndex);
    EXPECT_TRUE(res.transformation == rvk::Matrix4<double>::IDENTITY);
    EXPECT_FALSE(res.m_splittedNodes);
    EXPECT_FALSE(res.HasColor());
    EXPECT_FALSE(res.HasTag());
    EXPECT_EQ(nullptr, res.ActiveVertexArray());

    res.SetColor(WQByteColor(1, 2, 3));
    res.SetTag(7);
    EXPECT_TRUE(res.HasColor());
    EXPECT_EQ(WQByteColor(1, 2, 3), res.GetColor());
    EXPECT_TRUE(res.HasTag());
    EXPECT_EQ(7, res.GetTag());
}

// The target has 4 vertices, so the other's triangle 0, 1, 2 becomes 4, 5, 6. Element index 9
// stays 9, because it names the source element and not a place in the merged arrays.
TEST(WQFeatureExtractionResult, AppendOffsetsIndicesButNotElements)
{
    WQFeatureExtractionResult target;
    target.vertexArray = Points(4, 0.0f);
    target.trianglesIndices = UInts({0, 1, 2, 0, 2, 3});
    target.trianglesElementIndices = UInts({5, 5});

    WQFeatureExtractionResult other;
    other.vertexArray = Points(3, 1.0f);
    other.trianglesIndices = UInts({0, 1, 2});
    other.trianglesElementIndices = UInts({9});

    target.Append(other);
    ASSERT_EQ(7u, target.vertexArray->size());
    // Vertex 4 is the other's first point, with z = 1, and vertex 6 its third, with x = 2.
    EXPECT_EQ(1.0f, target.vertexArray->get(4).z());
    EXPECT_EQ(2.0f, target.vertexArray->get(6).x());
    EXPECT_EQ((std::vector<unsigned int>{0, 1, 2, 0, 2, 3, 4, 5, 6}), Values(target.trianglesIndices));
    EXPECT_EQ((std::vector<unsigned int>{5, 5, 9}), Values(target.trianglesElementIndices));
    EXPECT_TRUE(target.linesIndices.isNull());
    EXPECT_EQ(nullptr, target.pDataScl);

    // Into an empty result: the arrays are created, and a result without segments gets none.
    WQFeatureExtractionResult empty;
    // With no vertices before it the shift is 0, and the indices arrive unchanged.
    empty.Append(other);
    EXPECT_EQ(3u, empty.vertexArray->size());
    EXPECT_EQ((std::vector<unsigned int>{0, 1, 2}), Values(empty.trianglesIndices));
    EXPECT_TRUE(empty.linesIndices.isNull());
    EXPECT_TRUE(empty.linesElementIndices.isNull());
}

// Per-primitive values list all triangle values before all segment values; appending a
// result with triangles to one with segments keeps that layout.
TEST(WQFeatureExtractionResult, AppendKeepsPerPrimitiveLayout)
{
    struct Case
    {
        int iMapping;
        std::vector<double> target;  // 1 triangle, 1 segment
        std::vector<double> other;   // 2 triangles, 1 segment
        std::vector<double> merged;
    };
    // By element, the target holds triangle 1 and segment 2, the other triangles 10, 11 and
    // segment 12. Joined end to end, the value 2 would land on the second triangle, so the new
    // triangle values go in before the segment values. By element node, a triangle takes 3 values
    // and a segment 2, which gives 5 and 8 values. That 5 equals the target's vertex count, so the
    // mapping has to decide the layout, not the number of values.
    const Case cases[] = {
        {WQFEM_RESMAPPING_ELEMENTS, {1, 2}, {10, 11, 12}, {1, 10, 11, 2, 12}},
        {WQFEM_RESMAPPING_ELEMENT_NODES,
         {1, 1, 1, 2, 2},
         {10, 10, 10, 11, 11, 11, 12, 12},
         {1, 1, 1, 10, 10, 10, 11, 11, 11, 2, 2, 12, 12}},
        // One value per vertex: plain concatenation.
        {WQFEM_RESMAPPING_NODES, {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10, 11}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.iMapping);
        WQFeatureExtractionResult target;
        target.vertexArray = Points(5, 0.0f);
        target.trianglesIndices = UInts({0, 1, 2});
        target.linesIndices = UInts({3, 4});
        SetScalars(&target, c.iMapping, c.target);

        WQFeatureExtractionResult other;
        other.vertexArray = Points(6, 1.0f);
        other.trianglesIndices = UInts({0, 1, 2, 1, 2, 3});
        other.linesIndices = UInts({4, 5});
        SetScalars(&other, c.iMapping, c.other);

        target.Append(other);
        // All indices of the other result move up by the target's 5 vertices, triangles and
        // segments alike: 1, 2, 3 becomes 6, 7, 8 and segment 4, 5 becomes 9, 10.
        EXPECT_EQ((std::vector<unsigned int>{0, 1, 2, 5, 6, 7, 6, 7, 8}), Values(target.trianglesIndices));
        EXPECT_EQ((std::vector<unsigned int>{3, 4, 9, 10}), Values(target.linesIndices));
        EXPECT_EQ(c.merged, Scalars(target));
        EXPECT_EQ(c.iMapping, target.pDataScl->GetResultMapping());
    }
}

// Appends the same result twice on purpose. The first call has to create scalars and vectors with
// the mapping of the other, the second has to extend them.
TEST(WQFeatureExtractionResult, AppendCreatesMissingResultsWithTheOthersMapping)
{
    WQFeatureExtractionResult other;
    other.vertexArray = Points(3, 0.0f);
    other.trianglesIndices = UInts({0, 1, 2});
    SetScalars(&other, WQFEM_RESMAPPING_ELEMENTS, {4.5});
    other.pDataVec = new WQDataPartVectorResult;
    other.pDataVec->SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    WQVectorArray* pVectors = new WQVectorArray;
    pVectors->Append(WQVector(1, 2, 3));
    other.pDataVec->SetVectors(pVectors);

    WQFeatureExtractionResult target;
    target.Append(other);
    target.Append(other);
    ASSERT_NE(nullptr, target.pDataScl);
    EXPECT_EQ(WQFEM_RESMAPPING_ELEMENTS, target.pDataScl->GetResultMapping());
    EXPECT_EQ((std::vector<double>{4.5, 4.5}), Scalars(target));
    ASSERT_NE(nullptr, target.pDataVec);
    EXPECT_EQ(WQFEM_RESMAPPING_ELEMENTS, target.pDataVec->GetResultMapping());
    ASSERT_EQ(2, target.pDataVec->GetNumVectors());
    EXPECT_EQ(WQVector(1, 2, 3), target.pDataVec->GetVector(1));
}

// A null vertex array and one of size 0 are both refused. The split result does have vertices, so
// it passes that condition and fails on the split flag, first as the source and then on both
// sides.
TEST(WQFeatureExtractionResult, AppendRefusesEmptyAndSplitResults)
{
    WQFeatureExtractionResult target;
    WQFeatureExtractionResult empty;
    EXPECT_RVK_ASSERT(target.Append(empty), "other.vertexArray.notNull() && other.vertexArray->size() > 0");
    empty.vertexArray = new rvk::Array<rvk::Vector3<float>>;
    EXPECT_RVK_ASSERT(target.Append(empty), "other.vertexArray.notNull() && other.vertexArray->size() > 0");

    WQFeatureExtractionResult split;
    split.vertexArray = Points(3, 0.0f);
    split.m_splittedNodes = true;
    EXPECT_RVK_ASSERT(target.Append(split), "!m_splittedNodes && !other.m_splittedNodes");
    EXPECT_RVK_ASSERT(split.Append(split), "!m_splittedNodes && !other.m_splittedNodes");
}

TEST(WQFeatureExtractionResult, SetVertexArrayDropsTheSplit)
{
    WQFeatureExtractionResult res;
    res.vertexArray = Points(3, 0.0f);
    // Three nodes split into six vertices; sourceNodeIndices leads each one back to its node, so
    // vertex 4 comes from node 1. While m_splittedNodes is set, ActiveVertexArray returns these
    // six.
    res.splittedVertexArray = Points(6, 0.0f);
    res.sourceNodeIndices = UInts({0, 1, 2, 0, 1, 2});
    res.unsplitTrianglesIndices = UInts({0, 1, 2});
    res.trianglesIndices = UInts({3, 4, 5});
    res.m_splittedNodes = true;
    EXPECT_EQ(6u, res.ActiveVertexArray()->size());

    rvk::ref<rvk::Array<rvk::Vector3<float>>> fresh = Points(4, 2.0f);
    // Clears the flag and the arrays that belong to the split. The triangle indices remain 3, 4, 5
    // and are not put back to the unsplit 0, 1, 2, so indices that fit the new vertices are up to
    // the caller.
    res.SetVertexArray(fresh.p());
    EXPECT_FALSE(res.m_splittedNodes);
    EXPECT_EQ(fresh.p(), res.ActiveVertexArray());
    EXPECT_TRUE(res.splittedVertexArray.isNull());
    EXPECT_TRUE(res.sourceNodeIndices.isNull());
    EXPECT_TRUE(res.unsplitTrianglesIndices.isNull());
    EXPECT_EQ((std::vector<unsigned int>{3, 4, 5}), Values(res.trianglesIndices));
}

}  // namespace
