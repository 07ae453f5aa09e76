#pragma once
// What the test process has left running on the host, read from /proc: tests of starts check
// that nothing of ours stays behind (a thread, a child, a zombie).
#include <cstddef>
#include <vector>

namespace korva::testing {

struct ChildProcess {
    int pid;
    char state; // 'Z' for a zombie
};

// The processes whose parent is this one.
std::vector<ChildProcess> childProcesses();

// The threads of this process.
std::size_t threadCount();

} // namespace korva::testing
