// Linked into every test binary: the process records that it reached the end of its exit handlers,
// as the last thing it does, in the file the test launcher (TestLauncher.cpp) names in
// TOV_TEST_PROCESS_END. The launcher judges the real exit status itself, and asks for this record
// as well: an _exit from a static destructor ends the process with the status it was given and
// skips what runs after it, LeakSanitizer's check among them. The record is a file of its own, not
// a line of the output, so that nothing the test prints can fake it or glue itself to it.
// A forked child that ends through exit() (not _exit, see ForkedChild.h) records that too, and
// fails its test.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

pid_t g_process = 0;
// Read at start-up: the test may change its environment.
char g_recordPath[4096] = "";

void sayHowTheProcessEnded(int status, void*)
{
    std::fflush(nullptr);
    const pid_t self = ::getpid();
    const bool forkedChild = self != g_process;
    if (forkedChild)  // it ran the parent's exit handlers and destructors a second time
        std::fprintf(stderr, "test process: a forked child ended through exit(%d), not _exit (see ForkedChild.h)\n",
                     status);
    if (g_recordPath[0] == '\0') return;
    char record[64];
    const int size = std::snprintf(record, sizeof record, "%d %s %d\n", static_cast<int>(self),
                                   forkedChild ? "forked-child-exit" : "exit", status);
    const int fd = ::open(g_recordPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    // One write of a few bytes with O_APPEND: records of several processes never mix.
    if (::write(fd, record, static_cast<size_t>(size)) != size) std::fprintf(stderr, "test process: cannot record its end\n");
    ::close(fd);
}

// Registered before the program's static objects are constructed, so run after their destructors.
__attribute__((constructor(101))) void registerProcessEnd()
{
    g_process = ::getpid();
    const char* path = std::getenv("TOV_TEST_PROCESS_END");
    if (path && std::strlen(path) < sizeof g_recordPath) std::strcpy(g_recordPath, path);
    ::on_exit(sayHowTheProcessEnded, nullptr);
}

}  // namespace
