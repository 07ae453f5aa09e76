#include "suite/shell/frmMsg.h"

#include "korva/platform/VbConvert.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"

#include <exception>

namespace korva {

namespace {

constexpr const char* kModule = "frmMsg.frm";

} // namespace

frmMsgForm::frmMsgForm(Suite& s) : Form("frmMsg", "KORVA Message"), m_suite(s) {
    guarded(s, "Form_Initialize", kModule, [this] {
        centred = true;
        for (int i = 0; i <= 14; ++i) {
            Control& line = add("LblMsg", ControlKind::Label, "", nullptr, -1, i);
            // Lines 0-3, the closing notice and the seconds cell are used; the small cells stay hidden.
            if ((i >= 4 && i <= 11) || i == 13)
                line.setVisible(false);
        }
        Control& txt = add("txtMsg", ControlKind::TextBox);
        txt.setVisible(false);
        txt.setEnabled(false);
        Control& exit = add("cmdExit", ControlKind::CommandButton, "Continue");
        exit.onClick = [this] { cmdExit_Click(); };
        Control& timer = add("TimerMsg", ControlKind::Timer);
        timer.setEnabled(false);
        timer.onTimer = [this] { TimerMsg_Timer(); };
        onLoad = [this] { Form_Load(); };
    });
}

void frmMsgForm::SetCounter(int limit) {
    m_counterLimit = limit;
}

void frmMsgForm::Form_Load() {
    guarded(m_suite, "Form_Load", kModule, [this] {
        m_tickCount = 0;
        m_exitRequest = false;
    });
}

void frmMsgForm::cmdExit_Click() {
    guarded(m_suite, "cmdExit_Click", kModule, [this] { m_exitRequest = true; });
}

void frmMsgForm::TimerMsg_Timer() {
    guarded(m_suite, "TimerMsg_Timer", kModule, [this] {
        ++m_tickCount;
        if (m_tickCount > m_counterLimit || m_exitRequest) {
            ctl("TimerMsg").setEnabled(false);
            m_suite.ui.unloadForm(*this);
            // Referring to the main window loads it, as it did before the announcement existed.
            Form& autoLoad = m_suite.forms().AutoLoad();
            m_suite.ui.loadForm(autoLoad);
            m_suite.ui.bringToFront(autoLoad);
            return;
        }
        if (bShowReleaseNotes) {
            const auto reveal = [this](int index, const std::string& text) {
                Control& line = ctl("LblMsg", index);
                line.setCaption(text);
                line.setVisible(true);
            };
            switch (m_tickCount) {
            case 1:
                reveal(0, "KORVA2010a is an update to KORVA2010 which incorporates new car and light truck");
                break;
            case 3:
                reveal(1, "greenhouse gas and fuel economy standards, and  associated small reductions in "
                          "refueling");
                break;
            case 5:
                reveal(
                    2,
                    "and sulfur-related emissions.  The model also includes a number of other improvements.");
                break;
            case 7:
                reveal(3, "Please visit the TELMA web page for KORVA, " + m_suite.settings.agencyWebPage +
                              ", for detailed information on KORVA2010a.");
                break;
            default:
                break;
            }
        }
        ctl("LblMsg", 14).setCaption(vbNumberText(m_tickCount * 0.5));
        m_suite.ui.bringToFront(*this);
    });
}

std::unique_ptr<Form> makefrmMsg(Suite& s) {
    return std::make_unique<frmMsgForm>(s);
}

frmMsgForm& frmMsgOf(Suite& s) {
    return dynamic_cast<frmMsgForm&>(s.forms().frmMsg());
}

} // namespace korva
