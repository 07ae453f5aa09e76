#include "korva/platform/Files.h"
#include "korva/platform/Machine.h"
#include "korva/platform/VbError.h"
#include "platform/testing/MachineBuilder.h"
#include "tests/platform/ErrorOf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korva;
using korva::testing::MachineBuilder;

namespace {

class FilesTest : public ::testing::Test {
protected:
    std::unique_ptr<korva::testing::TestMachine> m =
        MachineBuilder()
            .win7x64()
            .drive('E', DriveType::CdRom, false)
            .file("C:\\Program Files\\MySQL\\bin\\mysqld.exe", "ELF?")
            .file("C:\\Program Files\\MySQL\\my.ini", "[mysqld]")
            .build();
    FileSystem& files = m->machine().files();
};

// A path and the Visual Basic error a call on it raises.
struct PathError {
    const char* path;
    int error;
};

TEST_F(FilesTest, ResolvesComponentsIgnoringCaseAndKeepsRealCase) {
    auto expected = m->folder() / "drives" / "C" / "Program Files" / "MySQL" / "my.ini";
    for (const char* p : {"C:\\Program Files\\MySQL\\my.ini", "c:\\PROGRAM FILES\\mysql\\MY.INI",
                          "C:/program files/MySQL/my.ini", "C:\\Windows\\..\\Program Files\\.\\MySQL\\my.ini",
                          "C:\\..\\..\\Program Files\\MySQL\\\\my.ini"}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(files.hostPath(p), expected);
        EXPECT_TRUE(files.fileExists(p));
    }
    EXPECT_EQ(files.windowsPath(expected), "C:\\Program Files\\MySQL\\my.ini");
    EXPECT_EQ(files.windowsPath(m->folder() / "drives" / "D"), "D:\\");
    EXPECT_EQ(files.windowsPath(m->folder() / "machine.ini"), std::nullopt);
    EXPECT_TRUE(files.directoryExists("c:\\program files (X86)"));
    EXPECT_FALSE(files.fileExists("C:\\Program Files"));
    EXPECT_FALSE(files.directoryExists("C:\\Program Files\\MySQL\\my.ini"));
    // the missing last component keeps the case given
    EXPECT_EQ(files.hostPath("C:\\program files\\New.txt"),
              m->folder() / "drives" / "C" / "Program Files" / "New.txt");
}

TEST_F(FilesTest, PathErrorsFollowWindows) {
    const PathError cases[] = {{"relative\\x.txt", vberr::PathNotFound},
                               {"\\\\server\\share", vberr::PathNotFound},
                               {"Q:\\x.txt", vberr::PathNotFound},
                               {"E:\\setup.exe", vberr::DiskNotReady},
                               {"", vberr::PathNotFound},
                               {"C:\\a\"b", vberr::BadFileNameOrNumber}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(errorOf([&] { files.hostPath(c.path); }), c.error);
        EXPECT_FALSE(files.exists(c.path));
    }
    EXPECT_EQ(errorOf([&] { files.readFile("C:\\Program Files\\MySQL\\none.ini"); }), vberr::FileNotFound);
    EXPECT_EQ(errorOf([&] { files.readFile("C:\\No Such\\none.ini"); }), vberr::PathNotFound);
    EXPECT_EQ(errorOf([&] { files.writeFileAtomic("C:\\No Such\\x.txt", "x"); }), vberr::PathNotFound);
    EXPECT_EQ(errorOf([&] { files.list("C:\\No Such"); }), vberr::PathNotFound);
    EXPECT_EQ(errorOf([&] { files.list("E:\\"); }), vberr::DiskNotReady);
    EXPECT_EQ(errorOf([&] { files.removeFile("C:\\Program Files\\MySQL\\none.ini"); }), vberr::FileNotFound);
    EXPECT_EQ(errorOf([&] { files.attributes("C:\\nothing"); }), vberr::FileNotFound);
}

TEST_F(FilesTest, ListsInCaseInsensitiveOrderWithAttributes) {
    files.writeFileAtomic("C:\\b.txt", "12345");
    files.writeFileAtomic("C:\\A.txt", "");
    files.writeFileAtomic("C:\\hidden.sys", "");
    files.setAttributes("C:\\hidden.sys", fileattr::Hidden | fileattr::System);
    files.createDirectory("C:\\cfolder");
    auto entries = files.list("C:\\");
    std::vector<std::string> names;
    for (const auto& e : entries)
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "b.txt", "cfolder", "hidden.sys", "Program Files",
                                               "Program Files (x86)", "Users", "Windows"}));
    EXPECT_EQ(entries[1].size, 5u);
    EXPECT_EQ(entries[1].attributes, fileattr::Normal);
    EXPECT_TRUE(entries[2].isDirectory);
    EXPECT_EQ(entries[2].attributes, fileattr::Directory);
    EXPECT_EQ(entries[3].attributes, fileattr::Hidden | fileattr::System);
    EXPECT_EQ(files.attributes("c:\\HIDDEN.SYS"), fileattr::Hidden | fileattr::System);
    files.setAttributes("C:\\hidden.sys", fileattr::Normal);
    EXPECT_EQ(files.attributes("C:\\hidden.sys"), fileattr::Normal);

    auto drives = files.drives();
    ASSERT_EQ(drives.size(), 3u);
    EXPECT_TRUE(drives[0].ready);
    EXPECT_EQ(drives[2].letter, 'E');
    EXPECT_FALSE(drives[2].ready);
}

