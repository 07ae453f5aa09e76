// net.exe, mysqld.exe and the clients on a real server of one machine: the service's life,
// the texts and exit codes the scripts see, and the bad inputs that must leave nothing behind.
#include "tests/tools/ServerBed.h"

#include "korva/platform/ServiceRecord.h"
#include "tools/shared/service/Services.h"

#include <gmock/gmock.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace korva;
using namespace korva::testing;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::Not;

namespace {

const std::string kStarted = "The MySQL service was started successfully.\r\n\r\n";
const std::string kNotStarted =
    "The MySQL service could not be started.\r\n\r\nThe service did not report an "
    "error.\r\n\r\nMore help is available by typing NET HELPMSG 3534.\r\n\r\n";

std::string serviceValue(Machine& m, const char* name) {
    const auto v =
        m.registry().queryValue("SYSTEM\\CurrentControlSet\\Services\\MySQL", name, RegView::Native);
    return v ? v->data : "(none)";
}

TEST(MySQLService, InstallAndRemoveAsTheServerPrintsThem) {
    ServerBed bed(MachineBuilder().win7x64(), {.install = false});
    const std::string install = "--defaults-file=C:\\MySQL\\KORVA.ini";
    auto first = bed.mysqld({"--install", "MySQL", install});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.out, "Service successfully installed.\r\n");
    const std::string image = "\"C:\\Program Files\\MySQL\\MySQL Server 5.1\\bin\\mysqld.exe\" "
                              "--defaults-file=\"C:\\MySQL\\KORVA.ini\" MySQL";
    EXPECT_EQ(serviceValue(bed.machine(), "ImagePath"), image + std::string(1, '\0'));
    EXPECT_EQ(bed.machine().registry().queryValue("SYSTEM\\CurrentControlSet\\Services\\MySQL", "Start",
                                                  RegView::Native),
              RegValue::dword(2));
    EXPECT_EQ(serviceValue(bed.machine(), "DisplayName"), std::string("MySQL") + '\0');

    auto again = bed.mysqld({"--install", "mysql", install});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "The service already exists!\r\nThe current server installed: " + image + "\r\n");

    auto removed = bed.mysqld({"--remove", "MySQL"});
    EXPECT_EQ(removed.status, 0);
    EXPECT_EQ(removed.out, "Service successfully removed.\r\n");
    EXPECT_EQ(serviceValue(bed.machine(), "ImagePath"), "(none)");
    auto missing = bed.mysqld({"--remove", "MySQL"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "The service doesn't exist!\r\n");
    EXPECT_EQ(bed.net({"start", "MySQL"}).err,
              "The service name is invalid.\r\n\r\nMore help is available by typing "
              "NET HELPMSG 2185.\r\n\r\n");
}

