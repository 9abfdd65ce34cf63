// How the cost of what a result file lists grows with its length: a close that enters N cases,
// the open that reads them back, the listing of M user text files (their count, every name
// and every content) in a file opened for reading, the listing of the textures of N cases with one
// texture each, and a state info block of S states built through the API and listed after it is
// read (every id, name and index). Each runs at its size and at four times it, and
// the ratio of the two times is printed: about 4 where the cost grows linearly, 16 where it grows
// with the square. Each figure is the least of a few runs.
//
//   bench_wqfx_listing [--password] [directory] [cases, default 1000] [user texts, default 750]
//                      [states, default 5000]
//
// With --password every file is encrypted (AES-256).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Case.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "GeometryBlock.h"
#include "NodeBlock.h"
#include "StateInfoBlock.h"
#include "tovImage.h"
#include "WQFxComponent.h"
#include "tovCoreComponent.h"
#include "tovStr.h"

using namespace tov;
using namespace tov::wqfx;

namespace {

// The password of the files written and read; empty for plain ones.
Str s_password;

FileSettings settings()
{
    FileSettings result;
    result.password = s_password;
    return result;
}

struct Times
{
    double dClose = -1;
    double dOpen = -1;
};

// A file of cases only: each case names database 0, which need not exist.
Times timeCases(const std::string& sPath, int iCases)
{
    Times times;
    {
        PtrRef<File> file(new File);
        if (!file->create(Str(sPath.c_str()), settings())) return times;
        for (int i = 0; i < iCases; ++i)
        {
            PtrRef<Case> view(new Case(file.get(), Str(("View " + std::to_string(i)).c_str()), i, 0));
            view->setDescription(Str("A view of the model."));
        }
        const bench::Clock::time_point tClose = bench::Clock::now();
        if (!file->close()) return times;
        times.dClose = bench::Seconds(tClose);
    }
    PtrRef<File> file(new File);
    const bench::Clock::time_point tOpen = bench::Clock::now();
    if (!file->open(Str(sPath.c_str()), s_password) || file->fileCaseCount() != static_cast<size_t>(iCases)) return times;
    times.dOpen = bench::Seconds(tOpen);
    file->close();
    return times;
}

// The least of a few runs: the machine may be shared.
Times bestOf(int iRuns, const std::string& sPath, int iCases)
{
    Times best = timeCases(sPath, iCases);
    for (int i = 1; i < iRuns; ++i)
    {
        const Times run = timeCases(sPath, iCases);
        if (run.dClose < 0 || run.dOpen < 0) return run;
        if (run.dClose < best.dClose) best.dClose = run.dClose;
        if (run.dOpen < best.dOpen) best.dOpen = run.dOpen;
    }
    return best;
}

// The seconds that listing every user text of a file holding iTexts of them takes, the least of
// a few listings.
double timeUserTexts(const std::string& sPath, int iTexts)
{
    {
        PtrRef<File> file(new File);
        if (!file->create(Str(sPath.c_str()), settings())) return -1;
        for (int i = 0; i < iTexts; ++i)
            if (!file->addUserTextFile(Str(("note" + std::to_string(i)).c_str()), Str("Some text of the user.")))
                return -1;
        if (!file->close()) return -1;
    }
    double dBest = -1;
    for (int iRun = 0; iRun < 5; ++iRun)
    {
        // Each listing in a session of its own: the list is kept for the session.
        PtrRef<File> file(new File);
        if (!file->open(Str(sPath.c_str()), s_password)) return -1;
        const bench::Clock::time_point tStart = bench::Clock::now();
        size_t uiBytes = 0;
        const size_t uiCount = file->userTextFileCount();
        for (size_t i = 0; i < file->userTextFileCount(); ++i) uiBytes += file->userTextFileName(i).size();
        for (size_t i = 0; i < file->userTextFileCount(); ++i) uiBytes += file->userTextFileContent(i).size();
        const double dSeconds = bench::Seconds(tStart);
        file->close();
        if (uiCount != static_cast<size_t>(iTexts) || uiBytes == 0) return -1;
        if (dBest < 0 || dSeconds < dBest) dBest = dSeconds;
    }
    return dBest;
}

// The seconds that listing every texture of a file of iCases cases (one texture each) takes, in a
// session of its own.
double timeTextures(const std::string& sPath, int iCases)
{
    {
        PtrRef<File> file(new File);
        if (!file->create(Str(sPath.c_str()), settings())) return -1;
        PtrRef<Image> image(new Image());
        const unsigned char rgb[3] = {1, 2, 3};
        image->setFromRgb(rgb, 1, 1);
        for (int i = 0; i < iCases; ++i)
        {
            PtrRef<Case> view(new Case(file.get(), Str(("View " + std::to_string(i)).c_str()), i, 0));
            if (!view->addImage(Str("texture"), image.get())) return -1;
        }
        if (!file->close()) return -1;
    }
    // The least of a few listings, each in a session of its own: the first run of a size also
    // pays for the heap's first touch of its pages, which doubles its time once it outgrows what
    // the earlier steps left, and made a linear listing look quadratic.
    double dBest = -1;
    for (int iRun = 0; iRun < 3; ++iRun)
    {
        PtrRef<File> file(new File);
        if (!file->open(Str(sPath.c_str()), s_password)) return -1;
        const bench::Clock::time_point tStart = bench::Clock::now();
        size_t uiNames = 0;
        for (size_t c = 0; c < file->fileCaseCount(); ++c)
        {
            const Case* view = file->fileCase(c);
            for (size_t i = 0; i < view->imageCount(); ++i) uiNames += view->imageName(i).size() > 0 ? 1 : 0;
        }
        const double dSeconds = bench::Seconds(tStart);
        file->close();
        if (uiNames != static_cast<size_t>(iCases)) return -1;
        if (dBest < 0 || dSeconds < dBest) dBest = dSeconds;
    }
    return dBest;
}

struct StateTimes
{
    double dBuild = -1;
    double dList = -1;
};

// Builds a state info block of iStates states through the API (timed), writes it, and lists it
// from the file read back (timed): every id, name and the index of every id.
StateTimes timeStates(const std::string& sPath, int iStates)
{
    StateTimes times;
    {
        PtrRef<File> file(new File);
        if (!file->create(Str(sPath.c_str()), settings())) return times;
        PtrRef<Database> database(new Database(file.get(), Str("States"), 1));
        // The least a database is finished with: one hexahedron and a geometry over it.
        PtrRef<NodeBlock> nodes(new NodeBlock(1, false));
        std::vector<float> corners;
        for (int i = 0; i < 8; ++i) corners.insert(corners.end(), {float(i & 1), float((i >> 1) & 1), float(i >> 2)});
        nodes->setNodes(corners);
        PtrRef<ElementBlock> part(new ElementBlock(2, false, false));
        part->setNodeBlockId(1);
        PtrRef<GeometryBlock> geometry(new GeometryBlock(1));
        geometry->setElementBlocks(0, {2}, {});
        if (!part->addElements(ElementBlock::HEXAHEDRONS, {0, 1, 3, 2, 4, 5, 7, 6}) ||
            !database->writeBlock(nodes.get()) || !database->writeBlock(part.get()) ||
            !database->writeBlock(geometry.get()))
            return times;
        // The least of a few builds, for the same reason as the texture listing's.
        double dBuild = -1;
        PtrRef<StateInfoBlock> states;
        for (int iRun = 0; iRun < 3; ++iRun)
        {
            states = nullptr;
            const bench::Clock::time_point tBuild = bench::Clock::now();
            states = new StateInfoBlock();
            for (int s = 1; s <= iStates; ++s)
                if (!states->addStateInfo(s, Str(), 0.1f * s, StateInfoBlock::TIME)) return times;
            const double dSeconds = bench::Seconds(tBuild);
            if (dBuild < 0 || dSeconds < dBuild) dBuild = dSeconds;
        }
        if (!database->writeBlock(states.get()) || !file->close()) return times;
        times.dBuild = dBuild;
    }
    PtrRef<File> file(new File);
    if (!file->open(Str(sPath.c_str()), s_password) || file->databaseCount() != 1) return times;
    PtrRef<Block> block = file->database(0)->blockByIndex(Block::STATE_INFO, 0);
    const StateInfoBlock* states = dynamic_cast<const StateInfoBlock*>(block.get());
    if (!states) return times;
    const bench::Clock::time_point tList = bench::Clock::now();
    size_t uiFound = 0;
    for (size_t i = 0; i < states->stateCount(); ++i)
    {
        const int id = states->stateId(i);
        uiFound += states->stateName(i).size() > 0 && states->stateIndex(id) == i ? 1 : 0;
    }
    const double dList = bench::Seconds(tList);
    file->close();
    if (uiFound == static_cast<size_t>(iStates)) times.dList = dList;
    return times;
}

double ratio(double dLarge, double dSmall)
{
    return dSmall > 0 ? dLarge / dSmall : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_wqfx_listing [--password] [directory] [cases] [user texts] [states]\n"))
        return 0;
    int iArg = 1;
    if (iArg < argc && std::string(argv[iArg]) == "--password")
    {
        s_password = Str("bench password");
        ++iArg;
    }
    const std::string sDir = iArg < argc ? argv[iArg] : ".";
    const int iCases = iArg + 1 < argc ? std::atoi(argv[iArg + 1]) : 1000;
    const int iTexts = iArg + 2 < argc ? std::atoi(argv[iArg + 2]) : 750;
    const int iStates = iArg + 3 < argc ? std::atoi(argv[iArg + 3]) : 5000;
    if (iCases <= 0 || iTexts <= 0 || iStates <= 0)
    {
        std::fprintf(stderr, "usage: bench_wqfx_listing [--password] [directory] [cases] [user texts] [states]\n");
        return 2;
    }
    PtrRef<Instance> instance = CoreComponent::initialize();
    if (!WQFxComponent::initialize(instance.get()))
    {
        std::fprintf(stderr, "bench_wqfx_listing: the component did not start\n");
        return 1;
    }

    // Named by the process, so that runs sharing a folder (the plain and the encrypted) never meet.
    const std::string sRun = std::to_string(::getpid());
    const std::string sCases = sDir + "/bench_listing_cases-" + sRun + ".wqfx";
    const std::string sTexts = sDir + "/bench_listing_texts-" + sRun + ".wqfx";
    const Times small = bestOf(3, sCases, iCases);
    const Times large = bestOf(3, sCases, 4 * iCases);
    const double dTextsSmall = timeUserTexts(sTexts, iTexts);
    const double dTextsLarge = timeUserTexts(sTexts, 4 * iTexts);
    const double dTexturesSmall = timeTextures(sCases, iCases);
    const double dTexturesLarge = timeTextures(sCases, 4 * iCases);
    const StateTimes statesSmall = timeStates(sTexts, iStates);
    const StateTimes statesLarge = timeStates(sTexts, 4 * iStates);
    std::remove(sCases.c_str());
    std::remove(sTexts.c_str());

    std::printf("close entering %d cases: %.3f s, %d cases: %.3f s, ratio %.1f\n", iCases, small.dClose, 4 * iCases,
                large.dClose, ratio(large.dClose, small.dClose));
    std::printf("open reading %d cases: %.3f s, %d cases: %.3f s, ratio %.1f\n", iCases, small.dOpen, 4 * iCases,
                large.dOpen, ratio(large.dOpen, small.dOpen));
    std::printf("listing %d user texts: %.3f s, %d user texts: %.3f s, ratio %.1f\n", iTexts, dTextsSmall,
                4 * iTexts, dTextsLarge, ratio(dTextsLarge, dTextsSmall));

    std::printf("listing the textures of %d cases: %.3f s, %d cases: %.3f s, ratio %.1f\n", iCases, dTexturesSmall,
                4 * iCases, dTexturesLarge, ratio(dTexturesLarge, dTexturesSmall));
    std::printf("building %d states: %.3f s, %d states: %.3f s, ratio %.1f\n", iStates, statesSmall.dBuild,
                4 * iStates, statesLarge.dBuild, ratio(statesLarge.dBuild, statesSmall.dBuild));
    std::printf("listing %d states read: %.3f s, %d states: %.3f s, ratio %.1f\n", iStates, statesSmall.dList,
                4 * iStates, statesLarge.dList, ratio(statesLarge.dList, statesSmall.dList));

    const bool bFailed = small.dClose < 0 || small.dOpen < 0 || large.dClose < 0 || large.dOpen < 0 ||
                         dTextsSmall < 0 || dTextsLarge < 0 || dTexturesSmall < 0 || dTexturesLarge < 0 ||
                         statesSmall.dBuild < 0 || statesLarge.dBuild < 0 || statesSmall.dList < 0 ||
                         statesLarge.dList < 0;
    if (bFailed) std::fprintf(stderr, "bench_wqfx_listing: a step failed\n");
    return bFailed ? 1 : 0;
}
