// Percent expansion (the first phase of reading a line), argument and FOR variable
// modifiers (%~dp0), and the delayed expansion of !name! when a command runs.
#include "Interpreter.h"
#include "Words.h"

#include "korva/platform/Text.h"

#include <cctype>
#include <cstdlib>
#include <random>

namespace korva::cmd {

namespace {

bool isModifier(char c) {
    switch (std::tolower(static_cast<unsigned char>(c))) {
    case 'f':
    case 'd':
    case 'p':
    case 'n':
    case 'x':
    case 's':
    case 'a':
    case 't':
    case 'z':
        return true;
    default:
        return false;
    }
}

// Modifiers after %~ : letters, or $NAME: for a search of a variable's folders. Returns the
// length taken; the character after them is the variable.
std::size_t modifierLength(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && isModifier(s[n]))
        ++n;
    if (n < s.size() && s[n] == '$') {
        const std::size_t colon = s.find(':', n);
        if (colon != std::string_view::npos)
            return colon + 1;
    }
    return n;
}

} // namespace

bool NameLess::operator()(std::string_view a, std::string_view b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::toupper(static_cast<unsigned char>(a[i]));
        const int y = std::toupper(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

std::optional<std::string> Interpreter::variable(std::string_view name) const {
    if (auto it = m_env.find(std::string(name)); it != m_env.end())
        return it->second;
    // Dynamic variables, unless a variable of that name was set.
    if (equalsIgnoreCase(name, "ERRORLEVEL"))
        return std::to_string(m_errorLevel);
    if (equalsIgnoreCase(name, "CD"))
        return m_cwd;
    if (equalsIgnoreCase(name, "CMDEXTVERSION"))
        return std::string("2");
    if (equalsIgnoreCase(name, "RANDOM")) {
        static thread_local std::minstd_rand random{std::random_device{}()};
        return std::to_string(random() % 32768);
    }
    if (equalsIgnoreCase(name, "DATE") || equalsIgnoreCase(name, "TIME")) {
        const DateTime t = m_machine.clock().now();
        char buf[32];
        if (equalsIgnoreCase(name, "DATE"))
            std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.month, t.day, t.year);
        else
            std::snprintf(buf, sizeof buf, "%2d:%02d:%02d.00", t.hour, t.minute, t.second);
        return std::string(buf);
    }
    return std::nullopt;
}

// :~start,length and :old=new after a variable's name.
std::string Interpreter::variableOperation(const std::string& value, std::string_view op) const {
    if (!op.empty() && op[0] == '~') {
        op.remove_prefix(1);
        const std::size_t comma = op.find(',');
        const long size = static_cast<long>(value.size());
        long start = std::strtol(std::string(op.substr(0, comma)).c_str(), nullptr, 10);
        if (start < 0)
            start = std::max(0L, size + start);
        start = std::min(start, size);
        long length = size - start;
        if (comma != std::string_view::npos) {
            length = std::strtol(std::string(op.substr(comma + 1)).c_str(), nullptr, 10);
            if (length < 0)
                length = std::max(0L, size - start + length);
            length = std::min(length, size - start);
        }
        return value.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
    }
    const std::size_t eq = op.find('=');
    if (eq == std::string_view::npos || eq == 0)
        return value;
    std::string from(op.substr(0, eq));
    const std::string to(op.substr(eq + 1));
    const bool prefix = from[0] == '*'; // *old=new replaces up to and including the first old
    if (prefix)
        from.erase(0, 1);
    if (from.empty())
        return value;
    const std::string upper = vbUCase(value), key = vbUCase(from);
    if (prefix) {
        const std::size_t at = upper.find(key);
        return at == std::string::npos ? value : to + value.substr(at + from.size());
    }
    std::string out;
    std::size_t pos = 0;
    for (std::size_t at; (at = upper.find(key, pos)) != std::string::npos; pos = at + from.size())
        out += value.substr(pos, at - pos) + to;
    return out + value.substr(pos);
}

std::string Interpreter::argument(std::size_t n) const {
    const Batch& b = m_batches.back();
    const std::size_t i = b.shift + n;
    return i < b.args.size() ? b.args[i] : std::string();
}

std::string Interpreter::expandPercent(const std::string& line) const {
    const bool batch = !m_batches.empty();
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        if (out.size() > kMaxLine)
            return out; // too long to be read: the caller refuses it
        const char c = line[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        const char next = i + 1 < line.size() ? line[i + 1] : '\0';
        if (batch) {
            if (next == '%') {
                out += '%';
                i += 2;
                continue;
            }
            if (std::isdigit(static_cast<unsigned char>(next))) {
                out += argument(static_cast<std::size_t>(next - '0'));
                i += 2;
                continue;
            }
            if (next == '*') {
                out += m_batches.back().allArgs;
                i += 2;
                continue;
            }
            if (next == '~') {
                const std::string_view rest = std::string_view(line).substr(i + 2);
                const std::size_t n = modifierLength(rest);
                if (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) {
                    // %~f0 names the running file itself, however it was started.
                    const std::size_t k = static_cast<std::size_t>(rest[n] - '0');
                    out += withModifiers(rest.substr(0, n),
                                         k == 0 && n > 0 ? m_batches.back().path : argument(k));
                    i += 3 + n;
                    continue;
                }
            }
        }
        const std::size_t close = line.find('%', i + 1);
        if (close == std::string::npos) {
            if (!batch)
                out += '%';
            ++i;
            continue;
        }
        const std::string_view name = std::string_view(line).substr(i + 1, close - i - 1);
        const std::size_t colon = name.find(':');
        const std::optional<std::string> value = variable(name.substr(0, colon));
        if (value) {
            out +=
                colon == std::string_view::npos ? *value : variableOperation(*value, name.substr(colon + 1));
            i = close + 1;
        } else if (batch) {
            i = close + 1; // an undefined variable reads as nothing in a batch file
        } else {
            out += line.substr(i, close - i); // at the prompt it stays; its closing % may open another
            i = close;
        }
    }
    return out;
}

std::string Interpreter::expandDelayed(const std::string& text) const {
    if (!m_delayed || text.find('!') == std::string::npos)
        return text;
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '^' && i + 1 < text.size()) {
            out += text[i + 1];
            i += 2;
        } else if (c == '!') {
            const std::size_t close = text.find('!', i + 1);
            if (close == std::string::npos) {
                ++i;
                continue;
            }
            const std::string_view name = std::string_view(text).substr(i + 1, close - i - 1);
            const std::size_t colon = name.find(':');
            if (auto value = variable(name.substr(0, colon)))
                out += colon == std::string_view::npos ? *value
                                                       : variableOperation(*value, name.substr(colon + 1));
            i = close + 1;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::string Interpreter::substituteFor(const std::string& text, char var, const std::string& value) const {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        if (text[i + 1] == var) {
            out += value;
            ++i;
            continue;
        }
        if (text[i + 1] == '~') {
            const std::string_view rest = std::string_view(text).substr(i + 2);
            std::size_t n = modifierLength(rest);
            if (n < rest.size() && rest[n] == var) {
                out += withModifiers(rest.substr(0, n), value);
                i += 2 + n;
                continue;
            }
            // The variable's letter may itself be a modifier letter (%~nxf with %f).
            if (n > 0 && rest[n - 1] == var) {
                out += withModifiers(rest.substr(0, n - 1), value);
                i += 1 + n;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string Interpreter::withModifiers(std::string_view modifiers, const std::string& value) const {
    std::string plain = unquote(value);
    if (modifiers.empty() || plain.empty())
        return plain;
    std::string mods = vbLCase(modifiers);
    if (const std::size_t dollar = mods.find('$'); dollar != std::string::npos) {
        // %~$PATH:1 -> the first folder of the variable holding the file, as a full path.
        const std::string var(modifiers.substr(dollar + 1, modifiers.size() - dollar - 2));
        mods.erase(dollar);
        std::string found;
        if (auto dirs = variable(var)) {
            std::size_t pos = 0;
            while (pos <= dirs->size() && found.empty()) {
                const std::size_t semi = std::min(dirs->find(';', pos), dirs->size());
                std::string dir = unquote(dirs->substr(pos, semi - pos));
                if (!dir.empty()) {
                    const std::string candidate = fullPath(dir + "\\" + plain);
                    if (m_files.exists(candidate))
                        found = candidate;
                }
                pos = semi + 1;
            }
        }
        if (found.empty())
            return {};
        plain = found;
        if (mods.empty())
            return plain;
    }
    std::string full;
    try {
        full = fullPath(plain);
    } catch (const std::exception&) {
        return plain;
    }
    // The real case of the names that exist; a name the machine cannot hold (x<y) stays as
    // written, as Windows composes the path without looking.
    std::optional<DirEntry> entry;
    try {
        if (auto host = m_files.existingHostPath(full)) {
            if (auto win = m_files.windowsPath(*host))
                full = *win;
            if (mods.find_first_of("azt") != std::string::npos)
                for (const DirEntry& e : m_files.list(parentOf(full)))
                    if (equalsIgnoreCase(e.name, nameOf(full)))
                        entry = e;
        }
    } catch (const std::exception&) {
    }
    // The machine has no short names: s alone is the whole long path, as f.
    const bool all =
        mods.find('f') != std::string::npos || mods.find_first_of("dpnxazt") == std::string::npos;
    const bool d = all || mods.find('d') != std::string::npos;
    const bool p = all || mods.find('p') != std::string::npos;
    const bool n = all || mods.find('n') != std::string::npos;
    const bool x = all || mods.find('x') != std::string::npos;
    std::string out;
    if (mods.find('a') != std::string::npos || mods.find('z') != std::string::npos ||
        mods.find('t') != std::string::npos) {
        if (entry && mods.find('a') != std::string::npos) {
            std::string a = "---------";
            if (entry->isDirectory)
                a[0] = 'd';
            if (entry->attributes & fileattr::ReadOnly)
                a[1] = 'r';
            if (!entry->isDirectory)
                a[2] = 'a';
            if (entry->attributes & fileattr::Hidden)
                a[3] = 'h';
            if (entry->attributes & fileattr::System)
                a[4] = 's';
            out += a;
        }
        if (entry && mods.find('z') != std::string::npos)
            out +=
                (out.empty() ? "" : " ") + (entry->isDirectory ? std::string() : std::to_string(entry->size));
        if (!d && !p && !n && !x)
            return out;
        if (!out.empty())
            out += ' ';
    }
    const std::string name = nameOf(full);
    const std::string folder = parentOf(full);
    const std::size_t dot = name.find_last_of('.');
    if (d)
        out += full.substr(0, 2);
    if (p) {
        std::string path = folder.substr(2);
        if (path.empty() || path.back() != '\\')
            path += '\\';
        out += path;
    }
    if (n)
        out += dot == std::string::npos ? name : name.substr(0, dot);
    if (x && dot != std::string::npos)
        out += name.substr(dot);
    return out;
}

} // namespace korva::cmd
