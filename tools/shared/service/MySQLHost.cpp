#include "tools/shared/service/MySQLHost.h"

#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "tools/shared/service/HostProcess.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace korva::mysqlhost {

fs::path socketPath(const fs::path& machineFolder) {
    const fs::path usual = fs::absolute(machineFolder).lexically_normal() / "services" / "mysql.sock";
    if (usual.native().size() < sizeof(sockaddr_un{}.sun_path))
        return usual;
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a of the folder
    for (char c : usual.native()) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[48];
    std::snprintf(name, sizeof name, "/tmp/korva-mysql-%016llx.sock", static_cast<unsigned long long>(hash));
    return name;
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

// Options the host server must take from us, or from its own installation.
bool placedByUs(const std::string& base) {
    for (const char* n : {"socket", "pid_file", "bind_address", "networking", "user", "basedir",
                          "character_sets_dir", "lc_messages_dir", "language", "plugin_dir", "named_pipe",
                          "shared_memory", "shared_memory_base_name", "log_error", "console"})
        if (base == n)
            return true;
    return false;
}

bool isPathOption(const std::string& base) {
    for (const char* n :
         {"datadir", "tmpdir", "innodb_data_home_dir", "innodb_log_group_home_dir", "general_log_file",
          "slow_query_log_file", "secure_file_priv", "init_file", "log_bin", "relay_log"})
        if (base == n)
            return true;
    return false;
}

fs::path mapFolder(std::string value, const PathMapper& toHost) {
    value = unquoted(trimBlanks(value));
    while (value.size() > 3 && (value.back() == '/' || value.back() == '\\'))
        value.pop_back();
    return toHost(value);
}

} // namespace

HostOptions translateOptionFile(std::string_view windowsFile, const ServerPlacement& placement,
                                const PathMapper& toHost) {
    HostOptions host;
    std::vector<std::string> lines;
    std::optional<std::string> errorLog; // as the file names it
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
        if (!inServerGroup)
            continue;
        const auto eq = line.find('=');
        const std::string name = trimBlanks(line.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : trimBlanks(line.substr(eq + 1));
        const std::string base = baseName(normalised(name));
        if (base == "log_error") {
            errorLog = unquoted(value);
            continue;
        }
        if (placedByUs(base))
            continue;
        std::string out = utf8FromCp1252(name);
        for (const auto& retired : retiredServerOptions())
            if (base == retired && !startsWith(normalised(name), "loose_"))
                out = "loose-" + out;
        if (isPathOption(base) && !value.empty()) {
            const fs::path folder = mapFolder(value, toHost);
            if (base == "datadir")
                host.dataDir = folder;
            lines.push_back(out + "=" + quoted(folder));
        } else {
            lines.push_back(eq == std::string::npos ? out : out + "=" + utf8FromCp1252(value));
        }
    }
    if (host.dataDir.empty()) {
        host.dataDir = toHost(placement.defaultDataDir);
        lines.push_back("datadir=" + quoted(host.dataDir));
    }
    if (errorLog && !errorLog->empty())
        host.errorLog =
            isAbsoluteWindowsPath(*errorLog) ? toHost(*errorLog) : host.dataDir / utf8FromCp1252(*errorLog);
    else
        host.errorLog = host.dataDir / placement.errorLogName;

    // First the defaults of the server the file was written for, which the file may override.
    host.text = "# The service's option file for the host server; the service's own file is unchanged.\n"
                "[mysqld]\n"
                "default-storage-engine=MyISAM\n"
                "character-set-server=latin1\n"
                "collation-server=latin1_swedish_ci\n";
    for (const auto& l : lines)
        host.text += l + "\n";
    host.text += "basedir=/usr\n"
                 "socket=" +
                 quoted(placement.socket) + "\npid-file=" + quoted(placement.pidFile) +
                 "\nlog-error=" + quoted(host.errorLog) + "\nskip-networking\n";
    if (placement.runAsRoot)
        host.text += "user=root\n";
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
    const auto args =
        clientArguments(socketPath(machineFolder), std::vector<std::string>(argv + 1, argv + argc));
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
    const std::string socket = socketPath(machineFolder).string();
    return services::runWithCrLf(hostProgram, args, [&](std::string line) {
        for (const auto& [from, to] : {std::pair<std::string, std::string>{kAdmin, "mysqladmin"},
                                       {kClient, "mysql"},
                                       {socket, "MySQL"}})
            for (std::size_t at; (at = line.find(from)) != std::string::npos;)
                line.replace(at, from.size(), to);
        return machine ? services::windowsText(machine->files(), line) : line;
    });
}

} // namespace korva::mysqlhost
