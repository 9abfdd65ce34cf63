// What reading and writing XML costs, on the models that make the largest documents and on texts
// made to cost the most. Each step runs in a child process of its own, so its peak resident
// memory is its own; times are wall clock.
//
//   bench_xml_models <directory> <parts> <states>
//       parts x states element-result values blocks (one element block a part): write, open,
//       append a node block
//   bench_xml_models <directory> constant <parts> <states>
//       one values block a part, named by every state of the result
//   bench_xml_models <directory> geometry <parts> <states>
//       a geometry naming every part in every state
//   bench_xml_models <directory> states <states>
//       a state info of that many states, all with one name and one value
//   bench_xml_models <directory> references <count>...
//       a database name of count tabs and carriage returns (written as character references):
//       write and open; then a database name of count references to 0 put in the file: open
//   bench_xml_models <directory> hostile <kilobytes>
//       files of about that size made to cost the most: a main document of incompressible
//       padding beside empty elements, a table of contents of one record repeated: open; a state
//       info of empty states, a geometry of a million geometries a state: open and read
//
// After a write, the file's XML is measured under the rule its reader charges, against what the
// file allows.
//
// With --password first, the models' files are written and read encrypted (AES-256).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <time.h>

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
#include "WQOWQFxDatabase.h"
#include "WQOWQFxDescriptorSink.h"
#include "WQOZipArchive.h"
#include "rvkXmlGate.h"
#include "WQFxComponent.h"
#include "rvkXmlDocument.h"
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
    // Without exit-time destruction: a child that fails mid-write still holds its open file.
    std::fflush(nullptr);
    std::_Exit(1);
}

// A file of the directory named by this process, so that runs side by side never share one.
std::string filePath(const std::string& directory, const char* name)
{
    return directory + "/" + name + "-" + std::to_string(::getpid()) + ".wqfx";
}

// The password of the models' files; empty for plain ones.
std::string s_password;

const int kNodeBlockId = 1;
const int kPartBase = 1000;
const int kValuesBase = 10000000;

enum class Kind
{
    VALUES,    // a values block per part and state
    CONSTANT,  // a values block per part, named by every state
    GEOMETRY,  // every part named by the geometry of every state
    STATES     // states of one name and one value
};

struct Model
{
    Kind kind;
    int parts;
    int states;
    std::u16string databaseName;
};

struct Step
{
    double dSeconds;
    double dPeakMiB;
    long lBlocks;  // blocks opened; -1: refused
    // An open that went on to read back: the open alone, then the whole step, in processor time.
    double dOpenSeconds = -1;
    double dOpenProcessor = 0;
    double dOpenPeakMiB = 0;
    double dProcessor = 0;
    double dListSeconds = -1;  // every state as a reader walks them, with its values blocks
};

// Processor time of the whole process so far, every thread counted.
double ProcessorSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void report(const char* what, const Step& step)
{
    if (step.dSeconds < 0) std::printf("%s: failed\n", what);
    else if (step.lBlocks < 0)
        std::printf("%s: refused, %.3f s (processor %.3f s), peak %.0f MiB\n", what, step.dSeconds, step.dProcessor, step.dPeakMiB);
    else if (step.dOpenSeconds < 0)
        std::printf("%s: %.3f s (processor %.3f s), peak %.0f MiB, %ld blocks\n", what, step.dSeconds, step.dProcessor,
                    step.dPeakMiB, step.lBlocks);
    else
        std::printf("%s: %.3f s (processor %.3f s), peak %.0f MiB, %ld blocks; the open alone %.3f s (processor %.3f s), "
                    "peak %.0f MiB\n",
                    what, step.dSeconds, step.dProcessor, step.dPeakMiB, step.lBlocks, step.dOpenSeconds, step.dOpenProcessor,
                    step.dOpenPeakMiB);
    if (step.dListSeconds >= 0) std::printf("%s: listing every state and its values blocks %.3f s\n", what, step.dListSeconds);
    std::fflush(stdout);
}

