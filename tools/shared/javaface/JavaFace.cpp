#include "tools/shared/javaface/JavaFace.h"

#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"
#include "tools/shared/service/HostProcess.h"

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

} // namespace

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

    std::vector<std::string> hostArgs;
    for (const std::string& a : mapped)
        hostArgs.push_back(utf8FromCp1252(a));

    ::setenv("KORVA_MACHINE", std::filesystem::absolute(machine->folder()).c_str(), 1);
    const FileSystem& files = machine->files();
    const int status = services::runWithCrLf(
        host, hostArgs, [&](const std::string& line) { return services::windowsText(files, line); });
    return status == 127 ? 1 : status;
}

} // namespace korva
