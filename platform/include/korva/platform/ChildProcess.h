#pragma once
// Running a program of the machine as a child and waiting for it, its standard streams
// connected to the caller's handles (the command interpreter's way of running programs).
// The Windows environment a child gets travels in its host environment as KORVA_ENV_<name>
// (UTF-8), marked by KORVA_WINDOWS_ENV=1, beside the host's own variables and never over
// them: a Windows "Path" or "TEMP" must not steer the host side of a program. A command
// interpreter started by another takes over that environment instead of the machine's.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korva {

// Name, value pairs in code page 1252, in the order they are kept.
using WindowsEnvironment = std::vector<std::pair<std::string, std::string>>;

struct ChildStart {
    std::filesystem::path program;        // host executable
    std::vector<std::string> args;        // argv[1...], code page 1252
    WindowsEnvironment environment;       // what the program sees as its Windows environment
    std::filesystem::path directory;      // host folder of its current directory
    std::filesystem::path machine;        // the machine it runs on (its KORVA_MACHINE), if set
    int input = 0, output = 1, error = 2; // the caller's descriptors for its streams
    // The whole Windows command line as typed (program word and arguments, quotes kept), for
    // a program that reads its line itself as Windows' programs may (cmd /c); args is what
    // the line splits into.
    std::string commandLine;
};

// Runs the program and waits for its end. Returns its whole exit code (see reportExitCode;
// 128 + the signal number when a signal ended it), or nullopt when it could not be started
// (errno tells why).
std::optional<int> runChild(const ChildStart& start);

// A Windows exit code has 32 bits, a host exit status 8 (msiexec's 1619 would read 83). Every
// program of the machine ends with `return korva::reportExitCode(code);`, which hands the
// whole code to the program of the machine that waits for it (the interpreter, the shell's
// awaited starts), and returns the code for the host's status.
int reportExitCode(int code);

// The Windows command line this process was started with (code page 1252), when its
// parent, a program of the machine, gave one through runChild; nullopt otherwise.
std::optional<std::string> givenCommandLine();

// The Windows environment this process was given by its parent, or nullopt when it was not
// started by a program of the machine.
std::optional<WindowsEnvironment> inheritedEnvironment();

// The argv/envp form of strings for exec and spawn: pointers into them (which must outlive
// it), then a null.
inline std::vector<char*> execList(std::vector<std::string>& strings) {
    std::vector<char*> list;
    list.reserve(strings.size() + 1);
    for (std::string& s : strings)
        list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// Whether a host file is a program the machine can run (ELF with its run bit).
bool isHostExecutable(const std::filesystem::path& file);

} // namespace korva
