// The thorough-search form: a drive or a typed folder is walked for the application's main
// source file.
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/KORVASearch.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

namespace {

constexpr const char* kModule = "frmSelectKORVADirectory";
// The form runs inside the busy spell of the check that opened it, which restores the pointer.
constexpr Guard kInsideTheCheck{.busy = Busy::Keep};
// Its load and drive change report with the critical icon, not the convention's warning.
constexpr Guard kCritical{.busy = Busy::Keep, .icon = MsgIcon::Critical};

void fillDrives(Suite& s, Form& f) {
    std::vector<std::string> items;
    std::string current;
    for (const auto& d : s.machine.files().drives()) {
        items.push_back(driveListEntry(d));
        if (d.letter == 'C')
            current = items.back();
    }
    if (current.empty() && !items.empty())
        current = items.front();
    auto& drv = f.ctl("DrvList");
    drv.setItems(std::move(items));
    drv.setCaption(current);
}

void DrvList_Change(Suite& s, Form& f) {
    guarded(s, "DrvList_Change", kModule, kCritical, [&] {
        s.search.gstrSearchMode = "Drive";
        f.ctl("txtDirectory").setText("");
        const std::string drive = vbTrim(f.ctl("DrvList").caption()).substr(0, 2);
        s.machine.files().list(drive +
                               "\\"); // the folder list follows the drive; a drive not ready fails here
        f.ctl("DirList").setCaption(drive + "\\");
    });
}

// "Start Searching": the typed folder or the chosen drive, walked for the application.
void startSearch(Suite& s, Form& f) {
    auto& txtDirectory = f.ctl("txtDirectory");
    auto& cmdStartSearch = f.ctl("cmdStartSearch");
    auto& cmdStop = f.ctl("cmdStop");
    auto& display = f.ctl("txtDisplaySearchPath");
    const auto directoryMissing = [&](const std::string& text) {
        s.ui.msgBox("The directory '" + text +
                        "' that you entered does not exist. Please enter again.  Or click 'Exit'.",
                    MsgButtons::OK, MsgIcon::Critical);
        txtDirectory.setFocus();
    };
    std::string start;
    const std::string typed = txtDirectory.text();
    if (!typed.empty()) {
        start = DeleteLastBackSlash(s, typed);
        if (!CheckDirectoryExists(s, start + "\\")) {
            directoryMissing(typed);
            return;
        }
        s.search.gstrSearchMode = "Directory";
    } else {
        s.search.gstrSearchMode = "Drive";
    }
    if (s.search.gstrSearchMode == "Drive") {
        const std::string entry = f.ctl("DrvList").caption();
        std::string drive = DeleteLastBackSlash(s, vbTrim(entry));
        if (drive.size() > 2)
            drive = drive.substr(0, 2);
        if (drive.size() != 2 || drive.back() != ':') {
            s.ui.msgBox("The drive '" + entry +
                            "' that you entered does not exist. Please enter again. Or click 'Exit'.",
                        MsgButtons::OK, MsgIcon::Critical);
            return;
        }
        if (!CheckDirectoryExists(s, drive + "\\")) {
            s.ui.msgBox("The drive '" + entry +
                            "' that you entered does not exist. Please enter again.  Or click 'Exit'.",
                        MsgButtons::OK, MsgIcon::Critical);
            return;
        }
        start = drive;
    } else {
        start = DeleteLastBackSlash(s, vbTrim(typed));
        if (!CheckDirectoryExists(s, start + "\\")) {
            directoryMissing(typed);
            return;
        }
    }
    cmdStartSearch.setEnabled(false);
    txtDirectory.setText(start + "\\");
    s.search.gbStopSearch = false;
    cmdStop.setEnabled(true);

    if (SearchKORVA(s, true)) {
        s.ui.setBusy(false);
        s.forms().AutoLoad().ctl("txtKORVAAppDir").setText(s.search.gstrKORVAMasterPath);
        display.setText(s.search.gstrKORVAMasterPath);
        s.ui.msgBox("KORVA was found at " + s.search.gstrKORVAMasterPath, MsgButtons::OK,
                    MsgIcon::Information);
    } else {
        display.setText("");
        if (s.search.gbStopSearch)
            s.ui.msgBox("User stopped searching KORVA. KORVA was not found.", MsgButtons::OK,
                        MsgIcon::Information);
        else
            s.ui.msgBox("KORVA was not found in the specified drive (" + txtDirectory.text() +
                            "). KORVA may not be installed, or may be installed elsewhere.",
                        MsgButtons::OK, MsgIcon::Information);
    }
    cmdStartSearch.setEnabled(true);
}

void cmdStartSearch_Click(Suite& s, Form& f) {
    guarded(s, "cmdStartSearch_Click", kModule, kInsideTheCheck, [&] {
        try {
            startSearch(s, f);
        } catch (const VbError& e) {
            // A drive that is not ready is the user's to fix: its plain text, not the report.
            if (e.number() != vberr::DiskNotReady)
                throw;
            s.ui.msgBox("Error: " + errorDescription(e) + ".", MsgButtons::OK, MsgWarning);
        }
    });
    // After a failure too; before a search starts, "Stop" is not enabled.
    f.ctl("cmdStop").setEnabled(false);
}

} // namespace