// Both listings read the host folder's entry types; links are followed as Windows sees them.
TEST_F(FilesTest, ListNamesMatchesListAndFollowsLinks) {
    files.createDirectory("C:\\L\\Real");
    files.writeFileAtomic("C:\\L\\Real\\x.txt", "abc");
    files.writeFileAtomic("C:\\L\\secret.txt", "12");
    files.setAttributes("C:\\L\\secret.txt", fileattr::Hidden | fileattr::ReadOnly);
    files.setAttributes("C:\\L\\Real", fileattr::System);
    const auto dir = files.hostPath("C:\\L");
    std::filesystem::create_directory_symlink("Real", dir / "toFolder");
    std::filesystem::create_symlink("secret.txt", dir / "toFile");
    std::filesystem::create_symlink("missing", dir / "dangling");
    std::ofstream(dir / ".~write.tmp") << "partial";

    struct Expected {
        const char* name;
        bool isDirectory;
        unsigned attributes;
        std::uint64_t size;
    };
    const std::vector<Expected> expected = {
        {"Real", true, fileattr::Directory | fileattr::System, 0},
        {"secret.txt", false, fileattr::Hidden | fileattr::ReadOnly, 2},
        {"toFile", false, fileattr::Hidden | fileattr::ReadOnly | fileattr::ReparsePoint, 2},
        {"toFolder", true, fileattr::Directory | fileattr::System | fileattr::ReparsePoint, 0},
    };
    // The real case, another case and a path through "." reach the folder by different routes.
    for (const char* path : {"C:\\L", "c:\\l\\", "C:\\L\\Real\\..\\."}) {
        SCOPED_TRACE(path);
        const auto full = files.list(path);
        const auto names = files.listNames(path);
        ASSERT_EQ(full.size(), expected.size());
        ASSERT_EQ(names.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(full[i].name, expected[i].name);
            EXPECT_EQ(full[i].isDirectory, expected[i].isDirectory);
            EXPECT_EQ(full[i].attributes, expected[i].attributes);
            EXPECT_EQ(full[i].size, expected[i].size);
            EXPECT_EQ(names[i].name, expected[i].name);
            EXPECT_EQ(names[i].isDirectory, expected[i].isDirectory);
            EXPECT_EQ(names[i].attributes, expected[i].isDirectory ? fileattr::Directory : fileattr::Normal);
        }
    }
    // A dangling link is no entry, but its name is taken.
    EXPECT_TRUE(files.exists("C:\\L\\DANGLING"));

    const PathError cases[] = {{"C:\\No Such", vberr::PathNotFound},
                               {"C:\\L\\secret.txt", vberr::PathNotFound},
                               {"C:\\L\\dangling", vberr::PathNotFound},
                               {"E:\\", vberr::DiskNotReady},
                               {"Q:\\", vberr::PathNotFound}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(errorOf([&] { files.list(c.path); }), c.error);
        EXPECT_EQ(errorOf([&] { files.listNames(c.path); }), c.error);
    }
}

