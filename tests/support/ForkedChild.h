#pragma once
// A process forked inside a test must never return into GoogleTest: a child that did would run the
// rest of the process's tests a second time, and its failures would not reach the test that forked.
// forkChild runs the child's work and ends the child with _exit whatever happens in that work.

#include <gtest/gtest.h>

#include <cstdio>
#include <exception>
#include <type_traits>
#include <unistd.h>

// Exit statuses of a child whose work threw, or failed a GoogleTest assertion.
constexpr int kChildThrew = 124;
constexpr int kChildFailedAssertion = 125;

// Forks; the child runs work, which returns the child's exit status (or nothing, for 0), and ends
// with _exit. Returns the child's id in the parent, -1 when the fork failed.
template <typename Work>
pid_t forkChild(Work&& work)
{
    // Output still buffered now would be written twice, once by each process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child != 0) return child;
    const bool failedBefore = ::testing::Test::HasFailure();
    int status = 0;
    try
    {
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>)
            work();
        else
            status = work();
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "forked child: %s\n", e.what());
        status = kChildThrew;
    }
    catch (...)
    {
        std::fprintf(stderr, "forked child: an exception\n");
        status = kChildThrew;
    }
    if (status == 0 && !failedBefore && ::testing::Test::HasFailure()) status = kChildFailedAssertion;
    std::fflush(nullptr);
    ::_exit(status);
}
