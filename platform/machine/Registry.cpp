#include "korva/platform/Registry.h"

#include "AtomicFile.h"
#include "RegFile.h"
#include "korva/platform/Text.h"
#include "korva/platform/VbError.h"
#include "platform/common/KeyPath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace fs = std::filesystem;

namespace korva {

namespace {

constexpr std::string_view kRoot = "HKEY_LOCAL_MACHINE";

struct FileId {
    bool present = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long long mtimeNs = 0;
    bool operator==(const FileId&) const = default;
};

FileId idOf(const fs::path& p, int folderFd = -1) {
    struct stat st {};
    int rc = folderFd >= 0 ? ::fstatat(folderFd, p.filename().c_str(), &st, 0) : ::stat(p.c_str(), &st);
    if (rc != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

FileId idOfOpen(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    return {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
}

std::string readAll(int fd) {
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw VbError(vberr::DeviceIoError);
        if (n == 0)
            return text;
        text.append(buf, static_cast<std::size_t>(n));
    }
}

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The stored path below HKEY_LOCAL_MACHINE as the file names it.
std::string fullPath(const std::string& stored) {
    return stored.empty() ? std::string(kRoot) : std::string(kRoot) + "\\" + stored;
}

std::string parentOf(const std::string& full) {
    std::size_t slash = full.find_last_of('\\');
    return slash == std::string::npos ? std::string() : full.substr(0, slash);
}

// Names that registry.reg could not hold, refused before anything is written: an empty key
// name (two backslashes in a row), a line break, a key deeper than Windows allows.
void checkKeyPath(std::string_view stored) {
    if (stored.find("\\\\") != std::string_view::npos)
        throw RegistryError("invalid key path (an empty key name): " + std::string(stored));
    if (stored.find_first_of("\r\n") != std::string_view::npos)
        throw RegistryError("invalid key name (a line break): " + std::string(stored));
    if (static_cast<std::size_t>(std::count(stored.begin(), stored.end(), '\\')) >= kMaxKeyDepth)
        throw RegistryError("key deeper than " + std::to_string(kMaxKeyDepth) + " levels");
}

void checkValueName(std::string_view name) {
    if (name.find_first_of("\r\n") != std::string_view::npos)
        throw RegistryError("invalid value name (a line break): " + std::string(name));
}

// The hive's lock file, shared by readers and held alone by a writer, with no time limit.
class HiveLock {
public:
    HiveLock(const fs::path& file, int how) {
        m_fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            if (how == LOCK_SH)
                return; // a read-only machine folder: readers go without
            throw VbError(errno == ENOSPC ? vberr::DiskFull : vberr::PermissionDenied);
        }
        while (::flock(m_fd, how) != 0 && errno == EINTR) {
        }
    }
    ~HiveLock() {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

private:
    int m_fd = -1;
};

} // namespace

struct Registry::Hive {
    RegDocument doc;
    FileId fileId, readOnlyId;
    // The parsed file stays open: while it is, its inode number cannot be given to a later
    // version of the file, so an equal FileId really is the same file.
    int pinFd = -1;
    Hive() = default;
    Hive(const Hive&) = delete;
    Hive& operator=(const Hive&) = delete;
    ~Hive() {
        if (pinFd >= 0)
            ::close(pinFd);
    }
    // The key tree: every key written or implied by a subkey, so that a look-up walks the
    // components of its path and reading costs time in proportion to the file.
    struct Node {
        std::unordered_map<std::string, std::size_t> children; // by upper-cased name
        std::vector<std::string> childNames;                   // real case, first seen first
        std::vector<std::size_t> blocks;                       // of this key, in file order
    };
    std::vector<Node> nodes;               // nodes[0] is above HKEY_LOCAL_MACHINE
    std::vector<std::string> readOnlyKeys; // stored paths, as in registry.readonly
    std::unordered_set<std::string> readOnly;
    bool dirty = false, dirtyReadOnly = false;

    static constexpr std::size_t npos = std::size_t(-1);

    // Calls f with each key name of a path, first to last, while f returns true.
    template <class F> static void forEachName(std::string_view path, F f) {
        for (std::size_t start = 0;;) {
            const std::size_t slash = path.find('\\', start);
            if (!f(path.substr(start, slash == std::string_view::npos ? path.npos : slash - start)) ||
                slash == std::string_view::npos)
                return;
            start = slash + 1;
        }
    }
    // The node of a full path ("HKEY_LOCAL_MACHINE\\..."), npos when missing.
    std::size_t find(std::string_view full) const {
        std::size_t node = 0;
        forEachName(full, [&](std::string_view name) {
            const auto& children = nodes[node].children;
            const auto it = children.find(vbUCase(name));
            node = it == children.end() ? npos : it->second;
            return node != npos;
        });
        return node;
    }
    // The node of a full path, made with its missing parents.
    std::size_t add(std::string_view full) {
        std::size_t node = 0;
        forEachName(full, [&](std::string_view name) {
            const auto [it, added] = nodes[node].children.try_emplace(vbUCase(name), nodes.size());
            if (added) {
                nodes[node].childNames.emplace_back(name);
                nodes.emplace_back();
            }
            node = it->second;
            return true;
        });
        return node;
    }

    void index() {
        nodes.assign(1, Node{});
        add(kRoot);
        for (std::size_t i = 0; i < doc.blocks.size(); ++i)
            nodes[add(doc.blocks[i].path)].blocks.push_back(i);
        readOnly.clear();
        for (const std::string& k : readOnlyKeys)
            readOnly.insert(vbUCase(fullPath(trimmedKeyPath(k))));
    }

    bool exists(const std::string& full) const { return find(full) != npos; }
    bool isReadOnly(const std::string& full) const { return readOnly.count(vbUCase(full)) != 0; }
    const std::vector<std::size_t>* blocksOf(const std::string& full) const {
        const std::size_t node = find(full);
        return node == npos || nodes[node].blocks.empty() ? nullptr : &nodes[node].blocks;
    }

    const RegEntry* findValue(const std::string& full, std::string_view name) const {
        const auto* blocks = blocksOf(full);
        if (!blocks)
            return nullptr;
        // A name given twice: the later line wins, as on import.
        for (auto b = blocks->rbegin(); b != blocks->rend(); ++b) {
            const auto& entries = doc.blocks[*b].entries;
            for (auto e = entries.rbegin(); e != entries.rend(); ++e)
                if (e->isValue && equalsIgnoreCase(e->name, name))
                    return &*e;
        }
        return nullptr;
    }
    RegEntry* findValue(const std::string& full, std::string_view name) {
        return const_cast<RegEntry*>(std::as_const(*this).findValue(full, name));
    }

    // Adds a key block after its parent's subtree, so the file reads like an export.
    // Adds key blocks after their parent's subtree, so the file reads like an export. keys: one
    // key and, after it, its missing subkeys down to the one wanted, shallowest first.
    void addBlocks(const std::vector<std::string>& keys) {
        const std::string parentUpper = vbUCase(parentOf(keys.front()));
        std::size_t at = doc.blocks.size();
        for (std::size_t i = 0; i < doc.blocks.size(); ++i) {
            std::string u = vbUCase(doc.blocks[i].path);
            if (u == parentUpper || startsWith(u, parentUpper + "\\"))
                at = i + 1;
        }
        std::vector<RegBlock> added;
        for (const std::string& full : keys) {
            RegBlock b{full, formatRegKeyHeader(full), {}};
            b.entries.push_back(RegEntry::textLine("\r\n"));
            added.push_back(std::move(b));
        }
        doc.blocks.insert(doc.blocks.begin() + static_cast<std::ptrdiff_t>(at),
                          std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        dirty = true;
        index();
    }
    void addBlock(const std::string& full) { addBlocks({full}); }
};

Registry::Registry(fs::path file, bool is64Bit)
    : m_file(std::move(file)), m_readOnlyFile(m_file.parent_path() / "registry.readonly"),
      m_lockFile(m_file.string() + ".lock"), m_is64Bit(is64Bit) {
    fs::path folder = m_file.parent_path().empty() ? fs::path(".") : m_file.parent_path();
    m_folderFd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

Registry::~Registry() {
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

std::string Registry::storedPath(std::string_view key, RegView view) const {
    std::string k = trimmedKeyPath(key);
    if (view == RegView::Native || !m_is64Bit)
        return k;
    std::string upper = vbUCase(k);
    if (!startsWith(upper, "SOFTWARE\\"))
        return k;
    std::string next = upper.substr(9, upper.find('\\', 9) == std::string::npos ? std::string::npos
                                                                                : upper.find('\\', 9) - 9);
    if (next == "WOW6432NODE" || next == "CLASSES")
        return k;
    return k.substr(0, 9) + "Wow6432Node\\" + k.substr(9);
}

void Registry::reload(bool locked) const {
    FileId fid = idOf(m_file, m_folderFd);
    if (m_cache && m_cache->fileId == fid)
        return;
    std::unique_ptr<HiveLock> lock;
    if (!locked) {
        lock = std::make_unique<HiveLock>(m_lockFile, LOCK_SH);
        fid = idOf(m_file, m_folderFd);
    }
    FileId rid = idOf(m_readOnlyFile, m_folderFd);
    auto hive = std::make_unique<Hive>();
    hive->readOnlyId = rid;
    hive->pinFd = m_folderFd >= 0 ? ::openat(m_folderFd, m_file.filename().c_str(), O_RDONLY | O_CLOEXEC)
                                  : ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
    if (hive->pinFd >= 0) {
        hive->fileId = idOfOpen(hive->pinFd);
        // Named without its host folder: the message reaches the machine's user.
        hive->doc = parseRegFile(readAll(hive->pinFd), m_file.filename().string());
    } else if (errno != ENOENT) {
        throw VbError(vberr::PermissionDenied);
    }
    if (hive->doc.preamble.empty() && hive->doc.blocks.empty())
        hive->doc.preamble = "REGEDIT4\r\n\r\n";
    if (rid.present) {
        std::istringstream in(readAll(m_readOnlyFile));
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty())
                hive->readOnlyKeys.push_back(line);
        }
    }
    hive->index();
    m_cache = std::move(hive);
}

const Registry::Hive& Registry::current() const {
    reload(false);
    return *m_cache;
}

template <class F> auto Registry::modify(F&& change) {
    std::lock_guard guard(m_mutex);
    HiveLock lock(m_lockFile, LOCK_EX);
    // Holding the writers' lock, any temporary file is a killed writer's leftover.
    removeStaleTemporaries(m_file);
    removeStaleTemporaries(m_readOnlyFile);
    reload(true);
    Hive& h = *m_cache;
    h.dirty = h.dirtyReadOnly = false;
    try {
        auto result = change(h);
        if (h.dirtyReadOnly) {
            std::string text;
            for (const std::string& k : h.readOnlyKeys)
                text += k + "\r\n";
            replaceFileAtomic(m_readOnlyFile, text);
            h.readOnlyId = idOf(m_readOnlyFile, m_folderFd);
        }
        // Readers look at registry.reg only, so a new read-only list replaces it as well.
        if (h.dirty || h.dirtyReadOnly) {
            replaceFileAtomic(m_file, serializeRegFile(h.doc));
            // Pin the new file, as reload does.
            if (h.pinFd >= 0)
                ::close(h.pinFd);
            h.pinFd = ::open(m_file.c_str(), O_RDONLY | O_CLOEXEC);
            h.fileId = h.pinFd >= 0 ? idOfOpen(h.pinFd) : FileId{};
        }
        return result;
    } catch (...) {
        m_cache.reset(); // the next access reads the file again
        throw;
    }
}

bool Registry::openKey(std::string_view key, RegAccess access, RegView view) const {
    std::lock_guard guard(m_mutex);
    const Hive& h = current();
    const std::string full = fullPath(storedPath(key, view));
    if (!h.exists(full))
        return false;
    return access == RegAccess::Read || !h.isReadOnly(full);
}

std::optional<RegValue> Registry::queryValue(std::string_view key, std::string_view name,
                                             RegView view) const {
    std::lock_guard guard(m_mutex);
    const Hive& h = current();
    if (const RegEntry* e = h.findValue(fullPath(storedPath(key, view)), name))
        return e->value;
    return std::nullopt;
}

bool Registry::setValue(std::string_view key, std::string_view name, const RegValue& value, RegView view) {
    checkValueName(name);
    std::string full = fullPath(storedPath(key, view));
    return modify([&](Hive& h) {
        if (!h.exists(full) || h.isReadOnly(full))
            return false;
        if (RegEntry* e = h.findValue(full, name)) {
            if (e->value == value)
                return true;
            e->value = value;
            e->raw = formatRegValue(e->name, value); // the stored name keeps its case
        } else {
            if (!h.blocksOf(full))
                h.addBlock(full); // a key so far only implied by its subkeys
            auto& entries = h.doc.blocks[h.blocksOf(full)->back()].entries;
            std::size_t at = 0;
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].isValue)
                    at = i + 1;
            RegEntry added{true, std::string(name), value, formatRegValue(name, value)};
            entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), std::move(added));
        }
        h.dirty = true;
        return true;
    });
}

