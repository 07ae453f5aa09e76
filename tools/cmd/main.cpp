// cmd [/c | /k] [/q] [/d] [/s] [/v:on] [command line]: the machine's command interpreter.
// /c runs the command line (usually "<file.bat>" and its arguments) and ends with its exit
// code; /k runs it and goes on reading commands from standard input, as without either.
#include "Interpreter.h"

#include "korva/platform/ChildProcess.h"
#include "korva/platform/Handles.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"

#include <iostream>

namespace {

using korva::cmd::Environment;

std::string text(const korva::RegValue& v) {
    std::string s = v.data;
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    return s;
}

// %NAME% references in a REG_EXPAND_SZ value, from the variables collected so far.
std::string expandReferences(const std::string& value, const Environment& env) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::size_t close = value[i] == '%' ? value.find('%', i + 1) : std::string::npos;
        if (close != std::string::npos) {
            if (auto it = env.find(value.substr(i + 1, close - i - 1)); it != env.end()) {
                out += it->second;
                i = close;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// The environment of a program started on the machine: its parent's, or the machine's own
// (the registry's Environment key and the variables Windows always sets).
Environment machineEnvironment(korva::Machine& machine) {
    Environment env;
    if (auto inherited = korva::inheritedEnvironment()) {
        for (auto& [name, value] : *inherited)
            env[name] = value;
        return env;
    }
    const auto& system = machine.system();
    const std::string windows = system.windowsDirectory();
    env["SystemRoot"] = windows;
    env["windir"] = windows;
    env["SystemDrive"] = windows.substr(0, 2);
    env["ComSpec"] = system.systemDirectory() + "\\cmd.exe";
    env["PATHEXT"] = ".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";
    env["TEMP"] = windows + "\\TEMP";
    env["TMP"] = windows + "\\TEMP";
    env["OS"] = "Windows_NT";
    env["PROMPT"] = "$P$G";
    env["Path"] = system.systemDirectory() + ";" + windows;
    const char* key = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
    auto& registry = machine.registry();
    try {
        std::vector<std::pair<std::string, korva::RegValue>> values;
        for (const std::string& name : registry.valueNames(key, korva::RegView::Native))
            if (auto v = registry.queryValue(key, name, korva::RegView::Native))
                values.emplace_back(name, *v);
        for (const auto& [name, v] : values)
            if (v.type == korva::regtype::REG_SZ)
                env[name] = text(v);
        for (const auto& [name, v] : values)
            if (v.type == korva::regtype::REG_EXPAND_SZ)
                env[name] = expandReferences(text(v), env);
    } catch (const std::exception& e) {
        std::cerr << "cmd: " << e.what() << '\n';
    }
    if (machine.system().is64Bit())
        env["PROCESSOR_ARCHITECTURE"] = "AMD64";
    else
        env["PROCESSOR_ARCHITECTURE"] = "x86";
    return env;
}

// The current folder: the parent's, when it lies on the machine's drives.
std::string startFolder(korva::Machine& machine) {
    if (auto here = korva::currentMachineFolder(machine.files()))
        return *here;
    return machine.system().windowsDirectory().substr(0, 2) + "\\";
}

// The command line after /c or /k, put together again from its words; the parent's quotes
// are gone. A first word that names a program or batch file was quoted as a name and stays
// so; any other first word was a whole quoted command line, whose quotes Windows strips too.
// Later words with blanks were quoted.
std::string commandLine(int argc, char** argv, int from, const korva::cmd::Interpreter& interpreter) {
    std::string line;
    for (int i = from; i < argc; ++i) {
        const std::string arg = korva::cp1252FromUtf8(argv[i]);
        if (!line.empty())
            line += ' ';
        const bool quote = arg.find('"') == std::string::npos &&
                           (arg.empty() || (i == from ? interpreter.namesProgram(arg)
                                                      : arg.find_first_of(" \t") != std::string::npos));
        line += quote ? "\"" + arg + "\"" : arg;
    }
    return line;
}

} // namespace

static int programMain(int argc, char** argv) {
    const auto machine = korva::Machine::openCurrentOrSay("cmd: no machine: ");
    if (!machine)
        return 2;
    bool run = false, keep = false, quiet = false, delayed = false;
    int first = argc;
    for (int i = 1; i < argc; ++i) {
        const std::string a = korva::vbLCase(argv[i]);
        if (a == "/c" || a == "/k") {
            run = a == "/c";
            keep = a == "/k";
            first = i + 1;
            break;
        }
        if (a == "/q")
            quiet = true;
        else if (a == "/v:on")
            delayed = true;
        else if (a == "/d" || a == "/s" || a == "/a" || a == "/u" || a.rfind("/e:", 0) == 0 ||
                 a.rfind("/f:", 0) == 0 || a == "/v:off")
            continue;
        else {
            first = i;
            run = true; // a command without /c runs as with it
            break;
        }
    }
    korva::cmd::Interpreter interpreter(*machine, machineEnvironment(*machine), startFolder(*machine));
    interpreter.setEcho(!quiet);
    interpreter.setDelayed(delayed);
    const korva::cmd::Io io;
    if (first < argc) {
        const int code = interpreter.runLine(commandLine(argc, argv, first, interpreter), io);
        if (run || interpreter.exitRequested())
            return code;
    }
    (void)keep;
    interpreter.interactive(io);
    return interpreter.errorLevel();
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
