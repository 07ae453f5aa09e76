#pragma once
// Setup: registers the suite's library and the tab control, then starts the suite. It uses
// none of the suite's code; the few helpers it needs are its own, and their messages name
// module modRegisterMSOCX.
#include "korva/platform/Machine.h"
#include "korva/platform/Ui.h"

#include <cstdint>
#include <string>
#include <vector>

namespace korva::setup {

struct Setup {
    Machine& machine;
    Ui& ui;
};

// The entry point: the question, the registration script, the start of the suite.
void Main(Setup& s);
// Writes the registration script into the Windows folder, handed back through windowsDir.
bool CreateScripts(Setup& s, const std::string& fileName, std::string& windowsDir);

bool CreateATextFile(Setup& s, const std::string& fileName, const std::string& folder,
                     const std::vector<std::string>& lines);
bool FindAFile(Setup& s, const std::string& directory, const std::string& fileName, bool bSuppressErrMsg);
std::string DeleteLastBackSlash(Setup& s, const std::string& path);
std::string WindowsDirectory(Setup& s);
std::string SystemDirectory(Setup& s);
// 0 started; -1 not found, access denied or no association; -2 any other failure.
std::int16_t RunBatch(Setup& s, const std::string& commandLine, const std::string& parameters);

} // namespace korva::setup
