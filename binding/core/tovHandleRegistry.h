#pragma once

// The handles a library gave out across the managed boundary, with their class and state, so that
// an entry point refuses a handle whose object went, that was deleted already, that designates
// another class, or that was lent and is deleted, before it touches the object.
//
// One table per library (each compiles its own copy, like the callback tables): an open-addressing
// hash table keyed by the address. Entry points read it without a lock (one table load, one probe
// in the usual case); the entry points that hand out, lend or delete a handle change it under a
// mutex. A deleted handle keeps its entry (as deleted) until its address is handed out again, so a
// second delete or a later use is refused rather than reaching freed memory. Tables that grew are
// kept until the library unloads: a reader may still be probing one.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tovbind {

// A class as the boundary knows it. `base` is linked by the upcast entry points (at load), so a
// handle of a derived class is taken where its base is expected.
struct alignas(16) HandleType
{
    const char* name;      // as the messages name it: "Database", "std::vector< float >"
    const char* gone;      // what a handle it lent is told once it went: "its file was deleted"
    const char* lender;    // who lent such a handle: "its file"
    const HandleType* base;
};

// Kept in the low bits of the entry's class pointer. HandedOut and Lent differ in the lowest bit
// only: one compare tells a live handle of the class.
enum HandleState : std::uintptr_t { Free = 0, HandedOut = 2, Lent = 3, Deleted = 4, Gone = 5 };
constexpr std::uintptr_t kStateBits = 7;
// Set in the entry of an object that lent a handle: only its going looks for what went with it.
constexpr std::uintptr_t kHasLent = 8;
constexpr std::uintptr_t kFlagBits = 15;

// How a class is named in messages: the last part of its qualified name, or a template as it is.
constexpr const char* shortTypeName(const char* qualified)
{
    const char* last = qualified;
    for (const char* p = qualified; *p && *p != '<'; ++p)
    {
        if (p[0] == ':' && p[1] == ':') last = p + 2;
    }
    return last;
}

template <typename C>
struct TypeName;

// What a handle lent by an object of class C is told once that object went, and who lent it.
template <typename C>
struct LenderText
{
    static constexpr const char* gone = "the object that lent it was deleted";
    static constexpr const char* lender = "the object that lent it";
};

template <typename C>
inline HandleType g_handleType = {shortTypeName(TypeName<C>::value), LenderText<C>::gone, LenderText<C>::lender,
                                  nullptr};

template <typename C>
constexpr const HandleType* handleType()
{
    return &g_handleType<C>;
}

inline bool isA(const HandleType* type, const HandleType* expected)
{
    for (; type; type = type->base)
    {
        if (type == expected) return true;
    }
    return false;
}

struct HandleEntry
{
    std::atomic<std::uintptr_t> key{0};
    // The class (a HandleType pointer) and the state, in one word.
    std::atomic<std::uintptr_t> word{0};
    // The handle whose object owns a lent one; what its going marks gone.
    std::atomic<std::uintptr_t> owner{0};
    // The class of the owner: that lent it (while lent), that went (once gone).
    std::atomic<const HandleType*> goneWith{nullptr};

    const HandleType* type() const
    {
        return reinterpret_cast<const HandleType*>(word.load(std::memory_order_relaxed) & ~kFlagBits);
    }
    bool hasLent() const { return word.load(std::memory_order_relaxed) & kHasLent; }
    std::uintptr_t state() const { return word.load(std::memory_order_acquire) & kStateBits; }
    void set(const HandleType* type, std::uintptr_t state)
    {
        word.store(reinterpret_cast<std::uintptr_t>(type) | state, std::memory_order_release);
    }
    // A live handle of exactly the class.
    bool isLive(const HandleType* type) const
    {
        return (word.load(std::memory_order_acquire) & ~(kHasLent | 1)) == (reinterpret_cast<std::uintptr_t>(type) | HandedOut);
    }
};

struct HandleTable
{
    std::size_t mask;
    HandleEntry* entries;
    HandleTable* previous;  // kept, not freed, until the library unloads
};

