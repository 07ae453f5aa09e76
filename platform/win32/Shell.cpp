// Starts through ShellExecuteEx: the file's default action, a normal window, no waiting unless
// the caller keeps the process to await it. Windows' own error boxes are suppressed: the suite
// reports a failed start in its own words. A .bat or .cmd runs in the console Windows gives it
// (its own window, or the starter's console when the starter has one); nothing of its output
// is kept in a file, so a RunningScript's console() is empty here.
#include "korva/platform/Shell.h"

#include "Win32Util.h"
#include "korva/platform/Text.h"

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>

namespace korva {

namespace {

// RunningScript keeps the script's process handle in its int: Windows handles carry 32
// significant bits (HandleToLong / LongToHandle).
HANDLE scriptHandle(int h) {
    return LongToHandle(h);
}

DWORD milliseconds(std::chrono::milliseconds limit) {
    const auto ms = limit.count() < 0 ? 0 : limit.count();
    return ms > 0xFFFFFFF0 ? INFINITE : static_cast<DWORD>(ms);
}

// Every process's id with its parent's, from one snapshot.
std::vector<std::pair<DWORD, DWORD>> processTree(std::vector<std::string>* names = nullptr) {
    std::vector<std::pair<DWORD, DWORD>> all;
    win32::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.valid())
        return all;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32First(snapshot.get(), &entry); more;
         more = Process32Next(snapshot.get(), &entry)) {
        all.emplace_back(entry.th32ProcessID, entry.th32ParentProcessID);
        if (names)
            names->emplace_back(entry.szExeFile);
    }
    return all;
}

// Sets the edits ("NAME=value", "NAME" removes) in this process's environment, which the
// started program inherits, and puts the old values back when it goes.
class EnvironmentForStart {
public:
    explicit EnvironmentForStart(const std::vector<std::string>& edits) {
        for (const std::string& edit : edits) {
            const std::size_t eq = edit.find('=');
            const std::string name = edit.substr(0, eq);
            std::optional<std::string> old;
            if (const DWORD n = GetEnvironmentVariableA(name.c_str(), nullptr, 0); n > 0) {
                std::string value(n, '\0');
                value.resize(GetEnvironmentVariableA(name.c_str(), value.data(), n));
                old = value;
            }
            m_saved.emplace_back(name, old);
            SetEnvironmentVariableA(name.c_str(), eq == std::string::npos ? nullptr : edit.c_str() + eq + 1);
        }
    }
    ~EnvironmentForStart() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            SetEnvironmentVariableA(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    }
    EnvironmentForStart(const EnvironmentForStart&) = delete;
    EnvironmentForStart& operator=(const EnvironmentForStart&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

class Win32Process final : public Process {
public:
    explicit Win32Process(HANDLE h) : m_process(h) {}
    bool wait(std::chrono::milliseconds limit) override {
        return WaitForSingleObject(m_process.get(), milliseconds(limit)) == WAIT_OBJECT_0;
    }
    std::optional<int> exitCode() const override {
        DWORD code = 0;
        if (WaitForSingleObject(m_process.get(), 0) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(m_process.get(), &code))
            return std::nullopt;
        return static_cast<int>(code);
    }

private:
    win32::Handle m_process;
};

// The id of a started process. Windows 2000 has no GetProcessId; its ntdll gives the id in
// the process's basic information.
DWORD processIdOf(HANDLE process) {
    using GetId = DWORD(WINAPI*)(HANDLE);
    static const auto getId = win32::laterFunction<GetId>("kernel32.dll", "GetProcessId");
    if (getId)
        return getId(process);
    struct BasicInformation { // PROCESS_BASIC_INFORMATION
        LONG exitStatus;
        void* pebBaseAddress;
        ULONG_PTR affinityMask;
        LONG basePriority;
        ULONG_PTR uniqueProcessId;
        ULONG_PTR inheritedFromUniqueProcessId;
    };
    using QueryProcess = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    static const auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    BasicInformation info{};
    if (!query || query(process, 0 /* ProcessBasicInformation */, &info, sizeof info, nullptr) < 0)
        return 0;
    return static_cast<DWORD>(info.uniqueProcessId);
}

std::string unquoted(std::string_view file) {
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    return std::string(file);
}

} // namespace

RunningScript::RunningScript(std::string file, std::filesystem::path console, int pid, int statusFd)
    : m_file(std::move(file)), m_console(std::move(console)), m_pid(pid), m_fd(statusFd) {}

RunningScript::~RunningScript() {
    CloseHandle(scriptHandle(m_fd));
}

bool RunningScript::wait(std::chrono::milliseconds limit) {
    if (m_ended || WaitForSingleObject(scriptHandle(m_fd), milliseconds(limit)) != WAIT_OBJECT_0)
        return m_ended;
    DWORD code = 0;
    m_exit = GetExitCodeProcess(scriptHandle(m_fd), &code) ? static_cast<int>(code) : kConsoleClosedCode;
    m_ended = true;
    return true;
}

void RunningScript::terminate() {
    if (wait(std::chrono::milliseconds(0)))
        return;
    // The programs it started go with it, as when its console is closed. They are found by
    // the script's id before it ends, as Windows may give that id to another process after.
    const auto tree = processTree();
    std::vector<DWORD> doomed{static_cast<DWORD>(m_pid)};
    for (std::size_t i = 0; i < doomed.size(); ++i)
        for (const auto& [pid, parent] : tree)
            if (parent == doomed[i] && pid != doomed[i] &&
                std::find(doomed.begin(), doomed.end(), pid) == doomed.end())
                doomed.push_back(pid);
    TerminateProcess(scriptHandle(m_fd), static_cast<UINT>(kConsoleClosedCode));
    for (std::size_t i = 1; i < doomed.size(); ++i)
        if (win32::Handle h(OpenProcess(PROCESS_TERMINATE, FALSE, doomed[i])); h.valid())
            TerminateProcess(h.get(), static_cast<UINT>(kConsoleClosedCode));
    wait(std::chrono::seconds(5));
}

Shell::Shell(const FileSystem& files, std::filesystem::path journal,
             std::vector<std::pair<std::string, std::string>> associations, std::string systemDirectory)
    : m_files(files), m_journal(std::move(journal)), m_associations(std::move(associations)),
      m_systemDirectory(std::move(systemDirectory)) {}

bool Shell::programRunning(int processId) {
    win32::Handle h(OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(processId)));
    if (!h.valid())
        return GetLastError() == ERROR_ACCESS_DENIED; // someone else's, still there
    return WaitForSingleObject(h.get(), 0) == WAIT_TIMEOUT;
}

