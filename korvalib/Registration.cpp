// The library's self-registration, as regsvr32 calls it: the ProgID and CLSID keys under
// HKLM\SOFTWARE\Classes that createObject follows to this file.
#include "korvalib/clsKORVALib.h"

#include "korva/platform/Machine.h"

#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace korva {
namespace {

// HRESULTs as regsvr32 reports them.
constexpr long kOk = 0;
constexpr long kFail = static_cast<std::int32_t>(0x80004005u);       // E_FAIL
constexpr long kClassError = static_cast<std::int32_t>(0x80040201u); // SELFREG_E_CLASS

const int kAnchor = 0; // an address inside this library, for dladdr

const std::string kProgIdKey = std::string("SOFTWARE\\Classes\\") + kKORVALibProgId;
const std::string kClsidKey = std::string("SOFTWARE\\Classes\\CLSID\\") + kKORVALibClsid;

// The Windows path of this library's file on the machine, or empty when it lies outside the drives.
std::string ownWindowsPath(Machine& machine) {
    Dl_info info{};
    if (dladdr(&kAnchor, &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    const std::filesystem::path host = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec)
        return {};
    return machine.files().windowsPath(host).value_or(std::string());
}

bool setDefault(Registry& reg, const std::string& key, const std::string& value) {
    reg.createKey(key);
    return reg.setValue(key, "", RegValue::text(value));
}

} // namespace
} // namespace korva

extern "C" long DllRegisterServer(korva::Machine* machine) {
    using namespace korva;
    if (!machine)
        return kFail;
    try {
        const std::string path = ownWindowsPath(*machine);
        if (path.empty())
            return kClassError;
        Registry& reg = machine->registry();
        const std::string server = kClsidKey + "\\InprocServer32";
        const bool written = setDefault(reg, kProgIdKey, kKORVALibProgId) &&
                             setDefault(reg, kProgIdKey + "\\CLSID", kKORVALibClsid) &&
                             setDefault(reg, kClsidKey, kKORVALibProgId) &&
                             setDefault(reg, kClsidKey + "\\ProgID", kKORVALibProgId) &&
                             setDefault(reg, server, path) &&
                             reg.setValue(server, "ThreadingModel", RegValue::text("Apartment"));
        return written ? kOk : kClassError;
    } catch (...) {
        return kClassError;
    }
}

extern "C" long DllUnregisterServer(korva::Machine* machine) {
    using namespace korva;
    if (!machine)
        return kFail;
    try {
        // Missing keys are no failure: the library is then unregistered already.
        Registry& reg = machine->registry();
        reg.deleteKey(kProgIdKey);
        reg.deleteKey(kClsidKey);
        return kOk;
    } catch (...) {
        return kClassError;
    }
}
