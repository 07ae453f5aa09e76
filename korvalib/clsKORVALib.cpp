// clsKORVALib: the library's Windows helpers over the machine and the Ui it was created for.
// Every public member catches its own failures, reports them in a message box and returns its
// neutral value; nothing leaves the library as an exception.
#include "korvalib/clsKORVALib.h"

#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "korva/platform/Ui.h"
#include "korva/platform/VbConvert.h"
#include "korva/platform/VbError.h"

#include <cstdint>
#include <exception>
#include <string>

namespace korva {
namespace {

constexpr const char* kModule = "clsKORVALib";
// The registry members report under the names their texts have always used.
constexpr const char* kReadModule = "Utility";
constexpr const char* kWriteModule = "- clsKORVALib.";
constexpr const char* kUnknown = "Unknown";

// GetWindowsDirectory/GetSystemDirectory get a buffer of this many characters.
constexpr std::size_t kDirectoryBuffer = 145;

constexpr const char* kProgramFiles = "C:\\Program Files";
constexpr const char* kProgramFilesX86 = "C:\\Program Files (x86)";
constexpr const char* kDocumentsAndSettings = "C:\\Documents and Settings";
constexpr const char* kUsersPublic = "C:\\Users\\Public";

// The folders a Windows version is recognised by, in the order they are tried.
struct FolderLayout {
    std::int32_t versionCode;
    const char* programFiles;
    const char* userLocation;
    const char* description;
    std::int32_t newCode;
};
constexpr FolderLayout kFolderLayouts[] = {
    {5020, kProgramFiles, kDocumentsAndSettings, "Windows 2000", 5020},
    {5120, kProgramFiles, kDocumentsAndSettings, "Windows XP 32 Bit", 5120},
    {5220, kProgramFilesX86, kUsersPublic, "Windows XP 64 Bit", 5221},
    {5220, kProgramFiles, kDocumentsAndSettings, "Windows 2003 Server", 5220},
    // The 32-bit test comes first, so a 64-bit Vista reads as 32-bit.
    {6020, kProgramFiles, kUsersPublic, "Vista 32 Bit", 6020},
    {6020, kProgramFilesX86, kUsersPublic, "Vista 64 Bit/Windows 2008 Server", 6021},
    {6120, kProgramFilesX86, kUsersPublic, "Windows 7 64 Bit", 6121},
    {6120, kProgramFiles, kUsersPublic, "Windows 7, 32 bit OS", 6120},
};

std::int32_t asLong(std::uint32_t field) {
    return static_cast<std::int32_t>(field);
}

std::int32_t megabytes(std::uint64_t bytes) {
    // A division by a power of two is exact in a double, so only the rounding decides.
    return vbCLng(static_cast<double>(bytes) / (1024.0 * 1024.0));
}

} // namespace

class clsKORVALib final : public _clsKORVALib {
public:
    clsKORVALib(Machine& machine, Ui& ui) : m_machine(machine), m_ui(ui) {}

    std::int32_t OemId() const override { return m_sys.OemId; }
    void OemId(std::int32_t v) override { m_sys.OemId = v; }
    std::int32_t PageSize() const override { return m_sys.PageSize; }
    void PageSize(std::int32_t v) override { m_sys.PageSize = v; }
    std::int32_t MinimumApplicationAddress() const override { return m_sys.MinimumApplicationAddress; }
    void MinimumApplicationAddress(std::int32_t v) override { m_sys.MinimumApplicationAddress = v; }
    std::int32_t MaximumApplicationAddress() const override { return m_sys.MaximumApplicationAddress; }
    void MaximumApplicationAddress(std::int32_t v) override { m_sys.MaximumApplicationAddress = v; }
    std::int32_t ActiveProcessorMask() const override { return m_sys.ActiveProcessorMask; }
    void ActiveProcessorMask(std::int32_t v) override { m_sys.ActiveProcessorMask = v; }
    std::int32_t NumberOfProcessors() const override { return m_sys.NumberOfProcessors; }
    void NumberOfProcessors(std::int32_t v) override { m_sys.NumberOfProcessors = v; }
    std::int32_t ProcessorType() const override { return m_sys.ProcessorType; }
    void ProcessorType(std::int32_t v) override { m_sys.ProcessorType = v; }
    std::int32_t AllocationGranularity() const override { return m_sys.AllocationGranularity; }
    void AllocationGranularity(std::int32_t v) override { m_sys.AllocationGranularity = v; }
    std::int32_t Reserved() const override { return m_sys.Reserved; }
    void Reserved(std::int32_t v) override { m_sys.Reserved = v; }

