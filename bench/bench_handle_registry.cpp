// What the libraries' handle registries cost, through the exported entry points as the managed
// client calls them (dlopen, RTLD_LOCAL; the libraries default to those of this build, so the
// same program measures another build's libraries given their paths). One measurement a process,
// so that its peak memory is its own:
//
//   bench_handle_registry vec3f [count] [core]
//       makes count Vec3f (new_Vec3f), reads each one's x and deletes them all: processor time and
//       peak resident memory of the process, and the resident memory left once they went.
//   bench_handle_registry lender [others] [deletes] [core] [wqfx]
//       with `others` live settings handles, times delete_File of a file that lent its settings
//       (File_settings): a lender's end costs what it lent, not the table.
//   bench_handle_registry reuse [blocks] [cycles] [core] [wqfx]
//       writes a file of one database of `blocks` node blocks, then opens and closes one File
//       `cycles` times, asking each session for every block: the resident memory after the
//       first cycle and after the last.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include "BenchSupport.h"

namespace {

// Loads the libraries at run time, looks up their exported functions by name and measures one
// scenario per process. main picks the scenario from the first argument; vec3f needs a single
// Library, while lender and reuse go through WQFx, which loads both libraries and initializes them
// in the order they need. The function types are spelled out at each lookup, and handles travel as
// plain void pointers. Exceptions raised inside the libraries arrive through callbacks that count
// them in g_raised, which each scenario checks before it prints its result.
const char* const kCorePrefix = "CSharp_TorvanefTorvaneModelKit_";
const char* const kWQFxPrefix = "CSharp_TorvanefTorvaneModelKitfWQFx_";
const char* const kUsage =
    "usage: bench_handle_registry vec3f [count] [core]\n"
    "       bench_handle_registry lender [others] [deletes] [core] [wqfx]\n"
    "       bench_handle_registry reuse [blocks] [cycles] [core] [wqfx]\n";

// Counts the exceptions of both kinds and from both libraries; anything but 0 makes a scenario
// return 1 instead of printing figures.
int g_raised = 0;

// Only the first exception is printed, since the old value of the counter is tested; later ones
// are just counted, so a failure in a long loop doesn't flood the output.
void countException(const char* message)
{
    if (g_raised++ == 0) std::fprintf(stderr, "exception raised: %s\n", message ? message : "");
}

void countArgumentException(const char* message, const char* param)
{
    if (g_raised++ == 0) std::fprintf(stderr, "argument exception raised: %s (%s)\n", message ? message : "", param ? param : "");
}

// One loaded library with the prefix of its exported names. It is never unloaded, so function
// pointers taken from it stay valid until the process ends.
struct Library
{
    Library(const char* path, const char* prefix, const char* module) : prefix(prefix)
    {
        // RTLD_NOW binds the library's functions while loading, so an unresolved one fails here
        // and no lazy binding falls into a measured stretch.
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            std::fprintf(stderr, "bench_handle_registry: %s\n", dlerror());
            std::exit(2);
        }
        typedef void (*Callback)(const char*);
        typedef void (*ArgumentCallback)(const char*, const char*);
        Callback e = countException;
        // The callbacks go in before any other call into the library. One function fills all
        // eleven slots, so the count doesn't tell the kinds apart. The registration functions
        // carry the module's name instead of the prefix, hence raw rather than fn.
        raw<void(Callback, Callback, Callback, Callback, Callback, Callback, Callback, Callback, Callback, Callback,
                 Callback)>(std::string("SWIGRegisterExceptionCallbacks_") + module)(e, e, e, e, e, e, e, e, e, e, e);
        ArgumentCallback a = countArgumentException;
        raw<void(ArgumentCallback, ArgumentCallback, ArgumentCallback)>(
            std::string("SWIGRegisterExceptionArgumentCallbacks_") + module)(a, a, a);
    }
    // Looks up a name exactly as given and ends the process with 2 if it is absent, so callers
    // needn't test the result. Nothing compares Sig with the real function: a wrong parameter or
    // return type compiles and then misbehaves at the call.
    template <typename Sig>
    Sig* raw(const std::string& name) const
    {
        void* address = dlsym(handle, name.c_str());
        if (!address)
        {
            std::fprintf(stderr, "bench_handle_registry: no symbol %s\n", name.c_str());
            std::exit(2);
        }
        return reinterpret_cast<Sig*>(address);
    }
    template <typename Sig>
    Sig* fn(const std::string& name) const
    {
        // With the core prefix, "delete_Vec3f" becomes
        // "CSharp_TorvanefTorvaneModelKit_delete_Vec3f___".
        return raw<Sig>(prefix + name + "___");
    }
    void* handle;
    std::string prefix;
};