void Registry::createKey(std::string_view key, RegView view) {
    std::string stored = storedPath(key, view);
    checkKeyPath(stored);
    modify([&](Hive& h) {
        std::string full = fullPath(stored);
        if (h.exists(full))
            return 0;
        // The nearest existing ancestor must allow creating subkeys.
        std::vector<std::string> missing;
        std::string p = full;
        while (!p.empty() && !h.exists(p)) {
            missing.push_back(p);
            p = parentOf(p);
        }
        if (h.isReadOnly(p))
            throw VbError(vberr::PermissionDenied);
        h.addBlocks({missing.rbegin(), missing.rend()});
        return 0;
    });
}

bool Registry::deleteKey(std::string_view key, RegView view) {
    std::string stored = storedPath(key, view);
    return modify([&](Hive& h) {
        if (stored.empty())
            return false;
        std::string full = fullPath(stored);
        std::string upper = vbUCase(full);
        if (!h.exists(full) || h.isReadOnly(full))
            return false;
        std::erase_if(h.doc.blocks, [&](const RegBlock& b) {
            std::string u = vbUCase(b.path);
            return u == upper || startsWith(u, upper + "\\");
        });
        h.index();
        // A parent that was only implied by this key stays.
        std::string parent = parentOf(full);
        if (!h.exists(parent))
            h.addBlock(parent);
        h.dirty = true;
        return true;
    });
}

