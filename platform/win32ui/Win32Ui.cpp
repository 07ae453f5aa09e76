#include "platform/win32ui/Win32Ui.h"

#include "korva/platform/Lookup.h"
#include "platform/win32ui/FormWindow.h"

#include <commctrl.h>
#include <windows.h>

#include <algorithm>

namespace korva {

namespace {

constexpr std::pair<MsgButtons, UINT> kButtonsFlags[] = {{MsgButtons::OK, MB_OK},
                                                         {MsgButtons::OKCancel, MB_OKCANCEL},
                                                         {MsgButtons::AbortRetryIgnore, MB_ABORTRETRYIGNORE},
                                                         {MsgButtons::YesNoCancel, MB_YESNOCANCEL},
                                                         {MsgButtons::YesNo, MB_YESNO},
                                                         {MsgButtons::RetryCancel, MB_RETRYCANCEL}};
constexpr std::pair<MsgIcon, UINT> kIconFlags[] = {{MsgIcon::Critical, MB_ICONERROR},
                                                   {MsgIcon::Question, MB_ICONQUESTION},
                                                   {MsgIcon::Exclamation, MB_ICONWARNING},
                                                   {MsgIcon::Information, MB_ICONINFORMATION}};
// MessageBox's answer; IDOK and what a box cannot answer are OK.
constexpr std::pair<int, MsgResult> kAnswers[] = {
    {IDCANCEL, MsgResult::Cancel}, {IDABORT, MsgResult::Abort}, {IDRETRY, MsgResult::Retry},
    {IDIGNORE, MsgResult::Ignore}, {IDYES, MsgResult::Yes},     {IDNO, MsgResult::No}};

} // namespace

Win32Ui::Win32Ui() {
    // Measured fonts and pixels, not stretched: Vista on. Before Vista nothing stretches.
    using DpiAware = BOOL(WINAPI*)();
    if (const HMODULE user = GetModuleHandleA("user32.dll"))
        if (const auto aware = reinterpret_cast<DpiAware>(
                reinterpret_cast<void (*)()>(GetProcAddress(user, "SetProcessDPIAware"))))
            aware();
    // One class set per call: the common controls before XP's know no ICC_STANDARD_CLASSES
    // and would refuse the whole call.
    for (const DWORD classes : {DWORD{ICC_TAB_CLASSES | ICC_BAR_CLASSES}, DWORD{ICC_STANDARD_CLASSES}}) {
        INITCOMMONCONTROLSEX icc{sizeof icc, classes};
        InitCommonControlsEx(&icc);
    }
}

Win32Ui::~Win32Ui() {
    for (auto& [form, window] : m_windows)
        window->detach();
    m_windows.clear();
    m_closing.clear();
}

FormWindow* Win32Ui::windowOf(const Form& form) const {
    auto it = m_windows.find(&form);
    return it == m_windows.end() ? nullptr : it->second.get();
}

bool Win32Ui::route(void* raw) {
    MSG& msg = *static_cast<MSG*>(raw);
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    FormWindow* window = nullptr;
    for (auto& [form, w] : m_windows)
        if (w->hwnd() == root)
            window = w.get();
    if (window && msg.message == WM_CHAR) {
        // The form's KeyPress (and through it the focused control's), as VB raises it.
        const int ascii = static_cast<int>(msg.wParam & 0xFF);
        Form& form = window->form();
        runHandler([&form, ascii] { form.keyPress(ascii); });
    }
    // Tab, Shift+Tab, access keys, Enter and Escape, as in a dialog.
    if (window && IsDialogMessageA(window->hwnd(), &msg))
        return true;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return true;
}

void Win32Ui::pump(const std::function<bool()>& done) {
    m_bases.push_back(handlersRunning());
    while (!done() && !ended()) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            route(&msg);
            if (handlersRunning() == 0)
                m_closing.clear();
            continue;
        }
        if (handlersRunning() == m_bases.back() && wantsIdle()) {
            bool ran = false;
            runHandler([&] { ran = idle(); });
            if (!ran) // the automation could not act yet: try again shortly
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
            continue;
        }
        WaitMessage();
    }
    m_bases.pop_back();
}

