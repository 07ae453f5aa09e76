#include "platform/win32ui/FormWindow.h"

#include "korva/platform/ScopedCount.h"
#include "korva/platform/Text.h"
#include "korva/platform/WindowedForm.h"
#include "platform/win32ui/Png.h"

#include <commctrl.h>

#include <algorithm>

namespace korva {

namespace {

constexpr int kFirstId = 100; // 1 and 2 are Enter's and Escape's commands
constexpr int kMargin = 10, kSpacing = 6;
constexpr const char* kClass = "KorvaForm";
constexpr UINT kLayoutMessage = WM_APP + 1;
// A subclassed frame's own procedure and its window, kept on the frame.
constexpr const char* kFrameProc = "KorvaFrameProc";
constexpr const char* kFrameWindow = "KorvaFrameWindow";

// The visual styles are on (XP on, a manifest asking for them, a theme chosen); Windows 2000
// has only the classic look and no uxtheme.dll.
bool themed() {
    using IsThemed = BOOL(WINAPI*)();
    static const auto isThemed = [] {
        const HMODULE m = LoadLibraryA("uxtheme.dll");
        return m ? reinterpret_cast<IsThemed>(reinterpret_cast<void (*)()>(GetProcAddress(m, "IsAppThemed")))
                 : nullptr;
    }();
    return isThemed && isThemed();
}

std::string windowText(HWND h) {
    const int n = GetWindowTextLengthA(h);
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    GetWindowTextA(h, s.data(), n + 1);
    s.resize(static_cast<std::size_t>(n));
    return s;
}

void registerClass() {
    static bool done = false;
    if (done)
        return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA; // replaced per window once its object exists
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    // The program's own icon (resource 1), Windows' default in a program without one.
    wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCEA(1));
    if (!wc.hIcon)
        wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    wc.lpszClassName = kClass;
    RegisterClassExA(&wc);
    done = true;
}

} // namespace

FormWindow::FormWindow(Form& form, Hooks hooks, HWND owner) : m_form(form), m_hooks(std::move(hooks)) {
    registerClass();
    HDC screen = GetDC(nullptr);
    m_dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    // Windows' own message font, at this screen's size.
    NONCLIENTMETRICSA metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    m_font = CreateFontIndirectA(&metrics.lfMessageFont);
    metrics.lfMessageFont.lfWeight = FW_BOLD;
    m_bold = CreateFontIndirectA(&metrics.lfMessageFont);

    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (m_form.controlBox)
        style |= WS_SYSMENU | WS_MINIMIZEBOX;
    DWORD exStyle = WS_EX_CONTROLPARENT;
    if (!m_form.showInTaskbar)
        exStyle |= WS_EX_TOOLWINDOW;
    m_hwnd = CreateWindowExA(exStyle, kClass, m_form.caption().c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                             px(640), px(480), owner, nullptr, GetModuleHandleA(nullptr), nullptr);
    SetWindowLongPtrA(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(m_hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::windowProc));
    m_tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                                m_hwnd, nullptr, GetModuleHandleA(nullptr), nullptr);
    SendMessageA(m_tooltip, TTM_SETMAXTIPWIDTH, 0, px(400));

    m_handles.assign(m_form.controls().size(), nullptr);
    int id = 0;
    for (const auto& c : m_form.controls()) {
        m_index[c.get()] = id;
        create(*c, id++);
    }
    // Containers beneath what they hold: the tab control lowest, then frames, outer below inner.
    const auto& all = m_form.controls();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->kind() == ControlKind::Frame)
            SetWindowPos(handleOf(**it), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->kind() == ControlKind::TabControl)
            SetWindowPos(handleOf(**it), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ++m_applying;
    for (const auto& c : m_form.controls())
        for (Property p : {Property::Caption, Property::Enabled, Property::Locked, Property::ToolTip,
                           Property::Bold, Property::Items, Property::TabCaption})
            apply(c.get(), p);
    --m_applying;
    layout();
    m_observer = m_form.addObserver([this](Control* c, Property p) { apply(c, p); });
}