    bool GetWindowsVersion() override;
    bool GetWinSystem() override;
    std::int32_t Get_TotalMemory() override;
    std::int32_t Get_AvailMemory() override;
    Variant GetRegValue(const std::string& strKey, const std::string& strName) override;
    bool SetRegValue(std::uint32_t MyRegkey, const std::string& strKey, const std::string& strName,
                     const Variant& strData) override;
    std::int16_t RunBatch(const std::string& strDOSCommandLine, const std::string& strParameters) override;
    bool RunBatchOnDosShell(const std::string& strDocbatfilename, const Variant& strParameters) override;
    bool CheckIfDirectoryExists(const std::string& strPath, bool bSuppresserrorMessage) override;
    std::string WindowsDirectory() override;
    std::string SystemDirectory() override;
    std::int32_t getWinMajorVersion() override { return m_win.major; }
    std::int32_t getWinMinorVersion() override { return m_win.minor; }
    std::int32_t getWinExtraInfo() override { return m_win.extraInfo; }
    std::int32_t getWinVersion() override { return m_win.versionCode; }
    std::string getWinVerDescription() override { return m_win.description; }
    std::string getWinProgramFilesLocation() override { return m_win.programFiles; }
    std::string getWinUserLocation() override { return m_win.userLocation; }
    bool setWinProgramFilesLocation(const std::string& strIn) override;
    bool setWinUserLocation(const std::string& strIn) override;
    void InitializeWinInfo() override { m_win = WinInfo{}; }

private:
    struct SysInfo {
        std::int32_t OemId = 0, PageSize = 0, MinimumApplicationAddress = 0, MaximumApplicationAddress = 0,
                     ActiveProcessorMask = 0, NumberOfProcessors = 0, ProcessorType = 0,
                     AllocationGranularity = 0, Reserved = 0;
    };
    struct WinInfo {
        std::int32_t major = 0, minor = 0, extraInfo = 0, versionCode = 0;
        std::string description = kUnknown;
        std::string programFiles = kUnknown;
        std::string userLocation = kUnknown;
    };

    // The machine has only HKEY_LOCAL_MACHINE, so the workers take no root key.
    Variant RegGetKeyValue(const std::string& key, const std::string& name);
    bool RegSetKeyValue(const std::string& key, const std::string& name, const Variant& data);
    bool FindWindowsVersion();
    bool bothExist(const char* a, const char* b) {
        return CheckIfDirectoryExists(a, true) && CheckIfDirectoryExists(b, true);
    }
    std::string directoryFromBuffer(const std::string& folder) const;
    std::int32_t memoryFigure(bool total, std::int32_t failure, const char* procedure);

    // The failure report; a failing box must not become a failure of its own, but a run that
    // ended at the box goes on ending.
    void report(const std::exception& e, const char* procedure, const char* module) {
        try {
            m_ui.msgBox(errorReportText(errorDescription(e), procedure, module), MsgButtons::OK, MsgWarning);
        } catch (const RunEnd&) {
            throw;
        } catch (...) {
        }
    }
    // Runs a member's body: a failure is reported as procedure of module and gives failure.
    template <class T, class Body>
    T guarded(const char* procedure, const char* module, T failure, Body&& body) {
        try {
            return body();
        } catch (const std::exception& e) {
            report(e, procedure, module);
            return failure;
        }
    }

    Machine& m_machine;
    Ui& m_ui;
    SysInfo m_sys;
    WinInfo m_win;
};

// ---- Registry -------------------------------------------------------------------------------

Variant clsKORVALib::GetRegValue(const std::string& strKey, const std::string& strName) {
    Variant result;
    try {
        if (strKey.empty() || strName.empty())
            return Variant(kUnknown);
        result = RegGetKeyValue(vbTrim(strKey), vbTrim(strName));
        if (result.isNull() || result.equalsEmpty() || result.toText().empty())
            result = Variant(kUnknown);
    } catch (const std::exception& e) {
        report(e, "GetRegValue", kReadModule);
    }
    return result;
}

Variant clsKORVALib::RegGetKeyValue(const std::string& key, const std::string& name) {
    return guarded("RegGetKeyValue", kReadModule, Variant(std::string()), [&]() -> Variant {
        Registry& reg = m_machine.registry();
        // Read and write rights, as for a write: a key the process may not write reads as missing.
        if (!reg.openKey(key, RegAccess::ReadWrite))
            return {};
        // A missing value is as silent as a missing key: the detection relies on it.
        const std::optional<RegValue> value = reg.queryValue(key, name);
        if (!value)
            return {};
        const std::string& data = value->data;
        switch (value->type) {
        case regtype::REG_SZ:
        case regtype::REG_EXPAND_SZ:
        case regtype::REG_LINK:
        case regtype::REG_MULTI_SZ:
        case regtype::REG_BINARY:
        case regtype::REG_RESOURCE_LIST:
        case regtype::REG_FULL_RESOURCE_DESCRIPTOR:
            // The stored bytes without the final one (the terminating zero of a text).
            return Variant(data.empty() ? std::string() : data.substr(0, data.size() - 1));
        case regtype::REG_DWORD: {
            if (data.size() > 4)
                return {}; // does not fit the 4-byte buffer: the data read fails
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < data.size(); ++i)
                v |= static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
            return Variant(static_cast<std::int32_t>(v));
        }
        default:
            m_ui.msgBox("Warning: The registry data type is not supported: " + std::to_string(value->type) +
                        ".");
            return {};
        }
    });
}

