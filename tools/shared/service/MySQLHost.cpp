#include "tools/shared/service/MySQLHost.h"

#include "korva/platform/Machine.h"
#include "korva/platform/ServiceRecord.h"
#include "korva/platform/Text.h"
#include "tools/shared/service/HostProcess.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace korva::mysqlhost {

ServerAccount serverAccount(const fs::path& machineFolder) {
    if (::geteuid() != 0)
        return {::geteuid(), ::getegid()};
    struct stat st {};
    if (::stat(machineFolder.c_str(), &st) == 0 && st.st_uid != 0) {
        const passwd* owner = ::getpwuid(st.st_uid);
        return {st.st_uid, owner ? owner->pw_gid : st.st_gid};
    }
    const passwd* account = ::getpwnam(kServerAccountName);
    if (!account || account->pw_uid == 0)
        throw std::runtime_error(std::string("no unprivileged account '") + kServerAccountName +
                                 "' to run the server as");
    return {account->pw_uid, account->pw_gid};
}

namespace {

constexpr const char* kSocketName = "mysql.sock";

fs::path usualSocketFolder(const fs::path& machineFolder) {
    return fs::absolute(machineFolder).lexically_normal() / "services" / "mysql";
}

bool fitsSocketAddress(const fs::path& folder) {
    return (folder / kSocketName).native().size() < sizeof(sockaddr_un{}.sun_path);
}

fs::path folderRecord(const fs::path& machineFolder) {
    return usualSocketFolder(machineFolder).parent_path() / "mysql.folder";
}

} // namespace

fs::path socketFolder(const fs::path& machineFolder) {
    const fs::path usual = usualSocketFolder(machineFolder);
    if (fitsSocketAddress(usual))
        return usual;
    std::ifstream in(folderRecord(machineFolder));
    std::string recorded;
    std::getline(in, recorded);
    return recorded.empty() ? usual : fs::path(recorded);
}

fs::path socketPath(const fs::path& machineFolder) {
    return socketFolder(machineFolder) / kSocketName;
}

std::string untrustedSocketFolder(const fs::path& folder, const ServerAccount& account) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0)
        return std::string(std::strerror(errno));
    if (!S_ISDIR(st.st_mode))
        return "not a folder";
    if ((st.st_mode & 077) != 0)
        return "other users may enter it";
    if (st.st_uid != account.uid && st.st_uid != ::geteuid() && st.st_uid != 0)
        return "it belongs to another user";
    return {};
}

