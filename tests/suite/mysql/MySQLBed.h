#pragma once
// A suite on a machine with MySQL 5.1 in its usual folder and the scripts' folders set in
// the status record, as the configuration sees them after detection.
#include "tests/suite/SuiteFixture.h"

#include "korva/platform/Files.h"

#include <string>
#include <string_view>

namespace korva::testing {

inline constexpr const char* kMySQLDir = "C:\\Program Files\\MySQL\\MySQL Server 5.1";
inline constexpr const char* kSystemDir = "C:\\Windows\\system32";

// Expected texts are written with LF; the files end every line with CR LF.
inline std::string crlf(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct MySQLMachine {
    std::string dataDir = "C:\\MySQL";
    bool net = true;             // net.exe in the system folder
    bool existingTables = false; // dataDir\data\mysql present
};

inline MachineBuilder mysqlMachine(const MySQLMachine& m = {}) {
    MachineBuilder b = MachineBuilder().win7x64();
    b.file(std::string(kMySQLDir) + "\\bin\\mysql.exe").file(std::string(kMySQLDir) + "\\bin\\mysqld.exe");
    b.dir(m.dataDir);
    if (m.net)
        b.file(std::string(kSystemDir) + "\\net.exe");
    if (m.existingTables)
        b.dir(m.dataDir + "\\data\\mysql");
    return b;
}

class MySQLBed : public SuiteBed {
public:
    explicit MySQLBed(const MySQLMachine& m = {}) : SuiteBed(mysqlMachine(m)) {
        suite.gHomeDir = "D:";
        suite.status.strMySQLDirectory = kMySQLDir;
        suite.status.strStatusMySQLDirectory = "Installed";
        suite.status.strMySQLDataDirectory = m.dataDir;
    }
    std::string read(const std::string& winPath) { return machine().files().readFile(winPath); }
    bool exists(const std::string& winPath) { return machine().files().exists(winPath); }
    std::string inMySQL(const std::string& name) { return read(std::string(kMySQLDir) + "\\" + name); }
};

} // namespace korva::testing
