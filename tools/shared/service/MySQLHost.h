#pragma once
// The machine's MySQL server behind the Windows programs: Debian's server and clients, one
// socket per machine, an option file for the host translated from the service's.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::mysqlhost {

inline constexpr const char* kServer = "/usr/sbin/mariadbd";
inline constexpr const char* kClient = "/usr/bin/mariadb";
inline constexpr const char* kAdmin = "/usr/bin/mariadb-admin";
// The user the Windows clients log in as when none is given.
inline constexpr const char* kDefaultUser = "ODBC";

// <machine>/services/mysql.sock, or, when that is longer than a socket address holds, a short
// name in /tmp derived from the machine's folder, so every program of the machine agrees on it.
std::filesystem::path socketPath(const std::filesystem::path& machineFolder);

// What the host server must be told besides the service's own options.
struct ServerPlacement {
    std::filesystem::path socket;
    std::filesystem::path pidFile;
    std::string errorLogName;   // file name inside the data folder
    std::string defaultDataDir; // Windows path used when the file names none
    bool runAsRoot = false;     // the server refuses root unless told so
};

struct HostOptions {
    std::string text;              // the host option file
    std::filesystem::path dataDir; // host path of the data folder
    std::filesystem::path errorLog;
};

// Maps a Windows path of the machine to a host path; throws when it names no ready drive.
using PathMapper = std::function<std::filesystem::path(std::string_view windowsPath)>;

// The host option file for a Windows option file (code page 1252, CR LF or LF): the server's
// groups only, paths mapped, the placement's socket, pid file and error log, no TCP listener,
// and options the host server no longer knows passed as loose- so that it starts.
HostOptions translateOptionFile(std::string_view windowsFile, const ServerPlacement& placement,
                                const PathMapper& toHost);

// Options in the server's groups that the host server no longer knows, by normalised name.
const std::vector<std::string>& retiredServerOptions();

// The client's arguments on the host: no option files, the machine's socket, the Windows
// default user unless one is given, then the caller's arguments.
std::vector<std::string> clientArguments(const std::filesystem::path& socket,
                                         const std::vector<std::string>& args);

} // namespace korva::mysqlhost

namespace korva::mysqlhost {

// main() of mysql.exe and mysqladmin.exe: the host client on the machine's server. A console
// gets the client itself; redirected output gets CR LF line ends.
int clientMain(const char* hostProgram, const char* name, int argc, char** argv);

} // namespace korva::mysqlhost
