#include "platform/win32ui/FormWindow.h"

#include "korva/platform/ScopedCount.h"
#include "korva/platform/Text.h"
#include "korva/platform/WindowedForm.h"
#include "platform/win32ui/Png.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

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

// What a control's WM_COMMAND notification means. The codes are per class and overlap (a list
// box's LBN_SETFOCUS is a button's BN_DISABLE, a drop-down's CBN_SETFOCUS its BN_UNHILITE, a
// label's STN_DBLCLK a list's LBN_SELCHANGE), so they are read by the control's kind.
enum class Notice { None, Click, TextChanged, Focus, Selected, Opened };

Notice noticeOf(ControlKind kind, int code) {
    switch (kind) {
    case ControlKind::CommandButton:
        return code == BN_CLICKED ? Notice::Click : code == BN_SETFOCUS ? Notice::Focus : Notice::None;
    case ControlKind::Label:
    case ControlKind::Image:
        return code == STN_CLICKED ? Notice::Click : Notice::None;
    case ControlKind::TextBox:
        return code == EN_CHANGE ? Notice::TextChanged : code == EN_SETFOCUS ? Notice::Focus : Notice::None;
    case ControlKind::DriveList:
        return code == CBN_SELCHANGE ? Notice::Selected : code == CBN_SETFOCUS ? Notice::Focus : Notice::None;
    case ControlKind::DirList:
    case ControlKind::FileList:
        switch (code) {
        case LBN_SELCHANGE:
            return Notice::Selected;
        case LBN_DBLCLK:
            return Notice::Opened;
        case LBN_SETFOCUS:
            return Notice::Focus;
        default:
            return Notice::None;
        }
    case ControlKind::Frame:
    case ControlKind::TabControl:
    case ControlKind::Timer:
        break;
    }
    return Notice::None;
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
    // A heading: bold, 1.7 times the message font, as the Qt windows draw it.
    metrics.lfMessageFont.lfHeight = MulDiv(metrics.lfMessageFont.lfHeight, 17, 10);
    m_title = CreateFontIndirectA(&metrics.lfMessageFont);

    // No control box and no caption: no title bar at all (a splash), as in VB.
    DWORD style = !m_form.controlBox && m_form.caption().empty()
                      ? WS_POPUP | WS_DLGFRAME | WS_CLIPCHILDREN
                      : WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
    if (m_form.controlBox)
        style |= WS_SYSMENU | WS_MINIMIZEBOX;
    // The main window takes the size the user gives it (its content scrolls).
    if (m_form.controlBox && std::any_of(m_form.controls().begin(), m_form.controls().end(),
                                         [](const auto& c) { return c->kind() == ControlKind::TabControl; }))
        style |= WS_THICKFRAME | WS_MAXIMIZEBOX;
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
    DeleteObject(m_title);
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
        // One row in reading order (rows of tabs would swap places when a tab of another row
        // is picked), the captions in two lines where one is too narrow, as the Qt tabs; scroll
        // arrows when even so they do not fit.
        style |= TCS_SINGLELINE | TCS_FIXEDWIDTH | TCS_OWNERDRAWFIXED | WS_TABSTOP | WS_CLIPSIBLINGS;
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

FormWindow::Face FormWindow::faceOf(const Control& c) {
    if (c.textStyle() == TextStyle::Title)
        return Face::Title;
    return c.bold() ? Face::Bold : Face::Normal;
}

HFONT FormWindow::font(Face face) const {
    switch (face) {
    case Face::Bold:
        return m_bold;
    case Face::Title:
        return m_title;
    case Face::Normal:
        break;
    }
    return m_font;
}

SIZE FormWindow::measure(const std::string& caption, Face face, int width) const {
    // Layout runs on every visibility change: each text is measured once per width.
    auto key = std::make_tuple(caption, face, width);
    if (auto it = m_measured.find(key); it != m_measured.end())
        return it->second;
    // A memory context like the screen's measures alike, without asking the window system for
    // a window's context each time (a round trip to the X server under Wine).
    static const HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font(face));
    RECT r{0, 0, std::max(width, 1), 0};
    const std::string text = caption.empty() ? std::string("M") : caption;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_EXPANDTABS | (width > 0 ? DT_WORDBREAK : DT_SINGLELINE));
    SelectObject(dc, old);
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
    if (!hw || m_dry)
        return;
    RECT want{x, y - m_scrollY, x + w, y - m_scrollY + h};
    auto it = m_placed.find(hw);
    if (it == m_placed.end() || !EqualRect(&it->second, &want)) {
        MoveWindow(hw, want.left, want.top, w, h, TRUE);
        m_placed[hw] = want;
    }
    const bool visible = IsWindowVisible(hw) != FALSE;
    if (visible != shown)
        ShowWindow(hw, shown ? SW_SHOWNA : SW_HIDE);
}

