// The component status record: keyed setters, mirrored labels and the reset.
#include "tests/suite/SuiteFixture.h"

#include "suite/sysinfo/SystemInformation.h"

#include <map>

using namespace korva;
using namespace korva::testing;

namespace {

std::map<std::string, std::pair<std::string, bool>> snapshot(Form& f) {
    std::map<std::string, std::pair<std::string, bool>> out;
    for (const auto& c : f.controls())
        out[c->fullName()] = {c->caption(), c->visible()};
    return out;
}

} // namespace

TEST(StatusRecord, SettersStoreTheEntryAndItsLabels) {
    SuiteBed bed;
    Suite& s = bed.suite;
    fillKORVAInfo(s, "strMySQLVersion", "5.1.32");
    EXPECT_EQ(s.status.strMySQLVersion, "5.1.32");
    EXPECT_EQ(bed.caption("lblMySQLVersion"), "5.1.32");
    EXPECT_EQ(bed.caption("lblMySQLDataVersion"), "5.1.32");

    fillKORVAInfo(s, "strMySQLODBCDirectory", "SOFTWARE\\MySQL AB\\MySQL Connector/ODBC 3.51");
    EXPECT_EQ(bed.caption("lblMySQLODBCdirectory"), "SOFTWARE\\MySQL AB\\MySQL Connector/ODBC 3.51");

    fillKORVAInfoStatus(s, "strStatusMySQLODBCDirectory", "Installed");
    EXPECT_EQ(s.status.strStatusMySQLODBCDirectory, "Installed");
    EXPECT_EQ(bed.caption("lblStatusMySQLODBCdirectory"), "Installed");
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(StatusRecord, DatabaseVersionFollowsTheExactApplicationStatus) {
    SuiteBed bed;
    const std::pair<const char*, const char*> cases[] = {
        {"Installed", "korvadb20100830"}, {"installed", "Unknown"}, {"Unknown", "Unknown"}};
    for (const auto& [status, dbVersion] : cases) {
        fillKORVAInfoStatus(bed.suite, "strStatusKORVADirectory", status);
        EXPECT_EQ(bed.caption("lblStatusKORVADirectory"), status);
        EXPECT_EQ(bed.caption("lblKORVADBVer"), dbVersion) << status;
    }
}

TEST(StatusRecord, EmptyUnknownOrWrongCaseKeysChangeNothing) {
    SuiteBed bed;
    Suite& s = bed.suite;
    const auto labelsBefore = snapshot(bed.win());
    const ComponentStatus before = s.status;
    for (const char* key : {"", "strNoSuchKey", "STRMYSQLVERSION", "strStatusMySQLVersion"}) {
        fillKORVAInfo(s, key, "x");
        fillKORVAInfoStatus(s, key, "x");
    }
    fillKORVAInfo(s, "strStatusJavaDirectory", "x"); // a status key given to the value setter
    fillKORVAInfoStatus(s, "strJavaDirectory", "x");
    EXPECT_EQ(snapshot(bed.win()), labelsBefore);
    EXPECT_EQ(s.status.strMySQLVersion, before.strMySQLVersion);
    EXPECT_EQ(s.status.strJavaDirectory, before.strJavaDirectory);
    EXPECT_EQ(s.status.strStatusJavaDirectory, before.strStatusJavaDirectory);
    EXPECT_TRUE(bed.ui.boxes().empty());
}

TEST(StatusRecord, ResetRestoresEveryDefaultAndTheNoticeFrames) {
    SuiteBed bed;
    Suite& s = bed.suite;
    ComponentStatus& st = s.status;
    const char* valueLabels[] = {"lblJavaDirectory",
                                 "lblJavaVersion",
                                 "lblMySQLDirectory",
                                 "lblMySQLVersion",
                                 "lblMySQLDataVersion",
                                 "lblMySQLDataDirectory",
                                 "lblMySQL50Directory",
                                 "lblMySQL50Version",
                                 "lblKORVAdirectory",
                                 "lblMySQLBrowserDirectory",
                                 "lblMySQLBrowserVersion",
                                 "lblMySQLODBCdirectory",
                                 "lblMySQLODBCVersion",
                                 "lblStatusJavaDirectory",
                                 "lblStatusMySQLDirectory",
                                 "lblStatusMySQLDataDirectory",
                                 "lblStatusMySQL50Directory",
                                 "lblStatusKORVADirectory",
                                 "lblStatusMySQLBrowserDirectory",
                                 "lblStatusMySQLODBCdirectory",
                                 "lblKORVADBVer"};
    for (const char* l : valueLabels)
        bed.win().ctl(l).setCaption("stale");
    bed.win().ctl("lblKORVAVersion").setCaption("stale");
    st.strJavaDirectory = st.strStatusKORVADirectory = st.gKORVADBDirectory = st.gKORVADBStatus = "stale";
    st.gMySQLWorks = true;
    st.gMySQLTestMessage = "stale";
    st.gODBCInstaller = st.gInnoDBEnabled = "stale";
    bed.win().ctl("FrameImportantJava").setVisible(true);
    bed.win().ctl("FrameImportantRemoveMySQL").setVisible(false);

    iniKORVASystemInfo(s);

    for (const char* l : valueLabels)
        EXPECT_EQ(bed.caption(l), "Unknown") << l;
    EXPECT_EQ(bed.caption("lblKORVAVersion"), "KORVA20100826");
    EXPECT_EQ(st.strKORVAVersion, "KORVA20100826");
    EXPECT_EQ(st.strJavaDirectory, "Unknown");
    EXPECT_EQ(st.strStatusKORVADirectory, "Unknown");
    EXPECT_EQ(st.gKORVADBDirectory, "Unknown");
    EXPECT_EQ(st.gKORVADBStatus, "Unknown");
    EXPECT_FALSE(st.gMySQLWorks);
    EXPECT_EQ(st.gMySQLTestMessage, "");
    EXPECT_EQ(st.gODBCInstaller, "Unknown");
    EXPECT_EQ(st.gInnoDBEnabled, "Unknown");
    for (const char* frame :
         {"FrameImportantJava", "FrameImportantSetupMySQL", "FrameImportantInstallQueryBrowser",
          "FrameImportantInstallMySQLODBC", "FrameImportantInstallKORVA"})
        EXPECT_FALSE(bed.win().ctl(frame).visible()) << frame;
    EXPECT_TRUE(bed.win().ctl("FrameImportantRemoveMySQL").visible());
    EXPECT_TRUE(bed.win().ctl("lblMySQL50Installed_Msg").visible());
    EXPECT_TRUE(bed.ui.boxes().empty());
}
