// msiexec.exe of the machine: installs and removes Windows Installer packages.
//   msiexec /i <package> [/qn | /qb] [/l*v <log>]     install; an installed product asks
//                                                    Repair (Yes) / Remove (No) / Cancel
//   msiexec /x <package | {ProductCode}> [/qn | /qb]  remove; asks first unless quiet
//   PROPERTY=value                                   a public property (upper case) for the run
// /qn shows no box at all; /qb shows errors but asks nothing (an installed product is left as
// it is). Boxes are answered by the run's control file like any other box (see BoxAnswers.h).
// Exit codes are Windows Installer's (0, 1602 cancelled, 1603 failed, 1605 not installed,
// 1618 another installation runs still after a minute,
// 1619 package not opened, 1620 not a valid package, 1639 bad command line, 3010 done, but
// files in use are replaced when Windows restarts); the host's status keeps the low byte
// (1619 -> 83), the program that waits gets the whole code (reportExitCode).
#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "tools/shared/boxanswers/BoxAnswers.h"
#include "tools/shared/msi/MsiInstall.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace korva;

constexpr const char* kTitle = "Windows Installer";
constexpr const char* kNotOpened = "This installation package could not be opened. Verify that the package "
                                   "exists and that you can access it, or contact the application vendor to "
                                   "verify that this is a valid Windows Installer package.";
constexpr const char* kInvalid =
    "This installation package could not be opened. Contact the application vendor "
    "to verify that this is a valid Windows Installer package.";
constexpr const char* kInProgress = "Another installation is already in progress. Complete that installation "
                                    "before proceeding with this install.";
constexpr const char* kFatal = "Fatal error during installation.";
constexpr const char* kNotInstalled = "This action is only valid for products that are currently installed.";
constexpr const char* kBadCommandLine =
    "Invalid command line argument. Consult the Windows Installer SDK for detailed command line help.";

enum class Action { None, Install, Remove };
enum class UiLevel { Full, Basic, None };

struct Options {
    Action action = Action::None;
    std::string target;
    UiLevel ui = UiLevel::Full;
    std::string log;
    bool verbose = false;
    bool valid = true;
    std::map<std::string, std::string> properties; // public ones of the command line
};

// A public property's name: upper-case letters, digits, '_' and '.', not starting with a digit.
bool publicProperty(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
        return false;
    for (char c : name)
        if (!(std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
              c == '_' || c == '.'))
            return false;
    return true;
}

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = cp1252FromUtf8(argv[i]);
        const std::string word = vbLCase(arg);
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                o.valid = false;
                return {};
            }
            return cp1252FromUtf8(argv[++i]);
        };
        if (word.empty() || (word[0] != '/' && word[0] != '-')) {
            const std::size_t eq = arg.find('=');
            if (eq == std::string::npos || !publicProperty(arg.substr(0, eq))) {
                o.valid = false;
                continue;
            }
            std::string value = arg.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
            o.properties[arg.substr(0, eq)] = value;
        } else if (word == "/i" || word == "/package" || word == "/x" || word == "/uninstall") {
            o.action = word == "/i" || word == "/package" ? Action::Install : Action::Remove;
            o.target = next();
        } else if ((word[1] == 'i' || word[1] == 'x') && word.size() > 2 && word[2] == '{') {
            o.action = word[1] == 'i' ? Action::Install : Action::Remove; // "/X{code}" as recorded
            o.target = arg.substr(2);
        } else if (word == "/qn" || word == "/q" || word == "/quiet" || word == "/qn-") {
            o.ui = UiLevel::None;
        } else if (word == "/qb" || word == "/passive" || word == "/qb-" || word == "/qr") {
            o.ui = UiLevel::Basic;
        } else if (word[1] == 'l') {
            o.verbose = word.find('v') != std::string::npos || word.find('*') != std::string::npos;
            o.log = next();
        } else if (word != "/norestart" && word != "/promptrestart" && word != "/forcerestart") {
            o.valid = false;
        }
    }
    if (o.action == Action::None || o.target.empty())
        o.valid = false;
    if (auto level = o.properties.find("INSTALLLEVEL"); level != o.properties.end()) {
        const std::string& t = level->second;
        if (t.empty() || t.size() > 5 || t.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(t) < 1 || std::stoi(t) > 32767)
            o.valid = false;
    }
    return o;
}

