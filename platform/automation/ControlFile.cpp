#include "korva/platform/Automation.h"
#include "korva/platform/Text.h"

#include <charconv>

namespace korva {

namespace {

struct Token {
    std::string text;
    bool quoted = false;
};

[[noreturn]] void bad(int number, const std::string& why) {
    throw ControlFileError("control file line " + std::to_string(number) + ": " + why);
}

// Words split by blanks; "..." with \" and \\ escaped (any other backslash stays, so a
// Windows path may be written as it is).
std::vector<Token> tokenize(std::string_view line, int number) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char q = line[i++];
                if (q == '"') {
                    closed = true;
                    break;
                }
                if (q == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\'))
                    q = line[i++];
                t.text += q;
            }
            if (!closed)
                bad(number, "unterminated string");
            if (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                bad(number, "blank expected after a string");
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                if (line[i] == '"')
                    bad(number, "string inside a word");
                t.text += line[i++];
            }
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

int number(const Token& t, int line, int least) {
    int n = 0;
    auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), n);
    if (t.quoted || ec != std::errc() || end != t.text.data() + t.text.size() || n < least)
        bad(line, "number expected, found '" + t.text + "'");
    return n;
}

// [Form.]control[(index)]
void parseTarget(const Token& t, ControlLine& l) {
    std::string s = t.text;
    if (t.quoted || s.empty())
        bad(l.number, "control name expected");
    if (s.back() == ')') {
        auto open = s.find('(');
        if (open == std::string::npos)
            bad(l.number, "bad control name '" + s + "'");
        Token index{s.substr(open + 1, s.size() - open - 2), false};
        l.index = number(index, l.number, 0);
        s.erase(open);
    }
    auto dot = s.find('.');
    if (dot != std::string::npos) {
        l.form = s.substr(0, dot);
        s.erase(0, dot + 1);
    }
    if (s.empty() || l.form.find_first_of("()") != std::string::npos ||
        s.find_first_of(".()") != std::string::npos || (dot != std::string::npos && l.form.empty()))
        bad(l.number, "bad control name '" + t.text + "'");
    l.control = s;
}

} // namespace

std::optional<ControlLine> parseControlLine(std::string_view text, int lineNumber) {
    std::vector<Token> t = tokenize(text, lineNumber);
    if (t.empty() || (!t[0].quoted && startsWith(t[0].text, "#")))
        return std::nullopt;
    ControlLine l;
    l.number = lineNumber;
    l.source = std::string(text);
    while (!l.source.empty() && (l.source.back() == '\r' || l.source.back() == ' '))
        l.source.pop_back();
    const std::string verb = vbLCase(t[0].text);
    using V = ControlLine::Verb;
    struct Shape {
        const char* name;
        V verb;
        std::size_t least, most; // words after the verb
    };
    static const Shape shapes[] = {
        {"answer", V::Answer, 2, 2}, {"click", V::Click, 1, 3}, {"type", V::Type, 2, 2},
        {"leave", V::Leave, 1, 1},   {"tab", V::Tab, 1, 1},     {"key", V::Key, 0, 1},
        {"tick", V::Tick, 1, 2},     {"close", V::Close, 0, 1}, {"dump", V::Dump, 1, 1},
        {"wait", V::Wait, 0, 0},
    };
    const Shape* shape = nullptr;
    for (auto& s : shapes)
        if (verb == s.name && !t[0].quoted)
            shape = &s;
    if (!shape)
        bad(lineNumber, "unknown command '" + t[0].text + "'");
    std::size_t args = t.size() - 1;
    if (args < shape->least || args > shape->most)
        bad(lineNumber, "wrong number of words for " + std::string(shape->name));
    l.verb = shape->verb;
    switch (l.verb) {
    case V::Answer: {
        auto b = t[1].quoted ? std::nullopt : resultNamed(t[1].text);
        if (!b)
            bad(lineNumber, "unknown button '" + t[1].text + "'");
        if (!t[2].quoted)
            bad(lineNumber, "quoted text expected");
        l.button = *b;
        l.text = t[2].text;
        break;
    }
    case V::Type:
        parseTarget(t[1], l);
        if (!t[2].quoted)
            bad(lineNumber, "quoted text expected");
        l.text = t[2].text;
        break;
    case V::Click:
        parseTarget(t[1], l);
        if (args == 2 || (args == 3 && (t[2].quoted || t[3].quoted || vbLCase(t[2].text) != "if" ||
                                        vbLCase(t[3].text) != "enabled")))
            bad(lineNumber, "'if enabled' expected after the control");
        l.ifEnabled = args == 3;
        break;
    case V::Leave:
    case V::Dump:
        parseTarget(t[1], l);
        break;
    case V::Tick:
        parseTarget(t[1], l);
        l.count = args == 2 ? number(t[2], lineNumber, 1) : 1;
        break;
    case V::Tab:
        l.count = number(t[1], lineNumber, 0);
        break;
    case V::Key:
        l.count = args == 1 ? number(t[1], lineNumber, 0) : 13;
        break;
    case V::Wait:
        break;
    case V::Close:
        if (args == 1) {
            if (t[1].quoted || t[1].text.find_first_of(".()") != std::string::npos)
                bad(lineNumber, "form name expected");
            l.form = t[1].text;
        }
        break;
    }
    return l;
}

std::vector<ControlLine> parseControlFile(std::string_view text) {
    std::vector<ControlLine> lines;
    int number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        ++number;
        if (auto l = parseControlLine(text.substr(pos, end - pos), number))
            lines.push_back(std::move(*l));
        pos = end + 1;
    }
    return lines;
}

} // namespace korva