class HandleRegistry
{
public:
    constexpr HandleRegistry() : m_table(&s_empty) {}
    ~HandleRegistry()
    {
        for (HandleTable* table = m_table.load(); table != &s_empty;)
        {
            HandleTable* previous = table->previous;
            delete[] table->entries;
            delete table;
            table = previous;
        }
    }

    // The entry of the handle, or null; without a lock.
    [[gnu::always_inline]] const HandleEntry* find(const void* handle) const
    {
        const HandleTable* table = m_table.load(std::memory_order_acquire);
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        for (std::size_t i = slot(key, table->mask);; i = (i + 1) & table->mask)
        {
            const std::uintptr_t found = table->entries[i].key.load(std::memory_order_acquire);
            if (found == key) return &table->entries[i];
            if (found == 0) return nullptr;
        }
    }

    // Whether the handle is a live one of exactly the class: the one probe every call makes.
    [[gnu::always_inline]] bool isLive(const void* handle, const HandleType* type) const
    {
        const HandleTable* table = m_table.load(std::memory_order_acquire);
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        const std::uintptr_t live = reinterpret_cast<std::uintptr_t>(type) | HandedOut;
        for (std::size_t i = slot(key, table->mask);; i = (i + 1) & table->mask)
        {
            const HandleEntry& entry = table->entries[i];
            const std::uintptr_t found = entry.key.load(std::memory_order_acquire);
            if (found == key) return (entry.word.load(std::memory_order_acquire) & ~(kHasLent | 1)) == live;
            if (found == 0) return false;
        }
    }

    // A handle the client now holds: made by new_, or a result handed over.
    void handOut(const void* handle, const HandleType* type)
    {
        if (!handle) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        HandleEntry& entry = entryFor(handle);
        entry.owner.store(0, std::memory_order_relaxed);
        entry.goneWith.store(nullptr, std::memory_order_relaxed);
        entry.set(type, HandedOut);
    }

    // A handle lent by the object of `owner`: valid while that object lives, never deleted. One the
    // client holds already of the same class stays the client's; a lend by no known owner keeps
    // the owner known already.
    void lend(const void* handle, const HandleType* type, const void* owner, const HandleType* ownerType)
    {
        if (!handle) return;
        if (!owner)
        {
            // Lent by no known owner (an element, a field): only an entry left at the address by an
            // earlier object needs changing, and most addresses have none.
            const HandleEntry* entry = find(handle);
            if (!entry) return;
            const std::uintptr_t state = entry->state();
            if (entry->type() == type && (state == HandedOut || state == Lent)) return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        HandleEntry& entry = entryFor(handle);
        const std::uintptr_t state = entry.state();
        if (entry.type() == type && (state == HandedOut || (state == Lent && !owner))) return;
        const std::uintptr_t keptFlag = entry.type() == type ? entry.word.load(std::memory_order_relaxed) & kHasLent : 0;
        entry.owner.store(reinterpret_cast<std::uintptr_t>(owner), std::memory_order_relaxed);
        entry.goneWith.store(ownerType, std::memory_order_relaxed);
        entry.set(type, Lent | keptFlag);
        if (owner) entryFor(owner).word.fetch_or(kHasLent, std::memory_order_relaxed);
    }

    // The client deleted the handle. When its object went with it (`destroyed`), what it lent
    // went too, and what that lent, and so on.
    void deleted(const void* handle, const HandleType* type, bool destroyed)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        HandleEntry& entry = entryFor(handle);
        const bool lentAny = entry.hasLent();
        entry.set(type, Deleted);
        if (!destroyed || !lentAny) return;
        std::vector<std::pair<std::uintptr_t, const HandleType*>> owners{{reinterpret_cast<std::uintptr_t>(handle), type}};
        HandleTable* table = m_table.load(std::memory_order_relaxed);
        while (!owners.empty())
        {
            const auto owner = owners.back();
            owners.pop_back();
            for (std::size_t i = 0; i <= table->mask; ++i)
            {
                HandleEntry& lent = table->entries[i];
                if (lent.state() != Lent || lent.owner.load(std::memory_order_relaxed) != owner.first) continue;
                // What went with it is told of the first owner that went.
                lent.goneWith.store(owner.second, std::memory_order_relaxed);
                const bool lentOn = lent.hasLent();
                lent.set(lent.type(), Gone);
                if (lentOn) owners.emplace_back(lent.key.load(std::memory_order_relaxed), owner.second);
            }
        }
    }

