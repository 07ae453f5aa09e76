// The Windows build's pictures against the Qt layout of the same form: the Windows forms test
// writes, beside each picture, the form's state and every control's rectangle; here the same
// suite form is given that state, laid out by Qt at the same size in the same font size, and each
// control shown by both must sit where Qt puts it. Run after the Windows forms test (ctest's
// win32_forms_layout), on the folder named by KORVA_WINDOWS_LAYOUTS; skipped without it.
#include "platform/qt/FormWidget.h"
#include "platform/testing/ScriptedUi.h"
#include "suite/core/Forms.h"
#include "tests/qt/QtTestApp.h"
#include "tests/suite/EveryForm.h"

#include <QApplication>
#include <QFontInfo>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace korva {
namespace {

// How far a rectangle may lie from Qt's, in 96-DPI pixels: the two draw the same layout with
// their own controls (a button's or a frame title's padding, a tab strip's height), so edges
// drift a little down a page; a control in another column or row, a caption broken onto
// another line or a button of another width is further off than this.
constexpr int kTolerance = 12;

struct Line {
    std::string name;
    bool shown = false, visible = false, bold = false;
    QRect rect;
    std::string caption;
};

struct Layout {
    std::string form;
    int width = 0, height = 0, dpi = 96, fontPx = 0, page = -1;
    std::vector<Line> controls;
};

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t'))
        out.push_back(field);
    if (!line.empty() && line.back() == '\t')
        out.emplace_back();
    return out;
}

std::string unescaped(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        out += e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
    }
    return out;
}

Layout readLayout(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    Layout layout;
    std::getline(in, line);
    const auto head = fields(line);
    if (head.size() < 8 || head[0] != "form")
        throw std::runtime_error(file.string() + ": no form line");
    layout.form = head[1];
    layout.width = std::stoi(head[2]);
    layout.height = std::stoi(head[3]);
    layout.dpi = std::stoi(head[4]);
    layout.fontPx = std::stoi(head[6]);
    layout.page = std::stoi(head[7]);
    // Windows pixels to the 96-DPI pixels Qt lays out in.
    auto logical = [&](const std::string& v) {
        return static_cast<int>(std::lround(std::stod(v) * 96.0 / layout.dpi));
    };
    while (std::getline(in, line)) {
        const auto f = fields(line);
        if (f.size() < 9)
            continue;
        Line c;
        c.name = f[0];
        c.shown = f[1] == "1";
        c.visible = f[2] == "1";
        c.bold = f[3] == "1";
        c.rect = QRect(logical(f[4]), logical(f[5]), logical(f[6]), logical(f[7]));
        c.caption = unescaped(f[8]);
        layout.controls.push_back(c);
    }
    return layout;
}

// A control's place in the form's creation order.
int position(const Form& form, const Control* c) {
    const auto& all = form.controls();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].get() == c)
            return static_cast<int>(i);
    return -1;
}

// The first tab control's place, or one after the last control.
int tabPosition(const Form& form) {
    const auto& all = form.controls();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i]->kind() == ControlKind::TabControl)
            return static_cast<int>(i);
    return static_cast<int>(all.size());
}

Control* controlNamed(Form& form, const std::string& fullName) {
    for (const auto& c : form.controls())
        if (c->fullName() == fullName)
            return c.get();
    return nullptr;
}

