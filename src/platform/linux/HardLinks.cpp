/*
 * Lets several writers share the first copy of a file that has many names. Claim either hands out
 * that copy or makes the caller the one who copies; Copied or NotCopied then settles the entry and
 * wakes the writers waiting in Claim.
 */
#include "platform/linux/HardLinks.h"

#include <fcntl.h>

namespace pv::linux_platform::copy {

std::optional<HardLinks::Copy> HardLinks::Claim(const struct stat& source, bool& first) {
    first = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_refused) return std::nullopt;
    const Key key{source.st_dev, source.st_ino};
    auto found = m_files.find(key);
    if (found == m_files.end()) {
        if (m_files.size() >= kMostFiles) return std::nullopt;
        // A new File starts with copying set, so writers that arrive now wait for this caller.
        m_files.emplace(key, File{});
        first = true;
        return std::nullopt;
    }
    File& file = found->second;
    m_done.wait(lock, [this, &file] { return m_refused || !file.copying; });
    if (m_refused) return std::nullopt;
    if (!file.copy) {
        // The first name did not land: this one is copied, and its copy
        // serves the names after it.
        file.copying = true;
        first = true;
        return std::nullopt;
    }
    return file.copy;
}

void HardLinks::Copied(const struct stat& source, int folder, const std::string& name,
                       ino_t inode) {
    // A duplicate of its own keeps the folder reachable after the caller closes its descriptor.
    // When duplicating fails, no copy is stored and the next name claimed is copied itself.
    auto kept = std::make_shared<Fd>(fcntl(folder, F_DUPFD_CLOEXEC, 0));
    const std::lock_guard<std::mutex> lock(m_mutex);
    File& file = m_files[{source.st_dev, source.st_ino}];
    file.copying = false;
    if (*kept) file.copy = Copy{std::move(kept), name, inode};
    // Wakes all, since writers waiting for different files share m_done.
    m_done.notify_all();
}

void HardLinks::NotCopied(const struct stat& source) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_files[{source.st_dev, source.st_ino}].copying = false;
    m_done.notify_all();
}

void HardLinks::Refused() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_refused = true;
    m_done.notify_all();
}

void HardLinks::Clear() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_files.clear();
    m_refused = false;
}

}  // namespace pv::linux_platform::copy
