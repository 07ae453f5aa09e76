#pragma once
// The suite's forms. Each is made on first use by its owner's factory (declared below, defined
// next to the form's handlers) and lives as long as the Suite, like a VB form's instance.
#include "korva/platform/Form.h"
#include "suite/core/Suite.h"

#include <functional>
#include <memory>

namespace korva {

std::unique_ptr<Form> makeAutoLoad(Suite& s);                // suite/shell/AutoLoad*.cpp
std::unique_ptr<Form> makefrmSplash(Suite& s);               // suite/shell/frmSplash.cpp
std::unique_ptr<Form> makefrmMsg(Suite& s);                  // suite/shell/frmMsg.cpp
std::unique_ptr<Form> makefrmSelectKORVADirectory(Suite& s); // suite/detect/frmSelectKORVADirectory.cpp
std::unique_ptr<Form> makefrmSelectDirectory(Suite& s);      // suite/mysql/frmSelectDirectory.cpp
std::unique_ptr<Form> makefrmSelectDataDirectory(Suite& s);  // suite/mysql/frmSelectDataDirectory.cpp

// The main window's Unload event (suite/shell/AutoLoadUnload.cpp): clean-up, the restart that
// gRestartCode asks for, the end. The flows that restart the suite end it through this.
void AutoLoad_Unload(Suite& s);

// A button pressed once a restart is asked for ends the suite instead of doing its work: true then.
inline bool unloadForRestart(Suite& s) {
    if (s.gRestartCode == 0)
        return false;
    AutoLoad_Unload(s);
    return true;
}

struct Suite::FormSet {
    explicit FormSet(Suite& s) : suite(s) {}
    Suite& suite;

    Form& AutoLoad() { return get(m_AutoLoad, makeAutoLoad); }
    Form& frmSplash() { return get(m_frmSplash, makefrmSplash); }
    Form& frmMsg() { return get(m_frmMsg, makefrmMsg); }
    Form& frmSelectKORVADirectory() { return get(m_frmSelectKORVADirectory, makefrmSelectKORVADirectory); }
    Form& frmSelectDirectory() { return get(m_frmSelectDirectory, makefrmSelectDirectory); }
    Form& frmSelectDataDirectory() { return get(m_frmSelectDataDirectory, makefrmSelectDataDirectory); }

    // Every form made so far (for "close all forms" and the automation's lookups).
    std::vector<Form*> made() const;

private:
    Form& get(std::unique_ptr<Form>& slot, std::unique_ptr<Form> (*make)(Suite&)) {
        if (!slot)
            slot = make(suite);
        return *slot;
    }
    std::unique_ptr<Form> m_AutoLoad, m_frmSplash, m_frmMsg, m_frmSelectKORVADirectory, m_frmSelectDirectory,
        m_frmSelectDataDirectory;
};

} // namespace korva
