// The second phase of line reading: carets, quotes, redirections, operators and blocks.
// Precedence as Windows has it: | binds tightest, then && and ||, then & (and a new line
// inside a block). IF and FOR take the rest of the line as their command.
#include "Syntax.h"
#include "Words.h"

#include "korva/platform/Text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>

namespace korva::cmd {

namespace {

const char* const kSyntax = "The syntax of the command is incorrect.";
// Blocks nest no deeper than this; a file of nothing but ( would otherwise exhaust the stack.
constexpr int kMaxDepth = 200;

// Delimiters between the words of IF and FOR, and before a command.

class Parser {
public:
    Parser(std::string line, const MoreLines& more) : m_s(std::move(line)), m_more(more) {}

    NodePtr parseAll() {
        NodePtr node = parseSequence(nullptr, false);
        skipBlanks();
        if (!atEnd() && peek() == ')')
            throw SyntaxError(") was unexpected at this time."); // stray ) inside an IF or FOR
        return node;
    }

private:
    bool atEnd() const { return m_i >= m_s.size(); }
    char peek(std::size_t ahead = 0) const { return m_i + ahead < m_s.size() ? m_s[m_i + ahead] : '\0'; }
    void skipBlanks() {
        while (!atEnd() && isBlank(peek()))
            ++m_i;
    }
    void skipDelimiters() {
        while (!atEnd() && isDelimiter(peek()))
            ++m_i;
    }
    // Inside a block the line goes on with the next one of the file.
    bool fetch() {
        if (!m_more)
            return false;
        auto next = m_more();
        if (!next)
            return false;
        m_s += '\n';
        m_s += *next;
        return true;
    }
    bool atCommandEnd() const {
        if (atEnd())
            return true;
        const char c = peek();
        return c == '&' || c == '|' || c == '\n' || (c == ')' && m_depth > 0);
    }

    static NodePtr binary(Node::Kind kind, NodePtr left, NodePtr right) {
        auto n = std::make_unique<Node>();
        n->kind = kind;
        n->children.push_back(std::move(left));
        n->children.push_back(std::move(right));
        return n;
    }

    [[noreturn]] static void unexpected(const std::string& what) {
        throw SyntaxError(what + " was unexpected at this time.");
    }

    // Commands joined by & (and, inside a block, by new lines), kept flat: a block of many
    // lines is one node with many children, not a chain as deep as the block is long. The
    // command of an IF or FOR (lineOnly) ends with its line.
    NodePtr parseSequence(NodePtr first, bool lineOnly) {
        NodePtr left = parseAndOr(std::move(first));
        for (;;) {
            skipBlanks();
            if (atEnd()) {
                if (m_depth == 0 || lineOnly || !fetch())
                    return left;
                continue;
            }
            const char c = peek();
            if (c == '\n' && m_depth > 0 && !lineOnly) {
                ++m_i;
            } else if (c == '&' && peek(1) != '&') {
                ++m_i;
                if (!left)
                    unexpected("&");
            } else {
                return left;
            }
            NodePtr right = parseAndOr(nullptr);
            if (!right)
                continue;
            if (!left) {
                left = std::move(right);
            } else if (left->kind == Node::Sequence) {
                left->children.push_back(std::move(right));
            } else {
                left = binary(Node::Sequence, std::move(left), std::move(right));
            }
        }
    }

    NodePtr parseAndOr(NodePtr first) {
        NodePtr left = parsePipe(std::move(first));
        for (;;) {
            skipBlanks();
            Node::Kind kind;
            if (peek() == '&' && peek(1) == '&')
                kind = Node::And;
            else if (peek() == '|' && peek(1) == '|')
                kind = Node::Or;
            else
                return left;
            if (!left)
                unexpected(kind == Node::And ? "&&" : "||");
            m_i += 2;
            NodePtr right = parsePipe(nullptr);
            if (!right)
                throw SyntaxError(kSyntax);
            left = binary(kind, std::move(left), std::move(right));
        }
    }

    NodePtr parsePipe(NodePtr first) {
        NodePtr left = first ? std::move(first) : parsePrimary();
        for (;;) {
            skipBlanks();
            if (!(peek() == '|' && peek(1) != '|'))
                return left;
            if (!left)
                unexpected("|");
            ++m_i;
            NodePtr right = parsePrimary();
            if (!right)
                throw SyntaxError(kSyntax);
            left = binary(Node::Pipe, std::move(left), std::move(right));
        }
    }

    // The word at the cursor if it is the keyword followed by a delimiter or the end.
    bool keyword(const char* word) const {
        std::size_t n = 0;
        while (word[n]) {
            if (std::tolower(static_cast<unsigned char>(peek(n))) != word[n])
                return false;
            ++n;
        }
        const char after = peek(n);
        return after == '\0' || isDelimiter(after) || after == '\n' || after == '(' || after == '&' ||
               after == '|' || after == '<' || after == '>' || (after == '/' && std::string(word) == "rem");
    }

