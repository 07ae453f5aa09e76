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

#include <gtest/gtest.h>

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

TEST_F(Win32Forms, ScreenshotsOfEveryForm) {
    if (g_pictures.empty())
        GTEST_SKIP() << "no folder for the pictures given";
    std::filesystem::create_directories(g_pictures);
    for (Form* form : allForms()) {
        if (form == &suite->forms().AutoLoad())
            continue;
        FormWindow& w = shown(*form);
        const std::string png = g_pictures + "\\" + form->name() + "-windows.png";
        EXPECT_TRUE(w.saveScreenshot(png)) << png;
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
        const std::string png = g_pictures + "\\AutoLoad-tab" + std::to_string(t) + "-windows.png";
        EXPECT_TRUE(window.saveScreenshot(png)) << png;
        EXPECT_GT(std::filesystem::file_size(png), 10000u) << png;
    }
    EXPECT_EQ(main.ctl("SSTabMain").tab(), suite->gStartTab); // pictures do not move the model
}

} // namespace
} // namespace korva

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1)
        korva::g_pictures = argv[1];
    return RUN_ALL_TESTS();
}
