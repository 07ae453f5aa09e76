// The main window: the window's own controls, the tabs assembled from their folders, its events
// and the blinking instruction line.
#include "suite/shell/AutoLoad.h"

#include "suite/core/Forms.h"
#include "suite/install/Installers.h"
#include "suite/mysql/MySQLSetup.h"

namespace korva {

namespace {

constexpr int kBlinkIntervalMs = 300;

// The tabs of SSTabMain in order, each defined by the folder that owns its flow, which also sets
// the captions naming the release when the window loads (none: nullptr).
struct Tab {
    const char* caption;
    void (*define)(Suite&, Place);
    void (*releaseCaptions)(Suite&, Place);
};
constexpr Tab kTabs[] = {
    {"System Information", defineSystemInformationTab, releaseCaptionsSystemInformationTab},
    {"Install Java", defineInstallJavaTab, releaseCaptionsInstallJavaTab},
    {"Remove Existing MySQL 5.0", defineRemoveMySQLTab, releaseCaptionsRemoveMySQLTab},
    {"Set up MySQL", defineSetupMySQLTab, releaseCaptionsSetupMySQLTab},
    {"Install KORVA Application", defineInstallKORVATab, releaseCaptionsInstallKORVATab},
    {"Install Query Browser", defineQueryBrowserTab, nullptr},
    {"&Install MySQL ODBC 3.51", defineODBCTab, nullptr},
    {"Help / Contact Info", defineHelpTab, releaseCaptionsHelpTab},
};

} // namespace

std::unique_ptr<Form> makeAutoLoad(Suite& s) {
    auto form = std::make_unique<Form>("AutoLoad", "KORVA2010 Installation Suite");
    Form& f = *form;
    f.width = 1000;
    f.height = 720;
    const Place window{f};

    window.label("lblSuiteTitle", "KORVA Installation Suite").setTextStyle(TextStyle::Title);
    window.label("lblSPVersion").setVisible(false);
    window.label("lblSuiteReleasedate").setVisible(false);
    window.label("LabelInstruction1",
                 "To install KORVA, review the System Information (the left-most tab), then "
                 "work through the tabs in order from left to right.");
    window.label("lblMsgDOS",
                 "This Suite invokes DOS screens to perform necessary tasks during installation; please "
                 "disregard all popup DOS screens.");

    Control& tabs = window.add("SSTabMain", ControlKind::TabControl);
    for (const Tab& tab : kTabs)
        tabs.tabCaptions().push_back(tab.caption);
    int page = 0;
    for (const Tab& tab : kTabs)
        tab.define(s, Place{f, &tabs, page++});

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
    f.ctl("DrvList").onChange = [&f] { f.ctl("DirList").setCaption(f.ctl("DrvList").caption()); };
    f.ctl("DirList").onChange = [&s] { s.ui.setBusy(false); };
    return form;
}

void SetReleaseCaptions(Suite& s) {
    Form& f = s.forms().AutoLoad();
    const std::string release = gKORVARelease;
    f.ctl("lblSuiteTitle").setCaption(release + " Installation Suite");
    f.ctl("lblSPVersion").setCaption(gSPVersion);
    f.ctl("lblSuiteReleasedate").setCaption(std::string("Release date: ") + gReleaseDate);
    Control& tabs = f.ctl("SSTabMain");
    int page = 0;
    for (const Tab& tab : kTabs) {
        if (tab.releaseCaptions)
            tab.releaseCaptions(s, Place{f, &tabs, page});
        ++page;
    }
    // The MySQL line last, so that a later version keeps "Configure" disabled.
    setMySQLVersionLine(s);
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

} // namespace korva
