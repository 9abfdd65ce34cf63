#pragma once

#include <vector>

#include "WQOWQFxCaseProperties.h"

namespace rvk {
class PropertySetCollection;
}

// Checks every set of the collection against the group its class type names. Reports every
// problem found, appending one message per problem to paMessages when it is not null; what
// the array holds already is left alone. True when everything is valid.
bool WQFxValidateCaseProperties(const rvk::PropertySetCollection& collection, std::vector<rvk::String>* paMessages);