fs::path prepareSocketFolder(const fs::path& machineFolder, const ServerAccount& account) {
    auto fail = [](const fs::path& f, const std::string& why) {
        return std::runtime_error("the socket folder " + f.string() + " cannot be used: " + why);
    };
    auto own = [&](const fs::path& f) {
        if (::lchown(f.c_str(), account.uid, account.gid) != 0 && ::geteuid() == 0)
            throw fail(f, std::strerror(errno));
        if (::chmod(f.c_str(), 0700) != 0)
            throw fail(f, std::strerror(errno));
    };
    const fs::path usual = usualSocketFolder(machineFolder);
    fs::create_directories(usual.parent_path());
    if (fitsSocketAddress(usual)) {
        // Inside the machine: ours to make right, unless something else took its name.
        if (::mkdir(usual.c_str(), 0700) != 0 && errno != EEXIST)
            throw fail(usual, std::strerror(errno));
        struct stat st {};
        if (::lstat(usual.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            throw fail(usual, "not a folder");
        own(usual);
        return usual;
    }
    // In /tmp a folder of that name may be anyone's: only the one made here, and still the
    // account's alone, is taken again; otherwise a fresh one whose name nobody could foresee.
    const fs::path recorded = socketFolder(machineFolder);
    if (recorded != usual && recorded.parent_path() == "/tmp" &&
        recorded.filename().string().starts_with("korva-mysql-")) {
        struct stat st {};
        if (untrustedSocketFolder(recorded, account).empty() && ::lstat(recorded.c_str(), &st) == 0 &&
            st.st_uid == account.uid)
            return recorded;
    }
    std::string name = "/tmp/korva-mysql-XXXXXX";
    if (!::mkdtemp(name.data()))
        throw fail(name, std::strerror(errno));
    own(name);
    const fs::path record = folderRecord(machineFolder);
    const fs::path temp = record.string() + ".new";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << name << '\n';
        if (!out.flush())
            throw fail(record, std::strerror(errno));
    }
    fs::rename(temp, record);
    return name;
}

void releaseSocketFolder(const fs::path& machineFolder) {
    releaseServiceFolders(fs::absolute(machineFolder).lexically_normal());
}

const std::vector<std::string>& retiredServerOptions() {
    // Measured on the host server: it refuses these, and runs with the rest.
    static const std::vector<std::string> names{"default_character_set", "engine_condition_pushdown",
                                                "innodb_additional_mem_pool_size"};
    return names;
}

namespace {

std::string trimBlanks(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t");
    return std::string(s.substr(first, last - first + 1));
}

std::string normalised(std::string_view name) {
    std::string n = vbLCase(name);
    for (char& c : n)
        if (c == '-')
            c = '_';
    return n;
}

// The option's name without the prefixes the server accepts on any option.
std::string baseName(const std::string& name) {
    for (const char* prefix : {"loose_", "skip_", "enable_", "disable_", "maximum_"})
        if (startsWith(name, prefix))
            return name.substr(std::string_view(prefix).size());
    return name;
}

std::string unquoted(std::string value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

std::string quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

bool isAbsoluteWindowsPath(std::string_view p) {
    return (p.size() >= 2 && p[1] == ':') || startsWith(p, "\\") || startsWith(p, "/");
}

// The host server takes any unambiguous start of an option's name ("datad" for datadir), so a
// name counts as an option it may stand for.
bool standsFor(const std::string& name, std::string_view option) {
    return name == option || (name.size() >= 3 && option.starts_with(name));
}

bool standsForAny(const std::string& name, std::initializer_list<std::string_view> options) {
    return std::any_of(options.begin(), options.end(),
                       [&](std::string_view o) { return standsFor(name, o); });
}

// Options the host server must take from us, or from its own installation.
bool placedByUs(const std::string& base) {
    return standsForAny(base,
                        {"socket", "pid_file", "bind_address", "networking", "user", "basedir",
                         "character_sets_dir", "lc_messages_dir", "language", "plugin_dir", "named_pipe",
                         "shared_memory", "shared_memory_base_name", "console", "symbolic_links"});
}

// Options that run a host program or load a host library, or read more option files.
bool refused(const std::string& base) {
    return standsForAny(base,
                        {"wsrep_provider", "wsrep_notify_cmd", "wsrep_sst_method", "defaults_file",
                         "defaults_extra_file", "defaults_group_suffix", "no_defaults", "log_basename"});
}

// Folders the server is given; relative ones are the machine's, as on Windows.
bool isFolderOption(const std::string& base) {
    return standsForAny(base,
                        {"datadir", "tmpdir", "innodb_data_home_dir", "innodb_log_group_home_dir",
                         "innodb_undo_directory", "innodb_tmpdir", "aria_log_dir_path", "slave_load_tmpdir",
                         "secure_file_priv", "ssl_capath", "ssl_crlpath", "wsrep_data_home_dir"});
}

// Files the server is given; relative ones lie in the data folder, as the server takes them.
bool isFileOption(const std::string& base) {
    return standsForAny(base, {"general_log_file",
                               "slow_query_log_file",
                               "log_slow_query_file",
                               "log_bin",
                               "log_bin_index",
                               "relay_log",
                               "relay_log_index",
                               "relay_log_info_file",
                               "master_info_file",
                               "log_ddl_recovery",
                               "log_isam",
                               "log_tc",
                               "innodb_buffer_pool_filename",
                               "init_file",
                               "ssl_ca",
                               "ssl_cert",
                               "ssl_key",
                               "ssl_crl",
                               "des_key_file",
                               "ft_stopword_file",
                               "wsrep_status_file"});
}

bool readOnly(const std::string& base) {
    return standsForAny(base, {"init_file", "ssl_ca", "ssl_cert", "ssl_key", "ssl_crl", "des_key_file",
                               "ft_stopword_file", "ssl_capath", "ssl_crlpath"});
}

// InnoDB's data file lists ("ibdata1:10M:autoextend;...") name files in its home folder.
bool isFileListOption(const std::string& base) {
    return standsForAny(base, {"innodb_data_file_path", "innodb_temp_data_file_path"});
}

bool climbs(std::string_view relative) {
    for (const auto& part : fs::path(std::string(relative)).lexically_normal())
        if (part == "..")
            return true;
    return relative.find("..\\") != std::string_view::npos || relative.ends_with("..");
}

fs::path mapFolder(std::string value, const PathMapper& toHost) {
    value = unquoted(trimBlanks(value));
    while (value.size() > 3 && (value.back() == '/' || value.back() == '\\'))
        value.pop_back();
    return toHost(value);
}

struct Option {
    std::string name; // as given, code page 1252
    std::string value;
    bool hasValue = false;
};

std::optional<Option> optionLine(const std::string& line) {
    const auto eq = line.find('=');
    Option o{trimBlanks(line.substr(0, eq)),
             eq == std::string::npos ? std::string() : trimBlanks(line.substr(eq + 1)),
             eq != std::string::npos};
    if (o.name.empty())
        return std::nullopt;
    return o;
}

} // namespace

HostOptions translateOptionFile(std::string_view windowsFile, const ServerPlacement& placement,
                                const PathMapper& toHost, const std::vector<std::string>& commandLine) {
    std::vector<Option> options;
    bool inServerGroup = false;
    std::size_t start = 0;
    while (start < windowsFile.size()) {
        std::size_t end = windowsFile.find('\n', start);
        if (end == std::string_view::npos)
            end = windowsFile.size();
        std::string line = trimBlanks(windowsFile.substr(start, end - start));
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line = trimBlanks(line.substr(0, line.size() - 1));
        if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '!')
            continue; // comments; includes would read files of the host
        if (line[0] == '[') {
            const std::string group = normalised(trimBlanks(line.substr(1, line.find(']') - 1)));
            inServerGroup = group == "mysqld" || group == "server" || group == "mysqld_5.1";
            continue;
        }
        if (inServerGroup)
            if (auto o = optionLine(line))
                options.push_back(*o);
    }
    // The command line comes last, so that it wins as it does on the server's own.
    for (const auto& arg : commandLine) {
        const std::string a = cp1252FromUtf8(arg);
        auto o = a.size() > 2 && startsWith(a, "--") ? optionLine(a.substr(2)) : std::nullopt;
        if (!o)
            throw OptionRefused("unknown option '" + arg + "'");
        options.push_back(*o);
    }

    HostOptions host;
    std::vector<std::string> lines;
    std::optional<std::string> errorLog; // as the file names it
    bool filesFolderNamed = false;
    for (const Option& o : options) {
        const std::string base = baseName(normalised(o.name));
        if (refused(base))
            throw OptionRefused("option '" + utf8FromCp1252(o.name) +
                                "' is not allowed for the machine's server");
        if (standsFor(base, "log_error")) {
            errorLog = unquoted(o.value);
            continue;
        }
        if (placedByUs(base))
            continue;
        std::string out = utf8FromCp1252(o.name);
        for (const auto& retired : retiredServerOptions())
            if (base == retired && !startsWith(normalised(o.name), "loose_"))
                out = "loose-" + out;
        const std::string value = unquoted(o.value);
        if (isFolderOption(base) && standsFor(base, "secure_file_priv")) {
            if (value.empty())
                continue; // no limit at all: the machine's folder stays
            filesFolderNamed = true;
            if (vbUCase(value) == "NULL") {
                lines.push_back(out + "=NULL");
                continue;
            }
        }
        if (isFolderOption(base) && o.hasValue && !value.empty()) {
            const fs::path folder = mapFolder(value, toHost);
            if (standsFor(base, "datadir"))
                host.dataDir = folder;
            else if (!readOnly(base))
                host.written.push_back(folder);
            lines.push_back(out + "=" + quoted(folder));
        } else if (isFileOption(base) && o.hasValue && !value.empty()) {
            if (isAbsoluteWindowsPath(value)) {
                const fs::path file = toHost(value);
                if (!readOnly(base))
                    host.written.push_back(file);
                lines.push_back(out + "=" + quoted(file));
            } else {
                if (climbs(value))
                    throw OptionRefused("option '" + utf8FromCp1252(o.name) +
                                        "' names a file outside the data folder");
                lines.push_back(out + "=" + quoted(fs::path(utf8FromCp1252(value))));
            }
        } else if (isFileListOption(base) &&
                   (value.find('/') != std::string::npos || value.find('\\') != std::string::npos)) {
            throw OptionRefused("option '" + utf8FromCp1252(o.name) +
                                "' names files outside InnoDB's folder");
        } else {
            lines.push_back(o.hasValue ? out + "=" + utf8FromCp1252(o.value) : out);
        }
    }
    if (host.dataDir.empty()) {
        host.dataDir = toHost(placement.defaultDataDir);
        lines.push_back("datadir=" + quoted(host.dataDir));
    }
    if (errorLog && !errorLog->empty()) {
        if (isAbsoluteWindowsPath(*errorLog))
            host.errorLog = toHost(*errorLog);
        else if (climbs(*errorLog))
            throw OptionRefused("option 'log-error' names a file outside the data folder");
        else
            host.errorLog = host.dataDir / utf8FromCp1252(*errorLog);
    } else {
        host.errorLog = host.dataDir / placement.errorLogName;
    }
    if (!filesFolderNamed && !placement.filesFolder.empty()) {
        lines.push_back("secure-file-priv=" + quoted(placement.filesFolder));
        host.written.push_back(placement.filesFolder);
    }
    host.written.insert(host.written.begin(), {host.dataDir, host.errorLog});

    // First the defaults of the server the file was written for, which the file may override.
    host.text = "# The service's option file for the host server; the service's own file is unchanged.\n"
                "[mysqld]\n"
                "default-storage-engine=MyISAM\n"
                "character-set-server=latin1\n"
                "collation-server=latin1_swedish_ci\n";
    for (const auto& l : lines)
        host.text += l + "\n";
    // No table of the machine lies outside its data folder (DATA DIRECTORY).
    host.text += "basedir=/usr\n"
                 "socket=" +
                 quoted(placement.socket) + "\npid-file=" + quoted(placement.pidFile) +
                 "\nskip-networking\nskip-symbolic-links\n";
    return host;
}

std::vector<std::string> clientArguments(const fs::path& socket, const std::vector<std::string>& args) {
    bool userGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--")
            break;
        if (a == "-u" || a == "--user" || startsWith(a, "--user=") || (startsWith(a, "-u") && a.size() > 2)) {
            userGiven = true;
            break;
        }
        for (const char* withValue :
             {"-e", "-D", "-h", "-P", "-S", "--execute", "--database", "--host", "--port", "--socket"})
            if (a == withValue) {
                ++i;
                break;
            }
    }
    std::vector<std::string> out{"--no-defaults", "--socket=" + socket.string()};
    if (!userGiven)
        out.push_back(std::string("--user=") + kDefaultUser);
    out.insert(out.end(), args.begin(), args.end());
    return out;
}

} // namespace korva::mysqlhost

