/*
 * Counts the owners of an object and deletes it when the last one lets go. The final release
 * stores a mark in the count, and the destructor checks for it to tell that path from a direct
 * delete. An optional observer is told of each end, along with a cause that the current thread may
 * have set for the running scope.
 */
#include "tovRefCountedObject.h"

#include "rvkAssert.h"

namespace tov {

namespace {
// Stored by the final release just before the deletion; the destructor expects it.
constexpr std::int32_t kDeletionMark = -9999;
std::atomic<RefCountedObject::EndObserver> s_endObserver{nullptr};
thread_local const char* t_endCause = nullptr;
}  // namespace

RefCountedObject::RefCountedObject() : m_refCount(0) {}

RefCountedObject::RefCountedObject(const RefCountedObject&) : m_refCount(0) {}

RefCountedObject& RefCountedObject::operator=(const RefCountedObject&)
{
    return *this;
}

RefCountedObject::~RefCountedObject()
{
    // Derived parts are already destroyed here, so the observer can use the pointer only as an
    // identity.
    if (EndObserver observer = s_endObserver.load(std::memory_order_acquire)) observer(this, t_endCause);
    // A destructor must not throw: the failed check is reported and the deletion goes on.
    try
    {
        // The number must match kDeletionMark, or ordinary releases would be reported too.
        RVK_ASSERT_MSG(m_refCount == -9999, "Destructor being invoked directly on reference counted object.");
    }
    catch (...)
    {
    }
}

void RefCountedObject::addRef()
{
    ++m_refCount;
}

void RefCountedObject::release()
{
    RVK_ASSERT_MSG(m_refCount > 0, "The object was released without a reference of the caller's.");
    // The decrement is atomic, so only one of several releasing threads sees 0 and deletes.
    if (--m_refCount == 0)
    {
        m_refCount = kDeletionMark;
        delete this;
    }
}

int RefCountedObject::refCount() const
{
    return m_refCount.load();
}

void RefCountedObject::setRefCountZero()
{
    m_refCount = 0;
}

void RefCountedObject::abandonConstruction()
{
    m_refCount = kDeletionMark;
}

void RefCountedObject::setEndObserver(EndObserver observer)
{
    s_endObserver.store(observer, std::memory_order_release);
}

// Remembers the outer cause, so that nested scopes put it back as they end.
RefCountedObject::EndCause::EndCause(const char* cause) : m_previous(t_endCause)
{
    t_endCause = cause;
}

RefCountedObject::EndCause::~EndCause()
{
    t_endCause = m_previous;
}

void RefCountedObject::addRef(RefCountedObject* object)
{
    if (!object) rvk::Assert::reportFailedAssert(__FILE__, __LINE__, "this", nullptr);
    object->addRef();
}

void RefCountedObject::release(RefCountedObject* object)
{
    if (object) object->release();
}

int RefCountedObject::refCount(const RefCountedObject* object)
{
    if (!object) rvk::Assert::reportFailedAssert(__FILE__, __LINE__, "this", nullptr);
    return object->refCount();
}

}  // namespace tov