Step write(const std::string& path, const Model& model)
{
    const Clock::time_point start = Clock::now();
    FileSettings settings;
    settings.applicationName = Str("bench_xml_models");
    settings.password = Str(s_password.c_str());
    PtrRef<File> file = new File();
    if (!file->create(Str(path.c_str()), settings)) fail("create failed");
    PtrRef<Database> database =
        new Database(file.get(), model.databaseName.empty() ? Str("Parts") : Str(model.databaseName), 1);

    PtrRef<NodeBlock> nodes = new NodeBlock(kNodeBlockId, false);
    std::vector<float> corners;
    for (int i = 0; i < 8; ++i) corners.insert(corners.end(), {float(i & 1), float((i >> 1) & 1), float(i >> 2)});
    nodes->setNodes(corners);
    if (!database->writeBlock(nodes.get())) fail("the node block was refused");

    const int parts = model.kind == Kind::STATES ? 1 : model.parts;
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
    if (model.kind == Kind::GEOMETRY)
    {
        for (int s = 1; s <= model.states; ++s)
            if (!geometry->setElementBlocksForState(0, partIds, s, {})) fail("setElementBlocksForState refused");
    }
    else
    {
        geometry->setElementBlocks(0, partIds, {});
    }
    if (!database->writeBlock(geometry.get())) fail("the geometry block was refused");

    PtrRef<StateInfoBlock> stateInfo = new StateInfoBlock();
    for (int s = 1; s <= model.states; ++s)
    {
        const std::string name = model.kind == Kind::STATES ? "Step" : "State " + std::to_string(s);
        stateInfo->addStateInfo(s, Str(name.c_str()), model.kind == Kind::STATES ? 1.0f : 0.1f * s, StateInfoBlock::TIME);
    }
    if (!database->writeBlock(stateInfo.get())) fail("the state info block was refused");

    if (model.kind == Kind::VALUES || model.kind == Kind::CONSTANT)
    {
        PtrRef<ResultBlock> result = new ResultBlock(1, ResultBlock::SCALAR, ResultBlock::ELEMENT_MAPPING);
        result->setResultId(1);
        const std::vector<float> value = {1.0f};
        const int blockStates = model.kind == Kind::CONSTANT ? 1 : model.states;
        for (int s = 1; s <= blockStates; ++s)
        {
            for (int p = 0; p < parts; ++p)
            {
                const int id = kValuesBase + (s - 1) * parts + p;
                PtrRef<ResultValuesBlock> values = new ResultValuesBlock(id, ResultValuesBlock::SCALAR1D, false);
                values->setMapToBlockId(kPartBase + p, Block::ELEMENTS);
                values->setResultValues(value);
                if (!database->writeBlock(values.get())) fail("a values block was refused");
            }
        }
        for (int s = 1; s <= model.states; ++s)
        {
            for (int p = 0; p < parts; ++p)
            {
                const int id = kValuesBase + (model.kind == Kind::CONSTANT ? 0 : (s - 1) * parts) + p;
                if (!result->addResultValuesBlock(id, s)) fail("addResultValuesBlock refused");
            }
        }
        if (!database->writeBlock(result.get())) fail("the result block was refused");
    }
    if (!file->close()) fail("close failed");
    return {Seconds(start), PeakMiB(), 0};
}

