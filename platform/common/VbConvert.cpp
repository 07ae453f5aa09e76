#include "korva/platform/VbConvert.h"

#include "korva/platform/VbError.h"

#include <cerrno>
#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace korva {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// "&H..." / "&O..." / "&...": VB reads up to four digits as a 16-bit and up to eight as a
// 32-bit two's-complement number ("&HFFFF" is -1).
std::optional<double> parsePrefixed(std::string_view s) {
    unsigned base = 8;
    std::size_t i = 1;
    if (i < s.size() && (s[i] == 'H' || s[i] == 'h')) {
        base = 16;
        ++i;
    } else if (i < s.size() && (s[i] == 'O' || s[i] == 'o')) {
        ++i;
    }
    if (i == s.size())
        return std::nullopt;
    std::uint64_t v = 0;
    std::size_t digits = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        unsigned d;
        if (isDigit(c))
            d = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            d = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            d = static_cast<unsigned>(c - 'A' + 10);
        else
            return std::nullopt;
        if (d >= base)
            return std::nullopt;
        v = v * base + d;
        if (v > 0xFFFFFFFFu)
            return std::nullopt;
        ++digits;
    }
    (void)digits;
    if (v <= 0xFFFFu)
        return static_cast<double>(static_cast<std::int16_t>(static_cast<std::uint16_t>(v)));
    return static_cast<double>(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
}

} // namespace

std::optional<double> vbParseNumber(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isBlank(text[b]))
        ++b;
    while (e > b && isBlank(text[e - 1]))
        --e;
    std::string_view s = text.substr(b, e - b);
    if (s.empty())
        return std::nullopt;
    if (s[0] == '&')
        return parsePrefixed(s);

    // Rebuild a plain decimal form for strtod: sign, digits (commas between them dropped),
    // fraction, exponent. Anything else makes the text non-numeric.
    std::string plain;
    std::size_t i = 0;
    if (s[i] == '+' || s[i] == '-') {
        plain += s[i];
        ++i;
        while (i < s.size() && isBlank(s[i])) // VB accepts "- 5"
            ++i;
    }
    bool mantissaDigits = false;
    while (i < s.size() && (isDigit(s[i]) || s[i] == ',')) {
        if (s[i] == ',') {
            if (!mantissaDigits)
                return std::nullopt;
        } else {
            plain += s[i];
            mantissaDigits = true;
        }
        ++i;
    }
    if (i < s.size() && s[i] == '.') {
        plain += '.';
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            plain += s[i++];
            mantissaDigits = true;
        }
    }
    if (!mantissaDigits)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
        plain += 'e';
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            plain += s[i++];
        bool expDigits = false;
        while (i < s.size() && isDigit(s[i])) {
            plain += s[i++];
            expDigits = true;
        }
        if (!expDigits)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    return std::strtod(plain.c_str(), nullptr);
}

double vbCDbl(std::string_view text) {
    const auto v = vbParseNumber(text);
    if (!v)
        throw VbError(vberr::TypeMismatch);
    if (!std::isfinite(*v))
        throw VbError(vberr::Overflow);
    return *v;
}

double vbRoundHalfEven(double value, int decimals) {
    if (!std::isfinite(value))
        return value;
    if (decimals <= 0)
        return std::nearbyint(value); // the default rounding mode is to nearest, ties to even
    double scale = std::pow(10.0, decimals);
    return std::nearbyint(value * scale) / scale;
}

std::int16_t vbCInt(double value) {
    double r = vbRoundHalfEven(value);
    if (!(r >= -32768.0 && r <= 32767.0))
        throw VbError(vberr::Overflow);
    return static_cast<std::int16_t>(r);
}

std::int32_t vbCLng(double value) {
    double r = vbRoundHalfEven(value);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw VbError(vberr::Overflow);
    return static_cast<std::int32_t>(r);
}

std::int16_t vbCInt(std::string_view text) {
    auto v = vbParseNumber(text);
    if (!v)
        throw VbError(vberr::TypeMismatch);
    return vbCInt(*v);
}

std::int32_t vbCLng(std::string_view text) {
    auto v = vbParseNumber(text);
    if (!v)
        throw VbError(vberr::TypeMismatch);
    return vbCLng(*v);
}

double vbInt(double value) {
    return std::floor(value);
}

std::string vbNumberText(double value) {
    if (value == 0.0)
        return "0"; // also -0
    // Fifteen significant digits, scientific below 1E-04 and from 1E+15 on, as CStr does.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    return buf;
}

} // namespace korva
