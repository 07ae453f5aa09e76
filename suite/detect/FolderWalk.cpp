#include "suite/detect/FolderWalk.h"

#include "korva/platform/Text.h"

#include <exception>
#include <optional>

namespace korva {

namespace {

// Folders held open at once. A deeper walk closes those nearest the start and, on the way
// back, reopens each from the subfolder it leaves, so the cost stays one step per folder.
constexpr std::size_t kOpenFolders = 64;

struct Frame {
    std::size_t pathLength = 0; // of the walk's path buffer, which holds this folder's path
    std::string name;           // as the parent listed it; empty for the start folder
    OpenFolder folder;          // each subfolder opens relative to it
    std::vector<DirEntry> entries;
    std::size_t remaining = 0; // entries not yet walked, taken from the back
};

std::string withoutTrailingBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// A folder link that leads to a folder already on the walk's path would never end.
bool loopsBack(const OpenFolder& folder, const std::vector<Frame>& stack) {
    if (!folder.isLink())
        return false;
    for (const auto& frame : stack)
        if (frame.folder.identity() == folder.identity())
            return true;
    return false;
}

} // namespace

FolderWalk::Result FolderWalk::run(const std::string& start) {
    std::vector<Frame> stack;
    // The Windows path of the folder at hand: one buffer, so that a deep tree does not keep a
    // full path per level.
    std::string path;
    std::size_t firstOpen = 0; // the frames from here to the top hold their folders open

    // result is set when the walk ends early.
    std::optional<Result> result;
    auto listingFailed = [&](const std::exception& e) {
        const Outcome o = onListingError ? onListingError(e) : Outcome::Skip;
        if (o == Outcome::Stop)
            result = Result::Stopped;
        else if (o == Outcome::Abandon)
            result = Result::Abandoned;
    };
    const std::string root = withoutTrailingBackslash(vbTrim(start));
    const std::string rootPath = root.size() == 2 ? root + "\\" : root;

    // The folder of a frame whose handle was closed, opened again from the start folder.
    auto reopen = [&](std::size_t index) {
        OpenFolder folder = m_files.openFolder(rootPath);
        for (std::size_t i = 1; i <= index; ++i)
            folder = folder.open(stack[i].name);
        return folder;
    };
    // Enters a folder: yield, stop test, then the folder is opened (unless given) and listed
    // (unless given); a folder that cannot be opened or listed is not entered.
    auto enter = [&](std::string name, OpenFolder* opened, std::exception_ptr openError,
                     std::vector<DirEntry>* listed) {
        m_ui.doEvents();
        if (stopRequested && stopRequested()) {
            result = Result::StopRequested;
            return;
        }
        Frame frame;
        frame.pathLength = path.size();
        frame.name = std::move(name);
        try {
            if (openError)
                std::rethrow_exception(openError);
            frame.folder = opened ? std::move(*opened) : m_files.openFolder(rootPath);
            frame.entries = listed ? std::move(*listed) : frame.folder.listNames();
        } catch (const std::exception& e) {
            listingFailed(e);
            return;
        }
        frame.remaining = frame.entries.size();
        stack.push_back(std::move(frame));
        while (stack.size() - firstOpen > kOpenFolders)
            stack[firstOpen++].folder.close();
    };

    path = root;
    enter({}, nullptr, nullptr, nullptr);

    while (!result && !stack.empty()) {
        Frame& top = stack.back();
        if (top.remaining == 0) {
            OpenFolder left = std::move(top.folder);
            stack.pop_back();
            if (!stack.empty() && firstOpen == stack.size()) {
                // Back into a closed folder: the one just left leads there through "..", unless
                // it was reached through a link.
                Frame& parent = stack.back();
                --firstOpen;
                if (auto up = left.openParent(parent.folder.identity())) {
                    parent.folder = std::move(*up);
                } else {
                    try {
                        parent.folder = reopen(stack.size() - 1);
                    } catch (const std::exception&) {
                        parent.remaining = 0; // gone since it was listed
                    }
                }
            }
            continue;
        }
        const DirEntry& entry = top.entries[--top.remaining];
        if (!entry.isDirectory)
            continue;
        path.resize(top.pathLength);
        path += '\\';
        path += entry.name;
        OpenFolder sub;
        std::exception_ptr openError;
        try {
            sub = top.folder.open(entry.name);
        } catch (const std::exception&) {
            openError = std::current_exception();
        }

        std::vector<DirEntry> listed;
        if (listSubfolders) {
            try {
                if (openError)
                    std::rethrow_exception(openError);
                listed = sub.listNames();
            } catch (const std::exception& e) {
                listingFailed(e);
                continue;
            }
        }
        if (onSubfolder && onSubfolder(path, listed) == Outcome::Stop) {
            result = Result::Stopped;
            break;
        }
        if (!openError && loopsBack(sub, stack))
            continue;
        enter(entry.name, &sub, openError, listSubfolders ? &listed : nullptr);
    }
    return result.value_or(Result::Exhausted);
}

} // namespace korva
