// mysqld.exe of the machine's MySQL folder.
//   mysqld --install [NAME] [--defaults-file=F]   writes the service key (also --install-manual)
//   mysqld --remove [NAME]                        deletes it
//   mysqld [--defaults-file=F] [--console] [NAME] runs the server: the host's, on an option file
//                                                 translated from F, as this process's child
// Exit status 0 done, 1 failed. Its texts end in CR LF, as a Windows console program writes them.
#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"
#include "tools/shared/service/HostProcess.h"
#include "tools/shared/service/MySQLHost.h"
#include "tools/shared/service/Services.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <system_error>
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

std::string stamp() {
    char text[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    return text;
}

void logError(std::ostream& out, const std::vector<std::string>& lines) {
    const std::string at = stamp();
    for (const auto& line : lines)
        out << at << " 0 [ERROR] " << line << '\n';
}

// What fails before the error log is known goes where the server's early messages go.
int aborted(const std::string& message) {
    logError(std::cerr, {"mysqld: " + message, "Aborting"});
    return 1;
}

// The server's error log as the machine shows it: what the server and this program say, with
// the machine's names for the host's and Windows line ends, written line by line.
struct ErrorLog {
    int fd = 2;
    services::LineFilter shown;

    void error(const std::vector<std::string>& lines) const {
        const std::string at = stamp();
        std::string text;
        for (const auto& line : lines)
            text += shown(at + " 0 [ERROR] " + line + "\n");
        services::LineCopy copy;
        copy.to = fd;
        services::writeLines(copy, text);
    }
};

// Runs the host server with its output on a pipe that this process copies into the log, so
// that its lines read as the machine's. This process stays the service: a stop request goes
// on to the server, and it ends when the server has ended and all it said is in the log.
int serve(std::vector<std::string> args, const ErrorLog& log) {
    int output[2];
    sigset_t stops, before;
    sigemptyset(&stops);
    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT})
        sigaddset(&stops, signal);
    ::sigprocmask(SIG_BLOCK, &stops, &before);
    const int requests = ::signalfd(-1, &stops, SFD_CLOEXEC);
    if (requests < 0 || ::pipe2(output, O_CLOEXEC) != 0) {
        log.error({std::string("mysqld: ") + std::strerror(errno), "Aborting"});
        return 1;
    }
    const pid_t parent = ::getpid();
    const pid_t server = ::fork();
    if (server == 0) {
        // A server whose log and stop requests went with this process must not run on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        std::vector<char*> argv = execList(args);
        ::execv(mysqlhost::kServer, argv.data());
        const std::string message =
            std::string("mysqld: ") + mysqlhost::kServer + ": " + std::strerror(errno) + "\n";
        (void)!::write(2, message.data(), message.size());
        ::_exit(1);
    }
    ::close(output[1]);
    if (server < 0) {
        log.error({std::string("mysqld: ") + std::strerror(errno), "Aborting"});
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);
    services::LineCopy copy;
    copy.from = output[0];
    copy.to = log.fd;
    pollfd fds[2] = {{output[0], POLLIN, 0}, {requests, POLLIN, 0}};
    // Until the server and all it said are gone: a dying server's last lines are in the pipe.
    for (bool open = true; open;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        signalfd_siginfo request{};
        if ((fds[1].revents & POLLIN) && ::read(requests, &request, sizeof request) == sizeof request)
            ::kill(server, static_cast<int>(request.ssi_signo));
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR))
            open = services::copyLines(copy, log.shown);
    }
    ::close(output[0]);
    int status = 0;
    while (::waitpid(server, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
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

bool inside(const fs::path& path, const fs::path& folder) {
    const auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return f == folder.end();
}

// Adds the account to one of a file's access lists ("system.posix_acl_access" or, for a
// folder, "system.posix_acl_default", which what is made in it inherits), or widens its entry.
void grantInList(const fs::path& path, const char* list, mode_t mode, unsigned uid, std::uint16_t perm) {
    enum : std::uint16_t {
        UserObj = 0x01,
        User = 0x02,
        GroupObj = 0x04,
        Group = 0x08,
        Mask = 0x10,
        Other = 0x20
    };
    struct Entry {
        std::uint16_t tag, perm;
        std::uint32_t id;
    };
    constexpr std::uint32_t kNoId = 0xffffffff;
    std::vector<Entry> entries;
    char stored[4096];
    const ssize_t n = ::getxattr(path.c_str(), list, stored, sizeof stored);
    for (ssize_t at = 4; n >= 4 && at + 8 <= n; at += 8) {
        Entry e{};
        std::memcpy(&e, stored + at, sizeof e);
        entries.push_back(e);
    }
    if (entries.empty())
        entries = {{UserObj, static_cast<std::uint16_t>((mode >> 6) & 7), kNoId},
                   {GroupObj, static_cast<std::uint16_t>((mode >> 3) & 7), kNoId},
                   {Other, static_cast<std::uint16_t>(mode & 7), kNoId}};
    auto mine = std::find_if(entries.begin(), entries.end(),
                             [&](const Entry& e) { return e.tag == User && e.id == uid; });
    if (mine != entries.end() && (mine->perm & perm) == perm) {
        const auto mask =
            std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.tag == Mask; });
        if (mask != entries.end() && (mask->perm & perm) == perm)
            return;
    }
    if (mine != entries.end())
        mine->perm |= perm;
    else
        entries.push_back({User, perm, uid});
    std::uint16_t groupClass = 0;
    for (const auto& e : entries)
        if (e.tag == GroupObj || e.tag == User || e.tag == Group)
            groupClass |= e.perm;
    auto mask = std::find_if(entries.begin(), entries.end(), [](const Entry& e) { return e.tag == Mask; });
    if (mask != entries.end())
        mask->perm |= perm;
    else
        entries.push_back({Mask, groupClass, kNoId});
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return x.tag != y.tag ? x.tag < y.tag : x.id < y.id; });
    std::string acl(4, '\0');
    acl[0] = 2; // the format's version
    for (const auto& e : entries)
        acl.append(reinterpret_cast<const char*>(&e), sizeof e);
    if (::setxattr(path.c_str(), list, acl.data(), acl.size(), 0) != 0)
        throw std::system_error(errno, std::generic_category(),
                                "cannot let the server's account into " + path.string());
}

