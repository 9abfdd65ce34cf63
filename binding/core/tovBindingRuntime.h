#pragma once

// What every exported entry point of a managed-client library shares: the callbacks through
// which failures become pending managed exceptions, how arguments and results cross the
// boundary, and the guard around each call. Each library compiles its own copy; the callback
// tables are hidden data of that library (TOVB_DEFINE_MODULE).
//
// An entry point is one line of a table, e.g.
//   TOVB_METHOD(Str_find__SWIG_0___, tov::Str, size_t, self.find(a0, a1), const tov::Str&, size_t)
// The argument types are those of the wrapped member; each crosses as its wire type, references
// are checked for null and every handle of a tracked class is looked up, in argument order before
// the guard, and the result crosses as Ret<R>.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include <cstdio>

#include "tovHandleRegistry.h"
#include "tovLogDestination_p.h"
#include "tovRefCountedObject.h"

#define TOVB_API __attribute__((visibility("default")))

#if defined(TOVB_MODULE_WQFX)
#define TOVB_NAME(name) CSharp_TorvanefTorvaneModelKitfWQFx_##name
#define TOVB_IS_WQFX true
#else
#define TOVB_NAME(name) CSharp_TorvanefTorvaneModelKit_##name
#define TOVB_IS_WQFX false
#endif

