#pragma once

#include "rvkObject.h"

namespace rvk {

// What exactly a pick hit; each drawable hands back its own kind, found by its dynamic type.
class HitDetail : public Object
{
public:
    HitDetail() {}
    ~HitDetail() override {}
};

}  // namespace rvk
