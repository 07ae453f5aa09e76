// The suite's real forms in Qt: every control gets a widget that follows the model, and a
// picture of every form (each tab of the main window) lands in <build>/screenshots.
#include "platform/qt/FormWidget.h"
#include "platform/qt/Screenshot.h"
#include "platform/testing/MachineBuilder.h"
#include "platform/testing/ScriptedUi.h"
#include "suite/core/Forms.h"
#include "tests/qt/QtTestApp.h"
#include "tests/suite/EveryForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace korva {
namespace {

class SuiteFormsTest : public ::testing::Test {
protected:
    void SetUp() override {
        korva::testing::ensureQtApp();
        machine = korva::testing::suiteMachine();
        ui.answer("", MsgResult::No); // questions at load: the harmless answer
        suite = std::make_unique<Suite>(machine->machine(), ui);
    }
    std::vector<Form*> allForms() { return korva::testing::everyForm(*suite); }
    std::unique_ptr<korva::testing::TestMachine> machine;
    korva::testing::ScriptedUi ui;
    std::unique_ptr<Suite> suite;
};

TEST_F(SuiteFormsTest, EveryControlOfEveryFormHasAWidgetThatFollowsIt) {
    for (Form* form : allForms()) {
        FormWidget window(*form);
        for (const auto& c : form->controls()) {
            SCOPED_TRACE(form->name() + "." + c->fullName());
            if (c->kind() == ControlKind::Timer) {
                EXPECT_NE(window.timerOf(*c), nullptr);
                continue;
            }
            QWidget* w = window.widgetOf(*c);
            ASSERT_NE(w, nullptr);
            EXPECT_EQ(w->isHidden(), !FormWidget::takesSpace(*c));
            EXPECT_EQ(w->isEnabled(), c->enabled());
            if (c->kind() == ControlKind::Label) {
                c->setCaption("changed");
                EXPECT_EQ(qobject_cast<QLabel*>(w)->text(), "changed");
            }
            const bool wasVisible = c->visible();
            c->setVisible(!wasVisible);
            EXPECT_EQ(w->isHidden(), wasVisible);
            c->setVisible(wasVisible);
            EXPECT_EQ(w->isHidden(), !wasVisible);
        }
    }
}

TEST_F(SuiteFormsTest, ScreenshotsOfEveryForm) {
    const std::filesystem::path dir = std::filesystem::path(KORVA_BIN_DIR).parent_path() / "screenshots";
    std::filesystem::create_directories(dir);
    Form& main = suite->forms().AutoLoad();
    ui.loadForm(main); // the captions and values the load sets
    const int tabs = static_cast<int>(main.ctl("SSTabMain").tabCaptions().size());
    ASSERT_EQ(tabs, 8);
    for (int t = 0; t < tabs; ++t) {
        const auto png = dir / ("AutoLoad-tab" + std::to_string(t) + ".png");
        EXPECT_TRUE(saveScreenshot(main, png.string(), t)) << png;
        EXPECT_GT(std::filesystem::file_size(png), 10000u) << png; // a drawn window, not a blank
    }
    for (Form* form : allForms()) {
        if (form == &main)
            continue;
        const auto png = dir / (form->name() + ".png");
        EXPECT_TRUE(saveScreenshot(*form, png.string())) << png;
    }
    EXPECT_EQ(main.ctl("SSTabMain").tab(), suite->gStartTab); // pictures do not move the model
}

} // namespace
} // namespace korva
