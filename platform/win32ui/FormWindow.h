#pragma once
// The window of one Form, drawn with Windows' own controls: one child window per control,
// laid out from the model's containers and creation order (the model has no positions), kept
// in step with the model through its observer, turning control notifications into the model's
// events. Layout: the rules of WindowedForm.h, and the tables the form's definition marks (a
// row's first label, then its cells), as the Qt renderer lays them out: the controls beside
// labels in columns of one width at the right, headings in a larger bold font. The window fits
// the work area of its monitor; what does not fit scrolls.
#include "korva/platform/Form.h"

#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace korva {

class FormWindow {
public:
    struct Hooks {
        std::function<void(Form&)> close;                           // title-bar close
        std::function<void(const std::function<void()>&)> dispatch; // every model event
        std::function<bool()> timersLive;                           // whether timers tick now
        std::function<bool()> busy;                                 // the hourglass is up
    };

    FormWindow(Form& form, Hooks hooks, HWND owner);
    ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    Form& form() const { return m_form; }
    HWND hwnd() const { return m_hwnd; }
    HWND handleOf(const Control& c) const;
    // Stops observing the form and raising its events.
    void detach();
    // Escape: a dialog closes as by its title bar; the main window stays.
    bool closesOnEscape() const;
    // Shows a page of the first tab control without raising the model's Click (screenshots).
    void showPage(int page);
    // The picture of the window's client area as the screen shows it, as a PNG; false when it
    // cannot write.
    bool saveScreenshot(const std::string& pngPath);
    // What the picture shows, as text for comparing with the Qt layout of the same form: the
    // client size, the screen's DPI and font, then per control its state and its rectangle in
    // the window's content (scrolling aside). False when it cannot write.
    bool saveLayout(const std::string& path) const;

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT handle(UINT msg, WPARAM wp, LPARAM lp);
    static LRESULT CALLBACK frameProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    // The system colour beneath a control: its tab page's or the window's.
    int backgroundOf(HWND control) const;
    enum class Face { Normal, Bold, Title };
    static Face faceOf(const Control& c);
    HFONT font(Face face) const;
    void create(Control& c, int id);
    // Sizes the window to its content within the work area (or lays it out in the size the user
    // gave it) and scrolls what still does not fit.
    void layout();
    // Lays out everything for a client width; tabExtra: height added to the tab control so the
    // window's content fills its height. Returns the content's height.
    int layoutPass(int width, int tabExtra);
    int layoutList(const std::vector<Control*>& list, int x, int y, int width, bool shown, bool alignRight,
                   int rowGap);
    std::vector<Control*> children(const Control* container, int page) const;
    void place(Control& c, int x, int y, int w, int h, bool shown);
    void scrollTo(int y);
    void scrollIntoView(HWND control);
    bool resizable() const { return m_tabs && m_form.controlBox; }
    // The text's size in the face; width > 0 wraps it at that width.
    SIZE measure(const std::string& text, Face face, int width) const;
    void apply(Control* c, Property p);
    void applyItems(Control& c);
    void requestLayout();
    // Whether the control shows now: it and its frames visible, on the page selected.
    bool onScreen(const Control& c) const;
    void applyTimer(Control& c);
    void applyTabs(Control& c);
    void drawTab(Control& c, const DRAWITEMSTRUCT& item) const;
    void fire(const std::function<void()>& event);
    Control* controlOf(int id) const;
    int px(int logical) const { return MulDiv(logical, m_dpi, 96); }

    Form& m_form;
    Hooks m_hooks;
    HWND m_hwnd = nullptr;
    HWND m_tooltip = nullptr;
    HFONT m_font = nullptr, m_bold = nullptr, m_title = nullptr;
    int m_dpi = 96;
    int m_observer = 0;
    bool m_detached = false;
    bool m_sized = false;
    bool m_layoutPending = false;
    int m_layingOut = 0;
    bool m_dry = false;      // a pass that only measures: place() moves nothing
    int m_tabExtra = 0;      // layoutPass's tabExtra
    int m_scrollY = 0;       // how far the content is scrolled up
    int m_contentHeight = 0; // of the last layout
    bool m_scrollShown = false;
    LPARAM m_tabItemSize = 0; // the tabs' size last given to the tab control
    int m_applying = 0;       // > 0 while the model's state is written to a control: no echo back
    Control* m_tabs = nullptr;
    int m_shownPage = -1;        // showPage's page; -1: the model's
    std::vector<HWND> m_handles; // by control index
    std::map<const Control*, int> m_index;
    std::map<HWND, RECT> m_placed;
    std::map<const Control*, bool> m_ticking;
    mutable std::map<std::tuple<std::string, Face, int>, SIZE> m_measured;
};

} // namespace korva
