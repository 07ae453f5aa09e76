// The install tabs of the main window: 1 "Install Java", 4 "Install KORVA Application",
// 5 "Install Query Browser", 6 "Install MySQL ODBC 3.51" and 7 "Help / Contact Info".
#include "suite/install/Installers.h"

namespace korva {

void defineInstallJavaTab(Suite& s, Place page) {
    Place important = page.frame("FrameImportantJava", "Important ");
    important.labels({"Label73", "Label72", "Label71", "Label70"});

    Place note = page.frame("FrameNoteJava", "Note/Tips");
    note.label("lblNoteJava1",
               "- The KORVA application needs the Java Development Kit (JDK), not only the Java "
               "runtime.");
    note.label("lblNoteJava2", "- Accept the default installation folder that the Java installer offers.");
    note.label("lblNoteJava3",
               "- The installer may take a minute to start; please wait for its first screen.");

    Place install = page.frame("FrameInstallJava", "Install Java");
    install.label("Label22");
    install.label("lblInstallJavaStep2", "2. View the Java installation instructions.");
    documentButton(s, install, "cmdOpenInstallJavapdf", "View", {"InstallJava.pdf"});
    install.label("lblInstallJavaStep3", "3. Click 'Install' to start the Java installer.");
    install.button("cmdInstalljava", "Install", "Click to install or re-install Java 1.6.0_12.").onClick =
        [&s] { cmdInstalljava_Click(s); };
}

void releaseCaptionsInstallJavaTab(Suite& /*s*/, Place page) {
    const std::string java = gJavaVersion;
    page.setTabCaption("Install Java " + java);
    page.setCaption("FrameInstallJava", "Install Java " + java);
    page.setCaption("Label22",
                    "1. Java  " + java + " must be installed before installing the KORVA application.");
    page.setCaption("Label73",
                    "Java  " + java +
                        " has been installed. If you want to remove it, use the following manual steps:");
    page.setCaption("Label72",
                    std::string("a) Select 'Java(TM) 6 Update") + gJavaUpdate +
                        " ' from start -> Control Panel -> Add or Remove Programs, then click 'Remove'.");
    page.setCaption("Label71",
                    std::string("b) Select 'Java(TM) SE Development Kit 6 Update") + gJavaUpdate +
                        " ' from start -> Control Panel -> Add or Remove Programs, then click 'Remove'.");
    page.setCaption("Label70", "- Click the 'Install' button to reinstall Java  " + java +
                                   " if necessary (e.g., if you see a warning of missing java application).");
}

void defineInstallKORVATab(Suite& s, Place page) {
    Place note = page.frame("FrameNoteINstallKORVA", "Note/Tips");
    note.label("Label96");
    note.label("lblNoteInstallKORVA2",
               "- The KORVA installer asks for an installation folder; accept the folder it "
               "proposes.");

    Place install = page.frame("FrameInstallKORVA", "Install KORVA Application");
    install.label("Label44");
    install.label("lblInstallKORVAStep2", "2. View the KORVA installation instructions.");
    documentButton(s, install, "cmdOpenInstallKORVApdf", "View", {"InstallKORVA.pdf"});
    install.label("Label58");
    install
        .button("cmdInstallKORVA", "Install",
                std::string("Click to install ") + gKORVARelease + " application.")
        .onClick = [&s] { cmdInstallKORVA_Click(s); };
    install.label("Label88");
    install.button("cmdTestKORVA", "Configure KORVA", "Click to configure KORVA application.").onClick =
        [&s] { cmdTestKORVA_Click(s); };

    Place important = page.frame("FrameImportantInstallKORVA", "Important ");
    important.labels({"Label45", "Label79", "lblchkKORVAInstalled", "Label17", "Label90"});
}

void releaseCaptionsInstallKORVATab(Suite& /*s*/, Place page) {
    page.setCaption("Label44", std::string("1. Both Java ") + gJavaVersion + " and MySQL " + gMySQLVersion +
                                   " must be installed before installing the KORVA application.");
    page.setCaption(
        "Label45",
        std::string("- ") + gKORVAVersion +
            " application has been installed.  To remove it, double-click 'KORVA Uninstall' icon on "
            "your desktop, or");
    page.setCaption("lblchkKORVAInstalled",
                    "- To remove KORVA application, double-click 'KORVA Uninstall' icon on your desktop, or");
    page.setCaption("Label79", "  select 'KORVA Uninstall' from  start -> Programs -> KORVA.");
    page.setCaption("Label17", "- Select 'KORVA Uninstall' from  start -> Programs -> KORVA.");
    page.setCaption("Label58", std::string("3. Click 'Install' button to install KORVA (") + gKORVAVersion +
                                   " code and " + gKORVADefaultDB + " database.)");
    page.setCaption("Label96", "We strongly recommend installing KORVA on the C drive. Please wait unitl the "
                               "installation program starts.");
    page.setCaption(
        "Label90",
        "- Double-click 'KORVA Master' icon from desk top to run KORVA, or select 'KORVA Master' from "
        "start -> Programs -> KORVA.");
    page.setCaption("Label88", "4. You must click 'Configure KORVA' button after 'Install' is completed.");
}

void defineQueryBrowserTab(Suite& s, Place page) {
    Place install = page.frame("FrameInstallQueryBrowser", "Install Query Browser");
    install.label("lblQueryBrowserStep1", "1. View the Query Browser installation instructions.");
    documentButton(s, install, "cmdViewQBInstruction", "View", {"InstallMySQLQueryBrowser.pdf"});
    install.label("lblQueryBrowserStep2", "2. Click 'Install' to install MySQL Query Browser (optional).");
    install.button("cmdInstallBrowser", "Install", "Click to install Query Browser.").onClick = [&s] {
        cmdInstallBrowser_Click(s);
    };

    Place tips = page.frame("FrameTipsInstallQueryBrowser", "Tips");
    tips.label("lblQueryBrowserTip1",
               "- Query Browser is a graphical tool to look at and query the KORVA databases; "
               "KORVA itself does not need it.");
    tips.label("lblQueryBrowserTip2", "- Connect to the server 'localhost', port 3306.");

    Place important = page.frame("FrameImportantInstallQueryBrowser", "Important ");
    important.label("lblQueryBrowserInstalled",
                    "- MySQL Query Browser has been installed. To remove it, use start "
                    "-> Control Panel -> Add or Remove Programs.");
}

void defineODBCTab(Suite& s, Place page) {
    Place note = page.frame("FrameNoteInstallMySQLODBC", "Note/Tips");
    note.label("lblODBCNote1", "- The ODBC driver lets other programs, such as spreadsheets, read the KORVA "
                               "databases; KORVA itself does not need it.");

    Place install = page.frame("FrameInstallMySQLODBC", "Install MySQL ODBC 3.51");
    install.label("lblODBCStep1", "1. View the ODBC driver installation instructions.");
    documentButton(s, install, "cmdViewODBCInstruction", "View", {"InstallMySQLODBC.pdf"});
    install.label("lblODBCStep2", "2. Click 'Install' to install the MySQL ODBC 3.51 driver (optional).");
    install.button("cmdInstallODBC", "Install", "Click to install ODBC driver.").onClick = [&s] {
        cmdInstallODBC_Click(s);
    };
    install.label("lblchkMySQLODBCInstalled", "- MySQL ODBC 3.51 has been installed.").setVisible(false);

    Place important = page.frame("FrameImportantInstallMySQLODBC", "Important ");
    important.label("lblODBCImportant1",
                    "- To remove the ODBC driver, use start -> Control Panel -> Add or Remove "
                    "Programs.");
}

void defineHelpTab(Suite& s, Place page) {
    Place docs = page.frame("FrameHelpDocuments", "Help Documents");
    docs.label("Label60");
    documentButton(s, docs, "cmdOpenUserGuide", "User Guide", {"KORVA2010a_User_Guide.pdf"});
    docs.label("Label61");
    documentButton(s, docs, "cmdViewKORVAERD", "Design Drawings", {"korvamain.pdf", "KORVAOutput.pdf"});
    docs.label("Label16");
    documentButton(s, docs, "cmdViewKORVADB", "KORVA Doc", {"KORVADB.pdf"});
    docs.label("Label47");
    documentButton(s, docs, "cmdViewSampleConvertCode", "Sample code", {"SampleConvetCode.pdf"});
    docs.label("Label2");
    documentButton(s, docs, "cmdViewMatserDoc", "Suite User Guide",
                   {"KORVA 2010aInstallationSuiteUserGuide.pdf"});

    Place contact = page.frame("FrameContacInformation", "Contact Information");
    contact.label("lblContact1",
                  "For questions about KORVA or this installation suite, contact the KORVA team.");
    contact.label("lblContactEmail", "E-mail: " + s.settings.supportEmail);
    contact.label("lblContactWeb", "Web: " + s.settings.agencyWebPage);

    Place problems = page.frame("FrameProblemsSolutions", "Known Problems/Solutions");
    problems.label("Label48");
    documentButton(s, problems, "cmdVista_Security_Disable_Instructionspdf", " Disable UAC Vista",
                   {"Vista_Security_Disable_Instructions.pdf"});
    documentButton(s, problems, "cmdWin7UAC", " Disable UAC Win 7", {"Turnoff_UAC_Win7_OSFamily.pdf"});
    problems.label("Label38");
    documentButton(s, problems, "cmdOpemInstallKORVA2009pdf2", "Troubleshooting", {"TroubleShooting.txt"});
    problems.label("Label40");
}

void releaseCaptionsHelpTab(Suite& /*s*/, Place page) {
    const std::string release = gKORVARelease;
    page.setCaption("Label60", "1. View '" + release + " User Guide'.");
    page.setCaption("Label61", "2. View '" + release + " Software Design and Reference Manual'.");
    page.setCaption("Label16", "3. View " + release + " Database design.");
    page.setCaption("FrameProblemsSolutions", "Known Problems/Solutions during " + release + " Installation");
    page.setCaption("Label47",
                    std::string("3. View sample code for converting older MySQL data (e.g., in version "
                                "3.23) into v  ") +
                        gMySQLVersion + ".");
    page.setCaption("Label48",
                    "1. View how to resolve the problem of Vista or Windows 7 security setup, which may "
                    "reject KORVA installation.");
    page.setCaption("Label38", "2. View Troubleshooting.");
    page.setCaption("Label40", "3. View Errata file.");
    page.setCaption("Label2", "4. View '" + release + " Installation Suite User Guide'.");
}

} // namespace korva
