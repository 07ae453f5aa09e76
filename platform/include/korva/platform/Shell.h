#pragma once
// The machine's shell: start a file with its default action and return at once.
// A host executable (ELF with its run bit) runs detached with its parameters split by the
// Windows command-line rules; other files go to the machine.ini [shell] command for their
// extension, or are only journaled. Every start is one line of <machine>/journal.log.
// A started program is never a child of the caller: no zombie, no thread left behind.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva {

class Clock;
class FileSystem;

// ShellExecute's instance codes: above 32 is success.
namespace shellcode {
inline constexpr int Started = 42;
inline constexpr int FileNotFound = 2;
inline constexpr int PathNotFound = 3;
inline constexpr int AccessDenied = 5;
inline constexpr int NoAssociation = 31;
} // namespace shellcode

// The result RunBatch gives for a start's instance code: 0 started; -1 file not found, access
// denied or no associated program; -2 any other failure.
inline std::int16_t runBatchResult(int code) {
    if (code > 32)
        return 0;
    if (code == shellcode::FileNotFound || code == shellcode::AccessDenied ||
        code == shellcode::NoAssociation)
        return -1;
    return -2;
}

// A started program whose end can be awaited.
class Process {
public:
    virtual ~Process() = default;
    // True when it ended within the time limit.
    virtual bool wait(std::chrono::milliseconds limit) = 0;
    virtual std::optional<int> exitCode() const = 0;
};

struct ShellStart {
    int code = 0;                     // instance code as above
    std::unique_ptr<Process> process; // set for a started program that can be awaited
};

class Shell {
public:
    // associations: extension (".pdf") -> host command line with %1 for the host path.
    Shell(const FileSystem& files, std::filesystem::path journal,
          std::vector<std::pair<std::string, std::string>> associations);

    // file: a Windows path, possibly enclosed in double quotes; parameters as given.
    int execute(std::string_view file, std::string_view parameters);
    // The same start, keeping a handle so the caller can wait for the end.
    ShellStart start(std::string_view file, std::string_view parameters);

    // Called after every start (the automation transcript listens here).
    void
    setObserver(std::function<void(const std::string& file, const std::string& parameters, int code)> f) {
        m_observer = std::move(f);
    }

    // The journal's time stamps come from this clock (the machine's); none: the host's.
    void setClock(const Clock* clock) { m_clock = clock; }

    // Split a command line by the Windows rules (quotes, backslashes before quotes).
    static std::vector<std::string> splitCommandLine(std::string_view parameters);

private:
    ShellStart run(std::string_view file, std::string_view parameters, bool awaitable);
    void journal(const std::string& file, const std::string& parameters, int code) const;

    const FileSystem& m_files;
    const Clock* m_clock = nullptr;
    std::filesystem::path m_journal;
    std::vector<std::pair<std::string, std::string>> m_associations;
    std::function<void(const std::string&, const std::string&, int)> m_observer;
};

} // namespace korva