    NodePtr parsePrimary() {
        bool quiet = false;
        for (;;) {
            skipDelimiters();
            if (peek() != '@')
                break;
            quiet = true;
            ++m_i;
        }
        if (atCommandEnd())
            return nullptr;
        NodePtr node;
        if (peek() == '(') {
            node = parseBlock();
        } else if (peek() == ':') {
            // A label or a :: remark inside a block is no command.
            while (!atEnd() && peek() != '\n')
                ++m_i;
            return nullptr;
        } else if (keyword("if")) {
            m_i += 2;
            node = parseIf();
        } else if (keyword("for")) {
            m_i += 3;
            node = parseFor();
        } else if (keyword("rem")) {
            node = std::make_unique<Node>();
            const std::size_t start = m_i;
            while (!atEnd() && peek() != '\n')
                ++m_i;
            node->text = m_s.substr(start, m_i - start);
        } else {
            node = parseCommand();
        }
        node->quiet = quiet;
        m_lastWasBlock = node->kind == Node::Block;
        return node;
    }

    NodePtr parseBlock() {
        ++m_i; // (
        if (++m_depth > kMaxDepth)
            throw SyntaxError(kSyntax);
        auto block = std::make_unique<Node>();
        block->kind = Node::Block;
        NodePtr body = parseSequence(nullptr, false);
        if (body)
            block->children.push_back(std::move(body));
        for (;;) {
            skipBlanks();
            if (peek() == ')')
                break;
            if (atEnd() && fetch())
                continue;
            // The file ended inside the block: Windows drops the unfinished command.
            throw SyntaxError("");
        }
        ++m_i;
        --m_depth;
        for (;;) {
            skipBlanks();
            if (peek() != '<' && peek() != '>' &&
                !(std::isdigit(static_cast<unsigned char>(peek())) && (peek(1) == '>' || peek(1) == '<')))
                break;
            int handle = -1;
            if (std::isdigit(static_cast<unsigned char>(peek())))
                handle = peek() - '0', ++m_i;
            block->redirections.push_back(parseRedirection(handle));
        }
        return block;
    }

    // One word of an IF or FOR: quotes group, carets escape.
    std::string word(bool stopAtEquals) {
        std::string out;
        bool quoted = false;
        while (!atEnd() && peek() != '\n') {
            const char c = peek();
            if (!quoted) {
                if (isBlank(c) || c == ',' || c == ';' || c == '&' || c == '|' || c == '<' || c == '>' ||
                    (c == ')' && m_depth > 0))
                    break;
                if (c == '=' && (stopAtEquals || out.empty()))
                    break;
                if (c == '^' && m_i + 1 < m_s.size()) {
                    out += m_s[m_i + 1];
                    m_i += 2;
                    continue;
                }
            }
            if (c == '"')
                quoted = !quoted;
            out += c;
            ++m_i;
        }
        return out;
    }

    NodePtr parseIf() {
        auto node = std::make_unique<Node>();
        node->kind = Node::If;
        skipDelimiters();
        if (keyword("/i")) {
            node->ignoreCase = true;
            m_i += 2;
            skipDelimiters();
        }
        if (keyword("not")) {
            node->negate = true;
            m_i += 3;
            skipDelimiters();
        }
        std::string first = word(true);
        if (first.empty())
            throw SyntaxError(kSyntax);
        for (const char* kw : {"exist", "defined", "errorlevel", "cmdextversion"}) {
            if (equalsIgnoreCase(first, kw)) {
                skipDelimiters();
                node->op = kw;
                node->left = word(false);
                if (node->left.empty())
                    throw SyntaxError(kSyntax);
                break;
            }
        }
        if (node->op.empty()) {
            node->left = first;
            skipBlanks();
            if (peek() == '=' && peek(1) == '=') {
                while (peek() == '=')
                    ++m_i;
                node->op = "==";
            } else {
                std::string op = word(true);
                for (const char* o : {"EQU", "NEQ", "LSS", "LEQ", "GTR", "GEQ"})
                    if (equalsIgnoreCase(op, o))
                        node->op = o;
                if (node->op.empty()) {
                    if (op.empty())
                        throw SyntaxError(kSyntax);
                    unexpected(op);
                }
            }
            skipBlanks();
            node->right = word(false);
            if (node->right.empty())
                throw SyntaxError(kSyntax);
        }
        skipBlanks();
        if (atCommandEnd())
            throw SyntaxError(kSyntax);
        NodePtr then = parsePrimary();
        if (!then)
            throw SyntaxError(kSyntax);
        node->children.push_back(parseSequence(std::move(then), true));
        skipBlanks();
        // ELSE belongs to the IF when it follows a parenthesised command: the whole command
        // (if 1==0 echo a&&(echo b) else echo c) or its last part.
        if (m_lastWasBlock && keyword("else")) {
            m_i += 4;
            skipDelimiters();
            NodePtr otherwise = parsePrimary();
            if (!otherwise)
                throw SyntaxError(kSyntax);
            node->children.push_back(parseSequence(std::move(otherwise), true));
        }
        return node;
    }

