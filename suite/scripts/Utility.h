#pragma once
// Common helpers of module Utility: text files, line search, waiting for a file, path
// tidying, the numeric test and the registry wrappers over clsKORVALib.
#include "korva/platform/Variant.h"
#include "suite/core/Suite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

using LineList = std::vector<std::string>;

bool CreateATextFile(Suite& s, const std::string& fileName, const std::string& folder, const LineList& lines);
std::string ReplaceCharacter(Suite& s, const std::string& text, const std::string& find,
                             const std::string& replacement);
bool FindStringInAFile(Suite& s, const std::string& fullPath, const std::string& text,
                       std::string& matchingLine);
bool CheckFileExists(Suite& s, const std::string& folder, const std::string& fileName);
std::string DeleteLastBackSlash(Suite& s, const std::string& path);
bool IsAnInteger(const Variant& value);
// The distribution's folder: the program's folder without "Support_Files", or "Stop".
std::string getHomeDir(Suite& s);
Variant GetRegValue(Suite& s, const std::string& key, const std::string& name);
// True only when the value was written.
bool SetRegValue(Suite& s, const std::string& key, const std::string& name, const Variant& value);
// RunBatch of a clsKORVALib object made for this one start: 0 started, non-zero not.
// Throws VbError 429 when the library is not registered.
std::int16_t startThroughLibrary(Suite& s, const std::string& commandLine, const std::string& parameters);

} // namespace korva
