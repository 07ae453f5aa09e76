#include "suite/detect/KORVASearch.h"

#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/Detection.h"
#include "suite/detect/FolderWalk.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

namespace {

constexpr const char* kModule = "Utility";
constexpr const char* kPackageFolder = "\\gov\\telma\\vask\\korva\\master\\gui";
constexpr const char* kMainSource = "KORVAWindow.java";
constexpr const char* kQuickSearchFailed =
    "KORVA was not found after a quick search. KORVA may not be installed, or may be installed but needs an "
    "exhaustive search to find it.";

// Trim without a copy: the walk trims every file name of the tree.
std::string_view trimSpaces(std::string_view v) {
    const auto first = v.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return v.substr(first, v.find_last_not_of(' ') - first + 1);
}

bool usable(const std::string& v) {
    return !v.empty() && v != kUnknown;
}

void showImportantFrame(Suite& s, bool visible) {
    s.forms().AutoLoad().ctl("FrameImportantInstallKORVA").setVisible(visible);
}

} // namespace

bool KORVAFolderKnown(const Suite& s) {
    return usable(s.status.strKORVADirectory) && s.status.strStatusKORVADirectory == kInstalled;
}

bool HasAntHomeLine(Suite& s, const std::string& root) {
    std::string line;
    return FindAFile(s, root, "setenv.bat", true) &&
           FindStringInAFile(s, root + "\\setenv.bat", "set ANT_HOME=" + root + "\\Ant", line);
}

bool HasKORVAProgramFiles(Suite& s, const std::string& root) {
    // All three are looked at, as the quick search reports on the set.
    const bool source = FindAFile(s, root + kPackageFolder, kMainSource, true);
    const bool ant = FindAFile(s, root + "\\ant\\bin", "ant.bat", true);
    const bool launcher = FindAFile(s, root, "KORVAMaster.bat", true);
    return source && ant && launcher;
}

void AcceptKORVA(Suite& s, const std::string& root) {
    fillKORVAInfo(s, "strKORVADirectory", root);
    fillKORVAInfo(s, "strKORVAVersion", gKORVAVersion);
    fillKORVAInfoStatus(s, "strStatusKORVADirectory", kInstalled);
    showImportantFrame(s, true);
}

void RejectKORVA(Suite& s) {
    fillKORVAInfo(s, "strKORVADirectory", kUnknown);
    fillKORVAInfo(s, "strKORVAVersion", kUnknown);
    fillKORVAInfoStatus(s, "strStatusKORVADirectory", kUnknown);
    showImportantFrame(s, false);
}

bool SearchKORVAStep1(Suite& s, bool bSuppressErrMsg) {
    return guardedCheck(s, bSuppressErrMsg, "SearchKORVAStep1", kModule, [&] {
        showImportantFrame(s, false);
        if (KORVAFolderKnown(s)) {
            s.search.gstrKORVAMasterPath = s.status.strKORVADirectory;
        } else {
            const std::string f = gKORVAVersion;
            std::string g = s.search.gstrKORVAMasterPath;
            const std::string publicFolder = "C:\\Users\\Public\\" + f;
            const std::string documents = "C:\\Documents and Settings\\" + f;
            const std::string programFiles = "C:\\Program Files\\" + f;
            // Vista and later keep user folders under C:\Users, where the application may sit anywhere.
            auto searchUsers = [&] {
                if (CheckDirectoryExists(s, publicFolder)) {
                    g = publicFolder;
                    return true;
                }
                if (SearchKORVAStep2(s, "C:\\Users", f)) {
                    g = DeleteLastBackSlash(s, s.search.gstrSearchResult);
                    return !g.empty();
                }
                return false;
            };
            const std::string location = vbTrim(s.gPathProgramFiles);
            if (location == "C:\\Program Files (x86)") {
                if (!usable(g))
                    searchUsers();
            } else if (location == "C:\\Program Files") {
                bool chosen = !usable(g) && s.gWinVersionCode == 6020 && searchUsers();
                if (!chosen && !usable(g) && CheckDirectoryExists(s, documents)) {
                    g = documents;
                    chosen = true;
                }
                if (!chosen && CheckDirectoryExists(s, programFiles))
                    g = programFiles;
            } else if (CheckDirectoryExists(s, programFiles)) {
                g = programFiles;
            } else if (CheckDirectoryExists(s, documents)) {
                g = documents;
            }
            s.search.gstrKORVAMasterPath = g;
        }
        if (s.search.gstrKORVAMasterPath.empty()) {
            s.status.strKORVADirectory = kUnknown; // the label keeps its text
            return false;
        }
        const std::string r = s.search.gstrKORVAMasterPath;
        if (HasAntHomeLine(s, r)) {
            if (HasKORVAProgramFiles(s, r)) {
                AcceptKORVA(s, r);
                return true;
            }
            if (!bSuppressErrMsg)
                s.ui.msgBox(kQuickSearchFailed, MsgButtons::OK, MsgIcon::Critical);
        }
        RejectKORVA(s);
        return false;
    });
}

