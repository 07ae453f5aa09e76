// The MySQL tabs of the main window: 2 "Remove Existing MySQL 5.0" and 3 "Set up MySQL" (install,
// configure, test and tune), with the small buttons of tab 3.
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

#include <exception>

namespace korva {

namespace {

Control& hidden(Control& c) {
    c.setVisible(false);
    return c;
}

std::string programFilesForKORVA(Suite& s) {
    switch (s.gWinVersionCode) {
    case 5221:
    case 6021:
        return "C:\\Program Files (x86)";
    case 5020:
    case 5120:
    case 5220:
    case 6020:
        return "C:\\Program Files";
    default:
        return CheckDirectoryExists(s, "C:\\Program Files (x86)") ? "C:\\Program Files (x86)"
                                                                  : "C:\\Program Files";
    }
}

} // namespace

void defineRemoveMySQLTab(Suite& s, Place page) {
    Place note = page.frame("FrameNoteRemoveMySQL", "Note/Tips");
    note.labels({"Label54", "Label57", "Label56", "Label78"});

    Place important = page.frame("FrameImportantRemoveMySQL", "Important ");
    important.labels({"lblMySQL50Installed_Msg", "Label86"});

    Place newer = page.frame("FrameRemoveNewMySQL", "To Remove Newer MySQL");
    newer.label("lblRemoveNewMySQL1",
                "- Remove a newer MySQL with its original install program, or from start -> "
                "Control Panel -> Add or Remove Programs.");
    newer.label("lblRemoveNewMySQL2",
                "- Then return to the 'Setup MySQL' tab to install the MySQL version that "
                "KORVA needs.");

    Place older = page.frame("FrameRemoveOldMySQL",
                             "To Remove Older Versions of MySQL (versions earlier than 5.1.32) ");
    older.label("lblRemoveOldStep1", "1. View how to remove MySQL 5.0.");
    documentButton(s, older, "cmdOpenRemoveMySQL5027pdf", "View", {"RemovelMySQL5027.pdf"});
    older.label("lblRemoveOldStep2", "2. Click 'Remove 5.0' to start the MySQL 5.0 remove program.");
    older.button("cmdRemoveMySQL5027", "Remove 5.0", "Click to uninstall MySQL 5.0.").onClick = [&s] {
        cmdRemoveMySQL5027_Click(s);
    };
    older.label("lblRemoveOldStep3", "3. View how to remove MySQL 4 and earlier versions.");
    documentButton(s, older, "cmdOpenRemoveMySQL4", "View", {"RemoveSQL4AndEarlier.pdf"});
    // Same document as the "View" above; the remove flow presses it by code.
    documentButton(s, older, "cmdOpenRemoveMySQL4pdf", "Open R&emoveMySQL4AndEarlier.pdf",
                   {"RemoveSQL4AndEarlier.pdf"})
        .setVisible(false);
}

void releaseCaptionsRemoveMySQLTab(Suite& /*s*/, Place page) {
    const std::string release = gKORVARelease;
    const std::string mysql = gMySQLVersion;
    page.setCaption("FrameRemoveNewMySQL", "To Remove Newer MySQL (versions later than " + mysql + ")");
    page.setCaption("Label54", "- " + release + " may not run with older MySQL (v 5.0.xx or earlier.)");
    page.setCaption(
        "Label57",
        "- Running " + release +
            " on a machine with multiple versions of MySQL is not recommended nor supported by TELMA.");
    page.setCaption("Label56",
                    "- Running " + release +
                        " on a machine with a newer version of MySQL may require different configuration,");
    page.setCaption("Label78", "   Note that the newer versions of MySQL may behave differently from MySQL " +
                                   mysql + ".");
    page.setCaption("Label86",
                    "- To avoid potential conflict problem, install only one version of MySQL (i.e., " +
                        mysql + ") for KORVA. See Note/Tips below.");
}

void defineSetupMySQLTab(Suite& s, Place page) {
    Place important = page.frame("FrameImportantSetupMySQL", "Important ");
    important.label("lblchkMySQLInstalled", kMySQLLineDesign);
    important.label("Label49");

    // The application folder the KORVA installer proposes; kept hidden, read by the search.
    Place korvaDir = page.frame("frameKORVADirectory", "KORVA application directory");
    korvaDir.form.ctl("frameKORVADirectory").setVisible(false);
    korvaDir.text("txtKORVAAppDir");
    Control& browseKORVA = hidden(korvaDir.button("cmdBrowsKORVAAppDir", "Browse"));
    browseKORVA.setEnabled(false);
    browseKORVA.onClick = [&s] {
        guarded(s, "cmdBrowsKORVAAppDir_Click", kAutoLoadModule,
                [&] { s.ui.showForm(s.forms().frmSelectKORVADirectory(), false); });
    };

    Place setup = page.frame("FrameSetupMySQL", "Setup MySQL");
    setup.label("lblSetupMySQLStep1", "1. View the MySQL installation instructions.");
    documentButton(s, setup, "cmdOpenInstruction", "View", {"InstallMySQL5132.pdf"});
    setup.label("lblSetupMySQLStep2", "2. Click 'Setup' to install MySQL 5.1.32.");
    setup
        .button("cmdExecuteInstallMySQL", "Setup",
                "Click 'Setup' to install, modify, remove, or repair MySQL 5.1.32.")
        .onClick = [&s] { cmdExecuteInstallMySQL_Click(s); };
    Control& directory = hidden(setup.text("txtDirectory", "C:\\Program Files\\MySQL\\MySQL Server 5.1"));
    directory.setLocked(true);
    directory.onChange = [&s] { s.ui.setBusy(false); };
    setup.label("lblSetupMySQLInstallDir", "   MySQL install directory:");
    Control& browse = setup.button("cmdBrowse", "&Browse");
    browse.setEnabled(false);
    browse.onClick = [&s] {
        guarded(s, "cmdBrowse_Click", kAutoLoadModule,
                [&] { s.ui.showForm(s.forms().frmSelectDirectory(), false); });
    };
    setup.label("LabelUpdateSystem", "Click 'Update System' button after 'Setup' is completed.")
        .setEnabled(false);
    Control& update = setup.button("cmdUpdateSytem", "Update Sytem", "Click to update system information.");
    update.setEnabled(false);
    update.onClick = [&s] { cmdUpdateSytem_Click(s); };
    Control& dataDir = hidden(setup.text("txtMySQLDataDir", "C:\\MySQL"));
    dataDir.setEnabled(false);
    dataDir.onChange = [&s] { s.ui.setBusy(false); };
    dataDir.onLostFocus = [&s] { txtMySQLDataDir_LostFocus(s); };
    Control& browseData = hidden(setup.button("cmdBrowseDataDirectory", "&Browse"));
    browseData.setEnabled(false);
    browseData.onClick = [&s] { cmdBrowseDataDirectory_Click(s); };
    Control& yes = hidden(setup.button("cmdYesMySQLData", "Yes"));
    yes.setEnabled(false);
    yes.onClick = [&s] { s.mysql.gResetMySQLData = true; };
    Control& no = hidden(setup.button("cmdNoMySQLData", "No"));
    no.setEnabled(false);
    no.onClick = [&s] { s.mysql.gResetMySQLData = false; };
    Control& port = hidden(setup.text("txtPortNumber", "3306"));
    port.setLocked(true);
    port.setToolTip("The port number that MySQL is using. ");
    port.onLostFocus = [&s] { txtPortNumber_LostFocus(s); };
    setup.label("Label14");
    setup.button("cmdConfigureStartMySQL", "Configure").onClick = [&s] { cmdConfigureStartMySQL_Click(s); };
    setup.label("lblPreviewNoConfigure",
                "   To see how MySQL can be configured by hand instead, click 'Preview'.");
    documentButton(s, setup, "cmdPreviewNoConfigure", "Preview", {"NoConfigure.pdf"});
    Control& command2 = hidden(setup.button("Command2", "Command2"));
    command2.setEnabled(false);
    command2.onClick = [&s] { Command2_Click(s); };
    setup.label("lblTestMySQL", "5. Click 'Test MySQL' button to check that MySQL is running.");
    setup.button("cmdTestMySQL", "Test MySQL").onClick = [&s] { cmdTestMySQL_Click(s); };
    setup.label("lblTuneMySQL", "6. Optionally, click 'Tune MySQL' to tune MySQL for KORVA.");
    setup.button("cmdTuneMySQL", "Tune MySQL", "Tune MySQL for KORVA for better performance.").onClick =
        [&s] { cmdTuneMySQL_Click(s); };
    setup.label("lblMaxMemoryUsedByMySQL");

    Place note = page.frame("FrameNoteSetupMySQL", "Note/Tips");
    note.label("Label64");
    note.label("lblNoteSetupMySQL2",
               "- In the MySQL installer, choose the 'Typical' setup and keep the default "
               "install folder.");
    note.label("lblNoteSetupMySQL3", "- Do not run the MySQL configuration wizard at the end of the install: "
                                     "'Configure' does that work.");

    Control& command1 = hidden(page.button("Command1", "Create Scripts"));
    command1.setEnabled(false);
    command1.onClick = [&s] { Command1_Click(s); };
}

void releaseCaptionsSetupMySQLTab(Suite& s, Place page) {
    const std::string mysql = gMySQLVersion;
    page.setTabCaption("Setup MySQL " + mysql);
    page.setCaption("FrameSetupMySQL", "Setup MySQL " + mysql + "  ");
    page.setCaption("Label14", "4. Click 'Configure' button.");
    page.setCaption("Label64", "- MySQL " + mysql + " is required by " + gKORVARelease + ".");
    page.setCaption("Label49", "- The 'Setup' button also allows you to remove MySQL " + mysql +
                                   " should it be necessary.");

    Form& f = page.form;
    f.ctl("txtMySQLDataDir").setText("C:\\MySQL");
    // Program-files folder of the KORVA application.
    f.ctl("txtKORVAAppDir").setText(programFilesForKORVA(s) + "\\" + gKORVAVersion);
    f.ctl("cmdConfigureStartMySQL").setEnabled(true);
    f.ctl("lblTestMySQL").setVisible(true);
    f.ctl("cmdTestMySQL").setVisible(true);
    f.ctl("cmdTestMySQL").setEnabled(true);
    s.mysql.gResetMySQLData = true;
}

void cmdUpdateSytem_Click(Suite& s) {
    guarded(s, "cmdUpdateSytem_Click", kAutoLoadModule, [&] { cmdConfigureStartMySQL_Click(s); });
}

void Command1_Click(Suite& s) {
    guarded(s, "Command1_Click", kAutoLoadModule, [&] {
        const std::string dir =
            DeleteLastBackSlash(s, vbTrim(s.forms().AutoLoad().ctl("lblMySQLDirectory").caption()));
        fillKORVAInfo(s, "strMySQLDirectory", dir);
        CreateScripts(s, false);
    });
}

void Command2_Click(Suite& s) {
    s.forms().AutoLoad().ctl("cmdConfigureStartMySQL").setEnabled(true);
}

} // namespace korva
