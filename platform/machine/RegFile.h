#pragma once
// The REGEDIT4 text of registry.reg, kept line for line so that an unchanged part is written
// back byte for byte; only entries that changed are formatted anew.
#include "korva/platform/Registry.h"

#include <string>
#include <string_view>
#include <vector>

namespace korva {

// Windows' limit on the levels of key names below the root key.
inline constexpr std::size_t kMaxKeyDepth = 512;

struct RegEntry {
    bool isValue = false; // false: a blank or comment line inside a key
    std::string name;     // "" is the default value (@)
    RegValue value;
    std::string raw; // exact text including line ends (and continuation lines)

    // A blank or comment line, kept as it was.
    static RegEntry textLine(std::string raw) {
        RegEntry e;
        e.raw = std::move(raw);
        return e;
    }
};

struct RegBlock {
    std::string path;   // as written: HKEY_LOCAL_MACHINE\SOFTWARE\...
    std::string header; // raw "[...]" line
    std::vector<RegEntry> entries;
};

struct RegDocument {
    std::string preamble; // "REGEDIT4" and whatever precedes the first key
    std::vector<RegBlock> blocks;
};

// Throws RegistryError "<file>:<line>: <reason>".
RegDocument parseRegFile(std::string_view text, const std::string& fileName);
std::string serializeRegFile(const RegDocument& doc);
// One value as REGEDIT4 writes it, CR LF ended.
std::string formatRegValue(std::string_view name, const RegValue& value);
std::string formatRegKeyHeader(std::string_view path);

} // namespace korva
