// The internal commands that are no file commands: ECHO, SET, CALL, GOTO, EXIT, SETLOCAL,
// SHIFT and the small ones. ERRORLEVEL follows Windows: a failure sets it, and only some
// commands clear it when they succeed.
#include "Interpreter.h"
#include "Words.h"

#include "korva/platform/Text.h"

#include "korva/platform/Handles.h"
#include "korva/platform/Shell.h"

#include <algorithm>
#include <cctype>

namespace korva::cmd {

namespace {

// A switch such as /b at the start of args (ignoring case); it is taken off args.
bool takeSwitch(std::string& args, std::string_view sw) {
    std::string rest = leftTrimmed(args);
    if (rest.size() >= sw.size() && equalsIgnoreCase(rest.substr(0, sw.size()), sw) &&
        (rest.size() == sw.size() || isBlank(rest[sw.size()]))) {
        args = rest.substr(sw.size());
        return true;
    }
    return false;
}

} // namespace

int Interpreter::builtin(const std::string& name, const std::string& args, Io io, bool& handled) {
    handled = true;
    auto is = [&](const char* n) { return equalsIgnoreCase(name, n); };
    // Commands that set ERRORLEVEL 0 when they succeed.
    auto clearing = [&](int r) {
        if (r == 0)
            m_errorLevel = 0;
        else
            m_errorLevel = r;
        return r;
    };
    // Commands that leave ERRORLEVEL alone when they succeed.
    auto keeping = [&](int r) {
        if (r != 0)
            m_errorLevel = r;
        return r;
    };
    if (is("echo"))
        return keeping(cmdEcho(args, io));
    if (is("rem"))
        return 0;
    // In a .cmd file SET, PATH and PROMPT also clear ERRORLEVEL when they succeed.
    const bool cmdFile = !m_batches.empty() && endsWith(vbLCase(m_batches.back().path), ".cmd");
    if (is("set"))
        return cmdFile ? clearing(cmdSet(args, io)) : keeping(cmdSet(args, io));
    if (is("call"))
        return cmdCall(args, io);
    if (is("goto"))
        return keeping(cmdGoto(args, io));
    if (is("exit"))
        return cmdExit(args);
    if (is("setlocal"))
        return clearing(cmdSetlocal(args, io));
    if (is("endlocal"))
        return cmdEndlocal();
    if (is("shift"))
        return keeping(cmdShift(args));
    if (is("pause"))
        return cmdPause(io);
    if (is("cls")) {
        write(io.out, "\f");
        return 0;
    }
    if (is("title") || is("color") || is("break") || is("verify"))
        return 0;
    if (is("ver")) {
        const OsVersionInfo& v = m_machine.system().version();
        write(io.out, "\r\nMicrosoft Windows [Version " + std::to_string(v.major) + "." +
                          std::to_string(v.minor) + "." + std::to_string(v.build) + "]\r\n");
        return clearing(0);
    }
    if (is("path")) {
        // PATH=value and PATH value alike; ; is the value that clears it, no separator.
        std::size_t from = 0;
        while (from < args.size() && (isBlank(args[from]) || args[from] == '='))
            ++from;
        std::string value = trimmed(std::string_view(args).substr(from));
        if (value.empty()) {
            const auto path = variable("PATH");
            line(io.out, path ? "PATH=" + *path : "PATH=(null)");
            return 0;
        }
        if (value == ";")
            m_env.erase("PATH");
        else
            m_env["PATH"] = value;
        return cmdFile ? clearing(0) : 0;
    }
    if (is("prompt")) {
        m_env["PROMPT"] = trimmed(args).empty() ? "$P$G" : leftTrimmed(args);
        return cmdFile ? clearing(0) : 0;
    }
    // The file commands, by name and other name.
    struct FileCommand {
        const char* name;
        const char* alias;
        int (Interpreter::*run)(const std::string&, Io);
    };
    static constexpr FileCommand kFileCommands[] = {
        {"cd", "chdir", &Interpreter::cmdCd},     {"md", "mkdir", &Interpreter::cmdMd},
        {"rd", "rmdir", &Interpreter::cmdRd},     {"del", "erase", &Interpreter::cmdDel},
        {"copy", nullptr, &Interpreter::cmdCopy}, {"move", nullptr, &Interpreter::cmdMove},
        {"ren", "rename", &Interpreter::cmdRen},  {"type", nullptr, &Interpreter::cmdType},
        {"dir", nullptr, &Interpreter::cmdDir},
    };
    for (const FileCommand& c : kFileCommands) {
        if (is(c.name) || (c.alias && is(c.alias))) {
            const int r = (this->*c.run)(args, io);
            // RD reports its failure to && and || but leaves ERRORLEVEL as it was.
            return c.run == &Interpreter::cmdRd ? r : clearing(r);
        }
    }
    if (is("pushd")) {
        const std::string saved = m_cwd;
        const std::string target = trimmed(args);
        if (target.empty())
            return 0;
        const int r = cmdCd("/d " + target, io);
        if (r == 0)
            m_dirStack.push_back(saved);
        return clearing(r);
    }
    if (is("popd")) {
        if (!m_dirStack.empty()) {
            cmdCd("/d \"" + m_dirStack.back() + "\"", io);
            m_dirStack.pop_back();
        }
        return 0;
    }
    if (is("start"))
        return cmdStart(args, io);
    handled = false;
    return 0;
}

// START ["title"] [/D folder] [/B] [/MIN | /MAX] [/WAIT] [priority] program [parameters].
int Interpreter::cmdStart(const std::string& args, Io io) {
    std::string rest = leftTrimmed(args);
    if (!rest.empty() && rest[0] == '"') { // the window title
        const std::size_t close = rest.find('"', 1);
        rest = leftTrimmed(close == std::string::npos ? "" : rest.substr(close + 1));
    }
    bool wait = false;
    std::string folder;
    static const char* const kIgnored[] = {"/b",        "/i",        "/min",         "/max",
                                           "/separate", "/shared",   "/low",         "/normal",
                                           "/high",     "/realtime", "/abovenormal", "/belownormal"};
    while (!rest.empty() && rest[0] == '/') {
        std::size_t end = 1;
        while (end < rest.size() && !isBlank(rest[end]) && rest[end] != '/')
            ++end;
        const std::string word = vbLCase(rest.substr(0, end));
        std::string after = rest.substr(end);
        if (word == "/wait" || word == "/w") {
            wait = true;
        } else if (word.size() >= 2 && word[1] == 'd') { // /D folder, or /Dfolder
            if (word.size() > 2) {
                folder = unquote(rest.substr(2, end - 2));
            } else {
                after = leftTrimmed(after);
                std::size_t stop = 0;
                bool quoted = false;
                while (stop < after.size() && (quoted || !isBlank(after[stop])))
                    quoted ^= after[stop++] == '"';
                folder = unquote(after.substr(0, stop));
                after = after.substr(stop);
            }
        } else if (word == "/affinity" || word == "/node") {
            after = leftTrimmed(after);
            after = after.substr(std::min(after.size(), after.find_first_of(" \t")));
        } else if (std::none_of(std::begin(kIgnored), std::end(kIgnored),
                                [&](const char* w) { return word == w; })) {
            line(io.err, "The system cannot accept the START command parameter " + rest.substr(0, end) + ".");
            return m_errorLevel = 1;
        }
        rest = leftTrimmed(after);
    }
    std::size_t end = 0;
    bool quoted = false;
    while (end < rest.size() && (quoted || !isBlank(rest[end])))
        quoted ^= rest[end++] == '"';
    const std::string file = rest.substr(0, end);
    const std::string parameters = leftTrimmed(rest.substr(end));
    if (file.empty())
        return m_errorLevel = 0; // a new console window: the machine shows none
    const std::optional<std::string> program = findProgram(file);
    const std::string found = program.value_or(fullPath(unquote(file)));
    std::string directory = m_cwd;
    if (!folder.empty()) {
        directory = fullPath(folder);
        if (!m_files.directoryExists(directory)) {
            line(io.err, "The system cannot find the path specified.");
            return m_errorLevel = 3;
        }
    }
    if (!wait) {
        // Started on its own: the machine's shell runs it without waiting.
        const int code = m_machine.shell().execute("\"" + found + "\"", parameters);
        if (code <= 32) {
            line(io.err, "The system cannot find the file " + file + ".");
            return m_errorLevel = 9009;
        }
        return m_errorLevel = 0;
    }
    // /WAIT: the program (a batch file in an interpreter of its own) runs to its end, and its
    // exit code is the new ERRORLEVEL.
    const std::string ext = vbLCase(found.substr(std::min(found.size(), found.find_last_of('.'))));
    if (program && (ext == ".bat" || ext == ".cmd"))
        return runWaited(m_files.hostPath(m_machine.system().systemDirectory() + "\\cmd.exe"),
                         {"/c", "\"" + found + "\" " + parameters},
                         "cmd /c \"\"" + found + "\" " + parameters + "\"", directory, io);
    if (program && isHostExecutable(m_files.hostPath(found)))
        return runWaited(m_files.hostPath(found), Shell::splitCommandLine(parameters),
                         "\"" + found + "\" " + parameters, directory, io);
    // A document: its program, as the shell starts it.
    ShellStart started = m_machine.shell().start("\"" + found + "\"", parameters);
    if (started.code <= 32) {
        line(io.err, "The system cannot find the file " + file + ".");
        return m_errorLevel = 9009;
    }
    int code = 0;
    if (started.process && started.process->wait(std::chrono::hours(24 * 365)))
        code = started.process->exitCode().value_or(0);
    return m_errorLevel = code;
}

int Interpreter::cmdEcho(const std::string& args, Io io) {
    if (args.empty() || trimmed(args).empty()) {
        if (args.empty() || isBlank(args[0])) {
            line(io.out, m_echo ? "ECHO is on." : "ECHO is off.");
            return 0;
        }
    }
    // The character after ECHO separates; echo. echo( echo/ print what follows it.
    std::string text = args.substr(1);
    if (isBlank(args[0])) {
        const std::string word = trimmed(text);
        if (equalsIgnoreCase(word, "on") || equalsIgnoreCase(word, "off")) {
            m_echo = equalsIgnoreCase(word, "on");
            return 0;
        }
    }
    line(io.out, text);
    return 0;
}

int Interpreter::cmdSet(const std::string& argsIn, Io io) {
    std::string args = leftTrimmed(argsIn);
    if (takeSwitch(args, "/a"))
        return cmdSetArithmetic(args, io);
    if (takeSwitch(args, "/p")) {
        args = leftTrimmed(args);
        if (!args.empty() && args[0] == '"') {
            const std::size_t close = args.rfind('"');
            args = close > 0 ? args.substr(1, close - 1) : args.substr(1);
        }
        const std::size_t eq = args.find('=');
        if (eq == std::string::npos || eq == 0)
            return syntaxError(io);
        write(io.out, args.substr(eq + 1));
        std::optional<std::string> input = readHandleLine(io.in);
        if (!input)
            return 1; // nothing to read: the variable keeps its value
        const std::string name = args.substr(0, eq);
        if (input->size() > kMaxLine)
            input->resize(kMaxLine); // no longer than a line Windows reads
        if (input->empty())
            m_env.erase(name);
        else
            m_env[name] = *input;
        return 0;
    }
    if (!args.empty() && args[0] == '"') {
        const std::size_t close = args.rfind('"');
        args = close > 0 ? args.substr(1, close - 1) : args.substr(1);
    }
    const std::size_t eq = args.find('=');
    if (eq == std::string::npos) {
        // A listing of the variables starting with args (all without args).
        const std::string prefix = trimmed(args);
        bool any = false;
        for (const auto& [name, value] : m_env)
            if (name.size() >= prefix.size() && equalsIgnoreCase(name.substr(0, prefix.size()), prefix)) {
                line(io.out, name + "=" + value);
                any = true;
            }
        if (!any) {
            line(io.err, "Environment variable " + prefix + " not defined");
            return 1;
        }
        return 0;
    }
    if (eq == 0)
        return syntaxError(io);
    const std::string name = args.substr(0, eq);
    const std::string value = args.substr(eq + 1);
    if (value.empty())
        m_env.erase(name);
    else
        m_env[name] = value;
    return 0;
}

int Interpreter::cmdCall(const std::string& argsIn, Io io) {
    const std::string args = leftTrimmed(argsIn);
    if (args.empty())
        return 0;
    // CALL reads its command a second time: carets are doubled (quoted ones stay doubled after
    // the second parse), then % is expanded again.
    std::string doubled;
    for (char c : args) {
        doubled += c;
        if (c == '^')
            doubled += '^';
    }
    std::string expanded = expandPercent(doubled);
    // The parser reads a leading colon as a label line; a CALLed label is a command here.
    const bool label = !expanded.empty() && expanded[0] == ':';
    if (label)
        expanded[0] = '\x01';
    NodePtr node;
    try {
        node = parseLine(expanded, nullptr);
    } catch (const SyntaxError& e) {
        if (*e.what())
            line(io.err, e.what());
        m_errorLevel = 1;
        return 1;
    }
    if (!node)
        return 0;
    if (node->kind != Node::Command)
        return execute(*node, io);
    if (label && !node->text.empty() && node->text[0] == '\x01')
        node->text[0] = ':';
    std::vector<int> opened;
    int result = 1;
    if (openRedirections(node->redirections, io, opened)) {
        const std::string text = leftTrimmed(expandDelayed(node->text));
        if (label) {
            std::size_t end = 0;
            while (end < text.size() && !isBlank(text[end]) && text[end] != ',' && text[end] != ';' &&
                   text[end] != '=')
                ++end;
            if (m_batches.empty()) {
                line(io.err, "Invalid attempt to call batch label outside of batch script.");
                m_errorLevel = 1;
                result = 1;
            } else {
                m_errorLevel = 0;
                result = callLabel(text.substr(0, end), text.substr(end), io);
            }
        } else {
            result = executeText(text, io, true);
        }
    }
    for (int fd : opened)
        closeHandle(fd);
    return result;
}

int Interpreter::cmdGoto(const std::string& args, Io io) {
    std::string label = leftTrimmed(args);
    if (!label.empty() && label[0] == ':')
        label.erase(0, 1);
    std::size_t end = 0;
    while (end < label.size() && !isBlank(label[end]) && label[end] != ',' && label[end] != ';' &&
           label[end] != '=' && label[end] != '+' && label[end] != ':')
        ++end;
    label.resize(end);
    if (label.empty()) {
        line(io.err, "No batch label specified to GOTO command.");
        return 1;
    }
    if (m_batches.empty())
        return 0;
    if (equalsIgnoreCase(label, "eof")) {
        m_flow = Flow::EndBatch;
        return 0;
    }
    m_gotoLabel = label;
    m_flow = Flow::Goto;
    return 0;
}

int Interpreter::cmdExit(const std::string& argsIn) {
    std::string args = argsIn;
    const bool batchOnly = takeSwitch(args, "/b");
    const std::string code = trimmed(args);
    if (!code.empty()) {
        char* end = nullptr;
        const long n = std::strtol(code.c_str(), &end, 10);
        m_errorLevel = static_cast<int>(n);
    }
    m_flow = batchOnly && !m_batches.empty() ? Flow::EndBatch : Flow::ExitProcess;
    return m_errorLevel;
}

int Interpreter::cmdSetlocal(const std::string& args, Io io) {
    if (m_batches.empty())
        return 0; // no effect at the prompt
    if (m_scopes.size() - m_batches.back().scopes >= kMaxSetlocal) {
        line(io.err, "Maximum setlocal recursion level reached.");
        return 1;
    }
    m_scopes.push_back({m_env, m_cwd, m_driveDirs, m_delayed});
    const std::string words = vbLCase(args);
    if (words.find("enabledelayedexpansion") != std::string::npos)
        m_delayed = true;
    if (words.find("disabledelayedexpansion") != std::string::npos)
        m_delayed = false;
    return 0;
}

int Interpreter::cmdEndlocal() {
    const std::size_t floor = m_batches.empty() ? 0 : m_batches.back().scopes;
    if (m_scopes.size() <= floor)
        return 0;
    Scope& s = m_scopes.back();
    m_env = std::move(s.env);
    m_cwd = std::move(s.cwd);
    m_driveDirs = std::move(s.driveDirs);
    m_delayed = s.delayed;
    m_scopes.pop_back();
    return 0;
}

int Interpreter::cmdShift(const std::string& args) {
    if (m_batches.empty())
        return 0;
    Batch& b = m_batches.back();
    const std::string a = trimmed(args);
    if (a.size() == 2 && a[0] == '/' && std::isdigit(static_cast<unsigned char>(a[1]))) {
        const std::size_t from = b.shift + static_cast<std::size_t>(a[1] - '0');
        if (from < b.args.size())
            b.args.erase(b.args.begin() + static_cast<std::ptrdiff_t>(from));
        return 0;
    }
    ++b.shift;
    return 0;
}

int Interpreter::cmdPause(Io io) {
    write(io.out, "Press any key to continue . . . ");
    readHandleChar(io.in);
    write(io.out, "\r\n");
    return 0;
}

} // namespace korva::cmd
