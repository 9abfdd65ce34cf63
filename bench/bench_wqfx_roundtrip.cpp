// Writes a large model through the result-file API at compression level 5 (nodes, hexahedra and
// ten states of a scalar and a vector result), reads every block back, and compares both with
// zlib alone deflating and inflating the same payload bytes, block by block. Prints the times,
// their ratios, where the time goes, the archive size and the peak resident memory, overall and
// of each step, so that the step which sets the peak shows.
//
//   bench_wqfx_roundtrip [--steps | --no-steps] [--password] [directory] [lattice edge, default 100: 1,000,000 nodes and hexahedra]
//
// With --password the round trip runs twice, plain and then with every entry encrypted (AES-256),
// each in a child process of its own so that each has its own peak memory; the figures are those
// of the encrypted run, followed by both runs side by side. zlib alone stays plain.
//
// The hexahedra wrap around the lattice in every direction, so there are as many as nodes.
// Each block's data is generated just before the API takes it (the connectivity, the largest
// block, in small chunks) and dropped as soon as the block holds it; generating is not timed.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ChildProcess.h"
#include "Database.h"
#include "ElementBlock.h"
#include "File.h"
#include "GeometryBlock.h"
#include "NodeBlock.h"
#include "ResultBlock.h"
#include "ResultValuesBlock.h"
#include "StateInfoBlock.h"
#include "WQFxComponent.h"
#include "tovCoreComponent.h"
#include "tovStr.h"

#include "BenchSupport.h"

using namespace tov;
using namespace tov::wqfx;

namespace {

// The API, compress2 and libdeflate are all given this same level, so the printed ratios compare
// equal settings.
const int kLevel = 5;
// This also sizes the checksum arrays of ReadSums. States are numbered from 1 to kStates, and
// state s is kept at index s - 1.
const int kStates = 10;
// At 8 ints each, one chunk is 65536 * 32 bytes = 2 MiB, against 32 MB for the whole connectivity
// at the default edge.
const size_t kChunk = 65536;  // hexahedra generated at a time on the client side
// The password of an encrypted run; empty for a plain one.
std::string s_password;
const int kNodeBlockId = 1, kElementBlockId = 2, kScalarBlockId = 3, kVectorBlockId = 4;
// The values block of state s has the id base + s, so scalars take 101 to 110 and vectors 201 to
// 210. The bases must stay further apart than kStates, or the two ranges would overlap.
const int kScalarValuesBase = 100, kVectorValuesBase = 200;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Linux gives ru_maxrss in KiB, hence the single division by 1024.
double peakMiB()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Unless --no-steps: the peak resident memory of each step of the run (the kernel's high-water
// mark, reset after each step), to show which step sets the peak. Resetting it resets
// ru_maxrss too, so the overall peak is then the largest step's.
bool s_stepPeaks = true;
// Only the pointer to the step's name is kept, so milestone must be given string literals or other
// text that lives as long as the list.
std::vector<std::pair<const char*, double>> s_steps;

// Returns a negative number when the status file cannot be opened or has no VmHWM line, which
// milestone takes as no measurement.
double highWaterMiB()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1.0;
    char line[256];
    double kib = -1.0;
    // The kernel writes the figure in kB after some blanks. atof skips the blanks and stops at the
    // unit, so "VmHWM:   204800 kB" gives 204800, returned as 200 MiB.
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::atof(line + 6);
    std::fclose(status);
    return kib / 1024.0;
}

// Writing 5 to clear_refs lowers the high-water mark to the memory resident now.
bool resetHighWater()
{
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear) return false;
    // The text may sit in the stream's buffer until fclose, so a write the kernel refuses can show
    // only there. Both results count for that reason.
    const bool reset = std::fputs("5", clear) >= 0;
    return std::fclose(clear) == 0 && reset;
}

// Ends a step: the mark is read first and reset afterwards, so each entry covers only the time
// since the previous milestone. If either part fails the step is left out of the list.
void milestone(const char* step)
{
    if (!s_stepPeaks) return;
    const double peak = highWaterMiB();
    if (peak >= 0.0 && resetHighWater()) s_steps.emplace_back(step, peak);
}

// ---- The model: a periodic lattice of n x n x n nodes and as many hexahedra ----

struct Lattice
{
    // The methods below divide by n, so it must not be 0. At 1 all eight corners of a hexahedron
    // would be the same node.
    size_t n;
    size_t count() const { return n * n * n; }

    // The index runs fastest along x, then y, then z. With n = 100, node 12345 is at lattice place
    // 45, 23, 1, which is x = 0.45, y = 0.23, z = 0.01 before the distortion.
    void position(size_t i, float* xyz) const
    {
        const double h = 1.0 / static_cast<double>(n);
        const double x = h * static_cast<double>(i % n), y = h * static_cast<double>((i / n) % n),
                     z = h * static_cast<double>(i / (n * n));
        // A smooth distortion, as a real mesh has.
        xyz[0] = static_cast<float>(x + 0.01 * std::sin(6.0 * y + 2.0 * z));
        xyz[1] = static_cast<float>(y + 0.01 * std::sin(5.0 * z + 3.0 * x));
        xyz[2] = static_cast<float>(z + 0.01 * std::sin(4.0 * x + 1.0 * y));
    }