namespace tovbind {

// Codes of the exception table and of the argument-exception table.
enum ExceptionCode { Application = 0 };
enum ArgumentExceptionCode { Argument = 0, ArgumentNull = 1, ArgumentOutOfRange = 2 };

typedef void (*ExceptionCallback)(const char* message);
typedef void (*ExceptionArgumentCallback)(const char* message, const char* paramName);
typedef void* (*StringCallback)(const char* utf8);
typedef void* (*WStringCallback)(const char16_t* text);

// Defined once per library by TOVB_DEFINE_MODULE. Codes outside a table go to its slot 0; a slot
// that holds no callback writes the exception to standard error instead.
void setPendingException(int code, const char* message);
void setPendingExceptionArgument(int code, const char* message, const char* paramName);
// The registered string callback applied to UTF-8 text; null when none is registered.
void* makeManagedString(const char* utf8);

// Calls the callback, or, when the client registered none, writes the exception to standard
// error: a failure must not end in a call through a null pointer.
inline void reportPendingException(ExceptionCallback callback, int code, const char* message)
{
    if (callback) {
        callback(message);
        return;
    }
    std::fprintf(stderr, "Unhandled exception (code %d, no callback registered): %s\n", code, message ? message : "");
}

inline void reportPendingExceptionArgument(ExceptionArgumentCallback callback, int code, const char* message,
                                           const char* paramName)
{
    if (callback) {
        callback(message, paramName);
        return;
    }
    std::fprintf(stderr, "Unhandled argument exception (code %d, no callback registered): %s (%s)\n", code,
                 message ? message : "", paramName ? paramName : "");
}

// ---- Type names, as the null-argument texts spell them ----------------------------------------

template <typename T>
struct TypeName;

#define TOVB_TYPE_NAME(T, text) \
    template <> \
    struct TypeName<T> \
    { \
        static constexpr const char* value = text; \
    };

template <typename C>
const std::string& constRefNullText()
{
    static const std::string text = std::string(TypeName<C>::value) + " const & type is null";
    return text;
}

template <typename C>
const std::string& refNullText()
{
    static const std::string text = std::string(TypeName<C>::value) + " & type is null";
    return text;
}

template <typename C>
const std::string& valueNullText()
{
    static const std::string text = std::string("Attempt to dereference null ") + TypeName<C>::value;
    return text;
}

template <typename C>
const std::string& selfNullText()
{
    static const std::string text = std::string("Null object handle: ") + TypeName<C>::value;
    return text;
}

// ---- Handles ----------------------------------------------------------------------------------

// What the registry knows of the handles of a class:
// - Own: this library makes and frees its objects, and each object tells the registry its end,
//   whatever frees it. The result-file library refuses a handle it never gave out; the core
//   library lets one pass (the result-file library lends such classes too), but refuses one it saw
//   deleted, gone or of another class.
// - Borrowed: a class of the other library that this one lends (the strings of settings): a
//   handle it lent is refused once its lender went; any other passes, since the other library
//   makes such objects at addresses this one never sees.
// - Untracked: objects that either library makes or frees (shared, reference-counted objects of
//   the core library, which either may release, and value objects that both hand out), and the
//   classes of the other library: nothing can be known of them here.
enum class HandleKind { Untracked, Borrowed, Own };

template <typename C>
constexpr HandleKind defaultHandleKind()
{
    // In the result-file library, a class not named a kind is the core library's (it may be
    // declared only).
    if constexpr (TOVB_IS_WQFX) return HandleKind::Untracked;
    else return std::is_base_of<tov::RefCountedObject, C>::value ? HandleKind::Untracked : HandleKind::Own;
}

template <typename C, typename Enable = void>
struct HandleKindOf
{
    static constexpr HandleKind value = defaultHandleKind<C>();
};

#define TOVB_HANDLE_KIND(T, kind) \
    template <> \
    struct HandleKindOf<T> \
    { \
        static constexpr HandleKind value = HandleKind::kind; \
    };

// Who lends handles, as the messages name it.
#define TOVB_LENDER(T, goneText, lenderText) \
    template <> \
    struct LenderText<T> \
    { \
        static constexpr const char* gone = goneText; \
        static constexpr const char* lender = lenderText; \
    };

template <typename C>
constexpr bool tracked()
{
    return HandleKindOf<C>::value != HandleKind::Untracked;
}

// The most derived class of the object that the boundary knows (an upcast names it).
template <typename C>
const HandleType* handleTypeOf(const C* object)
{
    if constexpr (std::is_polymorphic<C>::value) return g_handles.dynamicType(typeid(*object), handleType<C>());
    return handleType<C>();
}

// Only a class whose objects tell their end here is registered as handed out (a borrowed one that
// the other library frees would stay registered as live).
template <typename C>
C* handOut(C* object)
{
    if constexpr (HandleKindOf<C>::value == HandleKind::Own)
    {
        if (object) g_handles.handOut(object, handleTypeOf<C>(object));
    }
    return object;
}

// A handle lent by `owner` (an object of class O): valid while that object lives.
template <typename O, typename C>
void lend(const C* object, const void* owner)
{
    if constexpr (tracked<C>())
    {
        if (object) g_handles.lend(object, handleTypeOf<C>(object), owner, handleType<O>());
    }
}

// Links a class to its base at load; a polymorphic class is also known by its dynamic type.
template <typename From, typename To>
bool linkBase()
{
    g_handleType<From>.base = handleType<To>();
    if constexpr (std::is_polymorphic<From>::value) g_handles.addDynamicType(typeid(From), handleType<From>());
    return true;
}

// Where a handle crossed: the object of a call (index 0), or its argument `index` (from 1).
struct ArgSite
{
    const char* entryPoint;
    int index;
};

inline const char* article(const char* name)
{
    const char c = name[0];
    return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U' || c == 'a' || c == 'e' || c == 'i' || c == 'o' ||
                   c == 'u'
               ? "an"
               : "a";
}

// "Argument 2 of Database_writeBlock: " for an argument; nothing for the object of the call.
inline std::string sitePrefix(const ArgSite* site)
{
    if (!site || site->index <= 0) return std::string();
    std::string entry = site->entryPoint ? site->entryPoint : "";
    while (!entry.empty() && entry.back() == '_') entry.pop_back();
    return "Argument " + std::to_string(site->index) + " of " + entry + ": ";
}

// Why the handle is refused; empty when it may be used.
template <typename C>
[[gnu::noinline]] std::string handleRefusal(const void* handle, const ArgSite* site = nullptr)
{
    const HandleType* expected = handleType<C>();
    const HandleFacts facts = g_handles.facts(handle);
    const std::string prefix = sitePrefix(site);
    const std::string name = facts.type ? facts.type->name : expected->name;
    switch (facts.state)
    {
        case HandedOut:
        case Lent:
            if (isA(facts.type, expected)) return std::string();
            return prefix + "The handle passed as " + article(expected->name) + " " + expected->name + " is " +
                   article(facts.type->name) + " " + facts.type->name + " handle.";
        case Deleted:
        case Gone:
            // An object of the other library may live where a borrowed one of another class went.
            if (HandleKindOf<C>::value == HandleKind::Borrowed && !isA(facts.type, expected)) return std::string();
            if (facts.state == Deleted) return prefix + "The " + name + " handle is no longer valid: it was deleted.";
            return prefix + "The " + name + " handle is no longer valid: " +
                   (facts.goneText ? facts.goneText : "its owner was deleted") + ".";
        default:
            if (!TOVB_IS_WQFX || HandleKindOf<C>::value != HandleKind::Own) return std::string();
            return prefix + "The " + expected->name + " handle is not valid: this library never handed it out.";
    }
}

template <typename C>
[[gnu::noinline]] bool acceptsHandle(const void* handle, const ArgSite* site)
{
    const std::string refusal = handleRefusal<C>(handle, site);
    if (refusal.empty()) return true;
    setPendingException(Application, refusal.c_str());
    return false;
}

// A handle of a tracked class, not null: the usual case (a live handle of exactly the class)
// costs one probe of the table.
template <typename C>
[[gnu::always_inline]] inline bool judgeHandle(const void* handle, const ArgSite* site)
{
    if constexpr (tracked<C>())
    {
        if (g_handles.isLive(handle, handleType<C>())) return true;
        return acceptsHandle<C>(handle, site);
    }
    (void)handle;
    (void)site;
    return true;
}

// ---- Arguments ---------------------------------------------------------------------------------

// A class argument passed by value crosses as a handle of the object to copy.
template <typename C>
struct ByValue;

template <typename T, typename Enable = void>
struct Arg
{
    // Numbers, 8-bit characters, text and buffer pointers, function pointers: as they are.
    static_assert(std::is_arithmetic<T>::value || std::is_pointer<T>::value, "no crossing rule for this argument type");
    typedef T Wire;
    static bool check(Wire, const ArgSite&) { return true; }
    static T get(Wire wire) { return wire; }
};

// A pointer to an object of a tracked class is a handle: judged when not null.
template <typename T>
struct Arg<T*, typename std::enable_if<std::is_class<T>::value>::type>
{
    typedef T* Wire;
    static bool check(Wire wire, const ArgSite& site)
    {
        return !wire || judgeHandle<typename std::remove_cv<T>::type>(wire, &site);
    }
    static T* get(Wire wire) { return wire; }
};

template <>
struct Arg<bool>
{
    typedef unsigned int Wire;
    static bool check(Wire, const ArgSite&) { return true; }
    static bool get(Wire wire) { return wire != 0; }
};

template <>
struct Arg<size_t>
{
    typedef unsigned int Wire;
    static bool check(Wire, const ArgSite&) { return true; }
    static size_t get(Wire wire) { return static_cast<size_t>(wire); }
};

template <typename E>
struct Arg<E, typename std::enable_if<std::is_enum<E>::value>::type>
{
    typedef int Wire;
    static bool check(Wire, const ArgSite&) { return true; }
    static E get(Wire wire) { return static_cast<E>(wire); }
};

template <typename C>
struct Arg<const C&>
{
    typedef void* Wire;
    static bool check(Wire wire, const ArgSite& site)
    {
        if (wire) return judgeHandle<C>(wire, &site);
        setPendingExceptionArgument(ArgumentNull, constRefNullText<C>().c_str(), nullptr);
        return false;
    }
    static const C& get(Wire wire) { return *static_cast<const C*>(wire); }
};

template <typename C>
struct Arg<C&>
{
    typedef void* Wire;
    static bool check(Wire wire, const ArgSite& site)
    {
        if (wire) return judgeHandle<C>(wire, &site);
        setPendingExceptionArgument(ArgumentNull, refNullText<C>().c_str(), nullptr);
        return false;
    }
    static C& get(Wire wire) { return *static_cast<C*>(wire); }
};

template <typename C>
struct Arg<ByValue<C>>
{
    typedef void* Wire;
    static bool check(Wire wire, const ArgSite& site)
    {
        if (wire) return judgeHandle<C>(wire, &site);
        setPendingExceptionArgument(ArgumentNull, valueNullText<C>().c_str(), nullptr);
        return false;
    }
    static C get(Wire wire) { return *static_cast<const C*>(wire); }
};

template <typename T>
using ArgWire = typename Arg<T>::Wire;

// ---- Results -----------------------------------------------------------------------------------

template <typename T, typename Enable = void>
struct Ret
{
    // A class or container by value: a new heap copy that the client owns.
    typedef void* Wire;
    static Wire wire(T&& value) { return handOut(new T(std::move(value))); }
    static Wire wire(const T& value) { return handOut(new T(value)); }
};

template <>
struct Ret<void>
{
    typedef void Wire;
};

template <typename T>
struct Ret<T, typename std::enable_if<std::is_arithmetic<T>::value && !std::is_same<T, bool>::value &&
                                      !std::is_same<T, size_t>::value>::type>
{
    typedef T Wire;
    static Wire wire(T value) { return value; }
};

template <>
struct Ret<bool>
{
    typedef unsigned int Wire;
    static Wire wire(bool value) { return value ? 1u : 0u; }
};

template <>
struct Ret<size_t>
{
    // The low 32 bits; the string's no-position value arrives as 4294967295.
    typedef unsigned int Wire;
    static Wire wire(size_t value) { return static_cast<unsigned int>(value); }
};

template <typename E>
struct Ret<E, typename std::enable_if<std::is_enum<E>::value>::type>
{
    typedef int Wire;
    static Wire wire(E value) { return static_cast<int>(value); }
};

// A borrowed result is lent: its address is no longer one that was deleted, and it is never the
// client's to delete.
template <typename T>
void lendBorrowed(const T* object)
{
    if constexpr (HandleKindOf<T>::value == HandleKind::Own)
    {
        if (object) g_handles.lend(object, handleTypeOf<T>(object), nullptr, nullptr);
    }
}

template <typename T>
struct Ret<T*>
{
    // Borrowed: the object's own address.
    typedef void* Wire;
    static Wire wire(T* value)
    {
        lendBorrowed<typename std::remove_cv<T>::type>(value);
        return const_cast<void*>(static_cast<const void*>(value));
    }
};

template <>
struct Ret<const char16_t*>
{
    typedef const char16_t* Wire;
    static Wire wire(const char16_t* value) { return value; }
};

template <typename T>
struct Ret<T&>
{
    typedef void* Wire;
    static Wire wire(T& value)
    {
        lendBorrowed<typename std::remove_cv<T>::type>(&value);
        return const_cast<void*>(static_cast<const void*>(&value));
    }
};

template <typename T>
struct Ret<tov::PtrRef<T>>
{
    // The caller's reference is handed over with the count set to zero; the client's proxy
    // adds the one reference it owns.
    typedef void* Wire;
    static Wire wire(tov::PtrRef<T>&& value)
    {
        T* object = value.detach();
        if (object) object->setRefCountZero();
        return handOut(object);
    }
};

template <typename T>
using RetWire = typename Ret<T>::Wire;

template <typename R>
RetWire<R> emptyResult()
{
    return RetWire<R>();
}

template <>
inline void emptyResult<void>()
{
}

// ---- The guard ---------------------------------------------------------------------------------

enum class GuardKind { Plain, Container };

// A failure that a log destination raised while the library was logging is held until the call
// that logged has returned (logging must not unwind through code that cannot let it pass). The
// thread's own slot is looked at only when some thread holds one: a call pays a load of a global
// before and after it, and no thread-local look-up.
[[gnu::noinline]] inline void rethrowHeldFailure()
{
    if (std::exception_ptr failure = tov::takeDeferredLogFailure()) std::rethrow_exception(failure);
}

[[gnu::always_inline]] inline void rethrowDeferredFailure()
{
    if (tov::anyDeferredLogFailure()) rethrowHeldFailure();
}

// One left from logging outside any call is not the next call's failure.
[[gnu::always_inline]] inline void clearDeferredFailure()
{
    if (tov::anyDeferredLogFailure()) tov::takeDeferredLogFailure();
}

template <GuardKind K>
void raiseCurrentException()
{
    try {
        throw;
    } catch (const std::out_of_range& e) {
        if (K == GuardKind::Container) setPendingExceptionArgument(ArgumentOutOfRange, nullptr, e.what());
        else setPendingException(Application, e.what());
    } catch (const std::invalid_argument& e) {
        if (K == GuardKind::Container) setPendingExceptionArgument(Argument, e.what(), "");
        else setPendingException(Application, e.what());
    } catch (const std::exception& e) {
        setPendingException(Application, e.what());
    } catch (...) {
        setPendingException(Application, "UNKNOWN");
    }
}

template <GuardKind K, typename R, typename F>
RetWire<R> guarded(F&& call)
{
    clearDeferredFailure();
    try {
        if constexpr (std::is_void<R>::value) {
            call();
            rethrowDeferredFailure();
        } else {
            R&& result = call();
            rethrowDeferredFailure();
            return Ret<R>::wire(std::forward<R>(result));
        }
    } catch (...) {
        raiseCurrentException<K>();
    }
    return emptyResult<R>();
}

template <typename C>
[[gnu::noinline]] void raiseNullSelf()
{
    setPendingException(Application, selfNullText<C>().c_str());
}

// The object of a method: not null, and a handle of the class that the registry lets pass. The
// usual case (a live handle of exactly the class) costs one probe of the table.
template <typename C>
[[gnu::always_inline]] inline bool checkSelf(const void* self)
{
    if (!self)
    {
        raiseNullSelf<C>();
        return false;
    }
    return judgeHandle<C>(self, nullptr);
}

// A new shared object carries the client's one reference.
template <typename C>
C* adopt(C* object)
{
    if constexpr (std::is_base_of<tov::RefCountedObject, C>::value) object->addRef();
    return object;
}

// The references on a shared object that the library's own owners hold (a file holds one on each
// database and case it keeps); the rest are the callers'.
template <typename C, typename Enable = void>
struct LibraryReferences
{
    static int of(const C*) { return 0; }
};

// What a caller is told that deletes a shared object holding none of its references (one handed
// over with a count of zero, before the caller added its own).
template <typename C, typename Enable = void>
struct DeletedWithoutReference
{
    static std::string text()
    {
        return std::string("The ") + handleType<C>()->name + " was deleted without a reference of the caller's.";
    }
};

inline std::string lentRefusal(const HandleFacts& facts)
{
    const std::string lender = facts.lender ? facts.lender->lender : "the object that lent it";
    return "The " + std::string(facts.type->name) + " handle cannot be deleted: " + lender +
           " lent it and frees it. It stays valid until " + lender + " is deleted.";
}

// delete_: refused for a handle deleted already, gone with its owner or of another class, and for
// a lent one that the caller holds no reference on. A value object is freed; a shared one loses
// the caller's reference, and its handle stays valid while the caller holds another. The end of
// the object, whenever it comes, is told to the registry by the object itself.
template <typename C>
void destroy(void* handle)
{
    C* object = static_cast<C*>(handle);
    if (!object) return;
    if constexpr (HandleKindOf<C>::value == HandleKind::Own && !std::is_base_of<tov::RefCountedObject, C>::value)
    {
        // The usual case: a live value object of exactly the class, that lent nothing.
        if (g_handles.deleteLive(object, handleType<C>()))
        {
            delete object;
            return;
        }
    }
    HandleFacts facts;
    if constexpr (tracked<C>())
    {
        const std::string refusal = handleRefusal<C>(object);
        if (!refusal.empty()) throw std::logic_error(refusal);
        facts = g_handles.facts(object);
    }
    if constexpr (std::is_base_of<tov::RefCountedObject, C>::value)
    {
        // Asked before the release: with no reference left, the object is not the caller's to let go.
        const int count = object->refCount();
        if (count <= 0) throw std::logic_error(DeletedWithoutReference<C>::text());
        const int held = LibraryReferences<C>::of(object);
        const int callers = count - held;
        if (facts.state == Lent && callers < 1) throw std::logic_error(lentRefusal(facts));
        if (callers < 1) throw std::logic_error(DeletedWithoutReference<C>::text());
        // The caller's last reference while the library keeps the object: the handle is the
        // caller's no more.
        if (tracked<C>() && callers == 1 && held > 0) g_handles.releasedByCaller(object);
        tov::RefCountedObject::release(object);
    }
    else
    {
        if (facts.state == Lent) throw std::logic_error(lentRefusal(facts));
        if constexpr (tracked<C>()) g_handles.ended(object);
        delete object;
    }
}

}  // namespace tovbind

