#include "korva/platform/Text.h"
#include "suite/core/ErrorReport.h"
#include "suite/core/Forms.h"
#include "suite/detect/Detection.h"
#include "suite/mysql/MySQLSetup.h"
#include "suite/mysql/ScriptRun.h"
#include "suite/scripts/ScriptCatalogue.h"
#include "suite/scripts/Utility.h"
#include "suite/sysinfo/SystemInformation.h"

namespace korva {

bool RunTestMySQL(Suite& s, bool silent) {
    auto& st = s.status;
    try {
        st.gMySQLWorks = false;
        if (st.strStatusMySQLDirectory != kInstalled || st.strMySQLDirectory == kUnknown) {
            if (!silent)
                s.ui.msgBox("MySQL is not installed on your machine. No test can be conducted.",
                            MsgButtons::OK, MsgIcon::Information);
            st.gMySQLTestMessage = "Fail 3: MySQL is not installed. No test can be conducted.";
            return false;
        }
        fillKORVAInfo(s, "strMySQLDirectory", DeleteLastBackSlash(s, st.strMySQLDirectory));
        const std::string m = st.strMySQLDirectory;
        if (!CreateSelectedTextFile(s, "x_TestMySQL.bat")) {
            if (!silent)
                s.ui.msgBox("Error: Failed to create MySQL test files.\r\nTest MySQL aborted.",
                            MsgButtons::OK, MsgIcon::Critical);
            st.gMySQLTestMessage = "Fail 1: Failed to create MySQL test files.";
            return false;
        }
        if (!FindAFile(s, m, "x_TestMySQL.bat", silent))
            return false;

        // The output is this suite's alone until it has been read.
        const FileLock mine = lockScriptFiles(s, m, "x_TestMySQL");
        if (!mine.held()) {
            const std::string waited = std::to_string(s.settings.scriptWaitSeconds);
            if (!silent)
                s.ui.msgBox("MySQL could not be tested: another program on this machine has been testing it "
                            "for " +
                                waited + " seconds. Please click 'Test MySQL' again later.",
                            MsgButtons::OK, MsgWarning);
            st.gMySQLTestMessage = "Fail 5: The MySQL test could not start within " + waited +
                                   " seconds, as another program was testing MySQL.";
            return false;
        }
        // Only this run's output counts: a list left by an earlier run would pass a stopped server.
        const std::string output = m + "\\xtestMySQL.txt";
        if (s.machine.files().fileExists(output))
            s.machine.files().removeFile(output);
        const ScriptRun run = runScriptAndWait(s, "\"" + m + "\\x_TestMySQL.bat\"");
        if (run.result != 0) {
            if (!silent)
                s.ui.msgBox("Error: failed to run testing MySQL.", MsgButtons::OK, MsgIcon::Critical);
            st.gMySQLTestMessage = "Fail 2: Failed to run test file.";
            return false;
        }

        // A script still running when the wait ran out has not answered, whatever it wrote so far;
        // nor is that a reading that the databases are missing, on which Configure would move the
        // data folder away.
        if (!run.ended) {
            const std::string waited = std::to_string(s.settings.scriptWaitSeconds);
            if (!silent)
                s.ui.msgBox("The MySQL test did not end within " + waited +
                                " seconds, so it is not known whether MySQL works.\r\n"
                                "Please wait a moment and click 'Test MySQL' again.",
                            MsgButtons::OK, MsgWarning);
            st.gMySQLTestMessage = "Fail 5: The MySQL test did not end within " + waited + " seconds.";
            return false;
        }
        std::string missing, line;
        auto found = [&](const char* name) { return FindStringInAFile(s, output, name, line); };
        if (!found("information_schema"))
            missing += "information_schema: not found.";
        if (!found("mysql"))
            missing += "; mysql: not found.";
        if (!found("test"))
            missing += "; test: not found.";
        if (missing.empty()) {
            if (!silent)
                s.ui.msgBox("MySQL has been installed on your machine.", MsgButtons::OK,
                            MsgIcon::Information);
            st.gMySQLWorks = true;
            st.gMySQLTestMessage = "Success: MySQL has been installed successfuly on your machine.";
            return true;
        }
        if (!silent)
            s.ui.msgBox("MySQL is either not installed or not configured correctly.\r\n" + missing,
                        MsgButtons::OK, MsgWarning);
        st.gMySQLTestMessage =
            "Fail 4: Missing system DBs. MySQL is either not installed or configured correctly "
            "on your machine. " +
            missing;
        return false;
    } catch (const std::exception& e) {
        reportError(s.ui, e, "RunTestMySQL", "Utility");
        return false;
    }
}

void cmdTestMySQL_Click(Suite& s) {
    guardedWork(s, "cmdTestMySQL_Click", kAutoLoadModule, [&] {
        if (CheckUpdateMySQL51(s, false)) {
            RunTestMySQL(s, false);
            if (s.status.gMySQLWorks)
                CreateDesktopIconVariable(s);
        }
    });
}

} // namespace korva
