// SetupMySQL5027.exe on the profile with a MySQL 5.0 installed: what a confirmed removal takes
// away and keeps, as the suite's detection then sees it, and the runs that must change nothing.
#include "tests/RegistryKeys.h"
#include "tests/installers/InstallerBed.h"

#include "korva/platform/Files.h"
#include "korva/platform/ServiceRecord.h"
#include "suite/detect/Detection.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kFolder = "C:\\Program Files\\MySQL\\MySQL Server 5.0";

int runRemover(InstallerBed& bed, const std::string& controlLines) {
    std::ofstream(bed.dir() / "remove.ctl") << controlLines;
    return bed.run("'" + (bed.drive('D') / "MySQL5132/SetupMySQL5027.exe").string() + "'",
                   "KORVA_CONTROL='" + (bed.dir() / "remove.ctl").string() + "' KORVA_TRANSCRIPT='" +
                       (bed.dir() / "transcript.txt").string() + "'");
}

std::string transcript(InstallerBed& bed) {
    return readHostFile(bed.dir() / "transcript.txt");
}

// A process of the machine standing for its running server, ended with the test.
struct StandIn {
    pid_t pid = -1;
    // A program of the machine started for it, and its service record.
    void start(const fs::path& machine) {
        const fs::path program = machine / "service-program";
        fs::copy_file("/bin/sleep", program, fs::copy_options::overwrite_existing);
        int ready[2];
        if (::pipe2(ready, O_CLOEXEC) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::setenv("KORVA_MACHINE", machine.c_str(), 1);
            ::execl(program.c_str(), "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        char end;
        (void)!::read(ready[0], &end, 1); // the pipe closes at the exec
        ::close(ready[0]);
        writeServiceRecord(machine / "services/MySQL.pid", pid);
    }
    ~StandIn() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

} // namespace

TEST(MySQL50Remover, ConfirmedRemovesServiceProgramsAndKeysButKeepsTheData) {
    InstallerBed bed("xp-32-mysql50");
    ASSERT_TRUE(bed.ready());
    Suite& before = bed.suite();
    ASSERT_TRUE(CheckUpdateMySQL50(before, true)) << "the profile's MySQL 5.0 is not detected";
    // An uninstall removes read-only program files as well.
    bed.machine().files().setAttributes(std::string(kFolder) + "\\bin\\mysql.exe", fileattr::ReadOnly);

    ASSERT_EQ(runRemover(bed, "answer Yes \"Do you want to remove MySQL Server 5.0\"\n"), 0)
        << bed.output() << transcript(bed);
    EXPECT_NE(transcript(bed).find("MySQL Server 5.0 has been removed from this computer."),
              std::string::npos)
        << transcript(bed);

    Suite& s = bed.suite();
    Registry& reg = s.machine.registry();
    EXPECT_FALSE(reg.openKey(kMySQL50Key, RegAccess::Read));
    EXPECT_FALSE(reg.openKey("SOFTWARE\\MySQL AB", RegAccess::Read));
    EXPECT_FALSE(reg.openKey("SYSTEM\\CurrentControlSet\\Services\\MySQL", RegAccess::Read));
    EXPECT_TRUE(reg.subKeys("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall").empty());
    EXPECT_TRUE(reg.openKey("SYSTEM\\CurrentControlSet\\Services", RegAccess::Read));

    FileSystem& files = s.machine.files();
    EXPECT_FALSE(files.exists(std::string(kFolder) + "\\bin"));
    EXPECT_FALSE(files.exists(std::string(kFolder) + "\\my.ini"));
    EXPECT_TRUE(files.fileExists(std::string(kFolder) + "\\data\\inventory\\db.opt"));

    EXPECT_FALSE(CheckUpdateMySQL50(s, true));
    EXPECT_FALSE(CheckIfMySQLInstalled(s, "MySQL Server 5.0", true));
}

TEST(MySQL50Remover, ChangesNothingWhenNotConfirmedOrNotPossible) {
    struct Case {
        const char* name;
        const char* profile;
        std::string control;
        bool serviceRunning;
        std::string box; // the last box's text holds this
    } cases[] = {
        {"answered No", "xp-32-mysql50", "answer No \"Do you want to remove\"\n", false,
         "Do you want to remove MySQL Server 5.0 (version 5.0.27) from 'C:\\Program Files\\MySQL\\MySQL "
         "Server 5.0'?"},
        {"service running", "xp-32-mysql50", "answer Yes \"Do you want to remove\"\n", true,
         "The service 'MySQL' of MySQL Server 5.0 is running. Stop it (net stop MySQL)"},
        {"not installed", "xp-32", "", false, "MySQL Server 5.0 is not installed on this computer."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallerBed bed(c.profile);
        ASSERT_TRUE(bed.ready());
        StandIn server;
        if (c.serviceRunning) {
            server.start(bed.machineDir());
        }
        const auto before = snapshot(bed.machineDir() / "drives");
        const std::string registry = readHostFile(bed.machineDir() / "registry.reg");

        EXPECT_EQ(runRemover(bed, c.control), 1) << bed.output();
        const std::string t = transcript(bed);
        const auto lastBox = t.rfind("box ");
        ASSERT_NE(lastBox, std::string::npos) << t;
        EXPECT_NE(t.find(c.box, lastBox), std::string::npos) << t;
        EXPECT_EQ(snapshot(bed.machineDir() / "drives"), before);
        EXPECT_EQ(readHostFile(bed.machineDir() / "registry.reg"), registry);
    }
}

TEST(MySQL50Remover, FailurePartWayIsReportedAndASecondRunFinishes) {
    InstallerBed bed("xp-32-mysql50");
    ASSERT_TRUE(bed.ready());
    const fs::path stuck = bed.drive('C') / "Program Files/MySQL/MySQL Server 5.0/bin/mysqld.exe";
    if (!setHostImmutable(stuck, true))
        GTEST_SKIP() << "cannot make a file immutable here";
    const int first = runRemover(bed, "answer Yes \"Do you want to remove\"\n");
    setHostImmutable(stuck, false);
    EXPECT_EQ(first, 1);
    EXPECT_NE(transcript(bed).find("MySQL Server 5.0 was not completely removed; run Setup again to finish."),
              std::string::npos)
        << transcript(bed);
    EXPECT_TRUE(bed.suite().machine.registry().openKey(kMySQL50Key, RegAccess::Read));

    fs::remove(bed.dir() / "transcript.txt");
    EXPECT_EQ(runRemover(bed, "answer Yes \"Do you want to remove\"\n"), 0) << transcript(bed);
    Suite& s = bed.suite();
    EXPECT_FALSE(s.machine.registry().openKey(kMySQL50Key, RegAccess::Read));
    EXPECT_FALSE(s.machine.files().exists(std::string(kFolder) + "\\bin"));
}
