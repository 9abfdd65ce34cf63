/*
 * Tests a model's result lists, value ranges, conversions, bounding boxes and element selection,
 * and then a state that combines several models. The helpers build results with known values on
 * two-quad parts of six nodes and two elements, so expected numbers can be worked out by hand.
 * Ownership differs between helpers: NewScalar, NewNodeVectors and NewModel return objects without
 * a reference for the caller, to be handed straight to a model or state, while NewTwoQuadGeometry
 * returns one that must be released. The state tests depend on the order in which models are
 * added, because the running part index counts through them.
 */
#include <gtest/gtest.h>

#include "AssertCapture.h"
#include "DataModelSupport.h"
#include "WQOBoundingBox.h"
#include "WQODataFEMModel.h"
#include "WQODataSets.h"
#include "WQODataState.h"

namespace {

// Builds a result with a single part holding the given values. No reference is taken for the
// caller, so a test that uses the pointer after the model may have dropped it must call AddRef
// first.
WQDataScalarResult* NewScalar(const WQResultID& id, std::initializer_list<double> values, int iMapping)
{
    WQDataScalarResult* pResult = new WQDataScalarResult;
    pResult->SetResultID(id);
    WQDataPartScalarResult* pPart = new WQDataPartScalarResult;
    WQRealArray afValues;
    for (double d : values)
        afValues.Append(d);
    pPart->SetResults(afValues);
    pPart->SetResultMapping(iMapping);
    pResult->AddPart(pPart);
    return pResult;
}

// Gives all six nodes of a two-quad part the same vector, so an expected displacement is the same
// at each node.
WQDataVectorResult* NewNodeVectors(const WQResultID& id, const WQVector& vector)
{
    WQDataVectorResult* pResult = new WQDataVectorResult;
    pResult->SetResultID(id);
    WQDataPartVectorResult* pPart = new WQDataPartVectorResult;
    WQVectorArray aVectors;
    for (int n = 0; n < 6; ++n)
        aVectors.Append(vector);
    pPart->SetVectors(aVectors);
    pResult->AddPart(pPart);
    return pResult;
}

// A model with id 10 on a geometry 100 of one two-quad part with id 1.
class FEMModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pModel = new WQDataFEMModel;
        m_pModel->AddRef();
        m_pModel->SetID(10);
        WQDataFEMGeometry* pGeometry = NewTwoQuadGeometry(100, {1});
        m_pModel->SetGeometry(pGeometry);
        // The geometry arrives with a reference for its creator. The model holds its own after
        // SetGeometry, so this one is given back and the geometry lives as long as the model needs
        // it.
        pGeometry->Release();
    }
    void TearDown() override { m_pModel->Release(); }

    WQDataFEMModel* m_pModel = nullptr;
};

}  // namespace