bool SearchKORVA(Suite& s, bool bSuppressErrMsg) {
    return guardedCheck(s, bSuppressErrMsg, "SearchKORVA", kModule, [&] {
        s.forms().AutoLoad().ctl("FrameImportantInstallKORVA").setVisible(false);
        const std::string start = s.forms().frmSelectKORVADirectory().ctl("txtDirectory").text();
        const std::string root = SearchKORVAfileRecursive(
            s, start, "KORVAWindow.java", "static final String KORVA_RELEASE_DATE = ", "2010/08/26", true);
        s.search.gstrKORVAMasterPath = root;
        if (root.empty() || !HasAntHomeLine(s, root)) {
            if (!bSuppressErrMsg)
                s.ui.msgBox("KORVA was not found on the specified drive (" + start +
                                "). KORVA may not be installed, or may be installed elsewhere.",
                            MsgButtons::OK, MsgIcon::Information);
            RejectKORVA(s);
            return false;
        }
        if (HasKORVAProgramFiles(s, root)) {
            AcceptKORVA(s, root);
            return true;
        }
        if (!bSuppressErrMsg)
            s.ui.msgBox("KORVA was not found after a quick search. KORVA may not be installed, or may be "
                        "installed but "
                        "needs an exhaustive search to find it.",
                        MsgButtons::OK, MsgIcon::Critical);
        RejectKORVA(s);
        return false;
    });
}

std::unique_ptr<Form> makefrmSelectKORVADirectory(Suite& s) {
    const std::string title = std::string("Find ") + gKORVARelease;
    auto form = std::make_unique<Form>("frmSelectKORVADirectory", title);
    Form& f = *form;
    f.centred = true;
    f.add("lblTitle", ControlKind::Label).setTextStyle(TextStyle::Title);
    auto& frameSearch =
        f.add("FrameSearch", ControlKind::Frame, "Choose one of the two methods listed below to search");
    f.add("Label1", ControlKind::Label,
          "1. Search a drive by selecting a drive name from the drop-down box below.", &frameSearch);
    f.add("DrvList", ControlKind::DriveList, {}, &frameSearch);
    f.add("Label2", ControlKind::Label, "Or", &frameSearch);
    f.add("Label3", ControlKind::Label, "2. Type a known path for search, e.g., C:\\KORVA2010", &frameSearch);
    f.add("txtDirectory", ControlKind::TextBox, {}, &frameSearch).setToolTip("Enter a path for search.");
    f.add("Label4", ControlKind::Label,
          "Warning: This search may fail if file/directory names contain foreign language (other than "
          "English).");
    f.add("cmdStartSearch", ControlKind::CommandButton, "Start Searching");
    f.add("cmdStop", ControlKind::CommandButton, "Stop").setEnabled(false);
    f.add("cmdExit", ControlKind::CommandButton, "Exit");
    auto& frameResult = f.add("FrameResult", ControlKind::Frame, "Search result");
    auto& display = f.add("txtDisplaySearchPath", ControlKind::TextBox, {}, &frameResult);
    display.setMultiLine(true);
    display.setLocked(true);
    f.add("DirList", ControlKind::DirList).setVisible(false);

    f.onLoad = [&s, &f, title] {
        guarded(s, "Form_Load", kModule, kCritical, [&] {
            f.setCaption(title);
            f.ctl("lblTitle").setCaption(title);
            f.ctl("txtDirectory").setText("");
            f.ctl("cmdStop").setEnabled(false);
            f.ctl("cmdStartSearch").setEnabled(true);
            s.search.gstrSearchMode = "Drive";
            fillDrives(s, f);
        });
    };
    f.ctl("DrvList").onChange = [&s, &f] { DrvList_Change(s, f); };
    f.ctl("cmdStartSearch").onClick = [&s, &f] { cmdStartSearch_Click(s, f); };
    f.ctl("cmdStop").onClick = [&s] { s.search.gbStopSearch = true; };
    f.ctl("cmdExit").onClick = [&s, &f] {
        guarded(s, "cmdExit_Click", kModule, [&] { s.ui.unloadForm(f); });
    };
    return form;
}

} // namespace korva