FormWindow::~FormWindow() {
    detach();
    if (m_hwnd)
        DestroyWindow(m_hwnd);
    DeleteObject(m_font);
    DeleteObject(m_bold);
}

void FormWindow::detach() {
    if (m_detached)
        return;
    m_detached = true;
    m_form.removeObserver(m_observer);
    for (const auto& c : m_form.controls())
        if (c->kind() == ControlKind::Timer)
            KillTimer(m_hwnd, static_cast<UINT_PTR>(kFirstId + m_index[c.get()]));
}

HWND FormWindow::handleOf(const Control& c) const {
    auto it = m_index.find(&c);
    return it == m_index.end() ? nullptr : m_handles[static_cast<std::size_t>(it->second)];
}

Control* FormWindow::controlOf(int id) const {
    const int i = id - kFirstId;
    if (i < 0 || static_cast<std::size_t>(i) >= m_form.controls().size())
        return nullptr;
    return m_form.controls()[static_cast<std::size_t>(i)].get();
}

void FormWindow::showPage(int page) {
    if (!m_tabs)
        return;
    m_shownPage = page;
    ++m_applying;
    SendMessageA(handleOf(*m_tabs), TCM_SETCURSEL, static_cast<WPARAM>(page), 0);
    --m_applying;
    layout();
}

bool FormWindow::closesOnEscape() const {
    return m_form.controlBox && !m_tabs;
}

