// Registry values as both builds make them.
#include "korva/platform/Registry.h"

namespace korva {

namespace {

// The number's low `bytes` bytes, least significant first, as Windows stores them.
RegValue littleEndian(std::uint32_t type, std::uint64_t number, int bytes) {
    RegValue v;
    v.type = type;
    for (int i = 0; i < bytes; ++i)
        v.data += static_cast<char>((number >> (8 * i)) & 0xFFu);
    return v;
}

} // namespace

RegValue RegValue::text(std::string_view s, std::uint32_t type) {
    RegValue v;
    v.type = type;
    v.data.assign(s);
    v.data += '\0';
    return v;
}

RegValue RegValue::dword(std::uint32_t d) {
    return littleEndian(regtype::REG_DWORD, d, 4);
}

RegValue RegValue::qword(std::uint64_t q) {
    return littleEndian(regtype::REG_QWORD, q, 8);
}

} // namespace korva
