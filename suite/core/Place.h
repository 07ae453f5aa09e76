#pragma once
// Adds controls to one container of a form: a page of the tab control, or a frame. The tabs of
// the main window are defined with it, each by the folder that owns its flow.
#include "korva/platform/Form.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace korva {

struct Place {
    Form& form;
    Control* container = nullptr;
    int page = -1;

    Control& add(const std::string& name, ControlKind kind, const std::string& caption = {}) const {
        return form.add(name, kind, caption, container, page);
    }
    Control& label(const std::string& name, const std::string& caption = {}) const {
        return add(name, ControlKind::Label, caption);
    }
    // Labels whose captions are set when the main window loads, in the order given.
    void labels(std::initializer_list<const char*> names) const {
        for (const char* name : names)
            label(name);
    }
    Control& button(const std::string& name, const std::string& caption,
                    const std::string& toolTip = {}) const {
        Control& c = add(name, ControlKind::CommandButton, caption);
        if (!toolTip.empty())
            c.setToolTip(toolTip);
        return c;
    }
    Control& text(const std::string& name, const std::string& text = {}) const {
        return add(name, ControlKind::TextBox, text);
    }
    Place frame(const std::string& name, const std::string& caption) const {
        return Place{form, &add(name, ControlKind::Frame, caption), -1};
    }

    // For captions set after the definition (those naming the release): a defined control's,
    // and this page's own on the tab control.
    void setCaption(const std::string& name, const std::string& caption) const {
        form.ctl(name).setCaption(caption);
    }
    void setTabCaption(const std::string& caption) const { container->setTabCaption(page, caption); }
};

// Marks labels as one row of a table, one column each, in the order given.
inline void tableRow(std::initializer_list<std::reference_wrapper<Control>> cells) {
    int cell = 0;
    for (Control& c : cells)
        c.setTableCell(cell++);
}

} // namespace korva
