// The data-directory dialog and the data-folder box: existing folders, creation through
// MDMySQL.bat, and typed folders that a batch line or Windows cannot take.
#include "tests/suite/mysql/MySQLBed.h"

#include "suite/mysql/MySQLSetup.h"

using namespace korva;
using namespace korva::testing;

namespace {

struct DialogBed : MySQLBed {
    using MySQLBed::MySQLBed;
    Form& dialog() { return suite.forms().frmSelectDataDirectory(); }
    void choose(const std::string& typed) {
        ui.showForm(dialog(), false);
        dialog().ctl("txtDirectory").setText(typed);
        dialog().ctl("cmdClose").click();
    }
    std::string dataDirBox() { return win().ctl("txtMySQLDataDir").text(); }
};

TEST(frmSelectDataDirectory, ExistingFolderWithBackslashIsStoredWithout) {
    DialogBed bed({"D:\\Data", true, false});
    bed.choose(" D:\\Data\\ ");
    EXPECT_EQ(bed.dataDirBox(), "D:\\Data");
    EXPECT_TRUE(bed.ui.boxes().empty());
    EXPECT_FALSE(bed.dialog().loaded());
}

TEST(frmSelectDataDirectory, MissingFolderIsCreatedOnRequest) {
    DialogBed bed;
    bed.ui.answer("Would you like to create it?", MsgResult::Yes);
    bed.choose("E:\\New Data");
    EXPECT_EQ(bed.dataDirBox(), "E:\\New Data");
    EXPECT_EQ(
        bed.inMySQL("MDMySQL.bat"),
        crlf("C:\nCD \\\necho Creating MySQL folder...\nif not exist \"E:\\New Data\" md \"E:\\New Data\"\n"
             "echo Done.\n"));
    EXPECT_EQ(bed.suite.mysql.gNewDataFolder, "E:\\New Data");
}

TEST(frmSelectDataDirectory, MissingFolderDeclinedKeepsTheDialog) {
    DialogBed bed;
    bed.ui.answer("Would you like to create it?", MsgResult::No);
    bed.choose("E:\\New Data");
    ASSERT_EQ(bed.ui.boxes().size(), 2u);
    EXPECT_EQ(bed.ui.boxes()[1].text,
              "Warning: the data directory 'E:\\New Data' that you specified does not exist, "
              "and you does not want to create it. Please enter another directory.");
    EXPECT_EQ(bed.dataDirBox(), "C:\\MySQL");
    EXPECT_TRUE(bed.dialog().loaded());
}

TEST(frmSelectDataDirectory, ForbiddenCharactersAreRefused) {
    for (const char* typed : {"C:\\My|Data", "C:\\Data\" & del x", "C:\\Data?", "C:\\<x>", "C:\\*"}) {
        DialogBed bed;
        bed.choose(typed);
        ASSERT_EQ(bed.ui.boxes().size(), 1u) << typed;
        EXPECT_NE(bed.ui.boxes()[0].text.find("contains a character that a folder name cannot hold"),
                  std::string::npos);
        EXPECT_EQ(bed.ui.boxes()[0].icon, MsgIcon::Critical);
        EXPECT_FALSE(bed.exists(std::string(kMySQLDir) + "\\MDMySQL.bat"));
        EXPECT_EQ(bed.dataDirBox(), "C:\\MySQL");
    }
}

TEST(frmSelectDataDirectory, YesTakesTheRecommendedFolder) {
    DialogBed bed;
    bed.ui.showForm(bed.dialog(), false);
    EXPECT_EQ(bed.dialog().ctl("Text1").text(), "C:\\MySQL");
    bed.dialog().ctl("txtDirectory").setText("E:\\Other");
    bed.dialog().ctl("cmdYes").click();
    EXPECT_EQ(bed.dataDirBox(), "C:\\MySQL");
    EXPECT_FALSE(bed.dialog().loaded());
}

TEST(txtMySQLDataDir, LeavingTheBox) {
    MySQLBed bed({"D:\\Data", true, false});
    Control& box = bed.win().ctl("txtMySQLDataDir");
    box.setText("D:\\Data\\");
    box.lostFocus();
    EXPECT_EQ(box.text(), "D:\\Data");
    EXPECT_TRUE(bed.ui.boxes().empty());

    box.setText("  ");
    box.lostFocus();
    EXPECT_EQ(bed.boxTexts().back(),
              "Error: MySQL data directory not found. Please enter MySQL data directory.");

    bed.ui.answer("does not exist. Click 'Yes' to create it", MsgResult::Yes);
    box.setText("E:\\Later\\");
    box.lostFocus();
    EXPECT_EQ(box.text(), "E:\\Later");
}

} // namespace
