#pragma once
// The form model: forms with named controls and VB-like properties and events. Handlers
// change properties; renderers (Qt, headless, tests) observe the changes. No Qt here.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace korva {

class Form;
struct DriveInfo;

enum class ControlKind {
    Label,
    CommandButton,
    TextBox,
    Frame,
    Timer,
    TabControl, // SSTab: pages hold frames and controls
    DriveList,
    DirList,
    FileList,
    Image,
};

// How a label's text is set: the window's ordinary type, or the large type of a form's title.
enum class TextStyle { Normal, Title };

// A drive list entry as Windows shows it: "c: [LABEL]", or "c:" without a label.
std::string driveListEntry(const DriveInfo& drive);

// Which property changed, for observers.
// Form-level notifications carry a null control: Caption, Visible, Loaded (load or unload).
enum class Property {
    Caption,
    Visible,
    Enabled,
    Locked,
    ToolTip,
    Bold,
    Interval,
    TimerEnabled,
    Tab,
    Items,
    Focus,
    TabCaption,
    Loaded,
};

class Control {
public:
    Control(Form& form, std::string name, ControlKind kind, int index, Control* container, int tabPage);
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    Form& form() const { return m_form; }
    const std::string& name() const { return m_name; }
    int index() const { return m_index; } // -1 unless part of a control array
    // "LblMsg(3)" for an array element, else the name.
    std::string fullName() const;
    ControlKind kind() const { return m_kind; }
    Control* container() const { return m_container; } // frame or tab control, or null (the form)
    int tabPage() const { return m_tabPage; }          // page of the tab control container, or -1

    // Caption of labels, buttons and frames; Text of text boxes; Path of folder/file lists;
    // Drive of a drive list. One property: VB code sets whichever the control has.
    // A change (also by code) notifies observers, then fires onChange, as VB's Change event.
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& s);
    const std::string& text() const { return m_caption; }
    void setText(const std::string& s) { setCaption(s); } // fires change
    bool visible() const { return m_visible; }
    void setVisible(bool v);
    // For a timer this is the timer's Enabled (notified as TimerEnabled).
    bool enabled() const { return m_enabled; }
    void setEnabled(bool v);
    // Visible and enabled as the user sees it: the control and every frame or tab control
    // holding it (the page need not be the selected one).
    bool shownToUser() const;
    bool usableByUser() const;
    // Buttons, text boxes, lists and tab controls take the focus; labels, frames, timers,
    // images do not.
    bool canFocus() const;
    bool locked() const { return m_locked; }
    void setLocked(bool v);
    const std::string& toolTip() const { return m_toolTip; }
    void setToolTip(const std::string& s);
    bool bold() const { return m_bold; }
    void setBold(bool v);
    bool multiLine() const { return m_multiLine; }
    void setMultiLine(bool v) { m_multiLine = v; }

    // Layout hints for the windowed back ends, set where the form is defined, never read from a
    // caption. A label in a table row: cell 0 begins the row, 1, 2, ... follow it in their
    // columns; -1 (the default) is no table.
    TextStyle textStyle() const { return m_textStyle; }
    void setTextStyle(TextStyle style) { m_textStyle = style; }
    int tableCell() const { return m_tableCell; }
    void setTableCell(int cell) { m_tableCell = cell; }

    // Timers. A timer runs (and tick() fires onTimer) only while enabled with an interval
    // above 0, as in VB.
    int interval() const { return m_interval; }
    void setInterval(int ms);

    // Tab control: page captions and the selected page.
    std::vector<std::string>& tabCaptions() { return m_tabCaptions; }
    void setTabCaption(int page, const std::string& s);
    int tab() const { return m_tab; }
    void setTab(int page); // selects; fires click when it changes

    // Lists (drive, folder, file): the entries shown.
    const std::vector<std::string>& items() const { return m_items; }
    void setItems(std::vector<std::string> items);

    // Events; an unset handler does nothing.
    std::function<void()> onClick, onChange, onLostFocus, onGotFocus, onTimer;
    std::function<void(int& keyAscii)> onKeyPress;
    void click();     // runs onClick when the control is enabled
    void lostFocus(); // the events themselves; setFocus moves the focus and fires both
    void gotFocus();
    void tick(); // a timer's Timer event
    // Moves the form's focus here: the previous holder gets LostFocus, this one GotFocus.
    void setFocus();

