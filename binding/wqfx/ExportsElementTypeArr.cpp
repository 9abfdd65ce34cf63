// Entry points of the vector of element types that the element block is filled from. Element
// types cross as their numbers, unchecked; getitem reads the value.

#include "tovVectorProxyExports.h"
#include "tovWQFxBindingTypes.h"

TOVB_VECTOR_PROXY(ElementTypeArr, tov::wqfx::ElementBlock::ElementType, tov::wqfx::ElementBlock::ElementType,
                  tov::wqfx::ElementBlock::ElementType)
