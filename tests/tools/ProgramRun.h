#pragma once
// Runs a program of a machine as a script would: its own machine found from where it lies,
// its output and error output captured apart, input from a file when given.
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace korva::testing {

struct ProgramRun {
    int status = -1;
    std::string out, err;
};

// The host's second, unprivileged user, and whether this process may run programs as it.
inline constexpr unsigned kOtherUser = 65534;
inline bool canRunAsOtherUser() {
    return ::geteuid() == 0;
}

inline ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                             const std::filesystem::path& input = "/dev/null", bool asOtherUser = false) {
    namespace fs = std::filesystem;
    static std::atomic<int> runs{0};
    const std::string name = "korva-run-" + std::to_string(::getpid()) + "-" + std::to_string(++runs);
    const fs::path outFile = fs::temp_directory_path() / (name + ".out");
    const fs::path errFile = fs::temp_directory_path() / (name + ".err");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(err, 2);
        ::unsetenv("KORVA_MACHINE");
        if (asOtherUser &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kOtherUser) != 0 || ::setuid(kOtherUser) != 0))
            ::_exit(126);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ProgramRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    run.out = slurp(outFile);
    run.err = slurp(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return run;
}

} // namespace korva::testing
