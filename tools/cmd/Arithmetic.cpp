// SET /A: 32-bit integer expressions with Windows' operators and precedence, variables by
// name (an undefined or non-numeric one is 0), assignments (= += -= ...), and commas.
#include "Interpreter.h"

#include "korva/platform/Text.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string_view>

namespace korva::cmd {

namespace {

struct ArithmeticError {
    const char* message;
};

class Expression {
public:
    Expression(std::string text, Environment& env) : m_s(std::move(text)), m_env(env) {}

    std::int32_t run() {
        std::int32_t v = assignment();
        skip();
        while (peek() == ',') {
            ++m_i;
            v = assignment();
            skip();
        }
        if (m_i < m_s.size())
            throw ArithmeticError{peek() == ')' ? "Unbalanced parenthesis." : "Missing operator."};
        return v;
    }

private:
    char peek() const { return m_i < m_s.size() ? m_s[m_i] : '\0'; }
    void skip() {
        while (m_i < m_s.size() && (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '"'))
            ++m_i;
    }
    static bool isNameChar(char c) {
        return c != '\0' && !std::isspace(static_cast<unsigned char>(c)) &&
               std::string_view("+-*/%()!~&|^<>=,\"").find(c) == std::string_view::npos;
    }
    bool take(std::string_view op) {
        skip();
        if (m_s.compare(m_i, op.size(), op) == 0) {
            m_i += op.size();
            return true;
        }
        return false;
    }

    std::int32_t valueOf(const std::string& name) const {
        auto it = m_env.find(name);
        if (it == m_env.end())
            return 0;
        return static_cast<std::int32_t>(std::strtol(it->second.c_str(), nullptr, 0));
    }

    std::int32_t assignment() {
        skip();
        const std::size_t save = m_i;
        std::string name;
        while (isNameChar(peek()) && !(name.empty() && std::isdigit(static_cast<unsigned char>(peek()))))
            name += m_s[m_i++];
        if (!name.empty()) {
            skip();
            static const char* const ops[] = {
                "<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "="};
            for (const char* op : ops) {
                const std::string_view o(op);
                if (m_s.compare(m_i, o.size(), o) == 0 && !(o == "=" && m_s.compare(m_i, 2, "==") == 0)) {
                    m_i += o.size();
                    const std::int32_t right = assignment();
                    const std::int32_t left = valueOf(name);
                    std::int32_t v = right;
                    if (o != "=")
                        v = apply(o.substr(0, o.size() - 1), left, right);
                    m_env[name] = std::to_string(v);
                    return v;
                }
            }
        }
        m_i = save;
        return binary();
    }

    static std::int32_t apply(std::string_view op, std::int32_t a, std::int32_t b) {
        const auto ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
        if (op == "+")
            return static_cast<std::int32_t>(ua + ub);
        if (op == "-")
            return static_cast<std::int32_t>(ua - ub);
        if (op == "*")
            return static_cast<std::int32_t>(ua * ub);
        if (op == "/" || op == "%") {
            if (b == 0)
                throw ArithmeticError{"Divide by zero error."};
            if (a == INT32_MIN && b == -1)
                return op == "/" ? a : 0;
            return op == "/" ? a / b : a % b;
        }
        if (op == "&")
            return a & b;
        if (op == "|")
            return a | b;
        if (op == "^")
            return a ^ b;
        if (op == "<<")
            return b >= 32 || b < 0 ? 0 : static_cast<std::int32_t>(ua << ub);
        if (op == ">>")
            return b >= 32 || b < 0 ? (a < 0 ? -1 : 0) : a >> b;
        return 0;
    }

    // The binary operators, lowest precedence first; each level is left-associative.
    static constexpr std::string_view kLevels[][3] = {{"|"},        {"^"},      {"&"},
                                                      {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"}};

    std::int32_t binary(std::size_t level = 0) {
        if (level == std::size(kLevels))
            return unary();
        std::int32_t v = binary(level + 1);
        for (;;) {
            std::string_view op;
            for (std::string_view o : kLevels[level])
                if (!o.empty() && take(o)) {
                    op = o;
                    break;
                }
            if (op.empty())
                return v;
            v = apply(op, v, binary(level + 1));
        }
    }
    std::int32_t unary() {
        if (take("!"))
            return unary() == 0 ? 1 : 0;
        if (take("~"))
            return ~unary();
        if (take("-"))
            return static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(unary()));
        if (take("+"))
            return unary();
        return primary();
    }
    std::int32_t primary() {
        skip();
        if (take("(")) {
            const std::int32_t v = assignmentList();
            if (!take(")"))
                throw ArithmeticError{"Unbalanced parenthesis."};
            return v;
        }
        const char c = peek();
        if (std::isdigit(static_cast<unsigned char>(c))) {
            const std::size_t start = m_i;
            while (std::isalnum(static_cast<unsigned char>(peek())))
                ++m_i;
            const std::string digits = m_s.substr(start, m_i - start);
            char* end = nullptr;
            const unsigned long long v = std::strtoull(digits.c_str(), &end, 0);
            if (*end != '\0')
                throw ArithmeticError{
                    "Invalid number.  Numeric constants are either decimal (17), hexadecimal "
                    "(0x11), or octal (021)."};
            if (v > 0xFFFFFFFFull)
                throw ArithmeticError{"Invalid number.  Numbers are limited to 32-bits of precision."};
            return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
        }
        if (isNameChar(c)) {
            std::string name;
            while (isNameChar(peek()))
                name += m_s[m_i++];
            return valueOf(name);
        }
        throw ArithmeticError{"Missing operand."};
    }
    std::int32_t assignmentList() {
        std::int32_t v = assignment();
        while (take(","))
            v = assignment();
        return v;
    }

    std::string m_s;
    std::size_t m_i = 0;
    Environment& m_env;
};

} // namespace

int Interpreter::cmdSetArithmetic(const std::string& expr, Io io) {
    try {
        const std::int32_t v = Expression(expr, m_env).run();
        if (m_batches.empty())
            write(io.out, std::to_string(v)); // at the prompt the result is shown
        return 0;
    } catch (const ArithmeticError& e) {
        line(io.err, e.message);
        return 1073750988;
    }
}

} // namespace korva::cmd
