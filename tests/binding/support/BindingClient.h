#pragma once

// A managed client's view of a library: it sees only the exported C entry points. The library is
// loaded with dlopen (RTLD_NOW | RTLD_LOCAL), every entry point is resolved by its exported name,
// and recording callbacks collect the pending exceptions the library raises.

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tovtest {

enum class Kind {
    Application, Arithmetic, DivideByZero, IndexOutOfRange, InvalidCast, InvalidOperation, IO, NullReference,
    OutOfMemory, Overflow, System, Argument, ArgumentNull, ArgumentOutOfRange
};

const char* kindName(Kind kind);

struct Raised
{
    Kind kind;
    std::optional<std::string> message;  // absent: the library passed null
    std::optional<std::string> param;
};

// What the callbacks recorded on this thread since the last check.
std::vector<Raised>& raised();

// Strings made by the string callback (strdup of the UTF-8 text); free with freeManagedString.
void freeManagedString(void* handle);

class Library
{
public:
    // prefix: "CSharp_TorvanefTorvaneModelKit_" or "CSharp_TorvanefTorvaneModelKitfWQFx_";
    // module: "TovCore_module" or "TovWQFx_module". Registers the recording callbacks.
    Library(const char* path, const char* prefix, const char* module);
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // The entry point of that short name; a missing export fails the test and throws.
    template <typename Sig>
    Sig* fn(const std::string& shortName) const
    {
        return reinterpret_cast<Sig*>(symbol(m_prefix + shortName));
    }

    // An export by its full name.
    void* symbol(const std::string& name) const;

    // Registers only the given exception callbacks: the others become null.
    void registerOnly(void (*application)(const char*));
    void registerRecording();

    void* handle() const { return m_handle; }

private:
    void* m_handle = nullptr;
    std::string m_prefix;
    std::string m_module;
};

// The core library as a test client loads it (once per process).
Library& coreLibrary();
// The result-file library, likewise.
Library& wqfxLibrary();

// Conveniences over the core string entry points.
void* newStr(const std::u16string& text);
std::u16string strText(void* str);
void deleteStr(void* str);
// Reads a new string result, frees it and returns its text.
std::u16string takeStr(void* str);

::testing::AssertionResult noneRaised();
::testing::AssertionResult oneRaised(Kind kind, const std::optional<std::string>& message,
                                     const std::optional<std::string>& param = std::nullopt);
// One exception of that kind whose message contains the text.
::testing::AssertionResult oneRaisedContaining(Kind kind, const std::string& text);

}  // namespace tovtest

#define EXPECT_NONE_RAISED() EXPECT_TRUE(::tovtest::noneRaised())
#define EXPECT_ONE_RAISED(...) EXPECT_TRUE(::tovtest::oneRaised(__VA_ARGS__))
#define EXPECT_ONE_RAISED_CONTAINING(kind, text) EXPECT_TRUE(::tovtest::oneRaisedContaining(kind, text))