// Opens the file and reads every block the model's documents list; the blocks the database holds.
Step open(const std::string& path, const Model& model)
{
    const Clock::time_point start = Clock::now();
    const double processorStart = ProcessorSeconds();
    PtrRef<File> file = new File();
    if (!file->open(Str(path.c_str()), Str(s_password.c_str()))) return {Seconds(start), PeakMiB(), -1};
    Step opened{0, 0, 0};
    opened.dOpenSeconds = Seconds(start);
    opened.dOpenProcessor = ProcessorSeconds() - processorStart;
    opened.dOpenPeakMiB = PeakMiB();
    if (file->databaseCount() != 1) fail("not one database");
    const Database* database = file->database(0);
    long blocks = 0;
    for (Block::BlockType type : {Block::NODES, Block::ELEMENTS, Block::GEOMETRY, Block::STATE_INFO, Block::RESULT, Block::RESULT_VALUES})
        blocks += static_cast<long>(database->blockCount(type));
    PtrRef<Block> stateInfo = database->blockByIndex(Block::STATE_INFO, 0);
    const StateInfoBlock* states = dynamic_cast<const StateInfoBlock*>(stateInfo.get());
    if (!states || states->stateCount() != static_cast<size_t>(model.states)) fail("the state info does not read back");
    PtrRef<Block> geometryBlock = database->blockByIndex(Block::GEOMETRY, 0);
    const GeometryBlock* geometry = dynamic_cast<const GeometryBlock*>(geometryBlock.get());
    if (!geometry) fail("the geometry does not read back");
    if (model.kind == Kind::GEOMETRY && geometry->stateCount() != static_cast<size_t>(model.states))
        fail("the geometry's states do not read back");
    if (model.kind == Kind::VALUES || model.kind == Kind::CONSTANT)
    {
        PtrRef<Block> resultBlock = database->blockById(Block::RESULT, 1);
        const ResultBlock* result = dynamic_cast<const ResultBlock*>(resultBlock.get());
        if (!result || result->stateCount() != static_cast<size_t>(model.states)) fail("the result does not read back");
        const Clock::time_point listStart = Clock::now();
        for (size_t i = 0; i < states->stateCount(); ++i)
        {
            if (states->stateName(i).size() == 0) fail("a state without a name");
            const size_t at = result->stateIndex(states->stateId(i));
            if (at == static_cast<size_t>(-1) || states->stateIndex(states->stateId(i)) != i) fail("a state not found");
            if (result->resultValuesBlocks(at).size() != static_cast<size_t>(model.parts)) fail("a state's values blocks");
        }
        opened.dListSeconds = Seconds(listStart);
    }
    if (!file->close()) fail("close after reading failed");
    opened.dSeconds = Seconds(start);
    opened.dProcessor = ProcessorSeconds() - processorStart;
    opened.dPeakMiB = PeakMiB();
    opened.lBlocks = blocks;
    return opened;
}

Step openOnly(const std::string& path)
{
    const Clock::time_point start = Clock::now();
    const double processorStart = ProcessorSeconds();
    PtrRef<File> file = new File();
    const bool opened = file->open(Str(path.c_str()));
    const long blocks = opened && file->databaseCount() > 0 ? static_cast<long>(file->database(0)->blockCount(Block::NODES)) : -1;
    if (opened) file->close();
    Step step{Seconds(start), PeakMiB(), blocks};
    step.dProcessor = ProcessorSeconds() - processorStart;
    return step;
}

// Opens the file for appending, writes one node block into its database and closes: the kept
// entries are written again whole.
Step append(const std::string& path)
{
    const Clock::time_point start = Clock::now();
    PtrRef<File> file = new File();
    if (!file->openForAppend(Str(path.c_str()), Str(s_password.c_str()))) return {Seconds(start), PeakMiB(), -1};
    if (file->databaseCount() != 1) fail("not one database to append to");
    PtrRef<NodeBlock> nodes = new NodeBlock(kNodeBlockId + 1, false);
    nodes->setNodes({0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f});
    if (!file->database(0)->writeBlock(nodes.get())) fail("the appended node block was refused");
    if (!file->close()) fail("the append does not close");
    return {Seconds(start), PeakMiB(), 1};
}

// Takes the root's name and stops.
class RootName : public rvk::XmlElementSink
{
public:
    bool element(size_t, const char* name, const char**, rvk::String&) override
    {
        root = name;
        return false;
    }
    std::string root;
};

long fileBytes(const std::string& path);

