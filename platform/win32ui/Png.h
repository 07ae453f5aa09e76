#pragma once
// A PNG file of a 32-bit top-down BGRX picture, as a screen capture gives it.
#include <string>

namespace korva {

bool writePng(const std::string& path, const unsigned char* bgrx, int width, int height);

} // namespace korva