std::vector<std::string> Shell::othersScripts() const {
    // Windows is the machine: every command interpreter on it that is not ours, nor one of
    // the processes this program runs under (a test's or a user's command prompt).
    std::vector<std::string> names;
    const auto tree = processTree(&names);
    std::vector<DWORD> ancestors{GetCurrentProcessId()};
    for (std::size_t i = 0; i < ancestors.size(); ++i)
        for (const auto& [pid, parent] : tree)
            if (pid == ancestors[i] && parent != 0 &&
                std::find(ancestors.begin(), ancestors.end(), parent) == ancestors.end())
                ancestors.push_back(parent);
    std::vector<std::string> files;
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const DWORD pid = tree[i].first;
        if (!equalsIgnoreCase(names[i], "cmd.exe") ||
            std::find(ancestors.begin(), ancestors.end(), pid) != ancestors.end() ||
            std::any_of(m_scripts.begin(), m_scripts.end(),
                        [&](const auto& s) { return s->processId() == static_cast<int>(pid); }))
            continue;
        files.push_back("cmd.exe (process " + std::to_string(pid) + ")");
    }
    return files;
}

int Shell::execute(std::string_view file, std::string_view parameters) {
    return run(file, parameters, false).code;
}

ShellStart Shell::start(std::string_view file, std::string_view parameters) {
    return run(file, parameters, true);
}

ShellStart Shell::run(std::string_view file, std::string_view parameters, bool awaitable) {
    const std::string target = unquoted(file);
    const std::string params(parameters);
    const std::string ext = target.substr(std::min(target.find_last_of('.'), target.size()));
    const bool script = equalsIgnoreCase(ext, ".bat") || equalsIgnoreCase(ext, ".cmd");
    const bool program = equalsIgnoreCase(ext, ".exe") || equalsIgnoreCase(ext, ".com");
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // The process handle always: its id names the started program, a script's end is reported.
    info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = target.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.nShow = SW_SHOWNORMAL;

    m_lastProgram.reset();
    m_lastScript.reset();
    if (script)
        collectEnded();
    ShellStart result;
    bool started = false;
    DWORD error = 0;
    {
        const EnvironmentForStart environment(m_environment ? m_environment(target, program)
                                                            : std::vector<std::string>{});
        started = ShellExecuteExA(&info);
        error = started ? 0 : GetLastError(); // before the environment is put back
    }
    std::shared_ptr<RunningScript> running;
    if (started) {
        result.code = shellcode::Started;
        if (info.hProcess) {
            m_lastProgram = static_cast<int>(processIdOf(info.hProcess));
            if (script) {
                running = std::make_shared<RunningScript>(target, std::filesystem::path(), *m_lastProgram,
                                                          HandleToLong(info.hProcess));
                m_scripts.push_back(running);
                m_lastScript = running;
                if (awaitable)
                    result.process = awaitScript(running);
            } else if (awaitable) {
                result.process = std::make_unique<Win32Process>(info.hProcess);
            } else {
                CloseHandle(info.hProcess);
            }
        }
    } else {
        // The instance code, as the original programs read it; from the last error where
        // the shell left none.
        const auto code = static_cast<int>(reinterpret_cast<INT_PTR>(info.hInstApp));
        if (code > 0 && code <= 32)
            result.code = code;
        else if (error == ERROR_NO_ASSOCIATION)
            result.code = shellcode::NoAssociation;
        else if (error == ERROR_BAD_EXE_FORMAT)
            result.code = ERROR_BAD_FORMAT; // "not a valid application"
        else
            result.code = error > 0 && error <= 32 ? static_cast<int>(error) : 0;
    }
    if (m_observer)
        m_observer(std::string(file), params, result.code);
    if (running && m_consoleObserver)
        m_consoleObserver(running);
    return result;
}

} // namespace korva
