#include "platform/qt/FormWidget.h"

#include "korva/platform/ScopedCount.h"
#include "korva/platform/Text.h"
#include "korva/platform/WindowedForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace korva {

QString toQt(const std::string& cp1252) {
    QString s = QString::fromStdString(utf8FromCp1252(cp1252));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return s;
}

std::string fromQt(const QString& s) {
    QString t = s;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QChar('\n'), QStringLiteral("\r\n"));
    return cp1252FromUtf8(t.toStdString());
}

QString withoutAccessKeys(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == QChar('&') && i + 1 < caption.size())
            ++i; // "&&" keeps one ampersand, "&x" keeps x
        else if (caption[i] == QChar('&'))
            continue;
        out += caption[i];
    }
    return out;
}

namespace {

constexpr int kMargin = 10;
constexpr int kSpacing = 6;
constexpr int kTabPadding = 28; // a tab's frame around its text

// A tab bar whose tabs grow to hold two-line captions.
class TabBar : public QTabBar {
protected:
    QSize tabSizeHint(int index) const override {
        QSize size = QTabBar::tabSizeHint(index);
        const auto lines = tabText(index).count(QChar('\n')) + 1;
        size.setHeight(std::max(size.height(), fontMetrics().lineSpacing() * static_cast<int>(lines) + 12));
        return size;
    }
};

class TabWidget : public QTabWidget {
public:
    explicit TabWidget(QWidget* parent) : QTabWidget(parent) { setTabBar(new TabBar); }
};

// Shows or hides a control's widget only when that changes something: showing a child that
// would appear with its window anyway lays it out now and again when the window opens.
void showIf(QWidget* w, bool visible) {
    if (w->isHidden() == visible)
        w->setVisible(visible);
}

} // namespace

FormWidget::FormWidget(Form& form, Hooks hooks) : m_form(form), m_hooks(std::move(hooks)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QString::fromStdString(form.name()));
    build();
    installEventFilter(this);
    m_observer = m_form.addObserver([this](Control* c, Property p) { apply(c, p); });
}

FormWidget::~FormWidget() {
    detach();
}

void FormWidget::detach() {
    if (m_detached)
        return;
    m_detached = true;
    m_form.removeObserver(m_observer);
    for (auto& [control, timer] : m_timers)
        timer->stop();
}

QWidget* FormWidget::widgetOf(const Control& c) {
    if (QWidget* w = existing(c))
        return w;
    if (auto it = m_placeholders.find(&c); it != m_placeholders.end())
        return realize(*it->second.control);
    // Inside a frame not made yet or on a page not built yet: make those first.
    Control* holder = c.container();
    if (!holder || !widgetOf(*holder))
        return nullptr;
    if (holder->kind() == ControlKind::TabControl)
        buildPage(*holder, std::max(c.tabPage(), 0));
    if (auto it = m_placeholders.find(&c); it != m_placeholders.end())
        return realize(*it->second.control);
    return existing(c);
}

QWidget* FormWidget::existing(const Control& c) const {
    auto it = m_widgets.find(&c);
    return it == m_widgets.end() ? nullptr : it->second;
}

QTimer* FormWidget::timerOf(const Control& c) const {
    auto it = m_timers.find(&c);
    return it == m_timers.end() ? nullptr : it->second;
}

void FormWidget::showPage(int page) {
    if (!m_mainTabs)
        return;
    const ScopedCount applying(m_applying);
    m_mainTabs->setCurrentIndex(page);
}