TEST(MySQLService, StartsAnswersAndStops) {
    ServerBed bed;
    const std::string optionFile = bed.optionFile();
    auto start = bed.net({"start", "MySQL"});
    ASSERT_EQ(start.status, 0) << start.err << bed.errorLog();
    EXPECT_THAT(start.out, MatchesRegex("The MySQL service is starting\\.+\r\n.*"));
    EXPECT_THAT(start.out, ::testing::EndsWith(kStarted));
    EXPECT_EQ(bed.optionFile(), optionFile) << "KORVA.ini stays as the suite wrote it";
    ASSERT_TRUE(std::filesystem::exists(bed.pidFile()));

    // The anonymous local account of a fresh install, through the Windows client's user.
    auto databases = bed.mysql({"-e", "show databases;"});
    EXPECT_EQ(databases.status, 0) << databases.err;
    EXPECT_EQ(databases.out, "Database\r\ninformation_schema\r\ntest\r\n");
    auto root = bed.mysql({"-u", "root", "-e", "select current_user();"});
    EXPECT_EQ(root.out, "current_user()\r\nroot@localhost\r\n");
    auto version = bed.mysqladmin({"variables"});
    EXPECT_EQ(version.status, 0);
    EXPECT_THAT(version.out, HasSubstr("| version "));
    EXPECT_THAT(version.out, Not(HasSubstr("|\n")));
    // The server runs what KORVA.ini asks for, and no TCP listener.
    auto settings = bed.mysql({"-u", "root", "-e",
                               "select @@key_buffer_size, @@table_open_cache, @@skip_networking, "
                               "@@default_storage_engine, @@character_set_server;"});
    EXPECT_THAT(settings.out, HasSubstr("214958080\t256\t1\tMyISAM\tlatin1\r\n"));

    auto list = bed.net({"start"});
    EXPECT_EQ(list.out, "These Windows services are started:\r\n\r\n   MySQL\r\n\r\nThe command completed "
                        "successfully.\r\n\r\n");
    auto twice = bed.net({"start", "mysql"});
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.err,
              "The requested service has already been started.\r\n\r\nMore help is available by typing "
              "NET HELPMSG 2182.\r\n\r\n");

    auto stop = bed.net({"stop", "MySQL"});
    EXPECT_EQ(stop.status, 0);
    EXPECT_THAT(stop.out, MatchesRegex("The MySQL service is stopping\\.+\r\nThe MySQL service was stopped "
                                       "successfully\\.\r\n\r\n"));
    EXPECT_FALSE(std::filesystem::exists(bed.pidFile()));
    EXPECT_TRUE(machineProcesses(bed.test().folder()).empty());
    auto gone = bed.mysql({"-e", "show databases;"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_THAT(gone.err, HasSubstr("Can't connect to local server through socket"));
    auto stopAgain = bed.net({"stop", "MySQL"});
    EXPECT_EQ(stopAgain.status, 2);
    EXPECT_EQ(stopAgain.err,
              "The MySQL service is not started.\r\n\r\nMore help is available by typing NET HELPMSG "
              "3521.\r\n\r\n");
}

// The server's owner, from /proc: the "Uid:" line's effective id.
unsigned processUser(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("Uid:")) {
            std::istringstream ids(line.substr(4));
            unsigned real = 0, effective = 0;
            ids >> real >> effective;
            return effective;
        }
    return 0;
}

int serverPid(ServerBed& bed) {
    for (int pid : machineProcesses(bed.test().folder()))
        if (readHostFile("/proc/" + std::to_string(pid) + "/comm").rfind("mariadbd", 0) == 0)
            return pid;
    return -1;
}

// Another host user reaches nothing of the machine's server, even with the machine's folder
// open to all: its socket lies in a folder only the server's account may enter, the server is
// not root, and even the machine's own clients write files only into the machine's folder.
TEST(MySQLService, OtherUsersCannotReachTheServer) {
    if (!canRunAsOtherUser())
        GTEST_SKIP() << "only root can run a program as a second host user";
    ServerBed bed;
    namespace fs = std::filesystem;
    fs::permissions(bed.test().folder(), fs::perms(0755));
    ASSERT_EQ(bed.net({"start", "MySQL"}).status, 0) << bed.errorLog();
    const int server = serverPid(bed);
    ASSERT_GT(server, 0);
    EXPECT_NE(processUser(server), 0u);

    const fs::path rootOnly = fs::temp_directory_path() / ("korva-root-only-" + std::to_string(::getpid()));
    fs::create_directory(rootOnly);
    fs::permissions(rootOnly, fs::perms(0700));
    const std::string outfile = "select 'x' into outfile '" + (rootOnly / "proof.txt").string() + "'";
    const fs::path socket = bed.test().folder() / "services/mysql/mysql.sock";
    ASSERT_TRUE(fs::exists(socket));
    auto other =
        runProgram("/usr/bin/mariadb", {"--no-defaults", "-S", socket.string(), "-u", "root", "-e", outfile},
                   "/dev/null", true);
    EXPECT_EQ(other.status, 1);
    EXPECT_THAT(other.err, HasSubstr("Can't connect to local server through socket"));
    auto own = bed.mysql({"-u", "root", "-e", outfile});
    EXPECT_EQ(own.status, 1);
    EXPECT_THAT(own.err, HasSubstr("--secure-file-priv"));
    EXPECT_FALSE(fs::exists(rootOnly / "proof.txt"));
    fs::remove_all(rootOnly);
    auto allowed = bed.mysql({"-u", "root", "-N", "-e", "select @@secure_file_priv;"});
    EXPECT_EQ(allowed.out, (bed.test().folder() / "services/MySQL.files/").string() + "\r\n");
}