// What a reader of the file charges for its XML entries, under the rule the writer judged them
// by, against what the file allows: the costliest entry and all of them together.
void measure(const std::string& path, const char* what)
{
    const long size = fileBytes(path);
    if (size < 0)
    {
        std::printf("%s: no file to measure (the write failed)\n", what);
        std::fflush(stdout);
        return;
    }
    size_t worst = 0;
    size_t total = 0;
    std::string worstName;
    size_t worstText = 0;
    size_t worstNodes = 0;
    try
    {
        WQZipArchive archive;
        archive.Open(path, WQZipArchive::OPEN_READ_ONLY);
        for (int i = 0; i < archive.GetCount(); ++i)
        {
            WQZipEntryInfo info;
            if (!archive.GetFileInfo(i, info)) continue;
            const std::string& name = info.GetFileName();
            if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xml") != 0) continue;
            WQZipMemFile bytes;
            if (!archive.ExtractFile(i, bytes)) fail("an entry does not extract");
            const char* text = static_cast<const char*>(bytes.GetData());
            RootName root;
            rvk::readXml(text, bytes.GetLength(), SIZE_MAX, true, &root);
            WQFxEntryCost cost(root.root);
            rvk::XmlReadReport read;
            rvk::XmlReadCounts counts;
            rvk::readXml(text, bytes.GetLength(), SIZE_MAX, true, &cost, &read, &counts);
            total += read.cost;
            if (read.cost > worst)
            {
                worst = read.cost;
                worstName = name;
                worstText = bytes.GetLength();
                worstNodes = counts.nodes;
            }
        }
        archive.Close();
    }
    catch (const WQZipException&)
    {
        std::printf("%s: the file does not open as an archive\n", what);
        std::fflush(stdout);
        return;
    }
    const size_t allowed = rvk::xmlCostBound(static_cast<size_t>(size));
    std::printf("%s: costliest XML entry %s: %zu bytes of text, %zu nodes, costs %.1f M units; all XML %.1f M units; "
                "the file of %ld bytes allows %.1f M (%.2fx)\n",
                what, worstName.c_str(), worstText, worstNodes, worst / 1e6, total / 1e6, size, allowed / 1e6,
                static_cast<double>(allowed) / static_cast<double>(std::max<size_t>(total, 1)));
    std::fflush(stdout);
}

void run(const std::string& directory, const Model& model, const char* what)
{
    const std::string path = filePath(directory, "bench_xml_models");
    char line[200];
    std::snprintf(line, sizeof(line), "%s: write", what);
    report(line, bench::RunInChild<Step>([&]() { return write(path, model); }));
    measure(path, what);
    std::snprintf(line, sizeof(line), "%s: open and read back", what);
    report(line, bench::RunInChild<Step>([&]() { return open(path, model); }));
    if (model.kind == Kind::VALUES)
    {
        std::snprintf(line, sizeof(line), "%s: append a node block", what);
        report(line, bench::RunInChild<Step>([&]() { return append(path); }));
    }
    std::remove(path.c_str());
}

// Replaces an entry of a written file with the given bytes.
void replaceEntry(const std::string& path, const char* entry, const std::string& bytes)
{
    WQFxAccess access;
    if (!access.Open(WQString(Str(path.c_str()).toStdWString().c_str()), WQ_ZIP_READ_WRITE)) fail("the archive does not open");
    if (!access.WriteDataRaw(WQString(entry), bytes.data(), static_cast<unsigned int>(bytes.size()), true))
        fail("the entry was not replaced");
    if (!access.Close()) fail("the archive does not close");
}

void references(const std::string& directory, int count)
{
    const std::string path = filePath(directory, "bench_xml_references");
    Model model{Kind::VALUES, 1, 1, {}};
    for (int i = 0; i < count; ++i) model.databaseName += i % 2 ? u'\r' : u'\t';
    char line[200];
    std::snprintf(line, sizeof(line), "database name of %d tabs and carriage returns: write", count);
    report(line, bench::RunInChild<Step>([&]() { return write(path, model); }));
    std::snprintf(line, sizeof(line), "database name of %d tabs and carriage returns: open", count);
    report(line, bench::RunInChild<Step>([&]() { return openOnly(path); }));

    std::string name;
    for (int i = 0; i < count; ++i) name += "&#0;";
    replaceEntry(path, "Database001\\Database.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n<Database xmlns=\"urn:torvane:wqfx\" "
                 "ID=\"1\" Name=\"" + name + "\" Folder=\"Database001\" SourceName=\"\" />\n");
    std::snprintf(line, sizeof(line), "database name of %d references to 0: open", count);
    report(line, bench::RunInChild<Step>([&]() { return openOnly(path); }));
    std::remove(path.c_str());
}

