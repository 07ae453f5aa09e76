// jdk-6u12-windows-i586-p.exe [/s]: installs the Java Development Kit 1.6.0_12 into the 32-bit
// Program Files (bin\java.exe, javaw.exe, javac.exe, jar.exe and the JavaSoft registry values)
// from the Windows Installer package appended to this program, as the real one unpacks its
// package and installs it; msiexec /x {ProductCode} removes it again. Run again, it repairs.
// /s: no box. Its only box has OK alone: it reads no control file, so the run that started it
// keeps its control lines. Exit codes: 0 done, 1603 failed (with a critical box unless /s).
#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "tools/shared/boxanswers/BoxAnswers.h"
#include "tools/shared/msi/MsiInstall.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {

constexpr const char* kTitle = "Java Development Kit 6 Update 12";
constexpr std::size_t kTrailer = 32; // "KORVA-PAYLOAD" + 19 digits

// The package behind this program, or nullopt when the program is damaged.
std::optional<std::string> payload() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::string self((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (self.size() < kTrailer || self.compare(self.size() - kTrailer, 13, "KORVA-PAYLOAD") != 0)
        return std::nullopt;
    const std::size_t size = std::stoull(self.substr(self.size() - kTrailer + 13, 19));
    if (size > self.size() - kTrailer)
        return std::nullopt;
    return self.substr(self.size() - kTrailer - size, size);
}

} // namespace

static int install(int argc, char** argv) {
    bool silent = false;
    for (int i = 1; i < argc; ++i)
        silent = silent || korva::equalsIgnoreCase(argv[i], "/s") || korva::equalsIgnoreCase(argv[i], "/qn");
    const auto machine = korva::Machine::openCurrentOrSay("jdk-6u12-windows-i586-p: ");
    if (!machine)
        return 1603;
    std::unique_ptr<korva::BasicUi> ui;
    auto box = [&](const std::string& text, korva::MsgIcon icon) {
        if (silent)
            return;
        if (!ui)
            ui = korva::createInstallerUi(argc, argv, kTitle);
        ui->msgBox(text, korva::MsgButtons::OK, icon);
    };

    const korva::msi::InstallerLock lock(*machine);
    if (!lock.held()) {
        box("Another installation is already in progress. Complete that installation before proceeding with "
            "this install.",
            korva::MsgIcon::Critical);
        return 1618;
    }
    korva::msi::recoverInterruptedInstall(*machine, [](const std::string&) {});
    auto& files = machine->files();
    const std::string temp = korva::msi::withBackslash(machine->system().windowsDirectory()) + "Temp";
    const std::string package = temp + "\\jdk1.6.0_12.msi";
    try {
        const std::optional<std::string> bytes = payload();
        if (!bytes)
            throw korva::msi::InstallError(1603, "The installer is damaged: it carries no package.");
        files.createDirectory(temp);
        files.writeFileAtomic(package, *bytes);
        const korva::msi::Package p = korva::msi::readPackage(files.hostPath(package));
        korva::msi::Installation installation(*machine, p, [](const std::string&) {});
        installation.install(package);
        files.removeFile(package);
        box("Java Development Kit 1.6.0_12 has been installed in '" +
                korva::msi::withoutBackslash(installation.directory("INSTALLDIR")) + "'.",
            korva::MsgIcon::Information);
        return 0;
    } catch (const std::exception& e) {
        try {
            if (files.fileExists(package))
                files.removeFile(package);
        } catch (const std::exception&) {
        }
        box("Error: Java Development Kit 1.6.0_12 was not installed. " + korva::cp1252FromUtf8(e.what()),
            korva::MsgIcon::Critical);
        return 1603;
    }
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(korva::untilRunEnds([&] { return install(argc, argv); }));
}