    // The most derived class the boundary knows of a polymorphic object (see linkBase).
    const HandleType* dynamicType(const std::type_info& info, const HandleType* fallback)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t i = 0; i < m_dynamicCount; ++i)
        {
            if (*m_dynamic[i].info == info) return m_dynamic[i].type;
        }
        return fallback;
    }

    void addDynamicType(const std::type_info& info, const HandleType* type)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_dynamicCount < kMaxDynamicTypes) m_dynamic[m_dynamicCount++] = {&info, type};
    }

private:
    static std::size_t slot(std::uintptr_t key, std::size_t mask)
    {
        // Heap addresses are 16-byte aligned (the low bits carry nothing) and spread well above.
        return static_cast<std::size_t>(key >> 4) & mask;
    }

    // Under the mutex: the entry of the handle, made when there is none.
    HandleEntry& entryFor(const void* handle)
    {
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        HandleTable* table = m_table.load(std::memory_order_relaxed);
        for (std::size_t i = slot(key, table->mask);; i = (i + 1) & table->mask)
        {
            HandleEntry& entry = table->entries[i];
            const std::uintptr_t found = entry.key.load(std::memory_order_relaxed);
            if (found == key) return entry;
            if (found == 0) break;
        }
        if ((m_used + 1) * 2 > table->mask + 1) table = grow(table);
        ++m_used;
        for (std::size_t i = slot(key, table->mask);; i = (i + 1) & table->mask)
        {
            HandleEntry& entry = table->entries[i];
            if (entry.key.load(std::memory_order_relaxed) != 0) continue;
            entry.word.store(Free, std::memory_order_relaxed);
            entry.key.store(key, std::memory_order_release);
            return entry;
        }
    }

    HandleTable* grow(HandleTable* old)
    {
        const std::size_t size = old == &s_empty ? 1024 : 2 * (old->mask + 1);
        auto* table = new HandleTable{size - 1, new HandleEntry[size], old};
        for (std::size_t i = 0; old != &s_empty && i <= old->mask; ++i)
        {
            const HandleEntry& from = old->entries[i];
            const std::uintptr_t key = from.key.load(std::memory_order_relaxed);
            if (key == 0) continue;
            std::size_t j = slot(key, table->mask);
            while (table->entries[j].key.load(std::memory_order_relaxed) != 0) j = (j + 1) & table->mask;
            HandleEntry& to = table->entries[j];
            to.word.store(from.word.load(std::memory_order_relaxed), std::memory_order_relaxed);
            to.owner.store(from.owner.load(std::memory_order_relaxed), std::memory_order_relaxed);
            to.goneWith.store(from.goneWith.load(std::memory_order_relaxed), std::memory_order_relaxed);
            to.key.store(key, std::memory_order_relaxed);
        }
        m_table.store(table, std::memory_order_release);
        return table;
    }

    // Before the first handle: one probe that finds nothing.
    static inline HandleEntry s_emptyEntries[1];
    static inline HandleTable s_empty = {0, s_emptyEntries, nullptr};

    struct DynamicType
    {
        const std::type_info* info;
        const HandleType* type;
    };
    static constexpr std::size_t kMaxDynamicTypes = 64;

    // Constant-initialized, so that the upcasts' static initializers of any order find it built.
    std::atomic<HandleTable*> m_table;
    std::mutex m_mutex;
    std::size_t m_used = 0;
    DynamicType m_dynamic[kMaxDynamicTypes] = {};
    std::size_t m_dynamicCount = 0;
};

// The library's registry, defined by TOVB_DEFINE_MODULE.
extern HandleRegistry g_handles;

}  // namespace tovbind
