// Models whose documents are large because they have many parts and states: parts x states
// element-result values blocks (one element block a part), and a state info of many states.
// Writes one, then opens it and reads its blocks' list back; the figures are the times and the
// peak resident memory of each step. Run each step on its own (under /usr/bin/time -v) for the
// memory of opening alone.
//
//   bench_xml_models write <file> <parts> <states>   writes the model
//   bench_xml_models open <file> [<blocks expected>]  opens it and counts its blocks
//   bench_xml_models archive <file>                   opens the archive alone, for its share
//   bench_xml_models <directory> <parts> <states>     both, in that directory
//
// With --password first, every file is encrypted (AES-256).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "GeometryBlock.h"
#include "NodeBlock.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "StateInfoBlock.h"
#include "WQOWQFxAccess.h"
#include "WQFxComponent.h"
#include "tovCoreComponent.h"
#include "tovStr.h"

using namespace tov;
using namespace tov::wqfx;

namespace {

using bench::Clock;
using bench::PeakMiB;
using bench::Seconds;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_xml_models: %s\n", what);
    std::exit(1);
}

// The password of the files written and read; empty for plain ones.
std::string s_password;

const int kNodeBlockId = 1;
const int kPartBase = 1000;
const int kValuesBase = 10000000;

void write(const std::string& path, int parts, int states)
{
    const Clock::time_point start = Clock::now();
    FileSettings settings;
    settings.applicationName = Str("bench_xml_models");
    settings.password = Str(s_password.c_str());
    PtrRef<File> file = new File();
    if (!file->create(Str(path.c_str()), settings)) fail("create failed");
    PtrRef<Database> database = new Database(file.get(), Str("Parts"), 1);

    PtrRef<NodeBlock> nodes = new NodeBlock(kNodeBlockId, false);
    std::vector<float> corners;
    for (int i = 0; i < 8; ++i) corners.insert(corners.end(), {float(i & 1), float((i >> 1) & 1), float(i >> 2)});
    nodes->setNodes(corners);
    if (!database->writeBlock(nodes.get())) fail("the node block was refused");

    std::vector<int> partIds;
    const std::vector<int> hexahedron = {0, 1, 3, 2, 4, 5, 7, 6};
    for (int p = 0; p < parts; ++p)
    {
        PtrRef<ElementBlock> part = new ElementBlock(kPartBase + p, false, false);
        part->setNodeBlockId(kNodeBlockId);
        if (!part->addElements(ElementBlock::HEXAHEDRONS, hexahedron)) fail("addElements refused");
        if (!database->writeBlock(part.get())) fail("an element block was refused");
        partIds.push_back(kPartBase + p);
    }
    PtrRef<GeometryBlock> geometry = new GeometryBlock(1);
    geometry->setElementBlocks(0, partIds, {});
    if (!database->writeBlock(geometry.get())) fail("the geometry block was refused");

    PtrRef<StateInfoBlock> stateInfo = new StateInfoBlock();
    for (int s = 1; s <= states; ++s) stateInfo->addStateInfo(s, Str(("State " + std::to_string(s)).c_str()), 0.1f * s, StateInfoBlock::TIME);
    if (!database->writeBlock(stateInfo.get())) fail("the state info block was refused");
    const double metaSeconds = Seconds(start);

    PtrRef<ResultBlock> result = new ResultBlock(1, ResultBlock::SCALAR, ResultBlock::ELEMENT_MAPPING);
    result->setResultId(1);
    const std::vector<float> value = {1.0f};
    const Clock::time_point valuesStart = Clock::now();
    for (int s = 1; s <= states; ++s)
    {
        for (int p = 0; p < parts; ++p)
        {
            const int id = kValuesBase + (s - 1) * parts + p;
            PtrRef<ResultValuesBlock> values = new ResultValuesBlock(id, ResultValuesBlock::SCALAR1D, false);
            values->setMapToBlockId(kPartBase + p, Block::ELEMENTS);
            values->setResultValues(value);
            if (!database->writeBlock(values.get())) fail("a values block was refused");
            if (!result->addResultValuesBlock(id, s)) fail("addResultValuesBlock refused");
        }
    }
    const double valuesSeconds = Seconds(valuesStart);
    const Clock::time_point resultStart = Clock::now();
    if (!database->writeBlock(result.get())) fail("the result block was refused");
    const double resultSeconds = Seconds(resultStart);
    const Clock::time_point closeStart = Clock::now();
    if (!file->close()) fail("close failed");
    std::printf("write %d parts x %d states: %.2f s (blocks of the model %.2f s, values blocks %.2f s, result %.2f s, "
                "close %.2f s), peak %.0f MiB\n",
                parts, states, Seconds(start), metaSeconds, valuesSeconds, resultSeconds, Seconds(closeStart), PeakMiB());
}

