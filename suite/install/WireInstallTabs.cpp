#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/KORVASearch.h"
#include "suite/install/Installers.h"
#include "suite/mysql/MySQLSetup.h"

#include <exception>
#include <vector>

namespace korva {

namespace {

struct DocumentButton {
    const char* control;
    const char* caption;
    std::vector<const char*> files; // opened one after the other, each whatever became of the one before
};

// The document buttons of the main window and the files of the readme folder they open.
const std::vector<DocumentButton>& documentButtons() {
    static const std::vector<DocumentButton> table = {
        {"cmdOpenInstallJavapdf", "View", {"InstallJava.pdf"}},
        {"cmdOpenInstruction", "View", {"InstallMySQL5132.pdf"}},
        {"cmdPreviewNoConfigure", "Preview", {"NoConfigure.pdf"}},
        {"cmdOpenRemoveMySQL4", "View", {"RemoveSQL4AndEarlier.pdf"}},
        {"cmdOpenRemoveMySQL4pdf", "Open R&emoveMySQL4AndEarlier.pdf", {"RemoveSQL4AndEarlier.pdf"}},
        {"cmdOpenRemoveMySQL5027pdf", "View", {"RemovelMySQL5027.pdf"}},
        {"cmdOpenInstallKORVApdf", "View", {"InstallKORVA.pdf"}},
        {"cmdViewQBInstruction", "View", {"InstallMySQLQueryBrowser.pdf"}},
        {"cmdViewODBCInstruction", "View", {"InstallMySQLODBC.pdf"}},
        {"cmdViewMatserDoc", "Suite User Guide", {"KORVA 2010aInstallationSuiteUserGuide.pdf"}},
        {"cmdOpenUserGuide", "User Guide", {"KORVA2010a_User_Guide.pdf"}},
        {"cmdViewKORVAERD", "Design Drawings", {"korvamain.pdf", "KORVAOutput.pdf"}},
        {"cmdViewKORVADB", "KORVA Doc", {"KORVADB.pdf"}},
        {"cmdViewSampleConvertCode", "Sample code", {"SampleConvetCode.pdf"}},
        {"cmdVista_Security_Disable_Instructionspdf",
         " Disable UAC Vista",
         {"Vista_Security_Disable_Instructions.pdf"}},
        {"cmdWin7UAC", " Disable UAC Win 7", {"Turnoff_UAC_Win7_OSFamily.pdf"}},
        {"cmdOpemInstallKORVA2009pdf2", "Troubleshooting", {"TroubleShooting.txt"}},
    };
    return table;
}

void openDocuments(Suite& s, const DocumentButton& button) {
    try {
        for (const char* file : button.files)
            OpenAFile(s, s.gHomeDir + "\\readme", file);
    } catch (const std::exception& e) {
        reportError(s.ui, e, std::string(button.control) + "_Click", "AutoLoad.frm");
    }
}

} // namespace

void wireInstallTabs(Suite& s, Form& autoLoad) {
    Form& f = autoLoad;
    for (const auto& button : documentButtons()) {
        auto& c = f.ctl(button.control);
        c.setCaption(button.caption);
        c.onClick = [&s, &button] { openDocuments(s, button); };
    }
    f.ctl("cmdFresh").onClick = [&s] { cmdFresh_Click(s); };
    f.ctl("cmdInstalljava").setToolTip("Click to install or re-install Java 1.6.0_12.");
    f.ctl("cmdInstalljava").onClick = [&s] { cmdInstalljava_Click(s); };
    f.ctl("cmdInstallBrowser").setToolTip("Click to install Query Browser.");
    f.ctl("cmdInstallBrowser").onClick = [&s] { cmdInstallBrowser_Click(s); };
    f.ctl("cmdInstallODBC").setToolTip("Click to install ODBC driver.");
    f.ctl("cmdInstallODBC").onClick = [&s] { cmdInstallODBC_Click(s); };
    f.ctl("cmdInstallKORVA").setToolTip(std::string("Click to install ") + gKORVARelease + " application.");
    f.ctl("cmdInstallKORVA").onClick = [&s] { cmdInstallKORVA_Click(s); };
    f.ctl("cmdTestKORVA").setCaption("Configure KORVA");
    f.ctl("cmdTestKORVA").setToolTip("Click to configure KORVA application.");
    f.ctl("cmdTestKORVA").onClick = [&s] { cmdTestKORVA_Click(s); };
    f.ctl("cmdRemoveMySQL5027").setCaption("Remove 5.0");
    f.ctl("cmdRemoveMySQL5027").setToolTip("Click to uninstall MySQL 5.0.");
    f.ctl("cmdRemoveMySQL5027").onClick = [&s] { cmdRemoveMySQL5027_Click(s); };
}

} // namespace korva
