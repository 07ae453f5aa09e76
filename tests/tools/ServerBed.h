#pragma once
// A machine with MySQL 5.1 placed as its package installs it, a data folder C:\MySQL prepared
// as the service script prepares it (the distribution's system tables, the suite's KORVA.ini)
// and the service installed. The test machine stops what it started when it goes, also after
// a failure.
#include "platform/machine/MachineProcesses.h"
#include "platform/testing/MySQLPrograms.h"
#include "tests/suite/SuiteFixture.h"
#include "tests/tools/ProgramRun.h"

#include "suite/scripts/ScriptTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace korva::testing {

inline constexpr const char* kServerFolder = "C:\\Program Files\\MySQL\\MySQL Server 5.1";
inline constexpr const char* kDataFolder = "C:\\MySQL";

class ServerBed : public SuiteBed {
public:
    struct Options {
        bool shortFile = false;   // the Windows 2000 option file
        bool systemTables = true; // data\mysql from the distribution
        bool install = true;      // mysqld --install MySQL --defaults-file=C:\MySQL\KORVA.ini
    };
    explicit ServerBed(MachineBuilder builder = MachineBuilder().win7x64())
        : ServerBed(std::move(builder), Options{}) {}
    ServerBed(MachineBuilder builder, Options o) : SuiteBed(std::move(builder.windowsPrograms())) {
        placeMySQL51(machine());
        auto& files = machine().files();
        files.createDirectory(std::string(kDataFolder) + "\\data\\test");
        files.createDirectory(std::string(kDataFolder) + "\\temp");
        if (o.systemTables)
            std::filesystem::copy(builtSystemTables(), host(std::string(kDataFolder) + "\\data\\mysql"));
        const OptionFileInput in{"3306", kServerFolder, kDataFolder, kDataFolder, "12/30/2026 3:27:40 AM"};
        const auto lines = o.shortFile ? getMyini_short(suite, in) : getMyini(suite, in, 1024);
        std::string text;
        for (const auto& l : *lines)
            text += l + "\r\n";
        writeOptionFile(text);
        if (o.install) {
            EXPECT_EQ(mysqld({"--install", "MySQL", "--defaults-file=C:\\MySQL\\KORVA.ini"}).status, 0);
        }
    }
    std::filesystem::path host(const std::string& winPath) { return machine().files().hostPath(winPath); }
    std::string optionFile() { return machine().files().readFile(std::string(kDataFolder) + "\\KORVA.ini"); }
    void writeOptionFile(const std::string& text) {
        machine().files().writeFileAtomic(std::string(kDataFolder) + "\\KORVA.ini", text);
    }
    // The server's error log in the data folder.
    std::string errorLog() { return readHostFile(host(std::string(kDataFolder) + "\\data\\mysqld.err")); }

    ProgramRun net(const std::vector<std::string>& args) {
        return runProgram(host(machine().system().systemDirectory() + "\\net.exe"), args);
    }
    ProgramRun mysqld(const std::vector<std::string>& args) { return inBin("mysqld.exe", args); }
    ProgramRun mysql(const std::vector<std::string>& args, const std::filesystem::path& input = "/dev/null") {
        return inBin("mysql.exe", args, input);
    }
    ProgramRun mysqladmin(const std::vector<std::string>& args) { return inBin("mysqladmin.exe", args); }

    std::filesystem::path pidFile() { return test().folder() / "services" / "MySQL.pid"; }

private:
    ProgramRun inBin(const std::string& exe, const std::vector<std::string>& args,
                     const std::filesystem::path& input = "/dev/null") {
        return runProgram(host(std::string(kServerFolder) + "\\bin\\" + exe), args, input);
    }
};

} // namespace korva::testing
