#pragma once
// Running a generated script and waiting for its end, for the procedures that read the
// script's output afterwards (test and tuning). The start result follows RunBatch: 0 started,
// -1 file not found, access denied or no associated program, -2 any other failure.
#include "korva/platform/Files.h"
#include "suite/core/Suite.h"

#include <cstdint>
#include <string>

namespace korva {

struct ScriptRun {
    std::int16_t result = -2;
    bool ended = false; // the script ended within s.settings.scriptWaitSeconds
};

// Another suite on the machine runs the same scripts on the same files: whoever writes, runs
// and reads one holds the lock folder\name.lock meanwhile, and the other waits (up to
// s.settings.scriptWaitSeconds; not held when that ran out).
FileLock lockScriptFiles(Suite& s, const std::string& folder, const std::string& name);

// scriptPath: the script's Windows path (quoted or not). Pending window events run between
// short waits, so the window stays responsive.
ScriptRun runScriptAndWait(Suite& s, const std::string& scriptPath);

} // namespace korva
