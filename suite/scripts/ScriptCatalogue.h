#pragma once
// The one dispatcher that writes every generated script, by file name.
#include "suite/core/Suite.h"

#include <string>

namespace korva {

bool CreateSelectedTextFile(Suite& s, const std::string& fileName);

} // namespace korva
