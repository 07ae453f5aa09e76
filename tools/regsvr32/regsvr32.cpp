// regsvr32 [/s] [/u] <library>: registers or unregisters a library of the machine by calling
// its DllRegisterServer / DllUnregisterServer. The library is named by its Windows path.
// Exit status as on Windows: 0 done, 1 bad arguments, 2 no machine, 3 the library cannot be
// loaded, 4 it has no such entry point, 5 the entry point failed.
#include "korva/platform/ChildProcess.h"
#include "korva/platform/Com.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>

namespace {

struct Options {
    bool silent = false;
    bool unregister = false;
    std::string library; // code page 1252
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.size() == 2 && (arg[0] == '/' || arg[0] == '-')) {
            const char flag = static_cast<char>(arg[1] | 0x20);
            if (flag == 's')
                options.silent = true;
            else if (flag == 'u')
                options.unregister = true;
            else
                return false;
        } else if (options.library.empty()) {
            options.library = korva::cp1252FromUtf8(arg);
        } else {
            return false;
        }
    }
    return !options.library.empty();
}

} // namespace

static int programMain(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::cerr << "Usage: regsvr32 [/s] [/u] <library>\n";
        return 1;
    }
    const std::string shown = korva::utf8FromCp1252(options.library);
    auto fail = [&](int status, const std::string& message) {
        if (!options.silent)
            std::cerr << message << '\n';
        return status;
    };

    std::unique_ptr<korva::Machine> machine;
    try {
        machine = korva::Machine::openCurrent();
    } catch (const std::exception& e) {
        return fail(2, std::string("No machine: ") + e.what());
    }

    std::string host;
    try {
        if (machine->files().fileExists(options.library))
            host = machine->files().hostPath(options.library).string();
    } catch (const std::exception&) {
    }
    if (host.empty())
        return fail(3, "The module \"" + shown + "\" failed to load: file not found.");

    std::string why;
    std::shared_ptr<void> library = korva::loadLibrary(host, &why);
    if (!library)
        return fail(3, "The module \"" + shown + "\" failed to load: " + why);

    const char* entry = options.unregister ? "DllUnregisterServer" : "DllRegisterServer";
    const auto function = korva::libraryEntry<korva::ComRegisterFunction>(library, entry);
    if (!function)
        return fail(4, "The module \"" + shown + "\" was loaded but the entry-point " + entry +
                           " was not found.");
    const long result = function(machine.get());
    library.reset();

    if (result != 0) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result) & 0xFFFFFFFFul);
        return fail(5, "The module \"" + shown + "\" was loaded but the call to " + entry +
                           " failed with error code " + code + ".");
    }
    if (!options.silent)
        std::cout << entry << " in " << shown << " succeeded.\n";
    return 0;
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