bool SearchKORVAStep2(Suite& s, const std::string& startFolder, const std::string& folderName) {
    const std::string wanted = vbUCase(vbTrim(folderName));
    FolderWalk walk(s.machine.files(), s.ui);
    walk.onListingError = [&s](const std::exception& e) {
        const auto* vb = dynamic_cast<const VbError*>(&e);
        const int number = vb ? vb->number() : 0;
        switch (number) {
        case vberr::OutOfMemory:
            s.ui.msgBox("You've filled the list box. Abandoning search...", MsgButtons::OK, MsgIcon::None);
            return FolderWalk::Outcome::Stop;
        case vberr::PermissionDenied:
        case vberr::ObjectRequired:
        case vberr::DiskNotReady:
            return FolderWalk::Outcome::Skip;
        case vberr::PathNotFound:
            s.ui.msgBox(
                "Information: A KORVA path was not found. It may be because KORVA component(s) is yet to "
                "be installed. Press OK to contunue.",
                MsgButtons::OK, MsgIcon::Information);
            return FolderWalk::Outcome::Skip;
        default:
            s.ui.msgBox(errorDescription(e) + ". Press OK to contunue. ERR code = " + std::to_string(number),
                        MsgButtons::OK, MsgIcon::None);
            return FolderWalk::Outcome::Skip;
        }
    };
    walk.onSubfolder = [&](const std::string& path, const std::vector<DirEntry>&) {
        if (path.size() > wanted.size() &&
            vbUCase(vbTrim(path.substr(path.size() - wanted.size()))) == wanted) {
            s.search.gstrSearchResult = vbTrim(path);
            return FolderWalk::Outcome::Stop;
        }
        return FolderWalk::Outcome::Descend;
    };
    return walk.run(startFolder) == FolderWalk::Result::Stopped;
}

bool CheckUpdateKORVA(Suite& s, bool bSuppressErrMsg) {
    bool found = false;
    try {
        s.ui.setBusy(true);
        showImportantFrame(s, false);
        s.search.gstrSearchResult.clear();
        s.search.gstrKORVAMasterPath.clear();
        found = SearchKORVAStep1(s, true);
        if (!found) {
            const std::string release = gKORVARelease;
            const auto answer = s.ui.msgBox(
                "A quick search did not find " + release +
                    " application, would you like to do a more thorough seach on hard drive(s), which may "
                    "take a "
                    "while?\r\nIf " +
                    release +
                    " application has not been installed, click 'No' since there's no need to search for it.",
                MsgButtons::YesNo, MsgIcon::Question);
            if (answer == MsgResult::Yes) {
                showImportantFrame(s, false);
                s.ui.showForm(s.forms().frmSelectKORVADirectory(), true);
            }
        }
    } catch (const std::exception& e) {
        if (!bSuppressErrMsg)
            reportError(s.ui, e, "CheckUpdateKORVA", kModule);
    }
    s.ui.setBusy(false);
    return found;
}

