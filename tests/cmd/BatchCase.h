#pragma once
// A batch case: the files before, the batch file M:\case.bat, what it writes and returns,
// and the files after. Paths are relative to M:\ unless they start with N:\; a path ending
// in a backslash is a folder.
#include "CmdRun.h"

#include "korva/platform/Files.h"

#include <algorithm>
#include <ostream>
#include <string>
#include <sys/xattr.h>
#include <utility>
#include <vector>

namespace korva::cmdtest {

struct CaseFile {
    std::string path;
    std::string content{};
    unsigned attributes = 0; // fileattr::ReadOnly | Hidden
};

// Where Wine's cmd.exe is no stand-in for Windows, the case says why and is checked against
// Windows' documented behaviour only.
struct BatchCase {
    const char* name;
    std::vector<CaseFile> before{};
    std::vector<std::string> script{}; // lines, written with CR LF
    std::string out{};
    std::string err{};
    int code = 0;
    std::vector<CaseFile> after{}; // every file and folder of M and N but case.bat
    std::string args{};            // words after the file name
    std::string input{};           // standard input
    const char* wineDiffers = nullptr;
    bool keepsCaseFile = true; // false: the script deletes itself
};

// Test names and failures show the case by its name.
inline void PrintTo(const BatchCase& c, std::ostream* os) {
    *os << c.name;
}

inline std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines)
        s += l + "\r\n";
    return s;
}

inline std::string windowsPath(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' ? p : "M:\\" + p;
}

inline void writeFiles(testing::TestMachine& m, const BatchCase& c) {
    FileSystem& files = m.machine().files();
    for (const CaseFile& f : c.before) {
        const std::string path = windowsPath(f.path);
        if (path.back() == '\\') {
            files.createDirectory(path.substr(0, path.size() - 1));
            continue;
        }
        const std::size_t slash = path.find_last_of('\\');
        if (slash > 2)
            files.createDirectory(path.substr(0, slash));
        files.writeFileAtomic(path, f.content);
        if (f.attributes)
            files.setAttributes(path, f.attributes);
    }
    files.writeFileAtomic("M:\\case.bat", crlf(c.script));
}

// Listing lines in one order, whichever order they were found in.
inline std::string sortedListing(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    std::string s;
    for (const auto& l : lines)
        s += l + "\n";
    return s;
}

// Every item of drives M and N, one per line: folders with a trailing backslash, files with
// their content (and attributes in brackets when withAttributes).
inline std::string listing(testing::TestMachine& m, bool withAttributes) {
    std::vector<std::string> lines;
    for (char letter : {'M', 'N'}) {
        const fs::path root = driveFolder(m, letter);
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
             ++it) {
            std::string rel = fs::relative(it->path(), root).string();
            for (char& ch : rel)
                if (ch == '/')
                    ch = '\\';
            if (letter == 'M' && rel == "case.bat")
                continue;
            const std::string shown = letter == 'M' ? rel : std::string("N:\\") + rel;
            if (it->is_directory()) {
                lines.push_back(shown + "\\");
                continue;
            }
            std::string line = shown + "=" + testing::readHostFile(it->path());
            char attr[8] = {};
            const ssize_t n = ::getxattr(it->path().c_str(), "user.dosattrib", attr, sizeof attr - 1);
            if (withAttributes && n > 0)
                line += " [" + std::string(attr, static_cast<std::size_t>(n)) + "]";
            lines.push_back(line);
        }
    }
    return sortedListing(std::move(lines));
}

inline std::string expectedListing(const BatchCase& c, bool withAttributes) {
    std::vector<std::string> lines;
    for (const CaseFile& f : c.after) {
        if (!f.path.empty() && f.path.back() == '\\') {
            lines.push_back(f.path);
            continue;
        }
        std::string line = f.path + "=" + f.content;
        if (withAttributes && f.attributes) {
            line += " [";
            if (f.attributes & fileattr::Hidden)
                line += 'H';
            if (f.attributes & fileattr::ReadOnly)
                line += 'R';
            line += "]";
        }
        lines.push_back(line);
    }
    return sortedListing(std::move(lines));
}

// The command line of a case: the file and its argument words.
inline std::vector<std::string> caseWords(const BatchCase& c) {
    std::vector<std::string> words{"M:\\case.bat"};
    std::size_t pos = 0;
    while (pos < c.args.size()) {
        const std::size_t space = std::min(c.args.find(' ', pos), c.args.size());
        if (space > pos)
            words.push_back(c.args.substr(pos, space - pos));
        pos = space + 1;
    }
    return words;
}

std::vector<BatchCase> batchCases();

} // namespace korva::cmdtest
