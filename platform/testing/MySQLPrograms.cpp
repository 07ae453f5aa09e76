#include "platform/testing/MySQLPrograms.h"

namespace fs = std::filesystem;

namespace korva::testing {

namespace {

void copyProgram(Machine& machine, const std::string& built, const std::string& winPath) {
    const fs::path target = machine.files().hostPath(winPath);
    fs::create_directories(target.parent_path());
    fs::copy_file(fs::path(KORVA_BIN_DIR) / built, target, fs::copy_options::overwrite_existing);
}

} // namespace

std::string defaultMySQLFolder(const Machine& machine) {
    return std::string(machine.system().is64Bit() ? "C:\\Program Files (x86)" : "C:\\Program Files") +
           "\\MySQL\\MySQL Server 5.1";
}

void placeMySQL51(Machine& machine, const MySQLPlacement& p) {
    const std::string folder = p.folder.empty() ? defaultMySQLFolder(machine) : p.folder;
    for (const char* program : {"mysqld", "mysql", "mysqladmin"})
        copyProgram(machine, program, folder + "\\bin\\" + program + ".exe");
    machine.files().createDirectory(p.dataLocation); // the package's data folder
    const std::string key = "SOFTWARE\\MySQL AB\\MySQL Server 5.1";
    Registry& reg = machine.registry();
    reg.createKey(key);
    reg.setValue(key, "Location", RegValue::text(folder + "\\"));
    reg.setValue(key, "Version", RegValue::text(p.version));
    reg.setValue(key, "DataLocation", RegValue::text(p.dataLocation));
}

fs::path builtSystemTables() {
    return fs::path(KORVA_BIN_DIR).parent_path() / "distribution" / "data" / "mysql";
}

} // namespace korva::testing