// Whether this process may raise a hard limit (CAP_SYS_RESOURCE, which a container may withhold
// even from root).
bool mayRaiseHardLimits() {
    std::istringstream status(readHostFile("/proc/self/status"));
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("CapEff:"))
            return (std::stoull(line.substr(7), nullptr, 16) >> 24) & 1;
    return false;
}

// A service gets the system's limits and the machine's environment, not its starter's: with
// an 8 KB file size limit and a Windows environment of the caller's, the server still writes
// larger files and sees neither. A hard limit that cannot be raised is refused at the start,
// not met by the server at its first larger write.
TEST(MySQLService, StartsWithoutItsStartersLimitsAndEnvironment) {
    for (const std::string fsize : {"--fsize=8192:", "--fsize=8192"}) {
        SCOPED_TRACE(fsize);
        ServerBed bed;
        const std::string net = bed.host(bed.machine().system().systemDirectory() + "\\net.exe").string();
        auto start = runProgram("/usr/bin/env",
                                {"STARTERS_OWN=1", "KORVA_WINDOWS_ENV=1", "KORVA_ENV_Path=C:\\elsewhere",
                                 "/usr/bin/prlimit", fsize, net, "start", "MySQL"});
        if (fsize == "--fsize=8192" && !mayRaiseHardLimits()) {
            EXPECT_EQ(start.status, 2);
            EXPECT_EQ(start.err,
                      "System error 1450 has occurred.\r\n\r\nInsufficient system resources exist to "
                      "complete the requested service.\r\n\r\n");
            EXPECT_FALSE(std::filesystem::exists(bed.pidFile()));
            EXPECT_TRUE(machineProcesses(bed.test().folder()).empty());
            continue;
        }
        ASSERT_EQ(start.status, 0) << start.err << bed.errorLog();
        const int server = serverPid(bed);
        ASSERT_GT(server, 0);
        const std::string environment = readHostFile("/proc/" + std::to_string(server) + "/environ");
        for (const char* inherited : {"STARTERS_OWN", "KORVA_WINDOWS_ENV", "KORVA_ENV_Path"})
            EXPECT_THAT(environment, Not(HasSubstr(inherited)));
        auto limitOf = [](int pid) {
            std::istringstream in(readHostFile("/proc/" + std::to_string(pid) + "/limits"));
            for (std::string line; std::getline(in, line);)
                if (line.starts_with("Max file size"))
                    return line.substr(0, 46); // the soft limit
            return std::string();
        };
        EXPECT_EQ(limitOf(server), limitOf(1));
        auto big =
            bed.mysql({"-u", "root", "-e",
                       "create table test.big (t longtext) engine=MyISAM; "
                       "insert into test.big values (repeat('x', 100000)); select length(t) from test.big;"});
        EXPECT_EQ(big.status, 0) << big.err << bed.errorLog();
        EXPECT_THAT(big.out, HasSubstr("100000"));
    }
}

// A small file system mounted over a folder, gone again with the guard.
struct SmallFileSystem {
    std::filesystem::path folder;
    bool mounted = false;
    explicit SmallFileSystem(const std::filesystem::path& f) : folder(f) {
        std::filesystem::create_directories(folder);
        mounted = std::system(
                      ("mount -t tmpfs -o size=4k tmpfs '" + folder.string() + "' 2>/dev/null").c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted)
            (void)!std::system(("umount '" + folder.string() + "'").c_str());
    }
};

