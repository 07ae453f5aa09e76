#include "setup/modRegisterOCX.h"

#include "korva/platform/ProgramStart.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include <exception>

namespace korva::setup {

namespace {

constexpr const char* kModule = "modRegisterMSOCX.";

void warn(Setup& s, const std::exception& e, const std::string& procedure) {
    s.ui.msgBox(errorReportText(errorDescription(e), procedure, kModule), MsgButtons::OK, MsgWarning);
}

// A text function's body: a failure is warned about and gives the empty text.
template <class Body> std::string textOrWarning(Setup& s, const char* procedure, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        warn(s, e, procedure);
        return {};
    }
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// A path inside a batch line: the command interpreter expands % even within double quotes.
std::string batchPath(const std::string& path) {
    std::string out;
    for (char c : path) {
        out += c;
        if (c == '%')
            out += '%';
    }
    return out;
}

} // namespace

std::string DeleteLastBackSlash(Setup& s, const std::string& path) {
    return textOrWarning(s, "DeleteLastBackSlash", [&] { return withoutLastBackslash(path); });
}

std::string WindowsDirectory(Setup& s) {
    return textOrWarning(s, "WindowsDirectory", [&] { return s.machine.system().windowsDirectory(); });
}

std::string SystemDirectory(Setup& s) {
    return textOrWarning(s, "SystemDirectory", [&] { return s.machine.system().systemDirectory(); });
}

bool FindAFile(Setup& s, const std::string& directory, const std::string& fileName, bool bSuppressErrMsg) {
    try {
        return listsFile(s.machine.files().list(directory), fileName);
    } catch (const std::exception& e) {
        if (bSuppressErrMsg)
            return false;
        const auto* vb = dynamic_cast<const VbError*>(&e);
        const int number = vb ? vb->number() : 0;
        if (number == vberr::DiskNotReady)
            s.ui.msgBox("Error: Specified drive or directory not ready or missing.", MsgButtons::OK,
                        MsgIcon::Critical);
        else if (number == vberr::PathNotFound)
            s.ui.msgBox("Error: Specified path '" + directory + "' not found. Please select again.",
                        MsgButtons::OK, MsgIcon::Critical);
        else
            s.ui.msgBox("Error: " + errorDescription(e) + " in FindAFile of module " + kModule,
                        MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
}

bool CreateATextFile(Setup& s, const std::string& fileName, const std::string& folder,
                     const std::vector<std::string>& lines) {
    const std::string path = vbTrim(folder) + "\\" + vbTrim(fileName);
    try {
        std::string bytes = lines.empty() ? std::string(vbCrLf) : std::string();
        for (const auto& line : lines) {
            bytes += line;
            bytes += vbCrLf;
        }
        s.machine.files().writeFileAtomic(path, bytes);
        return true;
    } catch (const std::exception& e) {
        s.ui.msgBox("Error: " + errorDescription(e) + " in CreateATextFile of module " + kModule +
                        std::string(vbCrLf) + "       Failed to create " + path + ". Program aborted.",
                    MsgButtons::OK, MsgIcon::Critical);
        return false;
    }
}

std::int16_t RunBatch(Setup& s, const std::string& commandLine, const std::string& parameters) {
    try {
        return runBatchResult(s.machine.shell().execute(commandLine, parameters));
    } catch (const std::exception&) {
        return -2;
    }
}

bool CreateScripts(Setup& s, const std::string& fileName, std::string& windowsDir) {
    try {
        windowsDir = DeleteLastBackSlash(s, WindowsDirectory(s));
        const std::string system = DeleteLastBackSlash(s, SystemDirectory(s));
        const std::string home = DeleteLastBackSlash(s, s.machine.programFolder());
        const std::string sys = batchPath(system), dist = batchPath(home);
        std::vector<std::string> lines = {"@echo off"};
        // A tab control already in the system folder may be newer than ours: keep it.
        if (!FindAFile(s, system, "TABCTL32.ocx", true))
            lines.push_back("Copy /Y " + quoted(dist + "\\data\\TABCTL32.ocx") + " " +
                            quoted(sys + "\\TABCTL32.ocx"));
        lines.push_back("Copy /Y " + quoted(dist + "\\data\\KORVALib.dll") + " " +
                        quoted(sys + "\\KORVALib.dll"));
        lines.push_back(
            "echo Registering Microsoft Tab control, which is required by KORVA Installation Suite. please "
            "wait...");
        lines.push_back(quoted(sys + "\\regsvr32.exe") + " /s " + quoted(sys + "\\TABCTL32.ocx"));
        lines.push_back(
            "echo Registering KORVA library, which is required by KORVA Installation Suite. please wait...");
        lines.push_back(quoted(sys + "\\regsvr32.exe") + " /s " + quoted(sys + "\\KORVALib.dll"));
        lines.push_back("exit");
        if (CreateATextFile(s, fileName, windowsDir, lines))
            return true;
        // The writer has shown what went wrong.
        s.ui.msgBox(std::string("Error:  in CreateScripts of module ") + kModule, MsgButtons::OK, MsgWarning);
        return false;
    } catch (const std::exception& e) {
        warn(s, e, "CreateScripts");
        return false;
    }
}

void Main(Setup& s) {
    if (!registryReadable(s.machine, s.ui))
        return; // nothing to register into, and the suite would not start on it
    try {
        const std::string home = DeleteLastBackSlash(s, s.machine.programFolder());
        // A folder the scripts and Windows' programs cannot name: a character the system's
        // code page lacks reads '?', and from a folder this deep not every file can be named.
        // Said once, before anything is copied or started that would fail without a word.
        if (home.find('?') != std::string::npos || home.size() + Machine::kDeepestInDistribution >= 260) {
            s.ui.msgBox(
                "Error: KORVA Installation Suite cannot run from the folder " + home +
                    ".\r\nIts name has characters that this Windows cannot give to programs, or it "
                    "is too deep for the names of the files in it. Copy the contents of the folder to "
                    "a short folder whose name has only letters of this Windows' language (for "
                    "example C:\\KORVA Suite) and start Setup.exe there.",
                MsgButtons::OK, MsgIcon::Critical);
            return;
        }
        const auto answer = s.ui.msgBox("The KORVA Installation Suite requires that a KORVA library "
                                        "(KORVALib.dll) and a Microsoft Tab tool should "
                                        "be registered on your machine.\r\n - Click 'Yes' button to register "
                                        "them. (i.e., making them available "
                                        "for this Suite.)\r\n - If they have been registered before by this "
                                        "Suite, there's no need to re-register "
                                        "them.\r\n   in this case, click 'No' button.",
                                        MsgButtons::YesNo, MsgIcon::Question,
                                        "Registering libraries for KORVA Installation Suite");
        if (answer == MsgResult::Yes) {
            std::string windowsDir;
            if (!CreateScripts(s, "RegisterOCX.bat", windowsDir)) {
                s.ui.msgBox("Error: failed to create script file. Error in Main of modRegisterMSOCX.",
                            MsgButtons::OK, MsgIcon::Critical);
                return;
            }
            s.ui.doEvents();
            if (windowsDir.empty()) {
                s.ui.msgBox("Error: failed to create register file. Error in Main of modRegisterMSOCX.",
                            MsgButtons::OK, MsgIcon::Critical);
                return;
            }
            const auto registered = RunBatch(s, quoted(windowsDir + "\\RegisterOCX.bat"), "");
            s.ui.doEvents();
            if (registered != 0) {
                s.ui.msgBox("Error: failed to registered Microsoft Tab control OCX.", MsgButtons::OK,
                            MsgIcon::Critical);
                return;
            }
            s.ui.msgBox("Press any key to start KORVA Installation Suite.", MsgButtons::OK,
                        MsgIcon::Information);
        }
        s.ui.doEvents();
        const auto started = RunBatch(s, quoted(home + "\\Support_Files\\suiterun.exe"), "");
        s.ui.doEvents();
        if (started != 0)
            s.ui.msgBox("Error: failed to start KORVA Installation Suite.", MsgButtons::OK,
                        MsgIcon::Critical);
    } catch (const std::exception& e) {
        warn(s, e, "Main");
    }
}

} // namespace korva::setup
