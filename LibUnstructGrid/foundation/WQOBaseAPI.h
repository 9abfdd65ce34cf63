#pragma once

#include "rvkObject.h"

// Base of the grid library's heap objects shared by reference counting. A new object has no
// reference: its creator (or first holder) takes one with AddRef, and the Release that takes
// the count from 1 to 0 deletes it.
class WQRefCountClass
{
public:
    WQRefCountClass();
    // A copy is a new object without references; assignment keeps each side's count.
    WQRefCountClass(const WQRefCountClass& other);
    WQRefCountClass& operator=(const WQRefCountClass& other);
    virtual ~WQRefCountClass();

    int AddRef() const;
    int Release() const;
    int GetRefCount() const;

    // Forms for holders that may have no object: a null object gives 0 and nothing happens.
    static int AddRef(const WQRefCountClass* pObject);
    static int Release(const WQRefCountClass* pObject);
    static int GetRefCount(const WQRefCountClass* pObject);

private:
    mutable rvk::AtomicCounter m_refCount;
};
