#include "suite/mysql/ScriptRun.h"

#include "korva/platform/Shell.h"

#include <chrono>

namespace korva {

FileLock lockScriptFiles(Suite& s, const std::string& folder, const std::string& name) {
    return s.machine.files().lock(folder + "\\" + name + ".lock",
                                  std::chrono::seconds(s.settings.scriptWaitSeconds));
}

ScriptRun runScriptAndWait(Suite& s, const std::string& scriptPath) {
    using namespace std::chrono_literals;
    ScriptRun run;
    ShellStart started = s.machine.shell().start(scriptPath, "");
    s.ui.doEvents();
    run.result = runBatchResult(started.code);
    if (run.result != 0 || !started.process)
        return run;
    // Short slices keep the result within a few tens of milliseconds of the script's end.
    constexpr auto slice = 20ms;
    const std::chrono::milliseconds limit = std::chrono::seconds(s.settings.scriptWaitSeconds);
    for (std::chrono::milliseconds waited{0}; waited < limit; waited += slice) {
        if (started.process->wait(slice)) {
            run.ended = true;
            break;
        }
        s.ui.doEvents();
    }
    return run;
}

} // namespace korva
