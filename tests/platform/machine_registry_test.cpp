#include "korva/platform/Machine.h"
#include "korva/platform/Registry.h"
#include "korva/platform/VbError.h"
#include "platform/testing/MachineBuilder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace korva;
using korva::testing::readHostFile;
namespace fs = std::filesystem;

namespace {

void writeHost(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

class RegistryFile : public ::testing::Test {
protected:
    fs::path dir = [] {
        std::string t = (fs::temp_directory_path() / "korva-reg-XXXXXX").string();
        return fs::path(::mkdtemp(t.data()));
    }();
    fs::path file = dir / "registry.reg";
    ~RegistryFile() override { fs::remove_all(dir); }
};

// Every value form, odd spacing, comments, LF and CR LF lines, a last line without a line end.
const std::string kAllForms = "REGEDIT4\r\n"
                              "\r\n"
                              "; exported by hand\r\n"
                              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\MySQL AB\\MySQL Server 5.1]\r\n"
                              "\"Location\"=\"C:\\\\Program Files\\\\MySQL\\\\MySQL Server 5.1\\\\\"\r\n"
                              "\"Quote\"=\"say \\\"hi\\\"\"\r\n"
                              "@=\"default\"\r\n"
                              "\"Port\"=dword:00000cea\r\n"
                              "\"Bin\"=hex:01,02,ff\r\n"
                              "\"Empty\"=hex:\r\n"
                              "\"Path\"=hex(2):25,00\n"
                              "\"Multi\"=hex(7):61,00,62,00,\\\r\n"
                              "    00\r\n"
                              "\"Q\"=hex(b):01,00,00,00,00,00,00,00 ; a comment\r\n"
                              "\"Odd\"=hex(1234abcd):\r\n"
                              "\"Spaced\" = hex: 0a , 0b\r\n"
                              "\r\n"
                              "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet]\n"
                              "\"x\"=\"\xE9t\xE9\"";

TEST_F(RegistryFile, ParsesEveryValueFormAndWritesItBackByteForByte) {
    writeHost(file, kAllForms);
    Registry reg(file, false);
    const std::string key = "SOFTWARE\\MySQL AB\\MySQL Server 5.1";
    struct Case {
        const char* name;
        RegValue value;
    } cases[] = {
        {"Location", RegValue::text("C:\\Program Files\\MySQL\\MySQL Server 5.1\\")},
        {"quote", RegValue::text("say \"hi\"")},
        {"", RegValue::text("default")},
        {"PORT", RegValue::dword(3306)},
        {"Bin", {regtype::REG_BINARY, std::string("\x01\x02\xff", 3)}},
        {"Empty", {regtype::REG_BINARY, ""}},
        {"Path", {regtype::REG_EXPAND_SZ, std::string("%\0", 2)}},
        {"Multi", {regtype::REG_MULTI_SZ, std::string("a\0b\0\0", 5)}},
        {"Q", RegValue::qword(1)},
        {"Odd", {0x1234abcd, ""}},
        {"Spaced", {regtype::REG_BINARY, "\x0a\x0b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reg.queryValue(key, c.name), c.value);
    }
    EXPECT_EQ(reg.queryValue("system\\currentcontrolset", "X"), RegValue::text("\xE9t\xE9"));
    EXPECT_EQ(reg.valueNames(key).size(), std::size(cases));

    // A change elsewhere rewrites that entry only; undoing it restores the original bytes.
    ASSERT_TRUE(reg.setValue(key, "port", RegValue::dword(3307)));
    std::string changed = readHostFile(file);
    EXPECT_NE(changed.find("\"Port\"=dword:00000ceb\r\n"), std::string::npos);
    ASSERT_TRUE(reg.setValue(key, "Port", RegValue::dword(3306)));
    EXPECT_EQ(readHostFile(file), kAllForms);
}

TEST_F(RegistryFile, WritesEveryFormThatReadsBackEqual) {
    Registry reg(file, false);
    reg.createKey("SOFTWARE\\Test");
    std::vector<std::pair<std::string, RegValue>> values = {
        {"Text", RegValue::text("C:\\a \"b\" \xE9")},
        {"", RegValue::text("")},
        {"NoNul", {regtype::REG_SZ, "abc"}}, // REG_SZ without its NUL
        {"Expand", RegValue::text("%PATH%", regtype::REG_EXPAND_SZ)},
        {"Lines", RegValue::text("a\r\nb")}, // cannot be shown as "..."
        {"Dword", RegValue::dword(0xdeadbeef)},
        {"ShortDword", {regtype::REG_DWORD, "\x01"}},
        {"Long", {regtype::REG_BINARY, std::string(100, '\x5a')}},
        {"Qword", RegValue::qword(0x0102030405060708ull)},
        {"Name \"with\" \\quotes", RegValue::dword(1)},
    };
    for (const auto& [name, value] : values)
        ASSERT_TRUE(reg.setValue("SOFTWARE\\Test", name, value));
    std::string text = readHostFile(file);
    EXPECT_EQ(text.substr(0, 12), "REGEDIT4\r\n\r\n");
    EXPECT_NE(text.find("\"NoNul\"=hex(1):61,62,63\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Expand\"=hex(2):25,50,41,54,48,25,00\r\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\"Dword\"=dword:deadbeef\r\n"), std::string::npos);
    for (const std::string& line : {std::string("\"Long\"=hex:")}) {
        std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos);
        std::size_t eol = text.find("\r\n", at);
        EXPECT_LT(eol - at, 80u);
        EXPECT_EQ(text[eol - 1], '\\');
    }
    Registry fresh(file, false);
    for (const auto& [name, value] : values) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fresh.queryValue("software\\TEST", name), value);
    }
    EXPECT_EQ(fresh.valueNames("SOFTWARE\\Test").size(), values.size());
}

