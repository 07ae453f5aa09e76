#pragma once
// The main window's own procedures and the pieces makeAutoLoad assembles it from. Handlers of
// the buttons on the tabs live with their folders (AutoLoadWiring.h).
#include "korva/platform/Form.h"
#include "suite/core/Suite.h"

#include <string>

namespace korva {

// Adds controls to one container: a page of the tab control, or a frame.
struct Place {
    Form& form;
    Control* container = nullptr;
    int page = -1;

    Control& add(const std::string& name, ControlKind kind, const std::string& caption = {}) const {
        return form.add(name, kind, caption, container, page);
    }
    Control& label(const std::string& name, const std::string& caption = {}) const {
        return add(name, ControlKind::Label, caption);
    }
    Control& button(const std::string& name, const std::string& caption,
                    const std::string& toolTip = {}) const {
        Control& c = add(name, ControlKind::CommandButton, caption);
        if (!toolTip.empty())
            c.setToolTip(toolTip);
        return c;
    }
    Control& text(const std::string& name, const std::string& text = {}) const {
        return add(name, ControlKind::TextBox, text);
    }
    Place frame(const std::string& name, const std::string& caption) const {
        return Place{form, &add(name, ControlKind::Frame, caption), -1};
    }
};

// The design-time line of the MySQL version label, kept while no version is known: it must not
// claim an install that detection has not seen.
inline constexpr const char* kMySQLLineDesign =
    "- MySQL 5.1.32 has not been detected on this machine. Click 'Setup' to install it.";

// Control definitions, one function per tab of SSTabMain.
void defineSystemInformationTab(Suite& s, Place page);
void defineInstallJavaTab(Suite& s, Place page);
void defineRemoveMySQLTab(Suite& s, Place page);
void defineSetupMySQLTab(Suite& s, Place page);
void defineInstallKORVATab(Suite& s, Place page);
void defineQueryBrowserTab(Suite& s, Place page);
void defineODBCTab(Suite& s, Place page);
void defineHelpTab(Suite& s, Place page);

// Lifecycle (AutoLoadLoad.cpp, AutoLoadUnload.cpp).
void AutoLoad_Load(Suite& s);
void SetReleaseCaptions(Suite& s);
// The MySQL version line from "strMySQLVersion"; a later version disables "Setup" and "Configure".
void setMySQLVersionLine(Suite& s);
// The "later than" rule of the MySQL version line, against gMySQLVersion.
bool isLaterMySQLVersion(const std::string& version);
void cmdClose_Click(Suite& s);

// Instruction line blink and the small buttons (AutoLoad.cpp).
void SSTabMain_GotFocus(Suite& s);
void Timer1_Timer(Suite& s);
void Timer2_Timer(Suite& s);
void cmdUpdateSytem_Click(Suite& s);
void Command1_Click(Suite& s);
void Command2_Click(Suite& s);

} // namespace korva