    NodePtr parseFor() {
        auto node = std::make_unique<Node>();
        node->kind = Node::For;
        skipDelimiters();
        if (peek() == '/') {
            const char sw = static_cast<char>(std::tolower(static_cast<unsigned char>(peek(1))));
            if (sw != 'l' && sw != 'd' && sw != 'r' && sw != 'f')
                throw SyntaxError(std::string(m_s, m_i, 2) + " was unexpected at this time.");
            node->forSwitch = sw;
            m_i += 2;
            skipBlanks();
            if ((sw == 'f' && peek() == '"') || (sw == 'r' && peek() != '%'))
                node->forOptions = word(false);
            if (sw == 'f')
                (void)parseForOptions(node->forOptions);
            skipBlanks();
        }
        if (peek() != '%' || atEnd())
            unexpected(word(false));
        node->variable = peek(1);
        if (node->variable == '\0' || isBlank(node->variable))
            throw SyntaxError(kSyntax);
        m_i += 2;
        skipBlanks();
        if (!keyword("in"))
            unexpected(word(false));
        m_i += 2;
        skipBlanks();
        if (peek() != '(')
            unexpected(word(false));
        ++m_i;
        bool quoted = false;
        for (;;) {
            if (atEnd()) {
                if (!fetch())
                    throw SyntaxError(kSyntax);
                continue;
            }
            const char c = peek();
            if (c == '"')
                quoted = !quoted;
            else if (c == ')' && !quoted)
                break;
            else if (c == '^' && !quoted && m_i + 1 < m_s.size()) {
                node->set += m_s[m_i + 1];
                m_i += 2;
                continue;
            }
            node->set += c == '\n' ? ' ' : c;
            ++m_i;
        }
        ++m_i;
        skipBlanks();
        if (!keyword("do"))
            unexpected(atEnd() ? std::string() : word(false));
        m_i += 2;
        skipBlanks();
        NodePtr body = parsePrimary();
        if (!body)
            throw SyntaxError(kSyntax);
        node->children.push_back(parseSequence(std::move(body), true));
        return node;
    }

    Redirection parseRedirection(int handle) {
        Redirection r;
        if (peek() == '<') {
            r.kind = Redirection::Input;
            r.handle = handle < 0 ? 0 : handle;
            ++m_i;
        } else {
            r.handle = handle < 0 ? 1 : handle;
            ++m_i;
            r.kind = Redirection::Output;
            if (peek() == '>') {
                r.kind = Redirection::Append;
                ++m_i;
            }
        }
        if (peek() == '&' && std::isdigit(static_cast<unsigned char>(peek(1)))) {
            r.kind = Redirection::Duplicate;
            r.target = std::string(1, peek(1));
            m_i += 2;
            return r;
        }
        skipBlanks();
        bool quoted = false;
        while (!atEnd() && peek() != '\n') {
            const char c = peek();
            if (!quoted &&
                (isBlank(c) || c == '&' || c == '|' || c == '<' || c == '>' || (c == ')' && m_depth > 0)))
                break;
            if (c == '^' && !quoted && m_i + 1 < m_s.size()) {
                r.target += m_s[m_i + 1];
                m_i += 2;
                continue;
            }
            if (c == '"')
                quoted = !quoted;
            r.target += c;
            ++m_i;
        }
        if (r.target.empty())
            throw SyntaxError(kSyntax);
        return r;
    }