class Run {
public:
    Run(Machine& machine, const Options& options, int& argc, char** argv)
        : m_machine(machine), m_options(options), m_argc(argc), m_argv(argv) {}

    ~Run() { writeLog(); }

    void log(const std::string& line) {
        if (m_options.verbose || line.rfind("Action start", 0) == 0 || line.rfind("Product:", 0) == 0 ||
            line.rfind("Error", 0) == 0)
            m_log.push_back(line);
    }

    MsgResult box(const std::string& text, MsgButtons buttons, MsgIcon icon, const std::string& title) {
        if (!m_ui) {
            m_ui = createInstallerUi(m_argc, m_argv, kTitle, runBoxRules());
        }
        return m_ui->msgBox(text, buttons, icon, title);
    }

    // An error: logged, shown unless quiet; returns its code.
    int fail(int code, const std::string& text, const std::string& title = kTitle) {
        log("Error " + std::to_string(code) + ": " + text);
        if (m_options.ui != UiLevel::None)
            box(text, MsgButtons::OK, MsgIcon::Critical, title);
        return code;
    }

    int run() {
        log("=== Logging started: " + generalDateTime(m_machine.clock().now()) + " ===");
        const msi::InstallerLock lock(m_machine);
        if (!lock.held())
            return fail(1618, kInProgress);
        try {
            msi::recoverInterruptedInstall(m_machine, [this](const std::string& l) { log(l); });
        } catch (const std::exception& e) {
            log("Error: the cut-off installation could not be undone: " + cp1252FromUtf8(e.what()));
        }
        const int code = m_options.action == Action::Install ? install() : remove();
        log("MainEngineThread is returning " + std::to_string(code));
        log("=== Logging stopped: " + generalDateTime(m_machine.clock().now()) + " ===");
        return code;
    }

private:
    // A Windows path from the command line: relative ones are in the working folder.
    std::optional<std::string> windowsPath(const std::string& arg) const {
        if (arg.size() >= 2 && arg[1] == ':')
            return arg;
        std::error_code ec;
        auto cwd = m_machine.files().windowsPath(std::filesystem::current_path(ec));
        if (!cwd)
            return std::nullopt;
        return (cwd->back() == '\\' ? *cwd : *cwd + "\\") + arg;
    }

    // The package, opened; nullopt (its failure in code) when it cannot be.
    std::optional<msi::Package> open(const std::string& arg, std::string& winPath, int& code) {
        code = 1619;
        auto path = windowsPath(arg);
        std::optional<std::filesystem::path> host;
        try {
            if (path)
                host = m_machine.files().existingHostPath(*path);
        } catch (const std::exception&) {
        }
        if (!host || !m_machine.files().fileExists(*path)) {
            log("Error: the package " + arg + " is missing");
            return std::nullopt;
        }
        std::optional<int> level;
        if (auto l = m_options.properties.find("INSTALLLEVEL"); l != m_options.properties.end())
            level = std::stoi(l->second);
        try {
            winPath = *path;
            return msi::readPackage(*host, level);
        } catch (const msi::InvalidPackage& e) {
            log("Error: " + cp1252FromUtf8(e.what()));
            code = 1620;
        } catch (const msi::PackageError& e) {
            log("Error: " + cp1252FromUtf8(e.what()));
        }
        return std::nullopt;
    }

