#pragma once

// The checked operations behind every vector proxy, written once over the element type.
// Positions and counts are the client's signed 32-bit numbers. Every check runs before the
// vector is touched, so a call that throws leaves it exactly as it was. A bad position or count
// throws std::out_of_range ("index", "count", "capacity"); a range of valid numbers that runs
// past the end throws std::invalid_argument ("invalid range"). The container entry-point forms
// of the binding runtime turn them into argument exceptions.
//
//   typedef tovbind::VectorProxy<int> Ops;
//   std::vector<int> part = Ops::GetRange(v, 1, 2);

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovbind {

template <typename T>
struct VectorProxy
{
    typedef std::vector<T> Vector;
    // A reference into the vector's storage; the value itself for the packed vector of bool.
    typedef typename Vector::const_reference ConstRef;

    static Vector newWithCapacity(int capacity)
    {
        if (capacity < 0) throw std::out_of_range("capacity");
        Vector v;
        v.reserve(static_cast<size_t>(capacity));
        return v;
    }

    static T getitemcopy(const Vector& v, int index)
    {
        checkElement(v, index);
        return v[static_cast<size_t>(index)];
    }

    static ConstRef getitem(const Vector& v, int index)
    {
        checkElement(v, index);
        return v[static_cast<size_t>(index)];
    }

    static void setitem(Vector& v, int index, const T& value)
    {
        checkElement(v, index);
        v[static_cast<size_t>(index)] = value;
    }

    // The value may be an element of the vector itself: it is copied before the storage moves.
    static void Add(Vector& v, const T& value)
    {
        if (isElementOf(v, value)) {
            T copy(value);
            v.push_back(std::move(copy));
        } else {
            v.push_back(value);
        }
    }

    static void AddRange(Vector& v, const Vector& source)
    {
        insertAll(v, v.size(), source);
    }

    static Vector GetRange(const Vector& v, int index, int count)
    {
        checkRange(v, index, count);
        auto first = v.begin() + index;
        return Vector(first, first + count);
    }

    static void Insert(Vector& v, int index, const T& value)
    {
        checkPosition(v, index);
        auto at = v.begin() + index;
        if (isElementOf(v, value)) {
            T copy(value);
            v.insert(at, std::move(copy));
        } else {
            v.insert(at, value);
        }
    }

    static void InsertRange(Vector& v, int index, const Vector& source)
    {
        checkPosition(v, index);
        insertAll(v, static_cast<size_t>(index), source);
    }

    static void RemoveAt(Vector& v, int index)
    {
        checkElement(v, index);
        v.erase(v.begin() + index);
    }

    static void RemoveRange(Vector& v, int index, int count)
    {
        checkRange(v, index, count);
        auto first = v.begin() + index;
        v.erase(first, first + count);
    }

    static Vector Repeat(const T& value, int count)
    {
        if (count < 0) throw std::out_of_range("count");
        return Vector(static_cast<size_t>(count), value);
    }

    static void Reverse(Vector& v)
    {
        std::reverse(v.begin(), v.end());
    }

    static void Reverse(Vector& v, int index, int count)
    {
        checkRange(v, index, count);
        auto first = v.begin() + index;
        std::reverse(first, first + count);
    }

    static void SetRange(Vector& v, int index, const Vector& source)
    {
        if (index < 0) throw std::out_of_range("index");
        if (static_cast<size_t>(index) + source.size() > v.size()) throw std::out_of_range("index");
        // The vector as its own source passes only at 0, where every element keeps its value.
        if (&source == &v) return;
        std::copy(source.begin(), source.end(), v.begin() + index);
    }

    // The searches use the element type's ==: a NaN matches nothing, 0.0 matches -0.0.
    static bool Contains(const Vector& v, const T& value)
    {
        return std::find(v.begin(), v.end(), value) != v.end();
    }

    static int IndexOf(const Vector& v, const T& value)
    {
        auto found = std::find(v.begin(), v.end(), value);
        return found == v.end() ? -1 : static_cast<int>(found - v.begin());
    }

    static int LastIndexOf(const Vector& v, const T& value)
    {
        auto found = std::find(v.rbegin(), v.rend(), value);
        return found == v.rend() ? -1 : static_cast<int>(v.size() - 1 - static_cast<size_t>(found - v.rbegin()));
    }

    static bool Remove(Vector& v, const T& value)
    {
        auto found = std::find(v.begin(), v.end(), value);
        if (found == v.end()) return false;
        v.erase(found);
        return true;
    }

private:
    // Sizes are compared as 64-bit numbers, so no sum of 32-bit positions wraps.
    static int64_t sizeOf(const Vector& v) { return static_cast<int64_t>(v.size()); }

    static void checkElement(const Vector& v, int index)
    {
        if (index < 0 || index >= sizeOf(v)) throw std::out_of_range("index");
    }

    static void checkPosition(const Vector& v, int index)
    {
        if (index < 0 || index > sizeOf(v)) throw std::out_of_range("index");
    }

    static void checkRange(const Vector& v, int index, int count)
    {
        if (index < 0) throw std::out_of_range("index");
        if (count < 0) throw std::out_of_range("count");
        if (index > sizeOf(v)) throw std::invalid_argument("invalid range");
        if (static_cast<int64_t>(index) + count > sizeOf(v)) throw std::invalid_argument("invalid range");
    }

    static bool isElementOf(const Vector& v, const T& value)
    {
        if constexpr (std::is_same<T, bool>::value) {
            return false;  // packed: no element has an address
        } else {
            const T* p = &value;
            std::less<const T*> before;
            return !v.empty() && !before(p, v.data()) && before(p, v.data() + v.size());
        }
    }

    // One insertion of the whole source; the vector as its own source is copied first, since a
    // range insertion from the same vector is undefined.
    static void insertAll(Vector& v, size_t at, const Vector& source)
    {
        if (&source == &v) {
            Vector copy(source);
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
        } else {
            v.insert(v.begin() + static_cast<std::ptrdiff_t>(at), source.begin(), source.end());
        }
    }
};

}  // namespace tovbind
