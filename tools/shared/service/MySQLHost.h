#pragma once
// The machine's MySQL server behind the Windows programs: Debian's server and clients, one
// socket per machine, an option file for the host translated from the service's.
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace korva::mysqlhost {

inline constexpr const char* kServer = "/usr/sbin/mariadbd";
inline constexpr const char* kClient = "/usr/bin/mariadb";
inline constexpr const char* kAdmin = "/usr/bin/mariadb-admin";
// The user the Windows clients log in as when none is given.
inline constexpr const char* kDefaultUser = "ODBC";

// The account the machine's server runs as, never root: the machine folder's owner, or, when
// root owns it, the host's account for database servers. A server started by another user
// runs as that user (it cannot change its account). Throws when root has no such account.
struct ServerAccount {
    unsigned uid = 0;
    unsigned gid = 0;
};
inline constexpr const char* kServerAccountName = "mysql";
ServerAccount serverAccount(const std::filesystem::path& machineFolder);

// The folder of the machine's server socket: <machine>/services/mysql, or, when a socket there
// would be longer than a socket address holds, the private folder in /tmp whose name the
// machine records in services/mysql.folder. Only the server's account may enter it.
std::filesystem::path socketFolder(const std::filesystem::path& machineFolder);
std::filesystem::path socketPath(const std::filesystem::path& machineFolder);

// Why the folder cannot be trusted with the machine's socket (a link, not a folder, others
// may enter it, or an owner that is neither the account nor this process nor root); empty
// when it can.
std::string untrustedSocketFolder(const std::filesystem::path& folder, const ServerAccount& account);

// Makes the socket folder, 0700 and the account's (a fresh private one in /tmp when the
// recorded one is gone or not trusted), and returns it. Throws std::runtime_error.
std::filesystem::path prepareSocketFolder(const std::filesystem::path& machineFolder,
                                          const ServerAccount& account);

// Removes a deep machine's private folder in /tmp once its server has ended.
void releaseSocketFolder(const std::filesystem::path& machineFolder);

// What the host server must be told besides the service's own options.
struct ServerPlacement {
    std::filesystem::path socket;
    std::filesystem::path pidFile;
    std::string errorLogName;          // file name inside the data folder
    std::string defaultDataDir;        // Windows path used when the file names none
    std::filesystem::path filesFolder; // secure_file_priv when the file names none
};

struct HostOptions {
    std::string text;                           // the host option file
    std::filesystem::path dataDir;              // host path of the data folder
    std::filesystem::path errorLog;             // the file the log-error option names, as the host's
    std::vector<std::filesystem::path> written; // host folders and files the server writes
};

// Maps a Windows path of the machine to a host path; throws when it names no ready drive.
using PathMapper = std::function<std::filesystem::path(std::string_view windowsPath)>;

// The host option file for a Windows option file (code page 1252, CR LF or LF) and the
// server's command-line options (--name[=value], which win over the file's): the server's
// groups only, every path mapped to the machine, the placement's socket and pid file, no TCP
// listener, and options the host server no longer knows passed as loose- so that it starts.
// The server is given no error log: it writes to its output, which its starter copies into
// errorLog as the machine shows it. Throws OptionRefused for an option the machine's server
// must not be given.
struct OptionRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};
HostOptions translateOptionFile(std::string_view windowsFile, const ServerPlacement& placement,
                                const PathMapper& toHost, const std::vector<std::string>& commandLine = {});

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