TEST_F(FEMModelTest, ResultListFamily)
{
    // Growing the list creates empty slots, which the following lookups and removals have to cope
    // with.
    EXPECT_TRUE(m_pModel->SetNumScalarResults(3));
    EXPECT_EQ(nullptr, m_pModel->GetScalarResult(1));
    // The undefined id must not match an empty slot.
    EXPECT_EQ(nullptr, m_pModel->GetScalarResultByID(WQ_UNDEFINED_RESULT_ID));
    // An empty slot cannot be removed this way: the call returns false and the count stays at 3.
    EXPECT_FALSE(m_pModel->RemoveScalarResult(1));
    EXPECT_EQ(3, m_pModel->GetNumScalarResults());
    EXPECT_RVK_ASSERT(m_pModel->GetScalarResult(3), "nIndex >= 0 && nIndex < m_nSize");
    EXPECT_RVK_ASSERT(m_pModel->SetNumScalarResults(-1), "iSize >= 0 && iSize < m_apScalarResults.GetSize()");

    // Both results deliberately carry the id (5, 0), to show that lookups and removals by id act
    // on the first match.
    WQDataScalarResult* pFirst = NewScalar(WQResultID(5, 0), {1}, 1);
    WQDataScalarResult* pSecond = NewScalar(WQResultID(5, 0), {2}, 1);
    // The test keeps both pointers beyond their removal and reads their reference counts, so it
    // needs references of its own.
    pFirst->AddRef();
    pSecond->AddRef();
    m_pModel->SetScalarResult(0, pFirst);
    m_pModel->SetScalarResult(1, pSecond);
    m_pModel->AddScalarResult(NewScalar(WQResultID(6, -1), {3}, 1));
    EXPECT_EQ(pFirst, m_pModel->GetScalarResultByID(WQResultID(5, 0)));
    // Slots 0 to 2 already exist, slot 2 still empty, so the added result lands at index 3.
    EXPECT_EQ(3, m_pModel->GetScalarResultIndex(WQResultID(6, -1)));
    // Each listed id removes one result at most: pFirst goes and pSecond stays although it has the
    // same id. The unknown id (8, 8) is skipped.
    m_pModel->RemoveListedScalarResults([] {
        WQResultIDArray a;
        a.Append(WQResultID(5, 0));
        a.Append(WQResultID(8, 8));
        return a;
    }());
    EXPECT_EQ(1, pFirst->GetRefCount());
    EXPECT_EQ(pSecond, m_pModel->GetScalarResultByID(WQResultID(5, 0)));
    // Four slots less the one removed; the empty slot still counts.
    EXPECT_EQ(3, m_pModel->GetNumScalarResults());

    m_pModel->SetNumScalarResults(1);
    // Removing pFirst moved pSecond from index 1 to 0, so it survives the cut to one entry, held
    // by the model and by the test.
    EXPECT_EQ(pSecond, m_pModel->GetScalarResult(0));
    EXPECT_EQ(2, pSecond->GetRefCount());
    // An empty id list is a success with nothing to do.
    EXPECT_TRUE(m_pModel->RemoveListedVectorResults(WQResultIDArray()));
    pFirst->Release();
    pSecond->Release();

    // The int-keyed kinds follow the same family.
    WQDataDisplacements* pDisplacements = new WQDataDisplacements;
    pDisplacements->SetID(7);
    m_pModel->AddDisplacements(pDisplacements);
    EXPECT_EQ(pDisplacements, m_pModel->GetDisplacementsByID(7));
    EXPECT_FALSE(m_pModel->RemoveDisplacementsByID(8));
    // A null list means all displacements, unlike an empty list, so the count drops to 0.
    EXPECT_TRUE(m_pModel->RemoveListedDisplacements(nullptr));
    EXPECT_EQ(0, m_pModel->GetNumDisplacements());
}