bool Registry::deleteValue(std::string_view key, std::string_view name, RegView view) {
    std::string full = fullPath(storedPath(key, view));
    return modify([&](Hive& h) {
        if (!h.exists(full) || h.isReadOnly(full))
            return false;
        const auto* blocks = h.blocksOf(full);
        if (!blocks)
            return false;
        bool removed = false;
        for (std::size_t b : *blocks)
            removed |= std::erase_if(h.doc.blocks[b].entries, [&](const RegEntry& e) {
                           return e.isValue && equalsIgnoreCase(e.name, name);
                       }) > 0;
        h.dirty = removed;
        return removed;
    });
}

std::vector<std::string> Registry::subKeys(std::string_view key, RegView view) const {
    std::lock_guard guard(m_mutex);
    const Hive& h = current();
    const std::size_t node = h.find(fullPath(storedPath(key, view)));
    return node == Hive::npos ? std::vector<std::string>{} : h.nodes[node].childNames;
}

std::vector<std::string> Registry::valueNames(std::string_view key, RegView view) const {
    std::lock_guard guard(m_mutex);
    const Hive& h = current();
    std::vector<std::string> names;
    const auto* blocks = h.blocksOf(fullPath(storedPath(key, view)));
    if (!blocks)
        return names;
    for (std::size_t b : *blocks)
        for (const RegEntry& e : h.doc.blocks[b].entries)
            if (e.isValue && std::none_of(names.begin(), names.end(),
                                          [&](const std::string& n) { return equalsIgnoreCase(n, e.name); }))
                names.push_back(e.name);
    return names;
}

void Registry::setKeyReadOnly(std::string_view key, bool readOnly, RegView view) {
    std::string stored = storedPath(key, view);
    checkKeyPath(stored);
    std::string upper = vbUCase(fullPath(stored));
    modify([&](Hive& h) {
        if (h.isReadOnly(fullPath(stored)) == readOnly)
            return 0;
        if (readOnly)
            h.readOnlyKeys.push_back(stored);
        else
            std::erase_if(h.readOnlyKeys, [&](const std::string& k) {
                return vbUCase(fullPath(trimmedKeyPath(k))) == upper;
            });
        h.index();
        h.dirtyReadOnly = true;
        return 0;
    });
}

} // namespace korva
