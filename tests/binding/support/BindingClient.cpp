/*
 * Loads a shared library, looks up its exports by name and installs callbacks that turn reported
 * errors into records on a per-thread list. Tests call through the typed pointers of Library::fn
 * and then use noneRaised, oneRaised or oneRaisedContaining. These swap the list out, so a check
 * sees what was raised since the previous one and leaves the list empty even when it fails. The
 * callbacks are registered in the Library constructor, before a caller can reach an entry point.
 * The string helpers go through the core library, whichever library the string is meant for.
 */
#include "BindingClient.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace tovtest {

namespace {

// One list per thread: a callback records on the thread it runs on, so a check made on another
// thread does not see the record.
thread_local std::vector<Raised> t_raised;

// Keeps null apart from an empty text, and avoids building a std::string from a null pointer,
// which is undefined.
std::optional<std::string> text(const char* s)
{
    if (!s) return std::nullopt;
    return std::string(s);
}

// The callback signature has no room for the kind, so it is a template argument: each
// instantiation is a separate function that knows its own kind.
template <Kind K>
void recordException(const char* message)
{
    t_raised.push_back({K, text(message), std::nullopt});
}

// As above, with the parameter name kept too; a null name becomes absent, while an empty one stays
// an empty string.
template <Kind K>
void recordArgumentException(const char* message, const char* param)
{
    t_raised.push_back({K, text(message), text(param)});
}

// The copy comes from malloc and belongs to whoever receives the handle; freeManagedString
// releases it.
void* makeString(const char* utf8)
{
    return strdup(utf8);
}

void* makeWString(const char16_t*)
{
    ADD_FAILURE() << "the wide-string callback is never called";
    return nullptr;
}

typedef void (*ExcCb)(const char*);
typedef void (*ArgCb)(const char*, const char*);

// Texts are quoted and null is not, so a failure message shows the difference between a null and
// the word null.
std::string describe(const std::vector<Raised>& list)
{
    std::string out;
    for (const Raised& r : list) {
        out += std::string("\n  ") + kindName(r.kind) + " message=" + (r.message ? "\"" + *r.message + "\"" : "null") +
               " param=" + (r.param ? "\"" + *r.param + "\"" : "null");
    }
    return out;
}

}  // namespace

// The table is indexed by the enum value and must keep the order of Kind: Kind::IO is 6 and
// names[6] is "IO". A kind added in the middle of one list must go to the same place in the other.
const char* kindName(Kind kind)
{
    static const char* names[] = {"Application",  "Arithmetic",       "DivideByZero", "IndexOutOfRange", "InvalidCast",
                                  "InvalidOperation", "IO",           "NullReference", "OutOfMemory",   "Overflow",
                                  "System",       "Argument",         "ArgumentNull", "ArgumentOutOfRange"};
    return names[static_cast<int>(kind)];
}

// Gives the live list, not a copy, so a test can clear leftovers before it starts or count records
// without consuming them.
std::vector<Raised>& raised()
{
    return t_raised;
}

void freeManagedString(void* handle)
{
    std::free(handle);
}

Library::Library(const char* path, const char* prefix, const char* module) : m_prefix(prefix), m_module(module)
{
    // RTLD_NOW makes unresolved symbols fail here and not in the middle of a test; RTLD_LOCAL
    // keeps the exports out of the lookup of libraries loaded later.
    m_handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) throw std::runtime_error(std::string("cannot load ") + path + ": " + dlerror());
    registerRecording();
}

Library::~Library()
{
    // Kept loaded: unloading a library with live handles would leave them dangling.
}

// Records a test failure that names the export, then throws, so that a caller never gets a null
// address to call through.
void* Library::symbol(const std::string& name) const
{
    void* address = dlsym(m_handle, name.c_str());
    if (!address) {
        ADD_FAILURE() << "the library exports no " << name;
        throw std::runtime_error("missing export " + name);
    }
    return address;
}

