#pragma once

#include <atomic>
#include <cstdint>

namespace tov {

// Base of the shared objects of the public API. An object is born with count 0 and deletes
// itself in the release that drops the last reference; any other deletion is reported.
// Both libraries compile this class with the same layout, so either may release an object
// the other made.
class RefCountedObject
{
public:
    RefCountedObject();
    // A copy is a new object: it starts without references, and assignment keeps the count.
    RefCountedObject(const RefCountedObject& other);
    RefCountedObject& operator=(const RefCountedObject& other);
    virtual ~RefCountedObject();

    void addRef();
    void release();
    int refCount() const;

    // Hands a sole owner's object over with count 0; see PtrRef::detach.
    void setRefCountZero();

    // Null-tolerant forms for callers holding a pointer that may be null (client handles):
    // addRef and refCount fail the assertion "this" on null, release does nothing.
    static void addRef(RefCountedObject* object);
    static void release(RefCountedObject* object);
    static int refCount(const RefCountedObject* object);

    // Told of the end of every object whose destructor this copy of the class runs (each
    // library compiles its own), whatever frees it, before its memory goes. One observer.
    // `cause` is what the owner that let the object go says of it (see EndCause), or null.
    typedef void (*EndObserver)(const void* object, const char* cause);
    static void setEndObserver(EndObserver observer);

    // While one lives, the ends that its thread's releases bring are told its cause ("its file
    // began another session").
    class EndCause
    {
    public:
        explicit EndCause(const char* cause);
        ~EndCause();
        EndCause(const EndCause&) = delete;
        EndCause& operator=(const EndCause&) = delete;

    private:
        const char* m_previous;
    };

protected:
    // For a constructor that throws once this base is built: the language then destroys the
    // half-built object, which is no direct destruction, so it takes the deletion mark.
    void abandonConstruction();
    // Runs a constructor's body; when it throws, the private part it made goes with the
    // half-built object, which takes the deletion mark, and the exception goes on.
    template <typename Part, typename Body>
    void constructOrAbandon(Part*& part, Body&& body)
    {
        try
        {
            body();
        }
        catch (...)
        {
            delete part;
            part = nullptr;
            abandonConstruction();
            throw;
        }
    }

private:
    std::atomic<std::int32_t> m_refCount;
};

// Intrusive smart pointer owning one reference on its object, or empty.
template <typename T>
class PtrRef
{
public:
    PtrRef(T* object = nullptr) : m_object(object)
    {
        if (m_object) m_object->addRef();
    }

    PtrRef(const PtrRef& other) : m_object(other.m_object)
    {
        if (m_object) m_object->addRef();
    }

    ~PtrRef()
    {
        if (m_object) m_object->release();
        m_object = nullptr;
    }

    // Takes the new reference before dropping the old one, so assigning the held object is safe.
    PtrRef& operator=(T* object)
    {
        PtrRef temp(object);
        T* old = m_object;
        m_object = temp.m_object;
        temp.m_object = old;
        return *this;
    }

    PtrRef& operator=(const PtrRef& other) { return *this = other.m_object; }

    // Neither checks for null.
    T* operator->() const { return m_object; }
    T* get() const { return m_object; }

    // Empties the holder without releasing; the caller takes over the reference.
    T* detach()
    {
        T* object = m_object;
        m_object = nullptr;
        return object;
    }

private:
    T* m_object;
};

}  // namespace tov