bool clsKORVALib::SetRegValue(std::uint32_t /*MyRegkey*/, const std::string& strKey,
                              const std::string& strName, const Variant& strData) {
    // MyRegkey is accepted and not used: the suite relies on every write landing in HKLM.
    return guarded("SetRegValue", kWriteModule, false, [&] {
        return !strKey.empty() && !strName.empty() &&
               RegSetKeyValue(vbTrim(strKey), vbTrim(strName), strData);
    });
}

bool clsKORVALib::RegSetKeyValue(const std::string& key, const std::string& name, const Variant& data) {
    return guarded("RegSetKeyValue", kWriteModule, false, [&] {
        Registry& reg = m_machine.registry();
        if (!reg.openKey(key, RegAccess::ReadWrite))
            return false;
        // Only existing values are written, and with the type they have.
        const std::optional<RegValue> existing = reg.queryValue(key, name);
        if (!existing)
            return false;
        const std::uint32_t type = existing->type;
        switch (type) {
        case regtype::REG_SZ:
        case regtype::REG_EXPAND_SZ:
        case regtype::REG_MULTI_SZ:
            // With the terminating zero, as Windows requires of these types: a reader drops the
            // last stored byte, and without it the value would read back one character short.
            return reg.setValue(key, name, RegValue::text(data.toText(), type));
        case regtype::REG_DWORD:
            return reg.setValue(key, name,
                                RegValue::dword(static_cast<std::uint32_t>(vbCLng(data.toDouble()))));
        default:
            // Binary values included: their byte layout is not settled and nothing writes them.
            m_ui.msgBox("Warning: Registry type of " + std::to_string(type) +
                            " is not supported. Setting value failed in RegSetKeyValue of module - " +
                            kModule + ".",
                        MsgButtons::OK, MsgWarning);
            return false;
        }
    });
}

// ---- Windows version and folders ------------------------------------------------------------

bool clsKORVALib::GetWindowsVersion() {
    return guarded("GetWindowsVersion", kModule, false, [&] {
        if (!FindWindowsVersion()) {
            m_ui.msgBox(
                std::string("Error: Windows version information not found. Error in GetWindowsVersion of "
                            "module ") +
                    kModule,
                MsgButtons::OK, MsgWarning);
            return false;
        }
        return true;
    });
}

bool clsKORVALib::FindWindowsVersion() {
    return guarded("FindWindowsVersion", kModule, false, [&] {
        const OsVersionInfo& os = m_machine.system().version();
        const std::int32_t a = asLong(os.major), b = asLong(os.minor), p = asLong(os.platformId);
        std::string d = "Windows version: Unknown ";
        std::string f, u;
        const std::int64_t wide = std::int64_t{a} * 1000 + std::int64_t{b} * 100 + std::int64_t{p} * 10;
        std::int32_t c = vbCLng(static_cast<double>(wide)); // a Long, as the code always was

        switch (c) {
        case 6120:
            d = "Windows 7 64 Bit";
            break;
        case 5120:
            d = "Windows XP 32 Bit";
            break;
        case 5020:
            d = "Windows 2000";
            break;
        default:
            break;
        }

        // The first layout of the version whose two folders exist wins (some set a new code).
        for (const FolderLayout& l : kFolderLayouts) {
            if (l.versionCode == c && bothExist(l.programFiles, l.userLocation)) {
                d = l.description;
                f = l.programFiles;
                u = l.userLocation;
                c = l.newCode;
                break;
            }
        }

        if (a < 4)
            d = "Windows earlier than 95: ";
        else if (a == 4)
            d = p == 2 ? "Windows NT version: " : p == 1 ? "Windows 95 version: " : "Windows NT/95 version: ";

        m_win.major = a;
        m_win.minor = b;
        m_win.extraInfo = p;
        m_win.versionCode = c;
        m_win.description = std::move(d);
        m_win.programFiles = std::move(f);
        m_win.userLocation = std::move(u);
        return true;
    });
}