// ---- Argument lists ----------------------------------------------------------------------------

#define TOVB_CAT(a, b) TOVB_CAT_(a, b)
#define TOVB_CAT_(a, b) a##b
#define TOVB_COUNT(...) TOVB_COUNT_(__VA_ARGS__ __VA_OPT__(,) 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define TOVB_COUNT_(_1, _2, _3, _4, _5, _6, _7, _8, _9, _10, _11, _12, _13, _14, _15, _16, N, ...) N

// M(index, type) for each argument type, separated by S().
#define TOVB_EACH(M, S, ...) TOVB_CAT(TOVB_EACH_, TOVB_COUNT(__VA_ARGS__))(M, S __VA_OPT__(,) __VA_ARGS__)
#define TOVB_EACH_0(M, S)
#define TOVB_EACH_1(M, S, T0) M(0, T0)
#define TOVB_EACH_2(M, S, T0, T1) TOVB_EACH_1(M, S, T0) S() M(1, T1)
#define TOVB_EACH_3(M, S, T0, T1, T2) TOVB_EACH_2(M, S, T0, T1) S() M(2, T2)
#define TOVB_EACH_4(M, S, T0, T1, T2, T3) TOVB_EACH_3(M, S, T0, T1, T2) S() M(3, T3)
#define TOVB_EACH_5(M, S, T0, T1, T2, T3, T4) TOVB_EACH_4(M, S, T0, T1, T2, T3) S() M(4, T4)
#define TOVB_EACH_6(M, S, T0, T1, T2, T3, T4, T5) TOVB_EACH_5(M, S, T0, T1, T2, T3, T4) S() M(5, T5)
#define TOVB_EACH_7(M, S, T0, T1, T2, T3, T4, T5, T6) TOVB_EACH_6(M, S, T0, T1, T2, T3, T4, T5) S() M(6, T6)
#define TOVB_EACH_8(M, S, T0, T1, T2, T3, T4, T5, T6, T7) TOVB_EACH_7(M, S, T0, T1, T2, T3, T4, T5, T6) S() M(7, T7)
#define TOVB_EACH_9(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8) \
    TOVB_EACH_8(M, S, T0, T1, T2, T3, T4, T5, T6, T7) S() M(8, T8)