long fileBytes(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return size;
}

// Bytes deflate cannot shrink, as XML text: letters drawn at random.
std::string padding(size_t size)
{
    std::mt19937 random(7);
    std::string text(size, 'a');
    for (char& c : text) c = static_cast<char>('a' + random() % 26);
    return text;
}

// The most nodes a text of so many bytes beside them may hold within the bound for stored bytes.
size_t nodesAllowed(size_t storedBytes, size_t textBytes, size_t bytesPerNode)
{
    const size_t bound = rvk::xmlCostBound(storedBytes);
    const size_t text = rvk::xmlCost(textBytes, 0);
    return bound > text ? (bound - text) / rvk::xmlCost(bytesPerNode, 1) : 0;
}

// What a descriptor with the root and count copies of the element costs its reader.
size_t descriptorCost(const char* root, const std::string& element, size_t count)
{
    std::string text = std::string("<") + root + " ID=\"1\">";
    for (size_t i = 0; i < count; ++i) text += element;
    text += std::string("</") + root + ">";
    WQFxEntryCost cost(root);
    rvk::XmlReadReport read;
    rvk::readXml(text.data(), text.size(), SIZE_MAX, true, &cost, &read);
    return read.cost;
}

// Opens the file and reads its first block of the type: blocks -1 when the open or the read
// was refused.
Step openAndRead(const std::string& path, Block::BlockType type)
{
    const Clock::time_point start = Clock::now();
    const double processorStart = ProcessorSeconds();
    PtrRef<File> file = new File();
    long blocks = -1;
    if (file->open(Str(path.c_str())))
    {
        if (file->databaseCount() > 0 && file->database(0)->blockByIndex(type, 0).get()) blocks = 1;
        file->close();
    }
    Step step{Seconds(start), PeakMiB(), blocks};
    step.dProcessor = ProcessorSeconds() - processorStart;
    return step;
}

// Writes the small model and puts the entry in it, in a child of its own, so the text made
// here is no part of the opening's memory.
void prepare(const std::string& path, const char* entry, const std::function<std::string()>& text)
{
    const Step made = bench::RunInChild<Step>([&]() {
        Step step = write(path, Model{Kind::VALUES, 1, 1, {}});
        replaceEntry(path, entry, text());
        return step;
    });
    if (made.dSeconds < 0) fail("the hostile file was not made");
}

