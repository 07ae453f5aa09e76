#include "korva/platform/Handles.h"

#include "korva/platform/Files.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace korva {

void writeHandle(Handle h, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(h, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

std::optional<char> readHandleChar(Handle h) {
    char c;
    for (;;) {
        const ssize_t n = ::read(h, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return std::nullopt;
    }
}

std::optional<std::string> readHandleLine(Handle h) {
    std::string line;
    bool any = false;
    while (auto c = readHandleChar(h)) {
        any = true;
        if (*c == '\n')
            return line;
        if (*c != '\r')
            line += *c;
    }
    return any ? std::optional<std::string>(line) : std::nullopt;
}

std::string readHandleAll(Handle h) {
    std::string out;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(h, buf, sizeof buf)) != 0) {
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

Handle openMachineFile(const FileSystem& files, std::string_view winPath, HandleMode mode) {
    try {
        const std::filesystem::path host = files.confinedHostPath(winPath);
        if (mode == HandleMode::Read)
            return ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
        const int how = mode == HandleMode::Append ? O_APPEND : O_TRUNC;
        return ::open(host.c_str(), O_WRONLY | O_CREAT | how | O_CLOEXEC, 0666);
    } catch (const std::exception&) {
        return -1;
    }
}

Handle openNullHandle(HandleMode mode) {
    return ::open("/dev/null", (mode == HandleMode::Read ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
}

Handle openScratchHandle() {
    // An unnamed file: nothing is left behind, whatever happens to the program.
    const int fd = ::open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    char name[] = "/tmp/korva-scratch-XXXXXX";
    const int named = ::mkostemp(name, O_CLOEXEC);
    if (named >= 0)
        ::unlink(name);
    return named;
}

void rewindHandle(Handle h) {
    ::lseek(h, 0, SEEK_SET);
}

void closeHandle(Handle h) {
    if (h >= 0)
        ::close(h);
}

std::optional<std::string> currentMachineFolder(const FileSystem& files) {
    std::error_code ec;
    const auto here = std::filesystem::current_path(ec);
    if (ec)
        return std::nullopt;
    auto win = files.windowsPath(here);
    if (win && win->size() == 2)
        *win += '\\';
    return win;
}

} // namespace korva
