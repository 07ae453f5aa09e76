// The suite's forms drawn with Windows' controls (under Wine on a virtual screen): every control
// has its window, which follows the model, and a picture of every form (each tab of the main
// window) lands in the folder named on the command line, beside the Linux build's pictures.
#include "korva/platform/Machine.h"
#include "platform/win32ui/FormWindow.h"
#include "platform/win32ui/Win32Ui.h"
#include "suite/core/Forms.h"
#include "suite/core/Suite.h"
#include "tests/suite/EveryForm.h"
#include "tests/win32/Regsvr32.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace korva {
namespace {

std::string g_pictures; // from the command line

// Answers every box harmlessly (No where there is one), as a user who declines would.
class Declines : public UiHooks {
public:
    std::optional<MsgResult> answerBox(const MsgBoxRequest& request) override {
        const auto buttons = buttonsOf(request.buttons);
        return std::find(buttons.begin(), buttons.end(), MsgResult::No) != buttons.end() ? MsgResult::No
                                                                                         : buttons.front();
    }
    void boxShown(const MsgBoxRequest&, MsgResult) override {}
    void formShown(Form&) override {}
    void formUnloaded(Form&) override {}
    bool idle() override { return false; }
    bool pending() const override { return false; }
    void finish(int) override {}
};

class Win32Forms : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(korva::testing::regsvr32("/s"), 0u); }
    static void TearDownTestSuite() { korva::testing::regsvr32("/u /s"); }
    void SetUp() override {
        machine = Machine::openCurrent();
        // The suite finds its home from its own place: the distribution beside the build's bin.
        const std::string bin = machine->programFolder();
        machine->setProgramPath(bin.substr(0, bin.find_last_of('\\')) +
                                "\\dist\\Support_Files\\suiterun.exe");
        ui = std::make_unique<Win32Ui>();
        ui->attach(std::make_unique<Declines>());
        suite = std::make_unique<Suite>(*machine, *ui);
    }
    std::vector<Form*> allForms() { return korva::testing::everyForm(*suite); }
    // Shows the form without running the program's loop, and lets the screen draw it.
    FormWindow& shown(Form& form) {
        ui->showForm(form, false);
        for (int i = 0; i < 5; ++i) {
            ui->doEvents();
            Sleep(40);
        }
        FormWindow* w = ui->windowOf(form);
        EXPECT_FALSE(ui->ended()) << form.name();
        EXPECT_TRUE(form.visible()) << form.name();
        if (!w)
            throw std::runtime_error(form.name() + " has no window");
        return *w;
    }
    std::unique_ptr<Machine> machine;
    std::unique_ptr<Win32Ui> ui;
    std::unique_ptr<Suite> suite;
};

TEST_F(Win32Forms, EveryControlHasAWindowThatFollowsTheModel) {
    for (Form* form : allForms()) {
        FormWindow& window = shown(*form);
        for (const auto& c : form->controls()) {
            SCOPED_TRACE(form->name() + "." + c->fullName());
            HWND h = window.handleOf(*c);
            if (c->kind() == ControlKind::Timer) {
                EXPECT_EQ(h, nullptr);
                continue;
            }
            ASSERT_NE(h, nullptr);
            EXPECT_EQ(IsWindowEnabled(h) != FALSE, c->enabled());
            if (c->kind() == ControlKind::Label || c->kind() == ControlKind::CommandButton) {
                char text[512] = {};
                GetWindowTextA(h, text, sizeof text);
                EXPECT_EQ(std::string(text), c->caption().substr(0, 511));
            }
            const bool enabled = c->enabled();
            c->setEnabled(!enabled);
            EXPECT_EQ(IsWindowEnabled(h) != FALSE, !enabled);
            c->setEnabled(enabled);
            // A control on a page not selected, or in a hidden frame, is not on screen.
            if (c->kind() != ControlKind::Label && c->usableByUser() && c->shownToUser() &&
                (c->tabPage() < 0 || c->container()->tab() == c->tabPage()) && !c->container()) {
                EXPECT_TRUE(IsWindowVisible(h));
                c->setVisible(false);
                EXPECT_FALSE(IsWindowVisible(h));
                c->setVisible(true);
                EXPECT_TRUE(IsWindowVisible(h));
            }
        }
        form->setVisible(false); // not unloaded: the forms' Unload handlers go on with the program
    }
}