std::string SearchKORVAfileRecursive(Suite& s, const std::string& startFolder, const std::string& fileName,
                                     const std::string& textToFind, const std::string& expected,
                                     bool bSuppressErrMsg) {
    try {
        s.search.gstrSearchResult.clear();
        if (SearchAfileRecursive(s, startFolder, startFolder, fileName, textToFind, expected, true)) {
            if (!bSuppressErrMsg)
                s.ui.msgBox("The file '" + fileName + "'  found. path = " + s.search.gstrSearchResult + ".",
                            MsgButtons::OK, MsgIcon::Information);
            return s.search.gstrSearchResult;
        }
        if (!bSuppressErrMsg)
            s.ui.msgBox("The file '" + fileName + "' was not found.");
    } catch (const std::exception& e) {
        if (!bSuppressErrMsg)
            reportError(s.ui, e, "SearchKORVAfileRecursive", kModule);
    }
    return {};
}

bool SearchAfileRecursive(Suite& s, const std::string& folder, const std::string& /*parent*/,
                          const std::string& fileName, const std::string& textToFind,
                          const std::string& expected, bool showProgress) {
    const std::string wanted = vbUCase(vbTrim(fileName));
    const std::string expectedUpper = vbUCase(expected);
    Control* display =
        showProgress ? &s.forms().frmSelectKORVADirectory().ctl("txtDisplaySearchPath") : nullptr;
    ProgressThrottle throttle(s.machine.clock());

    FolderWalk walk(s.machine.files(), s.ui);
    walk.stopRequested = [&s] { return s.search.gbStopSearch; };
    walk.onListingError = [&s](const std::exception& e) {
        const auto* vb = dynamic_cast<const VbError*>(&e);
        const int number = vb ? vb->number() : 0;
        switch (number) {
        case vberr::OutOfMemory:
            s.ui.msgBox("Out of Memory error occurs due to full list box. Abandoning search...",
                        MsgButtons::OK, MsgIcon::None);
            return FolderWalk::Outcome::Abandon;
        case vberr::PathNotFound:
        case vberr::PermissionDenied:
        case vberr::ObjectRequired:
            return FolderWalk::Outcome::Skip;
        default:
            s.ui.msgBox(errorDescription(e), MsgButtons::OK, MsgIcon::None);
            return FolderWalk::Outcome::Skip;
        }
    };
    // The files of each subfolder are examined before the walk descends into it; the start
    // folder's own files are not. Hidden and system files are passed over: their attributes are
    // read only for a file about to be shown or whose name matches, not for every file.
    const FileSystem& files = s.machine.files();
    auto visible = [&files](const std::string& file) {
        try {
            return (files.attributes(file) & (fileattr::Hidden | fileattr::System)) == 0;
        } catch (const std::exception&) {
            return false; // gone since the listing
        }
    };
    walk.listSubfolders = true;
    walk.onSubfolder = [&](const std::string& path, const std::vector<DirEntry>& entries) {
        for (const auto& entry : entries) {
            if (entry.isDirectory)
                continue;
            const bool match = equalsIgnoreCase(trimSpaces(entry.name), wanted);
            const bool show = display && throttle.due();
            if (!match && !show)
                continue;
            const std::string file = path + "\\" + entry.name;
            if (!visible(file))
                continue;
            if (show) {
                display->setText(file);
                throttle.shown();
            }
            if (!match)
                continue;
            std::string line;
            if (!FindStringInAFile(s, file, textToFind, line) ||
                vbUCase(vbTrim(line)).find(expectedUpper) == std::string::npos)
                continue;
            const std::string root = getKORVAHomeDir(s, path);
            if (!root.empty() && HasAntHomeLine(s, root) &&
                FindAFile(s, root + "\\ant\\bin", "ant.bat", true) &&
                FindAFile(s, root, "KORVAMaster.bat", true)) {
                s.search.gstrSearchResult = root;
                return FolderWalk::Outcome::Stop;
            }
        }
        return FolderWalk::Outcome::Descend;
    };
    const auto result = walk.run(folder);
    return result == FolderWalk::Result::Stopped || result == FolderWalk::Result::StopRequested;
}

std::string getKORVAHomeDir(Suite& s, const std::string& path) {
    try {
        const std::string p = DeleteLastBackSlash(s, path);
        const auto at = p.find("\\gov\\telma\\vask\\korva\\");
        if (at != std::string::npos)
            return DeleteLastBackSlash(s, p.substr(0, at));
        return CheckDirectoryExists(s, p) ? p : std::string();
    } catch (const std::exception& e) {
        reportError(s.ui, e, "getKORVAHomeDir", kModule);
        return {};
    }
}

} // namespace korva
