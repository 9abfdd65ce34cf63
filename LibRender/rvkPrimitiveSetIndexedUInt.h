#pragma once

#include "rvkPrimitiveSetIndexedBase.h"

namespace rvk {

// A whole array of 32-bit indices, shared with the caller.
class PrimitiveSetIndexedUInt : public PrimitiveSetIndexedWhole<unsigned int>
{
public:
    explicit PrimitiveSetIndexedUInt(PrimitiveType primitiveType);
    PrimitiveSetIndexedUInt(PrimitiveType primitiveType, Array<unsigned int>* indices);
};

}  // namespace rvk
