#include "AtomicFile.h"

#include "korva/platform/VbError.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace korva {

[[noreturn]] void throwHostError(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
        throw VbError(vberr::PathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
        throw VbError(vberr::PermissionDenied);
    case ENOSPC:
    case EDQUOT:
        throw VbError(vberr::DiskFull);
    case EIO:
        throw VbError(vberr::DeviceIoError);
    default:
        throw VbError(vberr::PathFileAccessError);
    }
}

namespace {

std::string tempPrefix(const fs::path& target) {
    return ".~" + target.filename().string() + ".";
}

} // namespace

void replaceFileAtomic(const fs::path& target, std::string_view bytes, unsigned mode) {
    static std::atomic<unsigned> counter{0};
    fs::path temp = target.parent_path() / (tempPrefix(target) + std::to_string(::getpid()) + "." +
                                            std::to_string(counter++) + ".tmp");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throwHostError(errno);
    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        throwHostError(err);
    };
    if (mode != 0 && ::fchmod(fd, static_cast<mode_t>(mode)) != 0)
        fail(errno);
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        fail(errno);
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throwHostError(err);
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throwHostError(err);
    }
}

void removeStaleTemporaries(const fs::path& target) {
    std::string prefix = tempPrefix(target);
    std::error_code ec;
    for (fs::directory_iterator it(target.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) == 0 && name.size() > 4 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0)
            ::unlink(it->path().c_str());
    }
}

} // namespace korva
