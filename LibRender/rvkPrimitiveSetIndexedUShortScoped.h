#pragma once

#include "rvkPrimitiveSetIndexedBase.h"

namespace rvk {

// A window of an array of 16-bit indices.
class PrimitiveSetIndexedUShortScoped : public PrimitiveSetIndexedWindow<unsigned short>
{
public:
    explicit PrimitiveSetIndexedUShortScoped(PrimitiveType primitiveType);
};

}  // namespace rvk
