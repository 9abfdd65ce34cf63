// Loads one state of a structured model of n x n x n hexahedra (default n = 100, a million
// elements) into a WQDatabase through a fake data interface: the geometry, a per-element scalar
// that the database averages to the nodes, and a node vector. In the same run it times one plain
// loop over the connectivity that adds each element's value into its nodes, and prints both
// times, their ratio and the peak resident memory against the bytes of the model's arrays.
//
// Two ways of serving the data, each run in its own process (so that each has its own peak):
//   handover: the interface builds its arrays before the load and hands them to the database's
//             objects, as a reader of an already decoded source would; AddState is then the
//             database's own work (result ranges, node averaging, bookkeeping).
//   generate: the interface generates the arrays inside its readers, into fresh memory; AddState
//             then also holds the generation and the first touch of every page.
//
//   bench_data_addstate [handover|generate] [n] [repetitions]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"

#include "WQODataFEMGeometry.h"
#include "WQODataFEMModel.h"
#include "WQODataInterface.h"
#include "WQODataMetaData.h"
#include "WQODataQuerySpecs.h"
#include "WQODataResults.h"
#include "WQODatabase.h"
#include "WQOFEMElements.h"
#include "WQOGeometry.h"

namespace {

using bench::Clock;
using bench::PeakMiB;
using bench::Seconds;

// Serves a structured block of hexahedra. Either way no second copy of the model exists: prepared
// arrays are handed over, generated ones are written straight into the database's objects.
class GeneratingInterface : public WQDataInterface
{
public:
    // In handover mode the arrays are built here, before main starts its clock, so the readers
    // later only pass pointers on. In generate mode the four pointers stay null, and that null is
    // what makes the readers build the arrays themselves.
    GeneratingInterface(int n, bool bHandOver) : WQDataInterface(1), m_n(n), m_bHandOver(bHandOver)
    {
        if (m_bHandOver)
        {
            m_paNodes = NewNodes();
            m_pElements = NewElements();
            m_pafValues = NewValues();
            m_paVectors = NewVectors();
        }
    }
    // Frees what was not handed over. The readers set a pointer to null when they give its array
    // away, so an array that now belongs to the database is not deleted a second time here. The
    // elements are reference counted and are therefore released, not deleted.
    ~GeneratingInterface() override
    {
        delete m_paNodes;
        WQRefCountClass::Release(m_pElements);
        delete m_pafValues;
        delete m_paVectors;
    }

    // Summed over the three readers. main reads it after AddState and subtracts it from the total
    // to get the database's own share.
    double dReaderSeconds = 0.0;

    WQDataInterfaceInfo GetInfo() const override { return WQDataInterfaceInfo(); }
    bool CanHandle(const WQStringArray&) const override { return true; }
    // The new interface gets the same size and mode, so in handover mode it builds a complete set
    // of arrays of its own.
    WQDataInterface* CreateInterface() const override { return new GeneratingInterface(m_n, m_bHandOver); }
    bool Open(const WQStringArray&, WQProgress*, WQError*) override { return SetOpen(); }

    // Announces state 1 with model 10 on geometry 1, scalar result 1 and vector result 2. main
    // asks for exactly these IDs in AddState, GetFEMModel and the two result lists, so a change
    // here has to be made there as well.
    bool ReadMetaData(WQDatabaseMetaData* pMetaData, WQProgress*, WQError*) override
    {
        WQDataFEMModelInfo* pModel = new WQDataFEMModelInfo;
        pModel->SetID(10);
        pModel->SetEnabled(true);
        pMetaData->GetFEMModelInfos()->Add(pModel);
        WQDataStateInfo* pState = new WQDataStateInfo;
        pState->SetID(1);
        pState->SetFEMModelIDs(WQIntArray::FromValues(10));
        pState->SetFEMGeometryIDs(WQIntArray::FromValues(1));
        pMetaData->GetStateInfos()->Add(pState);
        // ID 1 is added to the scalar results and ID 2 to the vector results.
        for (int iID : {1, 2})
        {
            WQDataResultInfo* pInfo = new WQDataResultInfo;
            pInfo->SetID(iID);
            (iID == 1 ? pMetaData->GetScalarResultInfos() : pMetaData->GetVectorResultInfos())->Add(pInfo);
        }
        return true;
    }

