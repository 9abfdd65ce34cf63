/*
 * Implements an atomic counter and the intrusive reference count that ref<T> and constref<T> drive
 * through addRef and release. The release that takes the count to 0 deletes the object. The
 * counter lets holders on different threads share an object, but it guards the count alone, not
 * the object's other data.
 */
#include "rvkObject.h"

namespace rvk {

// ---------------------------------------------------------------------------------------------
// AtomicCounter

AtomicCounter::AtomicCounter(int initialValue) : m_counter(initialValue) {}

AtomicCounter::operator int() const
{
    return m_counter.load();
}

int AtomicCounter::operator++()
{
    // fetch_add returns the value before the change, so adding 1 gives the result of this very
    // increment, even if other threads change the counter meanwhile.
    return m_counter.fetch_add(1) + 1;
}

int AtomicCounter::operator++(int)
{
    return m_counter.fetch_add(1);
}

int AtomicCounter::operator--()
{
    return m_counter.fetch_sub(1) - 1;
}

int AtomicCounter::operator--(int)
{
    return m_counter.fetch_sub(1);
}

void AtomicCounter::add(int value)
{
    m_counter.fetch_add(value);
}

// ---------------------------------------------------------------------------------------------
// Object

Object::Object() : m_refCount(0) {}

// Copying the count would leave the new object waiting for releases from holders that point at the
// other one.
Object::Object(const Object&) : m_refCount(0) {}

Object& Object::operator=(const Object&)
{
    return *this;
}

Object::~Object()
{
    // A destructor must not throw: the failed check is reported and the deletion goes on.
    try
    {
        RVK_ASSERT(m_refCount == 0);
    }
    catch (...)
    {
    }
}

int Object::addRef() const
{
    return ++m_refCount;
}

int Object::release() const
{
    RVK_ASSERT(m_refCount > 0);
    if (--m_refCount == 0)
    {
        // The object must come from new. No member may be touched after this, hence the literal 0
        // as the result.
        delete this;
        return 0;
    }
    return m_refCount;
}

int Object::refCount() const
{
    return m_refCount;
}

int Object::addRef(const Object* object)
{
    if (!object) Assert::reportFailedAssert(__FILE__, __LINE__, "this", nullptr);
    return object->addRef();
}

int Object::release(const Object* object)
{
    if (!object) return 0;
    return object->release();
}

int Object::refCount(const Object* object)
{
    if (!object) Assert::reportFailedAssert(__FILE__, __LINE__, "this", nullptr);
    return object->refCount();
}

}  // namespace rvk
