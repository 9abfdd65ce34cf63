/*
 * Holds plain values in one contiguous block that can also be read through an abstract view. When
 * resize(), reserve(), squeeze() or the pointer form of assign() needs a block, it allocates one,
 * copies the elements in, and lets replaceStorage() free the old block and adopt the new.
 * Appending takes two steps, reserve() and then add(). Pointers and references into the array are
 * good only until its block is replaced or cleared.
 */
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

#include "rvkAssert.h"
#include "rvkObject.h"

namespace rvk {

// Read-only view of a sequence, for code that must not care how the elements are stored.
template <typename T>
class ValueArray
{
public:
    virtual ~ValueArray() {}
    virtual T val(size_t index) const = 0;
    virtual size_t size() const = 0;
};

// Contiguous, reference-counted array of plain values. Elements are moved around as raw
// bytes, so T must be a plain value type. Storage grows only on request: add() never
// reallocates, callers reserve() first.
template <typename T>
class Array : public Object, public ValueArray<T>
{
public:
    Array();
    explicit Array(size_t size);
    Array(const T* data, size_t size);
    Array(const Array& other);
    ~Array() override;

    // Taking other by value finishes the copy before this array changes, so self-assignment works;
    // the old block is freed when other goes out of scope.
    Array& operator=(Array other);

    size_t size() const override { return m_size; }

    T& operator[](size_t index);
    const T& operator[](size_t index) const;
    const T& get(size_t index) const;
    T val(size_t index) const override;
    void set(size_t index, const T& value);
    void setAll(const T& value);

    T* ptr();
    const T* ptr() const;

    void resize(size_t size);
    void reserve(size_t capacity);
    void add(const T& value);
    void squeeze();
    void setSizeZero();
    void clear();

    void assign(const T* data, size_t size);
    void assign(const std::vector<T>& data);
    void copyData(const T* pSource, size_t numElementsToCopy, size_t destIndex);
    void copyData(const Array& source, size_t numElementsToCopy, size_t destIndex, size_t sourceIndex);

    void swap(Array& other);

private:
    // Moves count elements as bytes; the ranges may overlap (copies within one array).
    static void copyElements(T* dest, const T* source, size_t count);
    void replaceStorage(T* data, size_t size, size_t capacity);