// A record that cannot be written leaves no service running and no pid file, and says so as
// Windows does.
TEST(NetCommand, FullStateFolderGivesWindowsMessageAndLeavesNothing) {
    ServerBed bed;
    // A service that never reports: its record is written while it runs.
    const std::string program = "C:\\Services\\idle.exe";
    bed.machine().files().createDirectory("C:\\Services");
    std::filesystem::copy_file("/bin/sleep", bed.host(program));
    bed.machine().registry().setValue(services::serviceKey("MySQL"), "ImagePath",
                                      RegValue::text("\"" + program + "\" 30", regtype::REG_EXPAND_SZ),
                                      RegView::Native);
    const SmallFileSystem full(bed.test().folder() / "services");
    if (!full.mounted)
        GTEST_SKIP() << "this host cannot mount a small file system for the machine's service folder";
    { std::ofstream(full.folder / "filler") << std::string(4096, 'x'); }
    auto start = bed.net({"start", "MySQL"});
    EXPECT_EQ(start.status, 2);
    EXPECT_EQ(start.err,
              "System error 112 has occurred.\r\n\r\nThere is not enough space on the disk.\r\n\r\n");
    for (const auto& entry : std::filesystem::directory_iterator(full.folder))
        EXPECT_EQ(entry.path().string().find(".pid"), std::string::npos) << entry.path();
    EXPECT_TRUE(machineProcesses(bed.test().folder()).empty());
}

// The grant scripts as Configure writes them: on the fresh tables the first stops at its second
// line, the second gives the anonymous account every right.
TEST(MySQLService, GrantScriptsOnFreshSystemTables) {
    ServerBed bed;
    ASSERT_EQ(bed.net({"start", "MySQL"}).status, 0) << bed.errorLog();
    auto script = [&](const LineList& lines) {
        const auto file = bed.test().folder() / "grant.sql";
        std::ofstream out(file, std::ios::binary);
        for (const auto& l : lines)
            out << l << "\r\n";
        return file;
    };
    auto first = bed.mysql({"-u", "root", "mysql"}, script(getTextGrantSql()));
    EXPECT_EQ(first.status, 1);
    EXPECT_THAT(first.err, HasSubstr("at line 2"));
    auto second = bed.mysql({"-u", "root", "mysql"}, script(getTextGrantSql2()));
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(bed.mysql({"-e", "show databases;"}).out,
              "Database\r\ninformation_schema\r\nmysql\r\ntest\r\n");
}

