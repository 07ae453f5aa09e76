// Tab 7, "Help / Contact Info".
#include "suite/shell/AutoLoad.h"

namespace korva {

void defineHelpTab(Suite& s, Place page) {
    Place docs = page.frame("FrameHelpDocuments", "Help Documents");
    docs.label("Label60");
    docs.button("cmdOpenUserGuide", "User Guide");
    docs.label("Label61");
    docs.button("cmdViewKORVAERD", "Design Drawings");
    docs.label("Label16");
    docs.button("cmdViewKORVADB", "KORVA Doc");
    docs.label("Label47");
    docs.button("cmdViewSampleConvertCode", "Sample code");
    docs.label("Label2");
    docs.button("cmdViewMatserDoc", "Suite User Guide");

    Place contact = page.frame("FrameContacInformation", "Contact Information");
    contact.label("lblContact1",
                  "For questions about KORVA or this installation suite, contact the KORVA team.");
    contact.label("lblContactEmail", "E-mail: " + s.settings.supportEmail);
    contact.label("lblContactWeb", "Web: " + s.settings.agencyWebPage);

    Place problems = page.frame("FrameProblemsSolutions", "Known Problems/Solutions");
    problems.label("Label48");
    problems.button("cmdVista_Security_Disable_Instructionspdf", " Disable UAC Vista");
    problems.button("cmdWin7UAC", " Disable UAC Win 7");
    problems.label("Label38");
    problems.button("cmdOpemInstallKORVA2009pdf2", "Troubleshooting");
    problems.label("Label40");
}

} // namespace korva