namespace {

// One row of a container, as the Qt grid has it: a full-width control; a label (and the cells
// of its table row) with the controls beside it in the columns at the right; or controls
// without a label before them, side by side.
struct Row {
    Control* full = nullptr;
    Control* label = nullptr;
    std::vector<Control*> cells;  // the table row's further labels
    std::vector<Control*> beside; // by column; a loose row's in order
};

// A tab's caption in its two lines (the model may break it itself).
std::vector<std::string> tabLines(const std::string& caption) {
    std::string text = caption;
    std::replace(text.begin(), text.end(), '\n', ' ');
    text = inTwoLines(text);
    const auto cut = text.find('\n');
    if (cut == std::string::npos)
        return {text};
    return {text.substr(0, cut), text.substr(cut + 1)};
}

std::vector<Row> rowsOf(const std::vector<Control*>& list) {
    std::vector<Row> rows;
    enum class Open { None, LabelRow, Loose } open = Open::None;
    for (Control* c : list) {
        switch (layoutRole(*c)) {
        case LayoutRole::Full:
            rows.push_back(Row{c, nullptr, {}, {}});
            open = Open::None;
            break;
        case LayoutRole::Label:
            // A label that shows nothing still holds its row: the buttons after it keep their column.
            if (c->tableCell() > 0 && open == Open::LabelRow)
                rows.back().cells.push_back(c);
            else
                rows.push_back(Row{nullptr, c, {}, {}});
            open = Open::LabelRow;
            break;
        case LayoutRole::Beside:
            if (open == Open::None)
                rows.push_back(Row{});
            rows.back().beside.push_back(c);
            if (open == Open::None)
                open = Open::Loose;
            break;
        case LayoutRole::Skip:
            break;
        }
    }
    return rows;
}

} // namespace

