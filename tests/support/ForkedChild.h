#pragma once
// A process forked inside a test must never return into GoogleTest: a child that did would run the
// rest of the process's tests a second time, and its failures would not reach the test that forked.
// forkChild runs the child's work and ends the child with _exit whatever happens in that work
// (ChildProcess.h), and tells a GoogleTest failure in the child by its status.

#include <gtest/gtest.h>

#include <type_traits>
#include <unistd.h>

#include "ChildProcess.h"

// Exit status of a child whose work failed a GoogleTest assertion (kChildThrew: whose work threw).
constexpr int kChildFailedAssertion = 125;

// Forks; the child runs work, which returns the child's exit status (or nothing, for 0), and ends
// with _exit. Returns the child's id in the parent, -1 when the fork failed.
template <typename Work>
pid_t forkChild(Work&& work)
{
    return forkChildProcess([&work]() -> int {
        const bool failedBefore = ::testing::Test::HasFailure();
        int status = 0;
        if constexpr (std::is_void_v<std::invoke_result_t<Work&>>)
            work();
        else
            status = work();
        if (status == 0 && !failedBefore && ::testing::Test::HasFailure()) status = kChildFailedAssertion;
        return status;
    });
}
