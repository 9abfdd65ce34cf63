// The native cost of one crossing of the managed boundary: loads the core library as the managed
// client does (dlopen, RTLD_LOCAL), fills a FloatArr through its entry points and reads it back
// with FloatArr_getitem___ through the dlsym'd symbol, one call per float; in the same run a plain
// loop sums the same floats from the vector's memory. The difference per float is what the entry
// point costs on top of the read (argument checks, guard, result crossing). Goal: at most 10 ns.
//
//   bench_boundary_getitem [library] [calls] [rounds] [object|arguments]
// The library defaults to the core library of this build; the best of the rounds counts. With
// "object" as the fourth argument the calls read Vec3f_X_get___ of one Vec3f made by new_Vec3f, a
// class whose handles the library's registry looks up, instead of the vector proxy (whose handles
// it does not, the other library making them too): run against two builds, the difference is
// what that look-up costs a call. With "arguments" the calls are Vec3f_dot___ of two such
// handles, each an argument the registry looks up.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "BenchSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const kPrefix = "CSharp_TorvanefTorvaneModelKit_";
const double kGoalNs = 10.0;

int g_raised = 0;

void countException(const char* message)
{
    if (g_raised++ == 0) std::fprintf(stderr, "exception raised: %s\n", message ? message : "");
}

void countArgumentException(const char* message, const char* param)
{
    if (g_raised++ == 0) std::fprintf(stderr, "argument exception raised: %s (%s)\n", message ? message : "", param ? param : "");
}