namespace korva::mysqlhost {

int clientMain(const char* hostProgram, const char* name, int argc, char** argv) {
    fs::path machineFolder;
    try {
        machineFolder = Machine::locate();
    } catch (const std::exception& e) {
        std::cerr << name << ": " << e.what() << '\n';
        return 2;
    }
    const fs::path socket = socketPath(machineFolder);
    ServerAccount account;
    try {
        account = serverAccount(machineFolder);
    } catch (const std::exception&) {
    }
    // A socket in a folder others could have made or entered may be anyone's server.
    if (const std::string why = untrustedSocketFolder(socket.parent_path(), account); !why.empty()) {
        const bool missing = !fs::exists(fs::symlink_status(socket.parent_path()));
        // Named as the server's pipe, as the client's other messages name it.
        std::cerr << "ERROR 2002 (HY000): Can't connect to local server through socket 'MySQL' ("
                  << (missing ? 2 : 13) << ")\r\n";
        return 1;
    }
    const auto args = clientArguments(socket, std::vector<std::string>(argv + 1, argv + argc));
    if (::isatty(1)) {
        std::vector<char*> v{const_cast<char*>(hostProgram)};
        for (const auto& a : args)
            v.push_back(const_cast<char*>(a.c_str()));
        v.push_back(nullptr);
        ::execv(hostProgram, v.data());
        std::cerr << name << ": " << hostProgram << ": " << std::strerror(errno) << '\n';
        return 127;
    }
    // What the client says reads as on Windows: its own name, the server's pipe for the socket,
    // the machine's paths.
    std::unique_ptr<Machine> machine;
    try {
        machine = Machine::open(machineFolder);
    } catch (const std::exception&) {
    }
    return services::runWithCrLf(
        hostProgram, args,
        services::machineText(machine ? &machine->files() : nullptr,
                              {{kAdmin, "mysqladmin"}, {kClient, "mysql"}, {socket.string(), "MySQL"}}));
}

} // namespace korva::mysqlhost
