#pragma once
// The machine's shell: start a file with its default action and return at once.
// A host executable (ELF with its run bit) runs detached with its parameters split by the
// Windows command-line rules. A machine.ini [shell] command for the file's extension comes
// first; without one, .bat and .cmd run as `cmd.exe /c "<file>"` and .msi as
// `msiexec.exe /i "<file>"` of the machine's system folder (missing there: file not found, 2;
// not an executable: 11, as Windows fails), other files are only journaled. Every start is
// one line of <machine>/journal.log. A started program is never a child of the caller: no
// zombie, no thread left behind.
//
// A script run by the machine's cmd.exe has a console: its output goes to
// <machine>/consoles/NNNN-<file name>.txt, its input is empty. The shell keeps every such
// script, and every package's msiexec.exe (which has no console), until it has reported its
// end to the end observer, which happens when the caller asks (collectEnded, waitForScripts)
// or awaits it through its ShellStart.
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

// A started program whose end can be awaited. A handle never outlives the shell that made it.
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

// The exit code a script reports when it was ended from outside (its console closed, the
// machine stopped), as Windows reports a console closed under a running program.
inline constexpr int kConsoleClosedCode = -1073741510;

// A script that the machine's cmd.exe runs, with its console.
class RunningScript {
public:
    // statusFd: the pipe that brings the script's end; on Windows its process handle
    // (HandleToLong), and console is empty as the output stays in Windows' console window.
    RunningScript(std::string file, std::filesystem::path console, int pid, int statusFd);
    ~RunningScript();
    RunningScript(const RunningScript&) = delete;
    RunningScript& operator=(const RunningScript&) = delete;

    // The script's Windows path, as it was started.
    const std::string& file() const { return m_file; }
    // The host file that holds everything the script wrote to its console.
    const std::filesystem::path& console() const { return m_console; }
    // True once the script has ended; waits for that at most limit.
    bool wait(std::chrono::milliseconds limit);
    bool ended() const { return m_ended; }
    // The script's exit code; kConsoleClosedCode when it was ended from outside.
    int exitCode() const { return m_exit; }
    // Ends the script and every program running in its console, as closing the console does.
    void terminate();
    int processId() const { return m_pid; }

private:
    std::string m_file;
    std::filesystem::path m_console;
    int m_pid, m_fd;
    bool m_ended = false;
    int m_exit = kConsoleClosedCode;
};

class Shell {
public:
    // associations: extension (".pdf") -> host command line with %1 for the host path.
    // systemDirectory: the Windows path of the folder holding cmd.exe and msiexec.exe.
    Shell(const FileSystem& files, std::filesystem::path journal,
          std::vector<std::pair<std::string, std::string>> associations,
          std::string systemDirectory = "C:\\Windows\\system32");

    // file: a Windows path, possibly enclosed in double quotes; parameters as given.
    int execute(std::string_view file, std::string_view parameters);
    // The same start, keeping a handle so the caller can wait for the end.
    ShellStart start(std::string_view file, std::string_view parameters);

    // Called after every start (the automation transcript listens here).
    void
    setObserver(std::function<void(const std::string& file, const std::string& parameters, int code)> f) {
        m_observer = std::move(f);
    }
    // Called once for each script start when its end is learnt.
    void setEndObserver(std::function<void(const RunningScript&)> f) { m_endObserver = std::move(f); }
    // Called for each script start, right after the start (a windowed Ui shows its console).
    void setConsoleObserver(std::function<void(const std::shared_ptr<RunningScript>&)> f) {
        m_consoleObserver = std::move(f);
    }
    // Asked right before each start for the changes to the started program's environment:
    // "NAME=value" sets, "NAME" removes. program: the file is itself a host program (not a
    // script, package or document). KORVA_MACHINE is always set to the machine's folder
    // (on Windows, which is the machine itself, it is left as it is).
    using EnvironmentEdits = std::function<std::vector<std::string>(const std::string& file, bool program)>;
    void setChildEnvironment(EnvironmentEdits f) { m_environment = std::move(f); }
    // The process id of the host program that the last start ran, if it ran one, and whether
    // a program of that id still runs.
    std::optional<int> lastProgramId() const { return m_lastProgram; }
    // The script that the last start ran, if it ran one (its end, exit code and console).
    std::shared_ptr<RunningScript> lastScript() const { return m_lastScript; }
    static bool programRunning(int processId);

    // Reports the scripts that have ended since the last call; returns how many still run.
    std::size_t collectEnded();
    // Waits until every script this shell started has ended (machineWide: also what else runs
    // on the machine, see othersScripts), at most limit, calling between() every few tens of
    // milliseconds meanwhile; reports the ends. Returns what still runs: scripts by their
    // Windows paths, other programs by their names.
    std::vector<std::string> waitForScripts(std::chrono::milliseconds limit,
                                            const std::function<void()>& between = {},
                                            bool machineWide = false);

    // Waits until no script this shell started from file (a Windows path, quoted or not, letter
    // case ignored) still runs, at most limit, calling between() meanwhile; true when none does.
    // Other scripts may go on running.
    bool waitForScript(std::string_view file, std::chrono::milliseconds limit,
                       const std::function<void()>& between = {});

    // The run this shell's starts belong to (KORVA_RUN in their environment): a machine-wide
    // wait counts only the programs of this run, not those of another suite or run on the
    // same machine. Empty: every program of the machine.
    void setRun(std::string run) { m_run = std::move(run); }

    // The journal's time stamps come from this clock (the machine's); none: the host's.
    void setClock(const Clock* clock) { m_clock = clock; }

    // Split a command line by the Windows rules (quotes, backslashes before quotes).
    static std::vector<std::string> splitCommandLine(std::string_view parameters);

private:
    ShellStart run(std::string_view file, std::string_view parameters, bool awaitable);
    void journal(const std::string& file, const std::string& parameters, int code) const;
    std::filesystem::path newConsole(const std::string& file) const;
    // The handle of an awaited script start, which reports the end as soon as it sees it.
    std::unique_ptr<Process> awaitScript(std::shared_ptr<RunningScript> script);
    // What else runs on the machine that this shell is not waiting for: its scripts by their
    // files, and on the simulated machine every other program but its services, by its name.
    std::vector<std::string> othersScripts() const;

    const FileSystem& m_files;
    const Clock* m_clock = nullptr;
    std::filesystem::path m_journal;
    std::vector<std::pair<std::string, std::string>> m_associations;
    std::string m_systemDirectory;
    EnvironmentEdits m_environment;
    std::optional<int> m_lastProgram;
    std::shared_ptr<RunningScript> m_lastScript;
    std::string m_run;
    std::vector<std::shared_ptr<RunningScript>> m_scripts; // ends not yet reported
    std::function<void(const std::string&, const std::string&, int)> m_observer;
    std::function<void(const RunningScript&)> m_endObserver;
    std::function<void(const std::shared_ptr<RunningScript>&)> m_consoleObserver;
};

} // namespace korva