size_t open(const std::string& path, long expected)
{
    const Clock::time_point start = Clock::now();
    PtrRef<File> file = new File();
    if (!file->open(Str(path.c_str()), Str(s_password.c_str()))) fail("open failed");
    const double openSeconds = Seconds(start);
    if (file->databaseCount() != 1) fail("not one database");
    const Database* database = file->database(0);
    size_t blocks = 0;
    for (Block::BlockType type : {Block::NODES, Block::ELEMENTS, Block::GEOMETRY, Block::STATE_INFO, Block::RESULT, Block::RESULT_VALUES})
        blocks += database->blockCount(type);
    PtrRef<Block> result = database->blockById(Block::RESULT, 1);
    if (!result.get()) fail("the result block does not read");
    PtrRef<Block> stateInfo = database->blockByIndex(Block::STATE_INFO, 0);
    if (!stateInfo.get()) fail("the state info block does not read");
    const double readSeconds = Seconds(start);
    // Every state as a reader walks them: its name, its place in the result, its values blocks.
    const Clock::time_point listStart = Clock::now();
    const StateInfoBlock* states = dynamic_cast<const StateInfoBlock*>(stateInfo.get());
    const ResultBlock* values = dynamic_cast<const ResultBlock*>(result.get());
    if (!states || !values) fail("the state info or result block is of another kind");
    size_t listed = 0;
    for (size_t i = 0; i < states->stateCount(); ++i)
    {
        if (states->stateName(i).size() == 0) fail("a state without a name");
        const size_t at = values->stateIndex(states->stateId(i));
        if (at == static_cast<size_t>(-1) || states->stateIndex(states->stateId(i)) != i) fail("a state not found");
        listed += values->resultValuesBlocks(at).size();
    }
    std::printf("open: %.2f s (with the result and state info read %.2f s), %zu blocks, peak %.0f MiB; "
                "listing %zu states and their %zu values blocks %.2f s\n",
                openSeconds, readSeconds, blocks, PeakMiB(), states->stateCount(), listed, Seconds(listStart));
    if (expected >= 0 && blocks != static_cast<size_t>(expected)) fail("not the blocks written");
    if (!file->close()) fail("close after reading failed");
    return blocks;
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_xml_models [--password] write <file> <parts> <states>\n"
                       "       bench_xml_models [--password] open <file> [<blocks expected>]\n"
                       "       bench_xml_models archive <file>\n"
                       "       bench_xml_models [--password] <directory> <parts> <states>\n"))
        return 0;
    PtrRef<Instance> instance = CoreComponent::initialize();
    if (!WQFxComponent::initialize(instance.get())) fail("the component did not start");
    if (argc >= 2 && std::strcmp(argv[1], "--password") == 0)
    {
        s_password = "bench password";
        --argc;
        ++argv;
    }
    if (argc >= 5 && std::strcmp(argv[1], "write") == 0)
    {
        write(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "archive") == 0)
    {
        const Clock::time_point start = Clock::now();
        WQFxAccess access;
        if (!access.Open(WQString(Str(argv[2]).toStdWString().c_str()), WQ_ZIP_READ_ONLY)) fail("the archive does not open");
        std::printf("archive: %.2f s, peak %.0f MiB\n", Seconds(start), PeakMiB());
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "open") == 0)
    {
        open(argv[2], argc >= 4 ? std::atol(argv[3]) : -1);
        return 0;
    }
    if (argc != 4) fail("usage: bench_xml_models write <file> <parts> <states> | open <file> [<blocks>] | <directory> <parts> <states>");
    const std::string path = std::string(argv[1]) + "/bench_xml_models.wqfx";
    const int parts = std::atoi(argv[2]);
    const int states = std::atoi(argv[3]);
    write(path, parts, states);
    // Node block, parts, geometry, state info, result, values.
    open(path, 1L + parts + 1 + 1 + 1 + static_cast<long>(parts) * states);
    std::remove(path.c_str());
    return 0;
}
