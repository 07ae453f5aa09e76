#include "tools/shared/service/Services.h"

#include "korva/platform/ServiceRecord.h"
#include "korva/platform/Text.h"
#include "tools/shared/service/HostProcess.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korva::services {

std::string serviceKey(std::string_view name) {
    return std::string(kServicesKey) + "\\" + std::string(name);
}

fs::path stateFolder(const fs::path& machineFolder) {
    return fs::absolute(machineFolder).lexically_normal() / "services";
}

fs::path pidFile(const fs::path& machineFolder, std::string_view name) {
    return stateFolder(machineFolder) / (utf8FromCp1252(name) + ".pid");
}

std::string storedText(const Registry& registry, const std::string& key, std::string_view value) {
    const auto v = registry.queryValue(key, value, RegView::Native);
    if (!v)
        return {};
    std::string text = v->data;
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

std::optional<std::string> findService(const Registry& registry, std::string_view nameOrDisplay) {
    const std::string root(kServicesKey);
    const auto names = registry.subKeys(root, RegView::Native);
    for (const auto& name : names)
        if (equalsIgnoreCase(name, nameOrDisplay))
            return name;
    for (const auto& name : names)
        if (equalsIgnoreCase(storedText(registry, root + "\\" + name, "DisplayName"), nameOrDisplay))
            return name;
    return std::nullopt;
}

std::string displayName(const Registry& registry, const std::string& name) {
    std::string shown = storedText(registry, serviceKey(name), "DisplayName");
    return shown.empty() ? name : shown;
}

std::optional<int> runningPid(const fs::path& machineFolder, std::string_view name) {
    return recordedServiceProcess(machineFolder, pidFile(machineFolder, name));
}

void writePidFile(const fs::path& machineFolder, std::string_view name, int pid) {
    writeServiceRecord(pidFile(machineFolder, name), pid);
}

void removePidFile(const fs::path& machineFolder, std::string_view name) {
    std::error_code ec;
    fs::remove(pidFile(machineFolder, name), ec);
}

std::vector<std::string> runningServices(const fs::path& machineFolder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(stateFolder(machineFolder), ec)) {
        if (entry.path().extension() != ".pid")
            continue;
        const std::string name = cp1252FromUtf8(entry.path().stem().string());
        if (runningPid(machineFolder, name))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return lessIgnoreCase(a, b); });
    return names;
}

} // namespace korva::services
