/*
 * Makes, recognises and removes the marked folders a run writes its temporaries in. MakeIn creates
 * a randomly named folder, then a mark file in it that it locks and fills; the lock lasts as long
 * as m_mark stays open. Remove takes down the object's own folder, and RemoveLeftoversIn those
 * whose name, mark text and free lock show that no run uses them. Both end in RemoveWorkFolder,
 * with the mark closed beforehand.
 */
#include "platform/linux/WorkFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "platform/linux/TemporaryName.h"

namespace pv::linux_platform {
namespace {

using copy::Fd;

constexpr std::string_view kPrefix = ".pressvault-work-";
constexpr std::size_t kDigits = 16;
constexpr const char* kMarkName = "PRESSVAULT-WORK";
constexpr int kNameAttempts = 16;

// Two 32-bit draws, each padded with zeros to eight lower-case digits, always fill the 16 that
// IsWorkFolderName expects.
std::string RandomName() {
    std::random_device device;
    char digits[kDigits + 1];
    std::snprintf(digits, sizeof digits, "%08x%08x", static_cast<unsigned>(device()),
                  static_cast<unsigned>(device()));
    return std::string(kPrefix) + digits;
}

// The mark's text names the folder it lies in, so that a copy of a work
// folder under another name is not taken for one.
std::string MarkText(const std::string& folderName) {
    return "Pressvault writes files here before they get their names; it removes this folder "
           "when the backup ends.\n" +
           folderName + "\n";
}

bool ReadsAs(int fd, const std::string& expected) {
    // One byte more than expected, so that a longer file gives a larger count and does not match.
    std::string text(expected.size() + 1, '\0');
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    return n == static_cast<ssize_t>(expected.size()) &&
           text.compare(0, expected.size(), expected) == 0;
}

std::vector<std::string> NamesIn(int dir) {
    std::vector<std::string> names;
    // Opened anew for reading because dir may be an O_PATH descriptor, which cannot be listed.
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    std::unique_ptr<DIR, int (*)(DIR*)> listing(fdopendir(fd), &closedir);
    if (!listing) {
        // fdopendir takes over fd only when it succeeds; after that closedir closes it.
        close(fd);
        return names;
    }
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    return names;
}

// The temporaries in folder, the mark and folder itself; a folder that
// holds anything else stays.
void RemoveWorkFolder(int root, const std::string& name, int folder) {
    for (const std::string& entry : NamesIn(folder))
        if (copy::IsTemporaryName(entry)) unlinkat(folder, entry.c_str(), 0);
    // Removed after the temporaries, so that a removal cut short before this leaves a folder that
    // can still be recognised.
    unlinkat(folder, kMarkName, 0);
    unlinkat(root, name.c_str(), AT_REMOVEDIR);
}

}  // namespace

bool WorkFolder::IsWorkFolderName(const std::string& name) {
    // The length is checked first, 17 + 16 = 33 characters, so the loop sees exactly the digits.
    // Upper-case digits are refused, as RandomName never writes them.
    if (name.size() != kPrefix.size() + kDigits || !name.starts_with(kPrefix)) return false;
    for (char c : name.substr(kPrefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

WorkFolder WorkFolder::MakeIn(int root) {
    WorkFolder work;
    // A descriptor of its own, so that Remove does not depend on the caller keeping root open.
    work.m_root = Fd(openat(root, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!work.m_root) return {};
    for (int attempt = 0; attempt < kNameAttempts && work.m_name.empty(); ++attempt) {
        const std::string name = RandomName();
        if (mkdirat(root, name.c_str(), 0700) == 0)
            work.m_name = name;
        else if (errno != EEXIST)
            return {};
    }
    if (work.m_name.empty()) return {};
    work.m_folder =
        Fd(openat(root, work.m_name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (work.m_folder)
        work.m_mark = Fd(openat(work.m_folder.Get(), kMarkName,
                                O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    const std::string text = MarkText(work.m_name);
    // Locked before it is written: another run that looks in between finds either an incomplete
    // text or a held lock, and leaves the folder alone.
    const bool marked =
        work.m_mark && flock(work.m_mark.Get(), LOCK_EX | LOCK_NB) == 0 &&
        write(work.m_mark.Get(), text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (!marked) {
        work.Remove();
        return {};
    }
    return work;
}

WorkFolder& WorkFolder::operator=(WorkFolder&& other) noexcept {
    if (this != &other) {
        // Removes the folder held so far, which would otherwise stay on the disk; the test for
        // self-assignment keeps this from deleting the folder being assigned.
        Remove();
        m_root = std::move(other.m_root);
        m_name = std::move(other.m_name);
        m_folder = std::move(other.m_folder);
        m_mark = std::move(other.m_mark);
    }
    return *this;
}

void WorkFolder::Remove() {
    // Closed before it is removed: a FUSE driver keeps a file removed while
    // open under a hidden name until it is closed, and the folder would not
    // be empty.
    m_mark = Fd();
    if (m_folder && m_root) RemoveWorkFolder(m_root.Get(), m_name, m_folder.Get());
    // With the descriptors emptied, a second call, such as the destructor's after an explicit
    // Remove, does nothing.
    m_folder = Fd();
    m_root = Fd();
    m_name.clear();
}

void WorkFolder::RemoveLeftoversIn(int root) {
    for (const std::string& name : NamesIn(root)) {
        if (!IsWorkFolderName(name)) continue;
        Fd folder(openat(root, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) continue;
        // O_NONBLOCK keeps the open from waiting for a writer should the name belong to a FIFO;
        // the S_ISREG test then rejects it.
        Fd mark(openat(folder.Get(), kMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        if (!mark || fstat(mark.Get(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Not the program's, or a run at work in it.
        if (!ReadsAs(mark.Get(), MarkText(name)) || flock(mark.Get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        mark = Fd();  // closed first, as above
        RemoveWorkFolder(root, name, folder.Get());
    }
}

}  // namespace pv::linux_platform
