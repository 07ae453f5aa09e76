// "Remove 5.0": the two product checks, the MySQL 4.0.21 question and the remover start.
#include "tests/RegistryKeys.h"
#include "tests/suite/install/InstallBed.h"

#include "suite/mysql/MySQLSetup.h"

using namespace korva;
using namespace korva::testing;

namespace {

constexpr const char* kServer4 = "SOFTWARE\\MySQL AB\\MySQL Server and Clients 4.0.21";
constexpr const char* kRemover = "D:\\MySQL5132\\SetupMySQL5027.exe";
constexpr const char* kNoNeed = "- MySQL 5.0 is not installed on your machine. There's no need to remove it.";
constexpr const char* k4Question = "Warning: MySQL 4.0.21 was detected on your machine.";

// A MySQL product registered on 32-bit XP with its programs (the server left out on request).
MachineBuilder& product(MachineBuilder& b, const char* key, const std::string& dir, bool server = true) {
    b.regString(key, "Location", dir + "\\").regString(key, "Version", "x").file(dir + "\\bin\\mysql.exe");
    if (server)
        b.file(dir + "\\bin\\mysqld.exe");
    return b;
}

SuiteBed& clickRemove(SuiteBed& bed) {
    bed.suite.gHomeDir = "D:";
    bed.win().ctl("cmdRemoveMySQL5027").setEnabled(true);
    bed.win().ctl("cmdRemoveMySQL5027").click();
    return bed;
}

} // namespace

TEST(Remove50, ServerProgramMissingAborts) {
    MachineBuilder b = MachineBuilder().xp32().file(kRemover);
    SuiteBed bed(product(b, kMySQL50Key, "C:\\MySQL50", /*server=*/false));
    clickRemove(bed);
    EXPECT_EQ(bed.boxTexts(), std::vector<std::string>{"MySQL Server 5.0 not found. 'Remove' aborted. "});
    EXPECT_EQ(bed.caption("lblMySQL50Installed_Msg"), kNoNeed);
    EXPECT_TRUE(starts(bed).empty());
}

TEST(Remove50, With4AndNoTheWarningShowsAndTheRemoverStillStarts) {
    MachineBuilder b = MachineBuilder().xp32().file(kRemover);
    product(b, kMySQL50Key, "C:\\MySQL50");
    SuiteBed bed(product(b, kServer4, "C:\\mysql4"));
    bed.ui.answer(k4Question, MsgResult::No);
    clickRemove(bed);
    ASSERT_EQ(bed.ui.boxes().size(), 2u);
    EXPECT_EQ(
        bed.ui.boxes()[0].text,
        "Warning: MySQL 4.0.21 was detected on your machine. This may interfere with MySQL 5.1.32. It's "
        "recommended to remove it before installing MySQL 5.1.32.\r\nRefer to the file "
        "'RemoveSQL4AndEarlier.pdf' "
        "to remove it. Do you want to open the file?");
    EXPECT_EQ(bed.ui.boxes()[0].icon, MsgWarning);
    EXPECT_EQ(
        bed.ui.boxes()[1].text,
        "Warning: MySQL 4 was detected on your machine.  This which may interfere with MySQL 5.1.32. "
        "Installing "
        "MySQL 5.1.32 will result in multiple versions of MySQL on your machine.\r\nTELMA does not support "
        "multiple versions of MySQL running on a single machine for KORVA2010a.\r\nMySQL 5.1.32 installation "
        "terminated.");
    EXPECT_EQ(bed.ui.boxes()[1].icon, MsgIcon::Critical);
    EXPECT_EQ(bed.caption("lblMySQL50Installed_Msg"),
              "- MySQL 5.0 was detected on your machine. To remove it, click 'Remove 5.0' button.");
    EXPECT_EQ(starts(bed), std::vector<std::string>{"\"D:\\MySQL5132\\SetupMySQL5027.exe\" \"\" -> 42"});
}

TEST(Remove50, With4AndYesTheDocumentOpensFirst) {
    MachineBuilder b = MachineBuilder().xp32().file(kRemover).file("D:\\readme\\RemoveSQL4AndEarlier.pdf");
    product(b, kMySQL50Key, "C:\\MySQL50");
    SuiteBed bed(product(b, kServer4, "C:\\mysql4"));
    bed.ui.answer(k4Question, MsgResult::Yes);
    clickRemove(bed);
    EXPECT_EQ(bed.ui.boxes().size(), 1u);
    EXPECT_EQ(starts(bed), (std::vector<std::string>{"\"D:\\readme\\RemoveSQL4AndEarlier.pdf\" \"\" -> 42",
                                                     "\"D:\\MySQL5132\\SetupMySQL5027.exe\" \"\" -> 42"}));
}

TEST(Remove50, MissingRemoverNamesItsFullPath) {
    MachineBuilder b = MachineBuilder().xp32().dir("D:\\MySQL5132");
    SuiteBed bed(product(b, kMySQL50Key, "C:\\MySQL50"));
    clickRemove(bed);
    EXPECT_EQ(bed.boxTexts(),
              std::vector<std::string>{"Error: MySQL 5 install/Remove program "
                                       "'D:\\MySQL5132\\SetupMySQL5027.exe' not found. Error in "
                                       "cmdRemoveMySQL5027_Click of module AutoLoad"});
    EXPECT_TRUE(starts(bed).empty());
}
