/*
 * Gives the abstract drawable base class its empty constructor and destructor.
 */
#include "rvkDrawable.h"

namespace rvk {

Drawable::Drawable()
{
}

Drawable::~Drawable()
{
}

}  // namespace rvk
