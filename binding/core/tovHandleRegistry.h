#pragma once

// The handles a library gave out across the managed boundary, with their class and state, so that
// an entry point refuses a handle whose object went, that was deleted already, that designates
// another class, or that was lent and is deleted, before it touches the object.
//
// One table per library (each compiles its own copy, like the callback tables): an open-addressing
// hash table of one word an entry (the address, the class's index and the state), keyed by the
// address. Entry points read it without a lock (one table load, one probe in the usual case); the
// entry points that hand out, lend or delete a handle, and the ends the objects tell (see
// ended()), change it under a mutex. What a handle was lent by, and what a lender lent, are kept
// beside the table for the few handles that are lent: a lender's end costs what it lent.
//
// A dead handle (deleted, or gone with its owner) keeps its entry for a while so that a second
// delete or a later use is told what happened; once the dead outnumber the live ones (and a few
// thousand), the table is rebuilt to the size of what lives, without them. A table given up is
// emptied (its pages returned) but stays mapped, so a reader still probing it reads
// empty slots, never freed memory; a reader that misses looks again when the table changed.

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovbind {

// A class as the boundary knows it. `base` is linked by the upcast entry points (at load), so a
// handle of a derived class is taken where its base is expected; `index` is given at the first
// handle of the class.
struct HandleType
{
    const char* name;      // as the messages name it: "Database", "std::vector< float >"
    const char* gone;      // what a handle it lent is told once it went: "its file was deleted"
    const char* lender;    // who lent such a handle: "its file"
    const HandleType* base;
    std::atomic<std::uint32_t> index;
};

enum HandleState : std::uint64_t { Free = 0, Tombstone = 1, HandedOut = 2, Lent = 3, Deleted = 4, Gone = 5 };

// An entry: the address in the upper 48 bits, the class's index in the next 12, the state in the
// lowest 4. HandedOut and Lent differ in the lowest bit only: one compare tells a live handle of
// the class.
constexpr unsigned kAddressShift = 16;
constexpr unsigned kIndexShift = 4;
constexpr std::uint64_t kStateMask = 15;
constexpr std::uint32_t kMaxTypes = 4095;

inline std::uint64_t entryWord(std::uintptr_t address, std::uint32_t index, std::uint64_t state)
{
    return (static_cast<std::uint64_t>(address) << kAddressShift) | (static_cast<std::uint64_t>(index) << kIndexShift) |
           state;
}
inline std::uintptr_t entryAddress(std::uint64_t word) { return static_cast<std::uintptr_t>(word >> kAddressShift); }
inline std::uint32_t entryIndex(std::uint64_t word) { return static_cast<std::uint32_t>(word >> kIndexShift) & kMaxTypes; }
inline std::uint64_t entryState(std::uint64_t word) { return word & kStateMask; }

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
                                  nullptr, {0}};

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

// What the registry knows of an address.
struct HandleFacts
{
    std::uint64_t state = Free;
    const HandleType* type = nullptr;
    // A lent handle: who lent it. A gone one: what it was told.
    const HandleType* lender = nullptr;
    const char* goneText = nullptr;
};

struct HandleTable
{
    std::size_t mask;
    std::atomic<std::uint64_t>* entries;
};

class HandleRegistry
{
public:
    // Nothing is freed at unload: an object that ends later still tells this registry.
    constexpr HandleRegistry() : m_table(&s_empty) {}

    // The entry word of the handle, or 0; without a lock. A miss while the table was rebuilt is
    // looked for again.
    [[gnu::always_inline]] std::uint64_t find(const void* handle) const
    {
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        for (;;)
        {
            const std::uint64_t generation = m_generation.load(std::memory_order_acquire);
            const std::uint64_t word = probe(m_table.load(std::memory_order_acquire), key);
            if (word || m_generation.load(std::memory_order_acquire) == generation) return word;
        }
    }

    // Whether the handle is a live one of exactly the class: the one probe every call makes.
    [[gnu::always_inline]] bool isLive(const void* handle, const HandleType* type) const
    {
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        const std::uint64_t live = entryWord(key, type->index.load(std::memory_order_relaxed), Lent);
        return (probe(m_table.load(std::memory_order_acquire), key) | 1) == live;
    }

    // The class of an entry word.
    const HandleType* typeOf(std::uint64_t word) const
    {
        return m_types[entryIndex(word)].load(std::memory_order_acquire);
    }

    // Everything known of the handle, exact (under the mutex).
    HandleFacts facts(const void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        HandleFacts facts;
        const std::uint64_t word = probe(m_table.load(std::memory_order_relaxed), reinterpret_cast<std::uintptr_t>(handle));
        if (!word) return facts;
        facts.state = entryState(word);
        facts.type = typeOf(word);
        const auto info = side().lentInfo.find(reinterpret_cast<std::uintptr_t>(handle));
        if (info != side().lentInfo.end())
        {
            facts.lender = info->second.lenderType;
            facts.goneText = info->second.goneText;
        }
        return facts;
    }

