// The machine is the Windows the program runs on: its registry, drives, shell and queries.
// Nothing is kept beside the program; the folder the caller names is only remembered.
#include "korva/platform/Machine.h"

#include "Win32Util.h"

#include <objbase.h>
#include <windows.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace korva {

namespace {

std::string moduleFileName() {
    char path[MAX_PATH + 1] = {};
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    return std::string(path, n);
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
