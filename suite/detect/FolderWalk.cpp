#include "suite/detect/FolderWalk.h"

#include "korva/platform/Text.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace korva {

namespace {

struct Frame {
    std::string path;
    std::filesystem::path host; // empty when unknown: no loop test below this folder
    std::vector<DirEntry> entries;
    std::size_t remaining = 0; // entries not yet walked, taken from the back
};

std::string withoutTrailingBackslash(std::string path) {
    if (!path.empty() && path.back() == '\\')
        path.pop_back();
    return path;
}

// A folder link that resolves to a folder already on the walk's path would never end.
bool loopsBack(const std::filesystem::path& host, const std::vector<Frame>& stack) {
    std::error_code ec;
    if (host.empty() || !std::filesystem::is_symlink(host, ec))
        return false;
    for (const auto& frame : stack) {
        if (!frame.host.empty() && std::filesystem::equivalent(host, frame.host, ec))
            return true;
    }
    return false;
}

} // namespace

FolderWalk::Result FolderWalk::run(const std::string& start) {
    std::vector<Frame> stack;

    // result is set when the walk ends early.
    std::optional<Result> result;
    auto listingFailed = [&](const std::exception& e) {
        const Outcome o = onListingError ? onListingError(e) : Outcome::Skip;
        if (o == Outcome::Stop)
            result = Result::Stopped;
        else if (o == Outcome::Abandon)
            result = Result::Abandoned;
    };
    // Enters a folder: yield, stop test, listing (unless given); a folder that cannot be listed
    // is not entered.
    auto enter = [&](std::string path, std::filesystem::path host, std::vector<DirEntry>* listed) {
        m_ui.doEvents();
        if (stopRequested && stopRequested()) {
            result = Result::StopRequested;
            return;
        }
        Frame frame;
        frame.path = std::move(path);
        frame.host = std::move(host);
        if (listed) {
            frame.entries = std::move(*listed);
        } else {
            try {
                frame.entries = m_files.listNames(frame.path.size() == 2 ? frame.path + "\\" : frame.path);
            } catch (const std::exception& e) {
                listingFailed(e);
                return;
            }
        }
        frame.remaining = frame.entries.size();
        stack.push_back(std::move(frame));
    };

    const std::string root = withoutTrailingBackslash(vbTrim(start));
    std::filesystem::path rootHost;
    try {
        rootHost = m_files.hostPath(root.size() == 2 ? root + "\\" : root);
    } catch (const std::exception&) {
        // The listing reports it.
    }
    enter(root, rootHost, nullptr);

    while (!result && !stack.empty()) {
        Frame& top = stack.back();
        if (top.remaining == 0) {
            stack.pop_back();
            continue;
        }
        const DirEntry& entry = top.entries[--top.remaining];
        if (!entry.isDirectory)
            continue;
        std::string path = top.path + "\\" + entry.name;
        std::filesystem::path host =
            top.host.empty() ? std::filesystem::path() : top.host / utf8FromCp1252(entry.name);

        std::vector<DirEntry> listed;
        if (listSubfolders) {
            try {
                listed = m_files.listNames(path);
            } catch (const std::exception& e) {
                listingFailed(e);
                continue;
            }
        }
        if (onSubfolder && onSubfolder(path, listed) == Outcome::Stop) {
            result = Result::Stopped;
            break;
        }
        if (loopsBack(host, stack))
            continue;
        enter(std::move(path), std::move(host), listSubfolders ? &listed : nullptr);
    }
    return result.value_or(Result::Exhausted);
}

} // namespace korva