std::string clsKORVALib::directoryFromBuffer(const std::string& folder) const {
    // Windows fills the buffer only when the folder and its terminating zero fit; otherwise it
    // reports the size it would need and writes nothing, so there is no folder to return.
    return folder.size() < kDirectoryBuffer ? folder : std::string();
}

std::string clsKORVALib::WindowsDirectory() {
    return guarded("WindowsDirectory", kModule, std::string(),
                   [&] { return directoryFromBuffer(m_machine.system().windowsDirectory()); });
}

std::string clsKORVALib::SystemDirectory() {
    return guarded("SystemDirectory", kModule, std::string(),
                   [&] { return directoryFromBuffer(m_machine.system().systemDirectory()); });
}

bool clsKORVALib::setWinProgramFilesLocation(const std::string& strIn) {
    return guarded("setWinProgramFilesLocation", kModule, false, [&] {
        m_win.programFiles = strIn;
        return true;
    });
}

bool clsKORVALib::setWinUserLocation(const std::string& strIn) {
    return guarded("setWinUserLocation", kModule, false, [&] {
        m_win.userLocation = strIn;
        return true;
    });
}

// ---- Memory and processor -------------------------------------------------------------------

bool clsKORVALib::GetWinSystem() {
    return guarded("GetWinSystem", kModule, false, [&] {
        m_sys = SysInfo{};
        const SystemInfoRecord& r = m_machine.system().systemInfo();
        m_sys = SysInfo{asLong(r.OemId),
                        asLong(r.PageSize),
                        asLong(r.MinimumApplicationAddress),
                        asLong(r.MaximumApplicationAddress),
                        asLong(r.ActiveProcessorMask),
                        asLong(r.NumberOfProcessors),
                        asLong(r.ProcessorType),
                        asLong(r.AllocationGranularity),
                        asLong(r.Reserved)};
        return true;
    });
}

std::int32_t clsKORVALib::memoryFigure(bool total, std::int32_t failure, const char* procedure) {
    return guarded(procedure, kModule, failure, [&] {
        const std::optional<MemoryStatus> status = m_machine.system().memory();
        if (!status)
            return failure; // the query failed: silently the failure value
        return megabytes(total ? status->totalPhys : status->availPhys);
    });
}

std::int32_t clsKORVALib::Get_TotalMemory() {
    return memoryFigure(true, -1, "Get_TotalMemory");
}

std::int32_t clsKORVALib::Get_AvailMemory() {
    return memoryFigure(false, 0, "Get_AvailMemory");
}

// ---- Processes ------------------------------------------------------------------------------

std::int16_t clsKORVALib::RunBatch(const std::string& strDOSCommandLine, const std::string& strParameters) {
    // Silent by contract: the result tells the caller.
    try {
        return runBatchResult(m_machine.shell().execute(strDOSCommandLine, strParameters));
    } catch (...) {
        return -2;
    }
}

bool clsKORVALib::RunBatchOnDosShell(const std::string& strDocbatfilename, const Variant& strParameters) {
    return guarded("RunBatchOnDosShell", kModule, false, [&] {
        m_ui.doEvents();
        if (strParameters.isEmpty())
            throw VbError(vberr::ArgumentNotOptional);
        const std::int16_t r = RunBatch(strDocbatfilename, strParameters.toText());
        m_ui.doEvents();
        if (r != 0)
            m_ui.msgBox(std::string("Error: failed to RunBatchOnDosShell. In RunBatchOnDosShell of module ") +
                            kModule,
                        MsgButtons::OK, MsgWarning);
        m_ui.doEvents();
        return true;
    });
}

bool clsKORVALib::CheckIfDirectoryExists(const std::string& strPath, bool /*bSuppresserrorMessage*/) {
    // Never shows and never raises, whatever the path.
    try {
        return m_machine.files().directoryExists(strPath);
    } catch (...) {
        return false;
    }
}

} // namespace korva

// The factory the platform's createObject calls after following the registration keys.
extern "C" korva::ComObject* KorvaCreateInstance(const char* clsid, korva::Machine* machine, korva::Ui* ui) {
    if (!clsid || !machine || !ui || !korva::equalsIgnoreCase(clsid, korva::kKORVALibClsid))
        return nullptr;
    try {
        return new korva::clsKORVALib(*machine, *ui);
    } catch (...) {
        return nullptr;
    }
}
