// Entry points of the vector of element types that the element block is filled from.

#include "tovVectorProxy.h"
#include "tovWQFxBindingTypes.h"

typedef tov::wqfx::ElementBlock::ElementType ElementType;
typedef std::vector<ElementType> Vector;
typedef tovbind::VectorProxy<ElementType> Ops;

TOVB_METHOD(ElementTypeArr_Clear___, Vector, void, self.clear())
TOVB_METHOD(ElementTypeArr_Add___, Vector, void, Ops::Add(self, a0), ElementType)
TOVB_METHOD(ElementTypeArr_size___, Vector, size_t, self.size())
TOVB_METHOD(ElementTypeArr_capacity___, Vector, size_t, self.capacity())
TOVB_METHOD(ElementTypeArr_reserve___, Vector, void, self.reserve(a0), size_t)
TOVB_NEW(new_ElementTypeArr__SWIG_0___, Vector, ())
TOVB_NEW(new_ElementTypeArr__SWIG_1___, Vector, (a0), const Vector&)
TOVB_CFUNC(new_ElementTypeArr__SWIG_2___, Vector*, new Vector(Ops::newWithCapacity(a0)), int)
TOVB_CMETHOD(ElementTypeArr_getitemcopy___, Vector, ElementType, Ops::getitemcopy(self, a0), int)
TOVB_CMETHOD(ElementTypeArr_getitem___, Vector, ElementType, Ops::getitem(self, a0), int)
TOVB_CMETHOD(ElementTypeArr_setitem___, Vector, void, Ops::setitem(self, a0, a1), int, ElementType)
TOVB_METHOD(ElementTypeArr_AddRange___, Vector, void, Ops::AddRange(self, a0), const Vector&)
TOVB_CMETHOD(ElementTypeArr_GetRange___, Vector, Vector, Ops::GetRange(self, a0, a1), int, int)
TOVB_CMETHOD(ElementTypeArr_Insert___, Vector, void, Ops::Insert(self, a0, a1), int, ElementType)
TOVB_CMETHOD(ElementTypeArr_InsertRange___, Vector, void, Ops::InsertRange(self, a0, a1), int, const Vector&)
TOVB_CMETHOD(ElementTypeArr_RemoveAt___, Vector, void, Ops::RemoveAt(self, a0), int)
TOVB_CMETHOD(ElementTypeArr_RemoveRange___, Vector, void, Ops::RemoveRange(self, a0, a1), int, int)
TOVB_CFUNC(ElementTypeArr_Repeat___, Vector, Ops::Repeat(a0, a1), ElementType, int)
TOVB_METHOD(ElementTypeArr_Reverse__SWIG_0___, Vector, void, Ops::Reverse(self))
TOVB_CMETHOD(ElementTypeArr_Reverse__SWIG_1___, Vector, void, Ops::Reverse(self, a0, a1), int, int)
TOVB_CMETHOD(ElementTypeArr_SetRange___, Vector, void, Ops::SetRange(self, a0, a1), int, const Vector&)
TOVB_DELETE(delete_ElementTypeArr___, Vector)
