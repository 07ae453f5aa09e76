#pragma once
// The parent's end of the channel that carries a program's whole exit code beside the host's
// 8-bit status (see reportExitCode in ChildProcess.h): an anonymous file, so that nothing is
// left behind when a parent or child is killed, which the child gets as descriptor
// kExitCodeFd (named in its environment) and fills as it ends.
#include <string>

namespace korva {

inline constexpr const char* kExitCodeVariable = "KORVA_EXIT_CODE";
inline constexpr int kExitCodeFd = 210;

class ExitCodeChannel {
public:
    ExitCodeChannel();  // without a file the child's status alone counts
    ~ExitCodeChannel(); // closes it
    ExitCodeChannel(const ExitCodeChannel&) = delete;
    ExitCodeChannel& operator=(const ExitCodeChannel&) = delete;

    // The descriptor to hand to the child as kExitCodeFd (close-on-exec here); -1 when none.
    int fd() const { return m_fd; }
    // NAME=kExitCodeFd for the child's environment; empty when there is no file.
    const std::string& environmentEntry() const { return m_entry; }

private:
    int m_fd = -1;
    std::string m_entry;
};

// The child's whole code: what the program with this process id wrote to the file, when the
// low 8 bits agree with its wait status; else the status's exit code (128 + the signal number
// for a signal). Only async-signal-safe calls: a forked waiter uses it.
int wholeExitCode(int fd, int pid, int status);

} // namespace korva
