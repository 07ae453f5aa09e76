// Scripts as the suite writes them, run through the interpreter: a MySQL folder holding % or ^
// must still have x_ControlFile.bat call its own three scripts.
#include "CmdRun.h"
#include "suite/scripts/ScriptTexts.h"

#include <gtest/gtest.h>

namespace korva::cmdtest {
namespace {

std::string crlf(const LineList& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

class ControlFileFolder : public ::testing::TestWithParam<const char*> {};

TEST_P(ControlFileFolder, CallsTheScriptsOfItsFolder) {
    auto m = caseMachine();
    FileSystem& files = m->machine().files();
    const std::string dir = GetParam();
    files.createDirectory(dir);
    for (const char* script : {"x_InstallMySQLSvr", "x_startMySQL", "x_grantMySQL"})
        files.writeFileAtomic(dir + "\\" + script + ".bat",
                              std::string("@echo ran ") + script + " %~nx0\r\n");
    // A decoy where a mangled name would lead.
    files.writeFileAtomic("C:\\x_InstallMySQLSvr.bat", "@echo decoy\r\n");
    files.writeFileAtomic(dir + "\\x_ControlFile.bat", crlf(getTextControlFile(dir)));

    // Started from its folder: a % in the command line of cmd /c would be expanded there.
    const Result r =
        spawn({files.hostPath("C:\\Windows\\system32\\cmd.exe").string(), "/c", "x_ControlFile.bat"},
              files.hostPath(dir), {"KORVA_MACHINE=" + m->folder().string()}, {});
    EXPECT_EQ(r.out, "installing service...\r\nran x_InstallMySQLSvr x_InstallMySQLSvr.bat\r\n"
                     "starting service...\r\nran x_startMySQL x_startMySQL.bat\r\n"
                     "granting rights...\r\nran x_grantMySQL x_grantMySQL.bat\r\nDone.\r\n");
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Folders, ControlFileFolder,
                         ::testing::Values("C:\\Program Files\\MySQL\\MySQL Server 5.1", "C:\\My 50% off",
                                           "C:\\a%PATH%b", "C:\\x%%y", "C:\\up^caret", "C:\\both^^%d%^",
                                           "C:\\a^ b", "C:\\odd ^ and ^"));

} // namespace
} // namespace korva::cmdtest

namespace korva::cmdtest {
namespace {

// x_cleanup.bat deletes its own folder's x_*.bat, itself among them: the lines after that one
// never run, and the interpreter says why.
TEST(CleanupScript, DeletesTheTemporaryFilesAndStopsAfterDeletingItself) {
    auto m = caseMachine();
    FileSystem& files = m->machine().files();
    const std::string mysql = "C:\\MySQL 50%", data = "C:\\data", korva = "C:\\KORVA", home = "D:";
    for (const std::string& f :
         {mysql + "\\x_grantMySQL.sql", mysql + "\\x_startMySQL.bat", mysql + "\\MDMySQL.bat",
          data + "\\MyVariables.bat", korva + "\\xConfigureKORVA.bat", mysql + "\\keep.txt"}) {
        files.createDirectory(f.substr(0, f.find_last_of('\\')));
        files.writeFileAtomic(f, "x");
    }
    LineList lines = getTextCleanup(mysql, data, korva, home, "12/30/2026 3:27:40 AM");
    lines.insert(lines.end() - 1, "echo after the deletion > \"" + batchPath(mysql) + "\\after.txt\"");
    files.writeFileAtomic(mysql + "\\x_cleanup.bat", crlf(lines));

    const Result r = runOurs(*m, {mysql + "\\x_cleanup.bat"});
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "The batch file cannot be found.\r\n");
    std::vector<std::string> left;
    for (const DirEntry& e : files.list(mysql))
        left.push_back(e.name);
    // MDMySQL.bat comes after x_*.bat in the script: it is never reached.
    EXPECT_EQ(left, (std::vector<std::string>{"keep.txt", "MDMySQL.bat"}));
    EXPECT_FALSE(files.exists(data + "\\MyVariables.bat"));
    EXPECT_FALSE(files.exists(korva + "\\xConfigureKORVA.bat"));
}

} // namespace
} // namespace korva::cmdtest
