#include "korva/platform/Files.h"

#include "AtomicFile.h"

#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace korva {

namespace {

constexpr const char* kAttrName = "user.dosattrib";

bool statHost(const fs::path& p, struct stat& st) {
    return ::stat(p.c_str(), &st) == 0;
}

bool isHostDir(const fs::path& p) {
    struct stat st {};
    return statHost(p, st) && S_ISDIR(st.st_mode);
}

// Windows reports a missing item as "file not found" when its folder exists.
[[noreturn]] void throwMissing(const fs::path& host) {
    throw VbError(isHostDir(host.parent_path()) ? vberr::FileNotFound : vberr::PathNotFound);
}

[[noreturn]] void throwErrno(int err, const fs::path& host) {
    if (err == ENOENT)
        throwMissing(host);
    throwHostError(err);
}

// getxattrat (Linux 6.13) reads an entry's attribute relative to its open folder, sparing the
// walk of the full path; older kernels answer ENOSYS and the full path is used instead.
#if defined(__x86_64__) || defined(__aarch64__)
constexpr long kGetxattrat = 464;
#else
constexpr long kGetxattrat = -1;
#endif
struct XattrArgs {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};

unsigned attributeLetters(const char* buf, long n) {
    unsigned a = fileattr::Normal;
    for (long i = 0; i < n; ++i) {
        switch (buf[i]) {
        case 'R':
        case 'r':
            a |= fileattr::ReadOnly;
            break;
        case 'H':
        case 'h':
            a |= fileattr::Hidden;
            break;
        case 'S':
        case 's':
            a |= fileattr::System;
            break;
        default:
            break;
        }
    }
    return a;
}

unsigned readAttributes(const fs::path& host) {
    char buf[16];
    return attributeLetters(buf, ::getxattr(host.c_str(), kAttrName, buf, sizeof buf));
}

unsigned attributesAt(int dirFd, const char* name, const fs::path& host) {
    if constexpr (kGetxattrat >= 0) {
        char buf[16];
        XattrArgs args{reinterpret_cast<std::uintptr_t>(buf), sizeof buf, 0};
        const long n = ::syscall(kGetxattrat, dirFd, name, 0, kAttrName, &args, sizeof args);
        if (n >= 0 || (errno != ENOSYS && errno != EPERM)) // EPERM: a filter that blocks new calls
            return attributeLetters(buf, n);
    }
    return readAttributes(host / name);
}

// Whether a Windows path can hold a host name: it has a code-page-1252 form and none of the
// characters Windows forbids in names.
bool windowsCanName(std::string_view host) {
    bool ascii = true;
    for (const char ch : host) {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(ch) != std::string_view::npos)
            return false;
        ascii = ascii && c < 0x80;
    }
    return ascii || utf8FromCp1252(cp1252FromUtf8(host)) == host;
}

// The entries of an open folder, "." and ".." and writes in progress left out, sorted ignoring
// case; error: the errno of a failed read, else 0. host: the folder's host path, for the
// attributes where the kernel cannot read them relative to the folder; rewind: the folder was
// read before.
std::vector<DirEntry> readEntries(int fd, const fs::path& host, bool details, bool nameableOnly, bool rewind,
                                  int& error) {
    std::vector<DirEntry> out;
    error = rewind && ::lseek(fd, 0, SEEK_SET) < 0 ? errno : 0;
    alignas(dirent64) char buf[32768];
    while (error == 0) {
        const ssize_t n = ::getdents64(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : 0;
            break;
        }
        for (ssize_t at = 0; at < n;) {
            const auto* d = reinterpret_cast<const dirent64*>(buf + at);
            at += d->d_reclen;
            const std::string_view hostName = d->d_name;
            if (hostName == "." || hostName == "..")
                continue;
            if (startsWith(hostName, ".~") && endsWith(hostName, ".tmp"))
                continue; // a write in progress (replaceFileAtomic)
            if (nameableOnly && !windowsCanName(hostName))
                continue;
            DirEntry e;
            // The entry type spares a stat; links and unknown types are followed as stat would.
            struct stat st {};
            const bool needStat = d->d_type != DT_DIR && (details || d->d_type != DT_REG);
            if (needStat && ::fstatat(fd, d->d_name, &st, 0) != 0)
                continue; // a dangling link is no entry on Windows
            e.isDirectory = needStat ? S_ISDIR(st.st_mode) : d->d_type == DT_DIR;
            if (details) {
                e.attributes = attributesAt(fd, d->d_name, host);
                e.size = e.isDirectory ? 0 : static_cast<std::uint64_t>(st.st_size);
            }
            if (e.isDirectory)
                e.attributes |= fileattr::Directory;
            if (details && d->d_type == DT_LNK)
                e.attributes |= fileattr::ReparsePoint;
            e.name = cp1252FromUtf8(hostName);
            out.push_back(std::move(e));
        }
    }
    std::sort(out.begin(), out.end(),
              [](const DirEntry& a, const DirEntry& b) { return lessIgnoreCase(a.name, b.name); });
    return out;
}