// Gives the machine's files the server writes to its account, and lets it into what the
// machine's programs make in those folders later (the default database's tables); links are
// changed, never followed.
void handOver(const fs::path& path, const mysqlhost::ServerAccount& account) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    if (st.st_uid != account.uid || st.st_gid != account.gid)
        if (::lchown(path.c_str(), account.uid, account.gid) != 0)
            throw std::system_error(errno, std::generic_category(),
                                    "cannot hand " + path.string() + " to the server");
    if (!S_ISDIR(st.st_mode))
        return;
    grantInList(path, "system.posix_acl_default", st.st_mode, account.uid, 7);
    for (const auto& entry : fs::directory_iterator(path))
        handOver(entry.path(), account);
}

// Lets the account look names up in folder (search only: it still cannot list it), where the
// folder's mode keeps it out.
void grantSearch(const fs::path& folder, const mysqlhost::ServerAccount& account) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0)
        return;
    const mode_t bit = account.uid == st.st_uid ? S_IXUSR : account.gid == st.st_gid ? S_IXGRP : S_IXOTH;
    if (!(st.st_mode & bit))
        grantInList(folder, "system.posix_acl_access", st.st_mode, account.uid, 1);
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
    const fs::path folder = fs::absolute(machine.folder()).lexically_normal();
    mysqlhost::ServerAccount account;
    fs::path socketFolder;
    try {
        account = mysqlhost::serverAccount(folder);
        socketFolder = mysqlhost::prepareSocketFolder(folder, account);
    } catch (const std::exception& e) {
        return aborted(e.what());
    }
    const fs::path state = services::stateFolder(folder);
    mysqlhost::ServerPlacement placement;
    placement.socket = socketFolder / "mysql.sock";
    placement.pidFile = socketFolder / (utf8FromCp1252(o.service) + ".pid");
    placement.errorLogName = computerName(machine.registry()) + ".err";
    placement.defaultDataDir = installFolder(machine) + "\\data";
    placement.filesFolder = state / (utf8FromCp1252(o.service) + ".files");

    mysqlhost::HostOptions host;
    try {
        host = mysqlhost::translateOptionFile(
            windowsFile, placement, [&](std::string_view p) { return machine.files().hostPath(p); },
            o.serverArgs);
    } catch (const mysqlhost::OptionRefused& e) {
        return aborted(e.what());
    } catch (const std::exception& e) {
        std::cerr << "mysqld: a folder of " << utf8FromCp1252(o.defaultsFile)
                  << " is not on this machine: " << e.what() << '\n';
        return 1;
    }
    const fs::path cnf = state / (utf8FromCp1252(o.service) + ".cnf");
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
    // The machine's names for the host's: its program for the server's (in full or by name),
    // the service's option file for ours, the server's pipe for the socket, the pid file in
    // the data folder.
    std::string program = machine.programPath();
    if (vbLCase(program).ends_with(".exe"))
        program.resize(program.size() - 4);
    ErrorLog log;
    log.shown = services::machineText(
        &machine.files(),
        {{mysqlhost::kServer, utf8FromCp1252(program)},
         {fs::path(mysqlhost::kServer).filename().string(), "mysqld"},
         {placement.socket.string(), "MySQL"},
         {placement.pidFile.string(), (host.dataDir / placement.pidFile.filename()).string()},
         {cnf.string(), o.defaultsFile.empty() ? "my.ini" : utf8FromCp1252(o.defaultsFile)}});
    // As on Windows, what the server says goes to its error log unless it runs on a console.
    if (!o.console) {
        log.fd = ::open(host.errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0660);
        if (log.fd < 0) {
            std::cerr << "mysqld: cannot open the error log " << host.errorLog.string() << ": "
                      << std::strerror(errno) << '\n';
            log.fd = 2;
        }
    }
    if (socketInUse(placement.socket)) {
        log.error(
            {"Can't start server : Bind on unix socket: Address already in use",
             "Do you already have another server running on socket: " + placement.socket.string() + " ?",
             "Aborting"});
        return 1;
    }
    fs::create_directory(placement.filesFolder, ec);
    ::chmod(placement.filesFolder.c_str(), 0700);
    // The server never runs as root: what it writes becomes its account's, and it gets no more.
    if (::geteuid() == 0) {
        try {
            for (const fs::path& p : host.written)
                if (inside(p, folder))
                    handOver(p, account);
            for (fs::path p : host.written)
                while (inside(p.parent_path(), folder) && p != folder) {
                    p = p.parent_path();
                    grantSearch(p, account);
                }
            for (fs::path p = state; inside(p, folder); p = p.parent_path())
                grantSearch(p, account);
        } catch (const std::exception& e) {
            log.error({std::string("mysqld: ") + e.what(), "Aborting"});
            return 1;
        }
        if (::setgroups(0, nullptr) != 0 || ::setgid(account.gid) != 0 || ::setuid(account.uid) != 0) {
            log.error({"mysqld: cannot change to the server's account", "Aborting"});
            return 1;
        }
    }
    return serve({mysqlhost::kServer, "--defaults-file=" + cnf.string()}, log);
}

} // namespace

static int programMain(int argc, char** argv) {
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

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
