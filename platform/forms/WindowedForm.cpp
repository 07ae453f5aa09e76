#include "korva/platform/WindowedForm.h"

#include "korva/platform/Text.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace korva {

LayoutRole layoutRole(const Control& c) {
    switch (c.kind()) {
    case ControlKind::Timer:
        return LayoutRole::Skip;
    case ControlKind::Label:
        return LayoutRole::Label;
    case ControlKind::CommandButton:
    case ControlKind::DriveList:
    case ControlKind::Image:
        return LayoutRole::Beside;
    case ControlKind::TextBox:
        return c.multiLine() ? LayoutRole::Full : LayoutRole::Beside;
    case ControlKind::Frame:
    case ControlKind::TabControl:
    case ControlKind::DirList:
    case ControlKind::FileList:
        return LayoutRole::Full;
    }
    return LayoutRole::Full;
}

bool takesSpace(const Control& c) {
    return c.visible() && !(c.kind() == ControlKind::Label && c.caption().empty());
}

int driveListSelection(const Control& driveList) {
    const std::string& drive = driveList.caption();
    if (drive.empty())
        return -1;
    const std::vector<std::string>& items = driveList.items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (startsWith(vbUCase(items[i]), vbUCase(drive)))
            return static_cast<int>(i);
    return -1;
}

std::optional<std::string> folderListParent(const std::string& folder) {
    if (folder.size() <= 3)
        return std::nullopt;
    std::string parent = folder.substr(0, folder.find_last_of('\\', folder.size() - 2));
    if (parent.size() == 2)
        parent += '\\';
    return parent;
}

std::string folderListChild(const std::string& folder, const std::string& entry) {
    if (entry.size() >= 2 && entry[1] == ':')
        return entry; // already a full path
    std::string path = folder;
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path + entry;
}

std::string inTwoLines(const std::string& caption) {
    const auto mid = static_cast<std::ptrdiff_t>(caption.size() / 2);
    std::ptrdiff_t best = -1;
    for (std::ptrdiff_t i = 0; i < static_cast<std::ptrdiff_t>(caption.size()); ++i)
        if (caption[static_cast<std::size_t>(i)] == ' ' &&
            (best < 0 || std::abs(i - mid) < std::abs(best - mid)))
            best = i;
    if (caption.size() < 12 || best < 0)
        return caption;
    std::string out = caption;
    out[static_cast<std::size_t>(best)] = '\n';
    return out;
}

void raiseFormEvent(const Form& form, const std::function<void(const std::function<void()>&)>& dispatch,
                    const std::function<void()>& event) {
    auto guarded = [&] {
        try {
            event();
        } catch (const std::exception& e) {
            // Handlers report their own failures; this is the last stop before the window system.
            std::fprintf(stderr, "%s: unhandled error in an event handler: %s\n", form.name().c_str(),
                         e.what());
        }
    };
    if (dispatch)
        dispatch(guarded);
    else
        guarded();
}

} // namespace korva
