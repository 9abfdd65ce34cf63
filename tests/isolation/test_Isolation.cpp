// Loads two libraries that each carry their own copy of the framework and core code, two that
// also carry the result-file code, and both deliverables, into one process. Each copy must keep
// its own component state, log manager and assertion settings: nothing may be shared or
// interposed between them.

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace {

// A probe library and the functions bound from it.
struct Library
{
    void* handle = nullptr;

    template <typename F>
    void bind(F& function, const char* name)
    {
        function = reinterpret_cast<F>(dlsym(handle, name));
        ASSERT_NE(function, nullptr) << name << ": " << dlerror();
    }

    void open(const char* path)
    {
        handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
};

// Copies A and B of one probe library. They stay loaded for the whole process, as a client
// keeps them.
template <typename P>
class LibraryPair : public ::testing::Test
{
protected:
    static void loadPair(const char* pathA, const char* pathB)
    {
        if (!s_a.handle) s_a.load(pathA);
        if (!s_b.handle) s_b.load(pathB);
    }

    void SetUp() override
    {
        ASSERT_NE(s_a.handle, nullptr);
        ASSERT_NE(s_b.handle, nullptr);
    }

    static P s_a;
    static P s_b;
};

template <typename P>
P LibraryPair<P>::s_a;
template <typename P>
P LibraryPair<P>::s_b;

struct Probe : Library
{
    int (*initialize)(char*, size_t) = nullptr;
    int (*instanceVersion)() = nullptr;
    void (*setLevel)(const char*, int) = nullptr;
    int (*level)(const char*) = nullptr;
    const void* (*frameworkLogManager)() = nullptr;
    void (*setParamAssertThrows)(int) = nullptr;
    int (*paramAssertThrows)() = nullptr;

    void load(const char* path)
    {
        ASSERT_NO_FATAL_FAILURE(open(path));
        bind(initialize, "tov_probe_initialize");
        bind(instanceVersion, "tov_probe_instance_version");
        bind(setLevel, "tov_probe_set_level");
        bind(level, "tov_probe_level");
        bind(frameworkLogManager, "tov_probe_framework_log_manager");
        bind(setParamAssertThrows, "tov_probe_set_param_assert_throws");
        bind(paramAssertThrows, "tov_probe_param_assert_throws");
    }
};

class TwoLibraries : public LibraryPair<Probe>
{
protected:
    static void SetUpTestSuite() { loadPair(TOV_PROBE_A_PATH, TOV_PROBE_B_PATH); }
};

TEST_F(TwoLibraries, AreSeparateCopies)
{
    EXPECT_NE(s_a.handle, s_b.handle);
    EXPECT_NE(s_a.initialize, s_b.initialize);
    EXPECT_NE(s_a.frameworkLogManager(), s_b.frameworkLogManager());
}

TEST_F(TwoLibraries, EachStartsItsComponentOnce)
{
    char text[512];

    EXPECT_EQ(s_a.initialize(text, sizeof text), 0x20400) << text;
    EXPECT_EQ(s_b.initialize(text, sizeof text), 0x20400) << text;

    // A second start-up in the same library is refused; the first handle stays valid.
    EXPECT_EQ(s_a.initialize(text, sizeof text), 0);
    EXPECT_EQ(std::string(text).rfind("Core Component cannot be initialized more than once per process.", 0), 0u)
        << text;
    EXPECT_EQ(s_a.instanceVersion(), 132096);

    EXPECT_EQ(s_b.initialize(text, sizeof text), 0);
    EXPECT_EQ(s_b.instanceVersion(), 132096);
}

TEST_F(TwoLibraries, LogLevelsStayApart)
{
    const int defaultLevel = s_b.level("isolation.levels");
    ASSERT_EQ(defaultLevel, s_a.level("isolation.levels"));

    s_a.setLevel("isolation.levels", 4);
    EXPECT_EQ(s_a.level("isolation.levels"), 4);
    EXPECT_EQ(s_a.level("isolation.levels.child"), 4);
    EXPECT_EQ(s_b.level("isolation.levels"), defaultLevel);
    EXPECT_EQ(s_b.level("isolation.levels.child"), defaultLevel);

    s_b.setLevel("", 0);
    EXPECT_EQ(s_b.level("isolation.levels"), 0);
    EXPECT_EQ(s_a.level("isolation.levels"), 4);
    EXPECT_EQ(s_a.level(""), defaultLevel);

    s_b.setLevel("", defaultLevel);
    s_a.setLevel("", defaultLevel);
}

TEST_F(TwoLibraries, ParamAssertFlagsStayApart)
{
    ASSERT_EQ(s_a.paramAssertThrows(), 0);
    ASSERT_EQ(s_b.paramAssertThrows(), 0);

    s_a.setParamAssertThrows(1);
    EXPECT_EQ(s_a.paramAssertThrows(), 1);
    EXPECT_EQ(s_b.paramAssertThrows(), 0);

    s_a.setParamAssertThrows(0);
}

TEST(CoreLibrary, LoadsAndHidesFrameworkSymbols)
{
    void* handle = dlopen(TOV_CORE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();

    // Spot checks of what the export test checks in full: framework and core code is inside
    // the library but not reachable from outside.
    EXPECT_EQ(dlsym(handle, "_ZN3rvk10LogManager8instanceEv"), nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN3tov13CoreComponent10initializeEv"), nullptr);

    // Left loaded, as a client keeps it: the framework's assertion handler is by design not
    // released at unload, which the leak checker would report after a dlclose.
}

// ---- Result-file component: two copies, one of them started ----

struct WqfxProbe : Library
{
    int (*initialize)(char*, size_t) = nullptr;
    int (*isInitialized)() = nullptr;
    void (*setLevel)(const char*, int) = nullptr;
    int (*level)(const char*) = nullptr;
    int (*logManagerInstalled)() = nullptr;
    int (*writeAndRead)(const char*, char*, size_t) = nullptr;

    void load(const char* path)
    {
        ASSERT_NO_FATAL_FAILURE(open(path));
        bind(initialize, "tov_probe_wqfx_initialize");
        bind(isInitialized, "tov_probe_wqfx_is_initialized");
        bind(setLevel, "tov_probe_wqfx_set_level");
        bind(level, "tov_probe_wqfx_level");
        bind(logManagerInstalled, "tov_probe_wqfx_log_manager_installed");
        bind(writeAndRead, "tov_probe_wqfx_write_and_read");
    }
};

// Copy A is started in every test that needs it (a repeated start-up is harmless); copy B is
// never started in this process.
class TwoWqfxLibraries : public LibraryPair<WqfxProbe>
{
protected:
    static void SetUpTestSuite() { loadPair(TOV_WQFX_PROBE_A_PATH, TOV_WQFX_PROBE_B_PATH); }

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LibraryPair::SetUp());
        m_dir = std::filesystem::temp_directory_path() / ("tov-isolation-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }

    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    static void startA()
    {
        char text[512];
        ASSERT_EQ(s_a.initialize(text, sizeof text), 1) << text;
    }

    std::filesystem::path m_dir;
};

TEST_F(TwoWqfxLibraries, StartingOneCopyLeavesTheOtherUnstarted)
{
    EXPECT_NE(s_a.isInitialized, s_b.isInitialized);
    EXPECT_EQ(s_b.isInitialized(), 0);

    startA();
    EXPECT_EQ(s_a.isInitialized(), 1);
    EXPECT_EQ(s_a.logManagerInstalled(), 1);
    EXPECT_EQ(s_b.isInitialized(), 0);
}

TEST_F(TwoWqfxLibraries, LogLevelsStayApart)
{
    startA();
    const int defaultLevel = s_b.level("tov.comp.wqfx");
    ASSERT_EQ(defaultLevel, s_a.level("tov.comp.wqfx"));

    s_a.setLevel("tov.comp.wqfx", 4);
    EXPECT_EQ(s_a.level("tov.comp.wqfx"), 4);
    EXPECT_EQ(s_b.level("tov.comp.wqfx"), defaultLevel);

    s_a.setLevel("", 0);
    EXPECT_EQ(s_a.level("tov.rvk.unstruct.wqfx"), 0);
    EXPECT_EQ(s_b.level("tov.rvk.unstruct.wqfx"), defaultLevel);
    EXPECT_EQ(s_b.level(""), defaultLevel);

    s_a.setLevel("", defaultLevel);
}

TEST_F(TwoWqfxLibraries, OnlyTheStartedCopyWritesFiles)
{
    startA();
    char text[1024];

    const std::string pathA = (m_dir / "a.wqfx").string();
    EXPECT_EQ(s_a.writeAndRead(pathA.c_str(), text, sizeof text), 1) << text;
    EXPECT_STREQ(text, "databases=1 text=written by one copy");

    const std::string pathB = (m_dir / "b.wqfx").string();
    EXPECT_EQ(s_b.writeAndRead(pathB.c_str(), text, sizeof text), 0);
    EXPECT_EQ(std::string(text).rfind("WQFx Component has not been properly initialized.", 0), 0u) << text;
    EXPECT_FALSE(std::filesystem::exists(pathB));
    EXPECT_EQ(s_b.isInitialized(), 0);
}

// ---- The two deliverables ----

TEST(Deliverables, LoadSideBySideAndHideFrameworkSymbols)
{
    void* core = dlopen(TOV_CORE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(core, nullptr) << dlerror();
    void* wqfx = dlopen(TOV_WQFX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(wqfx, nullptr) << dlerror();
    EXPECT_NE(core, wqfx);

    // Both carry the framework and the core types; neither lets the other, or the process,
    // reach its copy.
    for (const char* symbol : {"_ZN3rvk10LogManager8instanceEv", "_ZN3tov13CoreComponent10initializeEv",
                               "_ZN3tov13CoreComponent10logManagerEv"})
    {
        EXPECT_EQ(dlsym(core, symbol), nullptr) << symbol;
        EXPECT_EQ(dlsym(wqfx, symbol), nullptr) << symbol;
        EXPECT_EQ(dlsym(RTLD_DEFAULT, symbol), nullptr) << symbol;
    }
    for (const char* symbol : {"_ZN3tov4wqfx13WQFxComponent10initializeEPNS_8InstanceE",
                               "_ZN3tov4wqfx13WQFxComponent13isInitializedEv",
                               "_ZN10WQFxAccess4OpenERK8WQString15WQZipAccessMode"})
    {
        EXPECT_EQ(dlsym(wqfx, symbol), nullptr) << symbol;
        EXPECT_EQ(dlsym(RTLD_DEFAULT, symbol), nullptr) << symbol;
    }

    // Left loaded, as a client keeps them (see above).
}

}  // namespace
