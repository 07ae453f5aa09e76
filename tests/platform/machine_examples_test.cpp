#include "korva/platform/Com.h"
#include "korva/platform/Machine.h"
#include "platform/testing/ScriptedUi.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace korva;
namespace fs = std::filesystem;

namespace {

// The sample machines that examples/new-machine makes open, describe their Windows and,
// unless asked otherwise, have the library registered.
TEST(NewMachineScript, EveryProfileMakesAMachineThatOpens) {
    struct Case {
        const char* profile;
        unsigned major, minor;
        bool is64;
        const char* userFolder;
    } cases[] = {{"win7-64", 6, 1, true, "C:\\Users\\Public"},
                 {"win7-32", 6, 1, false, "C:\\Users\\Public"},
                 {"xp-32", 5, 1, false, "C:\\Documents and Settings\\All Users\\Desktop"},
                 {"win2000-32", 5, 0, false, "C:\\Documents and Settings\\All Users\\Desktop"}};
    std::string t = (fs::temp_directory_path() / "korva-sample-XXXXXX").string();
    fs::path root = ::mkdtemp(t.data());
    fs::path build = fs::path(KORVA_BIN_DIR).parent_path();
    bool libBuilt = fs::exists(fs::path(KORVA_BIN_DIR) / "KORVALib.so") &&
                    fs::exists(fs::path(KORVA_BIN_DIR) / "regsvr32");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        fs::path dir = root / c.profile;
        std::string cmd = "KORVA_BUILD='" + build.string() +
                          "' '" KORVA_SOURCE_DIR "/examples/new-machine' '" + dir.string() + "' " +
                          c.profile + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        auto m = Machine::open(dir);
        EXPECT_EQ(m->system().version().major, c.major);
        EXPECT_EQ(m->system().version().minor, c.minor);
        EXPECT_EQ(m->system().is64Bit(), c.is64);
        EXPECT_TRUE(m->system().memory());
        FileSystem& files = m->files();
        EXPECT_TRUE(files.directoryExists(c.userFolder));
        EXPECT_TRUE(files.directoryExists(m->system().systemDirectory()));
        EXPECT_EQ(files.directoryExists("C:\\Program Files (x86)"), c.is64);
        EXPECT_TRUE(files.directoryExists("C:\\Documents and Settings\\All Users\\Desktop"));
        auto path = m->registry().queryValue(
            "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment", "Path");
        ASSERT_TRUE(path);
        EXPECT_EQ(path->type, regtype::REG_EXPAND_SZ);
        if (libBuilt) {
            korva::testing::ScriptedUi ui;
            EXPECT_TRUE(createComObject(*m, ui, "KORVALib.clsKORVALib").object);
            EXPECT_TRUE(files.fileExists("D:\\data\\KORVALib.dll"));
        }
    }
    fs::path bare = root / "bare";
    std::string cmd = "KORVA_BUILD='" + build.string() + "' '" KORVA_SOURCE_DIR "/examples/new-machine' '" +
                      bare.string() + "' --unregistered >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    korva::testing::ScriptedUi ui;
    auto m = Machine::open(bare);
    EXPECT_THROW(createComObject(*m, ui, "KORVALib.clsKORVALib"), VbError);
    // a second run into the same folder is refused
    EXPECT_NE(std::system(cmd.c_str()), 0);
    fs::remove_all(root);
}

} // namespace
