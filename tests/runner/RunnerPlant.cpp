// A test program for the entry runner's own tests: each fault in TOV_PLANT (a comma-separated
// list) makes one of its tests misbehave; without any, every test passes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "ForkedChild.h"

namespace {

const pid_t g_process = ::getpid();

bool planted(const char* fault)
{
    const char* plants = std::getenv("TOV_PLANT");
    if (!plants) return false;
    const std::string list = "," + std::string(plants) + ",";
    return list.find("," + std::string(fault) + ",") != std::string::npos;
}

int childStatus(pid_t child)
{
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(Plant, Hangs)
{
    if (planted("hang")) ::sleep(600);
}

TEST(Plant, Fails)
{
    if (planted("fail")) ADD_FAILURE() << "planted failure";
}

TEST(Plant, PrintsItsOwnResultLineAndAborts)
{
    if (!planted("own-result-line")) return;
    std::printf("[       OK ] Plant.PrintsItsOwnResultLineAndAborts (0 ms)\n");
    std::fflush(stdout);
    std::abort();
}

class PlantSuiteSetUp : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (planted("suite-set-up")) std::abort();
    }
};

TEST_F(PlantSuiteSetUp, First) {}
TEST_F(PlantSuiteSetUp, Second) {}

// A child that returns from the test body goes on running the process's tests.
TEST(Plant, ForksAChildThatReturns)
{
    if (!planted("child-returns")) return;
    const pid_t child = ::fork();
    if (child == 0) return;
    childStatus(child);
}

TEST(Plant, FailsInAForkedChildOnly)
{
    EXPECT_EQ(g_process, ::getpid());
}

template <typename T>
class PlantTyped : public ::testing::Test
{
};
template <int N>
struct Vec
{
};
struct TypeNames
{
    template <typename T>
    static std::string GetName(int i)
    {
        return i == 0 ? "std::string" : "Vec<3>";
    }
};
using PlantTypes = ::testing::Types<std::string, Vec<3>>;
TYPED_TEST_SUITE(PlantTyped, PlantTypes, TypeNames);
TYPED_TEST(PlantTyped, Runs) {}

// Whatever the work does, its child ends there with a status that tells what happened.
TEST(ForkedChild, EndsWithTheStatusOfItsWork)
{
    EXPECT_EQ(0, childStatus(forkChild([] {})));
    EXPECT_EQ(7, childStatus(forkChild([] { return 7; })));
    EXPECT_EQ(kChildThrew, childStatus(forkChild([]() -> int { throw std::runtime_error("planted"); })));
    EXPECT_EQ(kChildFailedAssertion, childStatus(forkChild([] { ADD_FAILURE() << "planted child failure"; })));
    EXPECT_EQ(kChildFailedAssertion, childStatus(forkChild([] { ASSERT_TRUE(false) << "planted child failure"; })));
}

TEST(Plant, RunsLast) {}

}  // namespace
