// The MySQL data-directory dialog: the recommended folder or a typed one, created on request
// by MDMySQL.bat, is handed to the main window's txtMySQLDataDir.
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

namespace {

constexpr const char* kModule = "frmSelectDataDirectory.frm";
constexpr const char* kRecommended = "C:\\MySQL";

void accept(Suite& s, Form& f, const std::string& folder) {
    s.forms().AutoLoad().ctl("txtMySQLDataDir").setText(folder);
    s.ui.unloadForm(f);
}

// The folder could not be made: only the recommended one is left.
void useRecommended(Suite& s, Form& f, const std::string& text) {
    s.ui.msgBox(
        text +
            "\r\n         To continue, You must use the recommended directory by clicking on 'Yes' button.",
        MsgButtons::OK, MsgIcon::Critical);
    s.mysql.gNewDataFolder.clear();
    f.ctl("cmdYes").setFocus();
}

void cmdClose_Click(Suite& s, Form& f) {
    guarded(s, "cmdClose_Click", kModule, [&] {
        Control& box = f.ctl("txtDirectory");
        const std::string folder = DeleteLastBackSlash(s, box.text());
        box.setText(folder);
        s.mysql.gNewDataFolder.clear();
        if (RefuseBadFolder(s, folder)) {
            box.setFocus();
            return;
        }
        if (CheckDirectoryExists(s, folder)) {
            accept(s, f, folder);
            return;
        }
        if (s.ui.msgBox("The directory '" + folder +
                            "' that you specified does not exist. Would you like to create it?",
                        MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes) {
            s.ui.msgBox(
                "Warning: the data directory '" + folder +
                    "' that you specified does not exist, and you does not want to create it. Please enter "
                    "another directory.",
                MsgButtons::OK, MsgIcon::Critical);
            box.setFocus();
            return;
        }
        s.mysql.gNewDataFolder = folder;
        if (!CreateSelectedTextFile(s, "MDMySQL.bat")) {
            useRecommended(s, f,
                           "Warning: failed to create the directory '" + folder + "' that you specified.");
            return;
        }
        const std::int16_t started =
            startThroughLibrary(s, "\"" + s.status.strMySQLDirectory + "\\MDMySQL.bat\"", "");
        if (started == 0)
            accept(s, f, folder);
        else
            useRecommended(s, f, "Error: failed to run MDMySQL.bat.");
    });
}

} // namespace

std::unique_ptr<Form> makefrmSelectDataDirectory(Suite& s) {
    auto form = std::make_unique<Form>("frmSelectDataDirectory", "Select MySQL data directory");
    Form& f = *form;
    f.centred = true;
    f.add("Label1", ControlKind::Label, "The MySQL data directory in use is shown below:");
    f.add("Text1", ControlKind::TextBox).setLocked(true);
    f.add("Label2", ControlKind::Label, "We recommend the directory below. Click 'Yes' button to change  ->");
    f.add("Text2", ControlKind::TextBox, kRecommended).setEnabled(false);
    f.add("cmdYes", ControlKind::CommandButton, "Yes");
    f.add("Label3", ControlKind::Label, "Or type another directory below, then click 'OK':");
    f.add("txtDirectory", ControlKind::TextBox, kRecommended)
        .setToolTip("Enter a directory under which the MySQL data directory will be located. For example, if "
                    "\"C:\\MySQL\" is entered, \"C:\\MySQL\\data\" will be created.");
    f.add("cmdClose", ControlKind::CommandButton, "OK");
    f.add("cmdExit", ControlKind::CommandButton, "Cancel").setVisible(false);

    f.onLoad = [&s, &f] {
        guarded(s, "Form_Load", kModule, [&] {
            f.ctl("Text1").setText(s.status.strMySQLDataDirectory);
            f.ctl("Text2").setText(kRecommended);
            f.ctl("txtDirectory").setText(kRecommended);
        });
    };
    f.ctl("cmdYes").onClick = [&s, &f] {
        guarded(s, "cmdYes_Click", kModule, [&] {
            f.ctl("txtDirectory").setText(DeleteLastBackSlash(s, vbTrim(f.ctl("Text2").text())));
            cmdClose_Click(s, f); // guarded itself: only a failure above skips it
        });
    };
    f.ctl("cmdClose").onClick = [&s, &f] { cmdClose_Click(s, f); };
    f.ctl("cmdExit").onClick = [&s, &f] {
        guarded(s, "cmdExit_Click", kModule, [&] { s.ui.unloadForm(f); });
    };
    return form;
}

} // namespace korva
