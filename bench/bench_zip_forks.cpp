// Starts children of every kind beside a thread that writes a file nobody else writes (creating,
// appending, committing or dropping in turn) and counts the writer's begins that were refused;
// then times fork() in the parent with no session open, with sessions of every kind open, and
// with those and an application child handler that takes 20 ms. Exits with 1 when a begin was
// refused or a child failed.
//
//   bench_zip_forks [directory] [children per kind]
//
// The children are forked directly and end with _exit: beside the writing thread a child may call
// only what is safe after a fork.
#include "BenchSupport.h"
#include "ChildKinds.h"
#include "WQOZipArchive.h"
#include "ZipWriting.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void Sleep(long lNanoseconds)
{
    const timespec wait = {lNanoseconds / 1000000000L, lNanoseconds % 1000000000L};
    ::nanosleep(&wait, nullptr);
}

struct Counts
{
    int iBegins = 0;
    int iRefused = 0;
    int iOtherFailures = 0;
    int iBadChildren = 0;
    double dSeconds = 0;
    std::string sFirstFailure;
};

Counts RunBesideWriter(const std::string& sPath, ChildKind eKind, int iChildren)
{
    Counts counts;
    const std::string sText(2000, 'x');
    std::atomic<bool> bStop{false};
    std::mutex mutex;
    const Clock::time_point tStart = Clock::now();
    std::thread writer([&] {
        for (int i = 0; !bStop; ++i)
        {
            try
            {
                WriteLoneSession(sPath, i, sText);
                std::lock_guard<std::mutex> lock(mutex);
                ++counts.iBegins;
            }
            catch (const WQZipException& e)
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++counts.iBegins;
                const std::string sText = e.GetErrorDescription();
                if (sText.find("is being written by another session") != std::string::npos) ++counts.iRefused;
                else ++counts.iOtherFailures;
                if (counts.sFirstFailure.empty()) counts.sFirstFailure = sText;
            }
        }
    });
    const int iBad = startChildren(eKind, iChildren);
    bStop = true;
    writer.join();
    counts.iBadChildren = iBad;
    counts.dSeconds = std::chrono::duration<double>(Clock::now() - tStart).count();
    ::unlink(sPath.c_str());
    return counts;
}

// An application's own child handler, registered before any session: active while set.
std::atomic<bool> s_bSlowChildHandler{false};
void SlowChildHandler()
{
    if (s_bSlowChildHandler) Sleep(20 * 1000 * 1000);
}

// The median time fork() takes to return in the parent, in microseconds.
double MedianForkMicroseconds(int iForks)
{
    std::vector<double> adTimes;
    for (int i = 0; i < iForks; ++i)
    {
        const Clock::time_point tStart = Clock::now();
        const pid_t child = ::fork();
        if (child == 0) ::_exit(0);
        adTimes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - tStart).count());
        if (child > 0) ::waitpid(child, nullptr, 0);
    }
    std::sort(adTimes.begin(), adTimes.end());
    return adTimes.empty() ? 0 : adTimes[adTimes.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv, "usage: bench_zip_forks [directory] [children per kind]\n")) return 0;
    const std::string sFolder = argc > 1 ? argv[1] : ".";
    const int iChildren = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2000;
    if (::pthread_atfork(nullptr, nullptr, SlowChildHandler) != 0) return 2;

    struct Case
    {
        const char* szKind;
        ChildKind eKind;
    };
    const Case aCases[] = {{"fork and _exit", ChildKind::FORK_AND_EXIT},
                           {"fork and stay 20 ms", ChildKind::FORK_AND_STAY},
                           {"posix_spawn", ChildKind::SPAWN},
                           {"vfork and exec", ChildKind::VFORK_AND_EXEC},
                           {"system(\"true\")", ChildKind::SYSTEM}};
    bool bFailed = false;
    std::printf("children of each kind beside a lone writer (%d each)\n", iChildren);
    for (const Case& c : aCases)
    {
        const Counts counts = RunBesideWriter(sFolder + "/bench-forks-" + std::to_string(::getpid()) + ".zip", c.eKind,
                                              iChildren);
        std::printf("  %-20s %6d begins, %6d refused, %d other failures, %d bad children, %.2f s\n", c.szKind,
                    counts.iBegins, counts.iRefused, counts.iOtherFailures, counts.iBadChildren, counts.dSeconds);
        if (!counts.sFirstFailure.empty()) std::printf("    first failure: %s\n", counts.sFirstFailure.c_str());
        bFailed = bFailed || counts.iRefused > 0 || counts.iOtherFailures > 0 || counts.iBadChildren > 0;
    }

    const int iForks = std::max(5, std::min(iChildren / 10, 200));
    std::printf("fork() in the parent, median of %d\n", iForks);
    std::printf("  no session open                      %10.1f us\n", MedianForkMicroseconds(iForks));
    const std::string sRead = sFolder + "/bench-forks-read-" + std::to_string(::getpid()) + ".zip";
    const std::string sNew = sFolder + "/bench-forks-new-" + std::to_string(::getpid()) + ".zip";
    {
        WQZipArchive zip;
        zip.Open(sRead, WQZipArchive::OPEN_CREATE);
        AddText(zip, "A", "read");
        zip.Close();
    }
    {
        WQZipArchive reading, appending, creating, memory;
        WQZipMemFile memFile;
        reading.Open(sRead, WQZipArchive::OPEN_READ_ONLY);
        appending.Open(sRead, WQZipArchive::OPEN_READ_WRITE);
        creating.Open(sNew, WQZipArchive::OPEN_CREATE);
        memory.Open(memFile, WQZipArchive::OPEN_CREATE);
        AddText(creating, "large", std::string(2 << 20, 'y'), 0);
        std::printf("  read, append, create, memory open    %10.1f us\n", MedianForkMicroseconds(iForks));
        s_bSlowChildHandler = true;
        std::printf("  the same, a child handler of 20 ms   %10.1f us\n", MedianForkMicroseconds(std::min(iForks, 20)));
        s_bSlowChildHandler = false;
        memory.CloseAfterException();
        creating.CloseAfterException();
        appending.CloseAfterException();
        reading.Close();
    }
    ::unlink(sRead.c_str());
    return bFailed ? 1 : 0;
}
