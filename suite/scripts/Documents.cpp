// Starting a file of the distribution through the library: the installers and the documents.
#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/scripts/Utility.h"

#include <exception>

namespace korva {

bool startFoundFile(Suite& s, const std::string& folder, const std::string& file, const std::string& notFound,
                    const std::string& notStarted) {
    if (!FindAFile(s, folder, file, false)) {
        s.ui.msgBox(notFound, MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
    s.ui.doEvents();
    const auto started = startThroughLibrary(s, "\"" + folder + "\\" + file + "\"", "");
    s.ui.doEvents();
    if (started != 0)
        s.ui.msgBox(notStarted, MsgButtons::OK, MsgIcon::Critical);
    return started == 0;
}

void OpenAFile(Suite& s, const std::string& folder, const std::string& fileName, const char* module) {
    guarded(s, "OpenAFile", module, [&] {
        const std::string name = vbTrim(fileName);
        startFoundFile(
            s, folder, name, "Error: '" + fileName + "' not found. Error in OpenAFile of module " + module,
            "Error: failed to start " + name + ". Error occurred in OpenAFile of module " + module);
    });
}

Control& documentButton(Suite& s, const Place& place, const std::string& name, const std::string& caption,
                        std::vector<std::string> files) {
    Control& button = place.button(name, caption);
    button.onClick = [&s, name, files = std::move(files)] {
        guarded(s, name + "_Click", kAutoLoadModule, [&] {
            for (const auto& file : files)
                OpenAFile(s, s.gHomeDir + "\\readme", file);
        });
    };
    return button;
}

} // namespace korva