bool isReadOnly(const fs::path& host) {
    return (readAttributes(host) & fileattr::ReadOnly) != 0;
}

std::vector<std::string> splitComponents(std::string_view rest) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : rest) {
        if (c == '\\' || c == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

} // namespace

namespace {

// Where a host path leads once the links on its way are followed (its last one too when
// followLast, also a dangling one, whose target would be made); nullopt for a loop of links.
std::optional<fs::path> realLocation(fs::path p, bool followLast) {
    std::error_code ec;
    for (int hops = 0; hops < 40; ++hops) {
        if (p.filename().empty() || p.filename() == "." || p.filename() == "..") {
            const fs::path whole = fs::weakly_canonical(p, ec);
            return ec ? std::nullopt : std::optional<fs::path>(whole);
        }
        const fs::path parent = fs::weakly_canonical(p.parent_path(), ec);
        if (ec)
            return std::nullopt;
        p = parent / p.filename();
        struct stat st {};
        if (!followLast || ::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return p;
        const fs::path target = fs::read_symlink(p, ec);
        if (ec)
            return std::nullopt;
        p = (target.is_absolute() ? target : parent / target).lexically_normal();
    }
    return std::nullopt;
}

bool isLink(const fs::path& host) {
    struct stat st {};
    return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

struct FileSystem::Resolved {
    fs::path host;
    bool exists = false;
};

FileSystem::FileSystem(fs::path drivesRoot, std::vector<DriveInfo> drives)
    : m_root(fs::weakly_canonical(drivesRoot)), m_drives(std::move(drives)) {
    for (auto& d : m_drives)
        d.letter = static_cast<char>(vbUCase(std::string(1, d.letter))[0]);
}

const std::vector<DriveInfo>& FileSystem::drives() const {
    for (auto& d : m_drives)
        d.ready = isHostDir(m_root / std::string(1, d.letter));
    return m_drives;
}

std::optional<fs::path> FileSystem::exactHostPath(std::string_view winPath) const {
    if (winPath.size() < 2 || winPath[1] != ':' ||
        (winPath.size() > 2 && winPath[2] != '\\' && winPath[2] != '/'))
        throw VbError(vberr::PathNotFound); // relative, UNC or no drive
    char letter = vbUCase(winPath.substr(0, 1))[0];
    auto drive = std::find_if(m_drives.begin(), m_drives.end(),
                              [&](const DriveInfo& d) { return d.letter == letter; });
    if (drive == m_drives.end())
        throw VbError(vberr::PathNotFound);
    fs::path exact = m_root / std::string(1, letter);
    for (const std::string& part : splitComponents(winPath.substr(2))) {
        if (part == "." || part == ".." || part.find_first_of("<>:\"|?*") != std::string::npos)
            return std::nullopt;
        exact /= utf8FromCp1252(part);
    }
    return exact;
}

FileSystem::Resolved FileSystem::resolve(std::string_view winPath) const {
    // Most paths are given in their real case: one stat settles them.
    const std::optional<fs::path> exact = exactHostPath(winPath);
    struct stat exactSt {};
    if (exact && statHost(*exact, exactSt))
        return {*exact, true};
    fs::path host = m_root / vbUCase(winPath.substr(0, 1));
    std::vector<std::string> parts = splitComponents(winPath.substr(2));
    if (!isHostDir(host))
        throw VbError(vberr::DiskNotReady);

    // Walk the components, each matched ignoring case; ".." stops at the drive root.
    std::vector<fs::path> stack{host};
    bool exists = true;
    for (const std::string& part : parts) {
        if (part == ".")
            continue;
        if (part == "..") {
            if (stack.size() > 1)
                stack.pop_back();
            continue;
        }
        if (part.find_first_of("<>:\"|?*") != std::string::npos)
            throw VbError(vberr::BadFileNameOrNumber);
        const fs::path& dir = stack.back();
        fs::path next = dir / utf8FromCp1252(part);
        struct stat st {};
        if (exists && ::lstat(next.c_str(), &st) != 0) { // a dangling link exists too
            exists = false;
            std::error_code ec;
            for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
                if (equalsIgnoreCase(cp1252FromUtf8(it->path().filename().string()), part)) {
                    next = it->path();
                    exists = true;
                    break;
                }
            }
        }
        stack.push_back(next);
    }
    return {stack.back(), exists};
}

fs::path FileSystem::hostPath(std::string_view winPath) const {
    return resolve(winPath).host;
}

void FileSystem::confine(const fs::path& host, bool followLast) const {
    const auto real = realLocation(host, followLast);
    if (!real)
        throw VbError(vberr::PermissionDenied);
    const auto [r, p] = std::mismatch(m_root.begin(), m_root.end(), real->begin(), real->end());
    if (r != m_root.end())
        throw VbError(vberr::PermissionDenied);
}

fs::path FileSystem::confinedHostPath(std::string_view winPath) const {
    fs::path host = resolve(winPath).host;
    confine(host, true);
    return host;
}

std::optional<fs::path> FileSystem::existingHostPath(std::string_view winPath) const {
    auto r = resolve(winPath);
    return r.exists ? std::optional<fs::path>(r.host) : std::nullopt;
}

std::optional<std::string> FileSystem::windowsPath(const fs::path& host) const {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(host, ec), ec);
    if (ec)
        return std::nullopt;
    auto rel = p.lexically_relative(m_root);
    if (rel.empty() || *rel.begin() == "..")
        return std::nullopt;
    auto it = rel.begin();
    std::string first = it->string();
    if (first.size() != 1)
        return std::nullopt;
    std::string out = vbUCase(first) + ":";
    ++it;
    if (it == rel.end())
        return out + "\\";
    for (; it != rel.end(); ++it) {
        if (it->empty() || *it == ".")
            continue;
        out += '\\';
        out += cp1252FromUtf8(it->string());
    }
    return out;
}

bool FileSystem::exists(std::string_view winPath) const noexcept {
    try {
        return resolve(winPath).exists;
    } catch (...) {
        return false;
    }
}

bool FileSystem::directoryExists(std::string_view winPath) const noexcept {
    try {
        auto r = resolve(winPath);
        return r.exists && isHostDir(r.host);
    } catch (...) {
        return false;
    }
}

bool FileSystem::fileExists(std::string_view winPath) const noexcept {
    try {
        auto r = resolve(winPath);
        return r.exists && !isHostDir(r.host);
    } catch (...) {
        return false;
    }
}

int FileSystem::openHostFolder(std::string_view winDir, fs::path& host) const {
    // A folder named in its real case opens at once; anything else goes through resolve.
    int fd = -1;
    if (std::optional<fs::path> exact = exactHostPath(winDir)) {
        fd = ::open(exact->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
            host = std::move(*exact);
    }
    if (fd >= 0) {
        try {
            confine(host, true);
        } catch (...) {
            ::close(fd);
            throw;
        }
    }
    if (fd < 0) {
        auto r = resolve(winDir);
        if (!r.exists || !isHostDir(r.host))
            throw VbError(vberr::PathNotFound);
        host = std::move(r.host);
        confine(host, true);
        fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            throwErrno(errno, host);
    }
    return fd;
}

std::vector<DirEntry> FileSystem::listFolder(std::string_view winDir, bool details) const {
    fs::path host;
    const int fd = openHostFolder(winDir, host);
    int err = 0;
    std::vector<DirEntry> out = readEntries(fd, host, details, false, false, err);
    ::close(fd);
    if (err != 0)
        throwErrno(err, host);
    return out;
}

OpenFolder FileSystem::openFolder(std::string_view winDir) const {
    fs::path host;
    return OpenFolder(openHostFolder(winDir, host), false);
}

void FileLock::release() noexcept {
    if (m_fd >= 0)
        ::close(m_fd); // gives up the flock
    m_fd = -1;
}

FileLock FileSystem::lock(std::string_view winPath, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const fs::path host = hostPath(winPath);
    const int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return {};
    FileLock held(fd);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return held;
        if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline)
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void OpenFolder::release() noexcept {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

const OpenFolder::Identity& OpenFolder::identity() const {
    struct stat st {};
    if (!m_identityKnown && m_fd >= 0 && ::fstat(m_fd, &st) == 0) {
        m_identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
        m_identityKnown = true;
    }
    return m_identity;
}

std::vector<DirEntry> OpenFolder::listNames() const {
    if (m_fd < 0)
        throw VbError(vberr::PathNotFound);
    int err = 0;
    std::vector<DirEntry> out = readEntries(m_fd, {}, false, true, m_listed, err);
    m_listed = true;
    if (err != 0)
        throwHostError(err);
    return out;
}

OpenFolder OpenFolder::open(std::string_view name) const {
    if (m_fd < 0)
        throw VbError(vberr::PathNotFound);
    const std::string host = utf8FromCp1252(name);
    // Not following a link spares a stat per folder to tell one: only a link fails this way.
    int fd = ::openat(m_fd, host.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    bool link = false;
    if (fd < 0 && (errno == ELOOP || errno == ENOTDIR)) {
        fd = ::openat(m_fd, host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        link = fd >= 0;
    }
    if (fd < 0)
        throwHostError(errno == ENOTDIR ? ENOENT : errno);
    return OpenFolder(fd, link);
}

std::optional<OpenFolder> OpenFolder::openParent(const Identity& expected) const {
    if (m_fd < 0)
        return std::nullopt;
    const int fd = ::openat(m_fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    OpenFolder parent(fd, false);
    if (!(parent.identity() == expected))
        return std::nullopt;
    return parent;
}

std::string FileSystem::readFile(std::string_view winPath) const {
    auto r = resolve(winPath);
    if (!r.exists)
        throwMissing(r.host);
    confine(r.host, true);
    if (isHostDir(r.host))
        throw VbError(vberr::PathFileAccessError);
    int fd = ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throwErrno(errno, r.host);
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            int err = errno;
            ::close(fd);
            throwErrno(err, r.host);
        }
        if (n == 0)
            break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return data;
}

void FileSystem::writeHost(const fs::path& target, std::string_view bytes, unsigned mode) const {
    replaceFileAtomic(target, bytes, mode);
}

void FileSystem::writeFileAtomic(std::string_view winPath, std::string_view bytes) {
    auto r = resolve(winPath);
    confine(r.host, true);
    unsigned mode = 0;
    if (r.exists) {
        struct stat st {};
        if (statHost(r.host, st)) {
            if (S_ISDIR(st.st_mode))
                throw VbError(vberr::PathFileAccessError);
            mode = st.st_mode & 07777; // a rewritten script keeps its run bit
        }
        if (isReadOnly(r.host))
            throw VbError(vberr::PathFileAccessError);
    } else if (bytes.substr(0, 4) == "\x7F"
                                     "ELF") {
        mode = 0755; // a program an installer writes can run, as any program file on Windows
    }
    writeHost(r.host, bytes, mode);
}

void FileSystem::createDirectory(std::string_view winPath) {
    auto r = resolve(winPath);
    if (r.exists) {
        if (!isHostDir(r.host))
            throw VbError(vberr::PathFileAccessError);
        return;
    }
    // Create each missing folder, reusing the case of those that exist.
    std::string_view rest = winPath.substr(std::min<std::size_t>(3, winPath.size()));
    std::string prefix(winPath.substr(0, 2));
    prefix += '\\';
    for (const std::string& part : splitComponents(rest)) {
        prefix += part;
        auto step = resolve(prefix);
        confine(step.host, true);
        if (!step.exists) {
            if (::mkdir(step.host.c_str(), 0777) != 0 && errno != EEXIST)
                throwErrno(errno, step.host);
        } else if (!isHostDir(step.host)) {
            throw VbError(vberr::PathFileAccessError);
        }
        prefix += '\\';
    }
}

void FileSystem::removeFile(std::string_view winPath) {
    auto r = resolve(winPath);
    confine(r.host, false); // a link goes, not what it names
    if (!r.exists || (isHostDir(r.host) && !isLink(r.host)))
        throwMissing(r.host);
    if (isReadOnly(r.host))
        throw VbError(vberr::PathFileAccessError);
    if (::unlink(r.host.c_str()) != 0)
        throwErrno(errno, r.host);
}

void FileSystem::copyFile(std::string_view from, std::string_view to) {
    auto src = resolve(from);
    if (!src.exists)
        throwMissing(src.host);
    struct stat st {};
    if (!statHost(src.host, st))
        throwErrno(errno, src.host);
    if (S_ISDIR(st.st_mode))
        throw VbError(vberr::PathFileAccessError);
    std::string bytes = readFile(from);
    auto dst = resolve(to);
    confine(dst.host, true);
    if (dst.exists && (isHostDir(dst.host) || isReadOnly(dst.host)))
        throw VbError(vberr::PathFileAccessError);
    writeHost(dst.host, bytes, st.st_mode & 07777);
    if (unsigned a = readAttributes(src.host))
        setAttributes(to, a); // Windows copies the attributes with the file
}

void FileSystem::rename(std::string_view from, std::string_view to) {
    auto src = resolve(from);
    if (!src.exists)
        throwMissing(src.host);
    auto dst = resolve(to);
    // A change of case only is a rename onto the same item.
    if (dst.exists && dst.host != src.host)
        throw VbError(vberr::PathFileAccessError);
    confine(src.host, false);
    fs::path target = dst.host;
    if (dst.exists) {
        const std::string_view name = to.substr(to.find_last_of("\\/") + 1);
        target = src.host.parent_path() / utf8FromCp1252(name);
    }
    if (!isHostDir(target.parent_path()))
        throw VbError(vberr::PathNotFound);
    confine(target, false);
    if (::rename(src.host.c_str(), target.c_str()) != 0)
        throwErrno(errno, target);
}

namespace {

// Unlinks the write temporaries (".~<name>.<pid>.<n>.tmp") in dir whose writer is gone: a
// process killed mid-write leaves one, which Windows would not have, and which no listing shows.
bool removeOrphanTemporaries(const fs::path& dir) {
    bool removed = false;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!startsWith(name, ".~") || !endsWith(name, ".tmp"))
            continue;
        const std::string stem = name.substr(0, name.size() - 4);
        const std::size_t counter = stem.find_last_of('.');
        const std::size_t pid = counter == std::string::npos ? counter : stem.find_last_of('.', counter - 1);
        if (pid == std::string::npos)
            continue;
        const long writer = std::strtol(stem.c_str() + pid + 1, nullptr, 10);
        if (writer > 0 && ::kill(static_cast<pid_t>(writer), 0) != 0 && errno == ESRCH &&
            ::unlink(it->path().c_str()) == 0)
            removed = true;
    }
    return removed;
}

} // namespace

void FileSystem::removeOrphanWrites(std::string_view winDir) {
    auto r = resolve(winDir);
    if (r.exists && isHostDir(r.host))
        removeOrphanTemporaries(r.host);
}

void FileSystem::removeDirectory(std::string_view winPath) {
    auto r = resolve(winPath);
    if (!r.exists || !isHostDir(r.host))
        throw VbError(vberr::PathNotFound);
    confine(r.host, false);
    if (isLink(r.host)) { // as Windows removes a junction: the link, never what it leads to
        if (::unlink(r.host.c_str()) != 0)
            throwErrno(errno, r.host);
        return;
    }
    if (isReadOnly(r.host))
        throw VbError(vberr::PathFileAccessError);
    // A dangling link is no entry (list shows none): it does not keep its folder.
    std::error_code ec;
    for (fs::directory_iterator it(r.host, ec), end; !ec && it != end; it.increment(ec))
        if (std::error_code gone; isLink(it->path()) && !fs::exists(it->path(), gone))
            ::unlink(it->path().c_str());
    if (::rmdir(r.host.c_str()) == 0)
        return;
    int err = errno;
    if ((err == ENOTEMPTY || err == EEXIST) && removeOrphanTemporaries(r.host)) {
        if (::rmdir(r.host.c_str()) == 0)
            return;
        err = errno;
    }
    if (err == ENOTEMPTY || err == EEXIST)
        throw VbError(vberr::PathFileAccessError);
    throwErrno(err, r.host);
}

unsigned FileSystem::attributes(std::string_view winPath) const {
    auto r = resolve(winPath);
    if (!r.exists)
        throwMissing(r.host);
    return readAttributes(r.host) | (isHostDir(r.host) ? fileattr::Directory : 0u) |
           (isLink(r.host) ? fileattr::ReparsePoint : 0u);
}

void FileSystem::setAttributes(std::string_view winPath, unsigned attributes) {
    auto r = resolve(winPath);
    if (!r.exists)
        throwMissing(r.host);
    confine(r.host, true);
    std::string letters;
    if (attributes & fileattr::Hidden)
        letters += 'H';
    if (attributes & fileattr::System)
        letters += 'S';
    if (attributes & fileattr::ReadOnly)
        letters += 'R';
    if (letters.empty()) {
        if (::removexattr(r.host.c_str(), kAttrName) != 0 && errno != ENODATA)
            throwErrno(errno, r.host);
        return;
    }
    if (::setxattr(r.host.c_str(), kAttrName, letters.data(), letters.size(), 0) != 0)
        throwErrno(errno, r.host);
}

} // namespace korva
