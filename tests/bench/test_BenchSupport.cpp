// The child process helper of the benchmarks: whatever goes wrong, the caller gets a result that
// says so, the child never returns into the caller's code, and no other child is waited for.

#include <gtest/gtest.h>

#include <stdexcept>

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "ForkedChild.h"

namespace {

// No default values: a result the helper left alone would hold whatever was there.
struct Result
{
    double dSeconds;
    int iValue;
};

TEST(BenchChild, AResultComesBackWhole)
{
    const Result r = bench::RunInChild<Result>([] { return Result{2.5, 41}; });
    EXPECT_EQ(2.5, r.dSeconds);
    EXPECT_EQ(41, r.iValue);
}

TEST(BenchChild, WorkThatThrowsEndsItsChildThere)
{
    // Set by a child that came back out of the helper.
    void* shared = ::mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, shared);
    volatile int* escaped = static_cast<int*>(shared);
    *escaped = 0;
    const pid_t self = ::getpid();
    Result r{};
    try
    {
        r = bench::RunInChild<Result>([]() -> Result { throw std::runtime_error("planted"); });
    }
    catch (...)
    {
        if (::getpid() != self)
        {
            *escaped = 1;
            ::_exit(0);
        }
        throw;
    }
    ASSERT_EQ(self, ::getpid());
    EXPECT_EQ(0, *escaped);
    EXPECT_EQ(-3, r.dSeconds);
    ::munmap(shared, sizeof(int));
}

TEST(BenchChild, NoPipeGivesNoResult)
{
    rlimit files;
    ASSERT_EQ(0, ::getrlimit(RLIMIT_NOFILE, &files));
    rlimit none = files;
    none.rlim_cur = 0;
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &none));
    const Result r = bench::RunInChild<Result>([] { return Result{1.0, 1}; });
    ASSERT_EQ(0, ::setrlimit(RLIMIT_NOFILE, &files));
    EXPECT_EQ(-3, r.dSeconds);
}

// A fork that fails leaves no child to wait for: the helper must not take another child's status.
TEST(BenchChild, NoForkGivesNoResultAndLeavesOtherChildrenAlone)
{
    constexpr int kCannotLimitProcesses = 12;
    // The limits stay in a process of their own.
    const pid_t tester = forkChild([]() -> int {
        const pid_t other = forkChildProcess([] { return 5; });
        if (other < 0) return 10;
        // The other child has ended but is not reaped: only a wait may take its status.
        siginfo_t info;
        if (::waitid(P_PID, other, &info, WEXITED | WNOWAIT) != 0) return 11;
        // No process more for this user; root is not held to it, so it leaves root first.
        if (::geteuid() == 0 && ::setuid(65534) != 0) return kCannotLimitProcesses;
        const rlimit none = {0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) return kCannotLimitProcesses;
        const Result r = bench::RunInChild<Result>([] { return Result{1.0, 1}; });
        if (r.dSeconds != -3) return 13;
        return waitForChild(other) == 5 ? 0 : 14;
    });
    const int status = waitForChild(tester);
    if (status == kCannotLimitProcesses) GTEST_SKIP() << "the number of processes cannot be limited here";
    EXPECT_EQ(0, status);
}

TEST(ChildProcess, EndsWithTheStatusOfItsWork)
{
    EXPECT_EQ(0, waitForChild(forkChildProcess([] {})));
    EXPECT_EQ(7, waitForChild(forkChildProcess([] { return 7; })));
    EXPECT_EQ(kChildThrew, waitForChild(forkChildProcess([]() -> int { throw std::runtime_error("planted"); })));
    EXPECT_EQ(-1, waitForChild(-1));
}

}  // namespace