#define TOVB_EACH_10(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9) \
    TOVB_EACH_9(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8) S() M(9, T9)
#define TOVB_EACH_11(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10) \
    TOVB_EACH_10(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9) S() M(10, T10)
#define TOVB_EACH_12(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11) \
    TOVB_EACH_11(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10) S() M(11, T11)
#define TOVB_EACH_13(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12) \
    TOVB_EACH_12(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11) S() M(12, T12)
#define TOVB_EACH_14(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13) \
    TOVB_EACH_13(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12) S() M(13, T13)
#define TOVB_EACH_15(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13, T14) \
    TOVB_EACH_14(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13) S() M(14, T14)
#define TOVB_EACH_16(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13, T14, T15) \
    TOVB_EACH_15(M, S, T0, T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12, T13, T14) S() M(15, T15)

#define TOVB_SEP_COMMA() ,
#define TOVB_SEP_NONE()
#define TOVB_PARAM_(i, T) ::tovbind::ArgWire<T> w##i
#define TOVB_CHECK_(i, T) \
    if (!::tovbind::Arg<T>::check(w##i, ::tovbind::ArgSite{entryPoint_, i + 1})) return ::tovbind::emptyResult<R_>();
#define TOVB_GET_(i, T) decltype(auto) a##i = ::tovbind::Arg<T>::get(w##i); (void)a##i;

#define TOVB_PARAMS(...) TOVB_EACH(TOVB_PARAM_, TOVB_SEP_COMMA __VA_OPT__(,) __VA_ARGS__)
#define TOVB_CHECKS(...) TOVB_EACH(TOVB_CHECK_, TOVB_SEP_NONE __VA_OPT__(,) __VA_ARGS__)
#define TOVB_GETS(...) TOVB_EACH(TOVB_GET_, TOVB_SEP_NONE __VA_OPT__(,) __VA_ARGS__)

// ---- Entry-point forms -------------------------------------------------------------------------

// A static or namespace function; the arguments are a0, a1, ...
#define TOVB_FUNC_K(kind, name, R, expr, ...) \
    extern "C" TOVB_API ::tovbind::RetWire<R> TOVB_NAME(name)(TOVB_PARAMS(__VA_ARGS__)) \
    { \
        [[maybe_unused]] typedef R R_; \
        [[maybe_unused]] static constexpr const char* entryPoint_ = #name; \
        TOVB_CHECKS(__VA_ARGS__) \
        return ::tovbind::guarded<kind, R>([&]() -> R { \
            TOVB_GETS(__VA_ARGS__) \
            return expr; \
        }); \
    }

// A method or attribute of C; the object is `self`, the arguments a0, a1, ...
#define TOVB_METHOD_K(kind, name, C, R, expr, ...) \
    extern "C" TOVB_API ::tovbind::RetWire<R> TOVB_NAME(name)(void* self_ __VA_OPT__(,) TOVB_PARAMS(__VA_ARGS__)) \
    { \
        [[maybe_unused]] typedef R R_; \
        [[maybe_unused]] static constexpr const char* entryPoint_ = #name; \
        if (!::tovbind::checkSelf<C>(self_)) return ::tovbind::emptyResult<R>(); \
        TOVB_CHECKS(__VA_ARGS__) \
        return ::tovbind::guarded<kind, R>([&]() -> R { \
            C& self = *static_cast<C*>(self_); \
            (void)self; \
            TOVB_GETS(__VA_ARGS__) \
            return expr; \
        }); \
    }

#define TOVB_FUNC(name, R, expr, ...) TOVB_FUNC_K(::tovbind::GuardKind::Plain, name, R, expr __VA_OPT__(,) __VA_ARGS__)
#define TOVB_METHOD(name, C, R, expr, ...) \
    TOVB_METHOD_K(::tovbind::GuardKind::Plain, name, C, R, expr __VA_OPT__(,) __VA_ARGS__)
// The container forms turn std::out_of_range and std::invalid_argument into argument exceptions.
#define TOVB_CFUNC(name, R, expr, ...) \
    TOVB_FUNC_K(::tovbind::GuardKind::Container, name, R, expr __VA_OPT__(,) __VA_ARGS__)
#define TOVB_CMETHOD(name, C, R, expr, ...) \
    TOVB_METHOD_K(::tovbind::GuardKind::Container, name, C, R, expr __VA_OPT__(,) __VA_ARGS__)

// new_: the object is built from `args` (a parenthesized list over a0, a1, ...); a shared
// object gets the client's reference.
#define TOVB_NEW_K(kind, name, C, args, ...) \
    TOVB_FUNC_K(kind, name, C*, ::tovbind::handOut(::tovbind::adopt<C>(new C args)) __VA_OPT__(,) __VA_ARGS__)
#define TOVB_NEW(name, C, args, ...) TOVB_NEW_K(::tovbind::GuardKind::Plain, name, C, args __VA_OPT__(,) __VA_ARGS__)
#define TOVB_CNEW(name, C, args, ...) \
    TOVB_NEW_K(::tovbind::GuardKind::Container, name, C, args __VA_OPT__(,) __VA_ARGS__)

// delete_: frees a value object or releases the client's reference on a shared one.
#define TOVB_DELETE(name, C) \
    extern "C" TOVB_API void TOVB_NAME(name)(void* handle) \
    { \
        ::tovbind::guarded<::tovbind::GuardKind::Plain, void>([&] { ::tovbind::destroy<C>(handle); }); \
    }

// Upcasts have no guard and accept null. Each links the two classes in the handle registry.
#define TOVB_UPCAST(name, From, To) \
    static const bool TOVB_CAT(tovbLinked_, name) = ::tovbind::linkBase<From, To>(); \
    extern "C" TOVB_API void* TOVB_NAME(name)(void* handle) \
    { \
        return static_cast<To*>(static_cast<From*>(handle)); \
    }

// Constants have no guard.
#define TOVB_CONST(name, R, expr) \
    extern "C" TOVB_API ::tovbind::RetWire<R> TOVB_NAME(name)() \
    { \
        return ::tovbind::Ret<R>::wire(expr); \
    }

// The four registration entry points and the tables of one library.
#define TOVB_DEFINE_MODULE(module) \
    namespace tovbind { \
    HandleRegistry g_handles; \
    namespace { \
    void objectEnded(const void* object, const char* cause) { g_handles.ended(object, cause); } \
    [[maybe_unused]] const bool s_toldOfEnds = (tov::RefCountedObject::setEndObserver(&objectEnded), true); \
    ExceptionCallback s_exceptions[11]; \
    ExceptionArgumentCallback s_argumentExceptions[3]; \
    StringCallback s_stringCallback; \
    WStringCallback s_wstringCallback; \
    } \
    void setPendingException(int code, const char* message) \
    { \
        reportPendingException(s_exceptions[code >= 0 && code <= 10 ? code : 0], code, message); \
    } \
    void setPendingExceptionArgument(int code, const char* message, const char* paramName) \
    { \
        reportPendingExceptionArgument(s_argumentExceptions[code >= 0 && code <= 2 ? code : 0], code, message, paramName); \
    } \
    void* makeManagedString(const char* utf8) \
    { \
        return s_stringCallback ? s_stringCallback(utf8) : nullptr; \
    } \
    } \
    extern "C" TOVB_API void SWIGRegisterExceptionCallbacks_##module( \
        ::tovbind::ExceptionCallback application, ::tovbind::ExceptionCallback arithmetic, \
        ::tovbind::ExceptionCallback divideByZero, ::tovbind::ExceptionCallback indexOutOfRange, \
        ::tovbind::ExceptionCallback invalidCast, ::tovbind::ExceptionCallback invalidOperation, \
        ::tovbind::ExceptionCallback io, ::tovbind::ExceptionCallback nullReference, \
        ::tovbind::ExceptionCallback outOfMemory, ::tovbind::ExceptionCallback overflow, \
        ::tovbind::ExceptionCallback system) \
    { \
        const ::tovbind::ExceptionCallback all[11] = {application, arithmetic, divideByZero, indexOutOfRange, \
                                                      invalidCast, invalidOperation, io, nullReference, \
                                                      outOfMemory, overflow, system}; \
        for (int i = 0; i < 11; ++i) ::tovbind::s_exceptions[i] = all[i]; \
    } \
    extern "C" TOVB_API void SWIGRegisterExceptionArgumentCallbacks_##module( \
        ::tovbind::ExceptionArgumentCallback argument, ::tovbind::ExceptionArgumentCallback argumentNull, \
        ::tovbind::ExceptionArgumentCallback argumentOutOfRange) \
    { \
        ::tovbind::s_argumentExceptions[0] = argument; \
        ::tovbind::s_argumentExceptions[1] = argumentNull; \
        ::tovbind::s_argumentExceptions[2] = argumentOutOfRange; \
    } \
    extern "C" TOVB_API void SWIGRegisterStringCallback_##module(::tovbind::StringCallback callback) \
    { \
        ::tovbind::s_stringCallback = callback; \
    } \
    extern "C" TOVB_API void SWIGRegisterWStringCallback_##module(::tovbind::WStringCallback callback) \
    { \
        ::tovbind::s_wstringCallback = callback; \
    }
