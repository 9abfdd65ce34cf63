// Linked into every test binary: the process says that it reached the end of its exit handlers,
// as the last thing it prints. The test launcher (TestLauncher.cpp) judges the real exit status
// itself, and asks for this line as well: an _exit from a static destructor ends the process with
// the status it was given and skips what runs after it, LeakSanitizer's check among them.
// A forked child that ends through exit() (not _exit, see ForkedChild.h) says so, and fails its test.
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