    // Hexahedron e starts at node e and takes the next node in each direction, going back to 0 at
    // the edge. With n = 100, hexahedron 99 gets nodes 99, 0, 100, 199, 10099, 10000, 10100,
    // 10199.
    void hexahedron(size_t e, int* nodes) const
    {
        const size_t i = e % n, j = (e / n) % n, k = e / (n * n);
        const size_t i1 = (i + 1) % n, j1 = (j + 1) % n, k1 = (k + 1) % n;
        // The inverse of the split above. Node numbers are ints, which hold every index of a
        // lattice with an edge of up to 1290.
        auto index = [this](size_t a, size_t b, size_t c) { return static_cast<int>(a + n * (b + n * c)); };
        // The corners go round the face at k, then round the face at k1 in the same order, so
        // corner c + 4 lies across from corner c.
        const int corners[8] = {index(i, j, k),  index(i1, j, k),  index(i1, j1, k),  index(i, j1, k),
                                index(i, j, k1), index(i1, j, k1), index(i1, j1, k1), index(i, j1, k1)};
        std::memcpy(nodes, corners, sizeof corners);
    }

    // Only the last term depends on the state, so the states share a large common part but their
    // blocks are not equal.
    float scalar(int state, size_t i) const
    {
        float p[3];
        position(i, p);
        return static_cast<float>(20.0 + 80.0 * p[0] + 30.0 * p[1] * p[2] + 5.0 * state * std::sin(3.0 * p[0] + p[1]));
    }

    // The first two components turn about the axis x = y = 0.5 by an amount that grows with the
    // state, and the third varies along z. State 1 uses t = 0.1, state 10 uses t = 1.
    void vector(int state, size_t i, float* v) const
    {
        float p[3];
        position(i, p);
        const double t = 0.1 * state;
        v[0] = static_cast<float>(-std::sin(t) * (p[1] - 0.5));
        v[1] = static_cast<float>(std::sin(t) * (p[0] - 0.5));
        v[2] = static_cast<float>(0.2 * t * std::cos(2.0 * p[2]));
    }
};

// The payload bytes of each data block, as the API is given them, one chunk at a time.
enum class Payload { Nodes, Elements, Scalar, Vector };

// Bytes per node or hexahedron: 12 for nodes and vectors, 32 for elements, 4 for scalars. generate
// steps through its output by this width, so it must match what each case there writes.
size_t itemWidth(Payload payload)
{
    switch (payload)
    {
    case Payload::Nodes: return 3 * sizeof(float);
    case Payload::Elements: return 8 * sizeof(int);
    case Payload::Scalar: return sizeof(float);
    case Payload::Vector: return 3 * sizeof(float);
    }
    return 0;
}

// Fills out with items first to first + count - 1; out needs count * itemWidth(payload) bytes,
// aligned for float and int. The result depends on the arguments alone, and it must stay so:
// rawBlock generates the data a second time and its checksums are compared with those of the data
// read back. The state is ignored for nodes and elements.
void generate(const Lattice& lattice, Payload payload, int state, size_t first, size_t count, unsigned char* out)
{
    for (size_t k = 0; k < count; ++k)
    {
        // Items are computed from their index in the whole lattice, so chunks put together hold
        // the same bytes as one large call.
        const size_t i = first + k;
        unsigned char* item = out + k * itemWidth(payload);
        switch (payload)
        {
        case Payload::Nodes: lattice.position(i, reinterpret_cast<float*>(item)); break;
        case Payload::Elements: lattice.hexahedron(i, reinterpret_cast<int*>(item)); break;
        case Payload::Scalar: *reinterpret_cast<float*>(item) = lattice.scalar(state, i); break;
        case Payload::Vector: lattice.vector(state, i, reinterpret_cast<float*>(item)); break;
        }
    }
}

// A sum over the 32-bit words, to show that the bytes read are the bytes written.
uint64_t checksum(const void* data, size_t bytes)
{
    const uint32_t* words = static_cast<const uint32_t*>(data);
    uint64_t sum = 0;
    // Mixing in the low 16 bits of the index makes the order count. The words 5, 6 give 5 + 7 =
    // 12, while 6, 5 give 6 + 4 = 10; a plain sum would give 11 for both.
    for (size_t i = 0; i < bytes / 4; ++i) sum += words[i] ^ (i & 0xffff);
    return sum;
}

// ---- Timing ----

