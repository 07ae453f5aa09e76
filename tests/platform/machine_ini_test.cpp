#include "korva/platform/Machine.h"
#include "platform/testing/MachineBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

using namespace korva;
namespace fs = std::filesystem;

namespace {

class MachineFolder : public ::testing::Test {
protected:
    fs::path dir = [] {
        std::string t = (fs::temp_directory_path() / "korva-ini-XXXXXX").string();
        return fs::path(::mkdtemp(t.data()));
    }();
    ~MachineFolder() override { fs::remove_all(dir); }
    void ini(const std::string& text) { std::ofstream(dir / "machine.ini", std::ios::binary) << text; }
};

TEST_F(MachineFolder, EmptyIniDescribes64BitWindows7WithTheHostsMemory) {
    ini("");
    auto m = Machine::open(dir);
    const SystemQueries& s = m->system();
    EXPECT_EQ(s.version().major, 6u);
    EXPECT_EQ(s.version().minor, 1u);
    EXPECT_EQ(s.version().build, 7601u);
    EXPECT_EQ(s.version().platformId, 2u);
    EXPECT_EQ(s.version().csd, "Service Pack 1");
    EXPECT_TRUE(s.is64Bit());
    EXPECT_EQ(s.windowsDirectory(), "C:\\Windows");
    EXPECT_EQ(s.systemDirectory(), "C:\\Windows\\system32");
    EXPECT_EQ(s.systemInfo().NumberOfProcessors, 2u);
    ASSERT_TRUE(s.memory());
    EXPECT_GT(s.memory()->totalPhys, 0u);
    auto drives = m->files().drives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'C');
    EXPECT_EQ(drives[0].type, DriveType::Fixed);
    EXPECT_FALSE(drives[0].ready); // no drives/C folder
    EXPECT_EQ(drives[1].type, DriveType::CdRom);
    EXPECT_EQ(m->programPath(), ""); // the test program is not on the machine
}

TEST_F(MachineFolder, ReadsEverySection) {
    ini("; an XP machine\n"
        "[Windows]\r\n"
        "major=5\nminor=1\nbuild=2600\nplatform=2\ncsd=Service Pack 3\nbits=32\n"
        "directory=C:\\WINDOWS\nsystem_directory=C:\\WINDOWS\\system32\n"
        "\n[system]\nNumberOfProcessors=4   ; four cores\nprocessortype=8664\nReserved=7\n"
        "[memory]\ntotal_bytes=1073741824\navailable_bytes=536870912\n"
        "[drives]\nC=fixed\nd=removable\nE=cdrom\nF=remote\nR=ramdisk\n"
        "[shell]\n.pdf=xdg-open %1 ; not a comment here\n"
        "[registry]\nwhatever=1\n");
    fs::create_directories(dir / "drives" / "C");
    auto m = Machine::open(dir);
    const SystemQueries& s = m->system();
    EXPECT_EQ(s.version().major, 5u);
    EXPECT_EQ(s.version().build, 2600u);
    EXPECT_EQ(s.version().csd, "Service Pack 3");
    EXPECT_FALSE(s.is64Bit());
    EXPECT_EQ(s.windowsDirectory(), "C:\\WINDOWS");
    EXPECT_EQ(s.systemInfo().NumberOfProcessors, 4u);
    EXPECT_EQ(s.systemInfo().ProcessorType, 8664u);
    EXPECT_EQ(s.systemInfo().Reserved, 7u);
    EXPECT_EQ(s.systemInfo().PageSize, 4096u);
    ASSERT_TRUE(s.memory());
    EXPECT_EQ(s.memory()->totalPhys, 1073741824u);
    EXPECT_EQ(s.memory()->availPhys, 536870912u);
    std::vector<std::pair<char, DriveType>> want = {{'C', DriveType::Fixed},
                                                    {'D', DriveType::Removable},
                                                    {'E', DriveType::CdRom},
                                                    {'F', DriveType::Remote},
                                                    {'R', DriveType::RamDisk}};
    auto drives = m->files().drives();
    ASSERT_EQ(drives.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(drives[i].letter, want[i].first);
        EXPECT_EQ(drives[i].type, want[i].second);
        EXPECT_EQ(drives[i].ready, i == 0);
    }
}

TEST_F(MachineFolder, HostMemoryIsReadAtEachQuery) {
    ini("[memory]\ntotal_bytes=host\n");
    auto mem = Machine::open(dir)->system().memory();
    ASSERT_TRUE(mem);
    EXPECT_GT(mem->totalPhys, 0u);
    EXPECT_LE(mem->availPhys, mem->totalPhys);
    EXPECT_EQ(mem->totalPhys % 1024, 0u);
}

