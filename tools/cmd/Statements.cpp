// IF and FOR. FOR runs its command once per value, with the variable (and its %~ forms)
// substituted into the parsed command, so a value holding & or > stays one argument.
#include "Interpreter.h"
#include "Words.h"

#include "korva/platform/Text.h"

#include "korva/platform/Handles.h"
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>

namespace korva::cmd {

namespace {

// Decimal, 0x hex or leading-zero octal, as IF compares numbers.
std::optional<long long> number(const std::string& s) {
    if (s.empty())
        return std::nullopt;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 0);
    if (*end != '\0')
        return std::nullopt;
    return v;
}

} // namespace

int Interpreter::executeIf(const Node& node, Io io) {
    bool result = false;
    if (node.op == "exist") {
        std::string path = unquote(node.left);
        try {
            const bool folderOnly = !path.empty() && (path.back() == '\\' || path.back() == '/');
            const std::string full = fullPath(path);
            if (equalsIgnoreCase(nameOf(full), "nul"))
                result = m_files.directoryExists(parentOf(full));
            else if (folderOnly)
                result = m_files.directoryExists(full);
            else
                result = !matching(full).empty();
        } catch (const std::exception&) {
            result = false;
        }
    } else if (node.op == "defined") {
        result = variable(node.left).has_value();
    } else if (node.op == "errorlevel" || node.op == "cmdextversion") {
        const auto n = number(node.left);
        if (!n) {
            line(io.err, "The syntax of the command is incorrect.");
            m_errorLevel = 255;
            return 255;
        }
        result = (node.op == "errorlevel" ? m_errorLevel : 2) >= *n;
    } else if (node.op == "==") {
        result = node.ignoreCase ? equalsIgnoreCase(node.left, node.right) : node.left == node.right;
    } else {
        int cmp;
        const auto a = number(node.left), b = number(node.right);
        if (a && b)
            cmp = *a < *b ? -1 : *a > *b ? 1 : 0;
        else {
            const std::string x = node.ignoreCase ? vbUCase(node.left) : node.left;
            const std::string y = node.ignoreCase ? vbUCase(node.right) : node.right;
            cmp = x.compare(y) < 0 ? -1 : x.compare(y) > 0 ? 1 : 0;
        }
        const std::string& op = node.op;
        result = op == "EQU"   ? cmp == 0
                 : op == "NEQ" ? cmp != 0
                 : op == "LSS" ? cmp < 0
                 : op == "LEQ" ? cmp <= 0
                 : op == "GTR" ? cmp > 0
                               : cmp >= 0;
    }
    if (node.negate)
        result = !result;
    if (result)
        return execute(*node.children[0], io);
    if (node.children.size() > 1)
        return execute(*node.children[1], io);
    return 0;
}