TEST_F(RegistryFile, KeysMatchIgnoringCaseAndKeepTheirCaseAndOrder) {
    Registry reg(file, false);
    reg.createKey("SOFTWARE\\MySQL AB\\MySQL Server 5.1");
    reg.createKey("software\\mysql ab\\Connector ODBC 3.51");
    reg.createKey("SOFTWARE\\JavaSoft");
    EXPECT_TRUE(reg.openKey("SOFTWARE\\MYSQL AB", RegAccess::Read));
    EXPECT_EQ(reg.subKeys("Software\\MySQL AB"),
              (std::vector<std::string>{"MySQL Server 5.1", "Connector ODBC 3.51"}));
    EXPECT_EQ(reg.subKeys("SOFTWARE"), (std::vector<std::string>{"MySQL AB", "JavaSoft"}));
    EXPECT_TRUE(reg.setValue("SOFTWARE\\MySQL AB\\MySQL Server 5.1", "Location", RegValue::text("C:\\x")));
    EXPECT_TRUE(reg.setValue("software\\mysql ab\\mysql server 5.1", "LOCATION", RegValue::text("C:\\y")));
    EXPECT_EQ(reg.valueNames("SOFTWARE\\MySQL AB\\MySQL Server 5.1"), std::vector<std::string>{"Location"});
    EXPECT_FALSE(reg.setValue("SOFTWARE\\Missing", "x", RegValue::dword(1)));
    EXPECT_FALSE(reg.openKey("SOFTWARE\\Missing", RegAccess::Read));

    // Subtree removal; the parent stays even when it was only implied.
    EXPECT_TRUE(reg.deleteKey("SOFTWARE\\MYSQL AB"));
    EXPECT_FALSE(reg.openKey("SOFTWARE\\MySQL AB\\MySQL Server 5.1", RegAccess::Read));
    EXPECT_TRUE(reg.openKey("SOFTWARE", RegAccess::Read));
    EXPECT_FALSE(reg.deleteKey("SOFTWARE\\MySQL AB"));
    EXPECT_TRUE(reg.deleteValue("SOFTWARE\\JavaSoft", "none") == false);

    // A key given only by its subkeys in a hand-written file exists and takes values.
    writeHost(file, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A\\B]\r\n\r\n");
    EXPECT_TRUE(reg.openKey("SOFTWARE\\A", RegAccess::ReadWrite));
    EXPECT_TRUE(reg.setValue("SOFTWARE\\A", "v", RegValue::dword(2)));
    EXPECT_EQ(Registry(file, false).queryValue("SOFTWARE\\A", "v"), RegValue::dword(2));
}