// User and system time of the whole process, all threads together; waiting isn't counted. Only the
// difference of two calls is of use.
double processorSeconds()
{
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The second number in statm is the resident size in pages: 2560 pages of 4096 bytes give 10 MiB.
// If the file can't be read, the result is 0.
double residentMiB()
{
    long pages = 0, resident = 0;
    FILE* statm = std::fopen("/proc/self/statm", "r");
    if (statm)
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int vec3f(int count, const char* corePath)
{
    Library core(corePath, kCorePrefix, "TovCore_module");
    auto newVec3f = core.fn<void*(float, float, float)>("new_Vec3f__SWIG_2");
    auto getX = core.fn<float(void*)>("Vec3f_X_get");
    auto deleteVec3f = core.fn<void(void*)>("delete_Vec3f");
    // Taken once the library is loaded and its functions are found, so neither counts towards what
    // the handles cost.
    const double before = residentMiB();
    const double start = processorSeconds();
    // The array of handles belongs to the measured time and memory.
    std::vector<void*> handles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) handles[i] = newVec3f(static_cast<float>(i), 1.0f, 2.0f);
    double sum = 0;
    for (void* handle : handles) sum += getX(handle);
    for (void* handle : handles) deleteVec3f(handle);
    const double seconds = processorSeconds() - start;
    // The x values are 0 to count - 1, so their sum must be count * (count - 1) / 2,
    // 499,999,500,000 for a million. The comparison is exact as long as a float holds each x
    // exactly, which is so for integers up to 16,777,216.
    if (g_raised || sum != static_cast<double>(count) * (count - 1) / 2) return 1;
    // The handle array is still allocated here, so the memory left includes it: about 7.6 MiB for
    // a million 8-byte pointers.
    std::printf("vec3f: %d made, read, deleted: %.3f s of processor time, peak %.1f MiB (%.1f MiB before), "
                "%.1f MiB resident after\n",
                count, seconds, bench::PeakMiB(), before, residentMiB());
    return 0;
}

// Both libraries, ready for use. The members are initialized in the order of their declaration, so
// core is loaded before wqfx.
struct WQFx
{
    WQFx(const char* corePath, const char* wqfxPath)
        : core(corePath, kCorePrefix, "TovCore_module"), wqfx(wqfxPath, kWQFxPrefix, "TovWQFx_module")
    {
        // The core component has to exist and hold a reference before the second library is
        // initialized with it.
        void* instance = core.fn<void*()>("CoreComponent_initialize__SWIG_2")();
        core.fn<void(void*)>("RefCountedObject_addRef")(instance);
        wqfx.fn<unsigned(void*)>("WQFxComponent_initialize")(instance);
    }
    // Each result is a handle that the caller releases with deleteStr. Both functions look up
    // their symbol on every call, so they don't belong in a timed loop.
    void* str(const std::u16string& text) { return core.fn<void*(const char16_t*)>("new_Str__SWIG_2")(text.c_str()); }
    void deleteStr(void* s) { core.fn<void(void*)>("delete_Str")(s); }
    Library core;
    Library wqfx;
};

int lender(int others, int deletes, const char* corePath, const char* wqfxPath)
{
    WQFx libs(corePath, wqfxPath);
    auto newSettings = libs.wqfx.fn<void*()>("new_FileSettings");
    auto deleteSettings = libs.wqfx.fn<void(void*)>("delete_FileSettings");
    auto newFile = libs.wqfx.fn<void*()>("new_File");
    auto settingsOf = libs.wqfx.fn<void*(void*)>("File_settings");
    auto deleteFile = libs.wqfx.fn<void(void*)>("delete_File");
    // These handles stay alive through all timed deletes and fill the table; they are released
    // only afterwards.
    std::vector<void*> live(static_cast<size_t>(others));
    for (void*& handle : live) handle = newSettings();
    double best = 1e300, total = 0;
    for (int i = 0; i < deletes; ++i)
    {
        void* file = newFile();
        // The returned handle isn't needed: the call only makes the file lend its settings, so
        // that the delete below has something to end.
        settingsOf(file);
        const auto start = bench::Clock::now();
        // The function was looked up before the loop, so only the delete itself lies between the
        // two clock readings.
        deleteFile(file);
        const double seconds = bench::Seconds(start);
        best = std::min(best, seconds);
        total += seconds;
    }
    for (void* handle : live) deleteSettings(handle);
    if (g_raised) return 1;
    std::printf("lender: delete_File after File_settings with %d other live handles: %.2f us mean, %.2f us best "
                "(%d deletes)\n",
                others, total * 1e6 / deletes, best * 1e6, deletes);
    return 0;
}

int reuse(int blocks, int cycles, const char* corePath, const char* wqfxPath)
{
    WQFx libs(corePath, wqfxPath);
    Library& fx = libs.wqfx;
    const std::u16string name = u"bench_handle_registry_reuse.wqfx";
    {
        void* settings = fx.fn<void*()>("new_FileSettings")();
        void* file = fx.fn<void*()>("new_File")();
        void* path = libs.str(name);
        if (!fx.fn<unsigned(void*, void*, void*)>("File_create")(file, path, settings)) return 1;
        void* label = libs.str(u"model");
        void* database = fx.fn<void*(void*, void*, int)>("new_Database")(file, label, 0);
        libs.deleteStr(label);
        void* coordinates = libs.core.fn<void*()>("new_FloatArr__SWIG_0")();
        // Twelve values, 0 to 5.5, make the x, y and z of four nodes; every node block gets the
        // same ones.
        for (int i = 0; i < 12; ++i) libs.core.fn<void(void*, float)>("FloatArr_Add")(coordinates, i * 0.5f);
        // Each block's handle is deleted as soon as it is written, so the handles don't pile up
        // while the file is made.
        for (int id = 1; id <= blocks; ++id)
        {
            void* nodes = fx.fn<void*(int, unsigned)>("new_NodeBlock")(id, 0);
            fx.fn<unsigned(void*, void*)>("NodeBlock_setNodes__SWIG_1")(nodes, coordinates);
            fx.fn<unsigned(void*, void*)>("Database_writeBlock")(database, nodes);
            fx.fn<void(void*)>("delete_Block")(nodes);
        }
        libs.core.fn<void(void*)>("delete_FloatArr")(coordinates);
        // One hexahedron on the first node block, in one geometry of state 1.
        void* elements = fx.fn<void*(int, unsigned, unsigned)>("new_ElementBlock")(blocks + 1, 0, 0);
        // A node block has just four nodes, so the eight corners use each of them twice.
        const int hexahedron[8] = {0, 1, 2, 3, 0, 1, 2, 3};
        fx.fn<unsigned(void*, int, const int*, unsigned)>("ElementBlock_addElements__SWIG_3")(elements, 12, hexahedron, 8);
        fx.fn<void(void*, int)>("ElementBlock_NodeBlockId_set")(elements, 1);
        void* geometry = fx.fn<void*(unsigned)>("new_GeometryBlock")(1);
        fx.fn<unsigned(void*, unsigned, int, int, int)>("GeometryBlock_addElementBlockForState")(geometry, 0, blocks + 1, 1, 1);
        for (void* block : {elements, geometry})
        {
            fx.fn<unsigned(void*, void*)>("Database_writeBlock")(database, block);
            fx.fn<void(void*)>("delete_Block")(block);
        }
        void* states = fx.fn<void*()>("new_StateInfoBlock")();
        void* first = libs.str(u"first");
        fx.fn<unsigned(void*, int, void*, float, int)>("StateInfoBlock_addStateInfo")(states, 1, first, 0.5f, 0);
        libs.deleteStr(first);
        fx.fn<unsigned(void*, void*)>("Database_writeBlock")(database, states);
        fx.fn<void(void*)>("delete_Block")(states);
        // The file is closed before the database, file and settings handles are deleted, and a
        // failed close ends the run.
        if (!fx.fn<unsigned(void*)>("File_close")(file)) return 1;
        fx.fn<void(void*)>("delete_Database")(database);
        fx.fn<void(void*)>("delete_File")(file);
        fx.fn<void(void*)>("delete_FileSettings")(settings);
        libs.deleteStr(path);
    }
    // Looked up once, so that the cycles below contain no symbol lookups.
    auto open = fx.fn<unsigned(void*, void*)>("File_open");
    auto close = fx.fn<unsigned(void*)>("File_close");
    auto databaseOf = fx.fn<void*(void*, unsigned)>("File_database");
    auto blockByIndex = fx.fn<void*(void*, int, unsigned)>("Database_blockByIndex");
    auto addRef = libs.core.fn<void(void*)>("RefCountedObject_addRef");
    auto deleteBlock = fx.fn<void(void*)>("delete_Block");
    // The same File serves all sessions; a new one per cycle would not show what reopening leaves
    // behind.
    void* file = fx.fn<void*()>("new_File")();
    void* path = libs.str(name);
    double afterFirst = 0;
    for (int cycle = 1; cycle <= cycles; ++cycle)
    {
        if (!open(file, path)) return 1;
        void* database = databaseOf(file, 0);
        for (int i = 0; i < blocks; ++i)
        {
            // A block comes with no reference: the caller adds the one it deletes.
            void* block = blockByIndex(database, 0, static_cast<unsigned>(i));
            if (!block) return 1;
            addRef(block);
            deleteBlock(block);
        }
        close(file);
        // The first cycle brings the allocations made only once, so it is the baseline: a ratio
        // near 1 means that the later sessions added little.
        if (cycle == 1) afterFirst = residentMiB();
    }
    // Read while the File still exists, as after the first cycle, so that the two figures compare
    // like with like.
    const double afterLast = residentMiB();
    fx.fn<void(void*)>("delete_File")(file);
    libs.deleteStr(path);
    std::remove("bench_handle_registry_reuse.wqfx");
    if (g_raised) return 1;
    std::printf("reuse: one File, %d sessions of %d blocks: %.1f MiB resident after the first, %.1f MiB after the "
                "last (%.2fx)\n",
                cycles, blocks, afterFirst, afterLast, afterLast / afterFirst);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Asking for help returns 0; a missing mode prints the usage to stderr and returns 2, as does
    // an unknown mode at the end.
    if (bench::PrintedHelp(argc, argv, kUsage) || argc < 2)
    {
        if (argc < 2) std::fputs(kUsage, stderr);
        return argc < 2 ? 2 : 0;
    }
    const std::string mode = argv[1];
    // A left-out argument takes its default, but one that is no number becomes 0.
    const auto number = [&](int i, int fallback) { return argc > i ? std::atoi(argv[i]) : fallback; };
    const auto path = [&](int i, const char* fallback) { return argc > i ? argv[i] : fallback; };
    if (mode == "vec3f") return vec3f(number(2, 1000000), path(3, TOV_CORE_LIBRARY_PATH));
    if (mode == "lender")
        return lender(number(2, 1000000), number(3, 200), path(4, TOV_CORE_LIBRARY_PATH), path(5, TOV_WQFX_LIBRARY_PATH));
    if (mode == "reuse")
        return reuse(number(2, 20000), number(3, 400), path(4, TOV_CORE_LIBRARY_PATH), path(5, TOV_WQFX_LIBRARY_PATH));
    std::fputs(kUsage, stderr);
    return 2;
}
