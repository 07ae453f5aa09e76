#pragma once
// The machine's command interpreter. Lines are read in two phases, as Windows reads them:
// percent expansion of the whole line (block) first, then parsing (Syntax.h); FOR variables
// and !delayed! variables are substituted when a command runs. A batch file is re-read from
// the offset of its next line for every line, so a file that changes or disappears while it
// runs behaves as on Windows.
#include "Syntax.h"

#include "korva/platform/ChildProcess.h"
#include "korva/platform/Machine.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korva::cmd {

// The handles a command writes to and reads from (host descriptors).
struct Io {
    int in = 0, out = 1, err = 2;
};

struct NameLess {
    bool operator()(std::string_view a, std::string_view b) const;
};
using Environment = std::map<std::string, std::string, NameLess>;

// A running batch file, or a CALLed label of one (which shares the file).
struct Batch {
    std::string path;              // full Windows path
    std::vector<std::string> args; // %0 %1 ..., quotes kept
    std::size_t shift = 0;         // SHIFT moves %1.. along args
    std::string allArgs;           // %*, which SHIFT leaves alone
    std::size_t offset = 0;        // where the next line starts
    std::size_t scopes = 0;        // SETLOCAL depth on entry; the rest end with the file
};

struct Scope {
    Environment env;
    std::string cwd;
    std::map<char, std::string> driveDirs;
    bool delayed = false;
};

// Windows reads no line longer than this, before or after expansion.
inline constexpr std::size_t kMaxLine = 8191;
inline constexpr const char* kLineTooLong = "The input line is too long.";
// SETLOCAL levels one batch file may hold.
inline constexpr std::size_t kMaxSetlocal = 32;

// What the command that just ran asks of the commands after it.
enum class Flow { Next, Goto, EndBatch, ExitProcess };

class Interpreter {
public:
    Interpreter(Machine& machine, Environment env, std::string cwd);

    // cmd /c "<file>" args, cmd /c <line>, and the prompt of /k: each returns the exit code.
    int runLine(const std::string& line, Io io);
    void interactive(Io io);

    int errorLevel() const { return m_errorLevel; }
    // Whether the word names a program or batch file that can be started from here.
    bool namesProgram(const std::string& word) const { return findProgram(word).has_value(); }
    bool exitRequested() const { return m_flow == Flow::ExitProcess; }
    void setEcho(bool on) { m_echo = on; }
    // Ends the run after this many commands: the bound a harness puts on scripts that would
    // never end.
    void setStepBudget(std::size_t steps) { m_stepsLeft = steps; }
    void setDelayed(bool on) { m_delayed = on; }

private:
    // --- Expansion.cpp
    std::string expandPercent(const std::string& line) const;
    std::string expandDelayed(const std::string& text) const;
    std::string argument(std::size_t n) const;
    std::string substituteFor(const std::string& text, char variable, const std::string& value) const;
    std::string withModifiers(std::string_view modifiers, const std::string& value) const;
    std::optional<std::string> variable(std::string_view name) const;
    std::string variableOperation(const std::string& value, std::string_view operation) const;

    // --- Interpreter.cpp: running the parsed form
    int execute(const Node& node, Io io);
    int executeCommand(const Node& node, Io io);
    // Runs a command; a failure of the machine's files it did not handle is reported as
    // Windows reports it, with ERRORLEVEL 1.
    int guarded(Io io, const std::function<int()>& command);
    int executeText(std::string text, Io io, bool viaCall);
    int executePipe(const Node& node, Io io);
    bool openRedirections(const std::vector<Redirection>& redirections, Io& io, std::vector<int>& opened);
    void runParsed(const std::string& line, const MoreLines& more, Io io, bool echoLine);
    // The message of a line that cannot be read; the batch files end.
    void reportSyntaxError(const std::string& message, Io io);
    // The line after percent expansion; a SyntaxError when it is too long, raw or expanded.
    std::string readableLine(const std::string& text) const;
    void echoCommand(const std::string& line, Io io) const;
    std::string prompt() const;

    // --- Batch.cpp
    int runBatch(const std::string& path, const std::string& invokedAs, const std::string& argsText, Io io,
                 bool nested);
    int callLabel(const std::string& label, const std::string& argsText, Io io);
    void runBatchLines(Io io);
    std::optional<std::string> nextLine(bool& missing);
    std::optional<std::size_t> findLabel(const std::string& label) const;
    void gotoLabel(const std::string& label, Io io);
    void endBatchScopes();

    // --- Builtins.cpp
    int builtin(const std::string& name, const std::string& args, Io io, bool& handled);
    int cmdEcho(const std::string& args, Io io);
    int cmdSet(const std::string& args, Io io);
    int cmdSetArithmetic(const std::string& expr, Io io);
    int cmdCall(const std::string& args, Io io);
    int cmdGoto(const std::string& args, Io io);
    int cmdExit(const std::string& args);
    int cmdSetlocal(const std::string& args, Io io);
    int cmdEndlocal();
    int cmdShift(const std::string& args);
    int cmdPause(Io io);
    int cmdStart(const std::string& args, Io io);
    int executeIf(const Node& node, Io io);
    int executeFor(const Node& node, Io io);

    // --- FileCommands.cpp
    int cmdCd(const std::string& args, Io io);
    int cmdMd(const std::string& args, Io io);
    int cmdRd(const std::string& args, Io io);
    int cmdDel(const std::string& args, Io io);
    int cmdCopy(const std::string& args, Io io);
    int cmdMove(const std::string& args, Io io);
    int cmdRen(const std::string& args, Io io);
    int cmdType(const std::string& args, Io io);
    int cmdDir(const std::string& args, Io io);
    bool switchDrive(char letter, Io io);

    // --- Programs.cpp
    int runProgram(const std::string& name, const std::string& args, Io io, bool viaCall);
    // A program of the machine run to its end with our handles and environment in the folder
    // (commandLine as typed); its whole exit code is the new ERRORLEVEL.
    int runWaited(const std::filesystem::path& host, std::vector<std::string> args, std::string commandLine,
                  const std::string& folder, Io io);
    std::optional<std::string> findProgram(const std::string& name) const;

    // --- Paths.cpp
    std::string fullPath(std::string_view path) const;
    std::string driveDir(char letter) const;
    std::vector<DirEntry> matching(const std::string& pattern) const;

public:
    // Windows paths and names, shared by the commands.
    static bool hasWildcard(std::string_view s);
    static bool wildcardMatch(std::string_view pattern, std::string_view name);
    static std::string parentOf(const std::string& path);
    static std::string nameOf(const std::string& path);

    // Error output with Windows' line end.
    static void write(int fd, std::string_view text);
    static void line(int fd, std::string_view text);
    // Windows' answer to a command line it cannot take; returns the exit code.
    static int syntaxError(Io io);

private:
    Machine& m_machine;
    FileSystem& m_files;
    Environment m_env;
    std::string m_cwd;                       // full path of the current folder, C:\...
    std::map<char, std::string> m_driveDirs; // the current folder of each other drive
    std::vector<Scope> m_scopes;             // SETLOCAL
    std::vector<Batch> m_batches;            // the file (and CALLed labels) running, innermost last
    std::vector<std::string> m_dirStack;     // PUSHD
    bool m_echo = true;
    bool m_delayed = false;
    int m_errorLevel = 0;
    Flow m_flow = Flow::Next;
    std::string m_gotoLabel;
    int m_callDepth = 0;
    std::optional<std::size_t> m_stepsLeft;
};

} // namespace korva::cmd
