/*
 * Calls the exported vector functions through names pieced together from a proxy's name, an
 * operation and a fixed suffix, so one template serves vectors of different element types. A
 * VectorApi holds just that name; the vectors are opaque handles passed to each call, and one
 * object can drive many of them. Handles are not freed automatically: what make(), copy(),
 * withCapacity() or of() returns must end in destroy() or take(). Indices and counts are passed on
 * unchecked, which lets a test send bad ones.
 */
#pragma once

// A client's view of one vector proxy: its entry points resolved by the proxy's name. W is how
// one element crosses (the number itself, or void* for the handle of an element object).

#include "BindingClient.h"

#include <string>
#include <vector>

namespace tovtest {

template <typename W>
class VectorApi
{
public:
    explicit VectorApi(std::string proxy) : m_proxy(std::move(proxy)) {}

    const std::string& name() const { return m_proxy; }

    // The number picks the constructor overload: for a proxy named IntVector this resolves
    // new_IntVector__SWIG_0___.
    void* make() const { return coreLibrary().fn<void*()>("new_" + m_proxy + "__SWIG_0___")(); }
    void* copy(void* other) const { return coreLibrary().fn<void*(void*)>("new_" + m_proxy + "__SWIG_1___")(other); }
    // The capacity crosses as a signed int, unlike in reserve(), so a negative one can be sent.
    void* withCapacity(int capacity) const
    {
        return coreLibrary().fn<void*(int)>("new_" + m_proxy + "__SWIG_2___")(capacity);
    }
    void destroy(void* v) const { coreLibrary().fn<void(void*)>("delete_" + m_proxy + "___")(v); }

    void clear(void* v) const { op<void(void*)>("Clear")(v); }
    void add(void* v, W x) const { op<void(void*, W)>("Add")(v, x); }
    unsigned size(void* v) const { return op<unsigned(void*)>("size")(v); }
    unsigned capacity(void* v) const { return op<unsigned(void*)>("capacity")(v); }
    void reserve(void* v, unsigned n) const { op<void(void*, unsigned)>("reserve")(v, n); }
    W getitemcopy(void* v, int index) const { return op<W(void*, int)>("getitemcopy")(v, index); }
    W getitem(void* v, int index) const { return op<W(void*, int)>("getitem")(v, index); }
    void setitem(void* v, int index, W x) const { op<void(void*, int, W)>("setitem")(v, index, x); }
    void addRange(void* v, void* source) const { op<void(void*, void*)>("AddRange")(v, source); }
    void* getRange(void* v, int index, int count) const { return op<void*(void*, int, int)>("GetRange")(v, index, count); }
    void insert(void* v, int index, W x) const { op<void(void*, int, W)>("Insert")(v, index, x); }
    void insertRange(void* v, int index, void* source) const
    {
        op<void(void*, int, void*)>("InsertRange")(v, index, source);
    }
    void removeAt(void* v, int index) const { op<void(void*, int)>("RemoveAt")(v, index); }
    void removeRange(void* v, int index, int count) const { op<void(void*, int, int)>("RemoveRange")(v, index, count); }
    // Takes no vector handle, since the operation belongs to the type and not to an instance.
    void* repeat(W x, int count) const { return op<void*(W, int)>("Repeat")(x, count); }
    void reverse(void* v) const { op<void(void*)>("Reverse__SWIG_0")(v); }
    void reverse(void* v, int index, int count) const { op<void(void*, int, int)>("Reverse__SWIG_1")(v, index, count); }
    void setRange(void* v, int index, void* source) const { op<void(void*, int, void*)>("SetRange")(v, index, source); }
    // The answer is a bool that SWIG passes across as an unsigned int; remove() answers the same
    // way.
    unsigned contains(void* v, W x) const { return op<unsigned(void*, W)>("Contains")(v, x); }
    int indexOf(void* v, W x) const { return op<int(void*, W)>("IndexOf")(v, x); }
    int lastIndexOf(void* v, W x) const { return op<int(void*, W)>("LastIndexOf")(v, x); }
    unsigned remove(void* v, W x) const { return op<unsigned(void*, W)>("Remove")(v, x); }

    // A new vector of these elements, added one by one.
    void* of(const std::vector<W>& elements) const
    {
        void* v = make();
        for (const W& x : elements) add(v, x);
        return v;
    }

    // The elements as getitem reads them.
    std::vector<W> items(void* v) const
    {
        std::vector<W> out;
        // The size is read once, before the loop, so the vector must not change meanwhile.
        for (unsigned i = 0, n = size(v); i < n; ++i) out.push_back(getitem(v, static_cast<int>(i)));
        return out;
    }

    // Reads a new vector result, frees it and returns its elements.
    std::vector<W> take(void* v) const
    {
        // The elements have to be read before destroy(), after which the handle must not be used
        // again.
        std::vector<W> out = items(v);
        destroy(v);
        return out;
    }

private:
    // Sig is stated by the caller and must match the export exactly, as it cannot be deduced from
    // a name. For IntVector, "Add" becomes IntVector_Add___. Constructors and the destructor build
    // their names themselves because their prefix comes before the proxy's name.
    template <typename Sig>
    Sig* op(const char* operation) const
    {
        return coreLibrary().fn<Sig>(m_proxy + "_" + operation + "___");
    }

    std::string m_proxy;
};

}  // namespace tovtest
