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
