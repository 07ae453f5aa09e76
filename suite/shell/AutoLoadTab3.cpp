// Tab 3, "Set up MySQL": install, configure, test and tune MySQL.
#include "suite/shell/AutoLoad.h"

namespace korva {

namespace {

Control& hidden(Control& c) {
    c.setVisible(false);
    return c;
}

} // namespace

void defineSetupMySQLTab(Suite& /*s*/, Place page) {
    Place important = page.frame("FrameImportantSetupMySQL", "Important ");
    important.label("lblchkMySQLInstalled", kMySQLLineDesign);
    important.label("Label49");

    // The application folder the KORVA installer proposes; kept hidden, read by the search.
    Place korvaDir = page.frame("frameKORVADirectory", "KORVA application directory");
    korvaDir.form.ctl("frameKORVADirectory").setVisible(false);
    korvaDir.text("txtKORVAAppDir");
    hidden(korvaDir.button("cmdBrowsKORVAAppDir", "Browse")).setEnabled(false);

    Place setup = page.frame("FrameSetupMySQL", "Setup MySQL");
    setup.label("lblSetupMySQLStep1", "1. View the MySQL installation instructions.");
    setup.button("cmdOpenInstruction", "View");
    setup.label("lblSetupMySQLStep2", "2. Click 'Setup' to install MySQL 5.1.32.");
    setup.button("cmdExecuteInstallMySQL", "Setup",
                 "Click 'Setup' to install, modify, remove, or repair MySQL 5.1.32.");
    hidden(setup.text("txtDirectory", "C:\\Program Files\\MySQL\\MySQL Server 5.1")).setLocked(true);
    setup.label("lblSetupMySQLInstallDir", "   MySQL install directory:");
    setup.button("cmdBrowse", "&Browse").setEnabled(false);
    setup.label("LabelUpdateSystem", "Click 'Update System' button after 'Setup' is completed.")
        .setEnabled(false);
    setup.button("cmdUpdateSytem", "Update Sytem", "Click to update system information.").setEnabled(false);
    hidden(setup.text("txtMySQLDataDir", "C:\\MySQL")).setEnabled(false);
    hidden(setup.button("cmdBrowseDataDirectory", "&Browse")).setEnabled(false);
    hidden(setup.button("cmdYesMySQLData", "Yes")).setEnabled(false);
    hidden(setup.button("cmdNoMySQLData", "No")).setEnabled(false);
    Control& port = hidden(setup.text("txtPortNumber", "3306"));
    port.setLocked(true);
    port.setToolTip("The port number that MySQL is using. ");
    setup.label("Label14");
    setup.button("cmdConfigureStartMySQL", "Configure");
    setup.label("lblPreviewNoConfigure",
                "   To see how MySQL can be configured by hand instead, click 'Preview'.");
    setup.button("cmdPreviewNoConfigure", "Preview");
    hidden(setup.button("Command2", "Command2")).setEnabled(false);
    setup.label("lblTestMySQL", "5. Click 'Test MySQL' button to check that MySQL is running.");
    setup.button("cmdTestMySQL", "Test MySQL");
    setup.label("lblTuneMySQL", "6. Optionally, click 'Tune MySQL' to tune MySQL for KORVA.");
    setup.button("cmdTuneMySQL", "Tune MySQL", "Tune MySQL for KORVA for better performance.");
    setup.label("lblMaxMemoryUsedByMySQL");

    Place note = page.frame("FrameNoteSetupMySQL", "Note/Tips");
    note.label("Label64");
    note.label("lblNoteSetupMySQL2",
               "- In the MySQL installer, choose the 'Typical' setup and keep the default "
               "install folder.");
    note.label("lblNoteSetupMySQL3", "- Do not run the MySQL configuration wizard at the end of the install: "
                                     "'Configure' does that work.");

    hidden(page.button("Command1", "Create Scripts")).setEnabled(false);
}

} // namespace korva
