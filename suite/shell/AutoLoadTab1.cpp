// Tab 1, "Install Java".
#include "suite/shell/AutoLoad.h"

namespace korva {

void defineInstallJavaTab(Suite& /*s*/, Place page) {
    Place important = page.frame("FrameImportantJava", "Important ");
    important.label("Label73");
    important.label("Label72");
    important.label("Label71");
    important.label("Label70");

    Place note = page.frame("FrameNoteJava", "Note/Tips");
    note.label("lblNoteJava1",
               "- The KORVA application needs the Java Development Kit (JDK), not only the Java "
               "runtime.");
    note.label("lblNoteJava2", "- Accept the default installation folder that the Java installer offers.");
    note.label("lblNoteJava3",
               "- The installer may take a minute to start; please wait for its first screen.");

    Place install = page.frame("FrameInstallJava", "Install Java");
    install.label("Label22");
    install.label("lblInstallJavaStep2", "2. View the Java installation instructions.");
    install.button("cmdOpenInstallJavapdf", "View");
    install.label("lblInstallJavaStep3", "3. Click 'Install' to start the Java installer.");
    install.button("cmdInstalljava", "Install", "Click to install or re-install Java 1.6.0_12.");
}

} // namespace korva