int Interpreter::executeFor(const Node& node, Io io) {
    const Node& body = *node.children[0];
    int result = 0;
    auto run = [&](const std::vector<std::string>& values) {
        NodePtr copy = body.clone([&](const std::string& s) {
            std::string out = s;
            for (std::size_t k = 0; k < values.size(); ++k)
                out = substituteFor(out, static_cast<char>(node.variable + static_cast<int>(k)), values[k]);
            return out;
        });
        result = execute(*copy, io);
        return m_flow == Flow::Next;
    };
    const std::vector<std::string> items = splitArguments(node.set);

    if (node.forSwitch == 'l') {
        // 32-bit numbers, as Windows has them; counted in 64 bits, the loop cannot overflow.
        long long v[3] = {0, 0, 0};
        for (std::size_t k = 0; k < 3 && k < items.size(); ++k)
            v[k] = std::clamp<long long>(number(items[k]).value_or(0), INT32_MIN, INT32_MAX);
        if (v[1] == 0) // a zero step would never end
            return result;
        for (long long i = v[0]; v[1] > 0 ? i <= v[2] : i >= v[2]; i += v[1])
            if (!run({std::to_string(i)}))
                break;
        return result;
    }

    if (node.forSwitch == 'f') {
        const ForFOptions o = parseForOptions(node.forOptions);
        std::string text;
        const std::string set = [&] {
            std::size_t a = 0, b = node.set.size();
            while (a < b && isDelimiter(node.set[a]))
                ++a;
            while (b > a && isDelimiter(node.set[b - 1]))
                --b;
            return node.set.substr(a, b - a);
        }();
        const char command = o.usebackq ? '`' : '\'';
        const char literal = o.usebackq ? '\'' : '"';
        if (set.size() >= 2 && set.front() == literal && set.back() == literal) {
            text = set.substr(1, set.size() - 2);
        } else if (set.size() >= 2 && set.front() == command && set.back() == command) {
            // The command's output, run as by a pipe: its changes to the environment are lost.
            const Handle fd = openScratchHandle();
            if (fd < 0)
                return 1;
            const Environment env = m_env;
            const std::string cwd = m_cwd;
            Io sub = io;
            sub.out = fd;
            runParsed(set.substr(1, set.size() - 2), nullptr, sub, false);
            m_env = env;
            m_cwd = cwd;
            m_flow = Flow::Next;
            rewindHandle(fd);
            text = readHandleAll(fd);
            closeHandle(fd);
        } else {
            for (const std::string& item : splitArguments(set)) {
                const std::string path = fullPath(unquote(item));
                if (!m_files.fileExists(path)) {
                    line(io.err, "The system cannot find the file " + unquote(item) + ".");
                    m_errorLevel = 1;
                    return 1;
                }
                text += m_files.readFile(path);
                if (!text.empty() && text.back() != '\n')
                    text += '\n';
            }
        }
        int skip = o.skip;
        for (const std::string& lineText : splitLines(text)) {
            if (skip > 0) {
                --skip;
                continue;
            }
            if (lineText.empty())
                continue;
            // Tokens: runs between delimiters; the eol character ends a line that starts with it.
            std::vector<std::pair<std::size_t, std::size_t>> spans;
            std::size_t i = 0;
            while (i < lineText.size()) {
                while (i < lineText.size() && o.delims.find(lineText[i]) != std::string::npos)
                    ++i;
                if (i >= lineText.size())
                    break;
                const std::size_t a = i;
                while (i < lineText.size() && o.delims.find(lineText[i]) == std::string::npos)
                    ++i;
                spans.emplace_back(a, i);
            }
            if (spans.empty() || (o.eol && lineText[spans[0].first] == o.eol))
                continue;
            std::vector<std::string> values;
            int last = 0;
            for (int t : o.tokens) {
                values.push_back(t <= static_cast<int>(spans.size())
                                     ? lineText.substr(spans[static_cast<std::size_t>(t - 1)].first,
                                                       spans[static_cast<std::size_t>(t - 1)].second -
                                                           spans[static_cast<std::size_t>(t - 1)].first)
                                     : std::string());
                last = std::max(last, t);
            }
            if (o.rest)
                values.push_back(last < static_cast<int>(spans.size())
                                     ? lineText.substr(spans[static_cast<std::size_t>(last)].first)
                                     : std::string());
            if (!run(values))
                break;
        }
        return result;
    }

    std::vector<std::string> folders{""};
    if (node.forSwitch == 'r') {
        // The root and every folder below it, in listing order.
        const std::string root = fullPath(unquote(node.forOptions.empty() ? "." : node.forOptions));
        folders.clear();
        std::vector<std::string> pending{root};
        while (!pending.empty()) {
            const std::string dir = pending.back();
            pending.pop_back();
            folders.push_back(dir);
            if (!m_files.directoryExists(dir))
                continue;
            const auto entries = m_files.list(dir);
            for (auto it = entries.rbegin(); it != entries.rend(); ++it)
                if (it->isDirectory && !(it->attributes & fileattr::Hidden))
                    pending.push_back(dir + (dir.back() == '\\' ? "" : "\\") + it->name);
        }
    }
    for (const std::string& folder : folders) {
        for (const std::string& item : items) {
            const std::string plain = unquote(item);
            const std::string written =
                folder.empty() ? plain : folder + (folder.back() == '\\' ? "" : "\\") + plain;
            if (!hasWildcard(plain)) {
                if (node.forSwitch == 'r' && plain == ".") {
                    if (!run({folder}))
                        return result;
                    continue;
                }
                if (!run({folder.empty() ? item : written}))
                    return result;
                continue;
            }
            const std::string prefix = written.substr(0, written.find_last_of("\\:/") + 1);
            for (const DirEntry& e : matching(fullPath(written))) {
                if ((node.forSwitch == 'd') != e.isDirectory)
                    continue;
                if (e.attributes & (fileattr::Hidden | fileattr::System))
                    continue;
                if (!run({prefix + e.name}))
                    return result;
            }
        }
    }
    return result;
}

} // namespace korva::cmd
