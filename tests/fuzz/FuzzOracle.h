#pragma once

// The oracle of every fuzz target. A failed assertion on hostile data is a refusal, not a fault:
// it is the only exception a reader may let out, and it comes as a plain std::logic_error.
// Anything else (its subclasses such as std::out_of_range included, std::bad_alloc, the archive
// kit's own exceptions) is a fault the fuzzer must see, so the run aborts.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace fuzz {

[[noreturn]] inline void escaped(const char* reader, const char* type, const char* what)
{
    std::fprintf(stderr, "fuzz: %s escaped %s: %s\n", type, reader, what);
    std::abort();
}

// Runs call: what it returns (true for a call that returns nothing), or false when it refused
// with a failed assertion.
template <typename F>
bool underOracle(const char* reader, F&& call)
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
        if (typeid(e) != typeid(std::logic_error)) escaped(reader, typeid(e).name(), e.what());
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
