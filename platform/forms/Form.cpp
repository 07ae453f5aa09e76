#include "korva/platform/Form.h"

#include "korva/platform/Files.h"
#include "korva/platform/Text.h"

#include <cctype>
#include <stdexcept>

namespace korva {

std::string driveListEntry(const DriveInfo& drive) {
    std::string entry(1, static_cast<char>(std::tolower(static_cast<unsigned char>(drive.letter))));
    entry += ':';
    if (!drive.label.empty())
        entry += " [" + drive.label + "]";
    return entry;
}

namespace {

// Runs a handler on a copy: a handler may replace itself (or the form may drop it) while running.
template <typename F, typename... Args> void fire(const F& handler, Args&... args) {
    if (handler) {
        F copy = handler;
        copy(args...);
    }
}

// A control's name as messages show it: with its index when it is one of an array.
std::string indexedName(const std::string& name, int index) {
    return index < 0 ? name : name + "(" + std::to_string(index) + ")";
}

} // namespace

Control::Control(Form& form, std::string name, ControlKind kind, int index, Control* container, int tabPage)
    : m_form(form), m_name(std::move(name)), m_kind(kind), m_index(index), m_container(container),
      m_tabPage(tabPage) {}

std::string Control::fullName() const {
    return indexedName(m_name, m_index);
}

void Control::changed(Property p) {
    m_form.notify(this, p);
}

void Control::setCaption(const std::string& s) {
    if (update(m_caption, s, Property::Caption))
        fire(onChange);
}

void Control::setVisible(bool v) {
    update(m_visible, v, Property::Visible);
}

void Control::setEnabled(bool v) {
    update(m_enabled, v, m_kind == ControlKind::Timer ? Property::TimerEnabled : Property::Enabled);
}

bool Control::shownToUser() const {
    for (const Control* c = this; c; c = c->m_container)
        if (!c->m_visible)
            return false;
    return true;
}

bool Control::usableByUser() const {
    for (const Control* c = this; c; c = c->m_container)
        if (!c->m_enabled)
            return false;
    return true;
}

bool Control::canFocus() const {
    switch (m_kind) {
    case ControlKind::CommandButton:
    case ControlKind::TextBox:
    case ControlKind::TabControl:
    case ControlKind::DriveList:
    case ControlKind::DirList:
    case ControlKind::FileList:
        return true;
    default:
        return false;
    }
}

void Control::setLocked(bool v) {
    update(m_locked, v, Property::Locked);
}

void Control::setToolTip(const std::string& s) {
    update(m_toolTip, s, Property::ToolTip);
}

void Control::setBold(bool v) {
    update(m_bold, v, Property::Bold);
}

void Control::setInterval(int ms) {
    update(m_interval, ms, Property::Interval);
}

void Control::setTabCaption(int page, const std::string& s) {
    if (page < 0)
        throw std::out_of_range(m_form.name() + "." + fullName() + ": no tab " + std::to_string(page));
    auto at = static_cast<std::size_t>(page);
    if (at < m_tabCaptions.size() && m_tabCaptions[at] == s)
        return;
    if (at >= m_tabCaptions.size())
        m_tabCaptions.resize(at + 1);
    m_tabCaptions[at] = s;
    changed(Property::TabCaption);
}

void Control::setTab(int page) {
    if (page == m_tab)
        return;
    m_tab = page;
    changed(Property::Tab);
    fire(onClick);
}

void Control::setItems(std::vector<std::string> items) {
    update(m_items, std::move(items), Property::Items);
}

void Control::click() {
    if (m_enabled)
        fire(onClick);
}

void Control::lostFocus() {
    fire(onLostFocus);
}

void Control::gotFocus() {
    fire(onGotFocus);
}

void Control::tick() {
    if (m_enabled && m_interval > 0)
        fire(onTimer);
}

void Control::setFocus() {
    Control* previous = m_form.m_focus;
    if (previous == this)
        return;
    m_form.m_focus = this;
    if (previous)
        previous->lostFocus();
    changed(Property::Focus);
    gotFocus();
}

Form::Form(std::string name, std::string caption) : m_name(std::move(name)), m_caption(std::move(caption)) {}

// A form destroyed while loaded tells its observers it is gone (the Ui drops it).
Form::~Form() {
    if (m_loaded)
        abandon();
}

void Form::setCaption(const std::string& s) {
    if (s == m_caption)
        return;
    m_caption = s;
    notify(nullptr, Property::Caption);
}

Control& Form::add(const std::string& name, ControlKind kind, const std::string& caption, Control* container,
                   int tabPage, int index) {
    if (find(name, index))
        throw std::logic_error(m_name + "." + indexedName(name, index) + " added twice");
    if (container && &container->form() != this)
        throw std::logic_error(m_name + "." + name + ": container belongs to another form");
    auto control = std::make_unique<Control>(*this, name, kind, index, container, tabPage);
    control->m_caption = caption;
    Control& c = *control;
    m_controls.push_back(std::move(control));
    m_byName.emplace(vbUCase(name), &c);
    return c;
}

Control* Form::find(const std::string& name, int index) {
    auto [first, last] = m_byName.equal_range(vbUCase(name));
    for (auto it = first; it != last; ++it)
        if (it->second->index() == index)
            return it->second;
    return nullptr;
}

Control& Form::ctl(const std::string& name) {
    return ctl(name, -1);
}

Control& Form::ctl(const std::string& name, int index) {
    if (Control* c = find(name, index))
        return *c;
    throw std::out_of_range(m_name + "." + indexedName(name, index) + ": no such control");
}

void Form::setLoaded(bool v) {
    m_loaded = v;
    notify(nullptr, Property::Loaded);
}

void Form::load() {
    if (m_loaded)
        return;
    m_abandoned = false;
    setLoaded(true);
    fire(onLoad);
}

void Form::unload() {
    if (!m_loaded || m_unloading)
        return;
    m_unloading = true;
    try {
        fire(onUnload);
    } catch (...) {
        m_unloading = false;
        throw;
    }
    m_unloading = false;
    hideAndUnload();
}

void Form::hideAndUnload() {
    setVisible(false);
    m_focus = nullptr;
    if (m_loaded)
        setLoaded(false);
}

void Form::abandon() {
    m_abandoned = true;
    hideAndUnload();
}

bool Form::queryUnload() {
    bool cancel = false;
    fire(onQueryUnload, cancel);
    return !cancel;
}

void Form::setVisible(bool v) {
    if (v == m_visible)
        return;
    m_visible = v;
    notify(nullptr, Property::Visible);
}

void Form::keyPress(int keyAscii) {
    // As in VB, the form sees the key itself when it previews keys or no control has the focus.
    if (keyPreview || !m_focus)
        fire(onKeyPress, keyAscii);
    // VB: a handler that sets KeyAscii to 0 swallows the key.
    if (keyAscii != 0 && m_focus)
        fire(m_focus->onKeyPress, keyAscii);
}

int Form::addObserver(Observer o) {
    int id = m_nextObserver++;
    m_observers.emplace(id, std::move(o));
    return id;
}

void Form::removeObserver(int id) {
    m_observers.erase(id);
}

void Form::notify(Control* c, Property p) {
    // Copy: an observer may remove itself (a renderer closing its window) while notified.
    auto observers = m_observers;
    for (auto& [id, o] : observers)
        if (m_observers.count(id))
            o(c, p);
}

} // namespace korva
