#include "tools/shared/msi/Condition.h"

#include "korva/platform/Text.h"

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <variant>

namespace korva::msi {

namespace {

struct Invalid {};

// A value in a comparison: a number, or a text (a property's value that is a number is one).
using Value = std::variant<std::int64_t, std::string>;

std::optional<std::int64_t> asNumber(const std::string& t) {
    if (t.empty() || t.size() > 11)
        return std::nullopt;
    std::size_t i = t[0] == '-' ? 1 : 0;
    if (i == t.size())
        return std::nullopt;
    for (std::size_t j = i; j < t.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(t[j])))
            return std::nullopt;
    return std::stoll(t);
}

class Parser {
public:
    Parser(const std::string& text, const SymbolValue& value) : m_text(text), m_value(value) {}

    bool parse() {
        const bool result = imp();
        skipBlanks();
        if (m_at != m_text.size())
            throw Invalid{};
        return result;
    }

private:
    void skipBlanks() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }

    static bool wordChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    }

    // The next word when it is the keyword (any case), which is then taken.
    bool keyword(const char* word) {
        skipBlanks();
        const std::string w = word;
        if (m_text.size() - m_at < w.size() || vbUCase(m_text.substr(m_at, w.size())) != w)
            return false;
        if (m_at + w.size() < m_text.size() && wordChar(m_text[m_at + w.size()]))
            return false;
        m_at += w.size();
        return true;
    }

    bool imp() {
        bool a = eqv();
        while (keyword("IMP")) {
            const bool b = eqv();
            a = !a || b;
        }
        return a;
    }
    bool eqv() {
        bool a = xorOp();
        while (keyword("EQV"))
            a = a == xorOp();
        return a;
    }
    bool xorOp() {
        bool a = orOp();
        while (keyword("XOR"))
            a = a != orOp();
        return a;
    }
    bool orOp() {
        bool a = andOp();
        while (keyword("OR")) {
            const bool b = andOp();
            a = a || b;
        }
        return a;
    }
    bool andOp() {
        bool a = notOp();
        while (keyword("AND")) {
            const bool b = notOp();
            a = a && b;
        }
        return a;
    }
    bool notOp() {
        if (keyword("NOT"))
            return !notOp();
        return comparison();
    }

    bool comparison() {
        skipBlanks();
        if (m_at < m_text.size() && m_text[m_at] == '(') {
            ++m_at;
            const bool inner = imp();
            skipBlanks();
            if (m_at >= m_text.size() || m_text[m_at] != ')')
                throw Invalid{};
            ++m_at;
            return inner;
        }
        const Value left = value();
        skipBlanks();
        bool fold = false;
        if (m_at < m_text.size() && m_text[m_at] == '~') {
            fold = true;
            ++m_at;
        }
        std::string op;
        for (const char* candidate : {"<>", "><", "<<", ">>", "<=", ">=", "=", "<", ">"}) {
            const std::string c = candidate;
            if (m_text.compare(m_at, c.size(), c) == 0) {
                op = c;
                break;
            }
        }
        if (op.empty()) {
            if (fold)
                throw Invalid{};
            if (const auto* n = std::get_if<std::int64_t>(&left))
                return *n != 0;
            return !std::get<std::string>(left).empty();
        }
        m_at += op.size();
        return compare(left, op, value(), fold);
    }

    static bool compare(const Value& a, const std::string& op, const Value& b, bool fold) {
        const auto* x = std::get_if<std::int64_t>(&a);
        const auto* y = std::get_if<std::int64_t>(&b);
        if (x && y) {
            if (op == "=")
                return *x == *y;
            if (op == "<>")
                return *x != *y;
            if (op == "<")
                return *x < *y;
            if (op == ">")
                return *x > *y;
            if (op == "<=")
                return *x <= *y;
            if (op == ">=")
                return *x >= *y;
            if (op == "><")
                return (*x & *y) != 0;
            if (op == "<<")
                return ((*x >> 16) & 0xFFFF) == *y;
            return (*x & 0xFFFF) == *y; // >>
        }
        if (x || y) // a number and a text are only ever different
            return op == "<>";
        std::string s = std::get<std::string>(a), t = std::get<std::string>(b);
        if (fold) {
            s = vbUCase(s);
            t = vbUCase(t);
        }
        if (op == "=")
            return s == t;
        if (op == "<>")
            return s != t;
        if (op == "<")
            return s < t;
        if (op == ">")
            return s > t;
        if (op == "<=")
            return s <= t;
        if (op == ">=")
            return s >= t;
        if (op == "><")
            return s.find(t) != std::string::npos;
        if (op == "<<")
            return s.rfind(t, 0) == 0;
        return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0; // >>
    }

    Value value() {
        skipBlanks();
        if (m_at >= m_text.size())
            throw Invalid{};
        const char c = m_text[m_at];
        if (c == '"') {
            const std::size_t close = m_text.find('"', m_at + 1);
            if (close == std::string::npos)
                throw Invalid{};
            std::string s = m_text.substr(m_at + 1, close - m_at - 1);
            m_at = close + 1;
            return s;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-') {
            std::size_t end = m_at + 1;
            while (end < m_text.size() && std::isdigit(static_cast<unsigned char>(m_text[end])))
                ++end;
            const auto n = asNumber(m_text.substr(m_at, end - m_at));
            if (!n)
                throw Invalid{};
            m_at = end;
            return *n;
        }
        std::size_t end = m_at;
        if (c == '%' || c == '$' || c == '?' || c == '&' || c == '!')
            ++end;
        const std::size_t nameStart = end;
        while (end < m_text.size() && wordChar(m_text[end]))
            ++end;
        if (end == nameStart)
            throw Invalid{};
        const std::string symbol = m_text.substr(m_at, end - m_at);
        m_at = end;
        for (const char* word : {"NOT", "AND", "OR", "XOR", "EQV", "IMP"})
            if (vbUCase(symbol) == word)
                throw Invalid{};
        const std::string v = m_value(symbol);
        if (auto n = asNumber(v))
            return *n;
        return v;
    }

    const std::string& m_text;
    const SymbolValue& m_value;
    std::size_t m_at = 0;
};

} // namespace

std::optional<bool> evaluateCondition(const std::string& condition, const SymbolValue& value) {
    bool blank = true;
    for (char c : condition)
        blank = blank && std::isspace(static_cast<unsigned char>(c));
    if (blank)
        return true;
    try {
        return Parser(condition, value).parse();
    } catch (const Invalid&) {
        return std::nullopt;
    }
}

} // namespace korva::msi
