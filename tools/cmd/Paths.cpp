// Windows paths as the interpreter sees them: the current folder of each drive, full paths
// from relative ones, and wildcards matched as Windows matches them.
#include "Interpreter.h"

#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include "korva/platform/Handles.h"

#include <cctype>

namespace korva::cmd {

void Interpreter::write(int fd, std::string_view text) {
    writeHandle(fd, text);
}

void Interpreter::line(int fd, std::string_view text) {
    std::string s(text);
    s += "\r\n";
    write(fd, s);
}

int Interpreter::syntaxError(Io io) {
    line(io.err, "The syntax of the command is incorrect.");
    return 1;
}

bool Interpreter::hasWildcard(std::string_view s) {
    return s.find_first_of("*?") != std::string_view::npos;
}

namespace {

bool globMatch(std::string_view p, std::string_view s) {
    std::size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
    auto same = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    while (si < s.size()) {
        if (pi < p.size() && (p[pi] == '?' || same(p[pi], s[si]))) {
            ++pi;
            ++si;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = si;
        } else if (star != std::string_view::npos) {
            pi = star + 1;
            si = ++mark;
        } else {
            return false;
        }
    }
    while (pi < p.size() && (p[pi] == '*' || p[pi] == '?'))
        ++pi;
    return pi == p.size();
}

} // namespace

bool Interpreter::wildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*" || pattern == "*")
        return true;
    if (globMatch(pattern, name))
        return true;
    // A name without an extension matches a pattern ending in .* or in a lone dot.
    if (name.find('.') == std::string_view::npos) {
        if (endsWith(pattern, ".*"))
            return globMatch(pattern.substr(0, pattern.size() - 2), name);
        if (endsWith(pattern, "."))
            return globMatch(pattern.substr(0, pattern.size() - 1), name);
    }
    return false;
}

std::string Interpreter::parentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) + "\\" : std::string();
    if (slash <= 2)
        return path.substr(0, 3);
    return path.substr(0, slash);
}

std::string Interpreter::nameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
    return path.substr(slash + 1);
}

std::string Interpreter::driveDir(char letter) const {
    letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    if (!m_cwd.empty() && m_cwd[0] == letter)
        return m_cwd;
    if (auto it = m_driveDirs.find(letter); it != m_driveDirs.end())
        return it->second;
    return std::string(1, letter) + ":\\";
}

std::string Interpreter::fullPath(std::string_view path) const {
    // The host would cut such a name short at the NUL: a folder walk would see the same
    // folder again and again.
    if (path.find('\0') != std::string_view::npos)
        throw VbError(vberr::BadFileName);
    std::string p;
    for (char c : path)
        if (c != '"')
            p += c == '/' ? '\\' : c;
    std::string base;
    std::string_view rest;
    if (p.size() >= 2 && p[1] == ':' && std::isalpha(static_cast<unsigned char>(p[0]))) {
        const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
        rest = std::string_view(p).substr(2);
        base = rest.empty() || rest[0] != '\\' ? driveDir(letter) : std::string(1, letter) + ":";
    } else if (!p.empty() && p[0] == '\\') {
        base = m_cwd.substr(0, 2);
        rest = p;
    } else {
        base = m_cwd;
        rest = p;
    }
    std::vector<std::string> parts;
    auto add = [&](std::string_view s) {
        std::size_t pos = 0;
        while (pos <= s.size()) {
            const std::size_t slash = std::min(s.find('\\', pos), s.size());
            std::string part(s.substr(pos, slash - pos));
            pos = slash + 1;
            if (part.empty() || part == ".")
                continue;
            if (part == "..") {
                if (!parts.empty())
                    parts.pop_back();
                continue;
            }
            // Windows drops trailing dots and blanks of a name.
            while (!part.empty() && (part.back() == '.' || part.back() == ' '))
                part.pop_back();
            if (!part.empty())
                parts.push_back(part);
        }
    };
    add(std::string_view(base).substr(2));
    add(rest);
    std::string out = base.substr(0, 2);
    for (const std::string& part : parts)
        out += "\\" + part;
    if (parts.empty())
        out += '\\';
    return out;
}

std::vector<DirEntry> Interpreter::matching(const std::string& pattern) const {
    const std::string folder = parentOf(pattern);
    const std::string name = nameOf(pattern);
    std::vector<DirEntry> out;
    if (!hasWildcard(name)) {
        if (auto host = m_files.existingHostPath(pattern)) {
            const std::string real = m_files.windowsPath(*host).value_or(pattern);
            DirEntry e;
            e.name = nameOf(real);
            e.attributes = m_files.attributes(pattern);
            e.isDirectory = (e.attributes & fileattr::Directory) != 0;
            e.attributes &= ~fileattr::Directory;
            out.push_back(e);
        }
        return out;
    }
    if (!m_files.directoryExists(folder))
        return out;
    for (DirEntry& e : m_files.list(folder))
        if (wildcardMatch(name, e.name))
            out.push_back(std::move(e));
    return out;
}

} // namespace korva::cmd
