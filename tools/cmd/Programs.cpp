// Running what is not an internal command: a batch file (CALLed, or in place of the running
// one), a program of the machine (waited for, its exit code the new ERRORLEVEL), or a
// document, which the machine's shell opens.
#include "Interpreter.h"
#include "Words.h"

#include "korva/platform/Shell.h"
#include "korva/platform/Text.h"

namespace korva::cmd {

namespace {

std::string extensionOf(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::size_t slash = name.find_last_of("\\:");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return vbLCase(name.substr(dot));
}

// PATH and PATHEXT entries: a ';' inside double quotes belongs to its entry (the suite writes
// a folder holding ';' quoted), and the quotes are not part of the name.
std::vector<std::string> splitList(const std::string& list) {
    std::vector<std::string> out;
    std::string item;
    bool quoted = false;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ';';
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && (!quoted || i == list.size())) {
            if (!item.empty())
                out.push_back(item);
            item.clear();
            quoted = false;
        } else {
            item += c;
        }
    }
    return out;
}

} // namespace

std::optional<std::string> Interpreter::findProgram(const std::string& nameIn) const {
    const std::string name = unquote(nameIn);
    if (name.empty())
        return std::nullopt;
    std::vector<std::string> exts = splitList(variable("PATHEXT").value_or(".COM;.EXE;.BAT;.CMD"));
    const bool hasExt = !extensionOf(name).empty();
    auto lookIn = [&](const std::string& candidate) -> std::optional<std::string> {
        try {
            const std::string full = fullPath(candidate);
            if (hasExt && m_files.fileExists(full))
                return full;
            for (const std::string& ext : exts)
                if (m_files.fileExists(full + ext))
                    return full + ext;
        } catch (const std::exception&) {
        }
        return std::nullopt;
    };
    if (name.find_first_of("\\:/") != std::string::npos)
        return lookIn(name);
    if (auto here = lookIn(name))
        return here;
    for (const std::string& dir : splitList(variable("PATH").value_or("")))
        if (auto found = lookIn(dir + "\\" + name))
            return found;
    return std::nullopt;
}

int Interpreter::runWaited(const std::filesystem::path& host, std::vector<std::string> args,
                           std::string commandLine, const std::string& folder, Io io) {
    ChildStart start;
    start.program = host;
    start.args = std::move(args);
    // As Windows passes it: the redirections taken out leave no blanks at the end.
    while (!commandLine.empty() && isBlank(commandLine.back()))
        commandLine.pop_back();
    start.commandLine = std::move(commandLine);
    for (const auto& [name, value] : m_env)
        start.environment.emplace_back(name, value);
    try {
        start.directory = m_files.hostPath(folder);
    } catch (const std::exception&) {
    }
    start.machine = m_machine.folder();
    start.input = io.in;
    start.output = io.out;
    start.error = io.err;
    const std::optional<int> code = runChild(start);
    if (!code) {
        line(io.err, "Access is denied.");
        m_errorLevel = 5;
        return 5;
    }
    m_errorLevel = *code;
    return *code;
}

int Interpreter::runProgram(const std::string& word, const std::string& args, Io io, bool viaCall) {
    const std::optional<std::string> found = findProgram(word);
    if (!found) {
        const std::string name = unquote(word);
        if (name.find_first_of("\\:/") != std::string::npos) {
            std::string folder;
            try {
                folder = parentOf(fullPath(name));
            } catch (const std::exception&) {
            }
            if (folder.empty() || !m_files.directoryExists(folder)) {
                line(io.err, "The system cannot find the path specified.");
                m_errorLevel = 3;
                return 3;
            }
        }
        line(io.err, "'" + word + "' is not recognized as an internal or external command,");
        line(io.err, "operable program or batch file.");
        m_errorLevel = 9009;
        return 9009;
    }
    // The real case of the file's name, as Windows reports it.
    std::string path = *found;
    if (auto host = m_files.existingHostPath(path))
        if (auto real = m_files.windowsPath(*host))
            path = *real;
    const std::string ext = extensionOf(path);
    if (ext == ".bat" || ext == ".cmd")
        return runBatch(path, word, args, io, viaCall || m_batches.empty());

    const std::filesystem::path host = m_files.hostPath(path);
    if (isHostExecutable(host)) {
        return runWaited(host, Shell::splitCommandLine(args), word + args, m_cwd, io);
    }
    if (ext == ".exe" || ext == ".com") {
        // A placeholder that is no program the machine can run (ERROR_BAD_EXE_FORMAT).
        line(io.err, path + " is not a valid Win32 application.");
        m_errorLevel = 193;
        return 193;
    }
    // A document: the machine's shell opens it with its program and does not wait.
    const int code = m_machine.shell().execute("\"" + path + "\"", args);
    if (code <= 32) {
        line(io.err, code == shellcode::NoAssociation ? "No application is associated with the specified file"
                                                      : "The system cannot find the file specified.");
        m_errorLevel = 1;
        return 1;
    }
    m_errorLevel = 0;
    return 0;
}

} // namespace korva::cmd