    bool ReadFEMGeometry(const WQFEMGeometrySpec& spec, WQDataFEMGeometry* pGeometry, WQProgress*, WQError*) override
    {
        const Clock::time_point tStart = Clock::now();
        WQDataFEMPart* pPart = new WQDataFEMPart;
        pPart->SetID(1);
        pPart->SetNodes(new WQNodes(Take(&m_paNodes, &GeneratingInterface::NewNodes), nullptr, nullptr));
        // Whether prepared or new, the elements arrive with the one reference NewElements took.
        // Setting the member to null passes that reference to this method, so the destructor does
        // not release it again.
        WQDataFEMElements* pElements = m_pElements ? m_pElements : NewElements();
        m_pElements = nullptr;
        pPart->SetElements(pElements);
        // Gives up the reference from NewElements, once the part has been given the elements.
        // Releasing before SetElements could destroy them.
        WQRefCountClass::Release(pElements);
        pGeometry->SetID(spec.GetGeometryID());
        pGeometry->AddPart(pPart);
        dReaderSeconds += Seconds(tStart);
        return true;
    }

    bool ReadScalarResult(const WQFEMResultSpec&, WQDataScalarResult* pResult, WQProgress*, WQError*) override
    {
        const Clock::time_point tStart = Clock::now();
        WQDataPartScalarResult* pPart = new WQDataPartScalarResult;
        // The array holds one value per element, n * n * n in all, and this mapping says so. It is
        // the reason the database has averages to compute, whose number main checks after the
        // load.
        pPart->SetResultMapping(WQFEM_RESMAPPING_ELEMENTS);
        pPart->SetResults(Take(&m_pafValues, &GeneratingInterface::NewValues));
        pResult->AddPart(pPart);
        dReaderSeconds += Seconds(tStart);
        return true;
    }

    bool ReadVectorResult(const WQFEMResultSpec&, WQDataVectorResult* pResult, WQProgress*, WQError*) override
    {
        const Clock::time_point tStart = Clock::now();
        WQDataPartVectorResult* pPart = new WQDataPartVectorResult;
        // One vector per node, (n + 1)^3 in all, so unlike the scalar no element mapping is set.
        pPart->SetVectors(Take(&m_paVectors, &GeneratingInterface::NewVectors));
        pResult->AddPart(pPart);
        dReaderSeconds += Seconds(tStart);
        return true;
    }

private:
    // The prepared array, handed over once, or a newly generated one.
    template <class T>
    T* Take(T** ppPrepared, T* (GeneratingInterface::*generate)() const)
    {
        // The pointer is cleared as it is read, so a prepared array leaves this object only once.
        // A second call finds null and generates a new array instead of sharing one that already
        // has an owner.
        T* p = *ppPrepared;
        *ppPrepared = nullptr;
        return p ? p : (this->*generate)();
    }

    // Numbers the nodes with i running fastest, then j, then k. With n = 2 there are m = 3 nodes
    // per side, and the node at (1, 2, 1) has index (1 * 3 + 2) * 3 + 1 = 16. NewElements computes
    // its corners with the same formula, so both must change together.
    WQVectorArray* NewNodes() const
    {
        const int m = m_n + 1;
        WQVectorArray* paNodes = new WQVectorArray;
        // The loop below writes by index through GetPtr and never calls Add, so the array needs
        // its full length from the start.
        paNodes->Allocate(m * m * m, -1, true);
        WQVector* pNodes = paNodes->GetPtr();
        for (int k = 0; k < m; ++k)
            for (int j = 0; j < m; ++j)
                for (int i = 0; i < m; ++i)
                    pNodes[(k * m + j) * m + i] = WQVector(i, j, k);
        return paNodes;
    }

    // Referenced once.
    WQDataFEMElements* NewElements() const
    {
        const int n = m_n, m = m_n + 1;
        WQDataFEMElements* pElements = new WQDataFEMElements;
        pElements->AddRef();
        const int iNumElements = n * n * n;
        // Eight connectivity entries per hexahedron, reserved in one step because the count is
        // known.
        pElements->Allocate(iNumElements, 8 * iNumElements, false, false, false, 0, true);
        pElements->SetCommonElementType(WQFEM_HEXAHEDRONS);
        int e = 0;
        for (int k = 0; k < n; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i, ++e)
                {
                    // Node index of the cell's lowest corner; adding 1, m or m * m steps to the
                    // next node along x, y or z. With n = 2 the cell (1, 0, 1) has b = 10 and the
                    // nodes 10, 11, 14, 13, 19, 20, 23, 22.
                    const int b = (k * m + j) * m + i;
                    // Goes around the lower face and then around the upper face in the same sense,
                    // so that entry c + 4 lies directly above entry c. Another order would
                    // describe a twisted cell.
                    const int aiNodes[8] = {b, b + 1, b + m + 1, b + m, b + m * m, b + m * m + 1, b + m * m + m + 1,
                                            b + m * m + m};
                    // Element e occupies the entries 8 * e to 8 * e + 7. The plain loop in main
                    // finds each element's nodes through these starts.
                    pElements->SetElementStartNode(e, 8 * e);
                    pElements->SetElementNodes(e, 8, aiNodes);
                }
        return pElements;
    }

