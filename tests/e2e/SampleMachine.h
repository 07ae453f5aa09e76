#pragma once
// A sample machine (examples/new-machine) in a temporary folder of its own, on which the real
// programs of the distribution run headless. Whatever runs for the machine is stopped and the
// folder removed when it goes, also after a failed test.
#include "korva/platform/Machine.h"
#include "platform/machine/MachineProcesses.h"
#include "platform/testing/MachineBuilder.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace korva::testing {

class SampleMachine {
public:
    // kind and name make the folder's name; options follow the profile on new-machine's line.
    SampleMachine(const std::string& kind, const std::string& name, const std::string& profile,
                  const std::string& options = "")
        : m_dir(std::filesystem::temp_directory_path() /
                ("korva-" + kind + "-" + std::to_string(::getpid()) + "-" + name)) {
        namespace fs = std::filesystem;
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string cmd = "KORVA_BUILD='" + fs::path(KORVA_BIN_DIR).parent_path().string() +
                                "' bash '" KORVA_SOURCE_DIR "/examples/new-machine' '" + folder().string() +
                                "' " + profile + " " + options + " > '" +
                                (m_dir / "new-machine.log").string() + "' 2>&1";
        m_ready = std::system(cmd.c_str()) == 0;
    }
    ~SampleMachine() {
        stopMachine(folder());
        std::filesystem::remove_all(m_dir);
    }
    SampleMachine(const SampleMachine&) = delete;
    SampleMachine& operator=(const SampleMachine&) = delete;

    bool ready() const { return m_ready; }
    std::string setupLog() const { return readHostFile(m_dir / "new-machine.log"); }
    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path folder() const { return m_dir / "machine"; }
    std::filesystem::path host(const std::string& winPath) const {
        return Machine::open(folder())->files().hostPath(winPath);
    }
    // Each headless run may have a transcript of its own: the first run's is transcript.txt.
    std::filesystem::path transcriptPath(int run = 1) const {
        return m_dir /
               (run == 1 ? std::string("transcript.txt") : "transcript" + std::to_string(run) + ".txt");
    }
    std::string transcript(int run = 1) const { return readHostFile(transcriptPath(run)); }
    // What the last headless run wrote to its standard output and error.
    std::string stderrText() const { return readHostFile(m_dir / "stderr.txt"); }

    // A program of the machine run by its Windows path, as a script or a user at its command
    // line would; output and status.
    int program(const std::string& winPath, const std::string& arguments, std::string* output = nullptr) {
        const std::string cmd = "env -u KORVA_MACHINE '" + host(winPath).string() + "' " + arguments +
                                " > '" + (m_dir / "program.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        if (output)
            *output = readHostFile(m_dir / "program.txt");
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits until every process of the machine but its running services has ended: the scripts
    // a run started and left running. False when they still run at the limit.
    bool awaitScripts(std::chrono::seconds limit = std::chrono::seconds(60)) const {
        return awaitMachinePrograms(folder(), limit);
    }

protected:
    // Runs a program of the distribution headless with a control file and a transcript, its
    // output in stderr.txt; its exit status.
    int headless(const std::filesystem::path& program, const std::string& control,
                 const std::string& arguments, int timeoutSeconds, int run = 1) const {
        const std::string cmd = "cd '" + m_dir.string() +
                                "' && env -u KORVA_MACHINE KORVA_UI=headless KORVA_CONTROL='" + control +
                                "' KORVA_TRANSCRIPT='" + transcriptPath(run).string() + "' timeout " +
                                std::to_string(timeoutSeconds) + " '" + program.string() + "' " + arguments +
                                " > '" + (m_dir / "stderr.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    bool m_ready = false;

private:
    std::filesystem::path m_dir;
};

} // namespace korva::testing
