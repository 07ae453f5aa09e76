#pragma once
// The keys of the products the suite looks for, as a 32-bit program names them, and where
// 64-bit Windows keeps them for it.
#include <string>
#include <string_view>

namespace korva::testing {

// A 32-bit program's "SOFTWARE\X" lies in "SOFTWARE\Wow6432Node\X" on 64-bit Windows.
inline std::string on64(std::string_view key) {
    return "SOFTWARE\\Wow6432Node\\" + std::string(key.substr(std::string_view("SOFTWARE\\").size()));
}

inline constexpr const char* kMySQL51Key = "SOFTWARE\\MySQL AB\\MySQL Server 5.1";
inline const std::string kMySQL51On64 = on64(kMySQL51Key);
inline constexpr const char* kMySQL50Key = "SOFTWARE\\MySQL AB\\MySQL Server 5.0";
inline const std::string kMySQL50On64 = on64(kMySQL50Key);
inline constexpr const char* kBrowserKey = "SOFTWARE\\MySQL AB\\MySQL Query Browser 1.2";
inline const std::string kBrowserOn64 = on64(kBrowserKey);
inline constexpr const char* kODBCKey = "SOFTWARE\\MySQL AB\\MySQL Connector/ODBC 3.51";
inline const std::string kODBCOn64 = on64(kODBCKey);
// Where the system's variables are kept (the MySQL programs' folder joins its Path).
inline constexpr const char* kEnvironmentKey =
    "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";

} // namespace korva::testing
