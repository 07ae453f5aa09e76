// What the file system is alike in both builds: listing through listFolder, and an open
// folder's ownership (each build releases and identifies it its own way).
#include "korva/platform/Files.h"

#include <utility>

namespace korva {

std::vector<DirEntry> FileSystem::list(std::string_view winDir) const {
    return listFolder(winDir, true);
}

std::vector<DirEntry> FileSystem::listNames(std::string_view winDir) const {
    return listFolder(winDir, false);
}

OpenFolder::OpenFolder(OpenFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_link(other.m_link), m_path(std::move(other.m_path)),
      m_listed(other.m_listed), m_identityKnown(other.m_identityKnown), m_identity(other.m_identity) {}

OpenFolder& OpenFolder::operator=(OpenFolder&& other) noexcept {
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_link = other.m_link;
        m_path = std::move(other.m_path);
        m_listed = other.m_listed;
        m_identityKnown = other.m_identityKnown;
        m_identity = other.m_identity;
    }
    return *this;
}

OpenFolder::~OpenFolder() {
    release();
}

void OpenFolder::close() {
    identity();
    release();
}

} // namespace korva
