#pragma once
// _clsKORVALib: the default interface of the library's one public class, in its published
// order. The suite creates objects through createObject<_clsKORVALib>(machine, ui,
// "KORVALib.clsKORVALib") and releases them before returning; no member throws.
#include "korva/platform/Com.h"
#include "korva/platform/Variant.h"

#include <cstdint>
#include <string>

namespace korva {

enum enREG_KEYS : std::uint32_t {
    HKEY_CLASSES_ROOT = 0x80000000u,
    HKEY_CURRENT_USER = 0x80000001u,
    HKEY_LOCAL_MACHINE = 0x80000002u,
    HKEY_USERS = 0x80000003u,
    HKEY_PERFORMANCE_DATA = 0x80000004u,
    HKEY_CURRENT_CONFIG = 0x80000005u,
    HKEY_DYN_DATA = 0x80000006u,
};

// The type library's values, which differ from the Windows type numbers in places.
namespace enREG_TYPES {
inline constexpr std::int32_t REG_NONE = 0;
inline constexpr std::int32_t REG_SZ = 1;
inline constexpr std::int32_t REG_EXPAND_SZ = 2;
inline constexpr std::int32_t REG_BINARY = 3;
inline constexpr std::int32_t REG_BINARY_HEX = 8;
inline constexpr std::int32_t REG_BINARY_LONG = 9;
inline constexpr std::int32_t REG_DWORD = 4;
inline constexpr std::int32_t REG_QWORD = 5;
inline constexpr std::int32_t REG_DWORD_BIG_ENDIAN = 4;
inline constexpr std::int32_t REG_LINK = 6;
inline constexpr std::int32_t REG_MULTI_SZ = 7;
inline constexpr std::int32_t REG_RESOURCE_LIST = 8;
inline constexpr std::int32_t REG_FULL_RESOURCE_DESCRIPTOR = 9;
} // namespace enREG_TYPES

inline constexpr const char* kKORVALibProgId = "KORVALib.clsKORVALib";
// The class id the library registers under HKLM\SOFTWARE\Classes\CLSID.
inline constexpr const char* kKORVALibClsid = "{70F4A164-78F7-40C6-B3E8-9511840A88C4}";

class _clsKORVALib : public ComObject {
public:
    // System-information record, 0 until GetWinSystem fills them.
    virtual std::int32_t OemId() const = 0;
    virtual void OemId(std::int32_t v) = 0;
    virtual std::int32_t PageSize() const = 0;
    virtual void PageSize(std::int32_t v) = 0;
    virtual std::int32_t MinimumApplicationAddress() const = 0;
    virtual void MinimumApplicationAddress(std::int32_t v) = 0;
    virtual std::int32_t MaximumApplicationAddress() const = 0;
    virtual void MaximumApplicationAddress(std::int32_t v) = 0;
    virtual std::int32_t ActiveProcessorMask() const = 0;
    virtual void ActiveProcessorMask(std::int32_t v) = 0;
    virtual std::int32_t NumberOfProcessors() const = 0;
    virtual void NumberOfProcessors(std::int32_t v) = 0;
    virtual std::int32_t ProcessorType() const = 0;
    virtual void ProcessorType(std::int32_t v) = 0;
    virtual std::int32_t AllocationGranularity() const = 0;
    virtual void AllocationGranularity(std::int32_t v) = 0;
    virtual std::int32_t Reserved() const = 0;
    virtual void Reserved(std::int32_t v) = 0;

    virtual bool GetWindowsVersion() = 0;
    virtual bool GetWinSystem() = 0;
    virtual std::int32_t Get_TotalMemory() = 0;
    virtual std::int32_t Get_AvailMemory() = 0;
    virtual Variant GetRegValue(const std::string& strKey, const std::string& strName) = 0;
    virtual bool SetRegValue(std::uint32_t MyRegkey, const std::string& strKey, const std::string& strName,
                             const Variant& strData) = 0;
    virtual std::int16_t RunBatch(const std::string& strDOSCommandLine,
                                  const std::string& strParameters = {}) = 0;
    // strParameters must be given: an Empty Variant is the "argument not optional" failure.
    virtual bool RunBatchOnDosShell(const std::string& strDocbatfilename, const Variant& strParameters) = 0;
    virtual bool CheckIfDirectoryExists(const std::string& strPath, bool bSuppresserrorMessage = false) = 0;
    virtual std::string WindowsDirectory() = 0;
    virtual std::string SystemDirectory() = 0;
    virtual std::int32_t getWinMajorVersion() = 0;
    virtual std::int32_t getWinMinorVersion() = 0;
    virtual std::int32_t getWinExtraInfo() = 0;
    virtual std::int32_t getWinVersion() = 0;
    virtual std::string getWinVerDescription() = 0;
    virtual std::string getWinProgramFilesLocation() = 0;
    virtual std::string getWinUserLocation() = 0;
    virtual bool setWinProgramFilesLocation(const std::string& strIn) = 0;
    virtual bool setWinUserLocation(const std::string& strIn) = 0;
    virtual void InitializeWinInfo() = 0;
};

} // namespace korva
