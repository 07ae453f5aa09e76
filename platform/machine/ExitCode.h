#pragma once
// The parent's end of the channel that carries a program's whole exit code beside the host's
// 8-bit status (see reportExitCode in ChildProcess.h): a file the parent makes and names in
// the child's environment, which the child fills as it ends.
#include <string>

namespace korva {

class ExitCodeChannel {
public:
    ExitCodeChannel();  // makes the file; without one the child's status alone counts
    ~ExitCodeChannel(); // removes it, unless released
    ExitCodeChannel(const ExitCodeChannel&) = delete;
    ExitCodeChannel& operator=(const ExitCodeChannel&) = delete;

    // NAME=path for the child's environment; empty when there is no file.
    const std::string& environmentEntry() const { return m_entry; }
    const char* path() const { return m_path.c_str(); }
    // Another process (a waiter that outlives us) removes the file.
    void release() { m_owned = false; }

private:
    std::string m_path, m_entry;
    bool m_owned = true;
};

// The child's whole code: what the program with this process id wrote to the file, when
// the low 8 bits agree with its wait status; else the status's exit code (128 + the signal
// number for a signal). Only async-signal-safe calls: a forked waiter uses it.
int wholeExitCode(const char* path, int pid, int status);

// The variable that names the file.
inline constexpr const char* kExitCodeVariable = "KORVA_EXIT_CODE";

} // namespace korva
