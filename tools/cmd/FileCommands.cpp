// The file commands: CD and drive switches, MD, RD, DEL, COPY, MOVE, REN, TYPE, DIR. They
// work on the machine's files only, hidden and read-only attributes honoured, and report
// failures with Windows' texts on the error stream.
#include "Interpreter.h"
#include "Words.h"

#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include "korva/platform/Handles.h"
#include <cctype>

namespace korva::cmd {

namespace {

// The words of a file command: switches (/q, also run together as /q/s) and names.
struct Words {
    std::string switches; // lower-case letters, '-' before a negated one
    std::vector<std::string> names;
    bool has(char c) const { return switches.find(c) != std::string::npos; }
};

Words words(std::string_view args) {
    Words w;
    std::size_t i = 0;
    while (i < args.size()) {
        while (i < args.size() && (isBlank(args[i]) || args[i] == ',' || args[i] == ';'))
            ++i;
        if (i >= args.size())
            break;
        std::string word;
        bool quoted = false;
        while (i < args.size() && (quoted || !(isBlank(args[i]) || args[i] == ',' || args[i] == ';'))) {
            if (args[i] == '"')
                quoted = !quoted;
            if (!quoted && args[i] == '/' && !word.empty())
                break;
            word += args[i++];
        }
        if (word.size() >= 2 && word[0] == '/') {
            for (std::size_t k = 1; k < word.size(); ++k)
                w.switches += static_cast<char>(std::tolower(static_cast<unsigned char>(word[k])));
        } else if (!word.empty()) {
            w.names.push_back(word);
        }
    }
    return w;
}

// MD, RD and TYPE take one name or more and go on after one that fails: the result is the code
// of the last name that failed, 0 when none did.
template <class PerName> int eachName(std::string_view args, Io io, PerName perName) {
    const Words w = words(args);
    if (w.names.empty())
        return Interpreter::syntaxError(io);
    int result = 0;
    for (const std::string& name : w.names)
        if (const int r = perName(w, name))
            result = r;
    return result;
}

// The target name of a wildcard mask applied to a name: * takes the rest of the name's part,
// ? its character at that place, other characters stand; name and extension separately.
std::string applyMask(std::string_view mask, std::string_view name) {
    if (mask == "*.*" || mask == "*")
        return std::string(name);
    auto split = [](std::string_view s) {
        const std::size_t dot = s.find_last_of('.');
        return dot == std::string_view::npos ? std::pair{s, std::string_view()}
                                             : std::pair{s.substr(0, dot), s.substr(dot + 1)};
    };
    const auto [mBase, mExt] = split(mask);
    const auto [nBase, nExt] = split(name);
    auto part = [](std::string_view m, std::string_view n) {
        std::string out;
        for (std::size_t i = 0; i < m.size(); ++i) {
            if (m[i] == '*') {
                if (i < n.size())
                    out += n.substr(i);
                break;
            }
            if (m[i] == '?') {
                if (i < n.size())
                    out += n[i];
            } else {
                out += m[i];
            }
        }
        return out;
    };
    std::string out = part(mBase, nBase);
    const bool maskHasDot = mask.find('.') != std::string_view::npos;
    if (maskHasDot) {
        const std::string ext = part(mExt, nExt);
        if (!ext.empty())
            out += "." + ext;
    }
    return out;
}

std::string join(const std::string& folder, const std::string& name) {
    return folder + (folder.back() == '\\' ? "" : "\\") + name;
}

const char* const kNoFile = "The system cannot find the file specified.";
const char* const kNoPath = "The system cannot find the path specified.";
const char* const kDenied = "Access is denied.";
const char* const kBadName = "The filename, directory name, or volume label syntax is incorrect.";

} // namespace

// An answer to a question on the console; no answer is no.
static bool confirm(Io io, const std::string& question) {
    Interpreter::write(io.out, question);
    const std::string answer = readHandleLine(io.in).value_or("");
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y' || answer[0] == 'a' || answer[0] == 'A');
}

bool Interpreter::switchDrive(char letter, Io io) {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    const DriveInfo* drive = nullptr;
    for (const DriveInfo& d : m_files.drives())
        if (d.letter == letter)
            drive = &d;
    if (!drive) {
        line(io.err, "The system cannot find the drive specified.");
        m_errorLevel = 1;
        return false;
    }
    if (!m_files.directoryExists(std::string(1, letter) + ":\\")) {
        line(io.err, "The device is not ready.");
        m_errorLevel = 1;
        return false;
    }
    std::string target = driveDir(letter);
    if (!m_files.directoryExists(target))
        target = std::string(1, letter) + ":\\";
    m_driveDirs[m_cwd[0]] = m_cwd;
    m_cwd = target;
    return true;
}

int Interpreter::cmdCd(const std::string& argsIn, Io io) {
    std::string args = argsIn;
    std::size_t a = 0;
    while (a < args.size() && isBlank(args[a]))
        ++a;
    args.erase(0, a);
    bool changeDrive = false;
    if (args.size() >= 2 && args[0] == '/' && std::tolower(static_cast<unsigned char>(args[1])) == 'd' &&
        (args.size() == 2 || isBlank(args[2]))) {
        changeDrive = true;
        args.erase(0, 2);
    }
    // CD takes the rest of the line as one path: blanks inside it are part of the name,
    // blanks after it are not.
    std::string path = unquote(args);
    while (!path.empty() && isBlank(path.front()))
        path.erase(0, 1);
    while (!path.empty() && isBlank(path.back()))
        path.pop_back();
    if (path.empty()) {
        line(io.out, m_cwd);
        return 0;
    }
    if (path.size() == 2 && path[1] == ':' && !changeDrive) {
        line(io.out, driveDir(path[0]));
        return 0;
    }
    std::string full;
    try {
        full = fullPath(path);
    } catch (const std::exception&) {
        line(io.err, kNoPath);
        return 1;
    }
    if (!m_files.directoryExists(full)) {
        if (m_files.fileExists(full))
            line(io.err, "The directory name is invalid.");
        else
            line(io.err, kNoPath);
        return 1;
    }
    if (auto host = m_files.existingHostPath(full))
        if (auto real = m_files.windowsPath(*host))
            full = *real;
    if (full.size() == 2)
        full += '\\';
    if (static_cast<char>(std::toupper(static_cast<unsigned char>(full[0]))) == m_cwd[0] || changeDrive) {
        if (full[0] != m_cwd[0])
            m_driveDirs[m_cwd[0]] = m_cwd;
        m_cwd = full;
    } else {
        m_driveDirs[full[0]] = full;
    }
    return 0;
}

int Interpreter::cmdMd(const std::string& args, Io io) {
    return eachName(args, io, [&](const Words&, const std::string& name) {
        try {
            const std::string full = fullPath(unquote(name));
            if (m_files.exists(full)) {
                line(io.err, "A subdirectory or file " + unquote(name) + " already exists.");
                return 1;
            }
            m_files.createDirectory(full);
            return 0;
        } catch (const VbError& e) {
            if (e.number() == vberr::BadFileName || e.number() == vberr::BadFileNameOrNumber) {
                // The folders before the name that cannot be are made all the same.
                try {
                    const std::string parent = parentOf(fullPath(unquote(name)));
                    if (!m_files.exists(parent))
                        m_files.createDirectory(parent);
                } catch (const VbError&) {
                }
                line(io.err, kBadName);
                return 1;
            }
            line(io.err, e.number() == vberr::DiskNotReady ? "The device is not ready." : kNoPath);
            return 1;
        }
    });
}

int Interpreter::cmdRd(const std::string& args, Io io) {
    return eachName(args, io, [&](const Words& w, const std::string& name) {
        const std::string full = fullPath(unquote(name));
        if (!m_files.directoryExists(full)) {
            line(io.err, m_files.fileExists(full) ? "The directory name is invalid." : kNoFile);
            return 2;
        }
        int result = 0;
        try {
            if (w.has('s')) {
                if (!w.has('q') && !confirm(io, unquote(name) + ", Are you sure (Y/N)? "))
                    return 0;
                // Depth first: files (read-only ones too), then the folders themselves. A link
                // to a folder goes as a junction does on Windows, never entered.
                std::vector<std::string> stack, folders;
                if (m_files.attributes(full) & fileattr::ReparsePoint)
                    folders.push_back(full);
                else
                    stack.push_back(full);
                while (!stack.empty()) {
                    const std::string dir = stack.back();
                    stack.pop_back();
                    folders.push_back(dir);
                    for (const DirEntry& e : m_files.list(dir)) {
                        const std::string path = join(dir, e.name);
                        if (e.isDirectory && (e.attributes & fileattr::ReparsePoint)) {
                            m_files.removeDirectory(path); // the link, not what it leads to
                        } else if (e.isDirectory) {
                            stack.push_back(path);
                        } else {
                            if (e.attributes & fileattr::ReadOnly)
                                m_files.setAttributes(path, e.attributes & ~fileattr::ReadOnly);
                            m_files.removeFile(path);
                        }
                    }
                }
                // A drive's root stays: only what it holds goes.
                for (auto it = folders.rbegin(); it != folders.rend(); ++it)
                    if (it->size() > 3)
                        m_files.removeDirectory(*it);
                if (full.size() <= 3) {
                    line(io.err, kDenied);
                    return 5;
                }
            } else {
                if (!m_files.list(full).empty()) {
                    line(io.err, "The directory is not empty.");
                    return 145;
                }
                if (full.size() <= 3) {
                    line(io.err, kDenied);
                    return 5;
                }
                m_files.removeDirectory(full);
            }
        } catch (const std::exception&) {
            line(io.err, kDenied);
            result = 5;
        }
        if (full.size() <= m_cwd.size() && equalsIgnoreCase(m_cwd.substr(0, full.size()), full) &&
            (m_cwd.size() == full.size() || m_cwd[full.size()] == '\\') && !m_files.directoryExists(m_cwd))
            line(io.err, "The process cannot access the file because it is being used by another process.");
        return result;
    });
}

int Interpreter::cmdDel(const std::string& args, Io io) {
    const Words w = words(args);
    if (w.names.empty())
        return syntaxError(io);
    const bool quiet = w.has('q'), force = w.has('f'), recurse = w.has('s');
    const bool allAttributes = w.has('a');
    for (const std::string& name : w.names) {
        std::string full;
        try {
            full = fullPath(unquote(name));
        } catch (const VbError&) {
            line(io.err, kBadName);
            continue;
        }
        std::string folder = parentOf(full);
        std::string mask = nameOf(full);
        const bool wholeFolder = !hasWildcard(mask) && m_files.directoryExists(full);
        if (wholeFolder) {
            folder = full;
            mask = "*";
        }
        if (!m_files.directoryExists(folder)) {
            line(io.err, kNoPath);
            continue;
        }
        if (!quiet && (wholeFolder || mask == "*" || mask == "*.*") &&
            !confirm(io, join(folder, mask) + ", Are you sure (Y/N)? "))
            continue;
        std::vector<std::string> folders{folder};
        for (std::size_t k = 0; recurse && k < folders.size(); ++k)
            for (const DirEntry& e : m_files.list(folders[k]))
                if (e.isDirectory && !(e.attributes & fileattr::ReparsePoint))
                    folders.push_back(join(folders[k], e.name));
        bool found = false;
        for (const std::string& dir : folders) {
            for (const DirEntry& e : m_files.list(dir)) {
                if (e.isDirectory || !wildcardMatch(mask, e.name))
                    continue;
                if ((e.attributes & (fileattr::Hidden | fileattr::System)) && !allAttributes)
                    continue;
                found = true;
                const std::string path = join(dir, e.name);
                try {
                    if (e.attributes & fileattr::ReadOnly) {
                        if (!force) {
                            line(io.err, path);
                            line(io.err, kDenied);
                            continue;
                        }
                        m_files.setAttributes(path, e.attributes & ~fileattr::ReadOnly);
                    }
                    m_files.removeFile(path);
                    if (recurse && !quiet)
                        line(io.out, "Deleted file - " + path);
                } catch (const std::exception&) {
                    line(io.err, path);
                    line(io.err, kDenied);
                }
            }
        }
        if (!found)
            line(io.err, "Could Not Find " + (wholeFolder ? join(folder, "*") : full));
    }
    return 0;
}

// COPY source[+source...] [destination]: one file, a wildcard or a folder's files to a file,
// a folder or a mask; several sources (a+b, or a wildcard to one file) are joined, as text
// unless /B: each read up to its first Ctrl-Z, and one Ctrl-Z at the end.
int Interpreter::cmdCopy(const std::string& args, Io io) {
    Words w = words(args);
    // "a + b", "a+ b" and "a +b" are one list of sources.
    std::vector<std::string> groups;
    for (const std::string& name : w.names) {
        if (!groups.empty() && (groups.back().back() == '+' || name.front() == '+'))
            groups.back() += name;
        else
            groups.push_back(name);
    }
    if (groups.empty() || groups.size() > 2)
        return syntaxError(io);
    std::vector<std::string> sources;
    {
        std::string part;
        bool quoted = false;
        for (char c : groups[0] + "+") {
            if (c == '"')
                quoted = !quoted;
            if (c == '+' && !quoted) {
                if (!part.empty())
                    sources.push_back(unquote(part));
                part.clear();
            } else {
                part += c;
            }
        }
    }
    if (sources.empty())
        return syntaxError(io);
    // Inside a batch file COPY overwrites without asking, as Windows does; /-Y asks.
    const bool ask = w.switches.find("-y") != std::string::npos || (m_batches.empty() && !w.has('y'));
    auto failed = [&](const char* message) {
        line(io.err, message);
        line(io.out, "        0 file(s) copied.");
        return 1;
    };

    // The files each source names, with the name shown for it.
    struct Source {
        std::string path, shown;
        bool device = false; // NUL: no bytes
    };
    std::vector<Source> files;
    bool many = sources.size() > 1;
    for (const std::string& source : sources) {
        if (equalsIgnoreCase(source, "nul")) {
            files.push_back({"", source, true});
            continue;
        }
        const std::string sourceFull = fullPath(source);
        std::string sourceFolder = parentOf(sourceFull);
        std::string mask = nameOf(sourceFull);
        std::string shownPrefix = source.substr(0, source.find_last_of("\\:") + 1);
        bool wildcard = hasWildcard(mask);
        if (!wildcard && m_files.directoryExists(sourceFull)) {
            sourceFolder = sourceFull;
            mask = "*";
            wildcard = true;
            shownPrefix = source + (source.back() == '\\' ? "" : "\\");
        }
        many = many || wildcard;
        if (!m_files.directoryExists(sourceFolder))
            continue;
        for (const DirEntry& e : m_files.list(sourceFolder))
            if (!e.isDirectory && !(e.attributes & (fileattr::Hidden | fileattr::System)) &&
                (wildcard ? wildcardMatch(mask, e.name) : equalsIgnoreCase(mask, e.name)))
                files.push_back({join(sourceFolder, e.name), shownPrefix + e.name});
    }
    if (files.empty())
        return failed(kNoFile);

    const std::string dest = groups.size() > 1 ? unquote(groups[1]) : std::string();
    const std::string destFull = dest.empty() ? m_cwd : fullPath(dest);
    const bool destIsFolder = m_files.directoryExists(destFull);
    // A name ending in a backslash is a folder, which must exist.
    if (!destIsFolder && !dest.empty() && (dest.back() == '\\' || dest.back() == '/'))
        return failed(kNoPath);
    const bool destMask = !destIsFolder && hasWildcard(nameOf(destFull));
    if (!m_files.directoryExists(destIsFolder ? destFull : parentOf(destFull)))
        return failed(kNoPath);

    const bool joined = (sources.size() > 1 || many) && !destIsFolder && !destMask;
    if (joined) {
        const bool text = !w.has('b');
        std::string bytes;
        for (const Source& f : files) {
            if (many)
                line(io.out, f.shown);
            if (f.device)
                continue;
            if (equalsIgnoreCase(f.path, destFull) && f.path != files.front().path) {
                line(io.err, "The file cannot be copied onto itself.");
                continue;
            }
            std::string content = m_files.readFile(f.path);
            if (text)
                content.resize(std::min(content.size(), content.find('\x1A')));
            bytes += content;
        }
        if (text)
            bytes += '\x1A';
        if (ask && m_files.fileExists(destFull) && !equalsIgnoreCase(files.front().path, destFull) &&
            !confirm(io, "Overwrite " + destFull + "? (Yes/No/All): ")) {
            line(io.out, "        0 file(s) copied.");
            return 0;
        }
        try {
            if (m_files.fileExists(destFull) && (m_files.attributes(destFull) & fileattr::ReadOnly))
                throw VbError(vberr::PathFileAccessError);
            m_files.writeFileAtomic(destFull, bytes);
        } catch (const std::exception&) {
            return failed(kDenied);
        }
        line(io.out, "        1 file(s) copied.");
        return 0;
    }

    int copied = 0;
    for (const Source& f : files) {
        const std::string name = f.device ? nameOf(destFull) : nameOf(f.path);
        const std::string to = destIsFolder ? join(destFull, name)
                               : destMask   ? join(parentOf(destFull), applyMask(nameOf(destFull), name))
                                            : destFull;
        if (many)
            line(io.out, f.shown);
        if (!f.device && equalsIgnoreCase(f.path, to)) {
            line(io.err, "The file cannot be copied onto itself.");
            continue;
        }
        if (ask && m_files.fileExists(to) && !confirm(io, "Overwrite " + to + "? (Yes/No/All): "))
            continue;
        try {
            if (f.device) {
                if (m_files.fileExists(to) && (m_files.attributes(to) & fileattr::ReadOnly))
                    throw VbError(vberr::PathFileAccessError);
                m_files.writeFileAtomic(to, "");
            } else {
                m_files.copyFile(f.path, to);
            }
            ++copied;
        } catch (const VbError& e) {
            line(io.err, e.number() == vberr::PathNotFound ? kNoPath : kDenied);
        }
    }
    line(io.out, "        " + std::to_string(copied) + " file(s) copied.");
    return copied > 0 ? 0 : 1;
}

int Interpreter::cmdMove(const std::string& args, Io io) {
    const Words w = words(args);
    if (w.names.size() != 2)
        return syntaxError(io);
    const std::string sourceFull = fullPath(unquote(w.names[0]));
    const std::string destFull = fullPath(unquote(w.names[1]));
    std::vector<DirEntry> sources = matching(sourceFull);
    if (sources.empty()) {
        line(io.err, kNoFile);
        return 1;
    }
    const bool destIsFolder = m_files.directoryExists(destFull);
    const bool many = hasWildcard(nameOf(sourceFull));
    int moved = 0, folders = 0;
    for (const DirEntry& e : sources) {
        if (many && (e.attributes & (fileattr::Hidden | fileattr::System)))
            continue;
        const std::string from = join(parentOf(sourceFull), e.name);
        std::string to = destIsFolder ? join(destFull, e.name) : destFull;
        if (!destIsFolder && hasWildcard(nameOf(destFull)))
            to = join(parentOf(destFull), applyMask(nameOf(destFull), e.name));
        if (many)
            line(io.out, from);
        try {
            if (!equalsIgnoreCase(from, to) && m_files.fileExists(to) && !e.isDirectory) {
                if (m_batches.empty() && !w.has('y') && !confirm(io, "Overwrite " + to + "? (Yes/No/All): "))
                    continue;
                m_files.removeFile(to);
            }
            m_files.rename(from, to);
            ++(e.isDirectory ? folders : moved);
        } catch (const VbError& err) {
            line(io.err, err.number() == vberr::PathNotFound ? kNoPath : kDenied);
        }
    }
    if (folders > 0 && moved == 0)
        line(io.out, "        " + std::to_string(folders) + " dir(s) moved.");
    else
        line(io.out, "        " + std::to_string(moved) + " file(s) moved.");
    return moved + folders > 0 ? 0 : 1;
}

int Interpreter::cmdRen(const std::string& args, Io io) {
    const Words w = words(args);
    if (w.names.size() != 2 || w.names[1].find_first_of("\\:") != std::string::npos)
        return syntaxError(io);
    const std::string sourceFull = fullPath(unquote(w.names[0]));
    const std::string newName = unquote(w.names[1]);
    std::vector<DirEntry> sources = matching(sourceFull);
    const bool many = hasWildcard(nameOf(sourceFull));
    int result = 0;
    if (sources.empty()) {
        line(io.err, kNoFile);
        return 1;
    }
    for (const DirEntry& e : sources) {
        if (many && (e.attributes & (fileattr::Hidden | fileattr::System)))
            continue;
        const std::string from = join(parentOf(sourceFull), e.name);
        const std::string to =
            join(parentOf(sourceFull), hasWildcard(newName) ? applyMask(newName, e.name) : newName);
        try {
            if (m_files.exists(to) && !equalsIgnoreCase(from, to))
                throw VbError(vberr::PathFileAccessError);
            m_files.rename(from, to);
        } catch (const std::exception&) {
            line(io.err, "A duplicate file name exists, or the file cannot be found.");
            result = 1;
        }
    }
    return result;
}

int Interpreter::cmdType(const std::string& args, Io io) {
    return eachName(args, io, [&](const Words& w, const std::string& name) {
        const std::string full = fullPath(unquote(name));
        std::vector<DirEntry> files;
        for (const DirEntry& e : matching(full))
            if (!e.isDirectory)
                files.push_back(e);
        if (files.empty()) {
            line(io.err, m_files.directoryExists(full) ? kDenied : kNoFile);
            return 1;
        }
        // Each file named, as it was written, when there may be more than one.
        const bool named = w.names.size() > 1 || hasWildcard(nameOf(full));
        const std::string written = unquote(name);
        const std::string shownPrefix = written.substr(0, written.find_last_of("\\:/") + 1);
        int result = 0;
        for (const DirEntry& e : files) {
            const std::string path = join(parentOf(full), e.name);
            if (named)
                write(io.err, "\r\n" + shownPrefix + e.name + "\r\n\r\n\r\n");
            try {
                write(io.out, m_files.readFile(path));
            } catch (const std::exception&) { // unreadable, or a link out of the machine
                line(io.err, kDenied);
                result = 1;
            }
        }
        return result;
    });
}

int Interpreter::cmdDir(const std::string& args, Io io) {
    const Words w = words(args);
    const std::string full = w.names.empty() ? m_cwd : fullPath(unquote(w.names[0]));
    std::string folder = full, mask = "*";
    if (!m_files.directoryExists(full)) {
        folder = parentOf(full);
        mask = nameOf(full);
    }
    if (!m_files.directoryExists(folder)) {
        line(io.err, "The system cannot find the path specified.");
        return 1;
    }
    // The bare listing (/B); the long form with dates is not kept by the machine's files.
    bool any = false;
    for (const DirEntry& e : m_files.list(folder)) {
        if (!wildcardMatch(mask, e.name))
            continue;
        if ((e.attributes & (fileattr::Hidden | fileattr::System)) && !w.has('a'))
            continue;
        line(io.out, e.name);
        any = true;
    }
    if (!any) {
        line(io.err, "File Not Found");
        return 1;
    }
    return 0;
}

} // namespace korva::cmd
