#pragma once
// Host process helpers for the service programs.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korva {
class FileSystem;
}

namespace korva::services {

// Alive and not a zombie.
bool processAlive(int pid);

// A pollable handle on a process's end (a pidfd); -1 when the process is gone already.
int openProcessHandle(int pid);

// Waits for the process behind handle to end, or for limit. True when it ended.
bool waitProcessEnd(int handle, std::chrono::milliseconds limit);

// What a line of a host program's output reads as on the machine (the line with its LF).
using LineFilter = std::function<std::string(const std::string& line)>;

// A copy of a host program's output as a Windows program writes it.
struct LineCopy {
    int from = -1, to = -1;
    bool lastWasCr = false;
    std::string pending; // the part of a line not yet shown, when lines are filtered
};

// Writes text to the copy's output, every LF not already after a CR becoming CR LF.
void writeLines(LineCopy& copy, const std::string& text);

// Copies what one read of the copy's input gives to its output, as writeLines does, whole
// lines through shown when given (at the end of input also the rest of a line). False at the
// end of input.
bool copyLines(LineCopy& copy, const LineFilter& shown);

// Runs program (host path) with args, its output lines ended CR LF as a Windows console
// program writes them, each whole line passed through shown first when given; input is the
// caller's. Returns its exit status (127: not startable).
int runWithCrLf(const std::string& program, const std::vector<std::string>& args,
                const LineFilter& shown = {});

// The text with each host path under the machine's drives folder written as its Windows path
// (C:\x\none.jar). A path ends at a line end, a quote, a tab, ';', ',', ": " or " (".
std::string windowsText(const FileSystem& files, const std::string& text);

// What a host program says, as the machine shows it: each host name (a program, a socket) as
// the machine names it, then, given the machine's files, the host paths under its drives as
// Windows paths.
LineFilter machineText(const FileSystem* files, std::vector<std::pair<std::string, std::string>> names);

} // namespace korva::services