TEST_F(RegistryFile, RedirectsTheProgramViewOnA64BitMachine) {
    Registry reg64(file, true), reg32(file, false);
    struct Case {
        const char* key;
        const char* stored64;
    } cases[] = {
        {"SOFTWARE\\MySQL AB\\MySQL Server 5.1", "SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.1"},
        {"Software\\JavaSoft", "Software\\Wow6432Node\\JavaSoft"},
        {"SOFTWARE\\Wow6432Node\\MySQL AB", "SOFTWARE\\Wow6432Node\\MySQL AB"},
        {"SOFTWARE\\wow6432node", "SOFTWARE\\wow6432node"},
        {"SOFTWARE\\Classes\\KORVALib.clsKORVALib", "SOFTWARE\\Classes\\KORVALib.clsKORVALib"},
        {"SOFTWARE\\classes", "SOFTWARE\\classes"},
        {"SOFTWARE", "SOFTWARE"},
        {"SYSTEM\\CurrentControlSet\\Control", "SYSTEM\\CurrentControlSet\\Control"},
        {"SOFTWARE\\ClassesX", "SOFTWARE\\Wow6432Node\\ClassesX"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reg64.storedPath(c.key, RegView::Program), c.stored64);
        EXPECT_EQ(reg64.storedPath(c.key, RegView::Native), c.key);
        EXPECT_EQ(reg32.storedPath(c.key, RegView::Program), c.key);
    }
    reg64.createKey("SOFTWARE\\JavaSoft");
    reg64.setValue("SOFTWARE\\JavaSoft", "v", RegValue::dword(1));
    EXPECT_EQ(reg64.queryValue("SOFTWARE\\Wow6432Node\\JavaSoft", "v", RegView::Native), RegValue::dword(1));
    EXPECT_FALSE(reg64.openKey("SOFTWARE\\JavaSoft", RegAccess::Read, RegView::Native));
}

TEST_F(RegistryFile, ReadOnlyKeysRefuseWritesAndPersist) {
    {
        Registry reg(file, false);
        reg.createKey("SYSTEM\\Locked");
        reg.setValue("SYSTEM\\Locked", "Path", RegValue::text("C:\\Windows"));
        reg.setKeyReadOnly("SYSTEM\\Locked", true);
    }
    Registry reg(file, false);
    EXPECT_TRUE(reg.openKey("system\\locked", RegAccess::Read));
    EXPECT_FALSE(reg.openKey("system\\locked", RegAccess::ReadWrite));
    EXPECT_FALSE(reg.setValue("SYSTEM\\Locked", "Path", RegValue::text("x")));
    EXPECT_FALSE(reg.deleteValue("SYSTEM\\Locked", "Path"));
    EXPECT_FALSE(reg.deleteKey("SYSTEM\\Locked"));
    EXPECT_THROW(reg.createKey("SYSTEM\\Locked\\Sub"), VbError);
    EXPECT_EQ(reg.queryValue("SYSTEM\\Locked", "Path"), RegValue::text("C:\\Windows"));
    reg.setKeyReadOnly("SYSTEM\\Locked", false);
    EXPECT_TRUE(Registry(file, false).setValue("SYSTEM\\Locked", "Path", RegValue::text("x")));
}

