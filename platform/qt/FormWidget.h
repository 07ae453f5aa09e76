#pragma once
// The Qt window of one Form: one widget per control, laid out automatically (the model has no
// positions), kept in step with the model through its observer, and turning widget events into
// the model's events. Suite code never sees this class.
//
// Layout: the rules of WindowedForm.h; besides, a tab control gets one page per caption; each
// page scrolls and stacks its frames and controls top to bottom; a page's widgets are made when
// it is first shown or asked for, and so is the widget of a hidden control other than a label;
// tables are the rows the form's definition marks (Control::tableCell), a column a cell.
#include "korva/platform/Form.h"
#include "korva/platform/WindowedForm.h"

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class QGridLayout;
class QTabWidget;
class QTimer;

namespace korva {

class FormWidget : public QWidget {
    Q_OBJECT
public:
    struct Hooks {
        // Title-bar close: the Ui's close of the form. Unset: the form is unloaded.
        std::function<void(Form&)> close;
        // Runs every model event the window raises (click, change, timer, ...), so the Ui
        // knows a handler is running. Unset: the event runs directly.
        std::function<void(const std::function<void()>&)> dispatch;
        // Whether the model's timers tick now (an unattended run ticks them by its own
        // lines). Unset: always.
        std::function<bool()> timersLive;
    };

    explicit FormWidget(Form& form, Hooks hooks = {});
    ~FormWidget() override;

    Form& form() const { return m_form; }
    // The widget of a control (building the tab page it is on); null for timers.
    QWidget* widgetOf(const Control& c);
    QTimer* timerOf(const Control& c) const;
    // Whether the control's widget is shown (WindowedForm.h's rule).
    static bool takesSpace(const Control& c) { return korva::takesSpace(c); }
    // The first tab control's widget, or null.
    QTabWidget* mainTabs() const { return m_mainTabs; }
    // Shows a page without raising the model's Click (screenshots).
    void showPage(int page);
    // Stops observing the form and raising its events (the form was unloaded; the widget
    // goes later).
    void detach();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void populate(QWidget* area, QGridLayout* grid, const std::vector<Control*>& list,
                  Qt::Alignment looseAlign = Qt::AlignLeft);
    std::vector<Control*> children(const Control* container, int page) const;
    QWidget* create(Control& c, QWidget* parent);
    static bool deferred(const Control& c);
    QWidget* placeholder(Control& c, QWidget* parent);
    QWidget* realize(Control& c);
    QWidget* createTabs(Control& c, QWidget* parent);
    void buildPage(Control& tabs, int page);
    void makeTimer(Control& c);
    QWidget* existing(const Control& c) const;
    void watch(QWidget* w, Control& c);
    void apply(Control* c, Property p);
    void applyAll(Control& c);
    void applyFont(Control& c);
    void applyItems(Control& c);
    void applyTimer(Control& c);
    void applyTabs(Control& c);
    void fire(const std::function<void()>& event); // through the hooks' dispatch
    bool ownsKey(QObject* watched) const;

    Form& m_form;
    Hooks m_hooks;
    int m_observer = 0;
    bool m_detached = false;
    int m_applying = 0; // > 0 while the model's change is written to a widget: no echo back
    QTabWidget* m_mainTabs = nullptr;
    struct Page {
        QWidget* page;
        bool built;
    };
    std::map<std::pair<const Control*, int>, Page> m_pages;
    std::unordered_map<const Control*, QWidget*> m_widgets;
    struct Placeholder {
        QWidget* widget;
        Control* control;
    };
    std::unordered_map<const Control*, Placeholder> m_placeholders;
    std::unordered_map<const Control*, QTimer*> m_timers;
    std::unordered_map<const QObject*, Control*> m_controlOf;
    std::unordered_map<const Control*, bool> m_ticking;
};

// Qt text of a model text (code page 1252, CR LF) and back.
QString toQt(const std::string& cp1252);
std::string fromQt(const QString& s);
// A label's caption as Windows draws it: "&&" is an ampersand, a single '&' marks an access key.
QString withoutAccessKeys(const QString& caption);

} // namespace korva