    // A handle the client now holds: made by new_, or a result handed over.
    void handOut(const void* handle, const HandleType* type)
    {
        if (!handle || !fits(handle)) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        dropLentInfo(key);
        setEntry(key, type, HandedOut);
    }

    // A handle lent by the object of `owner`: valid while that object lives, never deleted. One the
    // client holds already of the same class stays the client's; a lend by no known owner keeps
    // the owner known already.
    void lend(const void* handle, const HandleType* type, const void* owner, const HandleType* ownerType)
    {
        if (!handle || !fits(handle)) return;
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        if (!owner)
        {
            // Lent by no known owner (an element, a field): only an entry left at the address by an
            // earlier object needs changing, and most addresses have none.
            const std::uint64_t word = find(handle);
            if (!word) return;
            if (typeOf(word) == type && (entryState(word) | 1) == Lent) return;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uint64_t word = probe(m_table.load(std::memory_order_relaxed), key);
        const std::uint64_t state = entryState(word);
        if (word && typeOf(word) == type && (state == HandedOut || (state == Lent && !owner))) return;
        if (word && typeOf(word) == type && state == Lent)
        {
            const auto info = side().lentInfo.find(key);
            if (info != side().lentInfo.end() && info->second.owner == reinterpret_cast<std::uintptr_t>(owner)) return;
        }
        dropLentInfo(key);
        if (owner)
        {
            side().lentInfo[key] = LentInfo{reinterpret_cast<std::uintptr_t>(owner), ownerType, nullptr};
            side().lentBy[reinterpret_cast<std::uintptr_t>(owner)].push_back(key);
        }
        setEntry(key, type, Lent);
    }

    // The object of the handle ended (freed, by whatever path): its handle is dead, and what it
    // lent went with it, and what that lent, and so on. One the client held is told it was
    // deleted; one that was lent, that its lender went (`goneText`, or the lender's own text).
    void ended(const void* object, const char* goneText = nullptr)
    {
        if (!object || !fits(object)) return;
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(object);
        // Most objects that end were never handles (a lender always is one).
        if (!find(object)) return;
        std::lock_guard<std::mutex> lock(m_mutex);
        endLocked(key, goneText);
    }

    // What `lender` lent is told `goneText`, the lender itself staying as it is (its session ended).
    void endLent(const void* lender, const char* goneText)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        endLentLocked(reinterpret_cast<std::uintptr_t>(lender), goneText);
    }

    // delete_ of a live handle of exactly the class that lent nothing, in one look-up: marks it
    // deleted and answers true; false (nothing changed) for any other, which takes the full path.
    bool deleteLive(const void* handle, const HandleType* type)
    {
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        std::lock_guard<std::mutex> lock(m_mutex);
        HandleTable* table = m_table.load(std::memory_order_relaxed);
        if (table == &s_empty) return false;
        bool found = false;
        std::atomic<std::uint64_t>* entry = slotFor(table, key, found);
        if (!found) return false;
        const std::uint64_t word = entry->load(std::memory_order_relaxed);
        if (word != entryWord(key, type->index.load(std::memory_order_relaxed), HandedOut)) return false;
        if (m_side && m_side->lentBy.count(key)) return false;
        markDead(key, word, Deleted);
        return true;
    }

    // The caller let go of its handle; the object stays with the library, which lends it on.
    void releasedByCaller(const void* handle)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(handle);
        const std::uint64_t word = probe(m_table.load(std::memory_order_relaxed), key);
        if (word && entryState(word) == HandedOut) markDead(key, word, Deleted);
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

    // The bytes the table's slots take, and how many entries are live and dead (for benchmarks).
    std::size_t tableBytes() const
    {
        const HandleTable* table = m_table.load(std::memory_order_acquire);
        return table == &s_empty ? 0 : bytesOf(*table);
    }
    std::size_t liveCount() const { return m_live; }
    std::size_t deadCount() const { return m_deadCount; }

private:
    struct LentInfo
    {
        std::uintptr_t owner;
        const HandleType* lenderType;
        const char* goneText;  // once gone: what it is told
    };

    // Addresses past 48 bits (none on the platforms built for) are not kept: such a handle is
    // judged as one never handed out.
    static bool fits(const void* handle) { return (reinterpret_cast<std::uintptr_t>(handle) >> 48) == 0; }

    static std::size_t slot(std::uintptr_t key, std::size_t mask)
    {
        // Heap addresses are 16-byte aligned and spread well above; objects made in a row lie in a
        // row of slots, so growing the table and probing it stay in few cache lines. A field or
        // element handle shares its slot with up to 15 neighbours, which linear probing absorbs.
        return static_cast<std::size_t>(key >> 4) & mask;
    }

