/*
 * Constructs the windowed 32-bit index set entirely through its base template.
 */
#include "rvkPrimitiveSetIndexedUIntScoped.h"

namespace rvk {

PrimitiveSetIndexedUIntScoped::PrimitiveSetIndexedUIntScoped(PrimitiveType primitiveType)
    : PrimitiveSetIndexedWindow<unsigned int>(primitiveType)
{
}

}  // namespace rvk
