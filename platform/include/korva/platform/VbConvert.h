#pragma once
// Visual Basic's numeric conversions, which the run mode, IsAnInteger and the port box rely on.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korva {

// Numeric value of text as VB's Val-free coercion sees it: surrounding blanks, sign,
// thousands separators ("3,307"), decimals, exponents ("1E3"), "&H"/"&O" prefixes.
// A word or an empty text has none.
std::optional<double> vbParseNumber(std::string_view text);

// CDbl of text: TypeMismatch 13 when not numeric, Overflow 6 beyond a Double's range
// ("1.7976931348623157e309"). Throws VbError.
double vbCDbl(std::string_view text);

// Round half to even (banker's rounding), as VB's CInt/CLng/Round do.
double vbRoundHalfEven(double value, int decimals = 0);

// CInt / CLng of text: parse (TypeMismatch 13 when not numeric), round half to even,
// Overflow 6 outside the range. Throw VbError.
std::int16_t vbCInt(std::string_view text);
std::int32_t vbCLng(std::string_view text);
std::int16_t vbCInt(double value);
std::int32_t vbCLng(double value);

// Int(): floor of the number.
double vbInt(double value);

// Str-free text form of a number as VB's CStr writes it ("5", "0.5", "2048").
std::string vbNumberText(double value);

} // namespace korva
