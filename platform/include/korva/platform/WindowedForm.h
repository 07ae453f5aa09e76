#pragma once
// What the windowed back ends (Qt, Windows' own controls) share in showing a Form: the layout
// rules the model implies, a folder list's targets, and how a window raises the model's events.
//
// Layout (the model gives only containers and creation order): inside a frame, on a tab page
// or on the window, every label starts a row; buttons, one-line text boxes, drive lists and
// images join the row of the label before them (buttons without a label before them share a
// row of their own); frames, tab controls, multi-line text boxes and folder/file lists take a
// full row; window-level controls made before the tab control sit above it, the rest below it
// (buttons there at the right); invisible controls and labels without text take no space.
#include "korva/platform/Form.h"

#include <functional>
#include <optional>
#include <string>

namespace korva {

enum class LayoutRole { Skip, Full, Label, Beside };

// Where a control goes in its container's rows: timers nowhere.
LayoutRole layoutRole(const Control& c);
// Whether the control is shown: visible, and not a label without text (it would only leave a gap).
bool takesSpace(const Control& c);

// The drive list's entry its Drive names (the first that starts with it, ignoring case), or -1.
int driveListSelection(const Control& driveList);

// A folder list's entries lead to the folder above (none at a drive's root) and to the
// subfolders it lists.
std::optional<std::string> folderListParent(const std::string& folder);
std::string folderListChild(const std::string& folder, const std::string& entry);

// A tab's caption in two lines, broken at the blank nearest its middle (short ones and ones
// without a blank stay on one), for a row of tabs too narrow for the captions on one line.
std::string inTwoLines(const std::string& caption);

// Runs a model event a window raised (click, change, timer...), through dispatch when set so
// the Ui knows a handler runs. What a handler lets through is written to stderr: the window
// system's loop must not see it.
void raiseFormEvent(const Form& form, const std::function<void(const std::function<void()>&)>& dispatch,
                    const std::function<void()>& event);

} // namespace korva
