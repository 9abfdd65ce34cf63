#pragma once

#include "rvkPrimitiveSetIndexedBase.h"

namespace rvk {

// A whole array of 16-bit indices, shared with the caller.
class PrimitiveSetIndexedUShort : public PrimitiveSetIndexedWhole<unsigned short>
{
public:
    explicit PrimitiveSetIndexedUShort(PrimitiveType primitiveType);
    PrimitiveSetIndexedUShort(PrimitiveType primitiveType, Array<unsigned short>* indices);
};

}  // namespace rvk