std::string rectText(const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// The suite's form of that name, and the Qt window of it in the Windows picture's font size.
struct QtForm {
    std::unique_ptr<korva::testing::TestMachine> machine = korva::testing::suiteMachine();
    korva::testing::ScriptedUi ui;
    std::unique_ptr<Suite> suite;
    Form* form = nullptr;
    QFont was = QApplication::font();

    QtForm(const std::string& name, int fontPx, int dpi) {
        ui.answer("", MsgResult::No);
        suite = std::make_unique<Suite>(machine->machine(), ui);
        for (Form* f : korva::testing::everyForm(*suite))
            if (f->name() == name)
                form = f;
        QFont font = was;
        font.setPointSizeF(fontPx * 72.0 / dpi); // the Qt windows scale headings by points
        QApplication::setFont(font);
    }
    ~QtForm() { QApplication::setFont(was); }
    QtForm(const QtForm&) = delete;
    QtForm& operator=(const QtForm&) = delete;
    static FormWidget::Hooks quiet() {
        FormWidget::Hooks hooks;
        hooks.dispatch = [](const std::function<void()>&) {};
        hooks.timersLive = [] { return false; };
        return hooks;
    }
};

// Where the Windows picture's controls differ from Qt's layout of the same form in the same state
// and size; compared counts the controls both show.
std::vector<std::string> differences(const Layout& win, int& compared) {
    QtForm qtForm(win.form, win.fontPx, win.dpi);
    Form* form = qtForm.form;
    if (!form)
        return {"no form " + win.form};
    for (const Line& l : win.controls) {
        Control* c = controlNamed(*form, l.name);
        if (!c)
            return {"no control " + l.name};
        if (c->kind() == ControlKind::Label || c->kind() == ControlKind::CommandButton ||
            c->kind() == ControlKind::Frame)
            c->setCaption(l.caption);
        c->setBold(l.bold);
        c->setVisible(l.visible);
    }
    std::vector<std::string> faults;
    auto logical = [&](int v) { return static_cast<int>(std::lround(v * 96.0 / win.dpi)); };
    FormWidget window(*form, QtForm::quiet());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    // A dialog is as large as Qt makes it (the main window fits the screen instead).
    if (tabPosition(*form) == static_cast<int>(form->controls().size()) &&
        (std::abs(window.width() - logical(win.width)) > kTolerance ||
         std::abs(window.height() - logical(win.height)) > kTolerance))
        faults.push_back("window: Windows " + std::to_string(logical(win.width)) + "x" +
                         std::to_string(logical(win.height)) + ", Qt " + std::to_string(window.width()) +
                         "x" + std::to_string(window.height()));
    // Qt at the Windows window's size, or taller when that scrolls (Qt would scroll inside the
    // page, narrowing it).
    int height = logical(win.height);
    bool scrolled = false;
    for (const Line& l : win.controls)
        scrolled = scrolled || (l.shown && l.rect.bottom() >= height);
    if (scrolled)
        for (const Line& l : win.controls)
            height = std::max(height, l.shown ? l.rect.bottom() + 1 + 100 : 0);
    window.resize(logical(win.width), height);
    if (win.page >= 0)
        window.showPage(win.page);
    window.show();
    QCoreApplication::processEvents();
    // The rectangles of the controls both show, in the window.
    struct Pair {
        Control* control;
        QRect windows, qt;
    };
    std::vector<Pair> pairs;
    for (const Line& l : win.controls) {
        Control* c = controlNamed(*form, l.name);
        QWidget* w = window.widgetOf(*c);
        const bool qtShown = w && w->isVisibleTo(&window);
        if (l.shown != qtShown)
            faults.push_back(l.name + ": shown by one of the two");
        if (l.shown && qtShown)
            pairs.push_back({c, l.rect, QRect(w->mapTo(&window, QPoint(0, 0)), w->size())});
    }
    // Heights are measured from each container's first row (a frame's title and a tab strip are
    // the toolkits' own), and under the tab control from its foot.
    auto band = [&](const Control* c) {
        return std::make_pair(c->container(), c->container()                            ? c->tabPage()
                                              : position(*form, c) > tabPosition(*form) ? 1
                                                                                        : 0);
    };
    std::map<std::pair<const Control*, int>, std::pair<int, int>> origin;
    for (const Pair& p : pairs) {
        auto [it, fresh] = origin.try_emplace(band(p.control), p.windows.top(), p.qt.top());
        if (!fresh)
            it->second = {std::min(it->second.first, p.windows.top()),
                          std::min(it->second.second, p.qt.top())};
    }
    const int line = logical(win.fontPx);
    for (const Pair& p : pairs) {
        const auto [winTop, qtTop] = origin.at(band(p.control));
        QRect mine = p.windows.translated(0, -winTop), qt = p.qt.translated(0, -qtTop);
        const ControlKind kind = p.control->kind();
        int off = std::abs(qt.left() - mine.left());
        if (kind == ControlKind::TabControl) {
            // Its height is the window's: Qt scrolls inside its pages, Windows the window.
            off = std::max(off, std::abs(qt.right() - mine.right()));
        } else if (kind == ControlKind::Label) {
            // Qt's label fills its cell, its text in the middle: the middle, and not a line more.
            off = std::max(off, std::abs(qt.center().y() - mine.center().y()));
            if (mine.height() > qt.height() + line / 2)
                faults.push_back(p.control->fullName() + ": takes more lines, Windows " +
                                 rectText(p.windows) + ", Qt " + rectText(p.qt));
        } else {
            off = std::max({off, std::abs(qt.right() - mine.right()), std::abs(qt.top() - mine.top()),
                            std::abs(qt.bottom() - mine.bottom())});
        }
        ++compared;
        if (off > kTolerance)
            faults.push_back(p.control->fullName() + ": " + std::to_string(off) + " pixels off, Windows " +
                             rectText(p.windows) + ", Qt " + rectText(p.qt));
    }
    window.hide();
    return faults;
}

// Qt's own layout of a form at its size, written as the Windows forms test writes a picture's.
Layout qtLayout(const std::string& name) {
    Layout layout;
    layout.form = name;
    layout.fontPx = QFontInfo(QApplication::font()).pixelSize();
    QtForm qtForm(name, layout.fontPx, 96);
    FormWidget window(*qtForm.form, QtForm::quiet());
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.show();
    QCoreApplication::processEvents();
    layout.width = window.width();
    layout.height = window.height();
    for (const auto& c : qtForm.form->controls()) {
        if (c->kind() == ControlKind::Timer)
            continue;
        QWidget* w = window.widgetOf(*c);
        Line l;
        l.name = c->fullName();
        l.shown = w && w->isVisibleTo(&window);
        l.visible = c->visible();
        l.bold = c->bold();
        l.caption = c->caption();
        if (w)
            l.rect = QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
        layout.controls.push_back(l);
    }
    window.hide();
    return layout;
}

Line& lineOf(Layout& layout, const std::string& name) {
    for (Line& l : layout.controls)
        if (l.name == name)
            return l;
    throw std::runtime_error("no control " + name);
}

// The check itself: Qt's own layout passes it; each of the slips the Windows windows had is
// found, and only that one.
TEST(WindowsLayoutCheck, FindsEachSlipInAnOtherwiseSameLayout) {
    korva::testing::ensureQtApp();
    struct Slip {
        const char* form;
        const char* control;
        std::function<void(Line&)> plant;
        const char* found;
    };
    const Slip slips[] = {
        {"frmMsg", "cmdExit", [](Line& l) { l.rect.moveLeft(10); }, "cmdExit: "},
        {"frmSelectKORVADirectory", "Label3", [](Line& l) { l.rect.setHeight(l.rect.height() * 2); },
         "Label3: takes more lines"},
        {"frmSelectKORVADirectory", "cmdStop", [](Line& l) { l.rect.setWidth(l.rect.width() + 20); },
         "cmdStop: "},
        {"frmSplash", "lblSuite", [](Line& l) { l.shown = false; }, "lblSuite: shown by one"},
    };
    for (const char* form : {"frmMsg", "frmSelectKORVADirectory", "frmSplash"}) {
        int compared = 0;
        const Layout same = qtLayout(form);
        EXPECT_EQ(differences(same, compared), std::vector<std::string>{}) << form;
        EXPECT_GT(compared, 0) << form;
    }
    for (const Slip& slip : slips) {
        SCOPED_TRACE(slip.control);
        Layout layout = qtLayout(slip.form);
        slip.plant(lineOf(layout, slip.control));
        int compared = 0;
        const auto faults = differences(layout, compared);
        ASSERT_EQ(faults.size(), 1u) << (faults.empty() ? "" : faults.front());
        EXPECT_EQ(faults.front().rfind(slip.found, 0), 0u) << faults.front();
    }
}

class WindowsLayout : public ::testing::Test {
protected:
    void SetUp() override {
        const char* dir = std::getenv("KORVA_WINDOWS_LAYOUTS");
        if (!dir || !*dir)
            GTEST_SKIP() << "KORVA_WINDOWS_LAYOUTS names no folder of Windows layouts";
        for (const auto& e : std::filesystem::directory_iterator(dir))
            if (e.path().extension() == ".layout")
                files.push_back(e.path());
        std::sort(files.begin(), files.end());
        if (files.empty())
            GTEST_SKIP() << "no Windows layouts in " << dir
                         << " (the Windows build's forms test did not run)";
        korva::testing::ensureQtApp();
    }
    std::vector<std::filesystem::path> files;
};

TEST_F(WindowsLayout, EveryControlSitsWhereTheQtLayoutPutsIt) {
    int compared = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        for (const std::string& fault : differences(readLayout(file), compared))
            ADD_FAILURE() << fault;
    }
    EXPECT_GT(compared, 100);
}

} // namespace
} // namespace korva