TEST_F(RegistryFile, MalformedFileNamesTheLineAndIsNeverOverwritten) {
    struct Case {
        const char* text;
        const char* where;
    } cases[] = {
        {"REGEDIT5\r\n", ":1:"},
        {"REGEDIT4\r\n\r\n\"x\"=\"outside\"\r\n", ":3:"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=dword:123456789\r\n", ":3:"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=\"C:\\Windows\"\r\n", ":3:"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=\"open\r\n", ":3:"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\r\n\"x\"=hex:01,zz\r\n", ":4:"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A\r\n", ":2:"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\nrubbish\r\n", ":3:"},
        {"REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"x\"=hex:01,\\\r\n", ":3:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeHost(file, c.text);
        Registry reg(file, false);
        try {
            reg.queryValue("A", "x");
            ADD_FAILURE() << "no error";
        } catch (const RegistryError& e) {
            std::string msg = e.what();
            EXPECT_EQ(msg.find(file.filename().string() + c.where), 0u) << msg; // no host folder
        }
        EXPECT_THROW(reg.setValue("A", "y", RegValue::dword(1)), RegistryError);
        EXPECT_THROW(reg.createKey("B"), RegistryError);
        EXPECT_EQ(readHostFile(file), c.text);
    }
}

// Names that registry.reg cannot hold are refused before anything is written, so the file
// stays readable for every later read and write.
TEST_F(RegistryFile, RefusesNamesItsOwnReaderCouldNotRead) {
    std::string deep = "SOFTWARE";
    for (int i = 1; i < 512; ++i)
        deep += "\\k";
    Registry reg(file, false);
    reg.createKey(deep); // 512 levels: Windows' own limit, still allowed
    reg.setValue("SOFTWARE", "x", RegValue::dword(1));
    const std::string before = readHostFile(file);
    const std::function<void()> refused[] = {
        [&] { reg.createKey("SOFTWARE\\\\Double"); },
        [&] { reg.createKey("SOFTWARE\\A\r\nB"); },
        [&] { reg.createKey("SOFTWARE\\A]\r\n[HKEY_LOCAL_MACHINE\\B"); },
        [&] { reg.createKey(deep + "\\one-too-many"); },
        [&] { reg.setValue("SOFTWARE", "a\nb", RegValue::dword(1)); },
        [&] { reg.setKeyReadOnly("SOFTWARE\\A\rB", true); },
    };
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        EXPECT_THROW(refused[i](), RegistryError) << i;
        EXPECT_EQ(readHostFile(file), before) << i;
    }
    Registry fresh(file, false);
    EXPECT_TRUE(fresh.openKey(deep, RegAccess::Read));
    EXPECT_TRUE(fresh.setValue("SOFTWARE", "y", RegValue::dword(2)));
}

// A file holding a key deeper than Windows allows is refused by its line; reading it costs no
// more than the file's size (every prefix of a deep key as its own string made this quadratic).
TEST_F(RegistryFile, AKeyDeeperThanWindowsAllowsIsAMalformedLine) {
    std::string path = "HKEY_LOCAL_MACHINE";
    for (int i = 0; i < 32000; ++i)
        path += "\\k";
    writeHost(file, "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\r\n[" + path + "]\r\n");
    Registry reg(file, false);
    try {
        reg.openKey("A", RegAccess::Read);
        ADD_FAILURE() << "no error";
    } catch (const RegistryError& e) {
        EXPECT_EQ(std::string(e.what()), file.filename().string() + ":5: key deeper than 512 levels");
    }
}

TEST_F(RegistryFile, SeesAnotherWritersChangeAtTheNextAccess) {
    Registry a(file, false), b(file, false);
    a.createKey("SOFTWARE\\X");
    EXPECT_TRUE(b.openKey("SOFTWARE\\X", RegAccess::Read));
    for (int i = 0; i < 20; ++i) { // same size, written within the same clock tick
        a.setValue("SOFTWARE\\X", "v", RegValue::dword(static_cast<std::uint32_t>(i)));
        ASSERT_EQ(b.queryValue("SOFTWARE\\X", "v"), RegValue::dword(static_cast<std::uint32_t>(i)));
    }
}