    WQRealArray* NewValues() const
    {
        const int iNumElements = m_n * m_n * m_n;
        WQRealArray* pafValues = new WQRealArray;
        pafValues->Allocate(iNumElements, -1, true);
        double* pValues = pafValues->GetPtr();
        // Gives a smooth value between -1 and 1 that differs from element to element; one period
        // spans about 62,832 elements.
        for (int e = 0; e < iNumElements; ++e)
            pValues[e] = std::sin(e * 1e-4);
        return pafValues;
    }

    WQVectorArray* NewVectors() const
    {
        const int m = m_n + 1;
        WQVectorArray* paVectors = new WQVectorArray;
        paVectors->Allocate(m * m * m, -1, true);
        WQVector* pVectors = paVectors->GetPtr();
        // Only x varies with the node index, so the range of the vectors grows with the model
        // while y and z stay constant.
        for (int i = 0; i < m * m * m; ++i)
            pVectors[i] = WQVector(1e-3 * i, 0.5, -0.25);
        return paVectors;
    }

    int m_n;
    bool m_bHandOver;
    // A pointer that is not null marks an array this object still owns. All four are null in
    // generate mode, and each becomes null once its reader has run.
    WQVectorArray* m_paNodes = nullptr;
    WQDataFEMElements* m_pElements = nullptr;
    WQRealArray* m_pafValues = nullptr;
    WQVectorArray* m_paVectors = nullptr;
};

// Takes the vector by value, so the caller's order is kept. An even count yields the upper of the
// two middle values, for example the third smallest of four. The vector must not be empty, which
// the check of the repetitions in main ensures.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_data_addstate [handover|generate] [n] [repetitions]\n"))
        return 0;
    const std::string sMode = argc > 1 ? argv[1] : "handover";
    const int n = argc > 2 ? std::atoi(argv[2]) : 100;
    const int iRepetitions = argc > 3 ? std::atoi(argv[3]) : 3;
    // atoi returns 0 for text that is not a number, so such an argument ends here as well.
    if ((sMode != "handover" && sMode != "generate") || n < 1 || iRepetitions < 1)
    {
        std::fprintf(stderr, "usage: bench_data_addstate [handover|generate] [n] [repetitions]\n");
        return 2;
    }
    const bool bHandOver = sMode == "handover";
    // Taken before a model exists. The peak of a process never falls, so this is the part of the
    // final figure that loading did not cause.
    const double dBaselineMiB = PeakMiB();

    WQResultIDArray aScalars, aVectors;
    aScalars.Append(WQResultID(1, -1));
    aVectors.Append(WQResultID(2, -1));
    WQStateSpec spec;
    // The spec holds only pointers to the two lists, so they have to live as long as it is used.
    spec.m_paScalarResultIDs = &aScalars;
    spec.m_paVectorResultIDs = &aVectors;

