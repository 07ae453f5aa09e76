#pragma once
// MySQL 5.1 on a test machine as its package installs it: the built mysqld, mysql and
// mysqladmin in the MySQL folder's bin, the registry values that detection reads, and Windows'
// net.exe in the system folder. stopServices ends what such a machine started.
#include "korva/platform/Machine.h"

#include <filesystem>
#include <string>
#include <vector>

namespace korva::testing {

struct MySQLPlacement {
    std::string folder = "C:\\Program Files\\MySQL\\MySQL Server 5.1";
    std::string dataLocation = "C:\\MySQL\\";
    std::string version = "5.1.32";
};

void placeMySQL51(Machine& machine, const MySQLPlacement& placement = {});

// The distribution's system tables, made by the build (the pristine data\mysql).
std::filesystem::path builtSystemTables();

// Ends every running service of the machine (SIGTERM, then SIGKILL after a grace time) and
// waits for each; for teardowns, so no server outlives its test.
void stopServices(const std::filesystem::path& machineFolder);

// The host processes that belong to the machine (their command line or environment names its
// folder): what a test checks is empty after a stop or a failed start.
std::vector<int> machineProcesses(const std::filesystem::path& machineFolder);

} // namespace korva::testing
