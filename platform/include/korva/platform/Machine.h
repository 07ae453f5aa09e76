#pragma once
// The simulated Windows machine: a folder with machine.ini, registry.reg, drives/ and
// journal.log. main() opens it once and hands it down by reference.
#include "korva/platform/Clock.h"
#include "korva/platform/Files.h"
#include "korva/platform/Registry.h"
#include "korva/platform/Shell.h"
#include "korva/platform/SystemInfo.h"

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korva {

// A machine folder that is missing or whose machine.ini is malformed (message names file and line).
class MachineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Machine {
public:
    // Opens the machine in folder; the running program's path is taken from /proc/self/exe.
    static std::unique_ptr<Machine> open(const std::filesystem::path& folder);
    // KORVA_MACHINE, or the nearest folder above the running executable holding machine.ini.
    static std::filesystem::path locate();
    static std::unique_ptr<Machine> openCurrent() { return open(locate()); }
    // openCurrent for a program's main: null, after saying why on stderr behind prefix, when
    // there is no machine to open.
    static std::unique_ptr<Machine> openCurrentOrSay(std::string_view prefix);

    const std::filesystem::path& folder() const { return m_folder; }
    Registry& registry() { return *m_registry; }
    FileSystem& files() { return *m_files; }
    Shell& shell() { return *m_shell; }
    const SystemQueries& system() const { return *m_system; }
    Clock& clock() { return *m_clock; }
    void setClock(std::unique_ptr<Clock> clock) {
        m_clock = std::move(clock);
        m_shell->setClock(m_clock.get());
    }

    // Windows path of the running program ("D:\Support_Files\suiterun.exe") and its folder
    // (App.Path, "D:\Support_Files"); empty when the program lies outside the drives.
    const std::string& programPath() const { return m_programPath; }
    std::string programFolder() const;
    // Tests place the "running program" anywhere on the machine.
    void setProgramPath(std::string winPath) { m_programPath = std::move(winPath); }
    // The longest path the distribution holds below its folder
    // ("\MySQL_Query_Browser\mysql-gui-tools-5.0-r16-win32.msi"), with room: from a folder longer
    // than MAX_PATH (260) less this, not every file of it can be named.
    static constexpr std::size_t kDeepestInDistribution = 64;

    // In-process libraries that createComObject loaded, by host path: they stay loaded while
    // the machine is open, as a Windows process keeps its servers loaded.
    std::shared_ptr<void>& loadedLibrary(const std::string& hostPath) { return m_libraries[hostPath]; }

private:
    Machine() = default;
    std::filesystem::path m_folder;
    std::unique_ptr<Registry> m_registry;
    std::unique_ptr<FileSystem> m_files;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<SystemQueries> m_system;
    std::unique_ptr<Clock> m_clock;
    std::string m_programPath;
    std::map<std::string, std::shared_ptr<void>> m_libraries; // last: unloaded first
};

} // namespace korva
