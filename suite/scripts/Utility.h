#pragma once
// Common helpers of module Utility: text files, line search, waiting for a file, path
// tidying, the numeric test and the registry wrappers over clsKORVALib.
#include "korva/platform/Variant.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Place.h"
#include "suite/core/Suite.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva {

using LineList = std::vector<std::string>;

// Lines of a file that a script or a person wrote: CR LF ends a line, and so does a lone CR or LF.
std::vector<std::string> splitLines(const std::string& text);
bool CreateATextFile(Suite& s, const std::string& fileName, const std::string& folder, const LineList& lines);
std::string ReplaceCharacter(Suite& s, const std::string& text, const std::string& find,
                             const std::string& replacement);
bool FindStringInAFile(Suite& s, const std::string& fullPath, const std::string& text,
                       std::string& matchingLine);
bool CheckFileExists(Suite& s, const std::string& folder, const std::string& fileName);
// A listed file of directory named fileName (trimmed, ignoring case; hidden and system files are
// not listed). An unreachable folder is reported unless bSuppressErrMsg.
bool FindAFile(Suite& s, const std::string& directory, const std::string& fileName, bool bSuppressErrMsg);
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

// Starts folder\file through the library when FindAFile finds it; each failure shows its text
// (the caller's). True when it started.
bool startFoundFile(Suite& s, const std::string& folder, const std::string& file, const std::string& notFound,
                    const std::string& notStarted);
// OpenAFile: opens one document of a folder with its associated program. Its messages name
// module, the form that calls it (the main window or the splash).
void OpenAFile(Suite& s, const std::string& folder, const std::string& fileName,
               const char* module = kAutoLoadModule);
// A button of the main window that opens files of the readme folder, one after the other.
Control& documentButton(Suite& s, const Place& place, const std::string& name, const std::string& caption,
                        std::vector<std::string> files);

} // namespace korva