TEST_F(FEMModelTest, MinMaxAndPruning)
{
    m_pModel->AddScalarResult(NewScalar(WQResultID(5, 0), {1, 2}, 2));
    m_pModel->AddScalarResult(NewScalar(WQResultID(5, 1), {-4, 9}, 2));
    m_pModel->AddScalarResult(NewScalar(WQResultID(6, 0), {20}, 2));
    struct Case
    {
        WQResultID id;
        bool bValid;
        double dMin;
        double dMax;
    };
    // A result id of -1 takes in all results, whatever the second number: the values 1, 2, -4, 9
    // and 20 give -4 to 20. An id without a result returns false and leaves the range at its reset
    // limits.
    const Case cases[] = {
        {WQResultID(-1, 3), true, -4, 20},
        {WQResultID(5, 0), true, 1, 2},
        {WQResultID(7, 0), false, 1e300, -1e300},
    };
    for (const Case& c : cases)
    {
        WQRealRangeWithIndex range;
        EXPECT_EQ(c.bValid, m_pModel->GetScalarMinMax(c.id, &range, 2));
        EXPECT_EQ(c.dMin, range.min);
        EXPECT_EQ(c.dMax, range.max);
    }
    WQRealRangeWithIndex range;
    // The last argument selects the mapping. The results here use mapping 2, so asking for 3 finds
    // nothing.
    EXPECT_FALSE(m_pModel->GetScalarMinMax(WQResultID(-1, -1), &range, 3));

    // Element results go when no per-part object is held elsewhere.
    WQDataPartElementResult* pShared = new WQDataPartElementResult;
    // The extra reference makes this part count as held elsewhere, which protects result 72 below.
    pShared->AddRef();
    for (int i = 0; i < 3; ++i)
    {
        WQDataElementResult* pResult = new WQDataElementResult;
        pResult->SetResultID(WQResultID(70 + i, -1));
        // Result 70 gets no parts, 71 a part that only it holds, and 72 the shared part.
        if (i == 1)
            pResult->AddPart(new WQDataPartElementResult);
        if (i == 2)
            pResult->AddPart(pShared);
        m_pModel->AddElementResult(pResult);
    }
    m_pModel->AddTensorResult(new WQDataTensorResult);
    WQResultIDArray aKeep;
    aKeep.Append(WQResultID(6, 0));
    // Three results go: the scalars (5, 0) and (5, 1), which are not on the keep list, and element
    // result 71. The element result without parts and the tensor result without parts both stay.
    EXPECT_EQ(3, m_pModel->DeleteUnreferencedResults(aKeep, WQResultIDArray()));
    EXPECT_EQ(1, m_pModel->GetNumScalarResults());
    ASSERT_EQ(2, m_pModel->GetNumElementResults());
    EXPECT_EQ(WQResultID(70, -1), m_pModel->GetElementResult(0)->GetResultID());
    EXPECT_EQ(WQResultID(72, -1), m_pModel->GetElementResult(1)->GetResultID());
    EXPECT_EQ(1, m_pModel->GetNumTensorResults());
    pShared->Release();
}

TEST_F(FEMModelTest, ConversionsBetweenDisplacementsAndVectors)
{
    m_pModel->AddVectorResult(NewNodeVectors(WQResultID(7, 2), WQVector(0, 0, 2)));
    ASSERT_TRUE(m_pModel->CreateDisplacementsFromVectorResult(WQResultID(7, 2), true, false));
    // The displacements are keyed by the result id alone; the 2 of (7, 2) is dropped.
    WQDataDisplacements* pDisplacements = m_pModel->GetDisplacementsByID(7);
    ASSERT_NE(nullptr, pDisplacements);
    const WQNodes* pDisplaced = pDisplacements->GetPart(0)->GetDisplacedNodes();
    const WQNodes* pBase = m_pModel->GetGeometry()->GetPart(0)->GetNodes();
    // A displaced node is the base node plus its vector.
    EXPECT_EQ(pBase->Get(4) + WQVector(0, 0, 2), pDisplaced->Get(4));
    // The displaced nodes carry no node ids, so they must be matched to the base nodes by index.
    EXPECT_EQ(-1, pDisplaced->GetNodeID(4));
    ASSERT_TRUE(m_pModel->CreateDisplacementsFromVectorResult(WQResultID(7, 2), false, true));
    // Displacements with id 7 already exist, so no second entry is added. The last argument
    // removes the source vector result, which is why the next attempt returns false.
    EXPECT_EQ(1, m_pModel->GetNumDisplacements());
    EXPECT_EQ(nullptr, m_pModel->GetVectorResultByID(WQResultID(7, 2)));
    EXPECT_FALSE(m_pModel->CreateDisplacementsFromVectorResult(WQResultID(7, 2), false, true));

    ASSERT_TRUE(m_pModel->CreateVectorResultFromDisplacements(7, true, false));
    const WQDataVectorResult* pBack = m_pModel->GetVectorResultByID(WQResultID(7, -1));
    ASSERT_NE(nullptr, pBack);
    // The way back subtracts the base nodes from the displaced ones and recovers the original
    // vector. The new result gets the id (7, -1), not (7, 2).
    EXPECT_EQ(WQVector(0, 0, 2), pBack->GetPart(0)->GetVector(3));
    EXPECT_EQ(2.0, pBack->GetResultRange().max);
    // An existing vector result is left alone, and so are the displacements.
    ASSERT_TRUE(m_pModel->CreateVectorResultFromDisplacements(7, false, false));
    EXPECT_NE(nullptr, m_pModel->GetDisplacementsByID(7));

    // Scaling the displacement recomputes the displaced nodes relative to the stored factor.
    m_pModel->ComputeDisplacedNodes(0.5, 7, WQ_UNDEFINED_RESULT_ID);
    // The offset was 2 at the stored factor, so a factor of 0.5 gives 1. The calculation starts
    // from the base nodes and does not add to the old displacement.
    EXPECT_EQ(pBase->Get(4) + WQVector(0, 0, 1), pDisplacements->GetPart(0)->GetDisplacedNodes()->Get(4));
}

