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
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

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
        const Layout win = readLayout(file);
        // A suite of its own per picture: the state written below is that picture's.
        auto machine = korva::testing::suiteMachine();
        korva::testing::ScriptedUi ui;
        ui.answer("", MsgResult::No);
        Suite suite(machine->machine(), ui);
        Form* form = nullptr;
        for (Form* f : korva::testing::everyForm(suite))
            if (f->name() == win.form)
                form = f;
        ASSERT_NE(form, nullptr) << win.form;
        for (const Line& l : win.controls) {
            Control* c = controlNamed(*form, l.name);
            ASSERT_NE(c, nullptr) << l.name;
            if (c->kind() == ControlKind::Label || c->kind() == ControlKind::CommandButton ||
                c->kind() == ControlKind::Frame)
                c->setCaption(l.caption);
            c->setBold(l.bold);
            c->setVisible(l.visible);
        }

        const QFont was = QApplication::font();
        QFont font = was;
        font.setPointSizeF(win.fontPx * 72.0 / win.dpi); // the Qt windows scale headings by points
        QApplication::setFont(font);
        FormWidget::Hooks hooks;
        hooks.dispatch = [](const std::function<void()>&) {};
        hooks.timersLive = [] { return false; };
        {
            FormWidget window(*form, std::move(hooks));
            window.setAttribute(Qt::WA_DontShowOnScreen);
            // A dialog is as large as Qt makes it (the main window fits the screen instead).
            if (tabPosition(*form) == static_cast<int>(form->controls().size())) {
                EXPECT_LE(
                    std::abs(window.width() - static_cast<int>(std::lround(win.width * 96.0 / win.dpi))),
                    kTolerance)
                    << "width";
                EXPECT_LE(
                    std::abs(window.height() - static_cast<int>(std::lround(win.height * 96.0 / win.dpi))),
                    kTolerance)
                    << "height";
            }
            // Qt at the Windows window's size, or taller when that scrolls (Qt would scroll
            // inside the page, narrowing it).
            int height = static_cast<int>(std::lround(win.height * 96.0 / win.dpi));
            bool scrolled = false;
            for (const Line& l : win.controls)
                scrolled = scrolled || (l.shown && l.rect.bottom() >= height);
            if (scrolled)
                for (const Line& l : win.controls)
                    height = std::max(height, l.shown ? l.rect.bottom() + 1 + 100 : 0);
            window.resize(static_cast<int>(std::lround(win.width * 96.0 / win.dpi)), height);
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
                EXPECT_EQ(l.shown, qtShown) << l.name << " shown by one of the two";
                if (l.shown && qtShown)
                    pairs.push_back({c, l.rect, QRect(w->mapTo(&window, QPoint(0, 0)), w->size())});
            }
            // Heights are measured from each container's first row (a frame's title and a tab
            // strip are the toolkits' own), and under the tab control from its foot.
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
            const int line = static_cast<int>(std::lround(win.fontPx * 96.0 / win.dpi));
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
                    EXPECT_LE(mine.height(), qt.height() + line / 2)
                        << p.control->fullName() << " takes more lines";
                } else {
                    off = std::max({off, std::abs(qt.right() - mine.right()), std::abs(qt.top() - mine.top()),
                                    std::abs(qt.bottom() - mine.bottom())});
                }
                ++compared;
                EXPECT_LE(off, kTolerance)
                    << p.control->fullName() << ": Windows " << p.windows.x() << "," << p.windows.y() << " "
                    << p.windows.width() << "x" << p.windows.height() << ", Qt " << p.qt.x() << ","
                    << p.qt.y() << " " << p.qt.width() << "x" << p.qt.height();
            }
            window.hide();
        }
        QApplication::setFont(was);
    }
    EXPECT_GT(compared, 100);
}

} // namespace
} // namespace korva