// Each key follows its own value; a missing key is the host's figure; fail makes the query fail.
TEST_F(MachineFolder, EachMemoryKeyFollowsItsOwnValue) {
    ini("[memory]\ntotal_bytes=host\n");
    const MemoryStatus host = *Machine::open(dir)->system().memory();
    constexpr std::uint64_t kNone = 0;          // the query fails
    constexpr std::uint64_t kHostAvail = ~0ull; // the host's figure, which moves between reads
    struct Case {
        const char* text;
        std::uint64_t total, avail;
    } cases[] = {
        {"total_bytes=host\navailable_bytes=2147483648\n", host.totalPhys, 2147483648u},
        {"total_bytes=8589934592\navailable_bytes=HOST\n", 8589934592u, kHostAvail},
        {"total_bytes=1073741824\n", 1073741824u, kHostAvail},
        {"available_bytes=536870912\n", host.totalPhys, 536870912u},
        {"total_bytes=1073741824\navailable_bytes=536870912\n", 1073741824u, 536870912u},
        {"total_bytes=fail\navailable_bytes=536870912\n", kNone, kNone},
        {"available_bytes=Fail\n", kNone, kNone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ini(std::string("[memory]\n") + c.text);
        const auto mem = Machine::open(dir)->system().memory();
        if (c.total == kNone) {
            EXPECT_EQ(mem, std::nullopt);
            continue;
        }
        ASSERT_TRUE(mem);
        EXPECT_EQ(mem->totalPhys, c.total);
        if (c.avail == kHostAvail)
            EXPECT_GT(mem->availPhys, 0u);
        else
            EXPECT_EQ(mem->availPhys, c.avail);
    }
}

TEST_F(MachineFolder, MalformedLinesNameFileAndLine) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"[windows]\nmajor=six\n", 2},
        {"[windows]\nbits=16\n", 2},
        {"[windows]\nmajr=6\n", 2},
        {"\n\n[drives]\nC=floppy\n", 4},
        {"[drives]\nCD=fixed\n", 2},
        {"[memory]\ntotal_bytes=lots\n", 2},
        {"[system]\nCores=2\n", 2},
        {"[windows\n", 1},
        {"[windows]\njust words\n", 2},
        {"[shell]\npdf=xdg-open %1\n", 2},
        {"[windows]\nbuild=99999999999\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ini(c.text);
        try {
            Machine::open(dir);
            ADD_FAILURE() << "opened";
        } catch (const MachineError& e) {
            std::string where = (dir / "machine.ini").string() + ":" + std::to_string(c.line) + ":";
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
}

TEST_F(MachineFolder, MissingFolderOrIniIsAClearError) {
    EXPECT_THROW(Machine::open(dir / "nowhere"), MachineError);
    try {
        Machine::open(dir);
        ADD_FAILURE();
    } catch (const MachineError& e) {
        EXPECT_NE(std::string(e.what()).find("machine.ini"), std::string::npos);
    }
}

TEST_F(MachineFolder, LocateHonoursKorvaMachine) {
    const char* old = std::getenv("KORVA_MACHINE");
    std::string saved = old ? old : "";
    ::setenv("KORVA_MACHINE", dir.c_str(), 1);
    EXPECT_EQ(Machine::locate(), dir);
    ::unsetenv("KORVA_MACHINE");
    // the test program lies in no machine folder
    EXPECT_THROW(Machine::locate(), MachineError);
    if (old)
        ::setenv("KORVA_MACHINE", saved.c_str(), 1);
}

TEST(MachineProgram, ProgramFolderIsAppPath) {
    auto m = korva::testing::MachineBuilder().build();
    Machine& machine = m->machine();
    EXPECT_EQ(machine.programPath(), "D:\\Support_Files\\suiterun.exe");
    EXPECT_EQ(machine.programFolder(), "D:\\Support_Files");
    machine.setProgramPath("D:\\Setup.exe");
    EXPECT_EQ(machine.programFolder(), "D:\\");
    machine.setProgramPath("");
    EXPECT_EQ(machine.programFolder(), "");
}

TEST(MachineBuilderTest, ProfilesGiveTheirVersionFoldersAndMemory) {
    auto xp = korva::testing::MachineBuilder().xp32().memory(512u << 20, 100u << 20).build();
    const SystemQueries& s = xp->machine().system();
    EXPECT_EQ(s.version().major, 5u);
    EXPECT_EQ(s.version().build, 2600u);
    EXPECT_FALSE(s.is64Bit());
    EXPECT_EQ(s.memory()->totalPhys, 512u << 20);
    FileSystem& files = xp->machine().files();
    EXPECT_TRUE(files.directoryExists("C:\\Documents and Settings"));
    EXPECT_TRUE(files.directoryExists("C:\\Windows\\system32"));
    EXPECT_FALSE(files.directoryExists("C:\\Program Files (x86)"));

    auto none = korva::testing::MachineBuilder().noMemory().drive('D', DriveType::CdRom, false).build();
    EXPECT_EQ(none->machine().system().memory(), std::nullopt);
    EXPECT_FALSE(none->machine().files().drives()[1].ready);
    EXPECT_EQ(generalDateTime(none->machine().clock().now()), "12/30/2026 3:27:40 AM");
    none->clock().advance(std::chrono::seconds(5));
    EXPECT_EQ(generalDateTime(none->machine().clock().now()), "12/30/2026 3:27:45 AM");
    fs::path folder = none->folder();
    none.reset();
    EXPECT_FALSE(fs::exists(folder));
}

} // namespace
