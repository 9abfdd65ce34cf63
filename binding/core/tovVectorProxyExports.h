#pragma once

// The entry points of one vector proxy, generated from its traits:
//   TOVB_VECTOR_PROXY(Proxy, T, X, G)   the 22 entry points every proxy has
//   TOVB_VECTOR_SEARCH(Proxy, T, X)     Contains, IndexOf, LastIndexOf and Remove
// T is the element type; X how one element crosses, as an argument type of the runtime (the
// element itself for numbers, `const T&` for objects, which null-checks the handle); G what
// getitem returns (the value for numbers, `const T&` for an element reference).
// The vector's own type needs a TOVB_TYPE_NAME line for the null-argument texts.

#include <vector>

#include "tovBindingRuntime.h"
#include "tovVectorProxy.h"

#define TOVB_VECTOR_PROXY(P, T, X, G) \
    TOVB_NEW(new_##P##__SWIG_0___, std::vector<T>, ()) \
    TOVB_NEW(new_##P##__SWIG_1___, std::vector<T>, (a0), const std::vector<T>&) \
    TOVB_CFUNC(new_##P##__SWIG_2___, std::vector<T>, ::tovbind::VectorProxy<T>::newWithCapacity(a0), int) \
    TOVB_DELETE(delete_##P##___, std::vector<T>) \
    TOVB_METHOD(P##_Clear___, std::vector<T>, void, self.clear()) \
    TOVB_METHOD(P##_Add___, std::vector<T>, void, ::tovbind::VectorProxy<T>::Add(self, a0), X) \
    TOVB_METHOD(P##_size___, std::vector<T>, size_t, self.size()) \
    TOVB_METHOD(P##_capacity___, std::vector<T>, size_t, self.capacity()) \
    TOVB_METHOD(P##_reserve___, std::vector<T>, void, self.reserve(a0), size_t) \
    TOVB_CMETHOD(P##_getitemcopy___, std::vector<T>, T, ::tovbind::VectorProxy<T>::getitemcopy(self, a0), int) \
    TOVB_CMETHOD(P##_getitem___, std::vector<T>, G, ::tovbind::VectorProxy<T>::getitem(self, a0), int) \
    TOVB_CMETHOD(P##_setitem___, std::vector<T>, void, ::tovbind::VectorProxy<T>::setitem(self, a0, a1), int, X) \
    TOVB_METHOD(P##_AddRange___, std::vector<T>, void, ::tovbind::VectorProxy<T>::AddRange(self, a0), \
                const std::vector<T>&) \
    TOVB_CMETHOD(P##_GetRange___, std::vector<T>, std::vector<T>, \
                 ::tovbind::VectorProxy<T>::GetRange(self, a0, a1), int, int) \
    TOVB_CMETHOD(P##_Insert___, std::vector<T>, void, ::tovbind::VectorProxy<T>::Insert(self, a0, a1), int, X) \
    TOVB_CMETHOD(P##_InsertRange___, std::vector<T>, void, ::tovbind::VectorProxy<T>::InsertRange(self, a0, a1), \
                 int, const std::vector<T>&) \
    TOVB_CMETHOD(P##_RemoveAt___, std::vector<T>, void, ::tovbind::VectorProxy<T>::RemoveAt(self, a0), int) \
    TOVB_CMETHOD(P##_RemoveRange___, std::vector<T>, void, ::tovbind::VectorProxy<T>::RemoveRange(self, a0, a1), \
                 int, int) \
    TOVB_CFUNC(P##_Repeat___, std::vector<T>, ::tovbind::VectorProxy<T>::Repeat(a0, a1), X, int) \
    TOVB_METHOD(P##_Reverse__SWIG_0___, std::vector<T>, void, ::tovbind::VectorProxy<T>::Reverse(self)) \
    TOVB_CMETHOD(P##_Reverse__SWIG_1___, std::vector<T>, void, ::tovbind::VectorProxy<T>::Reverse(self, a0, a1), \
                 int, int) \
    TOVB_CMETHOD(P##_SetRange___, std::vector<T>, void, ::tovbind::VectorProxy<T>::SetRange(self, a0, a1), int, \
                 const std::vector<T>&)

#define TOVB_VECTOR_SEARCH(P, T, X) \
    TOVB_METHOD(P##_Contains___, std::vector<T>, bool, ::tovbind::VectorProxy<T>::Contains(self, a0), X) \
    TOVB_METHOD(P##_IndexOf___, std::vector<T>, int, ::tovbind::VectorProxy<T>::IndexOf(self, a0), X) \
    TOVB_METHOD(P##_LastIndexOf___, std::vector<T>, int, ::tovbind::VectorProxy<T>::LastIndexOf(self, a0), X) \
    TOVB_METHOD(P##_Remove___, std::vector<T>, bool, ::tovbind::VectorProxy<T>::Remove(self, a0), X)
