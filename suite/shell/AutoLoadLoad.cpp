// The main window's load: home directory, Windows panel, release captions, UAC advice,
// detection, and the start tab.
#include "suite/shell/AutoLoad.h"

#include "korva/platform/Text.h"
#include "korva/platform/VbConvert.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/DefaultDatabase.h"
#include "suite/detect/Detection.h"
#include "suite/detect/KORVASearch.h"
#include "suite/install/Installers.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/Utility.h"
#include "suite/shell/Main.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

namespace {

const std::string kUacAdvice =
    "During KORVA installation, the operating system may automatically offer the option to temporarily "
    "disable/override User Account Control (UAC). This option should be selected.\r\n"
    "If the user continues to have UAC problems after choosing a temporary override, or \r\n"
    "if the temporary override option is not automatically provided on a particular system, \r\n"
    "it may be necessary to turn off UAC manually.";
const std::string kVistaAndWin7Pointer = "Please refer to 'Vista_Security_Disable_Instructions.pdf' or "
                                         "'Turnoff_UAC_Win7_OSFamily.pdf', available in "
                                         "this Suite under readme folder, for how to turn off UAC.";

bool usable(const std::string& v) {
    return !v.empty() && v != kUnknown;
}

// Numeric value of a piece of a version text, when it is one.
bool numberOf(const std::string& text, double& value) {
    if (!IsAnInteger(Variant(text)))
        return false;
    const auto parsed = vbParseNumber(text);
    if (!parsed)
        return false;
    value = *parsed;
    return true;
}

// VB's Mid$(s, start, length) with a 1-based start: shorter or empty past the end.
std::string mid(const std::string& s, std::size_t start, std::size_t length = std::string::npos) {
    return start - 1 < s.size() ? s.substr(start - 1, length) : std::string();
}

void adviseOnUac(Suite& s) {
    const std::string readme = s.gHomeDir + "\\readme";
    auto offerDocument = [&](const std::string& document, const std::string& pointer) {
        if (FindAFile(s, readme, document, false)) {
            s.ui.msgBox(kUacAdvice, MsgButtons::OK, MsgIcon::Information);
            if (s.ui.msgBox("Would you like to view information on how to turn off UAC?", MsgButtons::YesNo,
                            MsgIcon::Question) == MsgResult::Yes)
                OpenAFile(s, readme, document);
        } else {
            s.ui.msgBox(kUacAdvice + "\r\n\r\n" + pointer, MsgButtons::OK, MsgIcon::Information);
        }
    };
    const auto major = s.gWinMajorVersion;
    const auto minor = s.gWinMinorVersion;
    if (major == 6 && minor == 0)
        offerDocument("Vista_Security_Disable_Instructions.pdf", kVistaAndWin7Pointer);
    else if (major == 6 && minor == 1)
        offerDocument(
            "Turnoff_UAC_Win7_OSFamily.pdf",
            "Please refer to 'Turnoff_UAC_Win7_OSFamily.pdf', available in this Suite under readme folder, "
            "for how to turn off UAC.");
    else if (major == 6 || (major == 5 && minor == 2))
        s.ui.msgBox(kUacAdvice + "\r\n\r\n" + kVistaAndWin7Pointer, MsgButtons::OK, MsgIcon::Information);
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

bool isLaterMySQLVersion(const std::string& v) {
    const std::string m = gMySQLVersion;
    double a = 0, b = 0;
    if (mid(v, 1, 4) == mid(m, 1, 4) && mid(v, 5) != mid(m, 5) && numberOf(mid(v, 5), a) &&
        numberOf(mid(m, 5), b) && a > b)
        return true;
    if (numberOf(mid(v, 1, 1), a) && numberOf(mid(m, 1, 1), b) && a > b)
        return true;
    return mid(v, 1, 1) == mid(m, 1, 1) && mid(v, 3, 1) != mid(m, 3, 1) && numberOf(mid(v, 3, 1), a) &&
           numberOf(mid(m, 3, 1), b) && a > b;
}

void SetReleaseCaptions(Suite& s) {
    Form& f = s.forms().AutoLoad();
    auto caption = [&f](const char* name, const std::string& text) { f.ctl(name).setCaption(text); };
    auto tip = [&f](const char* name, const std::string& text) { f.ctl(name).setToolTip(text); };
    const std::string release = gKORVARelease;
    const std::string java = gJavaVersion;
    const std::string mysql = gMySQLVersion;

    caption("lblSuiteTitle", release + " Installation Suite");
    caption("lblSPVersion", gSPVersion);
    caption("lblSuiteReleasedate", std::string("Release date: ") + gReleaseDate);
    tip("lblKORVAVersion", "The version of " + release + " java source code.");
    tip("lblKORVAdirectory", "The folder/directory where " + release + " java application was installed.");
    tip("lblKORVADBVer", "The default database of " + release + ".");
    tip("lblKORVADBdirectory", "The folder/directory where " + release + " default database was installed.");
    tip("lblStatusKORVADB", "The install status of " + release + " default database.");
    caption("lblStatusKORVADB", kUnknown);
    Control& tabs = f.ctl("SSTabMain");
    tabs.setTabCaption(1, "Install Java " + java);
    tabs.setTabCaption(3, "Setup MySQL " + mysql);
    caption("lbl31", "Java " + java + ":");
    caption("Label29", "MySQL " + mysql + ":");
    caption("Label30", "  MySQL data:");
    caption("Label28", "KORVA Application:");
    caption("lblKORVADB", "KORVA Database:");
    caption("lblKORVADBVer", kUnknown);
    caption("Label68", "MySQL 5.0:");
    caption("FrameInstallJava", "Install Java " + java);
    caption("Label22", "1. Java  " + java + " must be installed before installing the KORVA application.");
    caption("Label73", "Java  " + java +
                           " has been installed. If you want to remove it, use the following manual steps:");
    caption("Label72", std::string("a) Select 'Java(TM) 6 Update") + gJavaUpdate +
                           " ' from start -> Control Panel -> Add or Remove Programs, then click 'Remove'.");
    caption("Label71", std::string("b) Select 'Java(TM) SE Development Kit 6 Update") + gJavaUpdate +
                           " ' from start -> Control Panel -> Add or Remove Programs, then click 'Remove'.");
    caption("Label70", "- Click the 'Install' button to reinstall Java  " + java +
                           " if necessary (e.g., if you see a warning of missing java application).");
    caption("FrameRemoveNewMySQL", "To Remove Newer MySQL (versions later than " + mysql + ")");
    caption("Label54", "- " + release + " may not run with older MySQL (v 5.0.xx or earlier.)");
    caption("Label57",
            "- Running " + release +
                " on a machine with multiple versions of MySQL is not recommended nor supported by TELMA.");
    caption("Label56",
            "- Running " + release +
                " on a machine with a newer version of MySQL may require different configuration,");
    caption("Label78",
            "   Note that the newer versions of MySQL may behave differently from MySQL " + mysql + ".");
    caption("Label86", "- To avoid potential conflict problem, install only one version of MySQL (i.e., " +
                           mysql + ") for KORVA. See Note/Tips below.");
    caption("FrameSetupMySQL", "Setup MySQL " + mysql + "  ");
    caption("Label14", "4. Click 'Configure' button.");
    caption("Label64", "- MySQL " + mysql + " is required by " + release + ".");
    caption("Label49",
            "- The 'Setup' button also allows you to remove MySQL " + mysql + " should it be necessary.");
    caption("Label44", "1. Both Java " + java + " and MySQL " + mysql +
                           " must be installed before installing the KORVA application.");
    caption("Label45",
            std::string("- ") + gKORVAVersion +
                " application has been installed.  To remove it, double-click 'KORVA Uninstall' icon on "
                "your desktop, or");
    caption("lblchkKORVAInstalled",
            "- To remove KORVA application, double-click 'KORVA Uninstall' icon on your desktop, or");
    caption("Label79", "  select 'KORVA Uninstall' from  start -> Programs -> KORVA.");
    caption("Label17", "- Select 'KORVA Uninstall' from  start -> Programs -> KORVA.");
    caption("Label58", std::string("3. Click 'Install' button to install KORVA (") + gKORVAVersion +
                           " code and " + gKORVADefaultDB + " database.)");
    caption("Label96", "We strongly recommend installing KORVA on the C drive. Please wait unitl the "
                       "installation program starts.");
    caption("Label90",
            "- Double-click 'KORVA Master' icon from desk top to run KORVA, or select 'KORVA Master' from "
            "start -> Programs -> KORVA.");
    caption("Label88", "4. You must click 'Configure KORVA' button after 'Install' is completed.");
    caption("Label60", "1. View '" + release + " User Guide'.");
    caption("Label61", "2. View '" + release + " Software Design and Reference Manual'.");
    caption("Label16", "3. View " + release + " Database design.");
    caption("FrameProblemsSolutions", "Known Problems/Solutions during " + release + " Installation");
    caption("Label47",
            "3. View sample code for converting older MySQL data (e.g., in version 3.23) into v  " + mysql +
                ".");
    caption("Label48",
            "1. View how to resolve the problem of Vista or Windows 7 security setup, which may reject "
            "KORVA installation.");
    caption("Label38", "2. View Troubleshooting.");
    caption("Label40", "3. View Errata file.");
    caption("Label2", "4. View '" + release + " Installation Suite User Guide'.");
    f.ctl("txtMySQLDataDir").setText("C:\\MySQL");

    // Program-files folder of the KORVA application.
    f.ctl("txtKORVAAppDir").setText(programFilesForKORVA(s) + "\\" + gKORVAVersion);
    f.ctl("txtMySQLDataDir").setText("C:\\MySQL");

    f.ctl("cmdConfigureStartMySQL").setEnabled(true);
    f.ctl("lblTestMySQL").setVisible(true);
    f.ctl("cmdTestMySQL").setVisible(true);
    f.ctl("cmdTestMySQL").setEnabled(true);
    s.mysql.gResetMySQLData = true;

    // The MySQL line last, so that a later version keeps "Configure" disabled.
    setMySQLVersionLine(s);
}

void setMySQLVersionLine(Suite& s) {
    Form& f = s.forms().AutoLoad();
    const std::string mysql = gMySQLVersion;
    const std::string v = s.status.strMySQLVersion;
    if (!usable(v) || !IsAnInteger(Variant(mid(v, 1, 1))))
        return;
    if (v == mysql) {
        f.ctl("lblchkMySQLInstalled")
            .setCaption("- MySQL " + mysql +
                        " has been installed. To remove it, click 'Setup' button, then select "
                        "'Remove'.");
    } else if (isLaterMySQLVersion(v)) {
        f.ctl("lblchkMySQLInstalled")
            .setCaption("- MySQL " + v + " (later than " + mysql +
                        ") has been installed. To remove it, use the original install program.");
        f.ctl("cmdExecuteInstallMySQL").setEnabled(false);
        f.ctl("cmdConfigureStartMySQL").setEnabled(false);
    } else {
        f.ctl("lblchkMySQLInstalled")
            .setCaption("- An earlier version of MySQL " + v + " has been installed.");
    }
}

void AutoLoad_Load(Suite& s) {
    Form& f = s.forms().AutoLoad();
    guarded(s, "Form_Load", kAutoLoadModule, [&] {
        s.bTuningPending = true;
        s.bKORVAConfigPending = false;
        s.mysql.gRememberedDrive.clear();

        s.gHomeDir = getHomeDir(s);
        if (equalsIgnoreCase(s.gHomeDir, "STOP")) {
            s.gHomeDir.clear();
            s.ui.msgBox(
                "Error: executable files not found. Error occurred in Form_Load of module AutoLoad.frm\r\n"
                "Program failed to start.",
                MsgButtons::OK, MsgIcon::Critical);
            AutoLoad_Unload(s);
            return;
        }

        s.gRestartCode = 0;
        s.mysql.gMySQLBatchDirectory.clear();
        s.gBlinkDone = false;

        FillWinSysInfo(s);
        SetReleaseCaptions(s);
        iniKORVASystemInfo(s);
        adviseOnUac(s);
        SetupInstallPrograms(s);

        SearchKORVAStep1(s, true);
        bool mysql51 = false;
        RefreshKORVASystemInfo(s, mysql51, false, true);
        if (mysql51)
            RunTestMySQL(s, true);

        if (s.status.gMySQLWorks) {
            f.ctl("FrameImportantSetupMySQL").setVisible(true);
            f.ctl("lblTestMySQL").setVisible(true);
        } else {
            f.ctl("cmdConfigureStartMySQL").setEnabled(true);
            f.ctl("FrameImportantSetupMySQL").setVisible(false);
            f.ctl("lblTestMySQL").setVisible(true);
        }
        f.ctl("cmdTestMySQL").setVisible(true);
        f.ctl("cmdTestMySQL").setEnabled(true);
        // The captions were set while the record was still reset: only now is the version known.
        setMySQLVersionLine(s);

        const std::string v50 = vbTrim(s.status.strMySQL50Version);
        f.ctl("cmdRemoveMySQL5027")
            .setEnabled(usable(s.status.strMySQL50Directory) &&
                        (startsWith(v50, "5.0") || startsWith(v50, "5.0.27")));

        SearchKORVADB(s, true);

        s.ui.bringToFront(f);
        f.ctl("SSTabMain").setTab(s.gStartTab);
    });
}

} // namespace korva
