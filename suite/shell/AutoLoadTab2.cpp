// Tab 2, "Remove Existing MySQL 5.0".
#include "suite/shell/AutoLoad.h"

namespace korva {

void defineRemoveMySQLTab(Suite& /*s*/, Place page) {
    Place note = page.frame("FrameNoteRemoveMySQL", "Note/Tips");
    note.label("Label54");
    note.label("Label57");
    note.label("Label56");
    note.label("Label78");

    Place important = page.frame("FrameImportantRemoveMySQL", "Important ");
    important.label("lblMySQL50Installed_Msg");
    important.label("Label86");

    Place newer = page.frame("FrameRemoveNewMySQL", "To Remove Newer MySQL");
    newer.label("lblRemoveNewMySQL1",
                "- Remove a newer MySQL with its original install program, or from start -> "
                "Control Panel -> Add or Remove Programs.");
    newer.label("lblRemoveNewMySQL2",
                "- Then return to the 'Setup MySQL' tab to install the MySQL version that "
                "KORVA needs.");

    Place older = page.frame("FrameRemoveOldMySQL",
                             "To Remove Older Versions of MySQL (versions earlier than 5.1.32) ");
    older.label("lblRemoveOldStep1", "1. View how to remove MySQL 5.0.");
    older.button("cmdOpenRemoveMySQL5027pdf", "View");
    older.label("lblRemoveOldStep2", "2. Click 'Remove 5.0' to start the MySQL 5.0 remove program.");
    older.button("cmdRemoveMySQL5027", "Remove 5.0", "Click to uninstall MySQL 5.0.");
    older.label("lblRemoveOldStep3", "3. View how to remove MySQL 4 and earlier versions.");
    older.button("cmdOpenRemoveMySQL4", "View");
    // Same document as the "View" above; the remove flow presses it by code.
    older.button("cmdOpenRemoveMySQL4pdf", "Open R&emoveMySQL4AndEarlier.pdf").setVisible(false);
}

} // namespace korva
