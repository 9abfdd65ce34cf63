/*
 * Runs a database against a scripted data source and checks what it loads, reuses, rereads,
 * deletes and logs. A database is given an ID and opened, which reads the metadata; AddState then
 * follows a specification to read the geometry, results and sets that are not loaded yet. The
 * scripted source counts its read calls, so the tests can tell reuse from a new read, and its
 * public fields change what it serves or make it fail. Reload, deletion of unreferenced items and
 * the life of objects after their database are covered too.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "AssertCapture.h"
#include "DataModelSupport.h"
#include "FakeDataInterface.h"
#include "WQOBoundingBox.h"
#include "WQODataFEMModel.h"
#include "WQODataSets.h"
#include "WQODataState.h"
#include "WQODatabase.h"

namespace {

// Serves only what every kind must: the metadata of the scripted source, no readers.
class MetaDataOnlyInterface : public WQDataInterface
{
public:
    // The readers of the base class stay as they are, so loading gets as far as the first read and
    // fails there.
    MetaDataOnlyInterface() : WQDataInterface(3) {}
    WQDataInterfaceInfo GetInfo() const override { return WQDataInterfaceInfo(); }
    bool CanHandle(const WQStringArray&) const override { return false; }
    WQDataInterface* CreateInterface() const override { return nullptr; }
    bool Open(const WQStringArray&, WQProgress*, WQError*) override { return SetOpen(); }
    bool ReadMetaData(WQDatabaseMetaData* pMetaData, WQProgress* pProgress, WQError* pError) override
    {
        return m_source.ReadMetaData(pMetaData, pProgress, pError);
    }

private:
    // Supplies the metadata, so that states and models are known and AddState has something to try
    // to read.
    FakeDataInterface m_source;
};

WQResultIDArray IDs(std::initializer_list<WQResultID> ids)
{
    WQResultIDArray a;
    for (const WQResultID& id : ids)
        a.Append(id);
    return a;
}

// Each test starts with a closed database, so the source can still be changed before Open reads
// its metadata.
class DatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The database gets the source and the test does not delete it. The pointer is kept to set
        // fields and count calls, and must not be used after the database is gone.
        m_pFake = new FakeDataInterface;
        m_pDatabase = new WQDatabase(m_pFake);
        m_pDatabase->AddRef();
        // Open asserts that an ID has been set.
        m_pDatabase->SetID(1);
        m_pDatabase->SetFileName(u"model.fake");
    }
    // The static form accepts null, which a test leaves behind when it has released the database
    // itself.
    void TearDown() override { WQRefCountClass::Release(m_pDatabase); }

    void Open() { ASSERT_TRUE(m_pDatabase->Open(nullptr, nullptr)); }

    // 10 is the ID of the model that the source serves in its states.
    WQDataFEMModel* Model(int iStateID) { return m_pDatabase->GetFEMModel(iStateID, 10); }

    FakeDataInterface* m_pFake = nullptr;
    WQDatabase* m_pDatabase = nullptr;
    // Four scalar results; -1 as the second number means that no section is asked for.
    WQResultIDArray m_aScalars = IDs({WQResultID(7, -1), WQResultID(8, -1), WQResultID(9, -1), WQResultID(11, -1)});
};

}  // namespace

//==================================================================================================
// Opening and the database without an interface
//==================================================================================================

TEST_F(DatabaseTest, OpenLogsAndRefusesWhatItCannotDo)
{
    // A new database has ID -1, and opening it in that state breaks a precondition.
    WQDatabase* pUnset = new WQDatabase(new FakeDataInterface);
    pUnset->AddRef();
    EXPECT_RVK_ASSERT(pUnset->Open(nullptr, nullptr), "m_iID != -1");
    pUnset->Release();

    DataModelLog log;
    Open();
    EXPECT_TRUE(m_pDatabase->IsOpen());
    EXPECT_TRUE(log.contains("WQDatabase::Open() called. Database ID: 1"));
    EXPECT_TRUE(log.contains("Interface created. Type: 7"));
    EXPECT_TRUE(log.contains("Database opened. Time used: "));
    EXPECT_EQ(2, m_pDatabase->GetMetaData()->GetStateInfos()->GetSize());
    // A database that is open must be closed before it is opened again.
    EXPECT_RVK_ASSERT(m_pDatabase->Open(nullptr, nullptr), "!m_pInterface->IsOpen()");
    m_pDatabase->Close();
    EXPECT_FALSE(m_pDatabase->IsOpen());
    EXPECT_EQ(2, m_pDatabase->GetMetaData()->GetStateInfos()->GetSize());  // Close keeps the metadata

    // Without an interface the loading calls succeed and add nothing, so callers need no special
    // case. Open alone insists on an interface.
    WQDatabase* pNone = new WQDatabase(nullptr);
    pNone->AddRef();
    pNone->SetID(2);
    EXPECT_FALSE(pNone->IsOpen());
    pNone->Close();
    WQStateSpec spec;
    WQIntArray aiSets = WQIntArray::FromValues(5);
    EXPECT_TRUE(pNone->AddState(1, spec, false, nullptr, nullptr));
    EXPECT_TRUE(pNone->AddSets(&aiSets, nullptr));
    EXPECT_TRUE(pNone->DeleteUnreferencedItems());
    EXPECT_EQ(0, pNone->GetNumStates());
    EXPECT_RVK_ASSERT(pNone->Open(nullptr, nullptr), "m_pInterface != NULL");
    // DBL_MAX stands for no recorded scale factor.
    EXPECT_EQ(DBL_MAX, pNone->GetDisplacementScaleFactor(3));
    pNone->Release();
}

//==================================================================================================
// Loading a state
//==================================================================================================

TEST_F(DatabaseTest, LoadsAStateEndToEnd)
{
    Open();
    WQStateSpec spec;
    spec.m_paScalarResultIDs = &m_aScalars;
    RecordingProgress progress;
    DataModelLog log;
    ASSERT_TRUE(m_pDatabase->AddState(1, spec, false, &progress, nullptr));

    // The geometry takes the progress from 5 to 50. The rest is shared by four results with 50 / 4
    // = 12 in whole numbers, so they end at 62, 74, 86 and 98, and the final 100 closes the gap.
    // Values appear twice where one step ends and the next begins.
    EXPECT_EQ((std::vector<int>{5, 5, 50, 50, 62, 62, 74, 74, 86, 86, 98, 100}), progress.percents);
    EXPECT_TRUE(log.contains("WQDatabase::AddState() called. Database ID: 1"));
    EXPECT_TRUE(log.contains("Adding a new state with id: 1"));
    EXPECT_TRUE(log.contains("Geometry loaded from current interface. GeoID: 100 Time used: "));
    EXPECT_TRUE(log.contains("Scalar result Scalar 7\n"));
    // One line for each of the four scalar results.
    EXPECT_EQ(4u, log.count("Load time "));
    EXPECT_TRUE(log.contains("AddState() done. Time used: "));

    ASSERT_EQ(1, m_pDatabase->GetNumStates());
    WQDataFEMModel* pModel = Model(1);
    ASSERT_NE(nullptr, pModel);
    EXPECT_EQ(100, pModel->GetGeometry()->GetID());
    EXPECT_EQ(4, pModel->GetNumScalarResults());
    const WQDataPartScalarResult* pPart = pModel->GetScalarResultByID(WQResultID(7, -1))->GetPart(0);
    // The test asks for no averaging: loading leaves the node averages ready, with 3 at the nodes
    // shared by the quads.
    const double expected[] = {2, 3, 4, 2, 3, 4};
    for (int n = 0; n < 6; ++n)
        EXPECT_DOUBLE_EQ(expected[n], pPart->GetNodeAverageResult(n)) << n;

    // The state reaches its info through the database.
    EXPECT_EQ("State 1", rvk::String(m_pDatabase->GetState(0)->GetStateInfo()->GetName().AsWideChar()).toStdString());
}

// Tells reuse from reading by the call counts: a result or geometry is read again only if it is
// new, marked or forced.
TEST_F(DatabaseTest, LoadsIncrementallyAndRereadsWhatIsMarked)
{
    Open();
    WQStateSpec spec;
    spec.m_paScalarResultIDs = &m_aScalars;
    ASSERT_TRUE(m_pDatabase->AddState(1, spec, false, nullptr, nullptr));

    {
        DataModelLog log;
        RecordingProgress progress;
        ASSERT_TRUE(m_pDatabase->AddState(2, spec, false, &progress, nullptr));
        EXPECT_EQ(1, m_pFake->Calls("ReadFEMGeometry"));
        EXPECT_TRUE(log.contains("Geometry reused from another state. GeoID: 100"));
        // Both states point to one geometry object, not to equal copies.
        EXPECT_EQ(Model(1)->GetGeometry(), Model(2)->GetGeometry());
        // A kept geometry leaves 5..100 to the results, 23 each.
        EXPECT_EQ((std::vector<int>{5, 5, 28, 28, 51, 51, 74, 74, 97, 100}), progress.percents);
    }
    EXPECT_EQ(8, m_pFake->Calls("ReadScalarResult"));

    ASSERT_TRUE(m_pDatabase->AddState(1, spec, false, nullptr, nullptr));
    // Repeating the same request reads nothing: the count stays at 4 results for each of 2 states.
    EXPECT_EQ(8, m_pFake->Calls("ReadScalarResult"));
    EXPECT_EQ(1, m_pFake->Calls("ReadFEMGeometry"));

    // Only good until the reread below replaces the result, so the result is looked up afresh
    // afterwards.
    const WQDataScalarResult* pOld = Model(1)->GetScalarResultByID(WQResultID(7, -1));
    m_pDatabase->MarkResultForReload(WQFEM_RESULT_SCALAR, WQResultID(7, -1));
    EXPECT_TRUE(m_pDatabase->IsMarkedForReload(pOld));
    ASSERT_TRUE(m_pDatabase->AddState(1, spec, false, nullptr, nullptr));
    // One more read and not four, since the other three results carry no mark. The new result
    // replaces the old one, so the model still has four.
    EXPECT_EQ(9, m_pFake->Calls("ReadScalarResult"));
    EXPECT_FALSE(m_pDatabase->IsMarkedForReload(Model(1)->GetScalarResultByID(WQResultID(7, -1))));
    EXPECT_EQ(4, Model(1)->GetNumScalarResults());

    // Geometries: a mark, or the force flag, reads a new one; the other state keeps its own.
    m_pDatabase->MarkGeometriesForReload(10);
    ASSERT_TRUE(m_pDatabase->AddState(2, WQStateSpec(), false, nullptr, nullptr));
    EXPECT_EQ(2, m_pFake->Calls("ReadFEMGeometry"));
    EXPECT_NE(Model(1)->GetGeometry(), Model(2)->GetGeometry());
    const WQDataFEMGeometry* pKept = Model(1)->GetGeometry();
    ASSERT_TRUE(m_pDatabase->AddState(2, WQStateSpec(), true, nullptr, nullptr));
    EXPECT_EQ(3, m_pFake->Calls("ReadFEMGeometry"));
    EXPECT_EQ(pKept, Model(1)->GetGeometry());
    // After the rereads the two states hold different geometry objects with the same ID, so an ID
    // no longer identifies one geometry.
    EXPECT_FALSE(m_pDatabase->HasUniqueGeometryIDs());

    m_pDatabase->ClearReloadMarks();
    DataModelLog log;
    // Nobody outside the database holds a state, so both go. The log gives the index first and
    // then the ID: index 1 is the state with ID 2.
    ASSERT_TRUE(m_pDatabase->DeleteUnreferencedItems());
    EXPECT_TRUE(log.contains("State 1, ID: 2  deleted"));
    EXPECT_TRUE(log.contains("State 0, ID: 1  deleted"));
    EXPECT_EQ(0, m_pDatabase->GetNumStates());
}

TEST_F(DatabaseTest, KeepsWhatReferrersUse)
{
    Open();
    WQStateSpec spec;
    spec.m_paScalarResultIDs = &m_aScalars;
    ASSERT_TRUE(m_pDatabase->AddStates(WQIntArray::FromValues(1, 2), spec, false, nullptr));
    m_pDatabase->SetReferencedResults(1, IDs({WQResultID(8, -1)}), WQResultIDArray());
    m_pDatabase->SetReferencedResults(2, IDs({WQResultID(11, -1), WQResultID(8, -1)}), WQResultIDArray());
    WQResultIDArray aScalars, aVectors;
    m_pDatabase->GetReferencedResults(&aScalars, &aVectors);
    // Both registrations name result 8, and the combined list has it once.
    EXPECT_EQ(IDs({WQResultID(8, -1), WQResultID(11, -1)}), aScalars);

    WQDataState* pHeld = m_pDatabase->GetStateByID(2);
    // A reference from outside keeps a state. Naming its results is not enough, as the deletion of
    // state 1 shows although its result 8 is registered.
    pHeld->AddRef();
    DataModelLog log;
    ASSERT_TRUE(m_pDatabase->DeleteUnreferencedItems());
    EXPECT_TRUE(log.contains("State 1, ID 2:  2 results deleted"));
    EXPECT_TRUE(log.contains("State 0, ID: 1  deleted"));
    ASSERT_EQ(1, m_pDatabase->GetNumStates());
    // The kept state still loses results nobody registered: 7 and 9 go, 8 and 11 stay.
    EXPECT_EQ(2, Model(2)->GetNumScalarResults());
    EXPECT_NE(nullptr, Model(2)->GetScalarResultByID(WQResultID(11, -1)));
    m_pDatabase->RemoveReferencedResults(2);
    pHeld->Release();
}

TEST_F(DatabaseTest, ReportsErrors)
{
    Open();
    WQStateSpec spec;
    {
        DataModelLog log;
        // An unknown state is refused before anything is created, so the state count stays 0.
        EXPECT_FALSE(m_pDatabase->AddState(99, spec, false, nullptr, nullptr));
        EXPECT_TRUE(log.contains("ERROR: No state found or specified"));
        EXPECT_EQ(0, m_pDatabase->GetNumStates());
    }

    // One request that must fail, the list it goes into, and the text the log must contain.
    struct Case
    {
        WQResultID entry;
        bool bElement;
        const char* szError;
    };
    const Case cases[] = {
        {WQResultID(12, 2), false, "Section \"Top\" not available for result \"Stress\""},
        {WQResultID(12, 5), false, "Illegal result section specified: 5"},
        {WQResultID(7, 0), false, "Section 0 specified for results with no section information: \"Scalar 7\""},
        {WQResultID(99, -1), false, "Could not find meta data for scalar result with ID: 99"},
        {WQResultID(98, -1), true, "Could not find meta data for element result with ID: 98 in state ID: 1"},
    };
    for (const Case& c : cases)
    {
        // The specification stores only the address of the list, so the list has to live until
        // AddState returns.
        WQResultIDArray aEntries = IDs({c.entry});
        WQStateSpec failing;
        (c.bElement ? failing.m_paElementResultIDs : failing.m_paScalarResultIDs) = &aEntries;
        DataModelLog log;
        EXPECT_FALSE(m_pDatabase->AddState(1, failing, false, nullptr, nullptr)) << c.szError;
        EXPECT_TRUE(log.contains(c.szError)) << log.text();
    }
    // What was loaded before a failure stays.
    EXPECT_EQ(1, m_pDatabase->GetNumStates());
    // The same result 12 loads with section 1, so the failures above came from the section and not
    // from the result.
    WQResultIDArray aPassing = IDs({WQResultID(7, -1), WQResultID(12, 1)});
    spec.m_paScalarResultIDs = &aPassing;
    EXPECT_TRUE(m_pDatabase->AddState(1, spec, false, nullptr, nullptr));

    m_pFake->bFailScalarRead = true;
    {
        DataModelLog log;
        RecordingProgress progress;
        // Forced, because both results are already loaded and would otherwise not be read, leaving
        // nothing to fail.
        EXPECT_FALSE(m_pDatabase->AddState(1, spec, true, &progress, nullptr));
        EXPECT_TRUE(log.contains("Error getting scalar result"));
        EXPECT_EQ(0, WQProgress::GetRangeLevel(&progress));  // no range left pushed
    }

    // Undefined displaced positions are refused after the read; the previous result stays.
    WQIntArray aiDisplacements = WQIntArray::FromValues(20);
    WQStateSpec displacementSpec;
    displacementSpec.m_paiDisplacementIDs = &aiDisplacements;
    ASSERT_TRUE(m_pDatabase->AddState(1, displacementSpec, false, nullptr, nullptr));
    // The same pointer is expected after the failed reread, which shows that the old result is
    // swapped out only once the new one has been accepted.
    const WQDataDisplacements* pBefore = Model(1)->GetDisplacementsByID(20);
    m_pFake->bUndefinedDisplacement = true;
    DataModelLog log;
    EXPECT_FALSE(m_pDatabase->AddState(1, displacementSpec, true, nullptr, nullptr));
    EXPECT_TRUE(log.contains("Undefined displacement results are not allowed."));
    EXPECT_EQ(pBefore, Model(1)->GetDisplacementsByID(20));
    EXPECT_EQ(1, Model(1)->GetNumDisplacements());
}

TEST_F(DatabaseTest, SkipsWhatTheSourceDoesNotList)
{
    // Set before Open, because the factor is recorded there.
    m_pFake->fDisplacementScale = 1.0000001f;  // within the float tolerance of 1: not applied
    Open();
    EXPECT_EQ(DBL_MAX, m_pDatabase->GetDisplacementScaleFactor(20));

    // The source has no model 99. That is no error: the state is added without models, no geometry
    // is read and the progress jumps straight to 100.
    WQIntArray aiModels = WQIntArray::FromValues(99);
    WQStateSpec spec;
    spec.m_paiFEMModelIDs = &aiModels;
    spec.m_paScalarResultIDs = &m_aScalars;
    RecordingProgress progress;
    ASSERT_TRUE(m_pDatabase->AddState(2, spec, false, &progress, nullptr));
    EXPECT_EQ(std::vector<int>{100}, progress.percents);
    ASSERT_EQ(1, m_pDatabase->GetNumStates());
    EXPECT_EQ(0, m_pDatabase->GetState(0)->GetNumFEMModels());
    EXPECT_EQ(0, m_pFake->Calls("ReadFEMGeometry"));

    // Negative result ids and results limited to other models are skipped without a word.
    WQResultIDArray aSkipped = IDs({WQResultID(-1, -1)});
    // Limits result 8 to model 11, so it does not apply to the loaded model 10.
    m_pDatabase->GetMetaData()->GetScalarResultInfos()->GetByID(8)->GetFEMModelIDs()->Append(11);
    aSkipped.Append(WQResultID(8, -1));
    WQStateSpec skipping;
    skipping.m_paScalarResultIDs = &aSkipped;
    ASSERT_TRUE(m_pDatabase->AddState(2, skipping, false, nullptr, nullptr));
    EXPECT_EQ(0, m_pFake->Calls("ReadScalarResult"));
    EXPECT_EQ(0, Model(2)->GetNumScalarResults());
}

// A source without the needed reader is a programming error and leads to an assertion, not to an
// ordinary failed load.
TEST_F(DatabaseTest, AnUnsupportedReaderIsABrokenPrecondition)
{
    WQDatabase* pDatabase = new WQDatabase(new MetaDataOnlyInterface);
    pDatabase->AddRef();
    pDatabase->SetID(4);
    ASSERT_TRUE(pDatabase->Open(nullptr, nullptr));
    // Collects the assertion text, so the test can look at the failed expression and carry on.
    const std::string sText = failureText([&] { pDatabase->AddState(1, WQStateSpec(), false, nullptr, nullptr); });
    EXPECT_NE(std::string::npos, sText.find("Expression: 0\n")) << sText;
    // The state and its model were created before the read and stay.
    EXPECT_EQ(1, pDatabase->GetNumStates());
    pDatabase->Release();
}

// One request with all the other kinds of result, followed by rereading, the bounding box and the
// conversion of displacements to vectors.
TEST_F(DatabaseTest, LoadsEveryResultKindAndSets)
{
    m_pFake->fDisplacementScale = 3.0f;
    Open();
    WQResultIDArray aVectors = IDs({WQResultID(30, -1)});
    WQResultIDArray aTensors = IDs({WQResultID(40, -1)});
    WQResultIDArray aElements = IDs({WQResultID(70, -1)});
    WQIntArray aiDisplacements = WQIntArray::FromValues(20);
    WQIntArray aiTransformations = WQIntArray::FromValues(50);
    WQIntArray aiVisibility = WQIntArray::FromValues(60);
    // -1 is passed over without an error, so ReadSet is called once for the two entries.
    WQIntArray aiSets = WQIntArray::FromValues(5, -1);
    WQStateSpec spec;
    spec.m_paVectorResultIDs = &aVectors;
    spec.m_paTensorResultIDs = &aTensors;
    spec.m_paElementResultIDs = &aElements;
    spec.m_paiDisplacementIDs = &aiDisplacements;
    spec.m_paiTransformationIDs = &aiTransformations;
    spec.m_paiVisibilityIDs = &aiVisibility;
    spec.m_paiSetIDs = &aiSets;
    DataModelLog log;
    ASSERT_TRUE(m_pDatabase->AddState(1, spec, false, nullptr, nullptr));
    for (const char* szLine : {"Vector result Velocity", "Tensor result Strain", "Displacement result Displacement",
                               "Tranformation result Rigid", "Visibility result Visible", "Element result Beam forces",
                               "Set loaded from current interface. ID: 5", "Adding new sets"})
        EXPECT_TRUE(log.contains(szLine)) << szLine;

    WQDataFEMModel* pModel = Model(1);
    EXPECT_EQ(WQResultID(40, -1), pModel->GetTensorResult(0)->GetResultID());
    EXPECT_EQ(WQResultID(70, -1), pModel->GetElementResult(0)->GetResultID());
    EXPECT_EQ(60, pModel->GetVisibilityResult(0)->GetID());
    EXPECT_EQ(50, pModel->GetTransformations(0)->GetID());
    // The source's scale factor 3 was recorded at Open and applied to the loaded displacements.
    EXPECT_EQ(3.0, m_pDatabase->GetDisplacementScaleFactor(20));
    // The recorded factor 3 takes node 0 to z 3.
    EXPECT_EQ(WQVector(0, 0, 3), pModel->GetDisplacementsByID(20)->GetPart(0)->GetDisplacedNodes()->Get(0));
    EXPECT_EQ(WQResultID(30, -1), pModel->GetVectorResult(0)->GetResultID());
    EXPECT_EQ(6, pModel->GetVectorResult(0)->GetPart(0)->GetNumVectors());

    // Element, visibility and transformation results are re-read only when forced; marks reach
    // only the kinds that consult them.
    m_pDatabase->MarkTransformationsForReload(50);
    ASSERT_TRUE(m_pDatabase->AddState(1, spec, false, nullptr, nullptr));
    // The mark alone causes the second read, as the force flag is false. The element result and
    // the set have no mark and are not read again.
    EXPECT_EQ(2, m_pFake->Calls("ReadTransformations"));
    EXPECT_EQ(1, m_pFake->Calls("ReadElementResult"));
    EXPECT_EQ(1, m_pFake->Calls("ReadSet"));
    // Element results cannot be marked; asking for it asserts instead of being ignored.
    EXPECT_RVK_ASSERT(m_pDatabase->MarkResultForReload(WQFEM_RESULT_ELEMENT, WQResultID(70, -1)),
                      "Result type not handled!");

    WQBoundingBox box;
    // The box is taken from the displaced nodes: both corners have z 3, so the flat part has moved
    // as a whole.
    EXPECT_TRUE(m_pDatabase->GetBoundingBox(&box, 20, 50));
    EXPECT_EQ(WQVector(0, 0, 3), box.GetMin());
    EXPECT_EQ(WQVector(2, 1, 3), box.GetMax());

    // Displacements become a vector result, in the models and in the metadata.
    ASSERT_TRUE(m_pDatabase->CreateVectorResult(20, false, false));
    EXPECT_EQ(nullptr, pModel->GetDisplacementsByID(20));
    const WQDataVectorResult* pConverted = pModel->GetVectorResultByID(WQResultID(20, -1));
    ASSERT_NE(nullptr, pConverted);
    EXPECT_EQ(WQVector(0, 0, 3), pConverted->GetPart(0)->GetVector(5));
    EXPECT_EQ(WQFEM_RESULT_VECTOR, m_pDatabase->GetMetaData()->GetVectorResultInfos()->GetByID(20)->GetResultType());
    EXPECT_EQ(nullptr, m_pDatabase->GetMetaData()->GetDisplacementResultInfos()->GetByID(20));
    DataModelLog failing;
    // There are no displacements with ID 21 to convert, so this fails with a message and no
    // assertion.
    EXPECT_FALSE(m_pDatabase->CreateVectorResult(21, true, false));
    EXPECT_TRUE(failing.contains("Error creating vector result."));

    WQIntArray aiUnknown = WQIntArray::FromValues(6);
    EXPECT_FALSE(m_pDatabase->AddSets(&aiUnknown, nullptr));
    EXPECT_TRUE(failing.contains("Illegal set ID specified"));
}

TEST_F(DatabaseTest, StatesInMetadataOrderAndGeometryLookups)
{
    // One geometry ID for each of three states: states 1, 2 and 3 get 0, 1 and 3. The gap at 2 is
    // what GetUnusedGeometryID has to find.
    m_pFake->stateGeometryIDs = {0, 1, 3};
    Open();
    ASSERT_TRUE(m_pDatabase->AddStates(WQIntArray::FromValues(3, 1, 2), WQStateSpec(), false, nullptr));
    ASSERT_EQ(3, m_pDatabase->GetNumStates());
    // State 3 is requested first and takes index 0; an index is not a state ID.
    EXPECT_EQ(3, m_pDatabase->GetState(0)->GetID());
    EXPECT_EQ(2, m_pDatabase->GetUnusedGeometryID());
    EXPECT_TRUE(m_pDatabase->HasUniqueGeometryIDs());
    EXPECT_EQ(3, m_pDatabase->GetFEMGeometry(3)->GetID());

    WQDataFEMGeometryPtrArray apGeometries;
    WQIntArray aiNone;
    // The empty list does not narrow the search, so all three geometries are returned.
    m_pDatabase->GetFEMGeometries(&apGeometries, &aiNone, nullptr);
    EXPECT_EQ(3, apGeometries.GetSize());
    WQDataFEMModelPtrArray apModels;
    m_pDatabase->GetFEMModels(-1, &apModels, &aiNone, nullptr);
    EXPECT_EQ(0, apModels.GetSize());
    // Geometry 1 is used by state 2 alone, so exactly its model is found.
    m_pDatabase->GetFEMModels(1, &apModels, nullptr, nullptr);
    ASSERT_EQ(1, apModels.GetSize());
    EXPECT_EQ(m_pDatabase->GetFEMModel(2, 10), apModels.GetAt(0));

    WQDataState* pState = nullptr;
    EXPECT_EQ(1, m_pDatabase->GetMaxNumParts(nullptr, nullptr, &pState));
    // No state has more than one part, and the one at index 0 is reported.
    EXPECT_EQ(m_pDatabase->GetState(0), pState);
    const WQPartRef key = m_pDatabase->GetPartKey(0, nullptr, nullptr);
    EXPECT_EQ(WQPartRef(3, 10, 3, 1), key);
    // Indices within the part are turned into the source's own numbers: element 1 is 1201 and node
    // 4 is 104.
    EXPECT_EQ(1201, m_pDatabase->GetItemID(WQ_ITEM_ELEMENT, WQPartItem(key, 1, 255)));
    EXPECT_EQ(104, m_pDatabase->GetItemID(WQ_ITEM_NODE, WQPartItem(key, 4, 255)));
    // Node 40 lies beyond the part and a part is not a kind of item that has such a number, so
    // both give -1 without an assertion.
    EXPECT_EQ(-1, m_pDatabase->GetItemID(WQ_ITEM_NODE, WQPartItem(key, 40, 255)));
    EXPECT_EQ(-1, m_pDatabase->GetItemID(WQ_ITEM_PART, WQPartItem(key, 0, 255)));
}

//==================================================================================================
// Reloading
//==================================================================================================

TEST_F(DatabaseTest, ReloadKeepsStatesOnlyWhileTheSourceMatches)
{
    // Loaded states survive a reload only if the new metadata still fits them. Otherwise they are
    // dropped, and the reload itself still succeeds.
    Open();
    ASSERT_TRUE(m_pDatabase->AddStates(WQIntArray::FromValues(1, 2), WQStateSpec(), false, nullptr));

    // Only tensor results changed, and the states were renumbered: kept, ids from the names.
    m_pFake->bExtraTensorInfo = true;
    m_pFake->iStateIDOffset = 10;
    ASSERT_TRUE(m_pDatabase->Reload(nullptr, nullptr));
    ASSERT_EQ(2, m_pDatabase->GetNumStates());
    // The renumbered states are recognised by name and take over the new IDs, 1 + 10 and 2 + 10.
    EXPECT_EQ(11, m_pDatabase->GetState(0)->GetID());
    EXPECT_EQ(12, m_pDatabase->GetState(1)->GetID());

    // Different parts make the loaded geometry useless, so both states are dropped.
    m_pFake->partIDs = {1, 2};
    ASSERT_TRUE(m_pDatabase->Reload(nullptr, nullptr));
    EXPECT_EQ(0, m_pDatabase->GetNumStates());

    // Loads a state again, under its new ID, so that the failing reload has something to clear.
    ASSERT_TRUE(m_pDatabase->AddState(11, WQStateSpec(), false, nullptr, nullptr));
    m_pFake->bSourceExists = false;
    DataModelLog log;
    EXPECT_FALSE(m_pDatabase->Reload(nullptr, nullptr));
    EXPECT_TRUE(log.contains("Error reloading database, file not found."));
    // A missing source leaves the database empty: the states go, and so does the metadata read
    // earlier.
    EXPECT_EQ(0, m_pDatabase->GetNumStates());
    EXPECT_EQ(0, m_pDatabase->GetMetaData()->GetStateInfos()->GetSize());
}

//==================================================================================================
// What outlives the database
//==================================================================================================

TEST_F(DatabaseTest, SetsAndStatesOutliveTheirDatabase)
{
    Open();
    WQIntArray aiSets = WQIntArray::FromValues(5);
    ASSERT_TRUE(m_pDatabase->AddSets(&aiSets, nullptr));
    ASSERT_TRUE(m_pDatabase->AddState(1, WQStateSpec(), false, nullptr, nullptr));
    WQDataSet* pSet = m_pDatabase->GetSetManager()->GetSetByID(5);
    ASSERT_NE(nullptr, pSet);
    // The test's own references let the set and the state live on when the database lets go of
    // them.
    pSet->AddRef();
    WQDataState* pState = m_pDatabase->GetState(0);
    pState->AddRef();
    // The names are not stored in the set but looked up through its parent, which is why they are
    // empty further down.
    EXPECT_EQ("Set five", rvk::String(pSet->GetName().AsWideChar()).toStdString());
    EXPECT_EQ("second", rvk::String(pSet->GetSecondName().AsWideChar()).toStdString());

    m_pDatabase->Release();
    // Keeps TearDown from releasing the database a second time.
    m_pDatabase = nullptr;

    EXPECT_EQ(nullptr, pSet->GetParent());
    EXPECT_TRUE(pSet->GetName().IsEmpty());
    EXPECT_TRUE(pSet->GetSecondName().IsEmpty());
    // Items and models belong to the objects themselves and remain usable; only what is reached
    // through the database is lost. A set then answers with an empty name, while a state asserts
    // when asked for its info.
    EXPECT_EQ(1, pSet->GetNumItems());
    EXPECT_EQ(nullptr, pState->GetParent());
    EXPECT_RVK_ASSERT(pState->GetStateInfo(), "m_pParent");
    EXPECT_EQ(1, pState->GetNumFEMModels());
    pSet->Release();
    pState->Release();
}
