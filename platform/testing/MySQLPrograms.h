#pragma once
// MySQL 5.1 on a test machine as its package installs it: the built mysqld, mysql and
// mysqladmin in the MySQL folder's bin and the registry values that detection reads. (Windows'
// net.exe, which starts the service, comes with MachineBuilder::windowsPrograms.)
#include "korva/platform/Machine.h"

#include <filesystem>
#include <string>

namespace korva::testing {

struct MySQLPlacement {
    std::string folder = "C:\\Program Files\\MySQL\\MySQL Server 5.1";
    std::string dataLocation = "C:\\MySQL\\";
    std::string version = "5.1.32";
};

void placeMySQL51(Machine& machine, const MySQLPlacement& placement = {});

// The distribution's system tables, made by the build (the pristine data\mysql).
std::filesystem::path builtSystemTables();

} // namespace korva::testing
