#include "korva/platform/Variant.h"

#include "korva/platform/VbConvert.h"
#include "korva/platform/VbError.h"

namespace korva {

bool Variant::equalsEmpty() const {
    switch (kind()) {
    case Kind::Empty:
        return true;
    case Kind::Null:
        return false;
    case Kind::Long:
        return asLong() == 0;
    case Kind::Double:
        return std::get<double>(m_value) == 0.0;
    case Kind::Boolean:
        return !asBool();
    case Kind::String:
        return asString().empty();
    }
    return false;
}

std::string Variant::toText() const {
    switch (kind()) {
    case Kind::Empty:
    case Kind::Null:
        return {};
    case Kind::Long:
        return std::to_string(asLong());
    case Kind::Double:
        return vbNumberText(std::get<double>(m_value));
    case Kind::Boolean:
        return asBool() ? "True" : "False";
    case Kind::String:
        return asString();
    }
    return {};
}

double Variant::toDouble() const {
    switch (kind()) {
    case Kind::Empty:
        return 0.0;
    case Kind::Null:
        throw VbError(vberr::InvalidUseOfNull);
    case Kind::Long:
        return asLong();
    case Kind::Double:
        return std::get<double>(m_value);
    case Kind::Boolean:
        return asBool() ? -1.0 : 0.0;
    case Kind::String:
        return vbCDbl(asString());
    }
    throw VbError(vberr::TypeMismatch);
}

} // namespace korva
