// What the shell does with the scripts it started, the same on the machine and on Windows.
#include "korva/platform/Shell.h"

#include "korva/platform/Text.h"

#include <algorithm>
#include <thread>

namespace korva {

namespace {

// An awaited script start: its end, once seen, is reported by the shell at once.
class ScriptProcess final : public Process {
public:
    ScriptProcess(std::shared_ptr<RunningScript> script, Shell& shell)
        : m_script(std::move(script)), m_shell(shell) {}
    bool wait(std::chrono::milliseconds limit) override {
        if (!m_script->wait(limit))
            return false;
        m_shell.collectEnded();
        return true;
    }
    std::optional<int> exitCode() const override {
        return m_script->ended() ? std::optional<int>(m_script->exitCode()) : std::nullopt;
    }

private:
    std::shared_ptr<RunningScript> m_script;
    Shell& m_shell;
};

std::string_view unquoted(std::string_view file) {
    if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
        file = file.substr(1, file.size() - 2);
    return file;
}

} // namespace

std::unique_ptr<Process> Shell::awaitScript(std::shared_ptr<RunningScript> script) {
    return std::make_unique<ScriptProcess>(std::move(script), *this);
}

std::size_t Shell::collectEnded() {
    std::vector<std::shared_ptr<RunningScript>> ended;
    std::erase_if(m_scripts, [&](const std::shared_ptr<RunningScript>& s) {
        if (!s->wait(std::chrono::milliseconds(0)))
            return false;
        ended.push_back(s);
        return true;
    });
    if (m_endObserver)
        for (const auto& s : ended)
            m_endObserver(*s);
    return m_scripts.size();
}

std::vector<std::string> Shell::waitForScripts(std::chrono::milliseconds limit,
                                               const std::function<void()>& between, bool machineWide) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::string> left;
    for (;;) {
        collectEnded();
        left.clear();
        for (const auto& script : m_scripts)
            left.push_back(script->file());
        if (machineWide)
            for (std::string& other : othersScripts())
                left.push_back(std::move(other));
        const auto now = std::chrono::steady_clock::now();
        if (left.empty() || now >= deadline)
            return left;
        const auto slice = std::chrono::ceil<std::chrono::milliseconds>(
            std::min<std::chrono::steady_clock::duration>(50ms, deadline - now));
        if (!m_scripts.empty())
            m_scripts.front()->wait(slice);
        else
            std::this_thread::sleep_for(slice);
        if (between)
            between();
    }
}

bool Shell::waitForScript(std::string_view file, std::chrono::milliseconds limit,
                          const std::function<void()>& between) {
    using namespace std::chrono_literals;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        collectEnded();
        const auto running = std::find_if(m_scripts.begin(), m_scripts.end(), [&](const auto& script) {
            return equalsIgnoreCase(unquoted(script->file()), unquoted(file));
        });
        if (running == m_scripts.end())
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        (*running)->wait(std::chrono::ceil<std::chrono::milliseconds>(
            std::min<std::chrono::steady_clock::duration>(50ms, deadline - now)));
        if (between)
            between();
    }
}

} // namespace korva