TEST(NetCommand, SyntaxAndProgramErrors) {
    ServerBed bed;
    auto bare = bed.net({});
    EXPECT_EQ(bare.status, 1);
    EXPECT_THAT(bare.out, HasSubstr("The syntax of this command is:\r\n\r\nNET\r\n"));
    auto stopWhat = bed.net({"stop"});
    EXPECT_EQ(stopWhat.status, 1);
    EXPECT_EQ(stopWhat.out, "The syntax of this command is:\r\n\r\nNET STOP\r\n[service]\r\n\r\n");

    // The service's program as its key names it: missing, and a file that is no program.
    const std::string bin = std::string(kServerFolder) + "\\bin\\";
    bed.machine().files().removeFile(bin + "mysqld.exe");
    auto missing = bed.net({"start", "MySQL"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err,
              "System error 2 has occurred.\r\n\r\nThe system cannot find the file specified.\r\n\r\n");
    bed.machine().files().writeFileAtomic(bin + "mysqld.exe", "MZ placeholder");
    auto invalid = bed.net({"start", "MySQL"});
    EXPECT_EQ(invalid.status, 2);
    EXPECT_EQ(invalid.err, "System error 193 has occurred.\r\n\r\n" + bin +
                               "mysqld.exe is not a valid Win32 application.\r\n\r\n");
    EXPECT_FALSE(std::filesystem::exists(bed.pidFile()));
}

// What a user would see for an option file the server refuses and for a data folder without
// system tables: the start fails, the reason is in the error log, nothing is left running, and
// once the cause is mended the service starts.
TEST(MySQLService, RefusedStartLeavesNothingBehind) {
    struct Case {
        const char* name;
        ServerBed::Options options;
        std::string extraOption;
        const char* reason;
    };
    const Case cases[] = {
        {"refused option", {}, "frobnicate_buffer=1\r\n", "unknown variable 'frobnicate_buffer=1'"},
        {"no system tables", {.systemTables = false}, "", "mysql.plugin"},
    };
    for (const auto& c : cases) {
        ServerBed bed(MachineBuilder().win7x64(), c.options);
        const std::string optionFile = bed.optionFile();
        if (!c.extraOption.empty())
            bed.writeOptionFile(bed.optionFile() + "[mysqld]\r\n" + c.extraOption);
        auto start = bed.net({"start", "MySQL"});
        EXPECT_EQ(start.status, 2) << c.name;
        EXPECT_EQ(start.err, kNotStarted) << c.name;
        EXPECT_THAT(bed.errorLog(), HasSubstr(c.reason)) << c.name;
        EXPECT_FALSE(std::filesystem::exists(bed.pidFile())) << c.name;
        EXPECT_TRUE(machineProcesses(bed.test().folder()).empty()) << c.name;
        EXPECT_EQ(bed.net({"stop", "MySQL"}).status, 2) << c.name;

        bed.writeOptionFile(optionFile);
        if (!c.options.systemTables)
            std::filesystem::copy(builtSystemTables(), bed.host("C:\\MySQL\\data\\mysql"),
                                  std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(bed.net({"start", "MySQL"}).status, 0) << c.name << bed.errorLog();
    }
}

// The error log in the data folder, which the user opens, names the machine's paths and
// programs only, in Windows lines, and holds a refused start's last words once net has said
// that it failed. A server whose service process is killed does not run on unseen.
TEST(MySQLService, ErrorLogReadsAsTheMachinesAndKeepsTheLastLines) {
    ServerBed bed;
    ASSERT_EQ(bed.net({"start", "MySQL"}).status, 0) << bed.errorLog();
    EXPECT_EQ(bed.net({"stop", "MySQL"}).status, 0);
    const std::string optionFile = bed.optionFile();
    bed.writeOptionFile(optionFile + "[mysqld]\r\ninit_file=C:\\MySQL\\none.sql\r\n");
    EXPECT_EQ(bed.net({"start", "MySQL"}).err, kNotStarted);
    const std::string log = bed.errorLog();
    const std::string server = "C:\\Program Files\\MySQL\\MySQL Server 5.1\\bin\\mysqld";
    EXPECT_THAT(log, HasSubstr(" [Note] " + server + ": ready for connections.\r\nVersion: "));
    EXPECT_THAT(log, HasSubstr("  socket: 'MySQL'  "));
    EXPECT_THAT(log, HasSubstr(" [Note] " + server + ": Shutdown complete\r\n"));
    EXPECT_THAT(log, HasSubstr(" [ERROR] mysqld: Can't create/write to file 'C:\\MySQL\\none.sql'"));
    EXPECT_THAT(log, ::testing::EndsWith(" [ERROR] Aborting\r\n"));
    for (const std::string& host :
         {bed.test().folder().string(), std::string("/usr/"), std::string("/tmp/"), std::string("mariadbd")})
        EXPECT_THAT(log, Not(HasSubstr(host)));
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'),
              static_cast<long>(std::count(log.begin(), log.end(), '\r')));

    bed.writeOptionFile(optionFile);
    ASSERT_EQ(bed.net({"start", "MySQL"}).status, 0) << bed.errorLog();
    EXPECT_TRUE(machinePrograms(bed.test().folder()).empty()) << "the server counts as the service's";
    const auto service = services::runningPid(bed.test().folder(), "MySQL");
    ASSERT_TRUE(service);
    ::kill(*service, SIGKILL);
    for (int waited = 0; waited < 500 && !machineProcesses(bed.test().folder()).empty(); ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(machineProcesses(bed.test().folder()).empty());
    EXPECT_EQ(bed.net({"start", "MySQL"}).status, 0) << bed.errorLog();
}

// A pid file whose server died, or whose process id now belongs to a stranger (even one whose
// environment names the machine, with a record of its own), is no running service: the list
// leaves it out, stop says so and signals nothing, start starts.
TEST(MySQLService, StalePidFile) {
    const pid_t dead = ::fork();
    if (dead == 0)
        ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    struct Case {
        const char* name;
        bool namesTheMachine; // a sleep started with KORVA_MACHINE of the bed
        bool fullRecord;
    };
    const Case cases[] = {{"ended process", false, false},
                          {"the test itself", false, false},
                          {"a stranger naming the machine", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ServerBed bed;
        pid_t pid = std::string(c.name) == "ended process" ? dead : ::getpid();
        if (c.namesTheMachine) {
            pid = ::fork();
            if (pid == 0) {
                ::setenv("KORVA_MACHINE", bed.test().folder().c_str(), 1);
                ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // past its exec
        }
        auto writeStale = [&] {
            std::filesystem::create_directories(bed.pidFile().parent_path());
            if (c.fullRecord && ::waitpid(pid, nullptr, WNOHANG) == 0)
                writeServiceRecord(bed.pidFile(), pid);
            else
                std::ofstream(bed.pidFile()) << pid << "\n";
        };
        writeStale();
        EXPECT_EQ(bed.net({"start"}).out,
                  "These Windows services are started:\r\n\r\n\r\nThe command completed "
                  "successfully.\r\n\r\n");
        EXPECT_EQ(bed.net({"stop", "MySQL"}).status, 2);
        EXPECT_FALSE(std::filesystem::exists(bed.pidFile()));
        if (c.namesTheMachine) {
            EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "the stranger was signalled";
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        writeStale();
        auto start = bed.net({"start", "MySQL"});
        EXPECT_EQ(start.status, 0) << start.err << bed.errorLog();
        EXPECT_EQ(bed.mysql({"-e", "select 1;"}).status, 0);
    }
}

// Two machines side by side, one of them so deep that its socket could not lie in its folder:
// each client talks to its own machine's server.
TEST(MySQLService, TwoMachinesSideBySideOneWithAShortSocket) {
    ServerBed near;
    const auto deepFolder = std::filesystem::temp_directory_path() /
                            ("korva-deep-" + std::to_string(::getpid())) / std::string(100, 'd');
    std::filesystem::create_directories(deepFolder.parent_path());
    {
        std::unique_ptr<TestMachine> deepMachine = MachineBuilder().win7x64().build();
        // The builder chooses its folder; the deep machine is a copy of a fresh one moved deep.
        std::filesystem::copy(deepMachine->folder(), deepFolder, std::filesystem::copy_options::recursive);
    }
    auto deep = Machine::open(deepFolder);
    placeMySQL51(*deep, {.folder = kServerFolder});
    std::filesystem::copy_file(near.host("C:\\Windows\\system32\\net.exe"),
                               deep->files().hostPath("C:\\Windows\\system32\\net.exe"));
    auto& files = deep->files();
    files.createDirectory("C:\\MySQL\\data\\test");
    files.createDirectory("C:\\MySQL\\temp");
    std::filesystem::copy(builtSystemTables(), files.hostPath("C:\\MySQL\\data\\mysql"));
    files.writeFileAtomic("C:\\MySQL\\KORVA.ini", near.optionFile());
    const auto bin = [&](const char* exe) {
        return files.hostPath(std::string(kServerFolder) + "\\bin\\" + exe);
    };
    const auto deepNet = files.hostPath("C:\\Windows\\system32\\net.exe");
    EXPECT_EQ(
        runProgram(bin("mysqld.exe"), {"--install", "MySQL", "--defaults-file=C:\\MySQL\\KORVA.ini"}).status,
        0);

    ASSERT_EQ(near.net({"start", "MySQL"}).status, 0) << near.errorLog();
    auto deepStart = runProgram(deepNet, {"start", "MySQL"});
    EXPECT_EQ(deepStart.status, 0) << deepStart.err;
    EXPECT_EQ(near.mysql({"-u", "root", "-e", "create database only_near;"}).status, 0);
    EXPECT_THAT(near.mysql({"-u", "root", "-e", "show databases;"}).out, HasSubstr("only_near"));
    auto deepDatabases = runProgram(bin("mysql.exe"), {"-u", "root", "-e", "show databases;"});
    EXPECT_EQ(deepDatabases.status, 0) << deepDatabases.err;
    EXPECT_THAT(deepDatabases.out, Not(HasSubstr("only_near")));

    // A machine copied with its server's record names the other machine's server: no stop of
    // the copy reaches it.
    const auto deepRecord = deepFolder / "services/MySQL.pid";
    std::filesystem::rename(deepRecord, deepRecord.string() + ".own");
    std::filesystem::copy_file(near.pidFile(), deepRecord);
    EXPECT_EQ(runProgram(deepNet, {"stop", "MySQL"}).status, 2);
    EXPECT_EQ(near.mysql({"-e", "select 1;"}).status, 0) << "the near machine's server was stopped";
    std::filesystem::rename(deepRecord.string() + ".own", deepRecord);

    EXPECT_EQ(runProgram(deepNet, {"stop", "MySQL"}).status, 0);
    stopMachine(deepFolder);
    EXPECT_TRUE(machineProcesses(deepFolder).empty());
    deep.reset();
    std::filesystem::remove_all(deepFolder.parent_path());
    EXPECT_EQ(near.mysql({"-e", "select 1;"}).status, 0) << "the other machine's server still runs";
}

// A server of the machine that runs without its pid file (its state lost) holds the socket: a
// second start fails at once and leaves the running one alone.
TEST(MySQLService, SocketInUseByARunningServer) {
    ServerBed bed;
    ASSERT_EQ(bed.net({"start", "MySQL"}).status, 0) << bed.errorLog();
    const auto saved = bed.pidFile().string() + ".saved";
    std::filesystem::rename(bed.pidFile(), saved);
    auto second = bed.net({"start", "MySQL"});
    std::filesystem::rename(saved, bed.pidFile()); // so the teardown stops the first
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err, kNotStarted);
    EXPECT_THAT(bed.errorLog(), HasSubstr("Do you already have another server running on socket"));
    EXPECT_EQ(bed.mysql({"-e", "select 1;"}).status, 0);
}

// Two starts at once take turns: one starts the server, the other finds it started.
TEST(MySQLService, ConcurrentStartsGiveOneServer) {
    ServerBed bed;
    ProgramRun a, b;
    std::thread other([&] { a = bed.net({"start", "MySQL"}); });
    b = bed.net({"start", "MySQL"});
    other.join();
    EXPECT_EQ(a.status + b.status, 2) << a.err << b.err;
    EXPECT_THAT(a.err + b.err, HasSubstr("The requested service has already been started."));
    int servers = 0;
    for (int pid : machineProcesses(bed.test().folder()))
        servers += readHostFile("/proc/" + std::to_string(pid) + "/comm").rfind("mariadbd", 0) == 0;
    EXPECT_EQ(servers, 1);
}

// The short option file of Windows 2000 also gives a server that starts.
TEST(MySQLService, ShortOptionFileStarts) {
    ServerBed bed(MachineBuilder().windows(5, 0).bits(32), {.shortFile = true});
    auto start = bed.net({"start", "MySQL"});
    ASSERT_EQ(start.status, 0) << start.err << bed.errorLog();
    EXPECT_EQ(bed.mysql({"-e", "show databases;"}).out, "Database\r\ninformation_schema\r\ntest\r\n");
}

} // namespace
