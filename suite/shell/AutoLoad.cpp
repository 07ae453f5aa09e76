// The main window: its controls, its events, the blinking instruction line and the small
// hidden or forwarding buttons.
#include "suite/shell/AutoLoad.h"

#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/install/Installers.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/Utility.h"
#include "suite/shell/Main.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

namespace {

constexpr const char* kModule = "AutoLoad.frm";
constexpr int kBlinkIntervalMs = 300;

} // namespace

std::unique_ptr<Form> makeAutoLoad(Suite& s) {
    auto form = std::make_unique<Form>("AutoLoad", "KORVA2010 Installation Suite");
    Form& f = *form;
    f.width = 1000;
    f.height = 720;
    const Place window{f};

    window.label("lblSuiteTitle", "KORVA Installation Suite");
    window.label("lblSPVersion").setVisible(false);
    window.label("lblSuiteReleasedate").setVisible(false);
    window.label("LabelInstruction1",
                 "To install KORVA, review the System Information (the left-most tab), then "
                 "work through the tabs in order from left to right.");
    window.label("lblMsgDOS",
                 "This Suite invokes DOS screens to perform necessary tasks during installation; please "
                 "disregard all popup DOS screens.");

    Control& tabs = window.add("SSTabMain", ControlKind::TabControl);
    tabs.tabCaptions() = {"System Information",        "Install Java",
                          "Remove Existing MySQL 5.0", "Set up MySQL",
                          "Install KORVA Application", "Install Query Browser",
                          "&Install MySQL ODBC 3.51",  "Help / Contact Info"};
    using Define = void (*)(Suite&, Place);
    const Define pages[] = {
        defineSystemInformationTab, defineInstallJavaTab,  defineRemoveMySQLTab, defineSetupMySQLTab,
        defineInstallKORVATab,      defineQueryBrowserTab, defineODBCTab,        defineHelpTab};
    for (int page = 0; page < 8; ++page)
        pages[page](s, Place{f, &tabs, page});

    window.button("cmdClose", "Exit Suite");

    Control& timer1 = window.add("Timer1", ControlKind::Timer);
    timer1.setInterval(1000);
    timer1.setEnabled(false);
    window.add("Timer2", ControlKind::Timer).setEnabled(false);
    // Tools for folder tests and listings; never shown.
    window.add("DrvList", ControlKind::DriveList).setVisible(false);
    window.add("DirList", ControlKind::DirList).setVisible(false);
    window.add("FilList", ControlKind::FileList).setVisible(false);

    f.onLoad = [&s] { AutoLoad_Load(s); };
    f.onUnload = [&s] { AutoLoad_Unload(s); };
    tabs.onGotFocus = [&s] { SSTabMain_GotFocus(s); };
    timer1.onTimer = [&s] { Timer1_Timer(s); };
    f.ctl("Timer2").onTimer = [&s] { Timer2_Timer(s); };
    f.ctl("cmdClose").onClick = [&s] { cmdClose_Click(s); };
    f.ctl("cmdUpdateSytem").onClick = [&s] { cmdUpdateSytem_Click(s); };
    f.ctl("Command1").onClick = [&s] { Command1_Click(s); };
    f.ctl("Command2").onClick = [&s] { Command2_Click(s); };
    f.ctl("DrvList").onChange = [&f] { f.ctl("DirList").setCaption(f.ctl("DrvList").caption()); };
    f.ctl("DirList").onChange = [&s] { s.ui.setBusy(false); };
    f.ctl("txtDirectory").onChange = [&s] { s.ui.setBusy(false); };

    wireMySQLTab(s, f);
    wireInstallTabs(s, f);
    return form;
}

void SSTabMain_GotFocus(Suite& s) {
    Form& f = s.forms().AutoLoad();
    Control& timer1 = f.ctl("Timer1");
    Control& timer2 = f.ctl("Timer2");
    if (!s.gBlinkDone) {
        s.gBlinkCount = 0;
        timer1.setInterval(kBlinkIntervalMs);
        timer2.setInterval(kBlinkIntervalMs);
        timer1.setEnabled(true);
        timer2.setEnabled(true);
    } else {
        timer1.setEnabled(false);
        timer2.setEnabled(false);
        f.ctl("lblMsgDOS").setVisible(true);
    }
}

void Timer1_Timer(Suite& s) {
    Control& line = s.forms().AutoLoad().ctl("LabelInstruction1");
    ++s.gBlinkCount;
    line.setVisible(!line.visible());
    if (s.gBlinkCount > 5)
        s.gBlinkDone = true;
}

void Timer2_Timer(Suite& s) {
    if (s.gBlinkCount > 5 || s.gBlinkDone) {
        Form& f = s.forms().AutoLoad();
        f.ctl("Timer1").setEnabled(false);
        f.ctl("Timer2").setEnabled(false);
        f.ctl("LabelInstruction1").setVisible(true);
    }
}

void cmdUpdateSytem_Click(Suite& s) {
    try {
        cmdConfigureStartMySQL_Click(s);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "cmdUpdateSytem_Click", kModule);
    }
}

void Command1_Click(Suite& s) {
    try {
        const std::string dir =
            DeleteLastBackSlash(s, vbTrim(s.forms().AutoLoad().ctl("lblMySQLDirectory").caption()));
        fillKORVAInfo(s, "strMySQLDirectory", dir);
        CreateScripts(s, false);
    } catch (const std::exception& e) {
        reportError(s.ui, e, "Command1_Click", kModule);
    }
}

void Command2_Click(Suite& s) {
    s.forms().AutoLoad().ctl("cmdConfigureStartMySQL").setEnabled(true);
}

} // namespace korva
