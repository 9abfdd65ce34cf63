/*
 * Instantiates Array once in the library for the listed element types; the five numeric ones are
 * declared extern in the header, so users link to these copies.
 */
#include "rvkArray.h"

#include "rvkColor.h"
#include "rvkVector2.h"
#include "rvkVector3.h"

namespace rvk {

template class Array<unsigned char>;
template class Array<unsigned short>;
template class Array<int>;
template class Array<unsigned int>;
template class Array<float>;
template class Array<Vector2<float>>;
template class Array<Vector3<float>>;
template class Array<Vector3<double>>;
template class Array<Color3f>;
template class Array<Color4ub>;

}  // namespace rvk
