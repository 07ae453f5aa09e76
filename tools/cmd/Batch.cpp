// Batch files: read line by line from the offset of the next line, so that a file deleted
// while it runs stops there ("The batch file cannot be found."), labels found by reading the
// file again, CALL of files and labels, and SETLOCAL scopes that end with their file.
#include "Interpreter.h"
#include "Words.h"

#include "korva/platform/Text.h"

#include <cstring>
#include <fstream>

namespace korva::cmd {

namespace {

// Windows gives up on nested CALLs long before its stack runs out; ours stops earlier still,
// with Windows' message.
constexpr int kMaxCallDepth = 400;

// The name of a label line (":name rest", also "@ : name"), or nullopt for another line. The
// name ends where a command's word would (":end&&echo" is the label end).
std::optional<std::string> labelOf(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (isDelimiter(line[i]) || line[i] == '@'))
        ++i;
    if (i >= line.size() || line[i] != ':')
        return std::nullopt;
    ++i;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    const std::size_t start = i;
    while (i < line.size() && !isDelimiter(line[i]) &&
           std::string_view(":+&|<>").find(line[i]) == std::string_view::npos)
        ++i;
    return std::string(line.substr(start, i - start));
}

} // namespace

std::optional<std::string> Interpreter::nextLine(bool& missing) {
    Batch& b = m_batches.back();
    missing = false;
    // Opened again for every line and read on from where the last one ended, as Windows
    // does: a file that changes while it runs is read as it is now, at linear cost.
    std::ifstream in;
    try {
        if (m_files.fileExists(b.path))
            in.open(m_files.hostPath(b.path), std::ios::binary);
    } catch (const std::exception&) {
    }
    if (!in.is_open()) {
        missing = true;
        return std::nullopt;
    }
    in.seekg(static_cast<std::streamoff>(b.offset));
    std::string line;
    char buffer[8192];
    bool any = false;
    for (;;) {
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        any = true;
        const char* end = static_cast<const char*>(std::memchr(buffer, '\n', static_cast<std::size_t>(got)));
        const std::size_t take = end ? static_cast<std::size_t>(end - buffer) : static_cast<std::size_t>(got);
        b.offset += take + (end ? 1 : 0);
        // A line longer than Windows reads is refused whole; what is kept of it only has to
        // show that it is too long.
        if (line.size() <= kMaxLine)
            line.append(buffer, take);
        if (end)
            break;
    }
    if (!any)
        return std::nullopt;
    std::erase(line, '\r');
    return line;
}

void Interpreter::endBatchScopes() {
    const std::size_t keep = m_batches.empty() ? 0 : m_batches.back().scopes;
    while (m_scopes.size() > keep)
        cmdEndlocal();
}

void Interpreter::runBatchLines(Io io) {
    const std::size_t base = m_batches.size() - 1;
    while (m_batches.size() > base && m_flow != Flow::ExitProcess) {
        bool missing = false;
        std::optional<std::string> raw = nextLine(missing);
        if (missing) {
            line(io.err, "The batch file cannot be found.");
            endBatchScopes();
            m_batches.pop_back();
            continue;
        }
        if (!raw) {
            endBatchScopes();
            m_batches.pop_back();
            continue;
        }
        if (labelOf(*raw))
            continue;
        MoreLines more = [this]() -> std::optional<std::string> {
            bool gone = false;
            if (m_batches.empty())
                return std::nullopt;
            auto next = nextLine(gone);
            return next ? std::optional<std::string>(readableLine(*next)) : std::nullopt;
        };
        std::string text;
        try {
            text = readableLine(*raw);
        } catch (const SyntaxError& e) {
            reportSyntaxError(e.what(), io);
            continue;
        }
        runParsed(text, more, io, true);
        if (m_flow == Flow::Goto) {
            m_flow = Flow::Next;
            gotoLabel(m_gotoLabel, io);
        } else if (m_flow == Flow::EndBatch) {
            m_flow = Flow::Next;
            if (m_batches.size() > base) {
                endBatchScopes();
                m_batches.pop_back();
            }
        }
    }
}

std::optional<std::size_t> Interpreter::findLabel(const std::string& label) const {
    const Batch& b = m_batches.back();
    std::string content;
    try {
        content = m_files.readFile(b.path);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    // From the current line to the end, then from the top.
    auto search = [&](std::size_t from, std::size_t to) -> std::optional<std::size_t> {
        std::size_t pos = from;
        while (pos < to) {
            std::size_t end = content.find('\n', pos);
            if (end == std::string::npos)
                end = content.size();
            std::string text = content.substr(pos, end - pos);
            if (!text.empty() && text.back() == '\r')
                text.pop_back();
            if (auto name = labelOf(text); name && equalsIgnoreCase(*name, label))
                return end + 1;
            pos = end + 1;
        }
        return std::nullopt;
    };
    const std::size_t here = std::min(b.offset, content.size());
    auto found = search(here, content.size());
    return found ? found : search(0, here);
}

void Interpreter::gotoLabel(const std::string& label, Io io) {
    if (auto found = findLabel(label)) {
        m_batches.back().offset = *found;
        return;
    }
    line(io.err, "The system cannot find the batch label specified - " + label);
    m_errorLevel = 1;
    // Only the file (or CALLed label) that jumped ends; its caller goes on.
    endBatchScopes();
    m_batches.pop_back();
}

int Interpreter::runBatch(const std::string& path, const std::string& invokedAs, const std::string& argsText,
                          Io io, bool nested) {
    Batch b;
    b.path = path;
    b.allArgs = leftTrimmed(argsText);
    b.args = splitArguments(argsText);
    b.args.insert(b.args.begin(), invokedAs);
    b.scopes = m_scopes.size();
    if (!nested && !m_batches.empty()) {
        // Without CALL the new file replaces the running one.
        endBatchScopes();
        b.scopes = m_scopes.size();
        m_batches.back() = std::move(b);
        return m_errorLevel;
    }
    if (m_callDepth >= kMaxCallDepth) {
        line(io.err, "******  B A T C H   R E C U R S I O N  exceeds STACK limits ******");
        line(io.err, "Recursion Count=" + std::to_string(m_callDepth) + ", Stack Usage=90 percent");
        line(io.err, "******       B A T C H   PROCESSING IS   A B O R T E D      ******");
        while (!m_batches.empty()) {
            endBatchScopes();
            m_batches.pop_back();
        }
        m_flow = Flow::ExitProcess;
        m_errorLevel = 255;
        return 255;
    }
    m_batches.push_back(std::move(b));
    ++m_callDepth;
    runBatchLines(io);
    --m_callDepth;
    return m_errorLevel;
}

int Interpreter::callLabel(const std::string& label, const std::string& argsText, Io io) {
    auto found = findLabel(label.substr(1));
    if (!found) {
        line(io.err, "The system cannot find the batch label specified - " + label.substr(1));
        m_errorLevel = 1;
        return 1;
    }
    if (m_callDepth >= kMaxCallDepth)
        return runBatch(m_batches.back().path, label, argsText, io, true); // reports the recursion
    Batch b = m_batches.back();
    b.args = splitArguments(argsText);
    b.args.insert(b.args.begin(), label);
    b.allArgs = leftTrimmed(argsText);
    b.shift = 0;
    b.offset = *found;
    b.scopes = m_scopes.size();
    m_batches.push_back(std::move(b));
    ++m_callDepth;
    runBatchLines(io);
    --m_callDepth;
    return m_errorLevel;
}

} // namespace korva::cmd