void* symbol(void* library, const std::string& name)
{
    void* address = dlsym(library, name.c_str());
    if (!address)
    {
        std::fprintf(stderr, "bench_boundary_getitem: no symbol %s\n", name.c_str());
        std::exit(2);
    }
    return address;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv)
{
    if (bench::PrintedHelp(argc, argv,
                           "usage: bench_boundary_getitem [library] [calls > 0] [rounds > 0] [object|arguments]\n"))
        return 0;
    const char* path = argc > 1 ? argv[1] : TOV_CORE_LIBRARY_PATH;
    const int calls = argc > 2 ? std::atoi(argv[2]) : 10000000;
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    const bool object = argc > 4 && std::string(argv[4]) == "object";
    const bool arguments = argc > 4 && std::string(argv[4]) == "arguments";
    if (calls <= 0 || rounds <= 0)
    {
        std::fprintf(stderr, "usage: bench_boundary_getitem [library] [calls > 0] [rounds > 0] [object|arguments]\n");
        return 2;
    }

    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        std::fprintf(stderr, "bench_boundary_getitem: %s\n", dlerror());
        return 2;
    }

    typedef void (*Callback)(const char*);
    typedef void (*ArgumentCallback)(const char*, const char*);
    reinterpret_cast<void (*)(Callback, Callback, Callback, Callback, Callback, Callback, Callback, Callback, Callback,
                              Callback, Callback)>(symbol(library, "SWIGRegisterExceptionCallbacks_TovCore_module"))(
        countException, countException, countException, countException, countException, countException, countException,
        countException, countException, countException, countException);
    reinterpret_cast<void (*)(ArgumentCallback, ArgumentCallback, ArgumentCallback)>(
        symbol(library, "SWIGRegisterExceptionArgumentCallbacks_TovCore_module"))(
        countArgumentException, countArgumentException, countArgumentException);

    const std::string prefix(kPrefix);
    auto newVector = reinterpret_cast<void* (*)(int)>(symbol(library, prefix + "new_FloatArr__SWIG_2___"));
    auto add = reinterpret_cast<void (*)(void*, float)>(symbol(library, prefix + "FloatArr_Add___"));
    auto getitem = reinterpret_cast<float (*)(void*, int)>(symbol(library, prefix + "FloatArr_getitem___"));
    auto deleteVector = reinterpret_cast<void (*)(void*)>(symbol(library, prefix + "delete_FloatArr___"));

    void* handle = newVector(calls);
    for (int i = 0; i < calls; ++i) add(handle, static_cast<float>(i % 1000) * 0.25f);
    // The proxy is a std::vector<float>; the plain loop reads its memory directly.
    const std::vector<float>& floats = *static_cast<const std::vector<float>*>(handle);
    if (g_raised != 0 || floats.size() != static_cast<size_t>(calls))
    {
        std::fprintf(stderr, "bench_boundary_getitem: the vector was not filled\n");
        return 1;
    }

    if (arguments)
    {
        auto newVec3f = reinterpret_cast<void* (*)(float, float, float)>(symbol(library, prefix + "new_Vec3f__SWIG_2___"));
        auto dot = reinterpret_cast<float (*)(void*, void*)>(symbol(library, prefix + "Vec3f_dot___"));
        auto deleteVec3f = reinterpret_cast<void (*)(void*)>(symbol(library, prefix + "delete_Vec3f___"));
        void* a = newVec3f(0.25f, 0.5f, 0.75f);
        void* b = newVec3f(1.0f, 0.0f, 0.0f);
        double best = 1e300;
        float sum = 0.0f;
        for (int round = 0; round < rounds; ++round)
        {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < calls; ++i) sum += dot(a, b);
            best = std::min(best, secondsSince(start));
        }
        deleteVec3f(a);
        deleteVec3f(b);
        if (g_raised != 0 || !(sum > 0.0f)) return 1;
        std::printf("Vec3f_dot___ via dlsym         %10d calls   %8.3f s  %6.2f ns/call\n", calls, best,
                    best * 1e9 / calls);
        return 0;
    }
    if (object)
    {
        auto newVec3f = reinterpret_cast<void* (*)(float, float, float)>(symbol(library, prefix + "new_Vec3f__SWIG_2___"));
        auto getX = reinterpret_cast<float (*)(void*)>(symbol(library, prefix + "Vec3f_X_get___"));
        auto deleteVec3f = reinterpret_cast<void (*)(void*)>(symbol(library, prefix + "delete_Vec3f___"));
        void* vec = newVec3f(0.25f, 0.5f, 0.75f);
        double best = 1e300;
        float sum = 0.0f;
        for (int round = 0; round < rounds; ++round)
        {
            const Clock::time_point start = Clock::now();
            for (int i = 0; i < calls; ++i) sum += getX(vec);
            best = std::min(best, secondsSince(start));
        }
        deleteVec3f(vec);
        if (g_raised != 0 || !(sum > 0.0f)) return 1;
        std::printf("Vec3f_X_get___ via dlsym       %10d calls   %8.3f s  %6.2f ns/call\n", calls, best,
                    best * 1e9 / calls);
        return 0;
    }

    double bestCalls = 1e300;
    double bestPlain = 1e300;
    for (int round = 0; round < rounds; ++round)
    {
        // Both loops add up what they read, so neither read can be left out.
        Clock::time_point start = Clock::now();
        float sumCalls = 0.0f;
        for (int i = 0; i < calls; ++i) sumCalls += getitem(handle, i);
        bestCalls = std::min(bestCalls, secondsSince(start));

        start = Clock::now();
        float sumPlain = 0.0f;
        const float* data = floats.data();
        for (int i = 0; i < calls; ++i)
        {
            sumPlain += data[i];
            asm volatile("" : "+x"(sumPlain));  // one float at a time, as the calls read them
        }
        bestPlain = std::min(bestPlain, secondsSince(start));

        if (sumCalls != sumPlain)
        {
            std::fprintf(stderr, "bench_boundary_getitem: the sums differ (%g, %g)\n", sumCalls, sumPlain);
            return 1;
        }
    }
    deleteVector(handle);
    if (g_raised != 0) return 1;

    const double perCall = bestCalls * 1e9 / calls;
    const double perFloat = bestPlain * 1e9 / calls;
    const double crossing = perCall - perFloat;
    std::printf("FloatArr_getitem___ via dlsym  %10d calls   %8.3f s  %6.2f ns/call\n", calls, bestCalls, perCall);
    std::printf("plain loop, same floats        %10d floats  %8.3f s  %6.2f ns/float\n", calls, bestPlain, perFloat);
    std::printf("native cost of a crossing      %6.2f ns (goal: at most %.0f ns)  %s\n", crossing, kGoalNs,
                crossing <= kGoalNs ? "met" : "not met");
    return 0;
}
