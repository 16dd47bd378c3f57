#include "platform/linux/ListingCache.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/linux/FileCopier.h"

namespace pv::linux_platform {
namespace {

constexpr uint8_t kKindBits = 0x03;
constexpr uint8_t kOwnDevice = 0x04;
constexpr size_t kLongestName = 255;

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Symlink;
    return EntryKind::Other;
}

uint8_t KindCode(EntryKind kind) {
    return kind == EntryKind::File ? 0 : kind == EntryKind::Folder ? 1 : 2;
}

EntryKind KindFromCode(uint8_t code) {
    return code == 0 ? EntryKind::File : code == 1 ? EntryKind::Folder : EntryKind::Symlink;
}

// Unsigned numbers seven bits a byte, the low ones first.
void PutNumber(std::string& to, uint64_t value) {
    while (value >= 0x80) {
        to.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    to.push_back(static_cast<char>(value));
}

uint64_t GetNumber(const char*& from) {
    uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<uint8_t>(*from++);
        value |= static_cast<uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) return value;
    }
}

// Differences either way, small ones in few bytes.
void PutDifference(std::string& to, int64_t difference) {
    PutNumber(to,
              (static_cast<uint64_t>(difference) << 1) ^ static_cast<uint64_t>(difference >> 63));
}

int64_t GetDifference(const char*& from) {
    const uint64_t value = GetNumber(from);
    return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1);
}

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

// Each entry: kind and flags, name length, name, size, the seconds and the
// inode as differences from the entry before, nanoseconds, mode, and the
// device only where it is not the folder's own (a disk mounted there).
void ListingCache::Part::Add(const char* name, const struct stat& st) {
    const EntryKind kind = KindOf(st.st_mode);
    const size_t length = std::strlen(name);
    // Not listed either; a name too long for any Linux filesystem is left to
    // the listing.
    if (kind == EntryKind::Other || length > kLongestName) return;
    const bool ownDevice = st.st_dev != m_folderDevice;
    Put(m_packed, static_cast<uint8_t>(KindCode(kind) | (ownDevice ? kOwnDevice : 0)));
    Put(m_packed, static_cast<uint8_t>(length));
    m_packed.append(name, length);
    PutNumber(m_packed, static_cast<uint64_t>(st.st_size));
    const FileTime time = copy::TimeOf(st);
    PutDifference(m_packed, time.seconds - m_lastSeconds);
    m_lastSeconds = time.seconds;
    PutDifference(m_packed, static_cast<int64_t>(st.st_ino - m_lastInode));
    m_lastInode = st.st_ino;
    Put(m_packed, time.nanoseconds);
    Put(m_packed, static_cast<uint16_t>(st.st_mode & copy::kKeptModeBits));
    if (ownDevice) Put(m_packed, static_cast<uint64_t>(st.st_dev));
    ++m_count;
}

bool ListingCache::Open() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return !m_full;
}

void ListingCache::Foresee(size_t done, size_t branches) {
    constexpr size_t kEnoughToTell = 16;
    if (done < kEnoughToTell || done >= branches) return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    const size_t used = m_packed.size() + m_kept.size() * sizeof(Kept);
    if (m_full || used / done * branches <= m_budget) return;
    Drop();
    m_full = true;
}

void ListingCache::Keep(const struct stat& folder, const std::vector<Part>& parts) {
    size_t bytes = 0;
    for (const Part& part : parts) bytes += part.m_packed.size() + 5;
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_full) return;
    if (m_packed.size() + bytes + (m_kept.size() + 1) * sizeof(Kept) > m_budget) {
        // A tree too large to keep whole is read again whole: what was kept
        // of it would save a part and cost its memory at the walk's peak.
        Drop();
        m_full = true;
        return;
    }
    // Room for all of it at once, which takes memory only as it is written.
    if (m_packed.capacity() < m_budget) m_packed.reserve(m_budget);
    const auto offset = static_cast<uint32_t>(m_packed.size());
    for (const Part& part : parts) {
        PutNumber(m_packed, part.m_count);
        m_packed += part.m_packed;
    }
    if (m_kept.empty()) m_since = std::chrono::steady_clock::now();
    m_kept.push_back(Kept{folder.st_dev, folder.st_ino, folder.st_ctim, offset,
                          static_cast<uint32_t>(m_packed.size() - offset)});
    m_sorted = false;
}

bool ListingCache::Take(int fd, std::vector<FileEntry>& out) {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_kept.empty()) return false;
    }
    struct stat now;
    if (fstat(fd, &now) != 0) return false;
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto key = [](const Kept& kept) { return std::tie(kept.device, kept.inode); };
    if (!m_sorted) {
        std::sort(m_kept.begin(), m_kept.end(),
                  [&](const Kept& a, const Kept& b) { return key(a) < key(b); });
        m_sorted = true;
    }
    const auto found =
        std::lower_bound(m_kept.begin(), m_kept.end(), std::tie(now.st_dev, now.st_ino),
                         [&](const Kept& kept, const auto& wanted) { return key(kept) < wanted; });
    if (found == m_kept.end() || key(*found) != std::tie(now.st_dev, now.st_ino)) return false;
    Kept kept = *found;
    found->bytes = 0;  // handed out once
    if (kept.bytes == 0 || !SameChange(kept.changed, now.st_ctim) ||
        std::chrono::steady_clock::now() - m_since > kKeptFor)
        return false;
    out.clear();
    const char* at = m_packed.data() + kept.offset;
    const char* const end = at + kept.bytes;
    while (at < end) {
        const uint64_t count = GetNumber(at);
        int64_t seconds = 0;
        uint64_t inode = 0;
        for (uint64_t i = 0; i < count; ++i) {
            FileEntry entry;
            const auto kind = Get<uint8_t>(at);
            entry.kind = KindFromCode(kind & kKindBits);
            const auto length = Get<uint8_t>(at);
            entry.name.assign(at, length);
            at += length;
            entry.size = GetNumber(at);
            seconds += GetDifference(at);
            inode += static_cast<uint64_t>(GetDifference(at));
            entry.mtime.seconds = seconds;
            entry.mtime.nanoseconds = Get<int32_t>(at);
            entry.inode = inode;
            entry.mode = Get<uint16_t>(at);
            entry.device =
                (kind & kOwnDevice) ? Get<uint64_t>(at) : static_cast<uint64_t>(now.st_dev);
            out.push_back(std::move(entry));
        }
    }
    return true;
}

void ListingCache::Drop() {
    std::string().swap(m_packed);
    std::vector<Kept>().swap(m_kept);
    m_sorted = true;
}

void ListingCache::Clear() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Drop();
    m_full = false;
}

}  // namespace pv::linux_platform
