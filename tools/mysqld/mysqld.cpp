// mysqld.exe of the machine's MySQL folder.
//   mysqld --install [NAME] [--defaults-file=F]   writes the service key (also --install-manual)
//   mysqld --remove [NAME]                        deletes it
//   mysqld [--defaults-file=F] [--console] [NAME] runs the server: the host's, on an option file
//                                                 translated from F, in place of this process
// Exit status 0 done, 1 failed. Its texts end in CR LF, as a Windows console program writes them.
#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"
#include "tools/shared/service/MySQLHost.h"
#include "tools/shared/service/Services.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace korva;

namespace {

constexpr const char* kDefaultService = "MySQL";

struct Options {
    enum class Mode { Run, Install, InstallManual, Remove } mode = Mode::Run;
    std::string service = kDefaultService;
    std::string defaultsFile; // Windows path, code page 1252
    bool console = false;
    std::vector<std::string> serverArgs; // handed on to the host server
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--install")
            o.mode = Options::Mode::Install;
        else if (a == "--install-manual")
            o.mode = Options::Mode::InstallManual;
        else if (a == "--remove")
            o.mode = Options::Mode::Remove;
        else if (startsWith(a, "--defaults-file="))
            o.defaultsFile = cp1252FromUtf8(a.substr(16));
        else if (a == "--console")
            o.console = true;
        else if (a == "--standalone")
            continue;
        else if (startsWith(a, "-"))
            o.serverArgs.push_back(a);
        else
            o.service = cp1252FromUtf8(a);
    }
    return o;
}

int install(Machine& machine, const Options& o) {
    Registry& reg = machine.registry();
    const std::string key = services::serviceKey(o.service);
    if (const auto existing = services::findService(reg, o.service)) {
        std::cout << "The service already exists!\r\n"
                  << "The current server installed: "
                  << utf8FromCp1252(services::storedText(reg, services::serviceKey(*existing), "ImagePath"))
                  << "\r\n";
        return 1;
    }
    if (machine.programPath().empty()) {
        std::cout << "Failed to install the service: this program does not lie on the machine's drives.\r\n";
        return 1;
    }
    std::string image = "\"" + machine.programPath() + "\"";
    if (!o.defaultsFile.empty())
        image += " --defaults-file=\"" + o.defaultsFile + "\"";
    image += " " + o.service;
    reg.createKey(key, RegView::Native);
    reg.setValue(key, "Type", RegValue::dword(0x10), RegView::Native); // own process
    reg.setValue(key, "Start", RegValue::dword(o.mode == Options::Mode::Install ? 2 : 3), RegView::Native);
    reg.setValue(key, "ErrorControl", RegValue::dword(1), RegView::Native);
    reg.setValue(key, "ImagePath", RegValue::text(image, regtype::REG_EXPAND_SZ), RegView::Native);
    reg.setValue(key, "DisplayName", RegValue::text(o.service), RegView::Native);
    reg.setValue(key, "ObjectName", RegValue::text("LocalSystem"), RegView::Native);
    std::cout << "Service successfully installed.\r\n";
    return 0;
}

int remove(Machine& machine, const Options& o) {
    const auto existing = services::findService(machine.registry(), o.service);
    if (!existing) {
        std::cout << "The service doesn't exist!\r\n";
        return 1;
    }
    machine.registry().deleteKey(services::serviceKey(*existing), RegView::Native);
    std::cout << "Service successfully removed.\r\n";
    return 0;
}

std::string computerName(const Registry& reg) {
    const std::string name = services::storedText(
        reg, "SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", "ComputerName");
    return name.empty() ? "mysqld" : utf8FromCp1252(name);
}

// The MySQL folder: the parent of this program's bin folder.
std::string installFolder(const Machine& machine) {
    std::string bin = machine.programFolder();
    const auto slash = bin.find_last_of('\\');
    return slash == std::string::npos ? bin : bin.substr(0, slash);
}

