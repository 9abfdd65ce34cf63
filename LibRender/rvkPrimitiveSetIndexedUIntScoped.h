#pragma once

#include "rvkPrimitiveSetIndexedBase.h"

namespace rvk {

// A window of an array of 32-bit indices.
class PrimitiveSetIndexedUIntScoped : public PrimitiveSetIndexedWindow<unsigned int>
{
public:
    explicit PrimitiveSetIndexedUIntScoped(PrimitiveType primitiveType);
};

}  // namespace rvk