void FormWindow::create(Control& c, int index) {
    const char* cls = nullptr;
    DWORD style = WS_CHILD;
    DWORD exStyle = 0;
    switch (c.kind()) {
    case ControlKind::Timer:
        return;
    case ControlKind::Label:
    case ControlKind::Image:
        cls = "STATIC";
        style |= SS_LEFT | SS_NOTIFY;
        break;
    case ControlKind::CommandButton:
        cls = "BUTTON";
        style |= BS_PUSHBUTTON | BS_NOTIFY | WS_TABSTOP;
        break;
    case ControlKind::TextBox:
        cls = "EDIT";
        exStyle = WS_EX_CLIENTEDGE;
        style |= WS_TABSTOP |
                 static_cast<DWORD>(c.multiLine() ? ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL | ES_WANTRETURN
                                                  : ES_AUTOHSCROLL);
        break;
    case ControlKind::Frame:
        cls = "BUTTON";
        style |= BS_GROUPBOX | WS_CLIPSIBLINGS; // beneath its controls, which it must not paint over
        break;
    case ControlKind::TabControl:
        cls = WC_TABCONTROLA;
        style |= TCS_MULTILINE | WS_TABSTOP | WS_CLIPSIBLINGS;
        if (!m_tabs)
            m_tabs = &c;
        break;
    case ControlKind::DriveList:
        cls = "COMBOBOX";
        style |= CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
        break;
    case ControlKind::DirList:
    case ControlKind::FileList:
        cls = "LISTBOX";
        exStyle = WS_EX_CLIENTEDGE;
        style |= LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT;
        break;
    }
    HWND h = CreateWindowExA(exStyle, cls, "", style, 0, 0, 10, 10, m_hwnd,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstId + index)),
                             GetModuleHandleA(nullptr), nullptr);
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    m_handles[static_cast<std::size_t>(index)] = h;
    if (c.kind() == ControlKind::Frame) {
        // The window procedure replaced, as every Windows allows (the common controls'
        // subclass calls have no names before XP).
        SetPropA(h, kFrameWindow, this);
        SetPropA(h, kFrameProc,
                 reinterpret_cast<HANDLE>(
                     SetWindowLongPtrA(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FormWindow::frameProc))));
    }
    TOOLINFOA tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = m_hwnd;
    tool.uId = reinterpret_cast<UINT_PTR>(h);
    tool.lpszText = const_cast<char*>("");
    SendMessageA(m_tooltip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

// ---- Layout ---------------------------------------------------------------------------------

SIZE FormWindow::measure(const std::string& caption, bool bold, int width) const {
    // Layout runs on every visibility change: each text is measured once per width.
    auto key = std::make_tuple(caption, bold, width);
    if (auto it = m_measured.find(key); it != m_measured.end())
        return it->second;
    HDC dc = GetDC(m_hwnd);
    HGDIOBJ old = SelectObject(dc, bold ? m_bold : m_font);
    RECT r{0, 0, std::max(width, 1), 0};
    const std::string text = caption.empty() ? std::string("M") : caption;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
    ReleaseDC(m_hwnd, dc);
    if (m_measured.size() > 20000)
        m_measured.clear();
    return m_measured[key] = SIZE{r.right - r.left, r.bottom - r.top};
}

std::vector<Control*> FormWindow::children(const Control* container, int page) const {
    std::vector<Control*> list;
    for (const auto& c : m_form.controls())
        if (c->container() == container && (page < 0 || c->tabPage() == page) &&
            layoutRole(*c) != LayoutRole::Skip)
            list.push_back(c.get());
    return list;
}

void FormWindow::place(Control& c, int x, int y, int w, int h, bool shown) {
    HWND hw = handleOf(c);
    if (!hw)
        return;
    RECT want{x, y, x + w, y + h};
    auto it = m_placed.find(hw);
    if (it == m_placed.end() || !EqualRect(&it->second, &want)) {
        MoveWindow(hw, x, y, w, h, TRUE);
        m_placed[hw] = want;
    }
    const bool visible = IsWindowVisible(hw) != FALSE;
    if (visible != shown)
        ShowWindow(hw, shown ? SW_SHOWNA : SW_HIDE);
}

// Lays out controls top to bottom in the band from y down; returns the height used. shown:
// whether the area is on screen (a hidden frame or another page is not).
int FormWindow::layoutList(const std::vector<Control*>& list, int x, int y, int width, bool shown,
                           bool alignRight) {
    const int line = measure("M", false, 0).cy;
    const int buttonH = line + px(10), editH = line + px(8);
    int top = y;
    std::size_t i = 0;
    while (i < list.size()) {
        Control& c = *list[i];
        if (!takesSpace(c)) {
            place(c, x, top, 1, 1, false);
            ++i;
            continue;
        }
        const LayoutRole role = layoutRole(c);
        if (role == LayoutRole::Full) {
            int h = 0;
            switch (c.kind()) {
            case ControlKind::Frame: {
                const int inner = layoutList(children(&c, -1), x + px(kMargin), top + line + px(kSpacing),
                                             width - 2 * px(kMargin), shown, false);
                h = line + px(kSpacing) + inner + px(kMargin);
                break;
            }
            case ControlKind::TabControl: {
                HWND tab = handleOf(c);
                const int pages = static_cast<int>(c.tabCaptions().size());
                // The page area below the rows of tabs: measured on the final width.
                RECT probe{0, 0, width, px(400)};
                MoveWindow(tab, x, top, width, px(400), FALSE);
                m_placed.erase(tab); // the real size is set below
                SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&probe));
                int tallest = 0;
                for (int p = 0; p < pages; ++p)
                    tallest = std::max(
                        tallest,
                        layoutList(children(&c, p), x + probe.left + px(kMargin),
                                   top + probe.top + px(kMargin), probe.right - probe.left - 2 * px(kMargin),
                                   shown && p == (&c == m_tabs && m_shownPage >= 0 ? m_shownPage : c.tab()),
                                   false));
                h = std::max(
                    static_cast<int>(probe.top + tallest + 2 * px(kMargin) + (px(400) - probe.bottom)),
                    m_form.height > 0 ? px(m_form.height) - top - 2 * buttonH : 0);
                break;
            }
            case ControlKind::TextBox:
            case ControlKind::DirList:
            case ControlKind::FileList:
                h = line * 8 + px(6);
                break;
            default:
                h = editH;
            }
            place(c, x, top, width, h, shown);
            top += h + px(kSpacing);
            ++i;
            continue;
        }
        // A row: a label with the cells of its table or the controls beside it.
        std::vector<Control*> cells, beside;
        Control* label = role == LayoutRole::Label ? &c : nullptr;
        std::size_t j = i + 1;
        if (!label)
            beside.push_back(&c);
        while (j < list.size()) {
            Control& n = *list[j];
            const LayoutRole r = layoutRole(n);
            if (r == LayoutRole::Beside) {
                beside.push_back(&n);
            } else if (r == LayoutRole::Label && label && label->tableCell() == 0 && beside.empty() &&
                       n.tableCell() > 0) {
                cells.push_back(&n);
            } else {
                break;
            }
            ++j;
        }
        auto sizeOf = [&](const Control& b) -> SIZE {
            switch (b.kind()) {
            case ControlKind::CommandButton:
                return {std::max<LONG>(px(80), measure(b.caption(), b.bold(), 0).cx + px(24)), buttonH};
            case ControlKind::TextBox:
                return {px(220), editH};
            case ControlKind::DriveList:
                return {px(160), editH};
            default:
                return {px(32), px(32)};
            }
        };
        int besideW = 0, rowH = 0;
        for (Control* b : beside)
            if (takesSpace(*b)) {
                const SIZE s = sizeOf(*b);
                besideW += s.cx + px(kSpacing);
                rowH = std::max<int>(rowH, s.cy);
            }
        const int labelW = width - besideW;
        if (label) {
            const int columns = static_cast<int>(cells.size()) + 1;
            const int first = cells.empty() ? labelW : std::min(labelW / 2, px(260));
            const int cellW = cells.empty() ? 0 : (labelW - first) / (columns - 1);
            int h = measure(label->caption(), label->bold(), first).cy;
            for (Control* cell : cells)
                if (takesSpace(*cell))
                    h = std::max<int>(h, measure(cell->caption(), cell->bold(), cellW - px(kSpacing)).cy);
            const int labelTop = top + (rowH > h ? (rowH - h) / 2 : 0);
            place(*label, x, labelTop, first, h, shown);
            int cx = x + first;
            for (Control* cell : cells) {
                place(*cell, cx, labelTop, cellW - px(kSpacing), h, shown && takesSpace(*cell));
                cx += cellW;
            }
            rowH = std::max(rowH, h);
        }
        // Beside controls sit at the row's right end (a row of buttons alone: at its left,
        // unless the area puts them right).
        int bx = label || alignRight ? x + width - besideW + px(kSpacing) : x;
        for (Control* b : beside) {
            if (!takesSpace(*b)) {
                place(*b, x, top, 1, 1, false);
                continue;
            }
            const SIZE s = sizeOf(*b);
            place(*b, bx, top + (rowH - s.cy) / 2, s.cx, s.cy, shown);
            bx += s.cx + px(kSpacing);
        }
        top += rowH + px(kSpacing);
        i = j;
    }
    return top > y ? top - y - px(kSpacing) : 0;
}

