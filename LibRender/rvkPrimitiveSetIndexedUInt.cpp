/*
 * Forwards construction to the whole-array base for 32-bit indices; the two-argument form
 * delegates first, then hands over the array.
 */
#include "rvkPrimitiveSetIndexedUInt.h"

namespace rvk {

PrimitiveSetIndexedUInt::PrimitiveSetIndexedUInt(PrimitiveType primitiveType)
    : PrimitiveSetIndexedWhole<unsigned int>(primitiveType, true)
{
}

PrimitiveSetIndexedUInt::PrimitiveSetIndexedUInt(PrimitiveType primitiveType, Array<unsigned int>* indices)
    : PrimitiveSetIndexedUInt(primitiveType)
{
    setIndices(indices);
}

}  // namespace rvk