struct Phases
{
    // Wall seconds, added up by Stopwatch over all blocks of a run. The four fields of each line
    // make up the total that is set against zlib.
    double create = 0, fill = 0, writeBlocks = 0, close = 0;            // writing
    double open = 0, lookup = 0, getters = 0, closeRead = 0;            // reading
    double writeTotal() const { return create + fill + writeBlocks + close; }
    double readTotal() const { return open + lookup + getters + closeRead; }
};

// Processor time of the whole process, all threads: on a loaded machine the wall times of two
// runs differ by what else ran, their processor times much less.
double processorSeconds()
{
    timespec now;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Where the timed steps' processor time goes, when set: the write's or the read's total.
double* s_processorTotal = nullptr;

// Adds the time from its construction to the end of its scope to a total, so the braces around it
// decide what is timed. The total is held by reference and must outlive the watch. Watches must
// not be nested, or the inner time would be counted twice in the processor total.
class Stopwatch
{
public:
    explicit Stopwatch(double& total) : m_total(total), m_start(Clock::now()), m_processorStart(processorSeconds()) {}
    ~Stopwatch()
    {
        m_total += seconds(m_start);
        // The target is looked up when the watch ends, so roundTrip changes it only between the
        // write and the read, while no watch is running.
        if (s_processorTotal) *s_processorTotal += processorSeconds() - m_processorStart;
    }

private:
    double& m_total;
    Clock::time_point m_start;
    double m_processorStart;
};

// Never returns, so callers go on without handling the failed case. In a child process the exit
// also ends its side of the pipe, and the parent then finds the figures incomplete.
[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_wqfx_roundtrip: %s\n", what);
    std::exit(1);
}

// ---- Writing through the API ----

void writeBlock(Database* database, const Block* block, Phases& phases)
{
    // Only the API call is timed here; the setters that filled the block count under fill.
    Stopwatch watch(phases.writeBlocks);
    if (!database->writeBlock(block)) fail("a block was refused");
}

// The inner scope frees the coordinates before the block is written, so the client's copy does not
// add to the peak of the writing.
void writeNodes(Database* database, const Lattice& lattice, Phases& phases)
{
    PtrRef<NodeBlock> block = new NodeBlock(kNodeBlockId, false);
    {
        std::vector<float> coordinates(3 * lattice.count());
        generate(lattice, Payload::Nodes, 0, 0, lattice.count(), reinterpret_cast<unsigned char*>(coordinates.data()));
        // Started after the generating and declared after the vector. Locals are destroyed in
        // reverse order, so the watch stops before the vector is freed, and neither generating nor
        // freeing is timed.
        Stopwatch watch(phases.fill);
        block->setNodes(coordinates);
    }
    writeBlock(database, block.get(), phases);
}

// Hands over the connectivity through one reused buffer, so the client side holds only a chunk of
// it while the block grows.
void writeElements(Database* database, const Lattice& lattice, Phases& phases)
{
    const size_t count = lattice.count();
    std::vector<int> chunk(8 * kChunk);
    PtrRef<ElementBlock> block = new ElementBlock(kElementBlockId, false, false);
    block->setNodeBlockId(kNodeBlockId);
    for (size_t first = 0; first < count; first += kChunk)
    {
        // The last chunk is usually shorter: 1,000,000 hexahedra make 15 full chunks and one of
        // 16,960.
        const size_t n = std::min(kChunk, count - first);
        generate(lattice, Payload::Elements, 0, first, n, reinterpret_cast<unsigned char*>(chunk.data()));
        Stopwatch watch(phases.fill);
        // The length is in node numbers, not in elements, hence 8 * n.
        if (!block->addElements(ElementBlock::HEXAHEDRONS, chunk.data(), 8 * n)) fail("addElements refused");
    }
    // A milestone before the write separates the memory for collecting the connectivity from the
    // memory for writing it.
    milestone("elements given");
    writeBlock(database, block.get(), phases);
    milestone("elements written");
}

// Writes the values of one state, one float per node for a scalar and three for a vector. As in
// writeNodes, the client's array is gone before the write starts.
void writeValues(Database* database, const Lattice& lattice, Payload payload, int state, int blockId, Phases& phases)
{
    const bool scalar = payload == Payload::Scalar;
    PtrRef<ResultValuesBlock> block =
        new ResultValuesBlock(blockId, scalar ? ResultValuesBlock::SCALAR1D : ResultValuesBlock::VECTOR3D, false);
    {
        std::vector<float> values((scalar ? 1 : 3) * lattice.count());
        generate(lattice, payload, state, 0, lattice.count(), reinterpret_cast<unsigned char*>(values.data()));
        Stopwatch watch(phases.fill);
        block->setMapToBlockId(kNodeBlockId, Block::NODES);
        block->setResultValues(values);
    }
    writeBlock(database, block.get(), phases);
}

// Creates the file, writes nodes and elements, then the state list and geometry, then the values
// of each state, and last the two result blocks that refer to those values by id. Closing is part
// of the timed write.
void writeModel(const std::string& path, const Lattice& lattice, Phases& phases)
{
    FileSettings settings;
    settings.compressionLevel = kLevel;
    settings.applicationName = Str("bench_wqfx_roundtrip");
    settings.password = Str(s_password.c_str());
    PtrRef<File> file = new File();
    // Declared outside the timed scope because the database is needed until the last block is
    // written.
    PtrRef<Database> database;
    {
        Stopwatch watch(phases.create);
        if (!file->create(Str(path.c_str()), settings)) fail("create failed");
        database = new Database(file.get(), Str("Benchmark"), 1);
    }

    writeNodes(database.get(), lattice, phases);
    milestone("nodes written");
    writeElements(database.get(), lattice, phases);

    PtrRef<StateInfoBlock> states = new StateInfoBlock();
    PtrRef<GeometryBlock> geometry = new GeometryBlock(1);
    PtrRef<ResultBlock> scalar = new ResultBlock(kScalarBlockId, ResultBlock::SCALAR, ResultBlock::NODE_MAPPING);
    PtrRef<ResultBlock> vector = new ResultBlock(kVectorBlockId, ResultBlock::VECTOR, ResultBlock::NODE_MAPPING);
    {
        Stopwatch watch(phases.fill);
        // The ids given here, 1 to kStates, are the ones the result blocks use below.
        for (int s = 1; s <= kStates; ++s) states->addStateInfo(s, Str(), 0.1f * s, StateInfoBlock::TIME);
        geometry->setElementBlocks(0, {kElementBlockId}, {});
        scalar->setResultId(1);
        vector->setResultId(2);
        for (int s = 1; s <= kStates; ++s)
        {
            // Only ids are entered, before the values blocks exist. They must match those passed
            // to writeValues further down: state 3 refers to blocks 103 and 203.
            scalar->addResultValuesBlock(kScalarValuesBase + s, s);
            vector->addResultValuesBlock(kVectorValuesBase + s, s);
        }
    }
    writeBlock(database.get(), states.get(), phases);
    writeBlock(database.get(), geometry.get(), phases);

    // Each call builds, writes and releases one block before the next begins, so the client never
    // holds two states' values at once.
    for (int s = 1; s <= kStates; ++s)
    {
        writeValues(database.get(), lattice, Payload::Scalar, s, kScalarValuesBase + s, phases);
        writeValues(database.get(), lattice, Payload::Vector, s, kVectorValuesBase + s, phases);
    }
    writeBlock(database.get(), scalar.get(), phases);
    writeBlock(database.get(), vector.get(), phases);
    milestone("results written");

    {
        Stopwatch watch(phases.close);
        if (!file->close()) fail("close failed");
    }
    milestone("closed");
}

// Without padding, the checksum over an array of Vec3f covers exactly the floats that were
// written.
static_assert(sizeof(Vec3f) == 3 * sizeof(float), "nodes are read back as packed triplets");

// ---- Reading through the API ----

struct ReadSums
{
    // Plain numbers only, with no pointers: the sums travel through a pipe as raw bytes and are
    // compared with memcmp.
    uint64_t nodes = 0, elements = 0, scalar[kStates] = {}, vector[kStates] = {};
};

// Finds a block by type and id and ends the program if it is absent or of another class, since the
// cast gives null in both cases. The returned reference is made while the local one still holds
// the block.
template <typename T>
PtrRef<T> lookup(const Database* database, Block::BlockType type, int blockId, Phases& phases)
{
    Stopwatch watch(phases.lookup);
    PtrRef<Block> block = database->blockById(type, blockId);
    T* typed = dynamic_cast<T*>(block.get());
    if (!typed) fail("a block could not be read back");
    return PtrRef<T>(typed);
}

// Reads the blocks back one kind at a time, each in a scope of its own so that its memory is
// released before the next. Sizes are checked and checksums taken outside the stopwatches, so the
// read time holds only API calls.
ReadSums readModel(const std::string& path, const Lattice& lattice, Phases& phases)
{
    ReadSums sums;
    PtrRef<File> file = new File();
    {
        Stopwatch watch(phases.open);
        if (!file->open(Str(path.c_str()), Str(s_password.c_str()))) fail("open failed");
    }
    const Database* database = file->databaseCount() == 1 ? file->database(0) : nullptr;
    if (!database) fail("the database was not found");

    {
        PtrRef<NodeBlock> nodes = lookup<NodeBlock>(database, Block::NODES, kNodeBlockId, phases);
        std::vector<Vec3f> coordinates;
        {
            // The vector is declared outside this scope, so it outlives the watch and freeing it
            // is not counted as reading.
            Stopwatch watch(phases.getters);
            coordinates = nodes->nodes();
        }
        if (coordinates.size() != lattice.count()) fail("wrong node count");
        sums.nodes = checksum(coordinates.data(), coordinates.size() * sizeof(Vec3f));
        milestone("nodes read");
    }
    {
        PtrRef<ElementBlock> elements = lookup<ElementBlock>(database, Block::ELEMENTS, kElementBlockId, phases);
        std::vector<int> connectivity;
        {
            Stopwatch watch(phases.getters);
            // writeElements added the hexahedra in many chunks, yet they are expected back as a
            // single group because all have the same type.
            if (elements->elementGroupCount() != 1 || !elements->elementGroup(0, &connectivity, nullptr))
                fail("wrong element groups");
        }
        if (connectivity.size() != 8 * lattice.count()) fail("wrong element count");
        sums.elements = checksum(connectivity.data(), connectivity.size() * sizeof(int));
        milestone("elements read");
    }
    {
        // The state info block was built without an id of its own and is looked up under 1.
        PtrRef<StateInfoBlock> states = lookup<StateInfoBlock>(database, Block::STATE_INFO, 1, phases);
        PtrRef<GeometryBlock> geometry = lookup<GeometryBlock>(database, Block::GEOMETRY, 1, phases);
        PtrRef<ResultBlock> scalar = lookup<ResultBlock>(database, Block::RESULT, kScalarBlockId, phases);
        PtrRef<ResultBlock> vector = lookup<ResultBlock>(database, Block::RESULT, kVectorBlockId, phases);
        if (states->stateCount() != kStates || geometry->partCount(0, 0) != 1 || scalar->stateCount() != kStates ||
            vector->stateCount() != kStates)
            fail("wrong states, geometry or results");
    }
    for (int s = 1; s <= kStates; ++s)
        for (int scalar = 1; scalar >= 0; --scalar)
        {
            // The same base + s rule as in writing: state 10 is read from block 110 and block 210.
            const int blockId = (scalar ? kScalarValuesBase : kVectorValuesBase) + s;
            PtrRef<ResultValuesBlock> block = lookup<ResultValuesBlock>(database, Block::RESULT_VALUES, blockId, phases);
            std::vector<float> values;
            {
                Stopwatch watch(phases.getters);
                values = block->resultValues();
            }
            if (values.size() != (scalar ? 1 : 3) * lattice.count()) fail("wrong result value count");
            (scalar ? sums.scalar : sums.vector)[s - 1] = checksum(values.data(), values.size() * sizeof(float));
        }

    {
        Stopwatch watch(phases.closeRead);
        file->close();
    }
    milestone("results read");
    return sums;
}

// ---- zlib alone, block by block, on the same payload ----

struct Raw
{
    double deflate = 0, inflate = 0;
    double libdeflateDeflate = 0, libdeflateInflate = 0;  // the compressor the archive adapter uses
    // compressedBytes adds up the output of zlib only; largestBlock sets the memory limit in main.
    uint64_t payloadBytes = 0, compressedBytes = 0, largestBlock = 0;
};

// Generates one payload again, runs it through zlib and then libdeflate, and adds times and sizes
// to raw. Buffers are allocated and filled before each clock starts. The checksum returned should
// equal the one readModel took from the file.
uint64_t rawBlock(const Lattice& lattice, Payload payload, int state, Raw& raw)
{
    const size_t bytes = lattice.count() * itemWidth(payload);
    std::vector<unsigned char> data(bytes);
    generate(lattice, payload, state, 0, lattice.count(), data.data());

    // The size goes in as the capacity of the buffer, at the worst case for this input, and
    // compress2 replaces it with the bytes really used. The steps below rely on that second
    // meaning.
    uLongf compressedSize = compressBound(static_cast<uLong>(bytes));
    std::vector<unsigned char> compressed(compressedSize);
    Clock::time_point start = Clock::now();
    if (compress2(compressed.data(), &compressedSize, data.data(), static_cast<uLong>(bytes), kLevel) != Z_OK)
        fail("zlib compress2 failed");
    raw.deflate += seconds(start);

    std::vector<unsigned char> inflated(bytes);
    uLongf inflatedSize = static_cast<uLongf>(bytes);
    start = Clock::now();
    if (uncompress(inflated.data(), &inflatedSize, compressed.data(), compressedSize) != Z_OK || inflatedSize != bytes)
        fail("zlib uncompress failed");
    raw.inflate += seconds(start);

    // Setting up the codec stays outside the timing, so only the work on the data is measured.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(kLevel);
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (!compressor || !decompressor) fail("libdeflate could not start");
    std::vector<unsigned char> deflated(libdeflate_deflate_compress_bound(compressor, bytes));
    start = Clock::now();
    // Returns 0 when the output does not fit, which is checked below together with the inflating.
    // This is bare deflate data, while compress2 adds the zlib wrapper with its Adler-32 checksum.
    const size_t deflatedSize = libdeflate_deflate_compress(compressor, data.data(), bytes, deflated.data(), deflated.size());
    raw.libdeflateDeflate += seconds(start);
    // The inflating reuses the buffer zlib filled. With a null pointer for the actual size,
    // libdeflate reports success only if exactly the expected number of bytes comes out.
    start = Clock::now();
    if (!deflatedSize ||
        libdeflate_deflate_decompress(decompressor, deflated.data(), deflatedSize, inflated.data(), bytes, nullptr) !=
            LIBDEFLATE_SUCCESS)
        fail("libdeflate failed");
    raw.libdeflateInflate += seconds(start);
    libdeflate_free_compressor(compressor);
    libdeflate_free_decompressor(decompressor);

    raw.payloadBytes += bytes;
    raw.compressedBytes += compressedSize;
    raw.largestBlock = std::max<uint64_t>(raw.largestBlock, bytes);
    // The buffer now holds what libdeflate restored, so the checksum covers generating, deflating
    // and inflating.
    return checksum(inflated.data(), bytes);
}

// Gives 0 when the file cannot be examined, so only the printed size suffers and the run goes on.
uint64_t fileSize(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// ---- One round trip: write, read back ----

struct RunFigures
{
    // The struct must stay trivially copyable, with no strings or vectors, because
    // roundTripInChild sends it as bytes.
    Phases phases;
    double processorWrite = 0, processorRead = 0;  // of the timed steps
    double peakWrite = 0, peakRead = 0;
    uint64_t archiveSize = 0;
    ReadSums sums;
};

// Writes the file, reads it back and deletes it, collecting times, peaks and checksums. The
// processor time target is moved from one total to the other between the two halves.
RunFigures roundTrip(const std::string& path, const Lattice& lattice)
{
    RunFigures run;
    s_steps.clear();
    // Without this the first step would also show the peak of whatever ran before it.
    if (s_stepPeaks) resetHighWater();
    s_processorTotal = &run.processorWrite;
    writeModel(path, lattice, run.phases);
    run.peakWrite = peakMiB();
    // Marks where the list passes from writing to reading, since both add to the same one.
    const size_t writeSteps = s_steps.size();
    run.archiveSize = fileSize(path);
    s_processorTotal = &run.processorRead;
    run.sums = readModel(path, lattice, run.phases);
    // The pointer refers to a local variable, so it is cleared before run goes out of scope.
    s_processorTotal = nullptr;
    run.peakRead = peakMiB();
    for (size_t i = 0; i < s_steps.size(); ++i)
    {
        // The write peak takes in the writing steps only, while the read peak takes in all of them
        // and is thus the peak of the whole run. For writing steps of 60 and 90 MiB and a reading
        // step of 70, both come to 90.
        if (i < writeSteps) run.peakWrite = std::max(run.peakWrite, s_steps[i].second);
        run.peakRead = std::max(run.peakRead, s_steps[i].second);
    }
    ::unlink(path.c_str());
    return run;
}

// Prints nothing when no step was recorded, as with --no-steps.
void printSteps(const char* label)
{
    if (s_steps.empty()) return;
    std::printf("    peak of each step%s (MiB):", label);
    for (const auto& step : s_steps) std::printf(" %s %.1f;", step.first, step.second);
    std::printf("\n");
}

// The round trip with the given password in a child process, its figures handed back through a pipe.
RunFigures roundTripInChild(const std::string& path, const Lattice& lattice, const std::string& password,
                            const char* label)
{
    // The child writes to fds[1] and the parent reads from fds[0]. Each closes the end it does not
    // use; if the parent kept the write end open, its read would never see the end of the data.
    int fds[2];
    if (::pipe(fds) != 0) fail("no pipe for a child's figures");
    const pid_t child = forkChildProcess([&]() -> int {
        ::close(fds[0]);
        // Set in the child's own memory, so the parent's password stays as it was for the next
        // run.
        s_password = password;
        const RunFigures run = roundTrip(path, lattice);
        // Printed by the child because the list of steps exists only there; it is not part of the
        // figures handed back.
        printSteps(label);
        const char* bytes = reinterpret_cast<const char*>(&run);
        // A write to a pipe may take fewer bytes than offered, so the loop continues from where
        // the last one stopped.
        for (size_t done = 0; done < sizeof run;)
        {
            const ssize_t written = ::write(fds[1], bytes + done, sizeof run - done);
            if (written <= 0) return 1;
            done += static_cast<size_t>(written);
        }
        return 0;
    });
    ::close(fds[1]);
    RunFigures run;
    char* bytes = reinterpret_cast<char*>(&run);
    size_t done = 0;
    // Stops when all bytes have arrived, when the child has closed its end, or on an error.
    // Reading comes before waiting, so the child cannot be stuck on a full pipe while the parent
    // waits for it.
    for (ssize_t got; done < sizeof run && (got = ::read(fds[0], bytes + done, sizeof run - done)) > 0;)
        done += static_cast<size_t>(got);
    ::close(fds[0]);
    // The wait comes first in the condition, so the child is waited for even when its figures came
    // back short.
    if (waitForChild(child) != 0 || done != sizeof run) fail("a round trip in a child process failed");
    return run;
}

}  // namespace

// Runs the round trip, directly or twice in child processes, then the codecs alone on the same
// data, checks that all checksums agree, and only then prints the figures.
int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_wqfx_roundtrip [--steps | --no-steps] [--password] [directory] [lattice edge]\n"))
        return 0;
    std::vector<std::string> args(argv + 1, argv + argc);
    // The options are recognised only in this order, steps before password. Each one found is
    // erased, so the next is again args[0] and what remains is the directory and the edge.
    if (!args.empty() && (args[0] == "--steps" || args[0] == "--no-steps"))
    {
        s_stepPeaks = args[0] == "--steps";
        args.erase(args.begin());
    }
    if (!args.empty() && args[0] == "--password")
    {
        s_password = "bench password";
        args.erase(args.begin());
    }
    const std::string directory = args.size() > 0 ? args[0] : "/tmp";
    // atoi gives 0 for text that is not a number, which the next check turns away.
    const Lattice lattice{args.size() > 1 ? static_cast<size_t>(std::atoi(args[1].c_str())) : 100};
    if (lattice.n < 2) fail("the lattice edge must be at least 2");
    // The process id keeps runs in the same directory apart. The two child runs share this one
    // path, which works because they follow one another and each deletes the file at its end.
    const std::string path = directory + "/bench_wqfx_roundtrip-" + std::to_string(::getpid()) + ".wqfx";
    const bool compare = !s_password.empty();

    PtrRef<Instance> instance = CoreComponent::initialize();
    // Started before the child processes are made, so they begin with the component already
    // running.
    if (!WQFxComponent::initialize(instance.get())) fail("the component did not start");

    std::printf("%zu nodes, %zu hexahedra, %d states of a scalar and a vector result, level %d%s\n", lattice.count(),
                lattice.count(), kStates, kLevel, s_password.empty() ? "" : ", plain and encrypted");
    const double baseline = peakMiB();

    // Stays all zeros without --password and is read only where compare is set.
    RunFigures plain;
    if (compare) plain = roundTripInChild(path, lattice, std::string(), ", plain");
    const RunFigures run = compare ? roundTripInChild(path, lattice, s_password, ", encrypted") : roundTrip(path, lattice);
    const Phases& phases = run.phases;
    const double peakWrite = run.peakWrite, peakRead = run.peakRead;
    const uint64_t archiveSize = run.archiveSize;

    // Last, so its whole-block buffers do not count in the API's peak.
    Raw raw;
    const ReadSums& sums = run.sums;
    // Here and below the call stands before "&& same", so a mismatch does not skip the later
    // blocks.
    bool same = rawBlock(lattice, Payload::Nodes, 0, raw) == sums.nodes;
    same = rawBlock(lattice, Payload::Elements, 0, raw) == sums.elements && same;
    for (int s = 1; s <= kStates; ++s)
    {
        same = rawBlock(lattice, Payload::Scalar, s, raw) == sums.scalar[s - 1] && same;
        same = rawBlock(lattice, Payload::Vector, s, raw) == sums.vector[s - 1] && same;
    }
    if (compare && std::memcmp(&plain.sums, &sums, sizeof sums) != 0) same = false;
    if (!same) fail("the data read back differs from the data written");

    // MB means 10^6 bytes here, MiB 2^20. The default lattice has 12 MB of nodes, 32 MB of
    // elements and ten states of 4 + 12 MB, 204 MB in all.
    const double mb = static_cast<double>(raw.payloadBytes) / 1e6;
    // Below 1 means that the API took less time than zlib alone on the same bytes.
    const double writeRatio = phases.writeTotal() / raw.deflate;
    const double readRatio = phases.readTotal() / raw.inflate;
    // The connectivity is the largest block: 32,000,000 bytes are 30.5 MiB at the default edge,
    // which makes the limit 94.5 MiB.
    const double largestMiB = static_cast<double>(raw.largestBlock) / (1024.0 * 1024.0);
    const double limit = largestMiB + 64.0;
    // Shows what the reading costs beyond the codec: at 1.5 it takes half as long again as
    // inflating the same bytes in memory.
    const double codecRatio = phases.readTotal() / raw.libdeflateInflate;
    // Below a million nodes the fixed cost of each block weighs more: the read goal is looser.
    const double readGoal = lattice.count() < 1000000 ? 1.0 : 0.8;

    // Counts nodes, elements and two values blocks per state, 22 in all. The state info, geometry
    // and result blocks are timed in the API figures but are not part of the payload.
    std::printf("payload               %8.1f MB in %d data blocks, the largest %.1f MiB\n", mb, 2 + 2 * kStates, largestMiB);
    std::printf("API write             %8.3f s  %7.1f MB/s\n", phases.writeTotal(), mb / phases.writeTotal());
    std::printf("    create + database %8.3f s\n", phases.create);
    std::printf("    setters           %8.3f s\n", phases.fill);
    std::printf("    writeBlock        %8.3f s\n", phases.writeBlocks);
    std::printf("    close             %8.3f s\n", phases.close);
    std::printf("API read              %8.3f s  %7.1f MB/s\n", phases.readTotal(), mb / phases.readTotal());
    std::printf("    open              %8.3f s\n", phases.open);
    std::printf("    blockById         %8.3f s\n", phases.lookup);
    std::printf("    getters           %8.3f s\n", phases.getters);
    std::printf("    close             %8.3f s\n", phases.closeRead);
    std::printf("zlib deflate          %8.3f s  %7.1f MB/s  (compress2 level %d, per block)\n", raw.deflate,
                mb / raw.deflate, kLevel);
    std::printf("zlib inflate          %8.3f s  %7.1f MB/s  (uncompress, per block)\n", raw.inflate, mb / raw.inflate);
    std::printf("libdeflate alone      %8.3f s deflate, %.3f s inflate  (the archive adapter's codec, same level)\n",
                raw.libdeflateDeflate, raw.libdeflateInflate);
    std::printf("libdeflate inflate    %8.3f s  %7.1f MB/s  (read-only: the codec alone, %.2f x zlib inflate)\n",
                raw.libdeflateInflate, mb / raw.libdeflateInflate, raw.libdeflateInflate / raw.inflate);
    // A missed goal is only printed and does not change the exit status.
    std::printf("write ratio           %8.3f    (write / deflate, goal <= 0.6)  %s\n", writeRatio,
                writeRatio <= 0.6 ? "met" : "MISSED");
    std::printf("read ratio            %8.3f    (read / inflate, goal <= %.1f)  %s\n", readRatio, readGoal,
                readRatio <= readGoal ? "met" : "MISSED");
    std::printf("read / codec          %8.3f    (read / libdeflate inflate alone)\n", codecRatio);
    std::printf("archive size          %8.1f MB  (zlib alone %.1f MB)\n", archiveSize / 1e6, raw.compressedBytes / 1e6);
    std::printf("peak resident memory  %8.1f MiB after writing, %.1f MiB after reading (%.1f MiB at start; "
                "limit %.1f MiB + 64 MiB = %.1f MiB)  %s\n",
                peakWrite, peakRead, baseline, largestMiB, limit, std::max(peakWrite, peakRead) <= limit ? "met" : "MISSED");
    // In a comparison each child has already printed its own steps, and the list in this process
    // is empty.
    if (!compare) printSteps("");
    if (compare)
    {
        // The goals: encrypted reads within 1.15 times and writes within 1.1 times the plain ones.
        const double readCost = phases.readTotal() / plain.phases.readTotal();
        const double writeCost = phases.writeTotal() / plain.phases.writeTotal();
        std::printf("encrypted beside plain      plain   encrypted   encrypted / plain\n");
        std::printf("    API write         %8.3f s  %8.3f s  %8.3f  (goal <= 1.1)  %s\n", plain.phases.writeTotal(),
                    phases.writeTotal(), writeCost, writeCost <= 1.1 ? "met" : "MISSED");
        std::printf("    API read          %8.3f s  %8.3f s  %8.3f  (goal <= 1.15)  %s\n", plain.phases.readTotal(),
                    phases.readTotal(), readCost, readCost <= 1.15 ? "met" : "MISSED");
        // Processor time adds up all threads, so it can exceed the wall time of the same steps
        // when work runs in parallel.
        std::printf("    write, processor  %8.3f s  %8.3f s  %8.3f\n", plain.processorWrite, run.processorWrite,
                    run.processorWrite / plain.processorWrite);
        std::printf("    read, processor   %8.3f s  %8.3f s  %8.3f\n", plain.processorRead, run.processorRead,
                    run.processorRead / plain.processorRead);
        // Both columns are divided by the same zlib time, measured once in this process.
        std::printf("    read / inflate    %8.3f    %8.3f             (goal <= 0.8)\n",
                    plain.phases.readTotal() / raw.inflate, readRatio);
        std::printf("    archive size      %8.1f MB %8.1f MB\n", plain.archiveSize / 1e6, archiveSize / 1e6);
        std::printf("    peak memory       %8.1f MiB %7.1f MiB  (after writing)\n", plain.peakWrite, peakWrite);
        std::printf("                      %8.1f MiB %7.1f MiB  (after reading)\n", plain.peakRead, peakRead);
    }
    // Reached only if every step worked and the data matched; otherwise fail has already ended the
    // program with status 1.
    return 0;
}
