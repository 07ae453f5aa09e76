// Tab 6, "Install MySQL ODBC 3.51".
#include "suite/shell/AutoLoad.h"

namespace korva {

void defineODBCTab(Suite& /*s*/, Place page) {
    Place note = page.frame("FrameNoteInstallMySQLODBC", "Note/Tips");
    note.label("lblODBCNote1", "- The ODBC driver lets other programs, such as spreadsheets, read the KORVA "
                               "databases; KORVA itself does not need it.");

    Place install = page.frame("FrameInstallMySQLODBC", "Install MySQL ODBC 3.51");
    install.label("lblODBCStep1", "1. View the ODBC driver installation instructions.");
    install.button("cmdViewODBCInstruction", "View");
    install.label("lblODBCStep2", "2. Click 'Install' to install the MySQL ODBC 3.51 driver (optional).");
    install.button("cmdInstallODBC", "Install", "Click to install ODBC driver.");
    install.label("lblchkMySQLODBCInstalled", "- MySQL ODBC 3.51 has been installed.").setVisible(false);

    Place important = page.frame("FrameImportantInstallMySQLODBC", "Important ");
    important.label("lblODBCImportant1",
                    "- To remove the ODBC driver, use start -> Control Panel -> Add or Remove "
                    "Programs.");
}

} // namespace korva
