#pragma once
// The depth-first folder walk shared by the application searches: subfolders in reverse listing
// order, each tested before the walk descends into it, one yield to the user interface per
// folder entered. It keeps its own stack and opens each subfolder relative to its parent, so
// neither the depth of a tree is a limit nor does a step cost more deep down; it does not follow
// a folder link back into one of its own ancestors. A folder that the machine cannot name (see
// OpenFolder::listNames) is passed over silently.
#include "korva/platform/Clock.h"
#include "korva/platform/Files.h"
#include "korva/platform/Ui.h"

#include <chrono>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace korva {

class FolderWalk {
public:
    enum class Outcome { Descend, Skip, Stop, Abandon };
    enum class Result { Exhausted, Stopped, StopRequested, Abandoned };

    FolderWalk(const FileSystem& files, Ui& ui) : m_files(files), m_ui(ui) {}

    // Each subfolder (full Windows path) before the walk enters it. entries: the subfolder's
    // own listing when listSubfolders is set, else empty; names and isDirectory only (see
    // OpenFolder::listNames), so a walk pays for no attribute it does not look at. Descend or Stop.
    std::function<Outcome(const std::string& path, const std::vector<DirEntry>& entries)> onSubfolder;
    // A folder that cannot be listed: Skip it, Stop the walk, or Abandon the walk.
    std::function<Outcome(const std::exception& e)> onListingError;
    // Tested on entering every folder, after the yield.
    std::function<bool()> stopRequested;
    // List each subfolder before handing it to onSubfolder (its listing is reused on entry).
    bool listSubfolders = false;

    Result run(const std::string& start);

private:
    const FileSystem& m_files;
    Ui& m_ui;
};

// Lets a live display follow a long walk at a rate a person can read, not once per file; the
// interval runs on the machine's clock.
class ProgressThrottle {
public:
    explicit ProgressThrottle(const Clock& clock) : m_clock(clock) {}
    // True when the next item may be shown; shown() starts the next interval.
    bool due() const { return !m_shown || m_clock.uptime() - m_last >= std::chrono::milliseconds(50); }
    void shown() {
        m_shown = true;
        m_last = m_clock.uptime();
    }

private:
    const Clock& m_clock;
    bool m_shown = false;
    std::chrono::milliseconds m_last{0};
};

} // namespace korva
