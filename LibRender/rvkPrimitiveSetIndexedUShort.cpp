/*
 * Forwards construction to the whole-array base for 16-bit indices, passing false where the 32-bit
 * set passes true.
 */
#include "rvkPrimitiveSetIndexedUShort.h"

namespace rvk {

PrimitiveSetIndexedUShort::PrimitiveSetIndexedUShort(PrimitiveType primitiveType)
    : PrimitiveSetIndexedWhole<unsigned short>(primitiveType, false)
{
}

PrimitiveSetIndexedUShort::PrimitiveSetIndexedUShort(PrimitiveType primitiveType, Array<unsigned short>* indices)
    : PrimitiveSetIndexedUShort(primitiveType)
{
    setIndices(indices);
}

}  // namespace rvk
