/*
 * Checks how result values are stored per part, how ranges follow changes, and how values move
 * between elements, faces, element nodes and nodes. A part holds an array, a mapping telling what
 * each position belongs to, a range and optional node averages; a model-level result holds
 * reference counted parts and merges their ranges. Averaging needs the mapping set first and a
 * geometry part for its connectivity. Displacements are kept as moved node positions, so their
 * ranges are measured against the undeformed nodes. The expected numbers come from small meshes of
 * two quads or one hexahedron.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "AssertCapture.h"
#include "DataModelSupport.h"
#include "WQOBoundingBox.h"
#include "WQODataResults.h"
#include "WQOFloatArray.h"

namespace {

// The mark of an undefined value; the tests compare it exactly, since it is passed through and not
// computed.
const double kUndef = DBL_MAX;

// Appends in list order, so a value's place in the braces is its result index.
WQRealArray Reals(std::initializer_list<double> values)
{
    WQRealArray a;
    for (double d : values)
        a.Append(d);
    return a;
}

WQVectorArray Vectors(std::initializer_list<WQVector> values)
{
    WQVectorArray a;
    for (const WQVector& v : values)
        a.Append(v);
    return a;
}

// Compares both bounds and the indices where they occur. The bounds may differ by rounding in the
// last places, the indices must match exactly.
void ExpectRange(const WQRealRangeWithIndex& range, double dMin, int iMin, double dMax, int iMax)
{
    EXPECT_DOUBLE_EQ(dMin, range.min);
    EXPECT_EQ(iMin, range.iMinIndex);
    EXPECT_DOUBLE_EQ(dMax, range.max);
    EXPECT_EQ(iMax, range.iMaxIndex);
}

// A hexahedron of nodes 0..7 whose node i sits at the corner given by the bits of i.
WQDataFEMPart* NewHexPart()
{
    WQDataFEMPart* pPart = new WQDataFEMPart;
    // The caller takes over this one reference and has to give it back with Release.
    pPart->AddRef();
    pPart->SetID(1);
    WQNodes* pNodes = new WQNodes(false, false);
    // Nodes 0 to 3 go round the square at z 0 and nodes 4 to 7 go round the one at z 1, so node 2
    // is (1, 1, 0) and node 3 is (0, 1, 0).
    const int aiCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (const auto& c : aiCorner)
        pNodes->AddNode(WQVector(c[0], c[1], c[2]), -1, -1);
    pPart->SetNodes(pNodes);
    WQDataFEMElements* pElements = new WQDataFEMElements(false, false, false, 0);
    const int aiNodes[] = {0, 1, 2, 3, 4, 5, 6, 7};
    pElements->AddElement(WQFEM_HEXAHEDRONS, aiNodes, 8, -1, -1);
    pPart->SetElements(pElements);
    return pPart;
}

}  // namespace

//==================================================================================================
// Scalar and vector parts
//==================================================================================================

TEST(DataResults, NewPartsAndTensorCounts)
{
    // A new scalar part already has an empty array. Its range starts inverted, at 1e300 and
    // -1e300, so that an ordinary value lies below the minimum and above the maximum; index -1
    // says no value supplied a bound.
    WQDataPartScalarResult scalar;
    EXPECT_EQ(99, scalar.GetResultMapping());
    ASSERT_NE(nullptr, scalar.GetResults());
    EXPECT_EQ(0, scalar.GetNumResults());
    ExpectRange(scalar.GetResultRange(), 1e300, -1, -1e300, -1);
    EXPECT_EQ(kUndef, scalar.GetResult(0));

    // Unlike the scalar part, a new vector part has no array, so GetVectors can return null while
    // GetVector still answers with an undefined vector.
    WQDataPartVectorResult vector;
    EXPECT_EQ(1, vector.GetResultMapping());
    EXPECT_EQ(nullptr, vector.GetVectors());
    EXPECT_TRUE(vector.GetVector(3).IsUndefined());

    WQDataPartTensorResult tensor;
    EXPECT_EQ(99, tensor.GetResultMapping());
    WQRealArray* pValues = new WQRealArray;
    // Thirteen values hold two whole tensors of six and one value over: 13 / 6 gives 2.
    for (int i = 0; i < 13; ++i)
        pValues->Append(i);
    tensor.SetResults(pValues);
    EXPECT_EQ(2, tensor.GetNumTensors());
    // Growing to 3 tensors sizes the array to 3 * 6 = 18. The odd value at index 12 survives, and
    // the first new slot, 13, reads as undefined.
    tensor.SetNumTensors(3);
    ASSERT_EQ(18, tensor.GetResults()->GetNumItems());
    EXPECT_EQ(12.0, tensor.GetResults()->Get(12));
    EXPECT_EQ(kUndef, tensor.GetResults()->Get(13));
}

// A range must stay right after single edits without the caller asking for an update, including
// edits that remove the value a bound came from.
TEST(DataResults, ScalarRangeFollowsEveryChange)
{
    WQDataPartScalarResult part;
    part.SetResults(Reals({3, 1, 1, kUndef, 5}));
    // Ties go to the first index; the undefined value never enters.
    ExpectRange(part.GetResultRange(), 1, 1, 5, 4);

    struct Case
    {
        // The edit passed to SetResult, then the range expected after it.
        int iIndex;
        double dValue;
        double dMin;
        int iMin;
        double dMax;
        int iMax;
    };
    const Case cases[] = {
        {1, 4, 1, 2, 5, 4},      // the minimum raised: recomputed, the tie at index 2 takes over
        {2, 0, 0, 2, 5, 4},      // the minimum lowered in place
        {2, kUndef, 3, 0, 5, 4}, // the minimum made undefined: recomputed
        {4, 7, 3, 0, 7, 4},      // the maximum raised in place
        {3, -2, -2, 3, 7, 4},    // a new minimum elsewhere
        {9, -50, -2, 3, 7, 4},   // past the end: ignored
    };
    // The rows share one part and build on each other: {3, 1, 1, undefined, 5} is {3, 4, 1,
    // undefined, 5} after the first row and {3, 4, undefined, -2, 7} after the fifth. Moving or
    // dropping a row changes what the later ones must expect.
    for (const Case& c : cases)
    {
        part.SetResult(c.iIndex, c.dValue);
        SCOPED_TRACE(c.iIndex);
        ExpectRange(part.GetResultRange(), c.dMin, c.iMin, c.dMax, c.iMax);
    }
    // A negative index breaks a precondition, whereas an index past the end is ignored as in the
    // last row.
    EXPECT_RVK_ASSERT(part.SetResult(-1, 0), "iIndex >= 0");

    WQDataPartScalarResult sized;
    sized.SetResults(Reals({2, 6}));
    // Growing pads with undefined values, which leave the range at 2 to 6.
    sized.SetNumResults(4);
    ASSERT_EQ(4, sized.GetNumResults());
    EXPECT_EQ(6.0, sized.GetResult(1));
    EXPECT_EQ(kUndef, sized.GetResult(2));
    EXPECT_EQ(kUndef, sized.GetResult(3));
    ExpectRange(sized.GetResultRange(), 2, 0, 6, 1);
    // Resizing to 0 also gives the memory back, yet the array object stays and can still be asked.
    sized.SetNumResults(0);
    EXPECT_EQ(0, sized.GetResults()->GetNumAllocated());

    // Float input: a float "undefined" is a large defined double until converted.
    WQFloatArray afValues;
    afValues.Append(1.5f);
    // The largest float. Widened to double it is about 3.4e38, far below DBL_MAX, so at first it
    // counts as a genuine maximum.
    afValues.Append(3.4028235e38f);
    WQDataPartScalarResult fromFloats;
    fromFloats.SetResults(afValues);
    EXPECT_GT(fromFloats.GetResultRange().max, 1e38);
    // Conversion also renews the range: 1.5 is the only defined value left and becomes both
    // bounds, at index 0.
    fromFloats.ConvertUndefinedFloats();
    EXPECT_EQ(kUndef, fromFloats.GetResult(1));
    ExpectRange(fromFloats.GetResultRange(), 1.5, 0, 1.5, 0);
}

// The range is over vector lengths: (3, 4, 0) has length 5 and (0, 0, 1) has length 1, so the
// minimum sits at index 1 and the maximum at index 0.
TEST(DataResults, VectorRangeHoldsLengths)
{
    WQDataPartVectorResult part;
    part.SetVectors(Vectors({WQVector(3, 4, 0), WQVector(0, 0, 1)}));
    ExpectRange(part.GetResultRange(), 1, 1, 5, 0);
    // The shortest vector becomes the longest, so the old maximum 5 has to turn into the minimum.
    part.SetVector(1, WQVector(0, 0, 7));
    ExpectRange(part.GetResultRange(), 5, 0, 7, 1);
    // Index 2 of 2 asserts here, while a scalar part ignores an index past the end.
    EXPECT_RVK_ASSERT(part.SetVector(2, WQVector(0, 0, 0)), "iIndex < m_paData->GetNumItems()");

    part.SetNumVectors(3);
    EXPECT_TRUE(part.GetVector(2).IsUndefined());
    // Resizing to 0 drops the array altogether and brings back the null of a new part.
    part.SetNumVectors(0);
    EXPECT_EQ(nullptr, part.GetVectors());

    WQDataPartVectorResult floats;
    // 3e38 is less than the largest float and is still converted, so the check is a threshold and
    // not a match with one exact value.
    floats.SetVectors(Vectors({WQVector(1, 0, 0), WQVector(0, 3e38, 0)}));
    floats.ConvertUndefinedFloats();
    EXPECT_TRUE(floats.GetVector(1).IsUndefined());
    ExpectRange(floats.GetResultRange(), 1, 0, 1, 0);
}

// Scalar and vector parts average through one implementation; both are checked on the same
// geometry.
TEST(DataResults, AveragingElementValuesToNodes)
{
    // The quads have nodes 0, 1, 4, 3 and 1, 2, 5, 4, so they share nodes 1 and 4.
    WQDataFEMPart* pPart = NewTwoQuadPart(7);

    WQDataPartScalarResult scalar;
    scalar.SetResults(Reals({2, 4}));
    scalar.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    ASSERT_TRUE(scalar.AverageToNodes(pPart));
    // A node gets the mean of the elements around it: 2 or 4 where one quad touches it, and (2 +
    // 4) / 2 = 3 at the shared nodes 1 and 4.
    const double expected[] = {2, 3, 4, 2, 3, 4};
    ASSERT_EQ(6, scalar.GetNumNodeAverageResults());
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(expected[i], scalar.GetNodeAverageResult(i)) << i;
    // The indices are node numbers here. Nodes 2 and 5 both hold 4, and the first of them is
    // reported.
    ExpectRange(scalar.GetNodeAverageRange(), 2, 0, 4, 2);
    bool bAveraged = false;
    EXPECT_DOUBLE_EQ(3, scalar.GetNodeResult(4, &bAveraged));
    EXPECT_TRUE(bAveraged);

    WQDataPartVectorResult vector;
    // x repeats the scalar values and z is their negative, so the same table gives the expected
    // vectors.
    vector.SetVectors(Vectors({WQVector(2, 0, -2), WQVector(4, 0, -4)}));
    vector.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    ASSERT_TRUE(vector.AverageToNodes(pPart));
    ASSERT_EQ(6, vector.GetNumNodeAverageVectors());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(vector.GetNodeAverageVectors()->Get(i).Equals(WQVector(expected[i], 0, -expected[i]))) << i;

    // An undefined element value reaches no node; nodes 2 and 5 then have no contribution.
    scalar.SetResult(1, kUndef);
    // Averaging again picks up the changed array. Node 1 gets 2 and not (2 + 0) / 2 = 1, because
    // an undefined value is left out of the divisor as well as the sum.
    ASSERT_TRUE(scalar.AverageToNodes(pPart));
    EXPECT_DOUBLE_EQ(2, scalar.GetNodeAverageResult(1));
    EXPECT_EQ(kUndef, scalar.GetNodeAverageResult(2));

    // Element-node values: position p belongs to the node at connectivity position p.
    WQDataPartScalarResult elementNodes;
    elementNodes.SetResults(Reals({1, 2, 3, 4, 10, 20, 30}));  // the last node of B has no value
    elementNodes.SetResultMapping(WQFEM_RESMAPPING_ELEMENT_NODES);
    ASSERT_TRUE(elementNodes.AverageToNodes(pPart));
    // The first quad uses positions 0 to 3 and the second starts at 4. Node 1 receives 2 and 10,
    // mean 6; node 4 receives 3 from the first quad alone.
    const double expectedNodes[] = {1, 6, 20, 4, 3, 30};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(expectedNodes[i], elementNodes.GetNodeAverageResult(i)) << i;
    // Element 1 starts at position 4, so its node 1 is position 5 and holds 20, a stored value and
    // not an average. Its node 3 would be position 7, one past the seven values, and reads as
    // undefined.
    EXPECT_DOUBLE_EQ(20, elementNodes.GetElementNodeResult(1, 1, pPart->GetElements(), &bAveraged));
    EXPECT_FALSE(bAveraged);
    EXPECT_EQ(kUndef, elementNodes.GetElementNodeResult(1, 3, pPart->GetElements(), nullptr));

    // Nothing to average: node values, or a vector part without vectors.
    WQDataPartScalarResult nodes;
    nodes.SetResults(Reals({1, 2, 3, 4, 5, 6}));
    nodes.SetResultMapping(WQFEM_RESMAPPING_NODES);
    // True only means that nothing failed. The averages stay null, so a caller must check the
    // pointer too.
    EXPECT_TRUE(nodes.AverageToNodes(pPart));
    EXPECT_EQ(nullptr, nodes.GetNodeAverageResults());
    WQDataPartVectorResult empty;
    empty.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    EXPECT_TRUE(empty.AverageToNodes(pPart));
    EXPECT_EQ(nullptr, empty.GetNodeAverageVectors());
    pPart->Release();
}

// Face values reach a node through the table of element surfaces, and element values through the
// connectivity; a connectivity entry may name a node the part does not have.
TEST(DataResults, AveragingFaceValuesAndForeignConnectivity)
{
    WQDataFEMPart* pHex = NewHexPart();
    WQDataPartScalarResult faces;
    faces.SetResults(Reals({1, 2, 3, 4, 5, 6}));
    faces.SetResultMapping(WQFEM_RESMAPPING_ELEMENT_FACES);
    ASSERT_TRUE(faces.AverageToNodes(pHex));
    const WQDataFEMElements* pElements = pHex->GetElements();
    for (int n = 0; n < 8; ++n)
    {
        // The mean of the values of the three faces that hold the corner.
        double dSum = 0;
        int iCount = 0;
        for (unsigned char f = 0; f < 6; ++f)
        {
            // Face f holds the value f + 1. Looking its nodes up in the surface table keeps the
            // expectation free of assumptions about the order of faces.
            const WQFEMElementSurface* pSurf = WQFEMGetElementSurface(WQFEM_HEXAHEDRONS, f);
            for (int l = 0; l < pSurf->ubNumNodes; ++l)
                if (pElements->GetElementNode(0, pSurf->aubNodes[l]) == n)
                {
                    dSum += f + 1;
                    ++iCount;
                }
        }
        // Makes sure that 3 is the right divisor before the mean is compared.
        ASSERT_EQ(3, iCount);
        EXPECT_DOUBLE_EQ(dSum / 3, faces.GetNodeAverageResult(n)) << n;
    }

    // Without the per-surface table an element's face values cannot be located.
    EXPECT_EQ(kUndef, faces.GetElementResult(0, pElements, nullptr));
    pHex->Release();

    // Connectivity that points outside the part's nodes contributes nothing.
    WQDataFEMPart* pPart = NewTwoQuadPart(7);
    // These two positions held nodes 2 and 5. The values 99 and -5 cover both ends of the valid
    // range; nodes 2 and 5 lose their only contributor, while node 4 still gets (2 + 4) / 2 = 3.
    pPart->GetElements()->SetElementNode(1, 1, 99);
    pPart->GetElements()->SetElementNode(1, 2, -5);
    WQDataPartScalarResult scalar;
    scalar.SetResults(Reals({2, 4}));
    scalar.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    ASSERT_TRUE(scalar.AverageToNodes(pPart));
    EXPECT_EQ(kUndef, scalar.GetNodeAverageResult(2));
    EXPECT_EQ(kUndef, scalar.GetNodeAverageResult(5));
    EXPECT_DOUBLE_EQ(3, scalar.GetNodeAverageResult(4));
    pPart->Release();
}

// An element's value is read directly from element values and averaged over its nodes from node
// values; the flag tells the caller which happened.
TEST(DataResults, ElementValuesFromOtherMappings)
{
    WQDataFEMPart* pPart = NewTwoQuadPart(7);
    const WQDataFEMElements* pElements = pPart->GetElements();
    WQDataPartScalarResult nodes;
    nodes.SetResults(Reals({1, 2, 3, 4, 5, kUndef}));
    nodes.SetResultMapping(WQFEM_RESMAPPING_NODES);
    bool bAveraged = false;
    EXPECT_DOUBLE_EQ(3, nodes.GetElementResult(0, pElements, &bAveraged));  // (1 + 2 + 5 + 4) / 4
    EXPECT_TRUE(bAveraged);
    // Nodes 1, 2 and 4 give 2 + 3 + 5 = 10, divided by the three defined values and not by four.
    EXPECT_DOUBLE_EQ(10.0 / 3, nodes.GetElementResult(1, pElements, nullptr));  // node 5 undefined

    WQDataPartScalarResult elements;
    elements.SetResults(Reals({8, 9}));
    elements.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    // The flag is still true from the node case, so this also shows that it gets reset.
    EXPECT_DOUBLE_EQ(9, elements.GetElementResult(1, pElements, &bAveraged));
    EXPECT_FALSE(bAveraged);
    pPart->Release();
}

// Interpolation blends node averages along with the values, so both inputs must either have such
// data or lack it.
TEST(DataResults, InterpolationAndCopies)
{
    WQDataFEMPart* pPart = NewTwoQuadPart(7);
    WQDataPartScalarResult res0, res1;
    res0.SetResults(Reals({0, 10}));
    res1.SetResults(Reals({4, kUndef}));
    res0.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    res1.SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    res0.AverageToNodes(pPart);
    res1.AverageToNodes(pPart);
    struct Case
    {
        double dT;
        double dValue0;
    };
    // Value 0 follows 0 + t * (4 - 0). Value 1 is undefined on one side and stays so even at t 0,
    // where the defined 10 has the full weight.
    for (const Case& c : {Case{0, 0}, Case{0.5, 2}, Case{1, 4}})
    {
        WQDataPartScalarResult result;
        result.Interpolate(res0, res1, c.dT);
        EXPECT_DOUBLE_EQ(c.dValue0, result.GetResult(0));
        EXPECT_EQ(kUndef, result.GetResult(1));
        EXPECT_EQ(WQFEM_RESMAPPING_ELEMENTS, result.GetResultMapping());
        ASSERT_EQ(6, result.GetNumNodeAverageResults());
        EXPECT_DOUBLE_EQ(c.dValue0, result.GetNodeAverageResult(0));
    }
    WQDataPartScalarResult withoutAverages;
    withoutAverages.SetResults(Reals({1, 1}));
    WQDataPartScalarResult target;
    EXPECT_RVK_ASSERT(target.Interpolate(res0, withoutAverages, 0.5),
                      "(res0.m_pafNodeAverageData && res1.m_pafNodeAverageData) || "
                      "(!res0.m_pafNodeAverageData && !res1.m_pafNodeAverageData)");

    WQDataPartScalarResult copy;
    copy.SetResultMapping(WQFEM_RESMAPPING_NODES);
    copy.CopyFrom(res0);
    EXPECT_EQ(WQFEM_RESMAPPING_NODES, copy.GetResultMapping());  // the target keeps its mapping
    EXPECT_EQ(10.0, copy.GetResult(1));
    EXPECT_EQ(6, copy.GetNumNodeAverageResults());

    WQDataPartVectorResult v0, v1, vt;
    v0.SetVectors(Vectors({WQVector(0, 0, 0)}));
    v1.SetVectors(Vectors({WQVector(2, 4, 6)}));
    vt.Interpolate(v0, v1, 0.5);
    EXPECT_TRUE(vt.GetVector(0).Equals(WQVector(1, 2, 3)));
    WQDataPartVectorResult none;
    EXPECT_RVK_ASSERT(vt.Interpolate(v0, none, 0.5),
                      "(res0.m_paData && res1.m_paData) || (!res0.m_paData && !res1.m_paData)");
    // vt still holds a vector from the call above, so two empty inputs have to clear the target.
    vt.Interpolate(none, none, 0.5);
    EXPECT_EQ(nullptr, vt.GetVectors());
    pPart->Release();
}

//==================================================================================================
// Per-model results and the part list
//==================================================================================================

TEST(DataResults, PerModelResultsShareThePartList)
{
    WQDataScalarResult result;
    EXPECT_EQ(WQ_UNDEFINED_RESULT_ID, result.GetResultID());
    EXPECT_EQ(99, result.GetResultMapping());

    // The test holds its own reference to pA, which keeps it alive when the list lets go. pB is
    // held by the list alone and must not be used once its slot is gone.
    WQDataPartScalarResult* pA = new WQDataPartScalarResult;
    WQDataPartScalarResult* pB = new WQDataPartScalarResult;
    pA->AddRef();
    pA->SetResults(Reals({5, 1}));
    pB->SetResults(Reals({-3, 9, 2}));
    pB->SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
    // Slot 0 stays empty, and the mapping and the ranges have to pass over it.
    result.SetNumParts(3);
    result.SetPart(1, pB);
    result.SetPart(2, pA);
    EXPECT_EQ(2, pA->GetRefCount());
    EXPECT_EQ(WQFEM_RESMAPPING_ELEMENTS, result.GetResultMapping());
    // Indices are those within the part that supplied the bound.
    ExpectRange(result.GetResultRange(), -3, 0, 9, 1);
    ExpectRange(result.GetRange(WQFEM_RESMAPPING_ELEMENTS), -3, 0, 9, 1);
    EXPECT_FALSE(result.GetRange(WQFEM_RESMAPPING_ELEMENT_FACES).IsValid(false));

    // Cutting the list to one slot gives up both parts. Slot 0 still exists and is null, whereas
    // slot 1 is out of range and asserts.
    result.SetNumParts(1);
    EXPECT_EQ(1, pA->GetRefCount());
    EXPECT_EQ(nullptr, result.GetPart(0));
    EXPECT_RVK_ASSERT(result.GetPart(1), "nIndex >= 0 && nIndex < m_nSize");
    // AddPart puts the part behind the empty slot and does not fill it, hence index 1.
    EXPECT_EQ(1, result.AddPart(pA));
    EXPECT_EQ(2, pA->GetRefCount());
    pA->Release();
}

//==================================================================================================
// Displacements
//==================================================================================================

TEST(DataResults, DisplacementRanges)
{
    // The range holds distances from these positions: (3, 4, 0) has moved by 5 from the first node
    // and (1, 1, 2) by 1 from the second.
    WQNodes base(false, false);
    base.AddNode(WQVector(0, 0, 0), -1, -1);
    base.AddNode(WQVector(1, 1, 1), -1, -1);

    WQDataPartDisplacements part;
    WQNodes* pMoved = new WQNodes(false, false);
    pMoved->AddNode(WQVector(3, 4, 0), -1, -1);
    pMoved->AddNode(WQVector(1, 1, 2), -1, -1);
    part.SetDisplacedNodes(pMoved);
    part.UpdateDisplacementRange(&base);
    ExpectRange(part.GetDisplacementRange(), 1, 1, 5, 0);

    // Nodes that have not moved give 0 with a real index, while a part without nodes gives 0 with
    // index -1; only the index tells the two apart.
    WQDataPartDisplacements still;
    WQNodes* pSame = new WQNodes(false, false);
    *pSame = base;
    still.SetDisplacedNodes(pSame);
    still.UpdateDisplacementRange(&base);
    ExpectRange(still.GetDisplacementRange(), 0, 0, 0, 0);

    WQNodes none(false, false);
    WQDataPartDisplacements empty;
    empty.SetDisplacedNodes(new WQNodes(false, false));
    empty.UpdateDisplacementRange(&none);
    ExpectRange(empty.GetDisplacementRange(), 0, -1, 0, -1);

    WQDataFEMGeometry* pGeometry = NewTwoQuadGeometry(1, {1});
    WQDataDisplacements model;
    model.SetNumParts(2);
    EXPECT_RVK_ASSERT(model.UpdateDisplacementRange(pGeometry, true), "GetNumParts() == pGeometry->GetNumParts()");
    pGeometry->Release();
}

// Parts 0 and 2 carry vectors of length 1 and 3 along z. Part 1 stays empty, so each step also has
// to cope with a null slot.
TEST(DataResults, DisplacedNodesAndBoundingBox)
{
    WQDataFEMGeometry* pGeometry = NewTwoQuadGeometry(1, {1, 2, 3});
    WQDataVectorResult vectors;
    vectors.SetNumParts(3);
    WQDataDisplacements displacements;
    displacements.SetNumParts(3);
    for (int i : {0, 2})
    {
        WQDataPartVectorResult* pVectors = new WQDataPartVectorResult;
        WQVectorArray aVectors;
        for (int n = 0; n < 6; ++n)
            aVectors.Append(WQVector(0, 0, i + 1));
        pVectors->SetVectors(aVectors);
        vectors.SetPart(i, pVectors);
        WQDataPartDisplacements* pPart = new WQDataPartDisplacements;
        WQNodes* pNodes = new WQNodes(false, false);
        *pNodes = *pGeometry->GetPart(i)->GetNodes();
        pPart->SetDisplacedNodes(pNodes);
        displacements.SetPart(i, pPart);
    }

    // The starting box reaches to 8, so a maximum of (2, 1, 6) shows that the box is replaced and
    // not extended.
    WQBoundingBox box(7, 7, 7, 8, 8, 8);
    displacements.ComputeDisplacedNodes(2.0, pGeometry, &vectors);
    ASSERT_TRUE(displacements.GetBoundingBox(&box));
    EXPECT_EQ(WQVector(0, 0, 2), box.GetMin());  // part A moved by 2, part C by 6
    EXPECT_EQ(WQVector(2, 1, 6), box.GetMax());
    EXPECT_EQ(2.0, displacements.GetPart(0)->GetScaleFactor());

    // Rescaling without vectors is relative to the stored factor.
    displacements.ComputeDisplacedNodes(1.0, pGeometry, nullptr);
    // Part 2 stood at z 6 with factor 2, and factor 1 gives 6 * 1 / 2 = 3.
    EXPECT_EQ(WQVector(0, 0, 3), displacements.GetPart(2)->GetDisplacedNodes()->Get(0));
    // This changes the stored number and not the nodes, which stay at z 1. Rescaling would have to
    // divide by this factor, so the next call leaves the part as it is.
    displacements.GetPart(0)->SetScaleFactor(0.0);
    displacements.ComputeDisplacedNodes(4.0, pGeometry, nullptr);
    EXPECT_EQ(0.0, displacements.GetPart(0)->GetScaleFactor());  // factor 0 cannot be rescaled
    EXPECT_EQ(WQVector(0, 0, 1), displacements.GetPart(0)->GetDisplacedNodes()->Get(0));
    // With vectors given, positions start from the undeformed nodes, so factor 0 works, also for
    // the part that could not be rescaled.
    displacements.ComputeDisplacedNodes(0.0, pGeometry, &vectors);
    EXPECT_EQ(WQVector(0, 0, 0), displacements.GetPart(2)->GetDisplacedNodes()->Get(0));

    displacements.UpdateDisplacementRange(pGeometry, true);
    ExpectRange(displacements.GetDisplacementRange(), 0, 0, 0, 0);

    WQDataPartDisplacements copy;
    // The copy gets nodes of its own and does not share the source's.
    ASSERT_TRUE(copy.CopyFrom(*displacements.GetPart(2)));
    ASSERT_NE(displacements.GetPart(2)->GetDisplacedNodes(), copy.GetDisplacedNodes());
    EXPECT_EQ(6, copy.GetDisplacedNodes()->GetNumNodes());

    // With nothing but empty slots there is no box to report: the result is false and the caller's
    // box keeps its values.
    WQDataDisplacements nothing;
    nothing.SetNumParts(2);
    WQBoundingBox untouched(1, 2, 3, 4, 5, 6);
    EXPECT_FALSE(nothing.GetBoundingBox(&untouched));
    EXPECT_EQ(WQVector(1, 2, 3), untouched.GetMin());
    pGeometry->Release();
}

//==================================================================================================
// Visibility results and transformations
//==================================================================================================

TEST(DataResults, VisibilityAndTransformations)
{
    WQDataPartVisibilityResult part;
    ASSERT_NE(nullptr, part.GetVisibility());
    part.GetVisibility()->SetData(reinterpret_cast<const unsigned char*>("ab"), 2, 0);
    // Setting null leaves the part with an empty visibility object, so GetVisibility on a part
    // needs no null check afterwards.
    part.SetVisibility(nullptr);
    ASSERT_NE(nullptr, part.GetVisibility());
    EXPECT_EQ(0, part.GetVisibility()->GetNumItems());
    EXPECT_EQ(nullptr, WQDataPartVisibilityResult::GetVisibility(nullptr));
    WQDataVisibilityResult visibility;
    EXPECT_EQ(-1, visibility.GetID());
    EXPECT_EQ(-1, WQGetResultKey(static_cast<const WQDataVisibilityResult*>(nullptr)));

    WQDataTransformations transformations;
    EXPECT_EQ(-1, transformations.GetID());
    transformations.SetNumTransformations(2);
    WQMatrix4 m;
    m.SetIdentity();
    m[3][0] = 5;
    // The new matrix goes behind the two existing ones, to index 2, which makes 3 the first
    // invalid index.
    transformations.AddTransformation(m);
    ASSERT_EQ(3, transformations.GetNumTransformations());
    EXPECT_EQ(5.0, transformations.GetTransformation(2)[3][0]);
    EXPECT_RVK_ASSERT(transformations.GetTransformation(3), "iIndex < m_iNumItems");
    transformations.SetNumTransformations(0);
    EXPECT_EQ(0, transformations.GetNumTransformations());
}
