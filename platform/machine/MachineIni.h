#pragma once
// machine.ini: the facts of a simulated machine (see Machine.h for the folder layout).
#include "korva/platform/Files.h"
#include "korva/platform/SystemInfo.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace korva {

struct MachineConfig {
    WindowsFacts facts;
    std::vector<DriveInfo> drives;                                 // default C fixed, D cdrom
    std::vector<std::pair<std::string, std::string>> associations; // ".pdf" -> host command
};

// Throws MachineError naming file and line for a malformed line or value.
MachineConfig readMachineIni(const std::filesystem::path& file);

const char* driveTypeName(DriveType type);

} // namespace korva