void FormWindow::layout() {
    const int width = m_form.width > 0 ? px(m_form.width) : (m_tabs ? px(1000) : px(520));
    const int inner = width - 2 * px(kMargin);
    // Window-level controls: those made before the tab control above it, the rest below it.
    std::vector<Control*> above, below;
    for (Control* c : children(nullptr, -1))
        if (c != m_tabs)
            (m_tabs && m_index[c] > m_index[m_tabs] ? below : above).push_back(c);
    int y = px(kMargin);
    for (const auto* band : {&above, &below}) {
        if (band == &below && m_tabs)
            y += layoutList({m_tabs}, px(kMargin), y, inner, true, false) + px(kSpacing);
        if (const int used = layoutList(*band, px(kMargin), y, inner, true, band == &below && m_tabs))
            y += used + px(kSpacing);
    }
    const int height = std::max(y - px(kSpacing) + px(kMargin), m_form.height > 0 ? px(m_form.height) : 0);
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_EXSTYLE)));
    const int w = frame.right - frame.left, h = frame.bottom - frame.top;
    RECT now{};
    GetWindowRect(m_hwnd, &now);
    if (!m_sized) {
        // Centred on the screen the first time, as the suite's forms open.
        m_sized = true;
        RECT work{};
        SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
        SetWindowPos(m_hwnd, nullptr, work.left + std::max(0L, (work.right - work.left - w) / 2),
                     work.top + std::max(0L, (work.bottom - work.top - h) / 2), w, h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (now.right - now.left != w || now.bottom - now.top != h) {
        SetWindowPos(m_hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// ---- Model to controls ----------------------------------------------------------------------

void FormWindow::apply(Control* c, Property p) {
    if (!c) {
        if (p == Property::Caption)
            SetWindowTextA(m_hwnd, m_form.caption().c_str());
        return;
    }
    if (c->kind() == ControlKind::Timer) {
        if (p == Property::Interval || p == Property::TimerEnabled || p == Property::Enabled)
            applyTimer(*c);
        return;
    }
    HWND h = handleOf(*c);
    if (!h)
        return;
    bool relayout = false;
    const ScopedCount applying(m_applying);
    switch (p) {
    case Property::Caption:
        if (c->kind() == ControlKind::TabControl)
            applyTabs(*c);
        else if (c->kind() == ControlKind::DriveList || c->kind() == ControlKind::DirList ||
                 c->kind() == ControlKind::FileList)
            applyItems(*c);
        else if (c->kind() == ControlKind::TextBox) {
            std::string t = c->caption();
            if (windowText(h) != t)
                SetWindowTextA(h, t.c_str());
        } else {
            SetWindowTextA(h, c->kind() == ControlKind::Image ? "" : c->caption().c_str());
            relayout = c->kind() == ControlKind::Label || c->kind() == ControlKind::CommandButton;
        }
        break;
    case Property::Visible:
        // At once for the control itself; the others move up or down with the next layout.
        ShowWindow(h, onScreen(*c) ? SW_SHOWNA : SW_HIDE);
        relayout = true;
        break;
    case Property::Enabled:
        EnableWindow(h, c->enabled());
        break;
    case Property::Locked:
        if (c->kind() == ControlKind::TextBox)
            SendMessageA(h, EM_SETREADONLY, c->locked(), 0);
        break;
    case Property::ToolTip: {
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        tool.hwnd = m_hwnd;
        tool.uId = reinterpret_cast<UINT_PTR>(h);
        std::string tip = c->toolTip();
        tool.lpszText = tip.data();
        SendMessageA(m_tooltip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
        break;
    }
    case Property::Bold:
        if (c->kind() != ControlKind::TabControl)
            SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(c->bold() ? m_bold : m_font), TRUE);
        relayout = true;
        break;
    case Property::Tab:
    case Property::TabCaption:
        applyTabs(*c);
        relayout = p == Property::Tab;
        break;
    case Property::Items:
        applyItems(*c);
        break;
    case Property::Focus:
        SetFocus(h);
        break;
    case Property::Interval:
    case Property::TimerEnabled:
    case Property::Loaded:
        break;
    }
    if (relayout)
        requestLayout();
}

// A handler changes many captions in a row: the window is laid out once it has done so.
void FormWindow::requestLayout() {
    if (m_layoutPending)
        return;
    m_layoutPending = true;
    PostMessageA(m_hwnd, kLayoutMessage, 0, 0);
}

bool FormWindow::onScreen(const Control& c) const {
    if (!c.shownToUser() || !takesSpace(c))
        return false;
    for (const Control* inner = &c; inner->container(); inner = inner->container()) {
        const Control* holder = inner->container();
        if (holder->kind() == ControlKind::TabControl &&
            inner->tabPage() != (holder == m_tabs && m_shownPage >= 0 ? m_shownPage : holder->tab()))
            return false;
    }
    return true;
}

void FormWindow::applyItems(Control& c) {
    HWND h = handleOf(c);
    if (c.kind() == ControlKind::DriveList) {
        SendMessageA(h, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : c.items())
            SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(driveListSelection(c)), 0);
        return;
    }
    SendMessageA(h, LB_RESETCONTENT, 0, 0);
    // A folder list offers the way up, like Windows' folder list.
    if (c.kind() == ControlKind::DirList && folderListParent(c.caption()))
        SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(".."));
    for (const std::string& item : c.items())
        SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
}

void FormWindow::applyTimer(Control& c) {
    if (m_detached)
        return;
    const auto id = static_cast<UINT_PTR>(kFirstId + m_index[&c]);
    if (c.enabled() && c.interval() > 0)
        SetTimer(m_hwnd, id, static_cast<UINT>(c.interval()), nullptr); // restarts the count, as in VB
    else
        KillTimer(m_hwnd, id);
}

void FormWindow::applyTabs(Control& c) {
    HWND h = handleOf(c);
    const int pages = static_cast<int>(c.tabCaptions().size());
    while (SendMessageA(h, TCM_GETITEMCOUNT, 0, 0) < pages) {
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>("");
        SendMessageA(h, TCM_INSERTITEMA, static_cast<WPARAM>(SendMessageA(h, TCM_GETITEMCOUNT, 0, 0)),
                     reinterpret_cast<LPARAM>(&item));
    }
    for (int p = 0; p < pages; ++p) {
        std::string text = c.tabCaptions()[static_cast<std::size_t>(p)];
        std::replace(text.begin(), text.end(), '\n', ' ');
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageA(h, TCM_SETITEMA, static_cast<WPARAM>(p), reinterpret_cast<LPARAM>(&item));
    }
    if (c.tab() >= 0 && c.tab() < pages)
        SendMessageA(h, TCM_SETCURSEL, static_cast<WPARAM>(c.tab()), 0);
}

// ---- Controls to model ----------------------------------------------------------------------

void FormWindow::fire(const std::function<void()>& event) {
    if (!m_detached)
        raiseFormEvent(m_form, m_hooks.dispatch, event);
}

// Labels, frames and buttons on a tab page take the page's colour: white under the visual
// styles, the window's colour in the classic look.
int FormWindow::backgroundOf(HWND control) const {
    const Control* c = controlOf(GetDlgCtrlID(control));
    bool onPage = false;
    for (const Control* k = c; k && !onPage; k = k->container())
        onPage = k->container() && k->container()->kind() == ControlKind::TabControl;
    return onPage && themed() ? COLOR_WINDOW : COLOR_BTNFACE;
}

// A frame fills its inside: the tab page beneath it does not paint there.
LRESULT CALLBACK FormWindow::frameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const auto own = reinterpret_cast<WNDPROC>(GetPropA(hwnd, kFrameProc));
    if (msg == WM_ERASEBKGND) {
        RECT r{};
        GetClientRect(hwnd, &r);
        FillRect(
            reinterpret_cast<HDC>(wp), &r,
            GetSysColorBrush(static_cast<FormWindow*>(GetPropA(hwnd, kFrameWindow))->backgroundOf(hwnd)));
        return TRUE;
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(own));
        RemovePropA(hwnd, kFrameProc);
        RemovePropA(hwnd, kFrameWindow);
    }
    return CallWindowProcA(own, hwnd, msg, wp, lp);
}

