// The host side of the machine's MySQL programs, without a server: the option file the host
// server gets, the socket every program of a machine agrees on, the client's arguments.
#include "tests/suite/mysql/MySQLBed.h"
#include "tests/tools/ProgramRun.h"
#include "tests/tools/ToolRun.h"
#include "tools/shared/service/MySQLHost.h"

#include "korva/platform/Text.h"
#include "suite/scripts/ScriptTexts.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sys/un.h>
#include <utility>

using namespace korva;
using namespace korva::testing;
using namespace korva::mysqlhost;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const ServerPlacement kPlacement{"/m/services/mysql/mysql.sock", "/m/services/mysql/MySQL.pid", "PC.err",
                                 "C:\\Program Files\\MySQL\\MySQL Server 5.1\\data",
                                 "/m/services/MySQL.files"};

// Drive C of a machine in /m, also its current drive.
std::filesystem::path toHost(std::string_view win) {
    std::string p(win);
    if (!p.empty() && (p[0] == '/' || p[0] == '\\'))
        p = "C:" + p;
    if (p.size() < 2 || (p[0] != 'C' && p[0] != 'c') || p[1] != ':')
        throw std::runtime_error("Path not found");
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return "/m/drives/C" + p.substr(2);
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        out.push_back(text.substr(start, at - start));
    return out;
}

std::string joinCrLf(const LineList& l) {
    std::string text;
    for (const auto& line : l)
        text += line + "\r\n";
    return text;
}

std::string suiteOptionFile(bool shortFile) {
    MySQLBed bed;
    const OptionFileInput in{"3306", kMySQLDir, "C:\\MySQL", "C:\\MySQL", "12/30/2026 3:27:40 AM"};
    return joinCrLf(*(shortFile ? getMyini_short(bed.suite, in) : getMyini(bed.suite, in, 2048)));
}

TEST(HostOptionFile, SuiteFileGetsHostPathsOwnPlacementAndLooseRetiredOptions) {
    const HostOptions host = translateOptionFile(suiteOptionFile(false), kPlacement, toHost);
    const auto l = lines(host.text);
    auto has = [&](const std::string& line) { return std::find(l.begin(), l.end(), line) != l.end(); };
    for (const char* expected :
         {"[mysqld]", "datadir=\"/m/drives/C/MySQL/data\"", "tmpdir=\"/m/drives/C/MySQL/temp\"",
          "basedir=/usr", "socket=\"/m/services/mysql/mysql.sock\"",
          "pid-file=\"/m/services/mysql/MySQL.pid\"", "secure-file-priv=\"/m/services/MySQL.files\"",
          "skip-symbolic-links", "skip-networking", "skip-innodb", "loose-default-character-set=latin1",
          "loose-engine_condition_pushdown=1", "loose-innodb_additional_mem_pool_size=1M",
          "key_buffer_size=410M", "connect_timeout=28800",
          "sql-mode=\"STRICT_TRANS_TABLES,NO_AUTO_CREATE_USER,NO_ENGINE_SUBSTITUTION\""})
        EXPECT_TRUE(has(expected)) << expected << "\n" << host.text;
    // Other programs' groups stay out; only the server's group is given.
    EXPECT_THAT(host.text, Not(HasSubstr("open-files-limit")));
    EXPECT_EQ(std::count(l.begin(), l.end(), "[mysqld]"), 1);
    EXPECT_THAT(host.text, Not(HasSubstr("C:/")));
    EXPECT_THAT(host.text, Not(HasSubstr("user=")));
    // The server writes its log to its output, which mysqld.exe copies into the file.
    EXPECT_THAT(host.text, Not(HasSubstr("log-error")));
    EXPECT_EQ(host.dataDir, "/m/drives/C/MySQL/data");
    EXPECT_EQ(host.errorLog, "/m/drives/C/MySQL/data/PC.err");
}