    NodePtr parseCommand() {
        auto node = std::make_unique<Node>();
        std::string& text = node->text;
        bool lastEscaped = false; // a digit written ^1 is no handle
        while (!atCommandEnd()) {
            const char c = peek();
            if (c == '^') {
                if (m_i + 1 >= m_s.size()) {
                    // A caret at the end continues the line; the next line's first character
                    // is taken as it stands.
                    ++m_i;
                    if (!m_more)
                        break;
                    auto next = m_more();
                    if (!next)
                        break;
                    // An empty line there is an escaped line feed, kept in the text, and the
                    // line goes on with the one after it.
                    if (next->empty()) {
                        text += '\n';
                        next = m_more();
                        if (!next)
                            break;
                        m_s += *next;
                        lastEscaped = true;
                        continue;
                    }
                    m_s += *next;
                    if (m_i < m_s.size())
                        text += m_s[m_i++];
                    lastEscaped = true;
                    continue;
                }
                text += m_s[m_i + 1];
                m_i += 2;
                lastEscaped = true;
                continue;
            }
            if (c == '"') {
                text += c;
                ++m_i;
                while (!atEnd() && peek() != '"' && peek() != '\n')
                    text += m_s[m_i++];
                if (peek() == '"')
                    text += m_s[m_i++];
                lastEscaped = false;
                continue;
            }
            if (c == '<' || c == '>') {
                // A digit is a handle only as a word of its own (2> 1>>), not the end of one
                // (port=3306>> file).
                int handle = -1;
                if (!text.empty() && !lastEscaped && std::isdigit(static_cast<unsigned char>(text.back())) &&
                    (text.size() == 1 || isDelimiter(text[text.size() - 2]))) {
                    handle = text.back() - '0';
                    text.pop_back();
                }
                node->redirections.push_back(parseRedirection(handle));
                lastEscaped = false;
                continue;
            }
            text += c;
            ++m_i;
            lastEscaped = false;
        }
        return node;
    }

    std::string m_s;
    std::size_t m_i = 0;
    int m_depth = 0;
    bool m_lastWasBlock = false; // the command parsed last was a parenthesised block
    const MoreLines& m_more;
};

} // namespace

NodePtr Node::clone(const std::function<std::string(const std::string&)>& substitute) const {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->quiet = quiet;
    n->text = substitute(text);
    for (const Redirection& r : redirections)
        n->redirections.push_back({r.handle, r.kind, substitute(r.target)});
    for (const NodePtr& c : children)
        n->children.push_back(c ? c->clone(substitute) : nullptr);
    n->ignoreCase = ignoreCase;
    n->negate = negate;
    n->op = op;
    n->left = substitute(left);
    n->right = substitute(right);
    n->forSwitch = forSwitch;
    n->forOptions = substitute(forOptions);
    n->variable = variable;
    n->set = substitute(set);
    return n;
}

ForFOptions parseForOptions(const std::string& text) {
    ForFOptions o;
    const std::string s = unquote(text);
    auto refuse = [&]() -> void { throw SyntaxError(text + " was unexpected at this time."); };
    // A whole number at i (decimal, 0x hex, 0 octal), or a refusal.
    auto number = [&](std::size_t& i, int base) {
        char* end = nullptr;
        errno = 0;
        const long v = std::strtol(s.c_str() + i, &end, base);
        if (end == s.c_str() + i || errno == ERANGE || v < 0 || v > 0x7FFFFFFF)
            refuse();
        i = static_cast<std::size_t>(end - s.c_str());
        return static_cast<int>(v);
    };
    std::set<int> tokens{1};
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        auto starts = [&](const char* key) {
            const std::size_t n = std::char_traits<char>::length(key);
            return s.size() - i >= n && equalsIgnoreCase(s.substr(i, n), key);
        };
        if (starts("usebackq")) {
            o.usebackq = true;
            i += 8;
        } else if (starts("skip=")) {
            i += 5;
            o.skip = number(i, 0);
        } else if (starts("eol=")) {
            i += 4;
            o.eol = i < s.size() ? s[i++] : '\0';
        } else if (starts("delims=")) {
            i += 7;
            o.delims.clear();
            // Delimiters run to the end of the options, or to a blank followed by more.
            while (i < s.size() &&
                   !(s[i] == ' ' && i + 1 < s.size() && std::isalpha(static_cast<unsigned char>(s[i + 1]))))
                o.delims += s[i++];
            if (i < s.size() && s[i] == ' ' && i + 1 == s.size())
                o.delims += ' ';
        } else if (starts("tokens=")) {
            i += 7;
            tokens.clear();
            while (i < s.size() && s[i] != ' ') {
                if (s[i] == '*') {
                    o.rest = true;
                    ++i;
                    if (i < s.size() && s[i] != ' ')
                        refuse();
                    break;
                }
                if (!std::isdigit(static_cast<unsigned char>(s[i])))
                    refuse();
                const int a = number(i, 10);
                int b = a;
                if (i < s.size() && s[i] == '-') {
                    ++i;
                    if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i])))
                        refuse();
                    b = number(i, 10);
                }
                if (a < 1 || b < a || b > 31)
                    refuse();
                for (int t = a; t <= b; ++t)
                    tokens.insert(t);
                if (i < s.size() && s[i] == ',')
                    ++i;
            }
        } else {
            refuse();
        }
    }
    o.tokens.assign(tokens.begin(), tokens.end());
    return o;
}

NodePtr parseLine(const std::string& line, const MoreLines& more) {
    return Parser(line, more).parseAll();
}

} // namespace korva::cmd