private:
    friend class Form;
    void changed(Property p);
    // Stores a property's new value and reports it; the same value again is no change.
    template <class T> bool update(T& field, T value, Property p) {
        if (value == field)
            return false;
        field = std::move(value);
        changed(p);
        return true;
    }
    Form& m_form;
    std::string m_name;
    ControlKind m_kind;
    int m_index;
    Control* m_container;
    int m_tabPage;
    std::string m_caption, m_toolTip;
    bool m_visible = true, m_enabled = true, m_locked = false, m_bold = false, m_multiLine = false;
    int m_interval = 0;
    TextStyle m_textStyle = TextStyle::Normal;
    int m_tableCell = -1;
    std::vector<std::string> m_tabCaptions;
    int m_tab = 0;
    std::vector<std::string> m_items;
};

class Form {
public:
    Form(std::string name, std::string caption);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return m_name; }
    const std::string& caption() const { return m_caption; }
    void setCaption(const std::string& s);

    // Building the form (at construction): controls in creation order.
    Control& add(const std::string& name, ControlKind kind, const std::string& caption = {},
                 Control* container = nullptr, int tabPage = -1, int index = -1);
    // Lookup; throws std::out_of_range naming the control when it does not exist.
    Control& ctl(const std::string& name);
    Control& ctl(const std::string& name, int index);
    Control* find(const std::string& name, int index = -1);
    const std::vector<std::unique_ptr<Control>>& controls() const { return m_controls; }

    // Lifecycle, driven by the Ui: load fires onLoad once; unload fires onUnload and
    // forgets the loaded state (a later load starts again).
    bool loaded() const { return m_loaded; }
    bool visible() const { return m_visible; }
    void load();
    void unload(); // runs onUnload (once, also when re-entered from it), then not loaded
    void setVisible(bool v);
    // VB's End (also a form destroyed while loaded): not loaded and hidden without running any
    // event; abandoned() tells observers so until the next load.
    void abandon();
    bool abandoned() const { return m_abandoned; }
    // Title-bar close: onQueryUnload may cancel by setting the flag; true when not cancelled.
    bool queryUnload();
    std::function<void(bool& cancel)> onQueryUnload;
    std::function<void()> onLoad, onUnload, onActivate;
    std::function<void(int& keyAscii)> onKeyPress;
    bool keyPreview = false;
    bool centred = false;
    bool controlBox = true;
    bool showInTaskbar = true;
    int width = 0, height = 0; // twips-free: pixels, a layout hint for renderers; 0 = renderer's choice

    // Key press on the form: the form sees it first when keyPreview or when no control has the
    // focus, then the focused control (unless the form set keyAscii to 0).
    void keyPress(int keyAscii);
    Control* focus() const { return m_focus; }

    // Observers (renderers, the transcript).
    using Observer = std::function<void(Control* control, Property p)>; // control null: the form
    int addObserver(Observer o);
    void removeObserver(int id);
    void notify(Control* c, Property p);

private:
    friend class Control;
    std::string m_name, m_caption;
    std::vector<std::unique_ptr<Control>> m_controls;
    std::multimap<std::string, Control*> m_byName; // upper-cased name
    void setLoaded(bool v);
    void hideAndUnload(); // hidden, without focus, no longer loaded: how unload and abandon end
    bool m_loaded = false, m_visible = false, m_unloading = false, m_abandoned = false;
    Control* m_focus = nullptr;
    std::map<int, Observer> m_observers;
    int m_nextObserver = 1;
};

} // namespace korva
