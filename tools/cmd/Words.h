#pragma once
// The characters that separate words on a command line, and the small word helpers every
// part of the interpreter shares.
#include <string>
#include <string_view>
#include <vector>

namespace korva::cmd {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Blanks, and the , ; = that Windows also reads as separators between arguments.
inline bool isDelimiter(char c) {
    return isBlank(c) || c == ',' || c == ';' || c == '=';
}

// The text without its double quotes, wherever they stand.
inline std::string unquote(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '"')
            out += c;
    return out;
}

// The text after its leading separators.
inline std::string leftTrimmed(std::string_view s) {
    std::size_t a = 0;
    while (a < s.size() && isDelimiter(s[a]))
        ++a;
    return std::string(s.substr(a));
}

// The text without blanks around it.
inline std::string trimmed(std::string_view s) {
    std::size_t a = 0, b = s.size();
    while (a < b && isBlank(s[a]))
        ++a;
    while (b > a && isBlank(s[b - 1]))
        --b;
    return std::string(s.substr(a, b - a));
}

// Arguments of a batch file as %1.. see them (and the items of a FOR set): split at blanks, commas,
// semicolons and equal signs outside quotes, quotes kept.
inline std::vector<std::string> splitArguments(std::string_view text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && isDelimiter(text[i]))
            ++i;
        if (i >= text.size())
            break;
        std::string arg;
        bool quoted = false;
        while (i < text.size() && (quoted || !isDelimiter(text[i]))) {
            if (text[i] == '"')
                quoted = !quoted;
            arg += text[i++];
        }
        out.push_back(arg);
    }
    return out;
}

} // namespace korva::cmd
