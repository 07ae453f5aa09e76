// Starts through ShellExecuteEx: the file's default action, a normal window, no waiting unless
// the caller keeps the process to await it. Windows' own error boxes are suppressed: the suite
// reports a failed start in its own words.
#include "korva/platform/Shell.h"

#include "Win32Util.h"

#include <shellapi.h>

namespace korva {

namespace {

class Win32Process final : public Process {
public:
    explicit Win32Process(HANDLE h) : m_process(h) {}
    bool wait(std::chrono::milliseconds limit) override {
        const auto ms = limit.count() < 0 ? 0 : limit.count();
        return WaitForSingleObject(m_process.get(), ms > 0xFFFFFFF0 ? INFINITE : static_cast<DWORD>(ms)) ==
               WAIT_OBJECT_0;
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

std::string unquoted(std::string_view file) {
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    return std::string(file);
}

} // namespace

Shell::Shell(const FileSystem& files, std::filesystem::path journal,
             std::vector<std::pair<std::string, std::string>> associations)
    : m_files(files), m_journal(std::move(journal)), m_associations(std::move(associations)) {}

int Shell::execute(std::string_view file, std::string_view parameters) {
    return run(file, parameters, false).code;
}

ShellStart Shell::start(std::string_view file, std::string_view parameters) {
    return run(file, parameters, true);
}

ShellStart Shell::run(std::string_view file, std::string_view parameters, bool awaitable) {
    const std::string target = unquoted(file);
    const std::string params(parameters);
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_FLAG_NO_UI | (awaitable ? SEE_MASK_NOCLOSEPROCESS : 0);
    info.lpFile = target.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.nShow = SW_SHOWNORMAL;

    ShellStart result;
    if (ShellExecuteExA(&info)) {
        result.code = shellcode::Started;
        if (info.hProcess)
            result.process = std::make_unique<Win32Process>(info.hProcess);
    } else {
        // The instance code, as the original programs read it; from the last error where
        // the shell left none.
        const auto code = static_cast<int>(reinterpret_cast<INT_PTR>(info.hInstApp));
        const DWORD error = GetLastError();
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
    return result;
}

} // namespace korva
