#pragma once
// Windows services of a machine: their keys under HKLM\SYSTEM\CurrentControlSet\Services and
// their state, the process id of a running one in <machine>/services/<name>.pid.
#include "korva/platform/Machine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::services {

inline constexpr std::string_view kServicesKey = "SYSTEM\\CurrentControlSet\\Services";

std::string serviceKey(std::string_view name);

// A text value as stored (native view), without its terminating NUL; empty when missing.
std::string storedText(const Registry& registry, const std::string& key, std::string_view value);

// The machine's folder for service state, absolute; created on demand by the writers.
std::filesystem::path stateFolder(const std::filesystem::path& machineFolder);
std::filesystem::path pidFile(const std::filesystem::path& machineFolder, std::string_view name);

// The key name of an installed service, matched ignoring case by key or display name.
std::optional<std::string> findService(const Registry& registry, std::string_view nameOrDisplay);
std::string displayName(const Registry& registry, const std::string& name);

// The process id of a running service: the process its record names, while that is still the
// machine's service; any other record is stale and counts as not running.
std::optional<int> runningPid(const std::filesystem::path& machineFolder, std::string_view name);
void writePidFile(const std::filesystem::path& machineFolder, std::string_view name, int pid);
void removePidFile(const std::filesystem::path& machineFolder, std::string_view name);

// The services with a live pid file, by key name.
std::vector<std::string> runningServices(const std::filesystem::path& machineFolder);

} // namespace korva::services