LRESULT CALLBACK FormWindow::windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<FormWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self || self->m_hwnd != hwnd)
        return DefWindowProcA(hwnd, msg, wp, lp);
    return self->handle(msg, wp, lp);
}

LRESULT FormWindow::handle(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_COMMAND: {
        const int id = LOWORD(wp);
        const int code = HIWORD(wp);
        if (id == IDOK || id == IDCANCEL) {
            // Enter clicks the focused button; Escape closes a dialog as its title bar does.
            if (id == IDOK) {
                for (const auto& c : m_form.controls())
                    if (handleOf(*c) == GetFocus() && c->kind() == ControlKind::CommandButton) {
                        Control* target = c.get();
                        fire([target] { target->click(); });
                    }
            } else if (closesOnEscape()) {
                fire([this] { m_hooks.close ? m_hooks.close(m_form) : m_form.unload(); });
            }
            return 0;
        }
        Control* c = controlOf(id);
        if (!c || m_applying)
            return 0;
        HWND h = reinterpret_cast<HWND>(lp);
        switch (code) {
        case BN_CLICKED: // also STN_CLICKED of a label
            if (c->kind() != ControlKind::Frame)
                fire([c] { c->click(); });
            break;
        case EN_CHANGE:
            if (c->kind() == ControlKind::TextBox) {
                const std::string text = windowText(h);
                if (text != c->caption())
                    fire([c, text] { c->setText(text); });
            }
            break;
        case BN_SETFOCUS:
        case EN_SETFOCUS: // LBN_SETFOCUS and CBN_SETFOCUS share these numbers
            if (m_form.focus() != c)
                fire([c] { c->setFocus(); });
            break;
        case LBN_SELCHANGE: // CBN_SELCHANGE too
            if (c->kind() == ControlKind::DriveList) {
                const auto i = static_cast<std::size_t>(SendMessageA(h, CB_GETCURSEL, 0, 0));
                if (i < c->items().size()) {
                    const std::string drive = c->items()[i];
                    fire([c, drive] { c->setText(drive); });
                }
            } else if (c->kind() != ControlKind::TextBox) {
                fire([c] { c->click(); });
            }
            break;
        case LBN_DBLCLK:
            if (c->kind() == ControlKind::DirList) {
                const auto i = static_cast<int>(SendMessageA(h, LB_GETCURSEL, 0, 0));
                const auto parent = folderListParent(c->caption());
                std::string path;
                if (parent && i == 0) {
                    path = *parent;
                } else if (i >= 0) {
                    const auto k = static_cast<std::size_t>(i - (parent ? 1 : 0));
                    if (k < c->items().size())
                        path = folderListChild(c->caption(), c->items()[k]);
                }
                if (!path.empty())
                    fire([c, path] { c->setText(path); });
            }
            break;
        default:
            break;
        }
        return 0;
    }
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
        Control* c = controlOf(static_cast<int>(hdr->idFrom));
        if (c && c->kind() == ControlKind::TabControl && hdr->code == TCN_SELCHANGE && !m_applying) {
            const int page = static_cast<int>(SendMessageA(hdr->hwndFrom, TCM_GETCURSEL, 0, 0));
            fire([c, page] { c->setTab(page); });
            layout();
        }
        return 0;
    }
    case WM_TIMER: {
        Control* c = controlOf(static_cast<int>(wp));
        if (!c || m_ticking[c] || (m_hooks.timersLive && !m_hooks.timersLive()))
            return 0;
        m_ticking[c] = true; // a tick whose handler is still running (in a box) is not re-entered
        fire([c] { c->tick(); });
        m_ticking[c] = false;
        return 0;
    }
    case WM_CLOSE:
        fire([this] { m_hooks.close ? m_hooks.close(m_form) : m_form.unload(); });
        return 0;
    case kLayoutMessage:
        m_layoutPending = false;
        layout();
        return 0;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        const int color = backgroundOf(reinterpret_cast<HWND>(lp));
        auto* dc = reinterpret_cast<HDC>(wp);
        SetBkColor(dc, GetSysColor(color));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(color));
    }
    case WM_SETCURSOR:
        if (m_hooks.busy && m_hooks.busy()) {
            SetCursor(LoadCursorA(nullptr, IDC_WAIT));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return DefWindowProcA(m_hwnd, msg, wp, lp);
}

bool FormWindow::saveScreenshot(const std::string& pngPath) {
    // The client area: the title bar is the window manager's, not ours, under a virtual screen.
    RECT r{};
    GetClientRect(m_hwnd, &r);
    MapWindowPoints(m_hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
    const int w = r.right - r.left, h = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(mem, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const bool ok = writePng(pngPath, static_cast<const unsigned char*>(bits), w, h);
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return ok;
}

} // namespace korva
