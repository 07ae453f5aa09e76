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

void placeMySQL51(Machine& machine, const MySQLPlacement& p) {
    for (const char* program : {"mysqld", "mysql", "mysqladmin"})
        copyProgram(machine, program, p.folder + "\\bin\\" + program + ".exe");
    const std::string key = "SOFTWARE\\MySQL AB\\MySQL Server 5.1";
    Registry& reg = machine.registry();
    reg.createKey(key);
    reg.setValue(key, "Location", RegValue::text(p.folder + "\\"));
    reg.setValue(key, "Version", RegValue::text(p.version));
    reg.setValue(key, "DataLocation", RegValue::text(p.dataLocation));
}

fs::path builtSystemTables() {
    return fs::path(KORVA_BIN_DIR).parent_path() / "distribution" / "data" / "mysql";
}

} // namespace korva::testing
