#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "rvkAssert.h"

namespace rvk {

// Interlocked 32-bit counter; every change is a sequentially consistent read-modify-write.
class AtomicCounter
{
public:
    AtomicCounter(int initialValue);

    operator int() const;

    int operator++();     // new value
    int operator++(int);  // value before
    int operator--();     // new value
    int operator--(int);  // value before
    void add(int value);

private:
    AtomicCounter(const AtomicCounter&) = delete;
    AtomicCounter& operator=(const AtomicCounter&) = delete;

    std::atomic<std::int32_t> m_counter;
};

// Intrusive reference-counted base. Born with count 0, deletes itself when the last
// reference goes. Hold instances through ref<T>.
class Object
{
public:
    Object();
    // A copy is a new object: it starts without references, and assignment keeps the count.
    Object(const Object& other);
    Object& operator=(const Object& other);
    virtual ~Object();

    int addRef() const;
    int release() const;
    int refCount() const;

    // Null-tolerant forms for callers that may hold a null pointer: addRef and refCount
    // fail the assertion "this" on null, release returns 0 and does nothing.
    static int addRef(const Object* object);
    static int release(const Object* object);
    static int refCount(const Object* object);

private:
    mutable AtomicCounter m_refCount;
};

// Smart pointer owning one reference on its object (or empty). Assignments take the new
// reference before dropping the old one, so self-assignment is safe.
template <typename T>
class ref
{
public:
    ref(T* object = nullptr);
    ref(const ref& other);
    template <typename T2>
    ref(const ref<T2>& other);
    ~ref();

    ref& operator=(T* object);
    ref& operator=(ref other);

    void swap(ref& other);

    T* p() { return m_object; }
    const T* p() const { return m_object; }
    bool notNull() const { return m_object != nullptr; }
    bool isNull() const { return m_object == nullptr; }

    T* operator->();
    const T* operator->() const;
    T& operator*();
    const T& operator*() const;

    bool operator<(const ref& rhs) const;

private:
    T* m_object;
};

// Read-only companion of ref<T>: the held object is reachable only as const.
template <typename T>
class constref
{
public:
    constref(const T* object = nullptr);
    constref(const constref& other);
    ~constref();

    constref& operator=(const T* object);
    constref& operator=(constref other);

    void swap(constref& other);

    const T* p() const { return m_object; }
    bool notNull() const { return m_object != nullptr; }
    bool isNull() const { return m_object == nullptr; }

    const T* operator->() const;
    const T& operator*() const;

private:
    const T* m_object;
};

// ---------------------------------------------------------------------------------------------
// ref<T>

template <typename T>
ref<T>::ref(T* object) : m_object(object)
{
    if (m_object) m_object->addRef();
}

template <typename T>
ref<T>::ref(const ref& other) : m_object(other.m_object)
{
    if (m_object) m_object->addRef();
}

template <typename T>
template <typename T2>
ref<T>::ref(const ref<T2>& other) : m_object(const_cast<T2*>(other.p()))
{
    if (m_object) m_object->addRef();
}

template <typename T>
ref<T>::~ref()
{
    if (m_object) m_object->release();
    m_object = nullptr;
}

template <typename T>
ref<T>& ref<T>::operator=(T* object)
{
    ref temp(object);
    swap(temp);
    return *this;
}

template <typename T>
ref<T>& ref<T>::operator=(ref other)
{
    swap(other);
    return *this;
}

template <typename T>
void ref<T>::swap(ref& other)
{
    T* tmp = other.m_object;
    other.m_object = m_object;
    m_object = tmp;
}

template <typename T>
T* ref<T>::operator->()
{
    RVK_ASSERT(m_object);
    return m_object;
}

template <typename T>
const T* ref<T>::operator->() const
{
    RVK_ASSERT(m_object);
    return m_object;
}

template <typename T>
T& ref<T>::operator*()
{
    RVK_ASSERT(m_object);
    return *m_object;
}

template <typename T>
const T& ref<T>::operator*() const
{
    RVK_ASSERT(m_object);
    return *m_object;
}

template <typename T>
bool ref<T>::operator<(const ref& rhs) const
{
    RVK_ASSERT((m_object != 0) && (rhs.p() != 0));
    return std::less<const T*>()(m_object, rhs.p());
}

// ---------------------------------------------------------------------------------------------
// constref<T>

template <typename T>
constref<T>::constref(const T* object) : m_object(object)
{
    if (m_object) m_object->addRef();
}

template <typename T>
constref<T>::constref(const constref& other) : m_object(other.m_object)
{
    if (m_object) m_object->addRef();
}

template <typename T>
constref<T>::~constref()
{
    if (m_object) m_object->release();
    m_object = nullptr;
}

template <typename T>
constref<T>& constref<T>::operator=(const T* object)
{
    constref temp(object);
    swap(temp);
    return *this;
}

template <typename T>
constref<T>& constref<T>::operator=(constref other)
{
    swap(other);
    return *this;
}

template <typename T>
void constref<T>::swap(constref& other)
{
    const T* tmp = other.m_object;
    other.m_object = m_object;
    m_object = tmp;
}

template <typename T>
const T* constref<T>::operator->() const
{
    RVK_ASSERT(m_object);
    return m_object;
}

template <typename T>
const T& constref<T>::operator*() const
{
    RVK_ASSERT(m_object);
    return *m_object;
}

}  // namespace rvk
