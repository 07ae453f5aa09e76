#pragma once
// A fresh sample machine with MySQL 5.1 placed as its package installs it, on which the real
// suiterun runs headless with a control file.
#include "platform/testing/MySQLPrograms.h"
#include "tests/e2e/SampleMachine.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace korva::testing {

class ServerRun : public SampleMachine {
public:
    // availableMB: the machine's free memory, fixed so that the option file's sizes are known.
    ServerRun(const std::string& profile, const std::string& name, int availableMB = 2048)
        : SampleMachine("server", name, profile) {
        if (!m_ready)
            return;
        m_ready = false;
        setAvailableMemory(availableMB);
        auto machine = Machine::open(folder());
        m_mysqlFolder = defaultMySQLFolder(*machine);
        placeMySQL51(*machine);
        m_ready = true;
    }

    void setAvailableMemory(int megabytes) {
        std::string ini = readHostFile(folder() / "machine.ini");
        const auto at = ini.find("[memory]");
        const auto next = ini.find("\n[", at + 1);
        ini.replace(at, next == std::string::npos ? std::string::npos : next + 1 - at,
                    "[memory]\ntotal_bytes=4294967296\navailable_bytes=" +
                        std::to_string(static_cast<long long>(megabytes) * 1048576) + "\n");
        std::ofstream(folder() / "machine.ini", std::ios::trunc) << ini;
    }

    // Runs suiterun from the distribution with the control lines; its exit status.
    int suite(const std::string& controlLines, const std::string& arguments = "3") {
        std::ofstream(dir() / "control.ctl", std::ios::trunc) << controlLines;
        std::filesystem::remove(transcriptPath());
        return headless(folder() / "drives/D/Support_Files/suiterun.exe", (dir() / "control.ctl").string(),
                        arguments, 120);
    }
    int net(const std::string& arguments, std::string* output = nullptr) {
        return program(Machine::open(folder())->system().systemDirectory() + "\\net.exe", arguments, output);
    }
    int mysql(const std::string& arguments, std::string* output = nullptr) {
        return program(m_mysqlFolder + "\\bin\\mysql.exe", arguments, output);
    }
    const std::string& mysqlFolder() const { return m_mysqlFolder; }
    // The machine's MySQL data folder (the sample's C:\MySQL).
    std::string readData(const std::string& name) const {
        return readHostFile(folder() / "drives/C/MySQL" / name);
    }

private:
    std::string m_mysqlFolder;
};

} // namespace korva::testing
