// SetupMySQL5027: the MySQL 5.0.27 setup program, here in its one use, removing an installed
// MySQL Server 5.0 after the user confirms: its service, its program files (its data folder
// stays, as an uninstall keeps the databases made since) and its registry entries.
// Exit status 0 when removed, 1 when not (the last box says why: not installed, cancelled, a
// running service, a failure part-way, after which a second run finishes the removal), 2 without
// a machine.
#include "korva/platform/ChildProcess.h"
#include "korva/platform/ProgramStart.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"
#include "tools/shared/boxanswers/BoxAnswers.h"
#include "tools/shared/service/Services.h"

#include <exception>
#include <string>
#include <vector>

namespace {

using korva::Machine;
using korva::MsgButtons;
using korva::MsgIcon;
using korva::MsgResult;
using korva::RegView;
using korva::Ui;

constexpr const char* kTitle = "MySQL Server 5.0 - Setup";
constexpr const char* kProduct = "MySQL Server 5.0";
constexpr const char* kProductKey = "SOFTWARE\\MySQL AB\\MySQL Server 5.0";
constexpr const char* kVendorKey = "SOFTWARE\\MySQL AB";
constexpr const char* kServices = "SYSTEM\\CurrentControlSet\\Services";
constexpr const char* kUninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

constexpr int kDone = 0, kNotDone = 1;

std::string text(Machine& m, const std::string& key, const std::string& name) {
    auto v = m.registry().queryValue(key, name);
    if (!v)
        return {};
    std::string s = v->data;
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return korva::vbTrim(s);
}

std::string withoutBackslash(std::string p) {
    while (p.size() > 3 && p.back() == '\\')
        p.pop_back();
    return p;
}

bool startsWithIgnoringCase(const std::string& s, const std::string& prefix) {
    return s.size() >= prefix.size() && korva::vbUCase(s.substr(0, prefix.size())) == korva::vbUCase(prefix);
}

// The services whose program lies in the product's bin folder.
std::vector<std::string> productServices(Machine& m, const std::string& location) {
    std::vector<std::string> found;
    const std::string bin = location + "\\bin\\";
    for (const std::string& name : m.registry().subKeys(kServices)) {
        std::string image = text(m, std::string(kServices) + "\\" + name, "ImagePath");
        if (!image.empty() && image.front() == '"')
            image.erase(0, 1);
        if (startsWithIgnoringCase(image, bin))
            found.push_back(name);
    }
    return found;
}

// Removes the folder's tree but its data folder; true when the folder itself went too.
bool removeTree(Machine& m, const std::string& folder, const std::string& keep) {
    auto& files = m.files();
    bool empty = true;
    for (const auto& e : files.list(folder)) {
        const std::string path = folder + "\\" + e.name;
        if (korva::vbUCase(path) == korva::vbUCase(keep)) {
            empty = false;
            continue;
        }
        if (e.isDirectory) {
            empty = removeTree(m, path, keep) && empty;
            continue;
        }
        if (e.attributes & korva::fileattr::ReadOnly) // an uninstall removes read-only files too
            files.setAttributes(path, e.attributes & ~korva::fileattr::ReadOnly);
        files.removeFile(path);
    }
    if (empty)
        files.removeDirectory(folder);
    return empty;
}

void removeUninstallEntries(Machine& m) {
    auto& registry = m.registry();
    for (const std::string& sub : registry.subKeys(kUninstall)) {
        const std::string key = std::string(kUninstall) + "\\" + sub;
        if (text(m, key, "DisplayName") == kProduct)
            registry.deleteKey(key);
    }
}

int removeProduct(Machine& m, Ui& ui) {
    const std::string location = withoutBackslash(text(m, kProductKey, "Location"));
    const std::string version = text(m, kProductKey, "Version");
    if (location.empty()) {
        ui.msgBox(std::string(kProduct) + " is not installed on this computer. There is nothing to remove.",
                  MsgButtons::OK, MsgIcon::Information, kTitle);
        return kNotDone;
    }
    const std::string named = std::string(kProduct) + (version.empty() ? "" : " (version " + version + ")");
    if (ui.msgBox("Do you want to remove " + named + " from '" + location + "'?" +
                      std::string(korva::vbCrLf) +
                      "Its service, its program files and its registry entries will be removed; its data "
                      "folder is kept.",
                  MsgButtons::YesNo, MsgIcon::Question, kTitle) != MsgResult::Yes)
        return kNotDone;

    const std::vector<std::string> services = productServices(m, location);
    for (const std::string& service : services) {
        if (korva::services::runningPid(m.folder(), service)) {
            ui.msgBox("The service '" + service + "' of " + kProduct + " is running. Stop it (net stop " +
                          service + ") and run Setup again to remove " + kProduct + ".",
                      MsgButtons::OK, MsgIcon::Critical, kTitle);
            return kNotDone;
        }
    }
    for (const std::string& service : services)
        m.registry().deleteKey(std::string(kServices) + "\\" + service);
    const std::string data = location + "\\data";
    bool dataKept = false;
    if (m.files().directoryExists(location))
        dataKept = !removeTree(m, location, data);
    m.registry().deleteKey(kProductKey);
    if (m.registry().subKeys(kVendorKey).empty())
        m.registry().deleteKey(kVendorKey);
    removeUninstallEntries(m);
    ui.msgBox(std::string(kProduct) + " has been removed from this computer." +
                  (dataKept ? std::string(korva::vbCrLf) + "The data folder '" + data + "' was kept." : ""),
              MsgButtons::OK, MsgIcon::Information, kTitle);
    return kDone;
}

// A failure part-way leaves what was removed removed; the product's key goes last, so a second
// run finds the product again and finishes.
int removeReporting(Machine& m, Ui& ui) {
    try {
        return removeProduct(m, ui);
    } catch (const std::exception& e) {
        const auto* vb = dynamic_cast<const korva::VbError*>(&e);
        ui.msgBox("Error: " + (vb ? vb->description() : std::string(e.what())) + ". " + kProduct +
                      " was not completely removed; run Setup again to finish.",
                  MsgButtons::OK, MsgIcon::Critical, kTitle);
        return kNotDone;
    }
}

} // namespace

static int programMain(int argc, char** argv) {
    auto machine = korva::openProgramMachine("SetupMySQL5027");
    if (!machine)
        return 2;
    // Its boxes are answered by the leading answer lines of the run that started it.
    auto ui = korva::createInstallerUi(argc, argv, kTitle, korva::runBoxRules());
    return korva::untilRunEnds([&] { return removeReporting(*machine, *ui); });
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
