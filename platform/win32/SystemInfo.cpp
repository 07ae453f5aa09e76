#include "korva/platform/SystemInfo.h"

#include <windows.h>

namespace korva {

std::optional<MemoryStatus> SystemQueries::memory() const {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return MemoryStatus{status.ullTotalPhys, status.ullAvailPhys};
}

} // namespace korva
