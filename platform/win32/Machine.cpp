// The machine is the Windows the program runs on: its registry, drives, shell and queries.
// Nothing is kept beside the program; the folder the caller names is only remembered.
#include "korva/platform/Machine.h"

#include "Win32Util.h"

#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace fs = std::filesystem;

namespace korva {

namespace {

// A wide path in the ANSI code page, the suite's text; nothing where a character has no form.
std::optional<std::string> ansiForm(const std::wstring& wide) {
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0,
                                      nullptr, &lost);
    if (lost || n <= 0)
        return std::nullopt;
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::vector<std::wstring> components(const std::wstring& path) {
    std::vector<std::wstring> parts(1);
    for (const wchar_t c : path)
        if (c == L'\\')
            parts.emplace_back();
        else
            parts.back() += c;
    return parts;
}

// The program's own path as the suite's ANSI text and its scripts can use it. Read in Unicode:
// a folder named in another script (a user's name in Cyrillic on code page 1252) is given by its
// short name, and so are the outer folders, leftmost first, of a folder so deep that the
// distribution's files would pass MAX_PATH. The other names stay as they are: the suite finds
// its home by its "Support_Files" folder, which the shortening reaches last. Where the volume
// keeps no short names, the lost characters read '?', which no path holds, and Setup says so.
std::string moduleFileName() {
    std::wstring wide(32768, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()));
    wide.resize(n < wide.size() ? n : 0);
    std::wstring brief(32768, L'\0');
    const DWORD m = GetShortPathNameW(wide.c_str(), brief.data(), static_cast<DWORD>(brief.size()));
    brief.resize(m < brief.size() ? m : 0);
    const std::vector<std::wstring> names = components(wide), shortNames = components(brief);
    const bool paired = shortNames.size() == names.size();
    std::vector<std::string> chosen;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::optional<std::string> name = ansiForm(names[i]);
        if (!name && paired)
            name = ansiForm(shortNames[i]);
        // The lost characters as '?'.
        if (!name) {
            name.emplace(names[i].size() * 2 + 1, '\0');
            const int k = WideCharToMultiByte(CP_ACP, 0, names[i].c_str(), static_cast<int>(names[i].size()),
                                              name->data(), static_cast<int>(name->size()), nullptr, nullptr);
            name->resize(k > 0 ? static_cast<std::size_t>(k) : 0);
        }
        chosen.push_back(*name);
    }
    auto joined = [&] {
        std::string path;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            path += (i ? "\\" : "") + chosen[i];
        return path;
    };
    // The program's own name stays; the folders from the left as far as needed.
    for (std::size_t i = 1;
         paired && i + 1 < chosen.size() && joined().size() + Machine::kDeepestInDistribution >= MAX_PATH;
         ++i)
        if (const std::optional<std::string> name = ansiForm(shortNames[i]))
            chosen[i] = *name;
    return joined();
}

std::uint32_t low32(std::uint64_t v) {
    return static_cast<std::uint32_t>(v & 0xFFFFFFFFu);
}

// The version record as GetVersionEx gives it to a program without a compatibility manifest,
// which is what the suite's texts and version codes were written against.
OsVersionInfo versionRecord() {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExA(&v);
#pragma GCC diagnostic pop
    return {v.dwMajorVersion, v.dwMinorVersion, v.dwBuildNumber, v.dwPlatformId, v.szCSDVersion};
}

// The nine fields as a 32-bit program reads them: an address above its 2 GB space is shown as
// the top of that space.
SystemInfoRecord systemRecord() {
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    constexpr std::uint64_t top32 = 0x7FFEFFFF;
    SystemInfoRecord r;
    r.OemId = si.wProcessorArchitecture | (static_cast<std::uint32_t>(si.wReserved) << 16);
    r.PageSize = si.dwPageSize;
    r.MinimumApplicationAddress = low32(reinterpret_cast<std::uintptr_t>(si.lpMinimumApplicationAddress));
    r.MaximumApplicationAddress = low32(
        std::min<std::uint64_t>(reinterpret_cast<std::uintptr_t>(si.lpMaximumApplicationAddress), top32));
    r.ActiveProcessorMask = low32(si.dwActiveProcessorMask);
    r.NumberOfProcessors = si.dwNumberOfProcessors;
    r.ProcessorType = si.dwProcessorType;
    r.AllocationGranularity = si.dwAllocationGranularity;
    r.Reserved = si.wProcessorLevel | (static_cast<std::uint32_t>(si.wProcessorRevision) << 16);
    return r;
}

std::string systemFolder(UINT(WINAPI* query)(LPSTR, UINT)) {
    char path[MAX_PATH + 1] = {};
    const UINT n = query(path, MAX_PATH);
    return n && n <= MAX_PATH ? std::string(path, n) : std::string();
}

} // namespace

std::unique_ptr<Machine> Machine::open(const fs::path& folderPath) {
    // The shell starts documents through COM handlers; the library is created through COM.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);

    WindowsFacts facts;
    facts.version = versionRecord();
    facts.system = systemRecord();
    facts.bits = win32::is64BitWindows() ? 64 : 32;
    facts.windowsDirectory = systemFolder(GetWindowsDirectoryA);
    facts.systemDirectory = systemFolder(GetSystemDirectoryA);

    std::unique_ptr<Machine> m(new Machine());
    m->m_folder = folderPath;
    m->m_system = std::make_unique<SystemQueries>(facts);
    m->m_files = std::make_unique<FileSystem>(fs::path(), std::vector<DriveInfo>{});
    m->m_registry = std::make_unique<Registry>(fs::path(), facts.bits == 64);
    m->m_shell = std::make_unique<Shell>(
        *m->m_files, fs::path(), std::vector<std::pair<std::string, std::string>>{}, facts.systemDirectory);
    m->setClock(std::make_unique<SystemClock>());
    m->m_programPath = moduleFileName();
    return m;
}

fs::path Machine::locate() {
    return fs::path(moduleFileName()).parent_path();
}

} // namespace korva
