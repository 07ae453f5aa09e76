#pragma once
// Windows queries of the simulated machine, from machine.ini.
#include <cstdint>
#include <optional>
#include <string>

namespace korva {

struct OsVersionInfo {
    std::uint32_t major = 6, minor = 1, build = 7601, platformId = 2;
    std::string csd = "Service Pack 1";
};

// The nine 32-bit fields of the system-information record, in this order.
struct SystemInfoRecord {
    std::uint32_t OemId = 0, PageSize = 4096, MinimumApplicationAddress = 65536,
                  MaximumApplicationAddress = 2147418111, ActiveProcessorMask = 3, NumberOfProcessors = 2,
                  ProcessorType = 586, AllocationGranularity = 65536, Reserved = 0;
};

struct MemoryStatus {
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
};

// One figure of [memory]: a number, the host's figure read at each query (also when the key is
// missing), or the word fail, which makes the memory query fail.
struct MemoryFigure {
    enum class Source { Number, Host, Fail };
    Source source = Source::Host;
    std::uint64_t bytes = 0; // for Number

    static MemoryFigure number(std::uint64_t bytes) { return {Source::Number, bytes}; }
    static MemoryFigure failing() { return {Source::Fail, 0}; }
};

struct WindowsFacts {
    OsVersionInfo version;
    SystemInfoRecord system;
    MemoryFigure totalMemory, availableMemory;
    int bits = 64;
    std::string windowsDirectory = "C:\\Windows";
    std::string systemDirectory = "C:\\Windows\\system32";
};

class SystemQueries {
public:
    explicit SystemQueries(WindowsFacts facts) : m_facts(std::move(facts)) {}
    const OsVersionInfo& version() const { return m_facts.version; }
    const SystemInfoRecord& systemInfo() const { return m_facts.system; }
    // nullopt when a figure is fail, or when a host figure cannot be read.
    std::optional<MemoryStatus> memory() const;
    bool is64Bit() const { return m_facts.bits == 64; }
    const std::string& windowsDirectory() const { return m_facts.windowsDirectory; }
    const std::string& systemDirectory() const { return m_facts.systemDirectory; }

private:
    WindowsFacts m_facts;
};

} // namespace korva
