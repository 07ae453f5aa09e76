// Tab 5, "Install Query Browser".
#include "suite/shell/AutoLoad.h"

namespace korva {

void defineQueryBrowserTab(Suite& /*s*/, Place page) {
    Place install = page.frame("FrameInstallQueryBrowser", "Install Query Browser");
    install.label("lblQueryBrowserStep1", "1. View the Query Browser installation instructions.");
    install.button("cmdViewQBInstruction", "View");
    install.label("lblQueryBrowserStep2", "2. Click 'Install' to install MySQL Query Browser (optional).");
    install.button("cmdInstallBrowser", "Install", "Click to install Query Browser.");

    Place tips = page.frame("FrameTipsInstallQueryBrowser", "Tips");
    tips.label("lblQueryBrowserTip1",
               "- Query Browser is a graphical tool to look at and query the KORVA databases; "
               "KORVA itself does not need it.");
    tips.label("lblQueryBrowserTip2", "- Connect to the server 'localhost', port 3306.");

    Place important = page.frame("FrameImportantInstallQueryBrowser", "Important ");
    important.label("lblQueryBrowserInstalled",
                    "- MySQL Query Browser has been installed. To remove it, use start "
                    "-> Control Panel -> Add or Remove Programs.");
}

} // namespace korva
