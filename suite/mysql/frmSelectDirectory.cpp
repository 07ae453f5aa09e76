// The MySQL install-directory dialog: a drive and a folder are picked and handed to the
// main window, which only displays them.
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"

namespace korva {

namespace {

constexpr const char* kModule = "frmSelectDirectory.frm";

// The folder list shows the subfolders of its path.
void listFolders(Suite& s, Control& dirList) {
    std::vector<std::string> items;
    for (const auto& e : s.machine.files().list(vbTrim(dirList.caption())))
        if (e.isDirectory)
            items.push_back(e.name);
    dirList.setItems(std::move(items));
}

} // namespace

std::unique_ptr<Form> makefrmSelectDirectory(Suite& s) {
    auto form = std::make_unique<Form>("frmSelectDirectory", "Select the MySQL install directory");
    Form& f = *form;
    f.centred = true;
    f.add("Label1", ControlKind::Label, "Select the dirctroy where MySQL 5.1 was installed,");
    f.add("Label2", ControlKind::Label, "e.g., C:\\Program Files\\MySQL\\MySQL Server 5.1");
    f.add("DrvList", ControlKind::DriveList);
    f.add("DirList", ControlKind::DirList);
    f.add("txtDirectory", ControlKind::TextBox).setLocked(true);
    f.add("cmdClose", ControlKind::CommandButton, "OK");
    f.add("cmdExit", ControlKind::CommandButton, "Cancel");

    f.onLoad = [&s, &f] {
        guarded(s, "Form_Load", kModule, [&] {
            f.ctl("txtDirectory").setText("");
            std::vector<std::string> drives;
            for (const auto& d : s.machine.files().drives())
                drives.push_back(driveListEntry(d));
            f.ctl("DrvList").setItems(std::move(drives));
        });
    };
    f.ctl("DrvList").onChange = [&s, &f] {
        guarded(s, "DrvList_Change", kModule,
                [&] { f.ctl("DirList").setCaption(vbTrim(f.ctl("DrvList").caption()).substr(0, 2) + "\\"); });
    };
    f.ctl("DirList").onChange = [&s, &f] {
        guarded(s, "DirList_Change", kModule, [&] {
            Control& dirList = f.ctl("DirList");
            f.ctl("txtDirectory").setText(vbTrim(dirList.caption()));
            listFolders(s, dirList);
        });
    };
    f.ctl("cmdClose").onClick = [&s, &f] {
        guarded(s, "cmdClose_Click", kModule, [&] {
            Form& main = s.forms().AutoLoad();
            const std::string drive = f.ctl("DrvList").caption();
            main.ctl("DrvList").setCaption(drive);
            main.ctl("txtDirectory").setText(f.ctl("txtDirectory").text());
            s.mysql.gRememberedDrive = drive;
            s.ui.unloadForm(f);
        });
    };
    f.ctl("cmdExit").onClick = [&s, &f] {
        guarded(s, "cmdExit_Click", kModule, [&] { s.ui.unloadForm(f); });
    };
    return form;
}

} // namespace korva
