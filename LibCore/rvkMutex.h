#pragma once

namespace rvk {

// Blocking lock, recursive for the thread that holds it: lock it as often as you unlock it.
class Mutex
{
public:
    Mutex();
    ~Mutex();

    void lock();
    void unlock();

    // Locks the mutex for the lifetime of the scope (also when an exception leaves it).
    class ScopedLock
    {
    public:
        explicit ScopedLock(Mutex& mutex);
        ~ScopedLock();

    private:
        ScopedLock(const ScopedLock&) = delete;
        ScopedLock& operator=(const ScopedLock&) = delete;

        Mutex* m_mutex;
    };

private:
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    class MutexImpl;
    MutexImpl* m_pimpl;
};

}  // namespace rvk