void logError(const fs::path& log, const std::vector<std::string>& lines) {
    std::ofstream out(log, std::ios::app);
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    for (const auto& line : lines)
        out << stamp << " 0 [ERROR] " << line << '\n';
}

// A server that answers on the socket already runs on this machine; a socket file nobody
// answers on is what a crashed server left, and goes.
bool socketInUse(const fs::path& socket) {
    if (!fs::exists(fs::symlink_status(socket)))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strncpy(sa.sun_path, socket.c_str(), sizeof sa.sun_path - 1);
    const bool answers = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!answers) {
        std::error_code ec;
        fs::remove(socket, ec);
    }
    return answers;
}

int run(Machine& machine, const Options& o) {
    std::string windowsFile;
    if (!o.defaultsFile.empty()) {
        try {
            windowsFile = machine.files().readFile(o.defaultsFile);
        } catch (const std::exception&) {
            std::cerr << "Could not open required defaults file: " << utf8FromCp1252(o.defaultsFile) << "\r\n"
                      << "Fatal error in defaults handling. Program aborted\r\n";
            return 1;
        }
    }
    const fs::path folder = machine.folder();
    mysqlhost::ServerPlacement placement;
    placement.socket = mysqlhost::socketPath(folder);
    placement.pidFile = services::pidFile(folder, o.service);
    placement.errorLogName = computerName(machine.registry()) + ".err";
    placement.defaultDataDir = installFolder(machine) + "\\data";
    placement.runAsRoot = ::geteuid() == 0;

    mysqlhost::HostOptions host;
    try {
        host = mysqlhost::translateOptionFile(
            windowsFile, placement, [&](std::string_view p) { return machine.files().hostPath(p); });
    } catch (const std::exception& e) {
        std::cerr << "mysqld: a folder of " << utf8FromCp1252(o.defaultsFile)
                  << " is not on this machine: " << e.what() << '\n';
        return 1;
    }
    const fs::path cnf = services::stateFolder(folder) / (utf8FromCp1252(o.service) + ".cnf");
    std::error_code ec;
    fs::create_directories(cnf.parent_path(), ec);
    {
        std::ofstream out(cnf, std::ios::trunc);
        out << host.text;
        if (!out.flush()) {
            std::cerr << "mysqld: cannot write " << cnf.string() << '\n';
            return 1;
        }
    }
    if (socketInUse(placement.socket)) {
        logError(host.errorLog,
                 {"Can't start server : Bind on unix socket: Address already in use",
                  "Do you already have another server running on socket: " + placement.socket.string() + " ?",
                  "Aborting"});
        return 1;
    }
    // As on Windows, what the server says goes to its error log unless it runs on a console;
    // that holds also for what it says before it opens the log.
    if (!o.console) {
        const int log = ::open(host.errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
        if (log >= 0) {
            ::dup2(log, 1);
            ::dup2(log, 2);
        }
    }
    std::vector<std::string> args{mysqlhost::kServer, "--defaults-file=" + cnf.string()};
    args.insert(args.end(), o.serverArgs.begin(), o.serverArgs.end());
    std::vector<char*> argv = execList(args);
    ::execv(mysqlhost::kServer, argv.data());
    std::cerr << "mysqld: " << mysqlhost::kServer << ": " << std::strerror(errno) << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const Options o = parse(argc, argv);
    const auto machine = Machine::openCurrentOrSay("mysqld: ");
    if (!machine)
        return 1;
    try {
        switch (o.mode) {
        case Options::Mode::Install:
        case Options::Mode::InstallManual:
            return install(*machine, o);
        case Options::Mode::Remove:
            return remove(*machine, o);
        case Options::Mode::Run:
            return run(*machine, o);
        }
    } catch (const std::exception& e) {
        std::cerr << "mysqld: " << e.what() << '\n';
    }
    return 1;
}
