#pragma once
// Registry key paths as both builds take them.
#include <string>
#include <string_view>

namespace korva {

// Key paths as the suite writes them may carry a leading or trailing backslash.
inline std::string trimmedKeyPath(std::string_view key) {
    while (!key.empty() && key.front() == '\\')
        key.remove_prefix(1);
    while (!key.empty() && key.back() == '\\')
        key.remove_suffix(1);
    return std::string(key);
}

} // namespace korva
