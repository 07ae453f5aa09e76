#pragma once
// The few Visual Basic Variant forms the system passes around: Empty, Null, Long, Double,
// Boolean and String. Comparisons with Empty follow VB: "" and 0 equal Empty.
#include <cstdint>
#include <string>
#include <variant>

namespace korva {

struct VbNull {
    bool operator==(const VbNull&) const = default;
};

class Variant {
public:
    enum class Kind { Empty, Null, Long, Double, Boolean, String };

    Variant() = default;
    Variant(VbNull) : m_value(VbNull{}) {}
    Variant(std::int32_t v) : m_value(v) {}
    Variant(double v) : m_value(v) {}
    Variant(bool v) : m_value(v) {}
    Variant(std::string v) : m_value(std::move(v)) {}
    Variant(const char* v) : m_value(std::string(v)) {}

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    bool isEmpty() const { return kind() == Kind::Empty; }
    bool isNull() const { return kind() == Kind::Null; }
    bool isString() const { return kind() == Kind::String; }
    bool isNumeric() const {
        return kind() == Kind::Long || kind() == Kind::Double || kind() == Kind::Boolean;
    }

    // VB: v = Empty  (true for Empty, "" and numeric 0; false for Null)
    bool equalsEmpty() const;
    // "" & v : text form (Empty and Null give "", True gives "True", 5 gives "5").
    std::string toText() const;
    // Number of a numeric Variant or of numeric text; throws VbError 13 otherwise.
    double toDouble() const;

    std::int32_t asLong() const { return std::get<std::int32_t>(m_value); }
    bool asBool() const { return std::get<bool>(m_value); }
    const std::string& asString() const { return std::get<std::string>(m_value); }

    bool operator==(const Variant&) const = default;

private:
    std::variant<std::monostate, VbNull, std::int32_t, double, bool, std::string> m_value;
};

} // namespace korva
