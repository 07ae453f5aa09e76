// Running the parsed form: operators, blocks, redirections, pipes, and the split of a
// command line into its command word and the rest.
#include "Interpreter.h"
#include "Words.h"

#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include "korva/platform/Handles.h"

#include <cctype>

namespace korva::cmd {

namespace {

bool isDevice(std::string_view name, const char* device) {
    return equalsIgnoreCase(name, device);
}

} // namespace

Interpreter::Interpreter(Machine& machine, Environment env, std::string cwd)
    : m_machine(machine), m_files(machine.files()), m_env(std::move(env)), m_cwd(std::move(cwd)) {}

std::string Interpreter::prompt() const {
    const std::string p = variable("PROMPT").value_or("$P$G");
    std::string out;
    for (std::size_t i = 0; i < p.size(); ++i) {
        if (p[i] != '$' || i + 1 >= p.size()) {
            out += p[i];
            continue;
        }
        switch (std::toupper(static_cast<unsigned char>(p[++i]))) {
        case 'P':
            out += m_cwd;
            break;
        case 'G':
            out += '>';
            break;
        case 'L':
            out += '<';
            break;
        case 'N':
            out += m_cwd.substr(0, 1);
            break;
        case '$':
            out += '$';
            break;
        case '_':
            out += "\r\n";
            break;
        case 'S':
            out += ' ';
            break;
        default:
            break;
        }
    }
    return out;
}

void Interpreter::echoCommand(const std::string& text, Io io) const {
    std::string shown = text;
    while (!shown.empty() && (shown.front() == ' ' || shown.front() == '\t'))
        shown.erase(0, 1);
    // Windows shows the command it rebuilt from the line, which ends in a blank after
    // arguments (echo shown ) but not after a lone word (echo.).
    const bool arguments = shown.find_first_of(" \t") != std::string::npos;
    write(io.out, "\r\n" + prompt() + shown + (arguments ? " \r\n" : "\r\n"));
}

void Interpreter::runParsed(const std::string& line, const MoreLines& more, Io io, bool echoLine) {
    NodePtr node;
    try {
        node = parseLine(line, more);
    } catch (const SyntaxError& e) {
        reportSyntaxError(e.what(), io);
        return;
    }
    if (!node)
        return;
    if (echoLine && m_echo && !node->quiet)
        echoCommand(line, io);
    execute(*node, io);
}

void Interpreter::reportSyntaxError(const std::string& message, Io io) {
    if (!message.empty())
        line(io.err, message);
    m_errorLevel = message == kLineTooLong ? 1 : 255;
    // A line that cannot be parsed ends every batch file that is running.
    while (!m_batches.empty()) {
        endBatchScopes();
        m_batches.pop_back();
    }
}

std::string Interpreter::readableLine(const std::string& text) const {
    if (text.size() > kMaxLine)
        throw SyntaxError(kLineTooLong);
    std::string out = expandPercent(text);
    if (out.size() > kMaxLine)
        throw SyntaxError(kLineTooLong);
    return out;
}

int Interpreter::runLine(const std::string& text, Io io) {
    try {
        runParsed(readableLine(text), nullptr, io, false);
    } catch (const SyntaxError& e) {
        reportSyntaxError(e.what(), io);
    }
    return m_errorLevel;
}

void Interpreter::interactive(Io io) {
    auto readLine = [&] { return readHandleLine(io.in); };
    while (m_flow != Flow::ExitProcess) {
        if (m_echo)
            write(io.out, "\r\n" + prompt());
        auto text = readLine();
        if (!text)
            return;
        MoreLines more = [&]() -> std::optional<std::string> {
            write(io.out, "More? ");
            auto next = readLine();
            return next ? std::optional<std::string>(readableLine(*next)) : std::nullopt;
        };
        try {
            runParsed(readableLine(*text), more, io, false);
        } catch (const SyntaxError& e) {
            reportSyntaxError(e.what(), io);
        }
    }
}

int Interpreter::execute(const Node& node, Io io) {
    if (m_stepsLeft && (*m_stepsLeft)-- == 0) {
        m_stepsLeft = 0;
        m_flow = Flow::ExitProcess;
        return m_errorLevel;
    }
    switch (node.kind) {
    case Node::Command:
        return executeCommand(node, io);
    case Node::Block: {
        std::vector<int> opened;
        int result = 1;
        if (openRedirections(node.redirections, io, opened))
            result = node.children.empty() ? 0 : execute(*node.children[0], io);
        for (int fd : opened)
            closeHandle(fd);
        return result;
    }
    case Node::Sequence: {
        int result = 0;
        for (const NodePtr& child : node.children) {
            if (m_flow != Flow::Next)
                return m_errorLevel;
            result = execute(*child, io);
        }
        return result;
    }
    case Node::And:
    case Node::Or: {
        const int result = execute(*node.children[0], io);
        if (m_flow != Flow::Next || (result == 0) != (node.kind == Node::And))
            return result;
        return execute(*node.children[1], io);
    }
    case Node::Pipe:
        return executePipe(node, io);
    case Node::If:
        return executeIf(node, io);
    case Node::For:
        return guarded(io, [&] { return executeFor(node, io); });
    }
    return 0;
}

// Both sides of a pipe run in an interpreter of their own on Windows: what they change of the
// environment and the current folder is lost. The left side's output goes through a
// temporary file to the right side.
int Interpreter::executePipe(const Node& node, Io io) {
    const Handle fd = openScratchHandle();
    if (fd < 0) {
        line(io.err, "The process tried to write to a nonexistent pipe.");
        return 1;
    }
    const Environment env = m_env;
    const std::string cwd = m_cwd;
    const bool delayed = m_delayed;
    auto side = [&](const Node& n, Io sideIo) {
        const std::size_t scopes = m_scopes.size();
        const int r = execute(n, sideIo);
        m_scopes.resize(scopes);
        m_env = env;
        m_cwd = cwd;
        m_delayed = delayed;
        if (m_flow == Flow::Goto || m_flow == Flow::EndBatch)
            m_flow = Flow::Next;
        return r;
    };
    Io left = io;
    left.out = fd;
    side(*node.children[0], left);
    rewindHandle(fd);
    Io right = io;
    right.in = fd;
    const int result = side(*node.children[1], right);
    closeHandle(fd);
    return result;
}

bool Interpreter::openRedirections(const std::vector<Redirection>& redirections, Io& io,
                                   std::vector<int>& opened) {
    for (const Redirection& r : redirections) {
        int* slot = r.handle == 0 ? &io.in : r.handle == 1 ? &io.out : r.handle == 2 ? &io.err : nullptr;
        if (r.kind == Redirection::Duplicate) {
            const int from = r.target == "0"   ? io.in
                             : r.target == "1" ? io.out
                             : r.target == "2" ? io.err
                                               : -1;
            if (slot && from >= 0)
                *slot = from;
            continue;
        }
        const std::string target = expandDelayed(r.target);
        const std::string plain = unquote(target);
        int fd = -1;
        if (isDevice(plain, "nul")) {
            fd = openNullHandle(r.kind == Redirection::Input ? HandleMode::Read : HandleMode::Write);
        } else if (isDevice(plain, "con")) {
            continue;
        } else {
            std::string path;
            try {
                path = fullPath(plain);
                (void)m_files.hostPath(path); // on a drive of the machine that is ready
            } catch (const std::exception&) {
                line(io.err, "The system cannot find the path specified.");
                return false;
            }
            if (r.kind == Redirection::Input) {
                if (!m_files.fileExists(path)) {
                    line(io.err, "The system cannot find the file specified.");
                    return false;
                }
                fd = openMachineFile(m_files, path, HandleMode::Read);
            } else {
                if (m_files.directoryExists(path) ||
                    (m_files.fileExists(path) && (m_files.attributes(path) & fileattr::ReadOnly))) {
                    line(io.err, "Access is denied.");
                    return false;
                }
                if (!m_files.directoryExists(parentOf(path))) {
                    line(io.err, "The system cannot find the path specified.");
                    return false;
                }
                fd = openMachineFile(m_files, path,
                                     r.kind == Redirection::Append ? HandleMode::Append : HandleMode::Write);
            }
        }
        if (fd < 0) {
            line(io.err, "The system cannot find the path specified.");
            return false;
        }
        opened.push_back(fd);
        if (slot)
            *slot = fd;
    }
    return true;
}

int Interpreter::executeCommand(const Node& node, Io io) {
    std::vector<int> opened;
    if (!openRedirections(node.redirections, io, opened)) {
        for (int fd : opened)
            closeHandle(fd);
        m_errorLevel = 1;
        return 1;
    }
    const int result = guarded(io, [&] { return executeText(expandDelayed(node.text), io, false); });
    for (int fd : opened)
        closeHandle(fd);
    return result;
}

int Interpreter::guarded(Io io, const std::function<int()>& command) {
    try {
        return command();
    } catch (const VbError& e) {
        // A name the machine cannot take (x<y, C:\*\x), a drive it lacks: Windows' message, and
        // the script goes on.
        switch (e.number()) {
        case vberr::BadFileName:
        case vberr::BadFileNameOrNumber:
            line(io.err, "The filename, directory name, or volume label syntax is incorrect.");
            m_errorLevel = 1;
            return 1;
        case vberr::DiskNotReady:
            line(io.err, "The device is not ready.");
            break;
        case vberr::FileNotFound:
            line(io.err, "The system cannot find the file specified.");
            break;
        case vberr::PathNotFound:
            line(io.err, "The system cannot find the path specified.");
            break;
        default:
            line(io.err, "Access is denied.");
            break;
        }
    } catch (const std::length_error&) {
        line(io.err, "Not enough memory resources are available to process this command.");
    } catch (const std::bad_alloc&) {
        line(io.err, "Not enough memory resources are available to process this command.");
    } catch (const std::exception&) {
        line(io.err, "Access is denied.");
    }
    m_errorLevel = 1;
    return 1;
}

int Interpreter::executeText(std::string text, Io io, bool viaCall) {
    std::size_t start = 0;
    while (start < text.size() && isDelimiter(text[start]))
        ++start;
    text.erase(0, start);
    if (text.empty())
        return 0;

    // A drive switch: "C:", whatever follows it after a blank.
    if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])) &&
        (text.size() == 2 || isDelimiter(text[2])))
        return switchDrive(text[0], io) ? 0 : 1;

    // The command word: quoted, or up to a delimiter. An internal command may be followed
    // directly by . / \ ( : + and the like (echo. cd\ md\x).
    // Quotes may open and close anywhere in it ("C:\a"^" b\s.bat" is one word).
    std::size_t end = 0;
    bool quoted = false;
    while (end < text.size() && (quoted || !(isDelimiter(text[end]) ||
                                             (text[0] != '"' && (text[end] == '(' || text[end] == '+'))))) {
        if (text[end] == '"')
            quoted = !quoted;
        ++end;
    }
    std::string word = text.substr(0, end);
    std::string rest = text.substr(end);
    if (word[0] != '"') {
        const std::size_t sep = word.find_first_of("./\\:[]");
        if (sep != std::string::npos && sep > 0) {
            bool handled = false;
            const std::string name = word.substr(0, sep);
            const std::string args = word.substr(sep) + rest;
            static const char* const withSeparator[] = {
                "echo", "cd",   "chdir", "md",  "mkdir", "rd",  "rmdir", "dir",  "type",  "del", "erase",
                "call", "goto", "ver",   "cls", "title", "set", "shift", "exit", "pushd", "popd"};
            for (const char* internal : withSeparator)
                if (equalsIgnoreCase(name, internal)) {
                    const int r = builtin(name, args, io, handled);
                    if (handled)
                        return r;
                }
        }
        bool handled = false;
        const int r = builtin(word, rest, io, handled);
        if (handled)
            return r;
    }
    return runProgram(word, rest, io, viaCall);
}

} // namespace korva::cmd