void Library::registerRecording()
{
    auto exceptions = reinterpret_cast<void (*)(ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb)>(
        symbol("SWIGRegisterExceptionCallbacks_" + m_module));
    // The slots are told apart by position alone. The order is that of the first eleven values of
    // Kind; two swapped entries would still compile and record the wrong kind.
    exceptions(recordException<Kind::Application>, recordException<Kind::Arithmetic>,
               recordException<Kind::DivideByZero>, recordException<Kind::IndexOutOfRange>,
               recordException<Kind::InvalidCast>, recordException<Kind::InvalidOperation>, recordException<Kind::IO>,
               recordException<Kind::NullReference>, recordException<Kind::OutOfMemory>,
               recordException<Kind::Overflow>, recordException<Kind::System>);
    auto arguments = reinterpret_cast<void (*)(ArgCb, ArgCb, ArgCb)>(
        symbol("SWIGRegisterExceptionArgumentCallbacks_" + m_module));
    arguments(recordArgumentException<Kind::Argument>, recordArgumentException<Kind::ArgumentNull>,
              recordArgumentException<Kind::ArgumentOutOfRange>);
    reinterpret_cast<void (*)(void* (*)(const char*))>(symbol("SWIGRegisterStringCallback_" + m_module))(makeString);
    reinterpret_cast<void (*)(void* (*)(const char16_t*))>(symbol("SWIGRegisterWStringCallback_" + m_module))(
        makeWString);
}

// Replaces the eleven plain callbacks and leaves the argument and string callbacks as they were.
// Calling registerRecording afterwards restores the recording set.
void Library::registerOnly(void (*application)(const char*))
{
    auto exceptions = reinterpret_cast<void (*)(ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb, ExcCb)>(
        symbol("SWIGRegisterExceptionCallbacks_" + m_module));
    exceptions(application, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The function-local static loads the library on the first call. If the constructor throws, the
// next call tries again.
Library& coreLibrary()
{
    static Library library(TOV_CORE_LIBRARY_PATH, "CSharp_TorvanefTorvaneModelKit_", "TovCore_module");
    return library;
}

Library& wqfxLibrary()
{
    static Library library(TOV_WQFX_LIBRARY_PATH, "CSharp_TorvanefTorvaneModelKitfWQFx_", "TovWQFx_module");
    return library;
}

// Just a pointer crosses, without a length, so the text ends at its first zero unit.
void* newStr(const std::u16string& text)
{
    return coreLibrary().fn<void*(const char16_t*)>("new_Str__SWIG_2___")(text.c_str());
}

std::u16string strText(void* str)
{
    const char16_t* units = coreLibrary().fn<const char16_t*(void*)>("Str_c_str___")(str);
    return units ? std::u16string(units) : std::u16string();
}

void deleteStr(void* str)
{
    coreLibrary().fn<void(void*)>("delete_Str___")(str);
}

std::u16string takeStr(void* str)
{
    if (!str) {
        ADD_FAILURE() << "expected a string result, got a null handle";
        return std::u16string();
    }
    // The text is copied out before the handle is deleted, since strText reads from memory reached
    // through it.
    std::u16string text = strText(str);
    deleteStr(str);
    return text;
}

::testing::AssertionResult noneRaised()
{
    std::vector<Raised> list;
    list.swap(t_raised);
    if (list.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected no pending exception, got" << describe(list);
}

::testing::AssertionResult oneRaised(Kind kind, const std::optional<std::string>& message,
                                     const std::optional<std::string>& param)
{
    std::vector<Raised> list;
    list.swap(t_raised);
    // Exactly one record must match in full. An absent message or parameter matches only a null
    // from the library, not an empty string.
    if (list.size() == 1 && list[0].kind == kind && list[0].message == message && list[0].param == param)
        return ::testing::AssertionSuccess();
    std::vector<Raised> expected{{kind, message, param}};
    return ::testing::AssertionFailure() << "expected" << describe(expected) << "\ngot" << describe(list);
}

::testing::AssertionResult oneRaisedContaining(Kind kind, const std::string& text)
{
    std::vector<Raised> list;
    list.swap(t_raised);
    // The message must be present and contain the text; the parameter name is not compared.
    if (list.size() == 1 && list[0].kind == kind && list[0].message && list[0].message->find(text) != std::string::npos)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected one " << kindName(kind) << " containing \"" << text << "\", got"
                                         << describe(list);
}

}  // namespace tovtest