    // Never above m_capacity, which counts the elements allocated at m_data and is 0 exactly when
    // m_data is null.
    size_t m_size;
    size_t m_capacity;
    T* m_data;
    // When true, clear() drops the pointer without deleting the block, and resize(), reserve(),
    // add(), squeeze() and assign() fail their assertion.
    bool m_sharedData;
};

template <typename T>
Array<T>::Array() : Object(), ValueArray<T>(), m_size(0), m_capacity(0), m_data(nullptr), m_sharedData(false)
{
}

template <typename T>
Array<T>::Array(size_t size) : Array()
{
    RVK_ASSERT(size > 0);
    resize(size);
}

template <typename T>
Array<T>::Array(const T* data, size_t size) : Array()
{
    RVK_ASSERT(data);
    RVK_ASSERT(size > 0);
    assign(data, size);
}

template <typename T>
Array<T>::Array(const Array& other) : Array()
{
    // assign() rejects a size of 0, so copying an empty array stops at the state Array() set up.
    if (other.size() != 0)
    {
        assign(other.m_data, other.m_size);
    }
}

template <typename T>
Array<T>::~Array()
{
    clear();
}

template <typename T>
Array<T>& Array<T>::operator=(Array other)
{
    RVK_ASSERT(!m_sharedData);
    swap(other);
    return *this;
}

template <typename T>
T& Array<T>::operator[](size_t index)
{
    RVK_ASSERT_TEXT(m_data, "this && m_data");
    RVK_ASSERT(index < m_size);
    return m_data[index];
}

template <typename T>
const T& Array<T>::operator[](size_t index) const
{
    RVK_ASSERT_TEXT(m_data, "this && m_data");
    RVK_ASSERT(index < m_size);
    return m_data[index];
}

template <typename T>
const T& Array<T>::get(size_t index) const
{
    RVK_ASSERT(index < m_size);
    return m_data[index];
}

template <typename T>
T Array<T>::val(size_t index) const
{
    RVK_ASSERT(index < m_size);
    return m_data[index];
}

template <typename T>
void Array<T>::set(size_t index, const T& value)
{
    RVK_ASSERT(index < m_size);
    m_data[index] = value;
}

template <typename T>
void Array<T>::setAll(const T& value)
{
    for (size_t i = 0; i < m_size; ++i)
    {
        m_data[i] = value;
    }
}

template <typename T>
T* Array<T>::ptr()
{
    return m_data;
}

template <typename T>
const T* Array<T>::ptr() const
{
    return m_data;
}

template <typename T>
void Array<T>::resize(size_t size)
{
    RVK_ASSERT(!m_sharedData);

    if (size == 0)
    {
        clear();
        return;
    }

    // A new block is made even for an unchanged size, and capacity becomes exactly size: after
    // reserve(100), resize(10) leaves room for 10. Elements past the old size are uninitialized
    // for built-in types such as float. If new throws, the old block is still in place.
    T* data = new T[size];
    copyElements(data, m_data, size < m_size ? size : m_size);
    replaceStorage(data, size, size);
}

template <typename T>
void Array<T>::reserve(size_t capacity)
{
    RVK_ASSERT(!m_sharedData);

    // The block never shrinks here. With m_size 3 and m_capacity 8, reserve(5) returns, while
    // reserve(12) moves the 3 elements to a larger block.
    if (capacity <= m_size || capacity <= m_capacity)
    {
        return;
    }

    T* data = new T[capacity];
    copyElements(data, m_data, m_size);
    replaceStorage(data, m_size, capacity);
}

template <typename T>
void Array<T>::add(const T& value)
{
    RVK_ASSERT(!m_sharedData);
    // With m_capacity 4 the fifth add() fails here. As the block never moves, value may refer to
    // an element of this same array.
    RVK_ASSERT(m_size < m_capacity);
    m_data[m_size] = value;
    ++m_size;
}

template <typename T>
void Array<T>::squeeze()
{
    RVK_ASSERT(!m_sharedData);

    if (!m_data || m_size >= m_capacity)
    {
        return;
    }

    if (m_size == 0)
    {
        clear();
        return;
    }

    T* data = new T[m_size];
    copyElements(data, m_data, m_size);
    replaceStorage(data, m_size, m_size);
}

template <typename T>
void Array<T>::setSizeZero()
{
    RVK_ASSERT(!m_sharedData);
    // The block and m_capacity stay, so add() can refill the array without another reserve().
    m_size = 0;
}

template <typename T>
void Array<T>::clear()
{
    if (!m_sharedData)
    {
        delete[] m_data;
    }
    m_size = 0;
    m_capacity = 0;
    m_data = nullptr;
    m_sharedData = false;
}

template <typename T>
void Array<T>::assign(const T* data, size_t size)
{
    RVK_ASSERT(data);
    RVK_ASSERT(size > 0);
    RVK_ASSERT(!m_sharedData);

    // Copy before letting the old storage go: data may point into it.
    T* newData = new T[size];
    copyElements(newData, data, size);
    replaceStorage(newData, size, size);
}

template <typename T>
void Array<T>::assign(const std::vector<T>& data)
{
    RVK_ASSERT(!m_sharedData);
    // Unlike the pointer overload, this one accepts empty input and then leaves the array empty.
    clear();
    if (!data.empty())
    {
        resize(data.size());
        copyElements(m_data, data.data(), data.size());
    }
}

template <typename T>
void Array<T>::copyData(const T* pSource, size_t numElementsToCopy, size_t destIndex)
{
    RVK_ASSERT(pSource);
    RVK_ASSERT(numElementsToCopy > 0);
    RVK_ASSERT(destIndex < m_size);
    // With m_size 10 and destIndex 8, a count of 3 gives 11 and fails. With destIndex 5, the
    // largest size_t wraps to 4 and passes here, then fails the next test against 5.
    RVK_ASSERT(destIndex + numElementsToCopy <= m_size);
    // Only reached when the sum above wrapped around.
    RVK_ASSERT(numElementsToCopy <= m_size - destIndex);

    copyElements(m_data + destIndex, pSource, numElementsToCopy);
}

template <typename T>
void Array<T>::copyData(const Array& source, size_t numElementsToCopy, size_t destIndex, size_t sourceIndex)
{
    RVK_ASSERT(numElementsToCopy > 0);
    RVK_ASSERT(destIndex < m_size);
    RVK_ASSERT(numElementsToCopy + destIndex <= m_size);
    RVK_ASSERT(numElementsToCopy <= m_size - destIndex);
    // Comparing with the room left after sourceIndex cannot wrap, because sourceIndex is already
    // known to be below the size. source may be this array itself.
    RVK_ASSERT(sourceIndex < source.m_size && numElementsToCopy <= source.m_size - sourceIndex);

    copyElements(m_data + destIndex, source.m_data + sourceIndex, numElementsToCopy);
}

template <typename T>
void Array<T>::swap(Array& other)
{
    size_t size = m_size;
    m_size = other.m_size;
    other.m_size = size;

    size_t capacity = m_capacity;
    m_capacity = other.m_capacity;
    other.m_capacity = capacity;

    T* data = m_data;
    m_data = other.m_data;
    other.m_data = data;

    // The flag has to travel with its block, or a later clear() would delete a block it must leave
    // alone or leak one it owns.
    bool shared = m_sharedData;
    m_sharedData = other.m_sharedData;
    other.m_sharedData = shared;
}

template <typename T>
void Array<T>::copyElements(T* dest, const T* source, size_t count)
{
    // The first resize() or reserve() comes with a null m_data and count 0, and memmove must not
    // be handed a null pointer even for 0 bytes.
    if (count > 0)
    {
        std::memmove(static_cast<void*>(dest), static_cast<const void*>(source), count * sizeof(T));
    }
}

template <typename T>
void Array<T>::replaceStorage(T* data, size_t size, size_t capacity)
{
    // Frees the old block, so the caller must already have copied what it needs from it. data must
    // come from new T[], since a later clear() applies delete[] to it.
    clear();
    m_data = data;
    m_size = size;
    m_capacity = capacity;
}

// The numeric instances are compiled once, in the library.
extern template class Array<unsigned char>;
extern template class Array<unsigned short>;
extern template class Array<int>;
extern template class Array<unsigned int>;
extern template class Array<float>;

}  // namespace rvk
