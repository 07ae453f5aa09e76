#pragma once
// Windows Installer's conditional statements: properties, "text", numbers, NOT AND OR XOR EQV
// IMP, the comparisons (= <> < > <= >=, >< << >> for contains, starts and ends) each with ~ for
// case-insensitive, and parentheses.
#include <functional>
#include <optional>
#include <string>

namespace korva::msi {

// A symbol's value: "NAME" a property, "%NAME" an environment variable, "$Comp" / "?Comp" a
// component's action / installed state, "&Feat" / "!Feat" a feature's; empty when not set.
using SymbolValue = std::function<std::string(const std::string& symbol)>;

// true or false; nullopt when the text is no valid condition. An empty condition is true.
std::optional<bool> evaluateCondition(const std::string& condition, const SymbolValue& value);

} // namespace korva::msi
