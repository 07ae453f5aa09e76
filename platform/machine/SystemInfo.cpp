#include "korva/platform/SystemInfo.h"

#include <fstream>
#include <sstream>

namespace korva {

namespace {

// MemTotal / MemAvailable of /proc/meminfo, given in kB.
std::optional<MemoryStatus> hostMemory() {
    std::ifstream in("/proc/meminfo");
    if (!in)
        return std::nullopt;
    std::optional<std::uint64_t> total, avail;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        std::uint64_t kb = 0;
        if (!(fields >> key >> kb))
            continue;
        if (key == "MemTotal:")
            total = kb * 1024;
        else if (key == "MemAvailable:")
            avail = kb * 1024;
    }
    if (!total || !avail)
        return std::nullopt;
    return MemoryStatus{*total, *avail};
}

} // namespace

std::optional<MemoryStatus> SystemQueries::memory() const {
    using Source = MemoryFigure::Source;
    const MemoryFigure& total = m_facts.totalMemory;
    const MemoryFigure& avail = m_facts.availableMemory;
    if (total.source == Source::Fail || avail.source == Source::Fail)
        return std::nullopt;
    std::optional<MemoryStatus> host;
    if (total.source == Source::Host || avail.source == Source::Host) {
        host = hostMemory();
        if (!host)
            return std::nullopt;
    }
    return MemoryStatus{total.source == Source::Host ? host->totalPhys : total.bytes,
                        avail.source == Source::Host ? host->availPhys : avail.bytes};
}

} // namespace korva