TEST_F(RegistryFile, TwoProcessesWritingAtOnceLoseNothing) {
    Registry(file, false).createKey("SOFTWARE\\Race");
    constexpr int kWrites = 1000;
    auto writer = [&](const char* prefix) {
        Registry reg(file, false);
        for (int i = 0; i < kWrites; ++i)
            if (!reg.setValue("SOFTWARE\\Race", prefix + std::to_string(i),
                              RegValue::dword(static_cast<std::uint32_t>(i))))
                _exit(2);
        _exit(0);
    };
    pid_t p1 = fork();
    if (p1 == 0)
        writer("a");
    pid_t p2 = fork();
    if (p2 == 0)
        writer("b");
    int s1 = 0, s2 = 0;
    waitpid(p1, &s1, 0);
    waitpid(p2, &s2, 0);
    ASSERT_TRUE(WIFEXITED(s1) && WEXITSTATUS(s1) == 0);
    ASSERT_TRUE(WIFEXITED(s2) && WEXITSTATUS(s2) == 0);
    Registry reg(file, false);
    EXPECT_EQ(reg.valueNames("SOFTWARE\\Race").size(), 2u * kWrites);
    EXPECT_EQ(reg.queryValue("SOFTWARE\\Race", "a999"), RegValue::dword(999));
    EXPECT_EQ(reg.queryValue("SOFTWARE\\Race", "b0"), RegValue::dword(0));
}

TEST_F(RegistryFile, AWriterKilledMidWriteLeavesAWholeFile) {
    {
        Registry reg(file, false);
        reg.createKey("SOFTWARE\\Big");
        for (int i = 0; i < 300; ++i)
            reg.setValue("SOFTWARE\\Big", std::string("v").append(std::to_string(i)),
                         {regtype::REG_BINARY, std::string(200, 'x')});
        reg.setValue("SOFTWARE\\Big", "after", RegValue::dword(0));
    }
    constexpr std::uint32_t kUnwritten = 0xFFFFFFFF;
    for (int round = 0; round < 5; ++round) {
        Registry(file, false).setValue("SOFTWARE\\Big", "counter", RegValue::dword(kUnwritten));
        pid_t child = fork();
        if (child == 0) {
            Registry reg(file, false);
            for (std::uint32_t i = 0;; i = (i + 1) % kUnwritten)
                reg.setValue("SOFTWARE\\Big", "counter", RegValue::dword(i));
        }
        // Killed once it has written, at a different moment of its writing each round: a fixed
        // sleep alone can end before a loaded machine lets the child write at all.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Registry(file, false).queryValue("SOFTWARE\\Big", "counter") == RegValue::dword(kUnwritten) &&
               std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + 17 * round));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        Registry reg(file, false);
        EXPECT_EQ(reg.valueNames("SOFTWARE\\Big").size(), 302u);
        const auto counter = reg.queryValue("SOFTWARE\\Big", "counter");
        EXPECT_TRUE(counter && *counter != RegValue::dword(kUnwritten)); // the child did write
        // the next writer clears the killed one's temporary file
        reg.setValue("SOFTWARE\\Big", "after", RegValue::dword(1));
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_EQ(e.path().filename().string().find(".~"), std::string::npos) << e.path();
    }
}

TEST(RegistryMachine, BuilderValuesReachTheMachine) {
    auto m = korva::testing::MachineBuilder()
                 .regString("SOFTWARE\\Wow6432Node\\MySQL AB\\MySQL Server 5.1", "Location", "C:\\MySQL\\")
                 .regDword("SYSTEM\\CurrentControlSet\\Services\\MySQL", "Start", 2)
                 .readOnlyKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment")
                 .build();
    Registry& reg = m->machine().registry();
    EXPECT_EQ(reg.queryValue("SOFTWARE\\MySQL AB\\MySQL Server 5.1", "Location"),
              RegValue::text("C:\\MySQL\\"));
    EXPECT_EQ(reg.queryValue("SYSTEM\\CurrentControlSet\\Services\\MySQL", "start"), RegValue::dword(2));
    EXPECT_FALSE(reg.openKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment",
                             RegAccess::ReadWrite));
    EXPECT_TRUE(
        reg.openKey("SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", RegAccess::Read));
    EXPECT_TRUE(reg.openKey("SYSTEM\\CurrentControlSet\\Control", RegAccess::ReadWrite));
}

} // namespace
