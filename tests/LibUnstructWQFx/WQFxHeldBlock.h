#pragma once
// A block owned by a test: the reference keeps the count balanced for the base destructor.

template <class T>
struct Held
{
    explicit Held(T* p) : ptr(p) { ptr->AddRef(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { ptr->Release(); }
    T* operator->() const { return ptr; }
    T& operator*() const { return *ptr; }
    T* ptr;
};