TEST(HostOptionFile, PlacementAndDefaultsWinOverWhatTheFileCannotMean) {
    struct Case {
        const char* file;
        const char* present;
        const char* absent;
    };
    const Case cases[] = {
        {"[mysqld]\nsocket=C:/tmp/mysql.sock\nport=3307\n", "socket=\"/m/services/mysql/mysql.sock\"",
         "C:/tmp"},
        {"[mysqld]\nbind-address=0.0.0.0\nenable-named-pipe\n", "skip-networking", "0.0.0.0"},
        {"[mysqld]\npid-file=x.pid\nbasedir=C:/mysql/\n", "pid-file=\"/m/services/mysql/MySQL.pid\"",
         "x.pid"},
        {"[mysqld]\nport=3306\n", "datadir=\"/m/drives/C/Program Files/MySQL/MySQL Server 5.1/data\"", "C:"},
        {"!include C:/other.ini\n[client]\nuser=x\n[server]\nmax_connections=5\n", "max_connections=5",
         "include"},
        {"[mysqld]\r\ndefault-storage-engine=InnoDB\r\n", "default-storage-engine=InnoDB", "\r"},
        {"[mysqld]\nloose-engine_condition_pushdown=1\n", "\nloose-engine_condition_pushdown=1\n",
         "loose-loose"},
    };
    for (const auto& c : cases) {
        const std::string text = translateOptionFile(c.file, kPlacement, toHost).text;
        EXPECT_THAT(text, HasSubstr(c.present)) << c.file;
        EXPECT_THAT(text, Not(HasSubstr(c.absent))) << c.file;
    }
    // The error log: the file's, relative ones in the data folder, or the computer's name.
    for (const auto& [file, log] : std::vector<std::pair<std::string, std::string>>{
             {"[mysqld]\nlog-error=server.log\n",
              "/m/drives/C/Program Files/MySQL/MySQL Server 5.1/data/server.log"},
             {"[mysqld]\nlog-error=\"C:/logs/mysql.err\"\n", "/m/drives/C/logs/mysql.err"},
             {"[mysqld]\nport=3306\n", "/m/drives/C/Program Files/MySQL/MySQL Server 5.1/data/PC.err"}})
        EXPECT_EQ(translateOptionFile(file, kPlacement, toHost).errorLog, log) << file;
    // The server the files were written for stored MyISAM tables by default; a file that
    // switches InnoDB off without naming an engine still gives a server that starts.
    const std::string shortFile = translateOptionFile(suiteOptionFile(true), kPlacement, toHost).text;
    EXPECT_THAT(shortFile, HasSubstr("default-storage-engine=MyISAM"));
}

// Every path the server is given, from the file or from the service's command line, and under
// any start of its name the server takes, lies in the machine; what cannot is refused.
TEST(HostOptionFile, PathsFromFileAndCommandLineStayInTheMachine) {
    struct Case {
        const char* file;
        std::vector<std::string> commandLine;
        const char* present; // nullptr: refused
        const char* absent;
    };
    const Case cases[] = {
        {"",
         {"--general-log=1", "--general-log-file=/etc/x.log"},
         "general-log-file=\"/m/drives/C/etc/x.log\"",
         "=/etc"},
        {"[mysqld]\nlog_slow_query_file=/etc/slow.log\n", {}, "=\"/m/drives/C/etc/slow.log\"", "=/etc"},
        {"[mysqld]\ngeneral-log-fi=C:/g.log\n", {}, "general-log-fi=\"/m/drives/C/g.log\"", "=C:"},
        {"", {"--datadir=/var/lib/mysql"}, "datadir=\"/m/drives/C/var/lib/mysql\"", "=/var"},
        {"[mysqld]\ndatad=/var/lib/mysql\n", {}, "datad=\"/m/drives/C/var/lib/mysql\"", "=/var"},
        {"",
         {"--socket=/run/mysqld/mysqld.sock", "--sock=/run/mysqld/mysqld.sock"},
         "mysql/mysql.sock",
         "/run"},
        {"[mysqld]\nplugin-d=/tmp\nsymbolic-links=1\n", {}, "skip-symbolic-links", "/tmp"},
        {"[mysqld]\nsecure_file_priv=\n",
         {},
         "secure-file-priv=\"/m/services/MySQL.files\"",
         "secure_file_priv="},
        {"[mysqld]\ngeneral_log_file=pc.log\n", {}, "general_log_file=\"pc.log\"", "C:"},
        {"[mysqld]\ngeneral_log_file=../../../../etc/x\n", {}, nullptr, ""},
        {"[mysqld]\nlog-error=..\\..\\x.err\n", {}, nullptr, ""},
        {"[mysqld]\ninnodb_data_file_path=/etc/ibdata:10M\n", {}, nullptr, ""},
        {"[mysqld]\nwsrep_notify_cmd=/bin/sh\n", {}, nullptr, ""},
        {"", {"--defaults-extra-file=/etc/mysql/my.cnf"}, nullptr, ""},
        {"", {"-h/var/lib/mysql"}, nullptr, ""},
    };
    for (const auto& c : cases) {
        if (!c.present) {
            EXPECT_THROW(translateOptionFile(c.file, kPlacement, toHost, c.commandLine), OptionRefused)
                << c.file;
            continue;
        }
        const std::string text = translateOptionFile(c.file, kPlacement, toHost, c.commandLine).text;
        EXPECT_THAT(text, HasSubstr(c.present)) << c.file;
        EXPECT_THAT(text, Not(HasSubstr(c.absent))) << c.file;
    }
}

