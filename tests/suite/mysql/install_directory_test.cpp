// The MySQL install-directory dialog hands its choice to the main window.
#include "tests/suite/mysql/MySQLBed.h"

using namespace korva;
using namespace korva::testing;

namespace {

TEST(frmSelectDirectory, OkCopiesTheChoiceCancelDoesNot) {
    for (bool ok : {true, false}) {
        MySQLBed bed;
        Form& dialog = bed.suite.forms().frmSelectDirectory();
        bed.win().ctl("cmdBrowse").setEnabled(true);
        bed.win().ctl("cmdBrowse").click();
        ASSERT_TRUE(dialog.loaded());
        EXPECT_EQ(dialog.ctl("txtDirectory").text(), "");
        dialog.ctl("DrvList").setCaption("c:");
        dialog.ctl("DirList").setCaption(std::string(kMySQLDir) + " ");
        EXPECT_EQ(dialog.ctl("txtDirectory").text(), kMySQLDir);
        EXPECT_EQ(dialog.ctl("DirList").items(), std::vector<std::string>{"bin"});
        bed.win().ctl("txtDirectory").setText("before");
        dialog.ctl(ok ? "cmdClose" : "cmdExit").click();
        EXPECT_FALSE(dialog.loaded());
        EXPECT_EQ(bed.caption("txtDirectory"), ok ? std::string(kMySQLDir) : "before");
        EXPECT_EQ(bed.suite.mysql.gRememberedDrive, ok ? "c:" : "");
    }
}

} // namespace
