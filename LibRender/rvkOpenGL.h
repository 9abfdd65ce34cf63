#pragma once

// The one place that brings in the GL declarations: the loader's header must precede any
// other GL header.
#include <GL/glew.h>