TEST_F(FilesTest, WritesReplaceAtomicallyAndCopyKeepsModeAndAttributes) {
    files.writeFileAtomic("C:\\Program Files\\MySQL\\my.ini", "new\r\n");
    EXPECT_EQ(files.readFile("C:\\PROGRAM FILES\\MySQL\\MY.INI"), "new\r\n");
    // the original name's case stays, no temporary is left
    std::vector<std::string> names;
    for (const auto& e : files.list("C:\\Program Files\\MySQL"))
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"bin", "my.ini"}));

    auto host = files.hostPath("C:\\Program Files\\MySQL\\bin\\mysqld.exe");
    ::chmod(host.c_str(), 0755);
    files.setAttributes("C:\\Program Files\\MySQL\\bin\\mysqld.exe", fileattr::Hidden);
    files.copyFile("C:\\Program Files\\MySQL\\bin\\mysqld.exe", "C:\\Windows\\system32\\copy.exe");
    struct stat st {};
    ASSERT_EQ(::stat(files.hostPath("C:\\Windows\\system32\\copy.exe").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    EXPECT_EQ(files.attributes("C:\\Windows\\system32\\copy.exe"), fileattr::Hidden);
    EXPECT_EQ(files.readFile("C:\\Windows\\system32\\copy.exe"), "ELF?");

    // a read-only file refuses to be replaced or removed
    files.setAttributes("C:\\Program Files\\MySQL\\my.ini", fileattr::ReadOnly);
    EXPECT_EQ(errorOf([&] { files.writeFileAtomic("C:\\Program Files\\MySQL\\my.ini", "x"); }),
              vberr::PathFileAccessError);
    EXPECT_EQ(errorOf([&] { files.removeFile("C:\\Program Files\\MySQL\\my.ini"); }),
              vberr::PathFileAccessError);
    EXPECT_EQ(files.readFile("C:\\Program Files\\MySQL\\my.ini"), "new\r\n");

    files.createDirectory("c:\\program files\\MySQL\\data\\korva");
    EXPECT_TRUE(files.directoryExists("C:\\Program Files\\MySQL\\data\\korva"));
    EXPECT_EQ(errorOf([&] { files.createDirectory("C:\\Program Files\\MySQL\\my.ini\\x"); }),
              vberr::PathFileAccessError);
    files.removeFile("C:\\Windows\\system32\\COPY.EXE");
    EXPECT_FALSE(files.exists("C:\\Windows\\system32\\copy.exe"));

    // a folder goes only when empty, as RmDir
    EXPECT_EQ(errorOf([&] { files.removeDirectory("C:\\Program Files\\MySQL\\data"); }),
              vberr::PathFileAccessError);
    files.removeDirectory("c:\\program files\\mysql\\data\\KORVA");
    EXPECT_FALSE(files.exists("C:\\Program Files\\MySQL\\data\\korva"));
    for (const char* missing : {"C:\\Program Files\\MySQL\\data\\korva", "C:\\Program Files\\MySQL\\my.ini"})
        EXPECT_EQ(errorOf([&] { files.removeDirectory(missing); }), vberr::PathNotFound) << missing;
}

// Makes a folder refuse new entries: mode bits for users, the immutable flag for root.
bool setFolderLocked(const std::filesystem::path& dir, bool locked) {
    if (::geteuid() != 0)
        return ::chmod(dir.c_str(), locked ? 0555 : 0755) == 0;
    return korva::testing::setHostImmutable(dir, locked);
}

TEST_F(FilesTest, WriteRefusedByTheHostMapsToPermissionDenied) {
    auto dir = files.hostPath("C:\\Program Files\\MySQL");
    if (!setFolderLocked(dir, true))
        GTEST_SKIP() << "cannot make a folder read-only here";
    int error = errorOf([&] { files.writeFileAtomic("C:\\Program Files\\MySQL\\new.txt", "x"); });
    int mkdirError = errorOf([&] { files.createDirectory("C:\\Program Files\\MySQL\\sub"); });
    setFolderLocked(dir, false);
    EXPECT_EQ(error, vberr::PermissionDenied);
    EXPECT_EQ(mkdirError, vberr::PermissionDenied);
    EXPECT_FALSE(files.exists("C:\\Program Files\\MySQL\\new.txt"));
}

TEST_F(FilesTest, FullDiskIsDiskFullAndLeavesNoTemporaryFile) {
    files.createDirectory("C:\\Small");
    auto dir = files.hostPath("C:\\Small");
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    files.writeFileAtomic("C:\\Small\\kept.txt", "old");
    int error = errorOf([&] { files.writeFileAtomic("C:\\Small\\kept.txt", std::string(1 << 20, 'x')); });
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::string kept = files.readFile("C:\\Small\\kept.txt");
    ::umount(dir.c_str());
    EXPECT_EQ(error, vberr::DiskFull);
    EXPECT_EQ(names, std::vector<std::string>{"kept.txt"});
    EXPECT_EQ(kept, "old");
}

TEST_F(FilesTest, NamesCrossTheHostBoundaryAsUtf8) {
    files.createDirectory("C:\\Caf\xE9");
    files.writeFileAtomic("C:\\caf\xC9\\r\xE9sum\xE9.txt", "x");
    EXPECT_TRUE(
        std::filesystem::exists(m->folder() / "drives" / "C" / "Caf\xC3\xA9" / "r\xC3\xA9sum\xC3\xA9.txt"));
    EXPECT_EQ(files.list("C:\\CAF\xC9")[0].name, "r\xE9sum\xE9.txt");
}

} // namespace