TEST(HostOptionFile, FolderOffTheMachineIsAnError) {
    EXPECT_THROW(translateOptionFile("[mysqld]\ndatadir=\"Q:/data/\"\n", kPlacement, toHost), std::exception);
}

// Whether the host server takes these options (it checks them, then only prints its help).
int hostServerTakes(const std::string& options) {
    const std::string cmd = "/usr/sbin/mariadbd " + options + " --verbose --help > /dev/null 2>&1";
    return std::system(cmd.c_str());
}

// The host server takes every option of the files the suite writes once translated, and
// refuses each retired one given as it is: a newer server dropping an option shows here first.
TEST(HostOptionFile, HostServerTakesTranslatedSuiteFilesAndRefusesRetiredOptions) {
    const auto file =
        std::filesystem::temp_directory_path() / ("korva-host-" + std::to_string(::getpid()) + ".cnf");
    ServerPlacement placement = kPlacement;
    placement.filesFolder = std::filesystem::temp_directory_path(); // the server wants it to exist
    for (bool shortFile : {false, true}) {
        std::ofstream(file) << translateOptionFile(suiteOptionFile(shortFile), placement, toHost).text;
        EXPECT_EQ(hostServerTakes("--defaults-file=" + file.string()), 0) << (shortFile ? "short" : "full");
    }
    std::filesystem::remove(file);
    for (const auto& name : retiredServerOptions())
        EXPECT_NE(hostServerTakes("--no-defaults --" + name + "=1"), 0) << name;
}

TEST(MachineSocket, UsualPlaceOrAShortOneThatFits) {
    EXPECT_EQ(socketPath("/work/m1"), "/work/m1/services/mysql/mysql.sock");
    EXPECT_EQ(socketPath("/work/./m1/"), "/work/m1/services/mysql/mysql.sock");
}

