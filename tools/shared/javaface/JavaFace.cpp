#include "tools/shared/javaface/JavaFace.h"

#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

namespace korva {

namespace {

bool hasDrive(std::string_view s) {
    return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

std::string withSlashes(std::string s) {
    for (char& c : s)
        if (c == '\\')
            c = '/';
    return s;
}

std::string mapList(const FileSystem& files, const std::string& winCwd, const std::string& list) {
    std::string out;
    for (const std::string& piece : splitNonEmpty(list, ';')) {
        if (!out.empty())
            out += ':';
        out += mapJavaPath(files, winCwd, piece);
    }
    return out;
}

bool isOneOf(const std::string& arg, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (arg == n)
            return true;
    return false;
}

// Copies args[i] when it is an option, with the value it takes mapped as a class path, a path
// or left as it is; i then stands at the value. False when args[i] is no option.
bool copyOption(const FileSystem& files, const std::string& cwd, const std::vector<std::string>& args,
                std::size_t& i, std::vector<std::string>& out,
                std::initializer_list<std::string_view> classPaths,
                std::initializer_list<std::string_view> paths = {},
                std::initializer_list<std::string_view> plain = {}) {
    const std::string& a = args[i];
    if (a.empty() || a[0] != '-')
        return false;
    out.push_back(a);
    if (i + 1 < args.size()) {
        if (isOneOf(a, classPaths))
            out.push_back(mapList(files, cwd, args[++i]));
        else if (isOneOf(a, paths))
            out.push_back(mapJavaPath(files, cwd, args[++i]));
        else if (isOneOf(a, plain))
            out.push_back(args[++i]);
    }
    return true;
}

std::vector<std::string> mapJava(const FileSystem& files, const std::string& cwd,
                                 const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-jar" && i + 1 < args.size()) {
            out.push_back(args[i]);
            out.push_back(mapJavaPath(files, cwd, args[++i]));
            out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            return out;
        }
        if (!copyOption(files, cwd, args, i, out,
                        {"-cp", "-classpath", "--class-path", "-p", "--module-path"})) {
            // The main class, then the program's own arguments.
            out.insert(out.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            return out;
        }
    }
    return out;
}

std::vector<std::string> mapJavac(const FileSystem& files, const std::string& cwd,
                                  const std::vector<std::string>& args) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!a.empty() && a[0] == '@')
            out.push_back("@" + mapJavaPath(files, cwd, a.substr(1)));
        else if (!copyOption(files, cwd, args, i, out,
                             {"-cp", "-classpath", "--class-path", "-sourcepath", "--source-path",
                              "-processorpath", "-bootclasspath"},
                             {"-d", "-s", "-h"}, {"-encoding", "-source", "-target", "--release"}))
            out.push_back(mapJavaPath(files, cwd, a));
    }
    return out;
}

// jar's first argument holds its mode letters; f and m take the next arguments in order.
std::vector<std::string> mapJar(const FileSystem& files, const std::string& cwd,
                                const std::vector<std::string>& args) {
    if (args.empty())
        return args;
    std::vector<std::string> out{args[0]};
    std::size_t next = 1;
    bool extracting = false;
    for (char letter : args[0]) {
        if (letter == 'x')
            extracting = true;
        if ((letter == 'f' || letter == 'm') && next < args.size())
            out.push_back(mapJavaPath(files, cwd, args[next++]));
        else if (letter == 'e' && next < args.size())
            out.push_back(args[next++]);
    }
    for (std::size_t i = next; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-C" && i + 1 < args.size()) {
            out.push_back(a);
            out.push_back(mapJavaPath(files, cwd, args[++i]));
        } else if (extracting) {
            out.push_back(withSlashes(a)); // names of entries, not files
        } else {
            out.push_back(mapJavaPath(files, cwd, a));
        }
    }
    return out;
}