TEST_F(FEMModelTest, BoundingBoxes)
{
    WQBoundingBox box;
    // The two -1 arguments ask for the box without displacements and without transformation.
    ASSERT_TRUE(m_pModel->GetBoundingBox(&box, -1, -1));
    EXPECT_EQ(WQVector(0, 0, 0), box.GetMin());
    EXPECT_EQ(WQVector(2, 1, 0), box.GetMax());

    WQDataTransformations* pTransformations = new WQDataTransformations;
    pTransformations->SetID(3);
    WQMatrix4 shift;
    shift.SetIdentity();
    // The translation sits in row 3 of the matrix, so this moves the part by 5 in z.
    shift[3][2] = 5;
    pTransformations->AddTransformation(shift);
    m_pModel->AddTransformations(pTransformations);
    // The arguments after the box are the part index, the displacement id and the transformation
    // id; -1 leaves the displacement out.
    ASSERT_TRUE(m_pModel->GetPartBoundingBox(&box, 0, -1, 3));
    EXPECT_EQ(WQVector(0, 0, 5), box.GetMin());

    // A displacement result without the part's object gives no box, whatever the nodes.
    WQDataDisplacements* pDisplacements = new WQDataDisplacements;
    pDisplacements->SetID(4);
    // Creates one empty slot, so the result exists but has no object for part 0.
    pDisplacements->SetNumParts(1);
    m_pModel->AddDisplacements(pDisplacements);
    EXPECT_FALSE(m_pModel->GetPartBoundingBox(&box, 0, 4, -1));
    EXPECT_RVK_ASSERT(m_pModel->GetPartBoundingBox(&box, 1, -1, -1),
                      "(iPartIndex >= 0) && (iPartIndex < m_pGeometry->GetNumParts())");

    WQDataFEMModel empty;
    empty.SetGeometry(NewTwoQuadGeometry(1, {}));
    // Gives back the creator's reference, reached through the model because the pointer was not
    // kept.
    empty.GetGeometry()->Release();
    // A geometry without parts succeeds with an invalid box, while a model without geometry
    // returns false. Callers have to check the box as well as the return value.
    ASSERT_TRUE(empty.GetBoundingBox(&box, -1, -1));
    EXPECT_FALSE(box.IsValid());
    WQDataFEMModel none;
    EXPECT_FALSE(none.GetBoundingBox(&box, -1, -1));
}