    std::vector<double> addState, readers, loop;
    double dModelMiB = 0.0;
    double dCheck = 0.0;
    for (int r = 0; r < iRepetitions; ++r)
    {
        // Each repetition needs a new interface, because prepared arrays can be handed over only
        // once. Construction and Open stay outside the timed section.
        GeneratingInterface* pInterface = new GeneratingInterface(n, bHandOver);
        WQDatabase* pDatabase = new WQDatabase(pInterface);
        pDatabase->AddRef();
        pDatabase->SetID(1);
        if (!pDatabase->Open(nullptr, nullptr))
            return 1;

        const Clock::time_point tStart = Clock::now();
        if (!pDatabase->AddState(1, spec, false, nullptr, nullptr))
            return 1;
        addState.push_back(Seconds(tStart));
        // Read while the database is still held, since the interface was passed to it and main
        // does not delete it itself.
        readers.push_back(pInterface->dReaderSeconds);

        const WQDataFEMModel* pModel = pDatabase->GetFEMModel(1, 10);
        const WQDataFEMPart* pPart = pModel->GetGeometry()->GetPart(0);
        const WQDataFEMElements* pElements = pPart->GetElements();
        const WQDataPartScalarResult* pScalar = pModel->GetScalarResult(0)->GetPart(0);
        const WQDataPartVectorResult* pVector = pModel->GetVectorResult(0)->GetPart(0);
        // Without one average per node the timed call would have skipped the averaging, and the
        // ratio to the plain loop would mean nothing.
        if (pScalar->GetNumNodeAverageResults() != pPart->GetNumNodes())
            return 1;

        // The plain loop over the same connectivity.
        const int iNumElements = pElements->GetNumElements();
        const int iNumConnects = pElements->GetNumConnects();
        const int* piConnects = pElements->GetConnects().GetPtr();
        const int* piStarts = pElements->GetStartNodes().GetPtr();
        const double* pValues = pScalar->GetResults()->GetPtr();
        // Allocated and zeroed before the clock starts, so the loop's time does not include the
        // first touch of these pages.
        std::vector<double> sums(static_cast<size_t>(pPart->GetNumNodes()), 0.0);
        const Clock::time_point tLoop = Clock::now();
        for (int e = 0; e < iNumElements; ++e)
        {
            const double v = pValues[e];
            // An element ends where the next one starts; the last has no successor and ends at the
            // total count. With n = 2 element 7 runs from 56 to 64.
            const int iEnd = e + 1 < iNumElements ? piStarts[e + 1] : iNumConnects;
            for (int p = piStarts[e]; p < iEnd; ++p)
                sums[static_cast<size_t>(piConnects[p])] += v;
        }
        loop.push_back(Seconds(tLoop));
        // Uses a result of the loop, and the sum is printed at the end, so the compiler cannot
        // drop the loop as dead code.
        dCheck += sums[sums.size() / 2];

        // Counts 4 bytes per int, 8 per double and 24 per vector of three doubles, based on
        // allocated and not on used entries. The node averages made by the database are included.
        // Without spare room this comes to about 97 MiB for n = 100.
        const double dBytes = 4.0 * (pElements->GetConnects().GetNumAllocated() +
                                     pElements->GetStartNodes().GetNumAllocated()) +
                              24.0 * pPart->GetNodes()->GetNodeArray()->GetNumAllocated() +
                              8.0 * (pScalar->GetResults()->GetNumAllocated() +
                                     pScalar->GetNodeAverageResults()->GetNumAllocated()) +
                              24.0 * pVector->GetVectors()->GetNumAllocated();
        dModelMiB = dBytes / (1024.0 * 1024.0);
        // Drops main's reference before the next repetition builds its model; holding on to it
        // would keep two models in memory and raise the peak.
        pDatabase->Release();
    }

    const double dPeakMiB = PeakMiB();
    const double dAddState = Median(addState);
    const double dLoop = Median(loop);
    std::printf("mode: %s, hexahedra: %d, nodes: %d, repetitions: %d (medians)\n", sMode.c_str(), n * n * n,
                (n + 1) * (n + 1) * (n + 1), iRepetitions);
    // The database's share is the difference of two medians, which need not come from the same
    // repetition.
    std::printf("AddState:                 %8.4f s (in the interface's readers: %.4f s, database: %.4f s)\n",
                dAddState, Median(readers), dAddState - Median(readers));
    std::printf("plain connectivity loop:  %8.4f s\n", dLoop);
    std::printf("ratio AddState / loop:    %8.2f (goal <= 3)\n", dAddState / dLoop);
    std::printf("ratio database / loop:    %8.2f\n", (dAddState - Median(readers)) / dLoop);
    std::printf("model arrays:             %8.1f MiB\n", dModelMiB);
    std::printf("peak resident:            %8.1f MiB (%.1f MiB before loading)\n", dPeakMiB, dBaselineMiB);
    std::printf("ratio peak / model:       %8.2f (goal <= 1.5); above the start: %.2f\n", dPeakMiB / dModelMiB,
                (dPeakMiB - dBaselineMiB) / dModelMiB);
    std::printf("(check %g)\n", dCheck);
    return 0;
}
