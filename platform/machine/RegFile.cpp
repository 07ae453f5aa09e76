#include "RegFile.h"

#include "korva/platform/Text.h"

#include <algorithm>
#include <cstdio>

namespace korva {

namespace {

constexpr std::string_view kEol = "\r\n";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimRight(std::string_view s) {
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string_view trimLeft(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    return s;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class ValueParser {
public:
    ValueParser(std::string_view text, const std::string& where) : m_s(text), m_where(where) {}

    RegEntry parse() {
        RegEntry e;
        e.isValue = true;
        if (peek() == '@') {
            ++m_pos;
        } else {
            e.name = quoted();
        }
        skipBlanks();
        expect('=');
        skipBlanks();
        if (peek() == '"') {
            e.value = RegValue::text(quoted());
        } else if (takeWord("dword:")) {
            std::uint32_t v = 0;
            int digits = 0;
            for (int d; (d = hexDigit(peek())) >= 0; ++m_pos, ++digits)
                v = (v << 4) | static_cast<std::uint32_t>(d);
            if (digits == 0 || digits > 8)
                fail("dword needs 1 to 8 hex digits");
            e.value = RegValue::dword(v);
        } else if (takeWord("hex")) {
            e.value.type = regtype::REG_BINARY;
            if (peek() == '(') {
                ++m_pos;
                std::uint64_t t = 0;
                int digits = 0;
                for (int d; (d = hexDigit(peek())) >= 0; ++m_pos, ++digits)
                    t = (t << 4) | static_cast<unsigned>(d);
                if (digits == 0 || digits > 8)
                    fail("bad hex type");
                expect(')');
                e.value.type = static_cast<std::uint32_t>(t);
            }
            expect(':');
            e.value.data = bytes();
        } else {
            fail("unknown value data");
        }
        skipBlanks();
        if (m_pos < m_s.size() && m_s[m_pos] != ';')
            fail("unexpected text after the value");
        return e;
    }

private:
    char peek() const { return m_pos < m_s.size() ? m_s[m_pos] : '\0'; }
    void skipBlanks() {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t'))
            ++m_pos;
    }
    void expect(char c) {
        if (peek() != c)
            fail(std::string("expected '") + c + "'");
        ++m_pos;
    }
    bool takeWord(std::string_view w) {
        if (m_s.size() - m_pos >= w.size() && equalsIgnoreCase(m_s.substr(m_pos, w.size()), w)) {
            m_pos += w.size();
            return true;
        }
        return false;
    }
    std::string quoted() {
        expect('"');
        std::string out;
        for (;;) {
            if (m_pos >= m_s.size())
                fail("unterminated string");
            char c = m_s[m_pos++];
            if (c == '"')
                return out;
            if (c == '\\') {
                char n = peek();
                if (n != '\\' && n != '"')
                    fail("a backslash in a string must be doubled");
                out += n;
                ++m_pos;
            } else {
                out += c;
            }
        }
    }
    std::string bytes() {
        std::string out;
        for (;;) {
            skipBlanks();
            int hi = hexDigit(peek());
            if (hi < 0)
                break;
            ++m_pos;
            int lo = hexDigit(peek());
            int b = hi;
            if (lo >= 0) {
                ++m_pos;
                b = hi * 16 + lo;
            }
            out += static_cast<char>(b);
            skipBlanks();
            if (peek() != ',')
                break;
            ++m_pos;
        }
        return out;
    }
    [[noreturn]] void fail(const std::string& why) const { throw RegistryError(m_where + why); }

    std::string_view m_s;
    std::size_t m_pos = 0;
    const std::string& m_where;
};

std::string escapeText(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    return out;
}

// Text values that REGEDIT4 can show as "...": one terminating NUL, no other NUL, no line break.
bool printableText(const RegValue& v) {
    if (v.type != regtype::REG_SZ || v.data.empty() || v.data.back() != '\0')
        return false;
    std::string_view body(v.data.data(), v.data.size() - 1);
    return body.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos;
}

} // namespace

RegDocument parseRegFile(std::string_view text, const std::string& fileName) {
    RegDocument doc;
    std::size_t pos = 0;
    int lineNo = 0;
    bool sawHeader = false;
    auto nextLine = [&](std::string_view& raw) {
        if (pos >= text.size())
            return false;
        std::size_t nl = text.find('\n', pos);
        std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        raw = text.substr(pos, end - pos);
        pos = end;
        ++lineNo;
        return true;
    };
    std::string_view raw;
    while (nextLine(raw)) {
        std::string where = fileName + ":" + std::to_string(lineNo) + ": ";
        std::string_view line = trimLeft(trimRight(raw));
        if (!sawHeader) {
            if (line.empty()) {
                doc.preamble += raw;
                continue;
            }
            if (line != "REGEDIT4")
                throw RegistryError(where + "expected REGEDIT4");
            sawHeader = true;
            doc.preamble += raw;
            continue;
        }
        if (line.empty() || line[0] == ';') {
            if (doc.blocks.empty())
                doc.preamble += raw;
            else
                doc.blocks.back().entries.push_back(RegEntry::textLine(std::string(raw)));
            continue;
        }
        if (line[0] == '[') {
            if (line.back() != ']' || line.size() < 3)
                throw RegistryError(where + "malformed key line");
            std::string_view path = line.substr(1, line.size() - 2);
            if (path[0] == '-')
                throw RegistryError(where + "key removal lines are not part of a stored hive");
            if (path.front() == '\\' || path.back() == '\\' || path.find("\\\\") != std::string_view::npos)
                throw RegistryError(where + "malformed key path");
            if (static_cast<std::size_t>(std::count(path.begin(), path.end(), '\\')) > kMaxKeyDepth)
                throw RegistryError(where + "key deeper than " + std::to_string(kMaxKeyDepth) + " levels");
            doc.blocks.push_back({std::string(path), std::string(raw), {}});
            continue;
        }
        if (line[0] != '"' && line[0] != '@')
            throw RegistryError(where + "expected a key or a value");
        if (doc.blocks.empty())
            throw RegistryError(where + "value outside a key");
        // A value continues on the next line while its line ends with a backslash.
        std::string logical(line);
        std::string rawAll(raw);
        while (!logical.empty() && logical.back() == '\\') {
            logical.pop_back();
            std::string_view more;
            if (!nextLine(more))
                throw RegistryError(where + "continuation at the end of the file");
            logical += trimLeft(trimRight(more));
            rawAll += more;
        }
        RegEntry e = ValueParser(logical, where).parse();
        e.raw = std::move(rawAll);
        doc.blocks.back().entries.push_back(std::move(e));
    }
    return doc;
}

std::string serializeRegFile(const RegDocument& doc) {
    std::string out = doc.preamble;
    if (out.empty() && !doc.blocks.empty())
        out = "REGEDIT4\r\n\r\n";
    // Only text written anew can follow a last line that had no line end.
    auto append = [&](const std::string& piece) {
        if (!out.empty() && out.back() != '\n')
            out += kEol;
        out += piece;
    };
    for (const RegBlock& b : doc.blocks) {
        append(b.header);
        for (const RegEntry& e : b.entries)
            append(e.raw);
    }
    return out;
}

std::string formatRegKeyHeader(std::string_view path) {
    std::string header = "[";
    header += path;
    return header + "]\r\n";
}

std::string formatRegValue(std::string_view name, const RegValue& v) {
    std::string line = name.empty() ? std::string("@=") : std::string("\"").append(escapeText(name)) + "\"=";
    if (printableText(v))
        return line + "\"" + escapeText(std::string_view(v.data.data(), v.data.size() - 1)) + "\"\r\n";
    char buf[32];
    if (v.type == regtype::REG_DWORD && v.data.size() == 4) {
        std::uint32_t d = 0;
        for (int i = 3; i >= 0; --i)
            d = (d << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
        std::snprintf(buf, sizeof buf, "dword:%08x", d);
        return line + buf + "\r\n";
    }
    if (v.type == regtype::REG_BINARY) {
        line += "hex:";
    } else {
        std::snprintf(buf, sizeof buf, "hex(%x):", v.type);
        line += buf;
    }
    // Long data wraps like the Windows export: lines under 80 columns, "\" at the end.
    std::string out;
    for (std::size_t i = 0; i < v.data.size(); ++i) {
        if (line.size() + 3 > 78) {
            out += line + "\\\r\n";
            line = "  ";
        }
        std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(v.data[i]));
        line += buf;
        if (i + 1 < v.data.size())
            line += ",";
    }
    return out + line + "\r\n";
}

} // namespace korva
