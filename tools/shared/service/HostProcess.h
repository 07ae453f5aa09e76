#pragma once
// Host process helpers for the service programs.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korva::services {

// Alive and not a zombie.
bool processAlive(int pid);

// A pollable handle on a process's end (a pidfd); -1 when the process is gone already.
int openProcessHandle(int pid);

// Waits for the process behind handle to end, or for limit. True when it ended.
bool waitProcessEnd(int handle, std::chrono::milliseconds limit);

// Runs program (host path) with args, its output lines ended CR LF as a Windows console
// program writes them; input is the caller's. Returns its exit status (127: not startable).
int runWithCrLf(const std::string& program, const std::vector<std::string>& args);

} // namespace korva::services
