#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/install/Installers.h"
#include "suite/shell/Main.h"
#include "suite/shell/frmMsg.h"

#include <exception>

namespace korva {

namespace {

constexpr const char* kModule = "frmSplash";

void cmdOpenReleaseNotespdf_Click(Suite& s) {
    guarded(s, "cmdOpenReleaseNotespdf_Click", kModule, [&] {
        // The home directory is found by the main window's load; the splash comes before it.
        const std::string home = s.gHomeDir.empty() ? getHomeDir(s) : s.gHomeDir;
        OpenAFile(s, home + "\\readme", "KORVA2010a Q&A.pdf", kModule);
    });
}

// The announcement, then the main window.
void Form_Unload(Suite& s, Form& splash) {
    guarded(s, "Form_Unload", kModule, [&] {
        s.ui.bringToFront(splash);

        frmMsgForm& msg = frmMsgOf(s);
        s.ui.loadForm(msg);
        for (int i : {0, 1, 2, 3, 14})
            msg.ctl("LblMsg", i).setCaption(" ");
        msg.ctl("LblMsg", 12).setCaption("This form closes in 15 seconds.");
        for (int i = 0; i <= 13; ++i)
            msg.ctl("LblMsg", i).setVisible(false);
        msg.bShowReleaseNotes = true;
        msg.ctl("LblMsg", 12).setVisible(true);
        msg.ctl("LblMsg", 14).setVisible(false);
        Control& exit = msg.ctl("cmdExit");
        exit.setEnabled(true);
        exit.setVisible(true);
        Control& timer = msg.ctl("TimerMsg");
        timer.setInterval(500);
        msg.SetCounter(30);
        timer.setEnabled(true);
        s.ui.showForm(msg, true);

        Form& autoLoad = s.forms().AutoLoad();
        s.ui.loadForm(autoLoad);
        s.ui.bringToFront(autoLoad);
        s.ui.showForm(autoLoad, false);
    });
}

// The five advice paragraphs of the "Important " frame; the errata notice stays hidden.
constexpr const char* kAdvice[] = {
    "1. You need administrative rights on this computer to install KORVA and the software it needs.",
    "2. On Windows Vista and Windows 7 the security settings (User Account Control) may block parts of the "
    "installation. The Help / Contact Info tab explains how to turn them off.",
    "3. The documents of this Suite are PDF files; Adobe Acrobat Reader is needed to view them.",
    "4. Please close all other applications before you continue.",
    "5. Please read the errata sheet in the readme folder before installing.",
};

} // namespace

std::unique_ptr<Form> makefrmSplash(Suite& s) {
    auto form = std::make_unique<Form>("frmSplash", "");
    Form& f = *form;
    f.keyPreview = true;
    f.centred = true;
    f.controlBox = false;
    f.showInTaskbar = false;

    Control& frame = f.add("Frame1", ControlKind::Frame);
    f.add("imgLogo", ControlKind::Image, "", &frame);
    f.add("lblCompanyProduct", ControlKind::Label, "TELMA", &frame);
    f.add("lblProductName", ControlKind::Label, gKORVARelease, &frame).setTextStyle(TextStyle::Title);
    f.add("lblSuite", ControlKind::Label, "Installation Suite", &frame);
    f.add("lblPlatform", ControlKind::Label, "For Windows", &frame);
    f.add("lblVersion", ControlKind::Label, "", &frame);
    Control& important = f.add("FrameImportant", ControlKind::Frame, "Important ", &frame);
    for (int i = 0; i < 5; ++i)
        f.add("lblAdvice", ControlKind::Label, kAdvice[i], &important, -1, i);
    f.ctl("lblAdvice", 4).setVisible(false);
    f.add("lblWarning", ControlKind::Label, "Press any key to continue.", &frame);
    Control& view = f.add("cmdOpenReleaseNotespdf", ControlKind::CommandButton, "View", &frame);
    view.setEnabled(false);
    view.setVisible(false);

    view.onClick = [&s] { cmdOpenReleaseNotespdf_Click(s); };
    frame.onClick = [&s, &f] { s.ui.unloadForm(f); };
    f.onKeyPress = [&s, &f](int&) { s.ui.unloadForm(f); };
    f.onLoad = [&f] { f.ctl("lblVersion").setCaption(std::string("Version Date: ") + gReleaseDate); };
    f.onUnload = [&s, &f] { Form_Unload(s, f); };
    return form;
}

} // namespace korva
