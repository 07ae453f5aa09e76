#include "MachineIni.h"

#include "korva/platform/Lookup.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"

#include <charconv>
#include <fstream>
#include <optional>

namespace korva {

namespace {

std::string trimBlanks(std::string_view s) {
    std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string_view::npos)
        return {};
    std::size_t e = s.find_last_not_of(" \t\r");
    return std::string(s.substr(b, e - b + 1));
}

// A ";" after a blank starts a comment, except in [shell], whose values are host commands.
std::string stripComment(const std::string& s) {
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i] == ';' && (s[i - 1] == ' ' || s[i - 1] == '\t'))
            return trimBlanks(s.substr(0, i));
    return s;
}

bool parseUnsigned(const std::string& s, std::uint64_t& v) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && !s.empty();
}

// machine.ini's words for drive types.
constexpr std::pair<DriveType, const char*> kDriveTypeNames[] = {{DriveType::Fixed, "fixed"},
                                                                 {DriveType::CdRom, "cdrom"},
                                                                 {DriveType::Removable, "removable"},
                                                                 {DriveType::Remote, "remote"},
                                                                 {DriveType::RamDisk, "ramdisk"}};

std::optional<DriveType> parseDriveType(const std::string& s) {
    for (const auto& [type, name] : kDriveTypeNames)
        if (equalsIgnoreCase(s, name))
            return type;
    return std::nullopt;
}

} // namespace

const char* driveTypeName(DriveType type) {
    return lookup(kDriveTypeNames, type, "fixed");
}

MachineConfig readMachineIni(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw MachineError("cannot read " + file.string());
    MachineConfig cfg;
    bool drivesGiven = false;
    std::string section;
    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        auto fail = [&](const std::string& why) {
            throw MachineError(file.string() + ":" + std::to_string(lineNo) + ": " + why + ": " +
                               trimBlanks(raw));
        };
        std::string line = trimBlanks(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            if (line.back() != ']')
                fail("malformed section header");
            section = vbLCase(trimBlanks(line.substr(1, line.size() - 2)));
            continue;
        }
        std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0)
            fail("expected key=value");
        std::string key = vbLCase(trimBlanks(line.substr(0, eq)));
        std::string value = trimBlanks(line.substr(eq + 1));
        if (section != "shell")
            value = stripComment(value);
        auto number = [&]() -> std::uint32_t {
            std::uint64_t v = 0;
            if (!parseUnsigned(value, v) || v > 0xFFFFFFFFu)
                fail("expected a number");
            return static_cast<std::uint32_t>(v);
        };
        WindowsFacts& f = cfg.facts;
        if (section == "windows") {
            if (key == "major")
                f.version.major = number();
            else if (key == "minor")
                f.version.minor = number();
            else if (key == "build")
                f.version.build = number();
            else if (key == "platform")
                f.version.platformId = number();
            else if (key == "csd")
                f.version.csd = cp1252FromUtf8(value);
            else if (key == "bits") {
                f.bits = static_cast<int>(number());
                if (f.bits != 32 && f.bits != 64)
                    fail("bits must be 32 or 64");
            } else if (key == "directory")
                f.windowsDirectory = cp1252FromUtf8(value);
            else if (key == "system_directory")
                f.systemDirectory = cp1252FromUtf8(value);
            else
                fail("unknown key");
        } else if (section == "system") {
            struct Field {
                const char* name;
                std::uint32_t SystemInfoRecord::*member;
            };
            static const Field fields[] = {
                {"OemId", &SystemInfoRecord::OemId},
                {"PageSize", &SystemInfoRecord::PageSize},
                {"MinimumApplicationAddress", &SystemInfoRecord::MinimumApplicationAddress},
                {"MaximumApplicationAddress", &SystemInfoRecord::MaximumApplicationAddress},
                {"ActiveProcessorMask", &SystemInfoRecord::ActiveProcessorMask},
                {"NumberOfProcessors", &SystemInfoRecord::NumberOfProcessors},
                {"ProcessorType", &SystemInfoRecord::ProcessorType},
                {"AllocationGranularity", &SystemInfoRecord::AllocationGranularity},
                {"Reserved", &SystemInfoRecord::Reserved}};
            bool known = false;
            for (const Field& fd : fields) {
                if (equalsIgnoreCase(key, fd.name)) {
                    f.system.*fd.member = number();
                    known = true;
                }
            }
            if (!known)
                fail("unknown key");
        } else if (section == "memory") {
            MemoryFigure figure; // host
            if (equalsIgnoreCase(value, "fail")) {
                figure = MemoryFigure::failing();
            } else if (!equalsIgnoreCase(value, "host")) {
                if (!parseUnsigned(value, figure.bytes))
                    fail("expected a number, host or fail");
                figure.source = MemoryFigure::Source::Number;
            }
            if (key == "total_bytes")
                f.totalMemory = figure;
            else if (key == "available_bytes")
                f.availableMemory = figure;
            else
                fail("unknown key");
        } else if (section == "drives") {
            if (key.size() != 1 || key[0] < 'a' || key[0] > 'z')
                fail("expected a drive letter");
            auto type = parseDriveType(value);
            if (!type)
                fail("unknown drive type");
            char letter = static_cast<char>(key[0] - 'a' + 'A');
            if (!drivesGiven)
                cfg.drives.clear();
            drivesGiven = true;
            std::erase_if(cfg.drives, [&](const DriveInfo& d) { return d.letter == letter; });
            cfg.drives.push_back({letter, *type, false, {}});
        } else if (section == "shell") {
            if (key.size() < 2 || key[0] != '.')
                fail("expected an extension such as .pdf");
            cfg.associations.emplace_back(cp1252FromUtf8(key), value);
        }
        // Other sections ([registry], ...) belong to other tools.
    }
    if (!drivesGiven)
        cfg.drives = {{'C', DriveType::Fixed, false, {}}, {'D', DriveType::CdRom, false, {}}};
    return cfg;
}

} // namespace korva
