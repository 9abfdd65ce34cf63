/*
 * Implements the lock on std::recursive_mutex, kept behind a pointer so that the header needs no
 * <mutex>; ScopedLock pairs lock() and unlock() through its lifetime.
 */
#include "rvkMutex.h"

#include <mutex>

namespace rvk {

class Mutex::MutexImpl
{
public:
    std::recursive_mutex mutex;
};

Mutex::Mutex() : m_pimpl(new MutexImpl) {}

Mutex::~Mutex()
{
    delete m_pimpl;
}

void Mutex::lock()
{
    m_pimpl->mutex.lock();
}

void Mutex::unlock()
{
    m_pimpl->mutex.unlock();
}

Mutex::ScopedLock::ScopedLock(Mutex& mutex) : m_mutex(&mutex)
{
    m_mutex->lock();
}

Mutex::ScopedLock::~ScopedLock()
{
    m_mutex->unlock();
}

}  // namespace rvk
