#pragma once

#include <string>

namespace rvktest {

// Writes the RGBA pixels of the bound read framebuffer (origin at the lower left) as a PNG
// file of that name in the build folder, top row first; the path written, or empty on failure.
std::string writeFramePng(const std::string& fileName, int width, int height);

}  // namespace rvktest