// A machine too deep for its socket gets a private folder in /tmp whose name nobody can
// foresee; one that others may enter or that another user made is never taken, by the server
// nor by the clients.
TEST(MachineSocket, DeepMachineGetsAPrivateFolderOthersCannotSquat) {
    const auto deep = std::filesystem::temp_directory_path() / ("korva-deep-" + std::to_string(::getpid())) /
                      std::string(100, 'd');
    std::filesystem::create_directories(deep);
    const ServerAccount me{::geteuid(), ::getegid()};
    const auto folder = prepareSocketFolder(deep, me);
    EXPECT_TRUE(startsWith(folder.string(), "/tmp/korva-mysql-")) << folder;
    EXPECT_EQ(socketPath(deep), folder / "mysql.sock");
    EXPECT_LT(socketPath(deep).native().size(), sizeof(sockaddr_un{}.sun_path));
    EXPECT_EQ(untrustedSocketFolder(folder, me), "");
    EXPECT_EQ(prepareSocketFolder(deep, me), folder) << "the machine's own folder is taken again";

    std::filesystem::permissions(folder, std::filesystem::perms::others_all,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(untrustedSocketFolder(folder, me), "other users may enter it");
    const auto fresh = prepareSocketFolder(deep, me);
    EXPECT_NE(fresh, folder);
    EXPECT_EQ(socketPath(deep), fresh / "mysql.sock");
    std::filesystem::remove_all(folder);

    // Another host user's folder, made private and named in the machine's record: neither the
    // server nor a client takes it.
    if (canRunAsOtherUser()) {
        const std::string squat = "/tmp/korva-mysql-squat" + std::to_string(::getpid());
        ASSERT_EQ(runProgram("/bin/mkdir", {"-m", "700", squat}, "/dev/null", true).status, 0);
        std::ofstream(deep / "services/mysql.folder") << squat << "\n";
        EXPECT_EQ(untrustedSocketFolder(squat, {65432, 65432}), "it belongs to another user");
        const auto taken = prepareSocketFolder(deep, me);
        EXPECT_NE(taken, squat);
        EXPECT_EQ(socketPath(deep), taken / "mysql.sock");
        std::filesystem::remove_all(squat);
        std::filesystem::remove_all(taken);
    } else {
        std::cout << "left out: another host user's folder (only root can make one as that user)\n";
    }
    std::filesystem::remove_all(fresh);
    std::filesystem::remove_all(deep.parent_path());
}

TEST(ClientArguments, WindowsDefaultUserUnlessOneIsGiven) {
    const std::string sock = "--socket=/m/s.sock";
    struct Case {
        std::vector<std::string> args;
        bool defaultUser;
    };
    const Case cases[] = {
        {{"-e", "show databases;"}, true},
        {{"-u", "root", "mysql"}, false},
        {{"-uroot"}, false},
        {{"--user=admin", "-e", "select 1"}, false},
        {{"--user", "admin"}, false},
        {{"-e", "-u"}, true}, // a statement, not the option
        {{"variables"}, true},
    };
    for (const auto& c : cases) {
        std::vector<std::string> expected{"--no-defaults", sock};
        if (c.defaultUser)
            expected.push_back("--user=ODBC");
        expected.insert(expected.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(clientArguments("/m/s.sock", c.args), expected) << c.args.front();
    }
}

// Without a server the clients say so as the machine's programs: no host program, socket or
// folder in what the user reads.
TEST(ClientFace, SpeaksOfTheMachineNotTheHost) {
    auto m = MachineBuilder().win7x64().dir("C:\\MySQL\\bin").build();
    auto& files = m->machine().files();
    for (const char* tool : {"mysql", "mysqladmin"})
        std::filesystem::copy_file(std::filesystem::path(KORVA_BIN_DIR) / tool,
                                   files.hostPath(std::string("C:\\MySQL\\bin\\") + tool + ".exe"));
    const std::string socket = socketPath(m->folder()).string();
    const std::pair<const char*, std::vector<std::string>> runs[] = {{"mysqladmin", {"version"}},
                                                                     {"mysql", {"-e", "select @@datadir"}}};
    for (const auto& [tool, args] : runs) {
        const auto r = runTool(files.hostPath(std::string("C:\\MySQL\\bin\\") + tool + ".exe"), args,
                               files.hostPath("C:\\MySQL"), {{"KORVA_MACHINE", m->folder().string()}});
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_THAT(r.output, HasSubstr("'MySQL'")) << tool; // the socket, as the server's pipe
        for (const std::string& host : {std::string(kClient), socket, m->folder().string()})
            EXPECT_THAT(r.output, Not(HasSubstr(host))) << tool;
    }
}

} // namespace