// Writes all of text to fd.
void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Runs the host tool with its output and errors through pipes, each whole line written on with
// the machine's paths; returns its exit status.
int runTranslated(const FileSystem& files, const char* host, std::vector<char*>& args) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0)
        return -1;
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]})
            ::close(fd);
        ::execv(host, args.data());
        std::cerr << args[0] << ": cannot run " << host << ": " << std::strerror(errno) << '\n';
        ::_exit(1);
    }
    ::close(out[1]);
    ::close(err[1]);
    struct Stream {
        int from, to;
        std::string pending;
        bool open = true;
    } streams[] = {{out[0], 1, {}}, {err[0], 2, {}}};
    auto flushLines = [&](Stream& st, bool all) {
        const std::size_t end = all ? st.pending.size() : st.pending.rfind('\n') + 1;
        if (end == 0 || end > st.pending.size())
            return;
        writeAll(st.to, windowsText(files, st.pending.substr(0, end)));
        st.pending.erase(0, end);
    };
    while (streams[0].open || streams[1].open) {
        pollfd fds[2];
        for (int i = 0; i < 2; ++i)
            fds[i] = {streams[i].open ? streams[i].from : -1, POLLIN, 0};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (!streams[i].open || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = ::read(streams[i].from, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                streams[i].open = false;
                flushLines(streams[i], true);
                ::close(streams[i].from);
                continue;
            }
            streams[i].pending.append(buffer, static_cast<std::size_t>(n));
            flushLines(streams[i], false);
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

std::string windowsText(const FileSystem& files, const std::string& text) {
    if (files.drives().empty())
        return text;
    std::string root;
    try {
        root = files.hostPath(std::string(1, files.drives().front().letter) + ":\\").parent_path().string() +
               "/";
    } catch (const std::exception&) {
        return text;
    }
    std::string out;
    std::size_t at = 0;
    for (std::size_t found; (found = text.find(root, at)) != std::string::npos;) {
        const std::size_t letter = found + root.size();
        if (letter >= text.size() || !std::isalpha(static_cast<unsigned char>(text[letter])) ||
            (letter + 1 < text.size() && text[letter + 1] != '/' && text[letter + 1] != '\n' &&
             text[letter + 1] != '\r' && text[letter + 1] != ' ')) {
            out += text.substr(at, letter - at);
            at = letter;
            continue;
        }
        out += text.substr(at, found - at);
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(text[letter])));
        out += ":\\";
        std::size_t end = letter + 1 < text.size() && text[letter + 1] == '/' ? letter + 2 : letter + 1;
        for (; end < text.size(); ++end) {
            const char c = text[end];
            if (c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '\t' || c == ';' || c == ',' ||
                ((c == ':' || c == ' ') && end + 1 < text.size() &&
                 (text[end + 1] == ' ' || (c == ' ' && text[end + 1] == '('))))
                break;
            out += c == '/' ? '\\' : c;
        }
        at = end;
    }
    return out + text.substr(at);
}

std::string faceVersion(const std::string& winProgram) {
    const auto parts = splitNonEmpty(winProgram, '\\');
    if (parts.size() < 3 || !equalsIgnoreCase(parts[parts.size() - 2], "bin"))
        return {};
    const std::string& folder = parts[parts.size() - 3];
    for (const char* prefix : {"jdk", "jre"})
        if (folder.size() > 3 && equalsIgnoreCase(folder.substr(0, 3), prefix) &&
            std::isdigit(static_cast<unsigned char>(folder[3])))
            return folder.substr(3);
    return {};
}

std::string mapJavaPath(const FileSystem& files, const std::string& winCwd, const std::string& arg) {
    if (arg.empty() || arg == "." || arg == "..")
        return arg;
    try {
        if (hasDrive(arg))
            return files.hostPath(arg).string();
        if (arg[0] == '\\' && winCwd.size() >= 2)
            return files.hostPath(winCwd.substr(0, 2) + arg).string(); // the working drive's root
        if (!winCwd.empty() && arg[0] != '\\' && arg[0] != '/') {
            // Resolved on the machine (ignoring case), then made relative to the host folder again.
            const std::filesystem::path host = files.hostPath(winCwd + "\\" + arg);
            const std::filesystem::path relative = host.lexically_relative(files.hostPath(winCwd));
            if (!relative.empty())
                return relative.string();
        }
    } catch (const std::exception&) {
        // A path the machine cannot place goes to the tool as written, which then reports it.
    }
    return withSlashes(arg);
}

std::vector<std::string> mapJavaArguments(JavaTool tool, const FileSystem& files, const std::string& winCwd,
                                          const std::vector<std::string>& args) {
    switch (tool) {
    case JavaTool::Java:
        return mapJava(files, winCwd, args);
    case JavaTool::Javac:
        return mapJavac(files, winCwd, args);
    case JavaTool::Jar:
        return mapJar(files, winCwd, args);
    }
    return args;
}

int runJavaFace(JavaTool tool, int argc, char** argv) {
    const char* host = tool == JavaTool::Java    ? KORVA_HOST_JAVA
                       : tool == JavaTool::Javac ? KORVA_HOST_JAVAC
                                                 : KORVA_HOST_JAR;
    auto machine = Machine::openCurrentOrSay(std::string(argv[0]) + ": ");
    if (!machine)
        return 2;
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    std::string winCwd;
    if (!ec)
        winCwd = machine->files().windowsPath(cwd).value_or("");

    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(cp1252FromUtf8(argv[i]));
    std::vector<std::string> mapped = mapJavaArguments(tool, machine->files(), winCwd, args);
    std::error_code selfError;
    const std::string windowsPath =
        machine->files().windowsPath(std::filesystem::absolute(argv[0], selfError)).value_or("");

    // The version asked before any class or archive: the JDK this face belongs to.
    if (tool == JavaTool::Java)
        for (const std::string& a : args) {
            if (a.empty() || a[0] != '-' || a == "-jar" || a == "-cp" || a == "-classpath")
                break;
            const std::string version = a == "-version" ? faceVersion(windowsPath) : std::string();
            if (!version.empty()) {
                std::cerr << "java version \"" << version << "\"\n"
                          << "Runtime Environment (build " << version << ")\n";
                return 0;
            }
        }

    std::vector<std::string> hostArgs{host};
    for (const std::string& a : mapped)
        hostArgs.push_back(utf8FromCp1252(a));
    std::vector<char*> execArgs = execList(hostArgs);

    ::setenv("KORVA_MACHINE", std::filesystem::absolute(machine->folder()).c_str(), 1);
    const int status = runTranslated(machine->files(), host, execArgs);
    if (status < 0) {
        std::cerr << argv[0] << ": cannot run " << host << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return status;
}

} // namespace korva
