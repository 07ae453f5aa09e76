// find [/v] [/c] [/n] [/i] "string" [file ...]: the lines of the files (or of standard input)
// that hold the string. Exit status 0 when a line matched, 1 when none did, 2 on an error.
#include "korva/platform/ChildProcess.h"
#include "korva/platform/Handles.h"
#include "korva/platform/Machine.h"
#include "korva/platform/Text.h"

#include <iostream>

namespace {

struct Options {
    bool invert = false, count = false, numbers = false, ignoreCase = false;
    std::optional<std::string> needle;
    std::vector<std::string> files;
};

void put(const std::string& s) {
    std::cout.write(s.data(), static_cast<std::streamsize>(s.size()));
}

// The matching lines of text; returns how many matched.
long scan(const Options& o, const std::string& text, bool print) {
    long matched = 0, number = 0;
    const std::string needle = o.ignoreCase ? korva::vbUCase(*o.needle) : *o.needle;
    for (const std::string& line : korva::splitLines(text)) {
        ++number;
        const std::string hay = o.ignoreCase ? korva::vbUCase(line) : line;
        const bool found = hay.find(needle) != std::string::npos;
        if (found == o.invert)
            continue;
        ++matched;
        if (print)
            put((o.numbers ? "[" + std::to_string(number) + "]" : std::string()) + line + "\r\n");
    }
    return matched;
}

} // namespace

static int programMain(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = korva::cp1252FromUtf8(argv[i]);
        if (a.size() == 2 && a[0] == '/') {
            switch (a[1] | 0x20) {
            case 'v':
                o.invert = true;
                continue;
            case 'c':
                o.count = true;
                continue;
            case 'n':
                o.numbers = true;
                continue;
            case 'i':
                o.ignoreCase = true;
                continue;
            default:
                std::cerr << "FIND: Invalid switch\r\n";
                return 2;
            }
        }
        if (!o.needle)
            o.needle = a;
        else
            o.files.push_back(a);
    }
    if (!o.needle) {
        std::cerr << "FIND: Parameter format not correct\r\n";
        return 2;
    }
    long matched = 0;
    if (o.files.empty()) {
        const long n = scan(o, korva::readHandleAll(korva::kStdIn), !o.count);
        if (o.count)
            put(std::to_string(n) + "\r\n");
        std::cout.flush();
        return n > 0 ? 0 : 1;
    }
    const auto machine = korva::Machine::openCurrentOrSay("find: no machine: ");
    if (!machine)
        return 2;
    const std::string cwd = korva::currentMachineFolder(machine->files()).value_or("C:\\");
    int status = 0;
    for (const std::string& file : o.files) {
        std::string path = file;
        if (!(path.size() >= 2 && path[1] == ':'))
            path = cwd + (cwd.back() == '\\' ? "" : "\\") + path;
        std::string text;
        try {
            text = machine->files().readFile(path);
        } catch (const std::exception&) {
            std::cout.flush();
            std::cerr << "File not found - " << korva::utf8FromCp1252(korva::vbUCase(file)) << "\r\n";
            status = 2;
            continue;
        }
        const std::string header = "\r\n---------- " + korva::vbUCase(file);
        if (o.count) {
            const long n = scan(o, text, false);
            put(header + ": " + std::to_string(n) + "\r\n");
            matched += n;
        } else {
            put(header + "\r\n");
            matched += scan(o, text, true);
        }
    }
    std::cout.flush();
    if (status)
        return status;
    return matched > 0 ? 0 : 1;
}

// The whole exit code goes to the program of the machine that waits for this one.
int main(int argc, char** argv) {
    return korva::reportExitCode(programMain(argc, argv));
}
