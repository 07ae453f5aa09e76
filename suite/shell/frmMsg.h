#pragma once
// The announcement form: four lines revealed tick by tick, closed by its timer or "Continue".
#include "korva/platform/Form.h"
#include "suite/core/Suite.h"

namespace korva {

class frmMsgForm : public Form {
public:
    explicit frmMsgForm(Suite& s);

    void SetCounter(int limit);
    bool bShowReleaseNotes = false;

    int counterLimit() const { return m_counterLimit; }
    int tickCount() const { return m_tickCount; }
    bool exitRequested() const { return m_exitRequest; }

private:
    void Form_Load();
    void TimerMsg_Timer();
    void cmdExit_Click();

    Suite& m_suite;
    int m_counterLimit = 0;
    int m_tickCount = 0;
    bool m_exitRequest = false;
};

// The suite's frmMsg with its own members.
frmMsgForm& frmMsgOf(Suite& s);

} // namespace korva