// Lays out a container's controls top to bottom in the band from y down; returns the height
// used. shown: whether the area is on screen (a hidden frame or another page is not).
int FormWindow::layoutList(const std::vector<Control*>& list, int x, int y, int width, bool shown,
                           bool alignRight, int rowGap) {
    const int line = measure("M", Face::Normal, 0).cy;
    const int buttonH = line + px(8), editH = line + px(8);
    const int gap = px(2 * kSpacing); // between the columns of a row
    auto sizeOf = [&](const Control& b) -> SIZE {
        switch (b.kind()) {
        case ControlKind::CommandButton:
            return {std::max<LONG>(px(80), measure(b.caption(), faceOf(b), 0).cx + px(30)), buttonH};
        case ControlKind::TextBox:
            return {px(220), editH};
        case ControlKind::DriveList:
            return {px(160), editH};
        default: // an image: the model carries no picture, so it holds a line's place
            return {px(6), line};
        }
    };
    const std::vector<Row> rows = rowsOf(list);

    // A column of the controls beside labels has one width, its widest control's; the columns
    // sit at the right, the labels take the rest. Tables: the first cells keep to one line, the
    // other cells share what is left.
    std::vector<int> columns;
    int values = 0, firstW = 0;
    for (const Row& r : rows) {
        if (!r.label)
            continue;
        for (std::size_t k = 0; k < r.beside.size(); ++k) {
            if (columns.size() <= k)
                columns.resize(k + 1, 0);
            if (takesSpace(*r.beside[k]))
                columns[k] = std::max<int>(columns[k], sizeOf(*r.beside[k]).cx);
        }
        for (const Control* cell : r.cells)
            values = std::max(values, cell->tableCell());
    }
    int besideW = 0;
    for (int w : columns)
        besideW += w > 0 ? w + gap : 0;
    const int labelW = width - besideW;
    for (const Row& r : rows)
        if (r.label && r.label->tableCell() == 0 && takesSpace(*r.label))
            firstW = std::max<int>(firstW, measure(r.label->caption(), faceOf(*r.label), 0).cx);
    firstW = values > 0 ? std::min(firstW, labelW / 2) : labelW;
    const int cellW = values > 0 ? (labelW - firstW - values * gap) / values : 0;

    int top = y;
    for (const Row& r : rows) {
        if (r.full) {
            Control& c = *r.full;
            if (!takesSpace(c)) {
                place(c, x, top, 1, 1, false);
                continue;
            }
            int h = 0;
            switch (c.kind()) {
            case ControlKind::Frame: {
                // Room under the title and at the foot as the Qt group box leaves.
                const int head = (c.caption().empty() ? 0 : line) + px(16), foot = px(13);
                const int inner = layoutList(children(&c, -1), x + px(kMargin), top + head,
                                             width - 2 * px(kMargin), shown, false, px(kSpacing));
                h = head + inner + foot;
                break;
            }
            case ControlKind::TabControl: {
                HWND tab = handleOf(c);
                const int pages = static_cast<int>(c.tabCaptions().size());
                // The tabs share the strip's width, none narrower than its caption in two lines.
                int itemW = pages > 0 ? (width - px(4)) / pages : 0;
                for (const std::string& caption : c.tabCaptions())
                    for (const std::string& part : tabLines(caption))
                        itemW = std::max<int>(itemW, measure(part, Face::Normal, 0).cx + px(12));
                const auto itemSize = MAKELPARAM(itemW, 2 * line + px(8));
                if (itemSize != m_tabItemSize) {
                    SendMessageA(tab, TCM_SETITEMSIZE, 0, itemSize);
                    m_tabItemSize = itemSize;
                }
                // The page area below the row of tabs.
                RECT probe{0, 0, width, px(400)};
                SendMessageA(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&probe));
                int tallest = 0;
                for (int p = 0; p < pages; ++p)
                    tallest = std::max(
                        tallest,
                        layoutList(children(&c, p), x + probe.left + px(kMargin),
                                   top + probe.top + px(kMargin), probe.right - probe.left - 2 * px(kMargin),
                                   shown && p == (&c == m_tabs && m_shownPage >= 0 ? m_shownPage : c.tab()),
                                   false, px(2 * kSpacing)));
                h = static_cast<int>(probe.top + tallest + 2 * px(kMargin) + (px(400) - probe.bottom)) +
                    (&c == m_tabs ? m_tabExtra : 0);
                break;
            }
            case ControlKind::TextBox: // a log, a list: the Qt ones' size, taller for a large font
                h = std::max(line * 6 + px(6), px(192));
                break;
            case ControlKind::DirList:
            case ControlKind::FileList:
                h = std::max(line * 8 + px(14), px(192));
                break;
            default:
                h = editH;
            }
            place(c, x, top, width, h, shown);
            top += h + rowGap;
            continue;
        }
        bool any = false;
        int rowH = 0;
        for (const Control* b : r.beside)
            if (takesSpace(*b)) {
                any = true;
                rowH = std::max<int>(rowH, sizeOf(*b).cy);
            }
        if (r.label) {
            // The label's text and its cells', each wrapped at its column.
            auto widthOf = [&](const Control& l) {
                return l.tableCell() == 0 && values > 0 ? firstW : l.tableCell() > 0 ? cellW : labelW;
            };
            int h = takesSpace(*r.label) ? measure(r.label->caption(), faceOf(*r.label), widthOf(*r.label)).cy
                                         : 0;
            for (const Control* cell : r.cells)
                if (takesSpace(*cell))
                    h = std::max<int>(h, measure(cell->caption(), faceOf(*cell), cellW).cy);
            any = any || h > 0;
            const int labelTop = top + (rowH > h ? (rowH - h) / 2 : 0);
            place(*r.label, x, labelTop, widthOf(*r.label), h, shown && takesSpace(*r.label));
            for (Control* cell : r.cells) {
                const int k = cell->tableCell();
                place(*cell, x + firstW + gap + (k - 1) * (cellW + gap), labelTop, cellW, h,
                      shown && takesSpace(*cell));
            }
            rowH = std::max(rowH, h);
            int bx = x + labelW + gap;
            for (std::size_t k = 0; k < r.beside.size(); ++k) {
                Control& b = *r.beside[k];
                const int s = sizeOf(b).cy;
                place(b, bx, top + (rowH - s) / 2, columns[k], s, shown && takesSpace(b));
                bx += columns[k] > 0 ? columns[k] + gap : 0;
            }
        } else {
            // Side by side at the area's left (or right), each its own width; text boxes share
            // what the row leaves.
            int rowW = 0, boxes = 0;
            for (const Control* b : r.beside)
                if (takesSpace(*b)) {
                    rowW += sizeOf(*b).cx + px(kSpacing);
                    boxes += b->kind() == ControlKind::TextBox ? 1 : 0;
                }
            const int spare = alignRight || boxes == 0 ? 0 : std::max(0, width + px(kSpacing) - rowW) / boxes;
            int bx = alignRight ? x + width - rowW + px(kSpacing) : x;
            for (Control* b : r.beside) {
                if (!takesSpace(*b)) {
                    place(*b, x, top, 1, 1, false);
                    continue;
                }
                const SIZE s = sizeOf(*b);
                const int w = s.cx + (b->kind() == ControlKind::TextBox ? spare : 0);
                place(*b, bx, top + (rowH - s.cy) / 2, w, s.cy, shown);
                bx += w + px(kSpacing);
            }
        }
        if (any)
            top += rowH + rowGap;
    }
    return top > y ? top - y - rowGap : 0;
}

