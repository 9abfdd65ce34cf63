// A real GoogleTest binary for the launcher's own tests: its one test passes, unless
// TOV_LAUNCHER_CASE asks the binary to go wrong the way a broken test binary does, so that the
// launcher is seen judging GoogleTest's own output and XML, not only the stand-in's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

bool asked(const char* name)
{
    const char* wanted = std::getenv("TOV_LAUNCHER_CASE");
    return wanted && std::strcmp(wanted, name) == 0;
}

// A static initializer that fails, as one reading missing data might: the binary ends before main.
[[maybe_unused]] const bool g_started = [] {
    if (asked("FailsBeforeMain")) std::abort();
    return true;
}();

// A set-up that skips the whole run: GoogleTest lists the test as run, but it never starts.
class DataEnvironment : public testing::Environment
{
    void SetUp() override
    {
        if (asked("SetUpSkips")) GTEST_SKIP() << "the data of the run are missing";
    }
};
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new DataEnvironment);

TEST(Real, Runs)
{
    if (asked("Skips")) GTEST_SKIP() << "nothing to check on this machine";
}

}  // namespace
