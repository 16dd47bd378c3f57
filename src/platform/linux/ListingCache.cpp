/*
 * Keeps folder listings in packed form, keyed by device and inode, so that a listing gathered
 * earlier can be handed out once without reading the folder again. Add packs entries into parts,
 * Keep joins the parts, and Take removes the listing and unpacks it if the folder's change time is
 * the same and the listing is recent enough. A mutex guards the map and the counters, while
 * packing and unpacking run outside it.
 */
#include "platform/linux/ListingCache.h"

#include <cstdint>
#include <cstring>

#include "platform/linux/FileCopier.h"

namespace pv::linux_platform {
namespace {

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Symlink;
    return EntryKind::Other;
}

// The high bit of the kind byte, so the EntryKind values have to stay below 128.
constexpr uint8_t kOwnDevice = 0x80;
// The most that the single length byte can hold.
constexpr size_t kLongestName = 255;

template <class T>
void Put(std::string& to, T value) {
    to.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <class T>
T Get(const char*& from) {
    T value;
    std::memcpy(&value, from, sizeof value);
    from += sizeof value;
    return value;
}

bool SameChange(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// Each entry: kind, name length, name, size, time, inode, mode, and the
// device only where it is not the folder's own (a disk mounted there).
void ListingCache::Part::Add(const char* name, const struct stat& st) {
    const EntryKind kind = KindOf(st.st_mode);
    const size_t length = std::strlen(name);
    // Not listed either; a name too long for any Linux filesystem is left to
    // the listing.
    if (kind == EntryKind::Other || length > kLongestName) return;
    const bool ownDevice = st.st_dev != m_folderDevice;
    Put(m_packed, static_cast<uint8_t>(static_cast<uint8_t>(kind) | (ownDevice ? kOwnDevice : 0)));
    Put(m_packed, static_cast<uint8_t>(length));
    m_packed.append(name, length);
    Put(m_packed, static_cast<uint64_t>(st.st_size));
    const FileTime time = copy::TimeOf(st);
    Put(m_packed, time.seconds);
    Put(m_packed, time.nanoseconds);
    Put(m_packed, static_cast<uint64_t>(st.st_ino));
    Put(m_packed, static_cast<uint16_t>(st.st_mode & copy::kKeptModeBits));
    if (ownDevice) Put(m_packed, static_cast<uint64_t>(st.st_dev));
    ++m_count;
}

bool ListingCache::Open() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return !m_full;
}

void ListingCache::Keep(const struct stat& folder, std::vector<Part>&& parts) {
    Kept kept;
    kept.changed = folder.st_ctim;
    kept.when = std::chrono::steady_clock::now();
    size_t bytes = 0;
    for (const Part& part : parts) bytes += part.m_packed.size();
    kept.packed.reserve(bytes);
    for (Part& part : parts) {
        kept.packed += part.m_packed;
        kept.count += part.m_count;
        // Frees each part's buffer as soon as it is copied, so that the bytes are not all held
        // twice until the end.
        std::string().swap(part.m_packed);
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    // The first listing that does not fit closes the cache to smaller ones too, until Clear.
    if (m_full || m_used + bytes > m_budget) {
        m_full = true;
        return;
    }
    m_used += bytes;
    m_kept[{folder.st_dev, folder.st_ino}] = std::move(kept);
}

bool ListingCache::Take(int fd, std::vector<FileEntry>& out) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // An empty cache answers without the cost of an fstat.
        if (m_kept.empty()) return false;
    }
    struct stat now;
    if (fstat(fd, &now) != 0) return false;
    Kept kept;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_kept.find({now.st_dev, now.st_ino});
        if (found == m_kept.end()) return false;
        kept = std::move(found->second);
        m_kept.erase(found);
        // Writing to a file inside leaves the folder's change time alone, so the age limit bounds
        // how stale the sizes and times can be. The listing is already erased here, so a rejected
        // one is not tried again.
        if (!SameChange(kept.changed, now.st_ctim) ||
            std::chrono::steady_clock::now() - kept.when > kKeptFor)
            return false;
    }
    out.clear();
    out.reserve(kept.count);
    const char* at = kept.packed.data();
    for (size_t i = 0; i < kept.count; ++i) {
        FileEntry entry;
        // The reads must follow the order and widths that Add wrote. A file a.txt on the folder's
        // own device takes 1 + 1 + 5 + 8 + 8 + 4 + 8 + 2 = 37 bytes, and 45 with a device number.
        const auto kind = Get<uint8_t>(at);
        entry.kind = static_cast<EntryKind>(kind & ~kOwnDevice);
        const auto length = Get<uint8_t>(at);
        entry.name.assign(at, length);
        at += length;
        entry.size = Get<uint64_t>(at);
        entry.mtime.seconds = Get<int64_t>(at);
        entry.mtime.nanoseconds = Get<int32_t>(at);
        entry.inode = Get<uint64_t>(at);
        entry.mode = Get<uint16_t>(at);
        entry.device = (kind & kOwnDevice) ? Get<uint64_t>(at) : static_cast<uint64_t>(now.st_dev);
        out.push_back(std::move(entry));
    }
    return true;
}

void ListingCache::Clear() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.clear();
    m_used = 0;
    m_full = false;
}

}  // namespace pv::linux_platform
