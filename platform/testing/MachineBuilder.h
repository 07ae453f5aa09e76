#pragma once
// Throw-away simulated machines for tests. The default: 64-bit Windows 7 SP1, drives C (fixed)
// and D (cdrom), both ready, only C:\Windows\system32 present, 4 GiB of memory of which 2 GiB
// free, the running program D:\Support_Files\suiterun.exe, a ManualClock. Without
// windowsPrograms() the machine carries out no script or package: a .bat, .cmd or .msi start
// succeeds and does nothing (a [shell] line of the builder's own plays it), so that tests of
// the suite see its starts without the scripts' effects racing them. Destroying the machine
// ends every process still running for it.
#include "korva/platform/Clock.h"
#include "korva/platform/Files.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Registry.h"
#include "korva/platform/SystemInfo.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korva::testing {

// The bytes of a host file (a transcript, a file a program wrote); empty when it cannot be read.
std::string readHostFile(const std::filesystem::path& path);

// Sets or clears a host file's or folder's immutable flag, which refuses changes even to root;
// false where the host file system or the test's rights do not allow it.
bool setHostImmutable(const std::filesystem::path& path, bool on);

// Every path below a folder with, for files, their bytes (the programs, by size and time): two
// equal snapshots mean nothing was created, removed or changed.
std::set<std::string> snapshot(const std::filesystem::path& root);

// Owns a temporary machine folder and removes it when destroyed.
class TestMachine {
public:
    TestMachine(std::filesystem::path folder, std::unique_ptr<Machine> machine, ManualClock* clock);
    ~TestMachine();
    TestMachine(const TestMachine&) = delete;
    TestMachine& operator=(const TestMachine&) = delete;

    Machine& machine() { return *m_machine; }
    ManualClock& clock() { return *m_clock; }
    const std::filesystem::path& folder() const { return m_folder; }
    // The shell's journal.log: one line per start.
    std::string journal() const { return readHostFile(m_folder / "journal.log"); }
    // The starts it recorded, as "file" "parameters" -> code (without the time).
    std::vector<std::string> starts() const;

private:
    friend class MachineBuilder;
    std::filesystem::path m_folder;
    std::unique_ptr<Machine> m_machine;
    ManualClock* m_clock; // owned by the machine
};

class MachineBuilder {
public:
    using uint32 = std::uint32_t;
    using uint64 = std::uint64_t;

    MachineBuilder();

    // build 0: the usual build of that version (2195, 2600, 3790, 6002, 7601).
    MachineBuilder& windows(uint32 major, uint32 minor, uint32 platformId = 2, uint32 build = 0,
                            std::string csd = "");
    MachineBuilder& bits(int bits); // 32 or 64
    MachineBuilder& memory(uint64 total, uint64 avail);
    MachineBuilder& noMemory(); // the memory query fails
    MachineBuilder& system(const SystemInfoRecord& record);
    MachineBuilder& drive(char letter, DriveType type, bool ready = true);
    MachineBuilder& win7x64(); // + C:\Program Files, C:\Program Files (x86), C:\Users\Public
    MachineBuilder& win7x32(); // 6.1 32-bit + C:\Program Files, C:\Users\Public
    MachineBuilder& xp32();    // 5.1 SP3 32-bit + C:\Program Files, C:\Documents and Settings
    MachineBuilder& dir(const std::string& winPath);
    // attributes: fileattr::Hidden | System | ReadOnly
    MachineBuilder& file(const std::string& winPath, const std::string& content = "",
                         unsigned attributes = 0);
    // Registry keys are stored (native) paths below HKEY_LOCAL_MACHINE.
    MachineBuilder& regKey(const std::string& storedKey);
    MachineBuilder& regString(const std::string& storedKey, const std::string& name, const std::string& text,
                              uint32 type = regtype::REG_SZ);
    MachineBuilder& regDword(const std::string& storedKey, const std::string& name, uint32 value);
    MachineBuilder& regValue(const std::string& storedKey, const std::string& name, const RegValue& v);
    MachineBuilder& readOnlyKey(const std::string& storedKey);
    MachineBuilder& program(const std::string& winPath);
    // Copies the built KORVALib into the machine at winPath and runs its DllRegisterServer.
    MachineBuilder& registerKORVALib(const std::string& winPath = "C:\\Windows\\system32\\KORVALib.dll");
    // Plays a document of ext with a host shell command, in which %1 stands for the document's
    // host path (given to the shell as its parameter, quoted).
    MachineBuilder& shellAssociation(const std::string& ext, const std::string& hostCommand);
    // Windows' own programs in the system folder under their Windows names (cmd.exe, find.exe,
    // net.exe, regsvr32.exe, msiexec.exe), each one the build has: scripts and packages run.
    MachineBuilder& windowsPrograms();

    std::unique_ptr<TestMachine> build();

private:
    struct Key {
        std::string path;
        std::vector<std::pair<std::string, RegValue>> values;
    };
    Key& key(const std::string& storedKey);
    std::string machineIni() const;

    WindowsFacts m_facts;
    std::vector<DriveInfo> m_drives;
    std::vector<std::string> m_dirs;
    struct File {
        std::string path, content;
        unsigned attributes;
    };
    std::vector<File> m_files;
    std::vector<Key> m_keys;
    std::unordered_map<std::string, std::size_t> m_keyIndex; // upper-cased path -> m_keys
    std::vector<std::string> m_readOnly;
    std::string m_program = "D:\\Support_Files\\suiterun.exe";
    std::optional<std::string> m_korvaLib;
    std::vector<std::pair<std::string, std::string>> m_associations;
    bool m_windowsPrograms = false;
};

} // namespace korva::testing
