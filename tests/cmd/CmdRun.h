#pragma once
// Running batch files through our interpreter and through Wine's cmd.exe on the same files:
// a case machine whose drives M and N are plain folders, which Wine sees as its own M: and N:.
#include "korva/platform/ChildProcess.h"
#include "platform/machine/ExitCode.h"
#include "platform/testing/MachineBuilder.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korva::cmdtest {

namespace fs = std::filesystem;

struct Result {
    std::string out, err;
    int code = -1;
};

// Runs argv in dir with the extra variables set (and KORVA_/WINE variables of ours dropped),
// stdin from input; kills it after the time limit. The code is the whole exit code a program
// of the machine hands over, else the host's 8-bit status.
inline Result spawn(const std::vector<std::string>& argv, const fs::path& dir,
                    const std::vector<std::string>& extraEnv, const std::string& input,
                    std::chrono::seconds limit = std::chrono::seconds(60)) {
    char outName[] = "/tmp/korva-cmdtest-XXXXXX";
    char errName[] = "/tmp/korva-cmdtest-XXXXXX";
    char inName[] = "/tmp/korva-cmdtest-XXXXXX";
    const int outFd = ::mkstemp(outName), errFd = ::mkstemp(errName), inFd = ::mkstemp(inName);
    ::unlink(outName);
    ::unlink(errName);
    ::unlink(inName);
    (void)!::write(inFd, input.data(), input.size());
    ::lseek(inFd, 0, SEEK_SET);

    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string_view v = *e;
        if (v.starts_with("KORVA_MACHINE=") || v.starts_with("KORVA_ENV") ||
            v.starts_with("KORVA_WINDOWS_ENV=") || v.starts_with("WINEPREFIX=") ||
            v.starts_with("WINEDEBUG="))
            continue;
        env.emplace_back(v);
    }
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    const ExitCodeChannel channel;
    if (!channel.environmentEntry().empty())
        env.push_back(channel.environmentEntry());
    std::vector<std::string> args = argv;
    std::vector<char*> a = execList(args), e = execList(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inFd, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    if (channel.fd() >= 0)
        posix_spawn_file_actions_adddup2(&actions, channel.fd(), kExitCodeFd);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP); // its own group, to end all of it
    posix_spawnattr_setpgroup(&attr, 0);
    pid_t pid = 0;
    Result r;
    if (::posix_spawnp(&pid, a[0], &actions, &attr, a.data(), e.data()) == 0) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            const pid_t w = ::waitpid(pid, &status, WNOHANG);
            if (w == pid)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(-pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                r.err = "(killed after the time limit)";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        r.code = WIFEXITED(status) ? wholeExitCode(channel.fd(), pid, status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    auto slurp = [](int fd) {
        std::string s;
        ::lseek(fd, 0, SEEK_SET);
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0)
            s.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        return s;
    };
    r.out = slurp(outFd);
    r.err += slurp(errFd);
    ::close(inFd);
    return r;
}

// A machine for batch cases: drives C (with the system folder holding our cmd.exe and
// find.exe), M and N; the Environment key gives Path and PATHEXT as Windows does.
inline std::unique_ptr<testing::TestMachine> caseMachine() {
    const char* env = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    auto m = testing::MachineBuilder()
                 .drive('M', DriveType::Fixed)
                 .drive('N', DriveType::Fixed)
                 .regString(env, "Path", "%SystemRoot%\\system32;%SystemRoot%", regtype::REG_EXPAND_SZ)
                 .regString(env, "PATHEXT", ".COM;.EXE;.BAT;.CMD")
                 .regString(env, "ComSpec", "C:\\Windows\\system32\\cmd.exe")
                 .build();
    const fs::path system32 = m->machine().files().hostPath("C:\\Windows\\system32");
    fs::copy_file(fs::path(KORVA_BIN_DIR) / "cmd", system32 / "cmd.exe");
    fs::copy_file(fs::path(KORVA_BIN_DIR) / "find", system32 / "find.exe");
    return m;
}

inline fs::path driveFolder(testing::TestMachine& m, char letter) {
    return m.folder() / "drives" / std::string(1, letter);
}

// cmd /c with the words of a command line (each one argument, as a parent would pass them).
inline Result runOurs(testing::TestMachine& m, const std::vector<std::string>& words,
                      const std::string& input = {}) {
    std::vector<std::string> argv{m.machine().files().hostPath("C:\\Windows\\system32\\cmd.exe").string(),
                                  "/c"};
    argv.insert(argv.end(), words.begin(), words.end());
    return spawn(argv, driveFolder(m, 'M'), {"KORVA_MACHINE=" + m.folder().string()}, input);
}

// Wine's side: the test run's prefix with M: and N: pointing at the case machine's drives.
class Wine {
public:
    Wine() {
        m_prefix = KORVA_WINEPREFIX;
        if (!fs::exists(m_prefix / ".ready")) {
            const std::string make =
                "bash '" KORVA_SOURCE_DIR "/scripts/wine-prefix.sh' '" + m_prefix.string() + "' > /dev/null";
            if (std::system(make.c_str()) != 0)
                throw std::runtime_error("cannot make the Wine prefix " + m_prefix.string());
        }
        // A wineserver kept alive between the cases (it ends three seconds after the last).
        m_ownServer = spawn({"wineserver", "-p3"}, m_prefix, env(), {}).code == 0;
    }
    ~Wine() {
        if (m_ownServer)
            spawn({"wineserver", "-w"}, m_prefix, env(), {});
    }
    Wine(const Wine&) = delete;
    Wine& operator=(const Wine&) = delete;

    void mapDrives(testing::TestMachine& m) {
        for (char letter : {'m', 'n'}) {
            const fs::path link = m_prefix / "dosdevices" / (std::string(1, letter) + ":");
            fs::remove(link);
            fs::create_directory_symlink(driveFolder(m, static_cast<char>(letter - 'a' + 'A')), link);
        }
    }

    Result run(testing::TestMachine& m, const std::vector<std::string>& words,
               const std::string& input = {}) {
        mapDrives(m);
        std::vector<std::string> argv{"wine", "cmd", "/c"};
        argv.insert(argv.end(), words.begin(), words.end());
        return spawn(argv, driveFolder(m, 'M'), env(), input);
    }

    std::vector<std::string> env() const { return {"WINEPREFIX=" + m_prefix.string(), "WINEDEBUG=-all"}; }

private:
    fs::path m_prefix;
    bool m_ownServer = false;
};

} // namespace korva::cmdtest