MsgResult Win32Ui::presentMsgBox(const MsgBoxRequest& request) {
    HWND owner = nullptr;
    if (Form* active = activeForm())
        if (FormWindow* w = windowOf(*active); w && IsWindowVisible(w->hwnd()))
            owner = w->hwnd();
    const int def = std::clamp(request.defaultButton, 1, 3) - 1;
    const UINT flags = lookup(kButtonsFlags, request.buttons, UINT{MB_OK}) |
                       lookup(kIconFlags, request.icon, UINT{0}) | static_cast<UINT>(def * MB_DEFBUTTON2) |
                       (owner ? MB_APPLMODAL : MB_TASKMODAL);
    // The hourglass belongs to the work, not to the question.
    HCURSOR was = busy() ? SetCursor(LoadCursorA(nullptr, IDC_ARROW)) : nullptr;
    const std::string& title = request.title.empty() ? appTitle() : request.title;
    const int id = MessageBoxA(owner, request.text.c_str(), title.c_str(), flags);
    if (busy())
        SetCursor(was);
    return lookup(kAnswers, id, MsgResult::OK);
}

void Win32Ui::runModalLoop(Form& form) {
    // Other windows wait while a modal form is up.
    std::vector<HWND> disabled;
    for (auto& [f, w] : m_windows)
        if (f != &form && IsWindowEnabled(w->hwnd())) {
            EnableWindow(w->hwnd(), FALSE);
            disabled.push_back(w->hwnd());
        }
    pump([&] { return !form.loaded(); });
    for (HWND h : disabled)
        if (IsWindow(h))
            EnableWindow(h, TRUE);
}

void Win32Ui::runMainLoop() {
    pump([this] {
        const auto& forms = loadedForms();
        return std::none_of(forms.begin(), forms.end(), [](const Form* f) { return f->visible(); });
    });
}

void Win32Ui::processPendingEvents() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        route(&msg);
}

void Win32Ui::formShown(Form& form) {
    FormWindow* w = windowOf(form);
    if (!w) {
        FormWindow::Hooks hooks;
        hooks.close = [this](Form& f) { closeForm(f); };
        hooks.dispatch = [this](const std::function<void()>& e) { runHandler(e); };
        // While control lines remain, only they tick the timers: the run stays repeatable.
        hooks.timersLive = [this] { return !wantsIdle(); };
        hooks.busy = [this] { return busy(); };
        HWND owner = nullptr;
        if (Form* active = activeForm(); active && active != &form)
            if (FormWindow* o = windowOf(*active))
                owner = isShownModal(form) ? o->hwnd() : nullptr;
        auto window = std::make_unique<FormWindow>(form, std::move(hooks), owner);
        w = window.get();
        m_windows[&form] = std::move(window);
    }
    ShowWindow(w->hwnd(), SW_SHOW);
    SetForegroundWindow(w->hwnd());
}

void Win32Ui::formHidden(Form& form) {
    if (FormWindow* w = windowOf(form))
        ShowWindow(w->hwnd(), SW_HIDE);
}

void Win32Ui::formUnloaded(Form& form) {
    auto it = m_windows.find(&form);
    if (it == m_windows.end())
        return;
    // Its own message may be what unloaded the form: the window goes once that has returned.
    std::unique_ptr<FormWindow> gone = std::move(it->second);
    m_windows.erase(it);
    gone->detach();
    ShowWindow(gone->hwnd(), SW_HIDE);
    m_closing.push_back(std::move(gone));
    PostMessageA(nullptr, WM_NULL, 0, 0);
}

void Win32Ui::formBroughtToFront(Form& form) {
    if (FormWindow* w = windowOf(form); w && IsWindowVisible(w->hwnd()))
        SetForegroundWindow(w->hwnd());
}

void Win32Ui::busyChanged(bool busy) {
    SetCursor(LoadCursorA(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

std::unique_ptr<BasicUi> createWin32Ui(int&, char**) {
    return std::make_unique<Win32Ui>();
}

} // namespace korva
