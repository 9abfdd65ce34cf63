#include "WQOBaseAPI.h"

WQRefCountClass::WQRefCountClass() : m_refCount(0) {}

WQRefCountClass::WQRefCountClass(const WQRefCountClass&) : m_refCount(0) {}

WQRefCountClass& WQRefCountClass::operator=(const WQRefCountClass&)
{
    return *this;
}

WQRefCountClass::~WQRefCountClass()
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

int WQRefCountClass::AddRef() const
{
    return ++m_refCount;
}

int WQRefCountClass::Release() const
{
    RVK_ASSERT(m_refCount > 0);
    // The decrement's own result: once it is taken, another holder may delete the object.
    const int iCount = --m_refCount;
    if (iCount == 0)
    {
        delete this;
        return 0;
    }
    return iCount;
}

int WQRefCountClass::GetRefCount() const
{
    return m_refCount;
}

int WQRefCountClass::AddRef(const WQRefCountClass* pObject)
{
    return pObject ? pObject->AddRef() : 0;
}

int WQRefCountClass::Release(const WQRefCountClass* pObject)
{
    return pObject ? pObject->Release() : 0;
}

int WQRefCountClass::GetRefCount(const WQRefCountClass* pObject)
{
    return pObject ? pObject->GetRefCount() : 0;
}
