/*
 * Constructs the windowed 16-bit index set entirely through its base template.
 */
#include "rvkPrimitiveSetIndexedUShortScoped.h"

namespace rvk {

PrimitiveSetIndexedUShortScoped::PrimitiveSetIndexedUShortScoped(PrimitiveType primitiveType)
    : PrimitiveSetIndexedWindow<unsigned short>(primitiveType)
{
}

}  // namespace rvk
