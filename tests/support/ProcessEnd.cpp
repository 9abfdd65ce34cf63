// Linked into every test binary: the process says how it ended, as the last thing it prints.
// CTest checks a test's exit status or a pass expression over its output, never both, so the pass
// expression asks for GoogleTest's pass line followed by this line with status 0 (tests/CMakeLists.txt).
// The line is printed after the program's static destructors; a process ended through _exit, a
// signal or a sanitizer's halt prints none.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

namespace {

pid_t g_process = 0;

void sayHowTheProcessEnded(int status, void*)
{
    std::fflush(stdout);
    if (::getpid() == g_process)
        std::printf("test process: exit status %d\n", status);
    else  // it ran the parent's exit handlers and destructors a second time
        std::printf("test process: a forked child ended through exit(%d), not _exit (see ForkedChild.h)\n", status);
    std::fflush(stdout);
}

// Registered before the program's static objects are constructed, so run after their destructors.
__attribute__((constructor(101))) void registerProcessEnd()
{
    g_process = ::getpid();
    ::on_exit(sayHowTheProcessEnded, nullptr);
}

}  // namespace
