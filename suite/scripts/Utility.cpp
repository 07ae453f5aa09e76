#include "suite/scripts/Utility.h"

#include "clsKORVALib.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbConvert.h"
#include "suite/core/ErrorReport.h"
#include "suite/sysinfo/SystemInformation.h"

#include <cmath>
#include <exception>

namespace korva {

namespace {

// Line ends of files produced by scripts: CR LF on Windows, but a lone CR or LF also ends a line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    bool pending = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.push_back(line);
            line.clear();
            pending = false;
        } else {
            line += c;
            pending = true;
        }
    }
    if (pending)
        lines.push_back(line);
    return lines;
}

// One pause of CheckFileExists: until the seconds reach the noted second + 2, or the minute turns.
void pauseAboutTwoSeconds(Clock& clock) {
    const DateTime start = clock.now();
    const int target = start.second + 2;
    for (;;) {
        const DateTime t = clock.now();
        if (t.minute != start.minute || t.second >= target)
            return;
        clock.sleep(std::chrono::milliseconds(100));
    }
}

bool presentInListing(Suite& s, const std::string& folder, const std::string& fileName) {
    try {
        const std::string wanted = vbUCase(fileName);
        for (const DirEntry& e : s.machine.files().list(folder)) {
            if (e.isDirectory || (e.attributes & (fileattr::Hidden | fileattr::System)) != 0)
                continue;
            if (vbUCase(vbTrim(e.name)) == wanted)
                return true;
        }
    } catch (const VbError&) {
        // A folder that cannot be listed finds nothing; the open below decides.
    }
    return false;
}

bool opensForReading(Suite& s, const std::string& path) {
    try {
        (void)s.machine.files().readFile(path);
        return true;
    } catch (const VbError&) {
        return false;
    }
}

} // namespace

bool CreateATextFile(Suite& s, const std::string& fileName, const std::string& folder,
                     const LineList& lines) {
    const std::string path = vbTrim(folder) + "\\" + vbTrim(fileName);
    try {
        std::string bytes;
        if (lines.empty())
            bytes = vbCrLf;
        for (const std::string& line : lines) {
            bytes += line;
            bytes += vbCrLf;
        }
        s.machine.files().writeFileAtomic(path, bytes);
        return true;
    } catch (const std::exception& e) {
        s.ui.msgBox("Error: " + errorDescription(e) + " in CreateATextFile of module Utility." +
                        std::string(vbCrLf) + "       Failed to create " + path + ". Program aborted.",
                    MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
}

std::string ReplaceCharacter(Suite& s, const std::string& text, const std::string& find,
                             const std::string& replacement) {
    try {
        if (text.empty())
            return "";
        const std::string from = vbTrim(find);
        const std::string to = vbTrim(replacement);
        if (from.size() != 1 || to.size() != 1) {
            s.ui.msgBox(
                "Error: paramemter entered must be a character. Error in ReplaceCharacter of module Utility",
                MsgButtons::OK, MsgWarning);
            return "";
        }
        std::string out = text;
        for (char& c : out)
            if (c == from[0])
                c = to[0];
        return out;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "ReplaceCharacter", "Utility");
        return "";
    }
}

bool FindStringInAFile(Suite& s, const std::string& fullPath, const std::string& text,
                       std::string& matchingLine) {
    try {
        const std::string wanted = vbTrim(text);
        for (const std::string& line : splitLines(s.machine.files().readFile(fullPath))) {
            if (line.empty())
                continue;
            if (containsIgnoreCase(line, wanted)) {
                matchingLine = vbTrim(line);
                return true;
            }
        }
        return false;
    } catch (const std::exception&) {
        return false; // a file that cannot be read simply holds no match
    }
}

bool CheckFileExists(Suite& s, const std::string& folder, const std::string& fileName) {
    try {
        s.ui.doEvents();
        const std::string path = folder + "\\" + fileName;
        for (int attempt = 0; attempt < 9; ++attempt) {
            const bool found = presentInListing(s, folder, fileName) || opensForReading(s, path);
            pauseAboutTwoSeconds(s.machine.clock());
            if (found)
                return true;
        }
        return false;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "CheckFileExists", "Utility");
        return false;
    }
}

std::string DeleteLastBackSlash(Suite& s, const std::string& path) {
    try {
        std::string p = vbTrim(path);
        if (!p.empty() && p.back() == '\\') {
            p.pop_back();
            p = vbTrim(p);
        }
        return p;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "DeleteLastBackSlash", "Utility");
        return "";
    }
}

bool IsAnInteger(const Variant& value) {
    switch (value.kind()) {
    case Variant::Kind::Null:
        return false;
    case Variant::Kind::String: {
        const auto number = vbParseNumber(value.asString());
        return number && std::isfinite(*number);
    }
    case Variant::Kind::Double:
        return std::isfinite(value.toDouble());
    default:
        return true; // Empty counts as zero; Long and Boolean are numbers
    }
}

Variant GetRegValue(Suite& s, const std::string& key, const std::string& name) {
    if (key.empty() || name.empty())
        return Variant(kUnknown);
    try {
        auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
        Variant v = lib->GetRegValue(vbTrim(key), vbTrim(name));
        lib.reset();
        if (v.isNull() || v.equalsEmpty())
            return Variant(kUnknown);
        return v;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "GetRegValue", "Utility");
        return Variant();
    }
}

std::int16_t startThroughLibrary(Suite& s, const std::string& commandLine, const std::string& parameters) {
    auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
    return lib->RunBatch(commandLine, parameters);
}

bool SetRegValue(Suite& s, const std::string& key, const std::string& name, const Variant& value) {
    // Only a value the library reports as written counts: a missing key or name, or a
    // library that cannot be created, is a failure the caller must see.
    if (key.empty() || name.empty())
        return false;
    try {
        auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
        // The library writes under HKEY_LOCAL_MACHINE whatever root it is given; callers pass 0.
        const bool written = lib->SetRegValue(0, vbTrim(key), vbTrim(name), value);
        lib.reset();
        return written;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "SetRegValue", "- Utility.");
        return false;
    }
}

std::string getHomeDir(Suite& s) {
    std::string home;
    try {
        const std::string folder = DeleteLastBackSlash(s, vbTrim(s.machine.programFolder()));
        const std::string support = "Support_Files";
        if (folder.find(support) != std::string::npos)
            home = DeleteLastBackSlash(s, folder.substr(0, folder.size() - support.size()));
        else if (CheckDirectoryExists(s, folder + "\\" + support))
            home = folder;
        else
            home = "Stop";
    } catch (const std::exception& e) {
        reportError(s.ui, e, "getHomeDir", "Utility");
    }
    return home;
}

} // namespace korva
