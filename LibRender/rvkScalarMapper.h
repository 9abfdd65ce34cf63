#pragma once

#include "rvkColor.h"
#include "rvkObject.h"
#include "rvkVector2.h"

namespace rvk {

// Turns scalar values into colours, through a texture coordinate into a colour legend or as a
// colour directly. Whoever draws results supplies the implementation; this library only calls
// it. Both operations must accept the undefined value, the largest double, which stands for a
// vertex without a value.
class ScalarMapper : public Object
{
public:
    ~ScalarMapper() override {}

    virtual Vector2<float> textureCoordFromScalar(double value) const = 0;
    virtual Color3ub colorFromScalar(double value) const = 0;
};

}  // namespace rvk