    [[gnu::always_inline]] static std::uint64_t probe(const HandleTable* table, std::uintptr_t key)
    {
        for (std::size_t i = slot(key, table->mask);; i = (i + 1) & table->mask)
        {
            const std::uint64_t word = table->entries[i].load(std::memory_order_acquire);
            if (entryAddress(word) == key && word > Tombstone) return word;
            if (word == Free) return 0;
        }
    }

    static std::size_t bytesOf(const HandleTable& table) { return (table.mask + 1) * sizeof(std::uint64_t); }

    std::uint32_t indexOf(const HandleType* type)
    {
        std::uint32_t index = type->index.load(std::memory_order_relaxed);
        if (index) return index;
        if (m_typeCount >= kMaxTypes) return 0;
        index = ++m_typeCount;
        m_types[index].store(type, std::memory_order_release);
        const_cast<HandleType*>(type)->index.store(index, std::memory_order_relaxed);
        return index;
    }

    // Under the mutex: the slot of the key, or the slot a new entry takes.
    std::atomic<std::uint64_t>* slotFor(HandleTable* table, std::uintptr_t key, bool& found)
    {
        std::atomic<std::uint64_t>* reusable = nullptr;
        for (std::size_t i = slot(key, table->mask);; i = (i + 1) & table->mask)
        {
            std::atomic<std::uint64_t>& entry = table->entries[i];
            const std::uint64_t word = entry.load(std::memory_order_relaxed);
            if (word > Tombstone && entryAddress(word) == key)
            {
                found = true;
                return &entry;
            }
            if (word == Tombstone && !reusable) reusable = &entry;
            if (word == Free)
            {
                found = false;
                return reusable ? reusable : &entry;
            }
        }
    }

    // A live entry (handed out or lent) for the key.
    void setEntry(std::uintptr_t key, const HandleType* type, std::uint64_t state)
    {
        const std::uint32_t index = indexOf(type);
        HandleTable* table = m_table.load(std::memory_order_relaxed);
        bool found = false;
        std::atomic<std::uint64_t>* entry = table == &s_empty ? nullptr : slotFor(table, key, found);
        if (!found)
        {
            if (!entry || (m_live + m_deadCount + m_tombstones + 1) * 4 > (table->mask + 1) * 3)
            {
                rebuild(m_live + m_deadCount + 1);
                table = m_table.load(std::memory_order_relaxed);
                entry = slotFor(table, key, found);
            }
            if (entry->load(std::memory_order_relaxed) == Tombstone) --m_tombstones;
        }
        else
        {
            const std::uint64_t old = entryState(entry->load(std::memory_order_relaxed));
            if (old == HandedOut || old == Lent) --m_live;
            else --m_deadCount;
        }
        entry->store(entryWord(key, index, state), std::memory_order_release);
        ++m_live;
    }

    void markDead(std::uintptr_t key, std::uint64_t word, std::uint64_t state)
    {
        HandleTable* table = m_table.load(std::memory_order_relaxed);
        bool found = false;
        std::atomic<std::uint64_t>* entry = slotFor(table, key, found);
        if (!found) return;
        const std::uint64_t old = entryState(word);
        if (old == HandedOut || old == Lent)
        {
            --m_live;
            ++m_deadCount;
        }
        entry->store(entryWord(key, entryIndex(word), state), std::memory_order_release);
        reclaim();
    }

    void endLocked(std::uintptr_t key, const char* goneText)
    {
        const std::uint64_t word = probe(m_table.load(std::memory_order_relaxed), key);
        const std::uint64_t state = entryState(word);
        const char* passedOn = goneText;
        if (word && state == HandedOut) markDead(key, word, Deleted);
        else if (word && state == Lent)
        {
            const auto info = side().lentInfo.find(key);
            if (info != side().lentInfo.end())
            {
                if (!info->second.goneText)
                    info->second.goneText = goneText ? goneText : info->second.lenderType ? info->second.lenderType->gone : nullptr;
                passedOn = info->second.goneText;
                markDead(key, word, Gone);
            }
            else
            {
                markDead(key, word, Deleted);
            }
        }
        // What went with it is told of the first owner that went.
        endLentLocked(key, passedOn ? passedOn : word ? typeOf(word)->gone : nullptr);
    }

    void endLentLocked(std::uintptr_t owner, const char* goneText)
    {
        const auto lent = side().lentBy.find(owner);
        if (lent == side().lentBy.end()) return;
        std::vector<std::uintptr_t> keys;
        keys.swap(lent->second);
        side().lentBy.erase(lent);
        for (const std::uintptr_t key : keys)
        {
            const auto info = side().lentInfo.find(key);
            // Lent again by another since, or handed out: no longer this owner's.
            if (info == side().lentInfo.end() || info->second.owner != owner || info->second.goneText) continue;
            const std::uint64_t word = probe(m_table.load(std::memory_order_relaxed), key);
            if (!word || entryState(word) != Lent) continue;
            info->second.goneText = goneText;
            markDead(key, word, Gone);
            endLentLocked(key, goneText);
        }
    }