TEST_F(FEMModelTest, SelectingElementsIntoSets)
{
    m_pModel->AddScalarResult(NewScalar(WQResultID(5, -1), {2, 4}, WQFEM_RESMAPPING_ELEMENTS));
    // One property value per element: 8 for element 0 and 9 for element 1.
    m_pModel->GetGeometry()->GetPart(0)->GetElements()->AddUserProperty(WQIntArray::FromValues(8, 9));

    WQDataSet elements;
    elements.SetType(WQ_ITEM_ELEMENT);
    // Of the element values 2 and 4 only 4 lies in 3 to 5, so element index 1 is added. The -1
    // means all parts.
    EXPECT_TRUE(m_pModel->AddElementsByScalarRange(&elements, WQResultID(5, -1), -1, WQRealRange(3, 5)));
    ASSERT_EQ(1, elements.GetNumItems());
    EXPECT_EQ(WQDataSetItem(100, 1, 1), elements.GetItem(0));
    EXPECT_TRUE(m_pModel->AddElementsByScalarRange(&elements, WQResultID(5, -1), 2, WQRealRange(0, 9)));
    EXPECT_EQ(1, elements.GetNumItems());  // part 2 does not exist
    // A missing part still returns true, but a missing result returns false.
    EXPECT_FALSE(m_pModel->AddElementsByScalarRange(&elements, WQResultID(6, -1), -1, WQRealRange(0, 9)));

    // Value 8 belongs to element 0, so this is a new item and the set grows to two.
    EXPECT_TRUE(m_pModel->AddElementsByUserProperty(&elements, 0, 1, WQIntArray::FromValues(8)));
    EXPECT_EQ(2, elements.GetNumItems());

    WQDataSet nodes;
    nodes.SetType(WQ_ITEM_NODE);
    // Neither call puts elements into a node set, but they report it differently: the scalar
    // version returns true, the property version false.
    EXPECT_TRUE(m_pModel->AddElementsByScalarRange(&nodes, WQResultID(5, -1), -1, WQRealRange(0, 9)));
    EXPECT_FALSE(m_pModel->AddElementsByUserProperty(&nodes, 0, -1, WQIntArray::FromValues(8)));
    EXPECT_EQ(0, nodes.GetNumItems());
}

//==================================================================================================
// States
//==================================================================================================

namespace {

// The geometry id equals the model id and part ids are ten times that plus the index, so model 3
// with three parts has 30, 31 and 32. With zero parts the model gets no geometry at all, not an
// empty one.
WQDataFEMModel* NewModel(int iID, int iNumParts)
{
    WQDataFEMModel* pModel = new WQDataFEMModel;
    pModel->SetID(iID);
    if (iNumParts > 0)
    {
        std::vector<int> partIDs;
        for (int i = 0; i < iNumParts; ++i)
            partIDs.push_back(iID * 10 + i);
        WQDataFEMGeometry* pGeometry = NewTwoQuadGeometry(iID, partIDs);
        pModel->SetGeometry(pGeometry);
        pGeometry->Release();
    }
    return pModel;
}

}  // namespace

