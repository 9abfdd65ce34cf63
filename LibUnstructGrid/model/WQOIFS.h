#pragma once

// Indexed face sets and their index builder.
#include "WQOIFSGeometry.h"
