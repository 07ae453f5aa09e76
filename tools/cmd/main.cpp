// cmd [/c | /k] [/q] [/d] [/s] [/v:on] [command line]: the machine's command interpreter.
// /c runs the command line (usually "<file.bat>" and its arguments) and ends with its exit
// code; /k runs it and goes on reading commands from standard input, as without either.
#include "Interpreter.h"

#include "korva/platform/ChildProcess.h"
#include "korva/platform/Handles.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"

#include <algorithm>
#include <cctype>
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

bool isSpecial(char c) {
    return std::string_view("&<>()@^|").find(c) != std::string_view::npos;
}

// The words of argv put together again, when no command line came with them: a word with
// blanks (or none at all) was quoted. A first word that names a program or batch file was
// quoted as a name and stays so; any other first word was a whole quoted command line, whose
// quotes Windows strips too.
std::string joinedWords(int argc, char** argv, int from, bool firstIsCommand,
                        const korva::cmd::Interpreter& interpreter) {
    std::string line;
    for (int i = from; i < argc; ++i) {
        const std::string arg = korva::cp1252FromUtf8(argv[i]);
        if (i > from)
            line += ' ';
        bool quote = arg.find('"') == std::string::npos;
        if (quote && i == from && firstIsCommand)
            quote = arg.empty() || interpreter.namesProgram(arg);
        else if (quote)
            quote = arg.empty() || arg.find_first_of(" \t") != std::string::npos;
        line += quote ? "\"" + arg + "\"" : arg;
    }
    return line;
}

// The text after /c or /k, read as Windows documents it: the quotes stay when there are
// exactly two, around a program's name that holds a blank and nothing special (and no /s);
// otherwise a first quote is taken off with the last one, and the rest stays as given.
std::string commandAfterSwitch(std::string rest, bool keepLiteral,
                               const korva::cmd::Interpreter& interpreter) {
    std::size_t a = 0;
    while (a < rest.size() && (rest[a] == ' ' || rest[a] == '\t'))
        ++a;
    rest.erase(0, a);
    if (rest.empty() || rest[0] != '"')
        return rest;
    const std::size_t second = rest.find('"', 1);
    if (!keepLiteral && second != std::string::npos && rest.find('"', second + 1) == std::string::npos) {
        const std::string inside = rest.substr(1, second - 1);
        if (std::none_of(inside.begin(), inside.end(), isSpecial) &&
            inside.find_first_of(" \t") != std::string::npos && interpreter.namesProgram(inside))
            return rest;
    }
    const std::size_t last = rest.rfind('"');
    return last == 0 ? rest.substr(1) : rest.substr(1, last - 1) + rest.substr(last + 1);
}

// The switches of a command line before /c, /k or the command: what they ask for, and where
// the command starts (npos: none).
struct Switches {
    bool run = false, quiet = false, delayed = false, literal = false;
    std::size_t command = std::string::npos;
};

// Reads a whole command line as given (its first word the program's own).
Switches readSwitches(const std::string& line) {
    Switches s;
    std::size_t i = 0;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', 1);
        i = close == std::string::npos ? line.size() : close + 1;
    }
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        ++i;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            return s;
        if (line[i] != '/') {
            s.run = true; // a command without /c runs as with it
            s.command = i;
            return s;
        }
        const char sw = static_cast<char>(
            std::tolower(static_cast<unsigned char>(i + 1 < line.size() ? line[i + 1] : ' ')));
        if (sw == 'c' || sw == 'k') {
            // /c may be glued to its command (cmd /ctmp.cmd).
            s.run = sw == 'c';
            s.command = i + 2;
            return s;
        }
        std::size_t end = i + 1;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '/')
            ++end;
        const std::string word = korva::vbLCase(line.substr(i, end - i));
        if (word == "/q")
            s.quiet = true;
        else if (word == "/v:on")
            s.delayed = true;
        else if (word == "/v:off")
            s.delayed = false;
        else if (word == "/s")
            s.literal = true;
        i = end;
    }
}

} // namespace

static int programMain(int argc, char** argv) {
    const auto machine = korva::Machine::openCurrentOrSay("cmd: no machine: ");
    if (!machine)
        return 2;
    korva::cmd::Interpreter interpreter(*machine, machineEnvironment(*machine), startFolder(*machine));
    Switches sw;
    std::string command;
    if (const std::optional<std::string> given = korva::givenCommandLine()) {
        // The line as typed in the parent's interpreter.
        sw = readSwitches(*given);
        if (sw.command != std::string::npos)
            command = commandAfterSwitch(given->substr(sw.command), sw.literal, interpreter);
    } else {
        // Only the words: the switches, then the command put together again.
        auto isRunSwitch = [](const std::string& a) {
            return a.size() >= 2 && a[0] == '/' &&
                   (std::tolower(static_cast<unsigned char>(a[1])) == 'c' ||
                    std::tolower(static_cast<unsigned char>(a[1])) == 'k');
        };
        std::string switches = "cmd";
        int i = 1;
        while (i < argc && argv[i][0] == '/' && !isRunSwitch(argv[i]))
            switches += std::string(" ") + argv[i++];
        if (i < argc) {
            const std::string first = korva::cp1252FromUtf8(argv[i]);
            const bool runSwitch = isRunSwitch(first);
            sw = readSwitches(switches + (runSwitch ? " " + first.substr(0, 2) : " /c"));
            const std::string glued = runSwitch ? first.substr(2) : std::string();
            if (runSwitch)
                ++i;
            command = glued.empty()
                          ? joinedWords(argc, argv, i, true, interpreter)
                          : glued + (i < argc ? " " + joinedWords(argc, argv, i, false, interpreter) : "");
        } else {
            sw = readSwitches(switches);
        }
    }
    interpreter.setEcho(!sw.quiet);
    interpreter.setDelayed(sw.delayed);
    const korva::cmd::Io io;
    if (sw.command != std::string::npos) {
        const int code = interpreter.runLine(command, io);
        if (sw.run || interpreter.exitRequested())
            return code;
    }
    interpreter.interactive(io);
    return interpreter.errorLevel();
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