void FormWidget::build() {
    setWindowTitle(toQt(m_form.caption()));
    if (!m_form.controlBox)
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    for (const auto& c : m_form.controls())
        if (c->kind() == ControlKind::Timer)
            makeTimer(*c);

    // Window-level controls: those made before the first tab control go above it.
    std::vector<Control*> above, below;
    Control* tabs = nullptr;
    for (const auto& c : m_form.controls()) {
        if (c->container())
            continue;
        if (!tabs && c->kind() == ControlKind::TabControl)
            tabs = c.get();
        else
            (tabs ? below : above).push_back(c.get());
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    outer->setSpacing(kSpacing);
    auto addGrid = [&](const std::vector<Control*>& list, Qt::Alignment looseAlign) {
        if (list.empty())
            return;
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(kSpacing * 2);
        grid->setVerticalSpacing(kSpacing);
        outer->addLayout(grid);
        populate(this, grid, list, looseAlign);
    };
    addGrid(above, Qt::AlignLeft);
    if (tabs) {
        QWidget* w = create(*tabs, this);
        outer->addWidget(w, 1);
    }
    addGrid(below, tabs ? Qt::AlignRight : Qt::AlignLeft); // buttons under the tabs sit at the right
    if (!tabs)
        outer->addStretch(1);

    // Form::width/height are hints; without them a tabbed window gets the main window's size,
    // others fit their content at a readable width.
    int w = m_form.width, h = m_form.height;
    if (w <= 0)
        w = tabs ? 1000 : std::clamp(sizeHint().width(), 600, 900);
    if (h <= 0)
        h = tabs ? 720 : (outer->hasHeightForWidth() ? outer->totalHeightForWidth(w) : sizeHint().height());
    resize(w, h);
    if (m_form.centred) {
        if (QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
    }
}

// Lays out the list (a container's children in creation order) in rows of the grid.
void FormWidget::populate(QWidget* area, QGridLayout* grid, const std::vector<Control*>& list,
                          Qt::Alignment looseAlign) {
    // Tables, as the form's definition marks them: the labels of a row share it, one column
    // each; a row's first cell keeps to one line.
    const size_t n = list.size();
    std::vector<int> column(n, -1); // -1: not in a table
    int values = 0;
    for (size_t i = 0; i < n; ++i) {
        if (list[i]->kind() == ControlKind::Label && list[i]->tableCell() >= 0)
            column[i] = list[i]->tableCell();
        values = std::max(values, column[i]);
    }
    const int firstBeside = values + 1;
    if (values == 0)
        grid->setColumnStretch(0, 1);
    for (int v = 1; v <= values; ++v)
        grid->setColumnStretch(v, 1);

    int row = -1, col = 0;
    enum class Open { None, LabelRow, Loose } open = Open::None;
    QHBoxLayout* loose = nullptr;
    for (size_t i = 0; i < n; ++i) {
        Control& c = *list[i];
        const LayoutRole role = layoutRole(c);
        QWidget* w = deferred(c) ? placeholder(c, area) : create(c, area);
        if (role == LayoutRole::Skip || !w)
            continue;
        switch (role) {
        case LayoutRole::Full:
            grid->addWidget(w, ++row, 0, 1, -1);
            open = Open::None;
            break;
        case LayoutRole::Label:
            if (column[i] > 0 && open == Open::LabelRow) {
                grid->addWidget(w, row, column[i]);
            } else {
                grid->addWidget(w, ++row, 0, 1, column[i] == 0 ? 1 : firstBeside);
                if (column[i] == 0)
                    static_cast<QLabel*>(w)->setWordWrap(false);
            }
            col = firstBeside;
            open = Open::LabelRow;
            break;
        case LayoutRole::Beside:
            if (open == Open::LabelRow) {
                grid->addWidget(w, row, col++);
                break;
            }
            if (open != Open::Loose) {
                // No stretch item: a row whose controls are all hidden must take no space.
                loose = new QHBoxLayout;
                loose->setSpacing(kSpacing);
                grid->addLayout(loose, ++row, 0, 1, -1, looseAlign);
                open = Open::Loose;
            }
            loose->addWidget(w);
            break;
        case LayoutRole::Skip:
            break;
        }
    }
}

std::vector<Control*> FormWidget::children(const Control* container, int page) const {
    std::vector<Control*> out;
    for (const auto& c : m_form.controls()) {
        if (c->container() != container)
            continue;
        if (page >= 0 && std::max(c->tabPage(), 0) != page)
            continue;
        out.push_back(c.get());
    }
    return out;
}

// Hidden frames, buttons, boxes and lists are made when first shown or asked for (most stay
// hidden for good); labels are cheap and decide the table layout, so they are always made.
bool FormWidget::deferred(const Control& c) {
    switch (c.kind()) {
    case ControlKind::Frame:
    case ControlKind::CommandButton:
    case ControlKind::TextBox:
    case ControlKind::DriveList:
    case ControlKind::DirList:
    case ControlKind::FileList:
        return !c.visible();
    default:
        return false;
    }
}

// Holds the control's place in the layout until realize() puts the real widget there.
QWidget* FormWidget::placeholder(Control& c, QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setVisible(false);
    m_placeholders[&c] = Placeholder{w, &c};
    return w;
}

QWidget* FormWidget::realize(Control& c) {
    auto it = m_placeholders.find(&c);
    if (it == m_placeholders.end())
        return existing(c);
    QWidget* held = it->second.widget;
    m_placeholders.erase(it);
    QWidget* parent = held->parentWidget();
    QWidget* w = create(c, parent);
    if (QLayout* layout = parent->layout())
        delete layout->replaceWidget(held, w);
    delete held;
    return w;
}

QWidget* FormWidget::create(Control& c, QWidget* parent) {
    QWidget* w = nullptr;
    switch (c.kind()) {
    case ControlKind::Timer:
        return nullptr; // made with the window (makeTimer): timers run on pages never shown
    case ControlKind::Label: {
        auto* l = new QLabel(parent);
        l->setWordWrap(true);
        l->setTextFormat(Qt::PlainText);
        w = l;
        break;
    }
    case ControlKind::CommandButton: {
        auto* b = new QPushButton(parent);
        b->setAutoDefault(false);
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        connect(b, &QPushButton::clicked, this, [this, &c] { fire([&c] { c.click(); }); });
        w = b;
        break;
    }
    case ControlKind::TextBox:
        if (c.multiLine()) {
            auto* e = new QPlainTextEdit(parent);
            e->setMinimumHeight(e->fontMetrics().lineSpacing() * 6);
            connect(e, &QPlainTextEdit::textChanged, this, [this, e, &c] {
                if (m_applying)
                    return;
                const std::string text = fromQt(e->toPlainText());
                fire([&c, text] { c.setText(text); });
            });
            w = e;
        } else {
            auto* e = new QLineEdit(parent);
            e->setMinimumWidth(220);
            connect(e, &QLineEdit::textEdited, this, [this, &c](const QString& s) {
                const std::string text = fromQt(s);
                fire([&c, text] { c.setText(text); });
            });
            w = e;
        }
        break;
    case ControlKind::Frame: {
        auto* g = new QGroupBox(parent);
        QFont f = g->font();
        f.setBold(true);
        g->setFont(f);
        auto* grid = new QGridLayout(g);
        grid->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
        grid->setHorizontalSpacing(kSpacing * 2);
        grid->setVerticalSpacing(kSpacing);
        populate(g, grid, children(&c, -1));
        w = g;
        break;
    }
    case ControlKind::TabControl:
        w = createTabs(c, parent);
        break;
    case ControlKind::DriveList: {
        auto* cb = new QComboBox(parent);
        cb->setMinimumWidth(160);
        connect(cb, &QComboBox::activated, this, [this, &c](int i) {
            if (i < 0 || static_cast<size_t>(i) >= c.items().size())
                return;
            const std::string drive = c.items()[static_cast<size_t>(i)];
            fire([&c, drive] { c.setText(drive); });
        });
        w = cb;
        break;
    }
    case ControlKind::DirList:
    case ControlKind::FileList: {
        auto* lw = new QListWidget(parent);
        lw->setMinimumHeight(lw->fontMetrics().lineSpacing() * 8);
        connect(lw, &QListWidget::itemClicked, this, [this, &c] { fire([&c] { c.click(); }); });
        if (c.kind() == ControlKind::DirList) {
            // Opening a folder moves the list there, as the folder list's Path does.
            connect(lw, &QListWidget::itemDoubleClicked, this, [this, &c](QListWidgetItem* item) {
                const std::string path = fromQt(item->data(Qt::UserRole).toString());
                fire([&c, path] { c.setText(path); });
            });
        }
        w = lw;
        break;
    }
    case ControlKind::Image: {
        w = new QLabel(parent); // the model carries no picture
        break;
    }
    }
    w->setObjectName(QString::fromStdString(c.fullName()));
    m_widgets[&c] = w;
    watch(w, c);
    applyAll(c);
    if (auto* tw = qobject_cast<QTabWidget*>(w))
        buildPage(c, tw->currentIndex());
    return w;
}

void FormWidget::makeTimer(Control& c) {
    auto* t = new QTimer(this);
    m_timers[&c] = t;
    connect(t, &QTimer::timeout, this, [this, &c] {
        if (m_ticking[&c] || (m_hooks.timersLive && !m_hooks.timersLive()))
            return; // a tick whose handler is still running (in a box) is not re-entered
        m_ticking[&c] = true;
        fire([&c] { c.tick(); });
        m_ticking[&c] = false;
    });
    applyTimer(c);
}

// Pages get their widgets when first shown (or asked for): a window opens at the cost of the
// page it shows. Until then a page is a bare widget; its scroll area comes with its content.
QWidget* FormWidget::createTabs(Control& c, QWidget* parent) {
    auto* tw = new TabWidget(parent);
    if (!m_mainTabs)
        m_mainTabs = tw;
    const QSignalBlocker quiet(tw);
    const int pages = static_cast<int>(c.tabCaptions().size());
    for (int p = 0; p < pages; ++p) {
        auto* page = new QWidget;
        auto* holder = new QVBoxLayout(page);
        holder->setContentsMargins(0, 0, 0, 0);
        tw->addTab(page, QString());
        m_pages[{&c, p}] = Page{page, false};
    }
    connect(tw, &QTabWidget::currentChanged, this, [this, &c](int page) {
        if (page < 0)
            return;
        buildPage(c, page);
        if (!m_applying)
            fire([&c, page] { c.setTab(page); });
    });
    // The tab strip is what takes the focus when a tab is clicked.
    m_controlOf[tw->tabBar()] = &c;
    tw->tabBar()->installEventFilter(this);
    return tw;
}

void FormWidget::buildPage(Control& tabs, int page) {
    auto it = m_pages.find({&tabs, page});
    if (it == m_pages.end() || it->second.built)
        return;
    it->second.built = true;
    auto* scroll = new QScrollArea(it->second.page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* box = new QVBoxLayout(content);
    box->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(kSpacing * 2);
    grid->setVerticalSpacing(kSpacing * 2);
    box->addLayout(grid);
    box->addStretch(1);
    scroll->setWidget(content);
    it->second.page->layout()->addWidget(scroll);
    ++m_applying; // building is not the user's doing
    populate(content, grid, children(&tabs, page));
    --m_applying;
    showIf(scroll, true); // a page already on screen does not show new children by itself
}

void FormWidget::watch(QWidget* w, Control& c) {
    m_controlOf[w] = &c;
    w->installEventFilter(this);
}

void FormWidget::fire(const std::function<void()>& event) {
    if (!m_detached)
        raiseFormEvent(m_form, m_hooks.dispatch, event);
}

void FormWidget::apply(Control* c, Property p) {
    if (!c) {
        if (p == Property::Caption)
            setWindowTitle(toQt(m_form.caption()));
        return;
    }
    if (c->kind() == ControlKind::Timer) {
        applyTimer(*c);
        return;
    }
    if (p == Property::Visible && c->visible() && m_placeholders.count(c)) {
        realize(*c); // made with its current state
        return;
    }
    QWidget* w = existing(*c); // a control on a page not built yet gets its state when built
    if (!w)
        return;
    const ScopedCount applying(m_applying);
    switch (p) {
    case Property::Caption: {
        const QString text = toQt(c->caption());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setText(c->kind() == ControlKind::Label ? withoutAccessKeys(text) : QString());
            if (c->kind() == ControlKind::Label)
                showIf(l, takesSpace(*c));
        } else if (auto* b = qobject_cast<QPushButton*>(w)) {
            b->setText(text);
            // Room for the caption around the style's narrow padding.
            int widest = 0;
            for (const QString& line : withoutAccessKeys(text).split(QChar('\n')))
                widest = std::max(widest, b->fontMetrics().horizontalAdvance(line));
            b->setMinimumWidth(std::max(80, widest + 24));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (e->text() != text)
                e->setText(text);
        } else if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) {
            if (pe->toPlainText() != text) {
                pe->setPlainText(text);
                pe->moveCursor(QTextCursor::End); // a growing log shows its last line
            }
        } else if (auto* g = qobject_cast<QGroupBox*>(w))
            g->setTitle(text);
        else if (c->kind() == ControlKind::TabControl)
            applyTabs(*c);
        else if (c->kind() == ControlKind::DriveList || c->kind() == ControlKind::DirList)
            applyItems(*c);
        break;
    }
    case Property::Visible:
        showIf(w, takesSpace(*c));
        break;
    case Property::Enabled:
        w->setEnabled(c->enabled());
        break;
    case Property::Locked:
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setReadOnly(c->locked());
        else if (auto* pe = qobject_cast<QPlainTextEdit*>(w))
            pe->setReadOnly(c->locked());
        break;
    case Property::ToolTip:
        w->setToolTip(toQt(c->toolTip()));
        break;
    case Property::Bold:
        applyFont(*c);
        break;
    case Property::Tab:
    case Property::TabCaption:
        applyTabs(*c);
        break;
    case Property::Items:
        applyItems(*c);
        break;
    case Property::Focus:
        w->setFocus(Qt::OtherFocusReason);
        break;
    case Property::Interval:
    case Property::TimerEnabled:
    case Property::Loaded:
        break;
    }
}

void FormWidget::applyAll(Control& c) {
    // Caption also sets a tab control's tabs and current tab, Bold the font: each once.
    for (Property p : {Property::Caption, Property::Enabled, Property::Locked, Property::ToolTip,
                       Property::Bold, Property::Items})
        apply(&c, p);
    apply(&c, Property::Visible);
}

void FormWidget::applyFont(Control& c) {
    QWidget* w = existing(c);
    if (!w || c.kind() == ControlKind::Frame || c.kind() == ControlKind::TabControl)
        return; // frame titles are always bold; the tab strip keeps the window's font
    // Every control sets its weight itself, so a bold frame title does not spread to it.
    QFont f = QApplication::font();
    f.setBold(c.bold());
    if (c.textStyle() == TextStyle::Title) {
        f.setPointSizeF(f.pointSizeF() * 1.7);
        f.setBold(true);
    }
    w->setFont(f);
}

void FormWidget::applyItems(Control& c) {
    QWidget* w = existing(c);
    const ScopedCount applying(m_applying);
    if (auto* cb = qobject_cast<QComboBox*>(w)) {
        cb->clear();
        for (const std::string& item : c.items())
            cb->addItem(toQt(item));
        cb->setCurrentIndex(driveListSelection(c));
    } else if (auto* lw = qobject_cast<QListWidget*>(w)) {
        lw->clear();
        // A folder list opens a subfolder on double click and, like the folder list control,
        // offers the way up.
        const bool folders = c.kind() == ControlKind::DirList;
        const std::string path = c.caption();
        auto add = [&](const std::string& text, const std::string& target) {
            auto* item = new QListWidgetItem(toQt(text), lw);
            item->setData(Qt::UserRole, toQt(target));
        };
        if (const auto parent = folderListParent(path); folders && parent)
            add("..", *parent);
        for (const std::string& item : c.items())
            add(item, folders ? folderListChild(path, item) : item);
    }
}

void FormWidget::applyTimer(Control& c) {
    QTimer* t = timerOf(c);
    if (!t || m_detached)
        return;
    if (c.enabled() && c.interval() > 0)
        t->start(c.interval()); // setting Interval or Enabled restarts the count, as in VB
    else
        t->stop();
}

void FormWidget::applyTabs(Control& c) {
    auto* tw = qobject_cast<QTabWidget*>(existing(c));
    if (!tw)
        return;
    const ScopedCount applying(m_applying);
    std::vector<QString> texts;
    for (const std::string& caption : c.tabCaptions())
        texts.push_back(toQt(caption).replace(QChar('\n'), QChar(' ')));
    // Like the tab control's several rows of tabs: when the captions do not fit on one line,
    // long ones take two.
    const QFontMetrics fm = tw->tabBar()->fontMetrics();
    int needed = 0;
    for (const QString& t : texts)
        needed += fm.horizontalAdvance(withoutAccessKeys(t)) + kTabPadding;
    const int available =
        (tw->isVisible() ? tw->width() : (m_form.width > 0 ? m_form.width : 1000)) - 2 * kMargin;
    if (needed > available)
        for (QString& t : texts)
            t = toQt(inTwoLines(fromQt(t)));
    for (int p = 0; p < tw->count() && static_cast<size_t>(p) < texts.size(); ++p)
        tw->setTabText(p, texts[static_cast<size_t>(p)]);
    if (c.tab() >= 0 && c.tab() < tw->count())
        tw->setCurrentIndex(c.tab());
}

void FormWidget::closeEvent(QCloseEvent* event) {
    // The model decides: the Ui unloads the form (or a QueryUnload handler keeps it).
    event->ignore();
    if (m_hooks.close)
        fire([this] { m_hooks.close(m_form); });
    else
        fire([this] { m_form.unload(); });
}

// The control a key or mouse event belongs to is the nearest control widget at or above the
// widget that received it first; the parents it propagates to do not see it again.
bool FormWidget::ownsKey(QObject* watched) const {
    QWidget* f = QApplication::focusWidget();
    if (!f || (f != this && !isAncestorOf(f)))
        return watched == this;
    for (QWidget* w = f; w; w = w->parentWidget()) {
        if (w == this || m_controlOf.count(w))
            return watched == w;
    }
    return watched == this;
}

bool FormWidget::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress: {
        const QString text = static_cast<QKeyEvent*>(event)->text();
        if (text.isEmpty() || !ownsKey(watched))
            break;
        const std::string key = cp1252FromUtf8(text.toStdString());
        const int ascii = static_cast<unsigned char>(key[0]);
        fire([this, ascii] { m_form.keyPress(ascii); });
        break;
    }
    case QEvent::FocusIn: {
        auto it = m_controlOf.find(watched);
        if (it == m_controlOf.end() || m_applying)
            break;
        // Coming back from a box or another window is not a focus change inside the form;
        // the first focus of a new window is.
        Control* c = it->second;
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::PopupFocusReason || (reason == Qt::ActiveWindowFocusReason && m_form.focus() == c))
            break;
        // The model moves its focus: the previous holder gets LostFocus, this one GotFocus.
        fire([c] { c->setFocus(); });
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        auto it = m_controlOf.find(watched);
        if (it == m_controlOf.end() || me->button() != Qt::LeftButton)
            break;
        const ControlKind kind = it->second->kind();
        if (kind != ControlKind::Label && kind != ControlKind::Frame && kind != ControlKind::Image)
            break;
        // Only the innermost control under the pointer is clicked.
        QWidget* under = QApplication::widgetAt(me->globalPosition().toPoint());
        for (QWidget* w = under; w && w != this; w = w->parentWidget()) {
            if (m_controlOf.count(w)) {
                if (w == watched) {
                    Control* c = it->second;
                    fire([c] { c->click(); });
                }
                break;
            }
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace korva