    int execute(const msi::Package& package, const std::string& winPath, bool install) {
        const std::string product = package.property("ProductName");
        try {
            msi::Installation installation(
                m_machine, package, [this](const std::string& l) { log(l); }, m_options.properties);
            if (install)
                installation.install(winPath);
            else
                installation.remove();
            if (installation.rebootRequired()) {
                log("Files in use will be replaced when Windows restarts: a restart is required.");
                return 3010;
            }
            return 0;
        } catch (const msi::InstallError& e) {
            fail(e.code(), e.what(), product);
        } catch (const std::exception& e) {
            // What the package or the machine did not expect: undone like any failure.
            log("Error: " + cp1252FromUtf8(e.what()));
            fail(1603, kFatal, product);
        }
        log(std::string("Product: ") + product +
            (install ? " -- Installation failed." : " -- Removal failed."));
        return 1603;
    }

    // A product code names the package cached at its install; empty when it is not installed.
    std::string packageOf(const std::string& target) const {
        if (target.empty() || target[0] != '{')
            return target;
        if (!msi::productInstalled(m_machine.registry(), target))
            return {};
        return msi::cachedPackage(m_machine.registry(), target).value_or("");
    }

    // The package the command line names, opened; 0, or the failure's code when it is not there.
    int openTarget(std::optional<msi::Package>& package, std::string& winPath) {
        const std::string target = packageOf(m_options.target);
        if (target.empty())
            return fail(1605, kNotInstalled);
        int code = 0;
        package = open(target, winPath, code);
        return package ? 0 : fail(code, code == 1620 ? kInvalid : kNotOpened);
    }

    int install() {
        std::optional<msi::Package> package;
        std::string winPath;
        if (const int failed = openTarget(package, winPath))
            return failed;
        const std::string code = package->property("ProductCode");
        const std::string product = package->property("ProductName");
        if (!msi::productInstalled(m_machine.registry(), code))
            return execute(*package, winPath, true);
        log("Product: " + product + " is installed already.");
        if (m_options.ui != UiLevel::Full)
            return 0;
        switch (box(product + " is already installed on this computer.\r\n\r\nClick 'Yes' to repair it, 'No' "
                              "to remove it, or 'Cancel' to leave it as it is.",
                    MsgButtons::YesNoCancel, MsgIcon::Question, product)) {
        case MsgResult::Yes:
            return execute(*package, winPath, true);
        case MsgResult::No:
            return execute(*package, winPath, false);
        default:
            return 1602;
        }
    }

    int remove() {
        std::optional<msi::Package> package;
        std::string winPath;
        if (const int failed = openTarget(package, winPath))
            return failed;
        if (!msi::productInstalled(m_machine.registry(), package->property("ProductCode")))
            return fail(1605, kNotInstalled);
        if (m_options.ui == UiLevel::Full &&
            box("Are you sure you want to uninstall this product?", MsgButtons::YesNo, MsgIcon::Question,
                kTitle) != MsgResult::Yes)
            return 1602;
        return execute(*package, winPath, false);
    }

    void writeLog() {
        if (m_options.log.empty())
            return;
        std::string text;
        for (const std::string& line : m_log)
            text += line + "\r\n";
        try {
            if (auto path = windowsPath(m_options.log))
                m_machine.files().writeFileAtomic(*path, text);
        } catch (const std::exception& e) {
            std::cerr << "msiexec: cannot write the log " << m_options.log << ": " << e.what() << '\n';
        }
    }

    Machine& m_machine;
    const Options& m_options;
    int& m_argc;
    char** m_argv;
    std::unique_ptr<BasicUi> m_ui;
    std::vector<std::string> m_log;
};

} // namespace

static int programMain(int argc, char** argv) {
    const auto machine = Machine::openCurrentOrSay("msiexec: ");
    if (!machine)
        return 1603;
    const Options options = parse(argc, argv);
    Run run(*machine, options, argc, argv);
    return untilRunEnds([&] { return options.valid ? run.run() : run.fail(1639, kBadCommandLine); });
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