TEST(DataState, ModelsAndRunningPartIndex)
{
    WQDataState state;
    EXPECT_EQ(-1, state.GetID());
    EXPECT_EQ(-1, WQDataState::GetID(nullptr));
    EXPECT_EQ(0, state.GetNumParts(nullptr));
    state.SetNumFEMModels(3);
    // An id of -1 must not match an empty slot.
    EXPECT_EQ(nullptr, state.GetFEMModelByID(-1));
    EXPECT_FALSE(state.RemoveFEMModel(1));
    state.SetNumFEMModels(0);

    state.SetID(4);
    state.AddFEMModel(NewModel(1, 2));  // A
    state.AddFEMModel(NewModel(2, 0));  // B, no geometry
    state.AddFEMModel(NewModel(3, 3));  // C
    // 2 + 0 + 3 parts; the model without geometry adds none.
    EXPECT_EQ(5, state.GetNumParts(nullptr));
    struct Case
    {
        int iGlobal;
        const WQIntArray* paiModels;
        int iModelID;
        int iLocal;
    };
    const WQIntArray aiCA = WQIntArray::FromValues(3, 1);
    // The running index counts through the models in state order: A has 0 and 1, B none, C has 2
    // to 4. An id list sets its own order, so with {3, 1} C comes first with 0 to 2 and A's first
    // part is 3.
    const Case cases[] = {{2, nullptr, 3, 0}, {4, nullptr, 3, 2}, {0, &aiCA, 3, 0}, {3, &aiCA, 1, 0}};
    for (const Case& c : cases)
    {
        int iLocal = -1;
        WQDataFEMModel* pModel = nullptr;
        ASSERT_TRUE(state.GetLocalPartIndex(c.iGlobal, &iLocal, &pModel, c.paiModels)) << c.iGlobal;
        EXPECT_EQ(c.iModelID, pModel->GetID());
        EXPECT_EQ(c.iLocal, iLocal);
    }
    int iUntouched = 99;
    EXPECT_FALSE(state.GetLocalPartIndex(5, &iUntouched, nullptr, nullptr));
    // An index past the last part returns false and leaves the output alone.
    EXPECT_EQ(99, iUntouched);
    // Index 3 less A's two parts is local index 1 in model 3, which has part id 31. The key holds
    // state 4, model 3, geometry 3 and part 31.
    EXPECT_EQ(WQPartRef(4, 3, 3, 31), state.GetPartKey(3, nullptr));
    EXPECT_EQ(WQPartRef(), state.GetPartKey(5, nullptr));
    EXPECT_RVK_ASSERT(state.GetLocalPartIndex(-1, &iUntouched, nullptr, nullptr), "iGlobalIndex >= 0");

    // The result is the position among the models, and B occupies position 1.
    EXPECT_EQ(2, state.GetFEMModelIndexByGeometryID(3));
    WQIntArray aiGeometryIDs;
    state.GetFEMGeometryIDs(&aiGeometryIDs, nullptr);
    EXPECT_EQ(WQIntArray::FromValues(1, 3), aiGeometryIDs);
    // Five parts with six nodes and two elements each.
    EXPECT_EQ(30, state.GetTotalNumNodes());
    EXPECT_EQ(10, state.GetTotalNumElements());
}

TEST(DataState, PerPartLookupsRangesAndBoxes)
{
    WQDataState state;
    WQBoundingBox box;
    EXPECT_FALSE(state.GetBoundingBox(&box, -1, -1));
    EXPECT_FALSE(box.IsValid());

    WQDataFEMModel* pModel = NewModel(3, 2);
    // The result has one part, so only part id 30 at index 0 has values; part 31 exists in the
    // geometry without any.
    pModel->AddScalarResult(NewScalar(WQResultID(5, -1), {2, 4}, WQFEM_RESMAPPING_ELEMENTS));
    state.AddFEMModel(pModel);
    state.AddFEMModel(NewModel(4, 1));

    // Only the key's model id and part id count.
    const WQPartRef key(99, 3, 98, 30);
    EXPECT_EQ(pModel->GetScalarResult(0)->GetPart(0), state.GetPartScalarResult(key, WQResultID(5, -1)));
    EXPECT_EQ(nullptr, state.GetPartScalarResult(WQPartRef(99, 3, 98, 31), WQResultID(5, -1)));
    EXPECT_EQ(nullptr, state.GetPartScalarResult(WQPartRef(99, 4, 98, 30), WQResultID(5, -1)));
    EXPECT_EQ(nullptr, state.GetPartTransformation(key, 1));

    WQRealRangeWithIndex range;
    EXPECT_TRUE(state.GetScalarMinMax(-1, WQResultID(5, -1), &range, WQFEM_RESMAPPING_ELEMENTS));
    EXPECT_EQ(4.0, range.max);
    // A model id of -1 covers all models, but an unknown one returns false and resets the range,
    // discarding the values from the call before.
    EXPECT_FALSE(state.GetScalarMinMax(8, WQResultID(5, -1), &range, WQFEM_RESMAPPING_ELEMENTS));
    EXPECT_EQ(1e300, range.min);

    ASSERT_TRUE(state.GetBoundingBox(&box, -1, -1));
    EXPECT_EQ(WQVector(2, 1, 0), box.GetMax());
}
