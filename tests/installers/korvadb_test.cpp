// The distribution's data\korvadb.jar: unpacked as the re-install script unpacks it (jar xf in
// the database folder) it passes the suite's table check, and a server started on it serves the
// 140 tables and runs the suite's configuration statements against them.
#include "tests/installers/InstallerBed.h"

#include "suite/detect/DefaultDatabase.h"
#include "suite/scripts/ScriptTexts.h"

#include <fcntl.h>
#include <signal.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kDb = "korvadb20100830";

int shell(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// jar xf of the shipped archive in the database folder, as line 18 of the script does it.
void unpack(InstallerBed& bed, const fs::path& folder) {
    fs::create_directories(folder);
    ASSERT_EQ(shell("cd '" + folder.string() + "' && jar xf '" +
                    (bed.drive('D') / "data/korvadb.jar").string() + "'"),
              0);
}

// A private server on a data folder (no network, no option files), stopped when it goes.
class Server {
public:
    explicit Server(const fs::path& dataDir) : m_socket(dataDir.parent_path() / "s.sock") {
        const fs::path log = dataDir.parent_path() / "server.log";
        m_pid = ::fork();
        if (m_pid == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            ::dup2(fd, 1);
            ::dup2(fd, 2);
            const std::string datadir = "--datadir=" + dataDir.string(),
                              socket = "--socket=" + m_socket.string();
            std::vector<const char*> argv = {"mariadbd",          "--no-defaults",
                                             datadir.c_str(),     socket.c_str(),
                                             "--skip-networking", "--skip-grant-tables",
                                             "--innodb=OFF",      "--default-storage-engine=MyISAM",
                                             "--skip-log-bin"};
            if (::getuid() == 0)
                argv.push_back("--user=root");
            argv.push_back(nullptr);
            ::execv("/usr/sbin/mariadbd", const_cast<char* const*>(argv.data()));
            ::_exit(127);
        }
        for (int i = 0; i < 300 && !ready(); ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) { // it gave up; the log says why
                m_pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ~Server() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool ready() const {
        return shell("mariadb-admin --no-defaults --socket='" + m_socket.string() +
                     "' ping >/dev/null 2>&1") == 0;
    }
    // The client's answer (tab-separated, no column names) or the error, with its status.
    int query(const std::string& sql, std::string& out, const std::string& database = {}) const {
        const fs::path result = m_socket.parent_path() / "result.txt";
        std::ofstream(m_socket.parent_path() / "query.sql") << sql << "\n";
        const int status =
            shell("mariadb --no-defaults --socket='" + m_socket.string() + "' -N -B " + database + " < '" +
                  (m_socket.parent_path() / "query.sql").string() + "' > '" + result.string() + "' 2>&1");
        out = readHostFile(result);
        return status;
    }

private:
    fs::path m_socket;
    pid_t m_pid = -1;
};

} // namespace

TEST(DefaultDatabaseArchive, UnpackedItHoldsEveryTableTheSuiteChecks) {
    InstallerBed bed("win7-64");
    ASSERT_TRUE(bed.ready());
    ASSERT_NO_FATAL_FAILURE(unpack(bed, bed.drive('C') / "MySQLData/data" / kDb));
    EXPECT_TRUE(fs::is_regular_file(bed.drive('C') / "MySQLData/data" / kDb / "readme/readme.txt"));

    Suite& s = bed.suite();
    s.status.strMySQLDataDirectory = "C:\\MySQLData";
    EXPECT_TRUE(FindDBFiles(s));
    EXPECT_TRUE(bed.ui->boxTexts().empty());
}

TEST(DefaultDatabaseArchive, ServesTheTablesAndTakesTheConfigurationStatements) {
    InstallerBed bed("win7-64");
    ASSERT_TRUE(bed.ready());
    const fs::path data = bed.dir() / "server/data";
    ASSERT_NO_FATAL_FAILURE(unpack(bed, data / kDb));
    Server server(data);
    ASSERT_TRUE(server.ready()) << readHostFile(bed.dir() / "server/server.log");

    std::string out;
    ASSERT_EQ(
        server.query(std::string("select count(*) from information_schema.tables where table_schema='") +
                         kDb + "' and engine='MyISAM'",
                     out),
        0)
        << out;
    EXPECT_EQ(out, "140\n");

    // The statements of xConfigureKORVA.bat, each run as its line runs it.
    Suite& s = bed.suite();
    s.status.strMySQLDirectory = "C:\\MySQL";
    s.status.strMySQLDataDirectory = "C:\\MySQL";
    s.status.strKORVADirectory = "C:\\KORVA20100826";
    int statements = 0;
    for (const std::string& line : getTextConfigureKORVA(s)) {
        const auto e = line.find(" -e \"");
        if (e == std::string::npos)
            continue;
        const std::string sql = line.substr(e + 5, line.size() - e - 6);
        const bool withDb = line.find(std::string(" ") + kDb + " -e ") != std::string::npos;
        EXPECT_EQ(server.query(sql, out, withDb ? kDb : ""), 0) << sql << ": " << out;
        ++statements;
    }
    EXPECT_EQ(statements, 9); // six statements and the three flush lines

    ASSERT_EQ(server.query(std::string("select group_concat(distinct index_name order by index_name) from "
                                       "information_schema.statistics where table_schema='") +
                               kDb + "' and table_name='pollutantprocessmodelyear'",
                           out),
              0);
    EXPECT_EQ(out, "modelYearID,polProcessID,PRIMARY\n");
}
