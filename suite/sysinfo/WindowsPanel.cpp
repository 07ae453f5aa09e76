// The Windows panel of the System Information tab and the suite's folder test.
#include "clsKORVALib.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/sysinfo/SystemInformation.h"

#include <exception>

namespace korva {

bool FillWinSysInfo(Suite& s) {
    try {
        auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
        lib->InitializeWinInfo();
        if (lib->GetWindowsVersion()) {
            s.gWinMajorVersion = lib->getWinMajorVersion();
            s.gWinMinorVersion = lib->getWinMinorVersion();
            s.gWinVersionCode = lib->getWinVersion();
            s.gPathProgramFiles = lib->getWinProgramFilesLocation();
            s.gWinUserLocation = lib->getWinUserLocation();
            s.gWinDescription = lib->getWinVerDescription();
            s.gWinExtraInfo = lib->getWinExtraInfo();
        } else {
            s.gWinMajorVersion = s.gWinMinorVersion = s.gWinVersionCode = s.gWinExtraInfo = 0;
            s.gPathProgramFiles = s.gWinUserLocation = s.gWinDescription = kUnknown;
        }

        Form& f = s.forms().AutoLoad();
        f.ctl("lblWindowsVersion")
            .setCaption(lib->getWinVerDescription() +
                        ", version: " + std::to_string(lib->getWinMajorVersion()) + "." +
                        std::to_string(lib->getWinMinorVersion()) + "." +
                        std::to_string(lib->getWinExtraInfo()));
        f.ctl("lblWindowsdirectory").setCaption(lib->WindowsDirectory());
        f.ctl("lblWindowsSysDir").setCaption(lib->SystemDirectory());
        if (lib->GetWinSystem()) {
            f.ctl("lblCPU").setCaption(std::to_string(lib->ProcessorType()));
            f.ctl("lblNumberProcessor").setCaption(std::to_string(lib->NumberOfProcessors()));
        }
        Get_Memory(s);
        lib.reset();
        return true;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "FillWinSysInfo", "Utility");
        return false;
    }
}

void Get_Memory(Suite& s) {
    try {
        auto lib = createObject<_clsKORVALib>(s.machine, s.ui, kKORVALibProgId);
        Form& f = s.forms().AutoLoad();
        f.ctl("lblTotalMemory").setCaption(std::to_string(lib->Get_TotalMemory()));
        f.ctl("lblAvailMemory").setCaption(std::to_string(lib->Get_AvailMemory()));
    } catch (const std::exception& e) {
        reportError(s.ui, e, "Get_Memory", "Utility");
    }
}

bool CheckDirectoryExists(Suite& s, const std::string& path, bool /*unused*/) {
    // Listing the folder is what pointing a folder list at it does: it must exist and be readable.
    try {
        if (!s.machine.files().directoryExists(path))
            return false;
        (void)s.machine.files().list(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace korva
