#pragma once

// Shared by every fuzz target: the scratch files an input goes through, and the oracle.
//
// The oracle. A failed assertion on hostile data is a refusal, not a fault:
// it is the only exception a reader may let out, and it comes as a plain std::logic_error.
// Anything else (its subclasses such as std::out_of_range included, std::bad_alloc, the archive
// kit's own exceptions) is a fault the fuzzer must see, so the run aborts.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <unistd.h>

namespace fuzz {

// A per-process scratch path for the file under test.
inline std::string scratchPath(const char* name)
{
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/tov-fuzz-" + std::to_string(::getpid()) + "-" + name;
}

inline void writeBytes(const std::string& path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] inline void escaped(const char* reader, const char* type, const char* what)
{
    std::fprintf(stderr, "fuzz: %s escaped %s: %s\n", type, reader, what);
    std::abort();
}

// Runs call: what it returns (true for a call that returns nothing), or false when it refused
// with a failed assertion, for a reader that may refuse that way; any other exception, or a failed
// assertion where assertionsRefuse is false, is a finding.
template <typename F>
bool underOracle(const char* reader, F&& call, bool assertionsRefuse = true)
{
    try
    {
        if constexpr (std::is_void_v<std::invoke_result_t<F&>>)
        {
            call();
            return true;
        }
        else
        {
            return static_cast<bool>(call());
        }
    }
    catch (const std::logic_error& e)
    {
        if (!assertionsRefuse || typeid(e) != typeid(std::logic_error)) escaped(reader, typeid(e).name(), e.what());
    }
    catch (const std::exception& e)
    {
        escaped(reader, typeid(e).name(), e.what());
    }
    catch (...)
    {
        escaped(reader, "an exception of unknown type", "");
    }
    return false;
}

}  // namespace fuzz