void hostile(const std::string& directory, int kilobytes)
{
    const std::string path = filePath(directory, "bench_xml_hostile");
    const size_t stored = static_cast<size_t>(kilobytes) * 1000;
    char line[200];

    // A main document: most of its stored bytes random letters, which buy room for as many empty
    // elements as the bound allows beside them; those deflate a thousandfold.
    // Random letters deflate to about 0.6 of their size.
    const size_t pad = stored * 9 / 10 * 10 / 6;
    const size_t padStored = pad * 6 / 10;
    const size_t elements = nodesAllowed(padStored, pad, 4);
    prepare(path, "WQF.xml", [&]() {
        std::string text = "<?xml version=\"1.0\"?><WQF><FileInfo/><Cases/><Databases><Database ID=\"1\" Name=\"Parts\" "
                           "Folder=\"Database001\"/></Databases><Pad><!--" + padding(pad) + "-->";
        for (size_t i = 0; i < elements; ++i) text += "<a/>";
        return text + "</Pad></WQF>";
    });
    std::snprintf(line, sizeof(line), "hostile %ld bytes: random letters beside %zu empty elements in the main document, open",
                  fileBytes(path), elements);
    report(line, bench::RunInChild<Step>([&]() { return openOnly(path); }));

    // The same with attributes, which take more memory a node.
    const size_t attributes = nodesAllowed(padStored, pad, 5) / 256 * 256;
    prepare(path, "WQF.xml", [&]() {
        std::string element = "<a";
        for (int i = 0; i < 256; ++i) element += " b" + std::to_string(i) + "=\"\"";
        element += "/>";
        std::string text = "<?xml version=\"1.0\"?><WQF><FileInfo/><Cases/><Databases><Database ID=\"1\" Name=\"Parts\" "
                           "Folder=\"Database001\"/></Databases><Pad><!--" + padding(pad) + "-->";
        for (size_t i = 0; i < attributes / 256; ++i) text += element;
        return text + "</Pad></WQF>";
    });
    std::snprintf(line, sizeof(line), "hostile %ld bytes: random letters beside %zu attributes in the main document, open",
                  fileBytes(path), attributes);
    report(line, bench::RunInChild<Step>([&]() { return openOnly(path); }));

    // A table of contents repeating one record of a result block, whose metadata is read from its
    // descriptor for each record.
    // A record is three nodes, and what it becomes costs more.
    const char* recordAttributes[] = {"ID", "1", "File", "Results\\Results0001.xml", nullptr};
    const size_t records = (rvk::xmlCostBound(padStored) - rvk::xmlCost(pad, 0)) /
                           (rvk::xmlCost(48, 3) + WQFxDatabase::TOCRecordCost("Results", recordAttributes)) * 95 / 100;
    prepare(path, "Database001\\Database-TOC.xml", [&]() {
        std::string toc = "<?xml version=\"1.0\"?><DatabaseTOC xmlns=\"urn:torvane:wqfx\" DatabaseID=\"1\"><!--" +
                          padding(pad) + "-->";
        for (size_t i = 0; i < records; ++i)
            toc += "<Results ID=\"1\" File=\"Results\\Results0001.xml\"/>";
        return toc + "</DatabaseTOC>";
    });
    std::snprintf(line, sizeof(line), "hostile %ld bytes: a table of contents of %zu records naming one result descriptor, open",
                  fileBytes(path), records);
    report(line, bench::RunInChild<Step>([&]() { return openOnly(path); }));

    // Descriptors read into records: as many records as the bound allows beside the padding,
    // each the most a few bytes of text make a reader keep.
    const std::string head = "<?xml version=\"1.0\"?><StateInfo xmlns=\"urn:torvane:wqfx\" ID=\"1\"><!--" + padding(pad) + "-->";
    const size_t stateCost = (descriptorCost("StateInfo", "<State/>", 1001) - descriptorCost("StateInfo", "<State/>", 1)) / 1000;
    const size_t bound = rvk::xmlCostBound(padStored);
    const size_t states = bound > descriptorCost("StateInfo", "", 0) + rvk::xmlCost(pad, 0)
                              ? (bound - descriptorCost("StateInfo", "", 0) - rvk::xmlCost(pad, 0)) / stateCost * 95 / 100
                              : 0;
    prepare(path, "Database001\\StateInfo\\StateInfo0001.xml", [&]() {
        std::string text = head;
        for (size_t i = 0; i < states; ++i) text += "<State/>";
        return text + "</StateInfo>";
    });
    std::snprintf(line, sizeof(line), "hostile %ld bytes: a state info of %zu empty states beside random letters, open and read",
                  fileBytes(path), states);
    report(line, bench::RunInChild<Step>([&]() { return openAndRead(path, Block::STATE_INFO); }));

    // A geometry whose count per state sizes each state's lists a millionfold: refused after a
    // few states.
    prepare(path, "Database001\\Geometry\\Geometry0001.xml", [&]() {
        std::string text = "<?xml version=\"1.0\"?><Geometry xmlns=\"urn:torvane:wqfx\" ID=\"1\" "
                           "GeometryCountPerState=\"1000000\"><!--" + padding(pad) + "-->";
        for (size_t i = 0; i < 100000; ++i) text += "<State/>";
        return text + "</Geometry>";
    });
    std::snprintf(line, sizeof(line), "hostile %ld bytes: a geometry of a million geometries a state, 100000 states, open and read",
                  fileBytes(path));
    report(line, bench::RunInChild<Step>([&]() { return openAndRead(path, Block::GEOMETRY); }));

    // References to a character XML forbids, each read as that character: as many as a few
    // hundred kilobytes deflate from, in the database's name.
    prepare(path, "Database001\\Database.xml", [&]() {
        std::string name;
        for (size_t i = 0; i < stored * 32; ++i) name += "&#1;";
        return "<?xml version=\"1.0\"?><Database xmlns=\"urn:torvane:wqfx\" ID=\"1\" Name=\"" + name +
               "\" Folder=\"Database001\" SourceName=\"\"/>";
    });
    std::snprintf(line, sizeof(line), "hostile %ld bytes: %zu references to U+0001 in the database name, open",
                  fileBytes(path), stored * 32);
    report(line, bench::RunInChild<Step>([&]() { return openOnly(path); }));

    // One attribute of a third of what the text may cost, beside random letters.
    const size_t attribute = rvk::xmlCostBound(stored) / 3;
    prepare(path, "WQF.xml", [&]() {
        return "<?xml version=\"1.0\"?><WQF><FileInfo/><Cases/><Databases><Database ID=\"1\" Name=\"Parts\" "
               "Folder=\"Database001\"/></Databases><Pad a=\"" + std::string(attribute, 'v') + "\"><!--" + padding(pad / 2) +
               "--></Pad></WQF>";
    });
    std::snprintf(line, sizeof(line), "hostile %ld bytes: one attribute of %zu bytes in the main document, open",
                  fileBytes(path), attribute);
    report(line, bench::RunInChild<Step>([&]() { return openOnly(path); }));
    std::remove(path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_xml_models [--password] <directory> <parts> <states>\n"
                           "       bench_xml_models [--password] <directory> constant|geometry <parts> <states>\n"
                           "       bench_xml_models [--password] <directory> states <states>\n"
                           "       bench_xml_models <directory> references <count>...\n"
                           "       bench_xml_models <directory> hostile <kilobytes>\n"))
        return 0;
    PtrRef<Instance> instance = CoreComponent::initialize();
    if (!WQFxComponent::initialize(instance.get())) fail("the component did not start");
    if (argc >= 2 && std::strcmp(argv[1], "--password") == 0)
    {
        s_password = "bench password";
        --argc;
        ++argv;
    }
    if (argc < 3) fail("usage: bench_xml_models <directory> <parts> <states> | constant|geometry <parts> <states> | "
                       "states <states> | references <count>... | hostile <kilobytes>");
    const std::string directory = argv[1];
    const std::string kind = argv[2];
    char what[200];
    if ((kind == "constant" || kind == "geometry") && argc == 5)
    {
        const Model model{kind == "constant" ? Kind::CONSTANT : Kind::GEOMETRY, std::atoi(argv[3]), std::atoi(argv[4]), {}};
        std::snprintf(what, sizeof(what), "%s %d parts x %d states", kind == "constant" ? "constant result" : "geometry per state",
                      model.parts, model.states);
        run(directory, model, what);
        return 0;
    }
    if (kind == "states" && argc == 4)
    {
        const Model model{Kind::STATES, 1, std::atoi(argv[3]), {}};
        std::snprintf(what, sizeof(what), "state info of %d states of one name and value", model.states);
        run(directory, model, what);
        return 0;
    }
    if (kind == "references" && argc >= 4)
    {
        for (int i = 3; i < argc; ++i) references(directory, std::atoi(argv[i]));
        return 0;
    }
    if (kind == "hostile" && argc == 4)
    {
        hostile(directory, std::atoi(argv[3]));
        return 0;
    }
    if (argc != 4) fail("unknown form");
    const Model model{Kind::VALUES, std::atoi(argv[2]), std::atoi(argv[3]), {}};
    std::snprintf(what, sizeof(what), "%d parts x %d states", model.parts, model.states);
    run(directory, model, what);
    return 0;
}
