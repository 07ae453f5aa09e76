// Tab 4, "Install KORVA Application".
#include "suite/shell/AutoLoad.h"

namespace korva {

void defineInstallKORVATab(Suite& /*s*/, Place page) {
    Place note = page.frame("FrameNoteINstallKORVA", "Note/Tips");
    note.label("Label96");
    note.label("lblNoteInstallKORVA2",
               "- The KORVA installer asks for an installation folder; accept the folder it "
               "proposes.");

    Place install = page.frame("FrameInstallKORVA", "Install KORVA Application");
    install.label("Label44");
    install.label("lblInstallKORVAStep2", "2. View the KORVA installation instructions.");
    install.button("cmdOpenInstallKORVApdf", "View");
    install.label("Label58");
    install.button("cmdInstallKORVA", "Install", "Click to install KORVA2010a application.");
    install.label("Label88");
    install.button("cmdTestKORVA", "Configure KORVA", "Click to configure KORVA application.");

    Place important = page.frame("FrameImportantInstallKORVA", "Important ");
    important.label("Label45");
    important.label("Label79");
    important.label("lblchkKORVAInstalled");
    important.label("Label17");
    important.label("Label90");
}

} // namespace korva