// Keys as the user presses them, through the program's own message handling.
void press(Win32Ui& ui, UINT down, WPARAM key, LPARAM flags = 0) {
    HWND focus = GetFocus();
    PostMessageA(focus, down, key, flags | 1);
    if (down == WM_KEYDOWN)
        PostMessageA(focus, WM_KEYUP, key, static_cast<LPARAM>(static_cast<DWORD>(flags) | 0xC0000001u));
    for (int i = 0; i < 3; ++i)
        ui.doEvents();
}

TEST_F(Win32Forms, TabMovesTheFocusEnterAndAccessKeysClickEscapeClosesADialog) {
    Form f("frmKeys", "Keys");
    Control& name = f.add("txtName", ControlKind::TextBox);
    Control& first = f.add("cmdFirst", ControlKind::CommandButton, "&First");
    Control& second = f.add("cmdSecond", ControlKind::CommandButton, "&Second");
    int firstClicks = 0, secondClicks = 0;
    first.onClick = [&] { ++firstClicks; };
    second.onClick = [&] { ++secondClicks; };
    FormWindow& w = shown(f);
    name.setFocus();
    ui->doEvents();
    ASSERT_EQ(GetFocus(), w.handleOf(name));

    press(*ui, WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(f.focus(), &first);
    EXPECT_EQ(GetFocus(), w.handleOf(first));
    press(*ui, WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(firstClicks, 1);
    press(*ui, WM_KEYDOWN, VK_TAB);
    EXPECT_EQ(f.focus(), &second);
    press(*ui, WM_KEYDOWN, VK_TAB, static_cast<LPARAM>(0)); // round to the text box
    EXPECT_EQ(f.focus(), &name);
    press(*ui, WM_SYSCHAR, 's', 1 << 29); // Alt+S
    EXPECT_EQ(secondClicks, 1);
    EXPECT_EQ(firstClicks, 1);

    press(*ui, WM_KEYDOWN, VK_ESCAPE);
    EXPECT_FALSE(f.loaded()) << "Escape closes a dialog as its title bar does";
}

// The lists' notifications have numbers of their own, which other classes use for other things:
// a drive list and a folder list reached by Tab hold the model's focus (GotFocus, LostFocus of
// the one before), their keys pick an entry, and a label's double click is one click, not two.
TEST_F(Win32Forms, ListsTakeTheFocusByTabAndALabelsDoubleClickIsOneClick) {
    Form f("frmLists", "Lists");
    Control& name = f.add("txtName", ControlKind::TextBox);
    Control& drives = f.add("DrvList", ControlKind::DriveList, "c: [SYSTEM]");
    Control& folders = f.add("DirList", ControlKind::DirList, "C:\\Data");
    Control& files = f.add("FileList", ControlKind::FileList);
    Control& ok = f.add("cmdOK", ControlKind::CommandButton, "OK");
    Control& label = f.add("lblHint", ControlKind::Label, "Pick a folder");
    drives.setItems({"c: [SYSTEM]", "d: [DATA]"});
    folders.setItems({"One", "Two"});
    files.setItems({"a.txt", "b.txt"});
    std::vector<std::string> events;
    for (Control* c : {&name, &drives, &folders, &files, &ok}) {
        c->onGotFocus = [&events, c] { events.push_back("got " + c->name()); };
        c->onLostFocus = [&events, c] { events.push_back("lost " + c->name()); };
    }
    int folderClicks = 0, labelClicks = 0;
    folders.onClick = [&] { ++folderClicks; };
    label.onClick = [&] { ++labelClicks; };
    FormWindow& w = shown(f);
    name.setFocus();
    ui->doEvents();
    ASSERT_EQ(GetFocus(), w.handleOf(name));
    events.clear();

    for (Control* next : {&drives, &folders, &files, &ok}) {
        press(*ui, WM_KEYDOWN, VK_TAB);
        ASSERT_EQ(GetFocus(), w.handleOf(*next)) << next->name();
        EXPECT_EQ(f.focus(), next) << next->name();
    }
    EXPECT_EQ(events,
              (std::vector<std::string>{"lost txtName", "got DrvList", "lost DrvList", "got DirList",
                                        "lost DirList", "got FileList", "lost FileList", "got cmdOK"}));

    drives.setFocus();
    ui->doEvents();
    press(*ui, WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(drives.caption(), "d: [DATA]");
    folders.setFocus();
    ui->doEvents();
    press(*ui, WM_KEYDOWN, VK_DOWN);
    EXPECT_EQ(folderClicks, 1);
    EXPECT_EQ(f.focus(), &folders);

    HWND hint = w.handleOf(label);
    const UINT doubleClick[] = {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    for (UINT m : doubleClick)
        PostMessageA(hint, m, m == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(2, 2));
    for (int i = 0; i < 3; ++i)
        ui->doEvents();
    EXPECT_EQ(labelClicks, 1);
    f.setVisible(false);
}

int screenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

RECT rectOf(HWND h) {
    RECT r{};
    GetWindowRect(h, &r);
    return r;
}

// In a main window made small, a list reached by Tab below the window's edge scrolls into view.
TEST_F(Win32Forms, AListReachedByTabScrollsIntoTheMainWindowsView) {
    Form f("frmTall", "Tall");
    f.add("tabMain", ControlKind::TabControl).setTabCaption(0, "Only");
    Control& name = f.add("txtName", ControlKind::TextBox);
    for (int i = 0; i < 30; ++i)
        f.add("lblLine", ControlKind::Label, "Line " + std::to_string(i), nullptr, -1, i);
    Control& drives = f.add("DrvList", ControlKind::DriveList);
    Control& folders = f.add("DirList", ControlKind::DirList);
    FormWindow& w = shown(f);
    SetWindowPos(w.hwnd(), nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
    ui->doEvents();
    name.setFocus();
    ui->doEvents();
    RECT client{};
    GetClientRect(w.hwnd(), &client);
    for (Control* list : {&drives, &folders}) {
        press(*ui, WM_KEYDOWN, VK_TAB);
        ASSERT_EQ(GetFocus(), w.handleOf(*list)) << list->name();
        RECT r = rectOf(w.handleOf(*list));
        MapWindowPoints(nullptr, w.hwnd(), reinterpret_cast<POINT*>(&r), 2);
        EXPECT_GE(r.top, 0) << list->name();
        EXPECT_LE(r.bottom, client.bottom) << list->name();
    }
    f.setVisible(false);
}

// Buttons beside labels stand in columns of one width, a lone one in the first; a label with no
// text still holds its row, so the button after it stays in the column (the announcement's).
TEST_F(Win32Forms, ButtonsBesideLabelsStandInColumnsOfOneWidth) {
    Form f("frmColumns", "Columns");
    f.add("lblOne", ControlKind::Label, "First step");
    Control& a = f.add("cmdA", ControlKind::CommandButton, "A");
    Control& b = f.add("cmdB", ControlKind::CommandButton, "B");
    f.add("lblTwo", ControlKind::Label, "Second step");
    Control& wide = f.add("cmdWide", ControlKind::CommandButton, "A much longer caption than the others");
    f.add("lblEmpty", ControlKind::Label, "");
    Control& alone = f.add("cmdAlone", ControlKind::CommandButton, "Continue");
    FormWindow& w = shown(f);
    const RECT ra = rectOf(w.handleOf(a)), rb = rectOf(w.handleOf(b)), rw = rectOf(w.handleOf(wide)),
               rl = rectOf(w.handleOf(alone)), label = rectOf(w.handleOf(f.ctl("lblOne")));
    EXPECT_EQ(ra.left, rw.left);
    EXPECT_EQ(ra.right - ra.left, rw.right - rw.left);
    EXPECT_GT(rw.right - rw.left, 200);
    EXPECT_EQ(rl.left, ra.left);
    EXPECT_EQ(rl.right, ra.right);
    EXPECT_GT(rb.left, rw.right);
    EXPECT_LE(label.right, ra.left);
    EXPECT_GT(rl.top, rw.bottom);
    f.setVisible(false);
}

LONG fontHeight(HWND h) {
    LOGFONTA lf{};
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)), sizeof lf, &lf);
    return std::labs(lf.lfHeight);
}

// The main heading and the splash's product name in the title font; the splash has no title bar,
// a dialog has one.
TEST_F(Win32Forms, HeadingsInTheTitleFontAndASplashWithoutTitleBar) {
    Form& splash = suite->forms().frmSplash();
    FormWindow& s = shown(splash);
    EXPECT_NE(GetWindowLongPtrA(s.hwnd(), GWL_STYLE) & WS_CAPTION, WS_CAPTION); // a frame, no title bar
    const LONG text = fontHeight(s.handleOf(splash.ctl("lblSuite")));
    EXPECT_GE(fontHeight(s.handleOf(splash.ctl("lblProductName"))), text * 3 / 2);
    splash.setVisible(false);

    Form& search = suite->forms().frmSelectKORVADirectory();
    EXPECT_EQ(GetWindowLongPtrA(shown(search).hwnd(), GWL_STYLE) & WS_CAPTION, WS_CAPTION);
    search.setVisible(false);

    Form& main = suite->forms().AutoLoad();
    FormWindow& m = shown(main);
    EXPECT_GE(fontHeight(m.handleOf(main.ctl("lblSuiteTitle"))), text * 3 / 2);
    EXPECT_EQ(fontHeight(m.handleOf(main.ctl("LabelInstruction1"))), text);
}

// The pictures and their layouts, named by the screen's DPI (the test runs at several).
TEST_F(Win32Forms, ScreenshotsOfEveryForm) {
    if (g_pictures.empty())
        GTEST_SKIP() << "no folder for the pictures given";
    std::filesystem::create_directories(g_pictures);
    const std::string dpi = "-windows-" + std::to_string(screenDpi());
    auto save = [&](FormWindow& w, const std::string& name) {
        const std::string base = g_pictures + "\\" + name + dpi;
        EXPECT_TRUE(w.saveScreenshot(base + ".png")) << base;
        EXPECT_TRUE(w.saveLayout(base + ".layout")) << base;
        EXPECT_GT(std::filesystem::file_size(base + ".png"), 1000u) << base;
    };
    for (Form* form : allForms()) {
        if (form == &suite->forms().AutoLoad())
            continue;
        save(shown(*form), form->name());
        form->setVisible(false);
    }
    Form& main = suite->forms().AutoLoad();
    FormWindow& window = shown(main);
    const int tabs = static_cast<int>(main.ctl("SSTabMain").tabCaptions().size());
    ASSERT_EQ(tabs, 8);
    for (int t = 0; t < tabs; ++t) {
        window.showPage(t);
        for (int i = 0; i < 5; ++i) {
            ui->doEvents();
            Sleep(40);
        }
        save(window, "AutoLoad-tab" + std::to_string(t));
    }
    EXPECT_EQ(main.ctl("SSTabMain").tab(), suite->gStartTab); // pictures do not move the model
}

// The main window lies in the work area, and every control on each page is inside the window or
// reachable by its scroll bar, also once the user makes the window small; the tabs stay in one
// row in reading order whichever is picked.
TEST_F(Win32Forms, MainWindowFitsTheWorkAreaWithItsTabsInReadingOrder) {
    Form& main = suite->forms().AutoLoad();
    FormWindow& window = shown(main);
    HWND hwnd = window.hwnd();
    RECT work{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    const RECT frame = rectOf(hwnd);
    std::printf("work area %ldx%ld, main window %ldx%ld\n", work.right - work.left, work.bottom - work.top,
                frame.right - frame.left, frame.bottom - frame.top);
    EXPECT_GE(frame.left, work.left);
    EXPECT_GE(frame.top, work.top);
    EXPECT_LE(frame.right, work.right);
    EXPECT_LE(frame.bottom, work.bottom);

    Control& tabs = main.ctl("SSTabMain");
    HWND strip = window.handleOf(tabs);
    HWND exit = window.handleOf(main.ctl("cmdClose"));
    const int pages = static_cast<int>(tabs.tabCaptions().size());
    auto inClient = [&](HWND h) {
        RECT r = rectOf(h);
        MapWindowPoints(nullptr, hwnd, reinterpret_cast<POINT*>(&r), 2);
        return r;
    };
    auto checkPage = [&] {
        EXPECT_EQ(SendMessageA(strip, TCM_GETROWCOUNT, 0, 0), 1);
        // The tabs in view (the strip may be scrolled) left to right in the pages' order.
        RECT last{};
        for (int p = 0; p < pages; ++p) {
            RECT r{};
            SendMessageA(strip, TCM_GETITEMRECT, static_cast<WPARAM>(p), reinterpret_cast<LPARAM>(&r));
            if (r.right <= r.left)
                continue;
            if (last.right > last.left) {
                EXPECT_GE(r.left, last.right - 4) << "tab " << p;
            }
            last = r;
        }
        RECT client{};
        GetClientRect(hwnd, &client);
        SCROLLINFO scroll{};
        scroll.cbSize = sizeof scroll;
        scroll.fMask = SIF_ALL;
        const bool scrolls = (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_VSCROLL) != 0 &&
                             GetScrollInfo(hwnd, SB_VERT, &scroll) &&
                             scroll.nMax >= static_cast<int>(scroll.nPage);
        const long reach = scrolls ? scroll.nMax + 1 - scroll.nPos : client.bottom;
        for (const auto& c : main.controls()) {
            HWND h = window.handleOf(*c);
            if (!h || !IsWindowVisible(h))
                continue;
            const RECT r = inClient(h);
            EXPECT_GE(r.left, 0) << c->fullName();
            EXPECT_LE(r.right, client.right) << c->fullName();
            EXPECT_GE(r.top, -static_cast<long>(scrolls ? scroll.nPos : 0)) << c->fullName();
            EXPECT_LE(r.bottom, reach) << c->fullName();
        }
        if (scrolls) {
            // Scrolled to the end, the last button is in the window.
            SendMessageA(hwnd, WM_VSCROLL, SB_BOTTOM, 0);
            const RECT r = inClient(exit);
            EXPECT_GE(r.top, 0);
            EXPECT_LE(r.bottom, client.bottom);
            SendMessageA(hwnd, WM_VSCROLL, SB_TOP, 0);
        }
    };
    auto everyPage = [&] {
        for (int t = 0; t < pages; ++t) {
            window.showPage(t);
            ui->doEvents();
            SCOPED_TRACE("page " + std::to_string(t));
            checkPage();
        }
    };
    everyPage();
    // The user makes it small: the content scrolls, nothing is cut off at the sides.
    SetWindowPos(hwnd, nullptr, 0, 0, MulDiv(760, screenDpi(), 96), MulDiv(420, screenDpi(), 96),
                 SWP_NOMOVE | SWP_NOZORDER);
    ui->doEvents();
    SCOPED_TRACE("made small");
    checkPage(); // laid out again by the resize itself
    everyPage();
    // The focus on a button below the window's edge scrolls it into view.
    main.ctl("cmdClose").setFocus();
    ui->doEvents();
    RECT client{};
    GetClientRect(hwnd, &client);
    const RECT r = inClient(exit);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.bottom, client.bottom);
}

} // namespace
} // namespace korva

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        korva::g_pictures = argv[1];
    return RUN_ALL_TESTS();
}