int FormWindow::layoutPass(int width, int tabExtra) {
    m_tabExtra = tabExtra;
    const int inner = width - 2 * px(kMargin);
    // Window-level controls: those made before the tab control above it, the rest below it.
    std::vector<Control*> above, below;
    for (Control* c : children(nullptr, -1))
        if (c != m_tabs)
            (m_tabs && m_index[c] > m_index[m_tabs] ? below : above).push_back(c);
    int y = px(kMargin);
    for (const auto* band : {&above, &below}) {
        if (band == &below && m_tabs)
            y += layoutList({m_tabs}, px(kMargin), y, inner, true, false, px(kSpacing)) + px(kSpacing);
        if (const int used =
                layoutList(*band, px(kMargin), y, inner, true, band == &below && m_tabs, px(kSpacing)))
            y += used + px(kSpacing);
    }
    return y - px(kSpacing) + px(kMargin);
}

void FormWindow::layout() {
    if (m_layingOut) // the window's resize below comes back here
        return;
    const ScopedCount busy(m_layingOut);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrA(m_hwnd, GWL_EXSTYLE));
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style & ~static_cast<DWORD>(WS_VSCROLL), FALSE, exStyle);
    const int frameW = frame.right - frame.left, frameH = frame.bottom - frame.top;
    // The work area of the monitor the window is on (the primary one before it is placed).
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoA(MonitorFromWindow(m_hwnd, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    const int maxW = work.right - work.left - frameW, maxH = work.bottom - work.top - frameH;
    const int bar = GetSystemMetrics(SM_CXVSCROLL);

    // The client size, a scroll bar included.
    const bool userSized = m_sized && resizable();
    int clientW = 0, clientH = 0;
    if (userSized) {
        RECT r{};
        GetClientRect(m_hwnd, &r);
        clientW = r.right + (m_scrollShown ? bar : 0);
        clientH = r.bottom;
    } else {
        clientW = std::min(px(m_form.width > 0 ? m_form.width : (m_tabs ? 1000 : 600)), maxW);
    }
    m_dry = true;
    int content = layoutPass(clientW, 0);
    if (!userSized)
        clientH = std::min(std::max(content, m_form.height > 0 ? px(m_form.height) : 0), maxH);
    const bool scroll = content > clientH;
    if (scroll)
        content = layoutPass(clientW - bar, 0);
    m_dry = false;
    m_contentHeight = content;
    m_scrollY = scroll ? std::clamp(m_scrollY, 0, content - clientH) : 0;
    if (scroll != m_scrollShown) {
        ShowScrollBar(m_hwnd, SB_VERT, scroll);
        m_scrollShown = scroll;
    }
    if (scroll) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMax = content - 1;
        info.nPage = static_cast<UINT>(clientH);
        info.nPos = m_scrollY;
        SetScrollInfo(m_hwnd, SB_VERT, &info, TRUE);
    }
    // The tab control takes the height the rest leaves.
    layoutPass(clientW - (scroll ? bar : 0), m_tabs && !scroll ? clientH - content : 0);
    if (userSized)
        return;
    const int w = clientW + frameW, h = clientH + frameH;
    RECT now{};
    GetWindowRect(m_hwnd, &now);
    if (!m_sized) {
        // Centred in the work area the first time, as the suite's forms open.
        m_sized = true;
        SetWindowPos(m_hwnd, nullptr, work.left + std::max<LONG>(0, (work.right - work.left - w) / 2),
                     work.top + std::max<LONG>(0, (work.bottom - work.top - h) / 2), w, h,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (now.right - now.left != w || now.bottom - now.top != h) {
        SetWindowPos(m_hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// The control that takes the focus is scrolled into the window, as in a dialog that scrolls.
void FormWindow::scrollIntoView(HWND control) {
    if (!m_scrollShown || !control)
        return;
    RECT r{}, client{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&r), 2);
    GetClientRect(m_hwnd, &client);
    if (r.top < 0)
        scrollTo(m_scrollY + r.top - px(kMargin));
    else if (r.bottom > client.bottom)
        scrollTo(m_scrollY + r.bottom - client.bottom + px(kMargin));
}

void FormWindow::scrollTo(int y) {
    const RECT r = [this] {
        RECT c{};
        GetClientRect(m_hwnd, &c);
        return c;
    }();
    const int pos = std::clamp(y, 0, std::max(0, m_contentHeight - static_cast<int>(r.bottom)));
    if (pos == m_scrollY)
        return;
    m_scrollY = pos;
    layout();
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
            SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font(faceOf(*c))), TRUE);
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

// A tab's caption on one line where it fits, else in two, centred in the tab.
void FormWindow::drawTab(Control& c, const DRAWITEMSTRUCT& item) const {
    const auto page = static_cast<std::size_t>(item.itemID);
    if (page >= c.tabCaptions().size())
        return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    RECT r = item.rcItem;
    FillRect(item.hDC, &r, GetSysColorBrush(selected && themed() ? COLOR_WINDOW : COLOR_BTNFACE));
    std::string text = c.tabCaptions()[page];
    std::replace(text.begin(), text.end(), '\n', ' ');
    if (measure(text, Face::Normal, 0).cx > r.right - r.left - px(8)) {
        const auto lines = tabLines(text);
        text = lines.size() == 2 ? lines[0] + "\n" + lines[1] : lines[0];
    }
    HGDIOBJ old = SelectObject(item.hDC, m_font);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(IsWindowEnabled(item.hwndItem) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    RECT box = r;
    DrawTextA(item.hDC, text.c_str(), static_cast<int>(text.size()), &box, DT_CALCRECT | DT_CENTER);
    const int h = box.bottom - box.top;
    r.top += (r.bottom - r.top - h) / 2;
    r.bottom = r.top + h;
    DrawTextA(item.hDC, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER);
    SelectObject(item.hDC, old);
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
        if (!c)
            return 0;
        HWND h = reinterpret_cast<HWND>(lp);
        const Notice notice = noticeOf(c->kind(), HIWORD(wp));
        // Also when the model moved the focus itself.
        if (notice == Notice::Focus)
            scrollIntoView(h);
        if (m_applying)
            return 0;
        switch (notice) {
        case Notice::Click:
            fire([c] { c->click(); });
            break;
        case Notice::TextChanged: {
            const std::string text = windowText(h);
            if (text != c->caption())
                fire([c, text] { c->setText(text); });
            break;
        }
        case Notice::Focus:
            if (m_form.focus() != c)
                fire([c] { c->setFocus(); });
            break;
        case Notice::Selected:
            if (c->kind() == ControlKind::DriveList) {
                const auto i = static_cast<std::size_t>(SendMessageA(h, CB_GETCURSEL, 0, 0));
                if (i < c->items().size()) {
                    const std::string drive = c->items()[i];
                    fire([c, drive] { c->setText(drive); });
                }
            } else {
                fire([c] { c->click(); });
            }
            break;
        case Notice::Opened:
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
        case Notice::None:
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
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
        Control* c = controlOf(static_cast<int>(item->CtlID));
        if (item->CtlType != ODT_TAB || !c || c->kind() != ControlKind::TabControl)
            break;
        drawTab(*c, *item);
        return TRUE;
    }
    case WM_SIZE:
        if (m_sized && resizable() && wp != SIZE_MINIMIZED)
            layout();
        return 0;
    case WM_GETMINMAXINFO:
        // The user may make the main window small, not unusable; the others take their content's size.
        if (resizable()) {
            reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{px(320), px(240)};
            return 0;
        }
        break;
    case WM_VSCROLL: {
        const int line = measure("M", Face::Normal, 0).cy;
        RECT r{};
        GetClientRect(m_hwnd, &r);
        int y = m_scrollY;
        switch (LOWORD(wp)) {
        case SB_LINEUP:
            y -= line;
            break;
        case SB_LINEDOWN:
            y += line;
            break;
        case SB_PAGEUP:
            y -= r.bottom;
            break;
        case SB_PAGEDOWN:
            y += r.bottom;
            break;
        case SB_TOP:
            y = 0;
            break;
        case SB_BOTTOM:
            y = m_contentHeight;
            break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            GetScrollInfo(m_hwnd, SB_VERT, &info);
            y = info.nTrackPos;
            break;
        }
        default:
            break;
        }
        scrollTo(y);
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (m_scrollShown) {
            scrollTo(m_scrollY -
                     GET_WHEEL_DELTA_WPARAM(wp) * 3 * measure("M", Face::Normal, 0).cy / WHEEL_DELTA);
            return 0;
        }
        break;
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

namespace {

// A caption on one line of the layout file: backslash, tab and line ends escaped.
std::string escaped(const std::string& text) {
    std::string out;
    for (char ch : text) {
        switch (ch) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        default:
            out += ch;
        }
    }
    return out;
}

} // namespace

bool FormWindow::saveLayout(const std::string& path) const {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    RECT client{};
    GetClientRect(m_hwnd, &client);
    LOGFONTA lf{};
    GetObjectA(m_font, sizeof lf, &lf);
    std::fprintf(out, "form\t%s\t%ld\t%ld\t%d\t%s\t%ld\t%d\n", m_form.name().c_str(), client.right,
                 client.bottom, m_dpi, lf.lfFaceName, std::labs(lf.lfHeight),
                 m_tabs ? (m_shownPage >= 0 ? m_shownPage : m_tabs->tab()) : -1);
    for (const auto& c : m_form.controls()) {
        HWND h = handleOf(*c);
        if (!h)
            continue;
        RECT r{};
        GetWindowRect(h, &r);
        MapWindowPoints(nullptr, m_hwnd, reinterpret_cast<POINT*>(&r), 2);
        std::fprintf(out, "%s\t%d\t%d\t%d\t%ld\t%ld\t%ld\t%ld\t%s\n", c->fullName().c_str(),
                     IsWindowVisible(h) ? 1 : 0, c->visible() ? 1 : 0, c->bold() ? 1 : 0, r.left,
                     r.top + m_scrollY, r.right - r.left, r.bottom - r.top, escaped(c->caption()).c_str());
    }
    return std::fclose(out) == 0;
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
