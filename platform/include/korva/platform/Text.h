#pragma once
// Text in the system's single-byte code page (1252), as Visual Basic handles it.
// std::string holds code-page bytes everywhere inside; UTF-8 only at the host boundary.
#include <string>
#include <string_view>
#include <vector>

namespace korva {

inline constexpr std::string_view vbCrLf = "\r\n";

std::string utf8FromCp1252(std::string_view cp1252);
// Characters without a code-page form become '?', as the ANSI Windows functions do.
std::string cp1252FromUtf8(std::string_view utf8);

// VB Trim/LTrim/RTrim: spaces only, not tabs or line breaks.
std::string vbTrim(std::string_view s);
std::string vbLTrim(std::string_view s);
std::string vbRTrim(std::string_view s);
// Upper and lower case of code-page-1252 text (accented letters included).
std::string vbUCase(std::string_view s);
std::string vbLCase(std::string_view s);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
// VB InStr(..., vbTextCompare) > 0
bool containsIgnoreCase(std::string_view haystack, std::string_view needle);
// Case-insensitive ordering used for folder listings.
bool lessIgnoreCase(std::string_view a, std::string_view b);

// DeleteLastBackSlash of the programs: trimmed, one trailing backslash dropped, trimmed again.
std::string withoutLastBackslash(std::string_view path);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
std::string joinLines(const std::vector<std::string>& lines, std::string_view separator);
// The pieces between separators, empty ones left out (a path list, a REG_MULTI_SZ).
std::vector<std::string> splitNonEmpty(std::string_view s, char separator);
// The lines of a text, each without its LF or CR LF; nothing after a last line end.
std::vector<std::string> splitLines(std::string_view text);

} // namespace korva
