#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include "platform/FileTime.h"

namespace pv::test {

// A fresh folder below the system's temporary folder, removed with all its
// contents (whatever their modes) when the object goes.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "pressvault-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~TempFolder() {
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 m_path, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0700);
        }
        chmod(m_path.c_str(), 0700);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& relative) const { return m_path + "/" + relative; }

  private:
    std::string m_path;
};

inline void MakeFolder(const std::string& path) { std::filesystem::create_directories(path); }

inline void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A large file whose blocks are all there (no holes: a file with holes is
// copied by its data alone), quickly: allocated rather than written.
inline bool WriteLargeFile(const std::string& path, off_t size) {
    WriteFile(path, "");
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool made = posix_fallocate(fd, 0, size) == 0;
    close(fd);
    return made;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The last-write time of the entry itself (a link's own); the epoch when
// it is missing.
inline FileTime MtimeOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return {};
    return FileTime{st.st_mtim.tv_sec, static_cast<int32_t>(st.st_mtim.tv_nsec)};
}

inline void SetMtime(const std::string& path, FileTime time) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time.seconds;
    times[1].tv_nsec = time.nanoseconds;
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// The same in nanoseconds since the epoch, for times before 2262; -1 when
// the entry is missing.
inline int64_t MtimeNs(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * FileTime::kNsPerSecond + st.st_mtim.tv_nsec;
}

inline void SetMtimeNs(const std::string& path, int64_t ns) {
    SetMtime(path, FileTime::FromNanoseconds(ns));
}

// The names in a folder and all its sub-folders, relative to it ("a/b.txt").
inline std::set<std::string> TreeOf(const std::string& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        names.insert(it->path().lexically_relative(folder).string());
    return names;
}

// Names in a tree that look like the copy layer's temporaries.
inline std::set<std::string> TemporariesIn(const std::string& folder) {
    std::set<std::string> found;
    for (const std::string& name : TreeOf(folder))
        if (name.find(".pressvault.") != std::string::npos) found.insert(name);
    return found;
}

}  // namespace pv::test