    void dropLentInfo(std::uintptr_t key)
    {
        if (!side().lentInfo.empty()) side().lentInfo.erase(key);
    }

    // Once the dead entries outnumber the live ones (and a few thousand), the table is rebuilt
    // for what lives: the dead go, but for lenders the library keeps alive, whose end is still to
    // be told. Each rebuild follows at least as many ends as it drops, and the table shrinks with
    // what lives.
    void reclaim()
    {
        if (m_deadCount <= kKeptDead || m_deadCount <= m_live) return;
        rebuild(m_live + side().lentBy.size(), true);
    }

    // A table for `count` entries, filled from the current one and published; the current one is
    // emptied and kept for a later table of its size.
    void rebuild(std::size_t count, bool dropDead = false)
    {
        std::size_t size = kMinSlots;
        while (size < count * 2) size *= 2;
        HandleTable* table = takeTable(size);
        HandleTable* old = m_table.load(std::memory_order_relaxed);
        for (std::size_t i = 0; old != &s_empty && i <= old->mask; ++i)
        {
            const std::uint64_t word = old->entries[i].load(std::memory_order_relaxed);
            if (word <= Tombstone) continue;
            if (dropDead && entryState(word) > Lent && !side().lentBy.count(entryAddress(word)))
            {
                --m_deadCount;
                if (!side().lentInfo.empty()) side().lentInfo.erase(entryAddress(word));
                continue;
            }
            std::size_t j = slot(entryAddress(word), table->mask);
            while (table->entries[j].load(std::memory_order_relaxed) != Free) j = (j + 1) & table->mask;
            table->entries[j].store(word, std::memory_order_relaxed);
        }
        m_tombstones = 0;
        m_table.store(table, std::memory_order_release);
        m_generation.fetch_add(1, std::memory_order_acq_rel);
        if (old != &s_empty)
        {
            // Its pages read as zeros from now on: a reader still in it finds nothing and looks again.
            ::madvise(old->entries, bytesOf(*old), MADV_DONTNEED);
            side().spare.push_back(old);
        }
    }

    HandleTable* takeTable(std::size_t size)
    {
        for (std::size_t i = 0; i < side().spare.size(); ++i)
        {
            if (side().spare[i]->mask + 1 != size) continue;
            HandleTable* table = side().spare[i];
            side().spare.erase(side().spare.begin() + static_cast<std::ptrdiff_t>(i));
            return table;
        }
        void* memory = ::mmap(nullptr, size * sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE,
                              -1, 0);
        if (memory == MAP_FAILED) throw std::bad_alloc();
        auto* table = new HandleTable{size - 1, static_cast<std::atomic<std::uint64_t>*>(memory)};
        side().tables.push_back(table);
        return table;
    }

    static constexpr std::size_t kMinSlots = 1024;
    static constexpr std::size_t kKeptDead = 4096;

    // Before the first handle: one probe that finds nothing.
    static inline std::atomic<std::uint64_t> s_emptyEntries[1] = {};
    static inline HandleTable s_empty = {0, s_emptyEntries};

    struct DynamicType
    {
        const std::type_info* info;
        const HandleType* type;
    };
    static constexpr std::size_t kMaxDynamicTypes = 64;

    // Constant-initialized, so that the upcasts' static initializers of any order find it built.
    std::atomic<HandleTable*> m_table;
    std::atomic<std::uint64_t> m_generation{0};
    std::mutex m_mutex;
    std::size_t m_live = 0;
    std::size_t m_deadCount = 0;
    std::size_t m_tombstones = 0;
    // Made at the first change (the registry itself is constant-initialized).
    struct Side
    {
        std::unordered_map<std::uintptr_t, LentInfo> lentInfo;
        std::unordered_map<std::uintptr_t, std::vector<std::uintptr_t>> lentBy;
        std::vector<HandleTable*> tables;  // every table made, freed at unload
        std::vector<HandleTable*> spare;   // emptied, kept for a later table of their size
    };
    Side* m_side = nullptr;
    Side& side()
    {
        if (!m_side) m_side = new Side;
        return *m_side;
    }
    std::atomic<const HandleType*> m_types[kMaxTypes + 1] = {};
    std::uint32_t m_typeCount = 0;
    DynamicType m_dynamic[kMaxDynamicTypes] = {};
    std::size_t m_dynamicCount = 0;
};

// The library's registry, defined by TOVB_DEFINE_MODULE.
extern HandleRegistry g_handles;

}  // namespace tovbind
