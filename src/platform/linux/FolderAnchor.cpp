/*
 * Turns paths below one opened folder into descriptors by opening a single name at a time, each
 * relative to the folder before it. The chain of open folders is shared state: each walk keeps the
 * part it has in common with the last one and closes the rest, so one anchor serves one walk at a
 * time.
 */
#include "platform/linux/FolderAnchor.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/Paths.h"

namespace pv::linux_platform {
namespace {

using copy::Fd;

// A folder walked through need only be searchable, as for a path.
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names of path below root, leaving out empty ones ("a//b").
std::vector<std::string_view> NamesBelow(std::string_view root, std::string_view path) {
    std::string_view rest = path.substr(root.size());
    while (!rest.empty() && rest.front() == paths::kSeparator) rest.remove_prefix(1);
    std::vector<std::string_view> names;
    for (std::string_view name : paths::SplitNames(rest))
        if (!name.empty()) names.push_back(name);
    return names;
}

}  // namespace

FolderAnchor::FolderAnchor(std::string path, Fd root)
    : m_path(paths::WithoutTrailingSeparator(path)), m_root(std::move(root)) {
    if (m_root && fstat(m_root.Get(), &m_rootStat) != 0) m_root = Fd();
}

FolderAnchor FolderAnchor::Twin() const {
    if (!m_root) return FolderAnchor();
    // The twin starts with an empty chain; if the duplication fails it holds -1 and tests false.
    return FolderAnchor(m_path, Fd(fcntl(m_root.Get(), F_DUPFD_CLOEXEC, 0)));
}

bool FolderAnchor::Holds(std::string_view path) const {
    if (!m_root || !path.starts_with(m_path)) return false;
    // The check below would look for a separator at index 1, which "/etc" does not have.
    if (m_path == "/") return true;
    // With "/a/b" anchored, "/a/b/c" is held but "/a/bc" is not.
    return path.size() == m_path.size() || path[m_path.size()] == paths::kSeparator;
}

int FolderAnchor::Folder(std::string_view path, bool create, mode_t mode) {
    const auto names = NamesBelow(m_path, path);
    size_t kept = 0;
    while (kept < names.size() && kept < m_chain.size() && m_chain[kept].first == names[kept])
        ++kept;
    // Closes the folders off the new path: going from x/y/z to x/w keeps only x open.
    m_chain.resize(kept);
    int at = kept == 0 ? m_root.Get() : m_chain.back().second.Get();
    for (size_t i = kept; i < names.size(); ++i) {
        const std::string name(names[i]);
        Fd next(openat(at, name.c_str(), kFolderFlags));
        if (!next && errno == ENOENT && create) {
            // EEXIST means another process made the name first; the second open decides whether it
            // is a folder.
            if (mkdirat(at, name.c_str(), mode) != 0 && errno != EEXIST) return -1;
            next = Fd(openat(at, name.c_str(), kFolderFlags));
        }
        if (!next) return -1;
        at = next.Get();
        // Moving next keeps the descriptor's number, so at stays valid. After a later failure the
        // folders opened so far remain for the next call.
        m_chain.emplace_back(name, std::move(next));
    }
    return at;
}

int FolderAnchor::Parent(std::string_view path, std::string& name, bool create) {
    const std::string clean = paths::WithoutTrailingSeparator(path);
    if (!Holds(clean) || clean.size() <= m_path.size()) {
        errno = EINVAL;
        return -1;
    }
    const auto pos = clean.find_last_of(paths::kSeparator);
    name = clean.substr(pos + 1);
    // For "/a" the parent is "/", not an empty path.
    const std::string_view parent(clean.data(), pos == 0 ? 1 : pos);
    if (parent.size() < m_path.size()) return m_root.Get();
    return Folder(parent, create);
}

}  // namespace pv::linux_platform
