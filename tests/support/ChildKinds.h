#pragma once
// The ways an application starts a process, for the tests and the benchmark that start children
// beside a writing thread. A child forked beside other threads calls only what is safe after a
// fork.

#include <cstdlib>
#include <deque>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum class ChildKind
{
    FORK_AND_EXIT,
    FORK_AND_STAY,  // lives on 20 ms, so that sessions of the parent end and begin meanwhile
    SPAWN,
    VFORK_AND_EXEC,
    SYSTEM
};

// Starts a child of the kind: its id, 0 when the call waited for it already, -1 on failure.
inline pid_t startChild(ChildKind kind)
{
    static char* trueArgv[] = {const_cast<char*>("true"), nullptr};
    pid_t child = -1;
    switch (kind)
    {
    case ChildKind::FORK_AND_EXIT:
        child = ::fork();
        if (child == 0) ::_exit(0);
        return child;
    case ChildKind::FORK_AND_STAY:
        child = ::fork();
        if (child == 0)
        {
            const timespec wait = {0, 20 * 1000 * 1000};
            ::nanosleep(&wait, nullptr);
            ::_exit(0);
        }
        return child;
    case ChildKind::SPAWN:
        return ::posix_spawn(&child, "/bin/true", nullptr, nullptr, trueArgv, environ) == 0 ? child : -1;
    case ChildKind::VFORK_AND_EXEC:
        child = ::vfork();
        if (child == 0)
        {
            ::execve("/bin/true", trueArgv, environ);
            ::_exit(127);
        }
        return child;
    case ChildKind::SYSTEM:
        return std::system("true") == 0 ? 0 : -1;
    }
    return -1;
}

// Waits for the child; whether it ended with status 0.
inline bool childEndedWell(pid_t child)
{
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts iChildren children of the kind one after the other, each waited for before the next
// starts, except that up to 16 of those that stay live on together; how many failed to start or
// did not end well.
inline int startChildren(ChildKind kind, int iChildren)
{
    std::deque<pid_t> aiAlive;
    int iBad = 0;
    for (int i = 0; i < iChildren; ++i)
    {
        const pid_t child = startChild(kind);
        if (child < 0) ++iBad;
        if (child > 0) aiAlive.push_back(child);
        while (aiAlive.size() > (kind == ChildKind::FORK_AND_STAY ? 16u : 0u))
        {
            if (!childEndedWell(aiAlive.front())) ++iBad;
            aiAlive.pop_front();
        }
    }
    for (pid_t child : aiAlive)
        if (!childEndedWell(child)) ++iBad;
    return iBad;
}
