#include "platform/linux/LinuxFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/Paths.h"
#include "platform/linux/CaseFolding.h"
#include "platform/linux/DiskProbe.h"
#include "platform/linux/LinuxParts.h"
#include "platform/linux/TemporaryFile.h"
#include "platform/linux/TreeMeasurer.h"

namespace pv::linux_platform {
namespace {

using copy::Fd;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
// Folders walked through need only be searchable, as for a path.
constexpr int kWalkFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::File;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISLNK(mode)) return EntryKind::Symlink;
    return EntryKind::Other;
}

FileEntry EntryOf(std::string name, const struct stat& st) {
    FileEntry entry;
    entry.name = std::move(name);
    entry.kind = KindOf(st.st_mode);
    entry.size = static_cast<uint64_t>(st.st_size);
    entry.mtime = copy::TimeOf(st);
    entry.device = static_cast<uint64_t>(st.st_dev);
    entry.inode = static_cast<uint64_t>(st.st_ino);
    entry.mode = static_cast<uint32_t>(st.st_mode & copy::kKeptModeBits);
    return entry;
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder holding path and the name within it; no name for "/".
bool SplitPath(const std::string& path, std::string& folder, std::string& name) {
    const std::string clean = paths::WithoutTrailingSeparator(path);
    const auto pos = clean.find_last_of(paths::kSeparator);
    if (pos == std::string::npos || pos + 1 == clean.size()) return false;
    folder = pos == 0 ? std::string(1, paths::kSeparator) : clean.substr(0, pos);
    name = clean.substr(pos + 1);
    return true;
}

// Creates path and its missing parents, for paths outside the run's folders.
bool MakeFolders(const std::string& path) {
    if (mkdir(path.c_str(), 0777) == 0) return true;
    if (errno == EEXIST) return true;
    if (errno != ENOENT) return false;
    std::string parent, name;
    if (!SplitPath(path, parent, name) || !MakeFolders(parent)) return false;
    return mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

// A descriptor of its own for a folder borrowed from an anchor, which the
// next walk of that anchor may close.
void Own(Fd& owned, int& dir) {
    if (owned) return;
    owned = Fd(openat(dir, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    dir = owned.Get();
}

// Why the folder name in dir (at path) cannot be made or opened: what is
// there instead, or the system's reason.
CopyFailure FolderFailure(int dir, const std::string& name, const std::string& path, int error) {
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        return CopyFailure{path, path + " is a file, not a folder"};
    return CopyFailure{path, path + ": " + std::strerror(error)};
}

// Walks from the drive root down to target one name at a time, creating
// missing folders. A link on the way is followed only as far as it stays on
// the drive's own filesystem: nothing is created, and nothing written, on
// another one. failure says why a folder on the way could not be made.
TargetStatus WalkToTarget(const std::string& target, const std::string& driveRoot, Fd& out,
                          std::optional<CopyFailure>& failure) {
    Fd at(open(driveRoot.c_str(), kWalkFlags));
    struct stat root;
    if (!at || fstat(at.Get(), &root) != 0) return TargetStatus::OffTheDrive;
    const std::string rootClean = paths::WithoutTrailingSeparator(driveRoot);
    const std::string_view rest =
        std::string_view(target).substr(std::min(rootClean.size(), target.size()));
    std::string walked = rootClean;
    for (std::string_view part : paths::SplitNames(rest)) {
        if (part.empty()) continue;
        const std::string name(part);
        walked = paths::Join(walked, name);
        Fd next(openat(at.Get(), name.c_str(), kWalkFlags));
        if (!next && errno == ENOENT) {
            if (mkdirat(at.Get(), name.c_str(), 0777) != 0 && errno != EEXIST) {
                failure = FolderFailure(at.Get(), name, walked, errno);
                return TargetStatus::NotAFolder;
            }
            next = Fd(openat(at.Get(), name.c_str(), kWalkFlags));
        }
        struct stat st;
        if (!next) {
            const int error = errno;
            // A link whose far end is missing may lead anywhere.
            const bool link = fstatat(at.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                              S_ISLNK(st.st_mode);
            if (link) return TargetStatus::OffTheDrive;
            failure = FolderFailure(at.Get(), name, walked, error);
            return TargetStatus::NotAFolder;
        }
        if (fstat(next.Get(), &st) != 0 || st.st_dev != root.st_dev)
            return TargetStatus::OffTheDrive;
        at = std::move(next);
    }
    out = std::move(at);
    return TargetStatus::Ready;
}

}  // namespace

FolderAnchor* LinuxFileSystem::AnchorOf(const std::string& path, Walker walker) {
    FolderAnchor* best = nullptr;
    const bool listing = walker == Walker::Listing;
    for (FolderAnchor* anchor :
         {listing ? &m_listedTarget : &m_target, listing ? &m_listedSource : &m_source})
        if (anchor->Holds(path) && (!best || anchor->Path().size() > best->Path().size()))
            best = anchor;
    return best;
}

bool LinuxFileSystem::Locate(const std::string& path, Place& place, bool createParents) {
    const std::string clean = paths::WithoutTrailingSeparator(path);
    place.anchor = AnchorOf(clean);
    if (place.anchor && clean.size() > place.anchor->Path().size()) {
        place.dir = place.anchor->Parent(clean, place.name, createParents);
        return place.dir >= 0;
    }
    place.anchor = nullptr;
    std::string folder;
    if (!SplitPath(clean, folder, place.name)) {
        errno = EINVAL;
        return false;
    }
    if (createParents) MakeFolders(folder);
    place.owned = Fd(open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    place.dir = place.owned.Get();
    return place.dir >= 0;
}

bool LinuxFileSystem::OpenFolder(const std::string& path, Place& place, bool create,
                                 Walker walker) {
    const std::string clean = paths::WithoutTrailingSeparator(path);
    place.anchor = AnchorOf(clean, walker);
    if (place.anchor) {
        place.dir = place.anchor->Folder(clean, create);
        return place.dir >= 0;
    }
    // Outside the run's folders only the last name is not followed; a
    // trailing '/' (a drive root) follows it.
    const int flags = kWalkFlags | (path.ends_with(paths::kSeparator) ? 0 : O_NOFOLLOW);
    place.owned = Fd(open(path.c_str(), flags));
    if (!place.owned && errno == ENOENT && create && MakeFolders(clean))
        place.owned = Fd(open(path.c_str(), flags));
    place.dir = place.owned.Get();
    return place.dir >= 0;
}

std::optional<FileEntry> LinuxFileSystem::Lookup(const std::string& path) {
    if (path.empty()) return std::nullopt;
    const std::string name(paths::LastName(paths::WithoutTrailingSeparator(path)));
    struct stat st;
    Place place;
    if (Locate(path, place)) {
        if (fstatat(place.dir, place.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return std::nullopt;
        return EntryOf(name, st);
    }
    if (place.anchor || lstat(path.c_str(), &st) != 0) return std::nullopt;
    return EntryOf(name, st);
}

bool LinuxFileSystem::List(const std::string& folder, std::vector<FileEntry>& out) {
    out.clear();
    int fd = -1;
    bool sweep = false;
    {
        // The engine lists folders ahead of its walk on helper threads: the
        // listings walk open folders of their own, one listing at a time,
        // and each reads its folder through a descriptor of its own.
        const std::lock_guard<std::mutex> lock(m_listingLock);
        Place place;
        if (!OpenFolder(folder, place, false, Walker::Listing)) return false;
        fd = openat(place.dir, ".", kFolderFlags);
        // Temporaries are only ever written into the backup's folders; in a
        // source folder every name is the user's.
        sweep = InTarget(place);
    }
    if (fd < 0) return false;
    if (!sweep && m_listings.Take(fd, out)) {
        close(fd);
        return true;
    }
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd), &closedir);
    if (!dir) {
        const int error = errno;
        close(fd);
        errno = error;
        return false;
    }
    errno = 0;
    while (const dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        struct stat st;
        if (name == "." || name == "..") {
        } else if (sweep && copy::RemoveIfAbandoned(fd, name)) {
        } else if (fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   KindOf(st.st_mode) != EntryKind::Other) {
            out.push_back(EntryOf(std::move(name), st));
        }
        errno = 0;
    }
    return errno == 0;
}

bool LinuxFileSystem::MeasureTree(const std::string& folder, const std::optional<FileEntry>& skip,
                                  TreeSize& size) {
    int fd = -1;
    bool inTarget = false;
    {
        const std::lock_guard<std::mutex> lock(m_listingLock);
        Place place;
        if (!OpenFolder(folder, place, false, Walker::Listing)) return false;
        inTarget = InTarget(place);
        if (!inTarget) fd = openat(place.dir, ".", kFolderFlags);
    }
    // The backup's own folders are measured as they are listed, without
    // the copy layer's temporaries.
    if (inTarget) return IFileSystem::MeasureTree(folder, skip, size);
    if (fd < 0) return false;
    return TreeMeasurer(skip, &m_listings).Measure(fd, size);
}

bool LinuxFileSystem::CreateDirectory(const std::string& path) {
    return CreateFolder(path) == FolderMade::Made;
}

FolderMade LinuxFileSystem::CreateFolder(const std::string& path) {
    Place place;
    if (!Locate(path, place)) {
        if (place.anchor) return FolderMade::Failed;
        if (mkdir(path.c_str(), 0777) == 0) return FolderMade::Made;
        return errno == EEXIST ? FolderMade::AlreadyThere : FolderMade::Failed;
    }
    // Folders made inside the backup stay private until the engine gives
    // them their source folder's mode after their contents.
    const mode_t mode = InTarget(place) ? 0700 : 0777;
    bool made = mkdirat(place.dir, place.name.c_str(), mode) == 0;
    // A backup folder of a read-only source folder, for a moment.
    copy::WritableFolders writable;
    if (!made && errno == EACCES && InTarget(place) && writable.Grant(place.dir))
        made = mkdirat(place.dir, place.name.c_str(), mode) == 0;
    if (made) return FolderMade::Made;
    const int error = errno;
    if (error == EEXIST) return FolderMade::AlreadyThere;
    const bool nameRefused = copy::RefusalFor(copy::CopyStep::MakeName, error) == Refusal::Name &&
                             (error != ENOENT || copy::FolderStillThere(place.dir));
    errno = error;
    return nameRefused ? FolderMade::NameRefused : FolderMade::Failed;
}

bool LinuxFileSystem::RemoveDirectory(const std::string& path) {
    Place place;
    if (!Locate(path, place)) return place.anchor ? false : rmdir(path.c_str()) == 0;
    return unlinkat(place.dir, place.name.c_str(), AT_REMOVEDIR) == 0;
}

bool LinuxFileSystem::CopyInto(const std::string& source, const std::string& destFolder,
                               const KeepGoing& keepGoing) {
    CopyStats ignored;
    return Copy(source, destFolder, nullptr, keepGoing, ignored);
}

bool LinuxFileSystem::CopyInto(const std::string& source, const std::string& destFolder,
                               const KeepGoing& keepGoing, CopyStats& stats) {
    return Copy(source, destFolder, nullptr, keepGoing, stats);
}

bool LinuxFileSystem::CopyOver(const std::string& source, const std::string& destFolder,
                               const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                               CopyStats& stats) {
    return Copy(source, destFolder, &replaced, keepGoing, stats);
}

bool LinuxFileSystem::Prepare(const std::string& source, const std::string& destFolder,
                              Prepared& copy) {
    const auto fail = [&](const std::string& path) {
        m_lastFailure = CopyFailure{path, std::strerror(errno)};
        return false;
    };
    Place& src = copy.src;
    if (!Locate(source, src)) return fail(source);
    if (src.anchor && src.anchor == AnchorOf(paths::WithoutTrailingSeparator(destFolder)))
        Own(src.owned, src.dir);
    Place& dst = copy.dst;
    if (!OpenFolder(destFolder, dst, true)) return fail(source);

    copy::CopyOptions& options = copy.options;
    options.namedTemporaries = m_forceNamed;
    // Made once per run at the root of the folder written into; a copy
    // outside the run's folders has one of its own.
    options.workFolder = [this, &copy]() {
        if (InTarget(copy.dst)) return TargetWorkFolder();
        const bool source = copy.dst.anchor == &m_source;
        WorkFolder& work = source ? m_sourceWork : copy.ownWork;
        if (!work) work = WorkFolder::MakeIn(source ? m_source.Root() : copy.dst.dir);
        return work ? work.Folder() : -1;
    };
    // From the backup to elsewhere: the modes of the source side.
    options.defaultModes = src.anchor == &m_target && !InTarget(dst) &&
                           m_restoredModes == RestoredModes::SourceDefaults;
    if (InTarget(dst)) {
        options.hardLinks = &m_hardLinks;
        options.mayMakeWritable = true;
        options.timeRange = m_targetTimes;
        options.timesAfterPlacing = !TargetTraits().timesSurviveRename;
        options.roomAtStart = m_targetRoom;
        options.largestFile = m_largestInTarget;
        options.foldsCase = TargetTraits().foldsCase;
    } else if (dst.anchor == &m_source)
        options.roomAtStart = m_sourceRoom;
    else
        options.roomAtStart = copy::RoomOn(dst.dir);
    if (InTarget(dst)) options.destDev = m_target.RootStat().st_dev;
    struct stat passOver;
    if (m_target)
        passOver = m_target.RootStat();
    else if (fstat(dst.dir, &passOver) != 0)
        passOver = {};
    options.passOverDev = passOver.st_dev;
    options.passOverIno = passOver.st_ino;
    return true;
}

void LinuxFileSystem::NameRefused(CopyStats& stats, std::size_t passedFrom,
                                  const std::string& folder, bool inTarget) {
    for (std::size_t i = passedFrom; i < stats.refused.size(); ++i) {
        RefusedEntry& entry = stats.refused[i];
        if (!folder.empty()) entry.path = paths::Join(folder, entry.path);
        if (entry.refusal == Refusal::TooLarge && inTarget &&
            (!m_largestInTarget || entry.largest < *m_largestInTarget))
            m_largestInTarget = entry.largest;
    }
}

bool LinuxFileSystem::Copy(const std::string& source, const std::string& destFolder,
                           const std::optional<FileEntry>* replaced, const KeepGoing& keepGoing,
                           CopyStats& stats) {
    m_lastFailure.reset();
    if (keepGoing && !keepGoing()) return false;
    Prepared copy;
    if (!Prepare(source, destFolder, copy)) return false;
    copy.options.replaced = replaced;

    const std::size_t refusedBefore = stats.refused.size();
    copy::FileCopier copier(keepGoing, stats, copy.options);
    const bool copied = copier.CopyEntry(copy.src.dir, copy.src.name, copy.dst.dir);
    // The copier names entries from the one copied down; the engine is told
    // their full paths.
    std::string folder, name;
    SplitPath(source, folder, name);
    NameRefused(stats, refusedBefore, folder, InTarget(copy.dst));
    if (copied) return true;
    if (const auto& error = copier.FailedError())
        m_lastFailure =
            CopyFailure{paths::Join(folder, copier.FailedPath()), std::strerror(*error)};
    return false;
}

int LinuxFileSystem::TargetWorkFolder() {
    const std::lock_guard<std::mutex> lock(m_targetWorkLock);
    if (!m_targetWork) m_targetWork = WorkFolder::MakeIn(m_target.Root());
    return m_targetWork ? m_targetWork.Folder() : -1;
}

std::shared_ptr<copy::Fd> LinuxFileSystem::Shared(SharedFolder& folder, const std::string& path,
                                                  Place& place) {
    if (folder.fd && folder.path == path) return folder.fd;
    folder.path = path;
    folder.fd = std::make_shared<copy::Fd>(place.owned ? std::move(place.owned)
                                                       : Fd(fcntl(place.dir, F_DUPFD_CLOEXEC, 0)));
    return folder.fd;
}

bool LinuxFileSystem::StartCopy(const std::string& source, const std::string& destFolder,
                                const KeepGoing& keepGoing, CopyStats& stats) {
    return Start(source, destFolder, nullptr, keepGoing, stats);
}

bool LinuxFileSystem::StartCopyOver(const std::string& source, const std::string& destFolder,
                                    const std::optional<FileEntry>& replaced,
                                    const KeepGoing& keepGoing, CopyStats& stats) {
    return Start(source, destFolder, &replaced, keepGoing, stats);
}

bool LinuxFileSystem::Start(const std::string& source, const std::string& destFolder,
                            const std::optional<FileEntry>* replaced, const KeepGoing& keepGoing,
                            CopyStats& stats) {
    // Into the backup only: the writers name what they pass over as the
    // backup's.
    if (AnchorOf(paths::WithoutTrailingSeparator(destFolder)) != &m_target)
        return Copy(source, destFolder, replaced, keepGoing, stats);
    m_lastFailure.reset();
    if (keepGoing && !keepGoing()) return false;
    Prepared copy;
    if (!Prepare(source, destFolder, copy)) return false;
    CopyWriters::Job job;
    SplitPath(source, job.folder, job.name);
    job.srcDir = Shared(m_startedFrom, job.folder, copy.src);
    job.dstDir = Shared(m_startedInto, destFolder, copy.dst);
    if (!*job.srcDir || !*job.dstDir) {
        m_lastFailure = CopyFailure{source, std::strerror(errno)};
        return false;
    }
    job.name = copy.src.name;
    job.options = copy.options;
    job.options.workFolder = [this] { return TargetWorkFolder(); };
    if (replaced) job.replaced = *replaced;
    job.keepGoing = keepGoing;
    // Only a failure before it began stops it here; it is told of then.
    if (m_writers.Start(std::move(job))) return true;
    (void)FinishCopies(stats);
    return false;
}

bool LinuxFileSystem::FinishCopies(CopyStats& stats) {
    CopyWriters::Outcome outcome = m_writers.Finish();
    stats.files += outcome.stats.files;
    stats.bytes += outcome.stats.bytes;
    const std::size_t refusedBefore = stats.refused.size();
    for (RefusedEntry& entry : outcome.stats.refused) stats.refused.push_back(std::move(entry));
    NameRefused(stats, refusedBefore, "", true);
    if (!outcome.failure) return true;
    if (outcome.failure->path.empty())
        m_lastFailure.reset();  // stopped
    else
        m_lastFailure = std::move(outcome.failure);
    return false;
}

std::optional<std::string> LinuxFileSystem::LinkTarget(const std::string& path) {
    Place place;
    std::string target;
    if (!Locate(path, place) || !copy::ReadLink(place.dir, place.name, 0, target))
        return std::nullopt;
    return target;
}

bool LinuxFileSystem::KeepFolderAttributes(const std::string& source, const std::string& dest) {
    Place src;
    if (!OpenFolder(source, src)) return false;
    if (src.anchor && src.anchor == AnchorOf(paths::WithoutTrailingSeparator(dest)))
        Own(src.owned, src.dir);
    struct stat st;
    if (fstat(src.dir, &st) != 0) return false;
    Place dst;
    struct stat now;
    if (!OpenFolder(dest, dst) || fstat(dst.dir, &now) != 0) return false;
    // Only what differs is written: setting a folder's attributes writes
    // its inode on the backup disk even when nothing changes.
    const mode_t mode = st.st_mode & copy::kKeptModeBits;
    const bool modeKept = (now.st_mode & copy::kKeptModeBits) == mode;
    // The source's times as the backup disk can hold them.
    struct timespec times[2];
    copy::TimesWithin(st, InTarget(dst) ? m_targetTimes : TimeRange{}, times);
    const bool timeKept =
        now.st_mtim.tv_sec == times[1].tv_sec && now.st_mtim.tv_nsec == times[1].tv_nsec;
    // The folder is open for its path only (it need not be readable), and
    // is reached through that descriptor, never through its path again.
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", dst.dir);
    const bool moded = modeKept || chmod(self, mode) == 0;
    return (timeKept || utimensat(AT_FDCWD, self, times, 0) == 0) && moded;
}

void LinuxFileSystem::CloseFolders() {
    CloseAnchors();
    // What the run learnt of its disks is the run's.
    m_probed.reset();
    m_targetTimes = {};
    m_restoredModes = RestoredModes::AsOnTheBackup;
    m_largestInTarget.reset();
}

void LinuxFileSystem::CloseAnchors() {
    m_writers.Stop();
    m_hardLinks.Clear();
    m_startedFrom = {};
    m_startedInto = {};
    m_flushFd = Fd();
    m_targetWork.Remove();
    m_sourceWork.Remove();
    m_target = FolderAnchor();
    m_source = FolderAnchor();
    m_listedTarget = FolderAnchor();
    m_listedSource = FolderAnchor();
    m_listings.Clear();
}

TargetStatus LinuxFileSystem::OpenTarget(const std::string& target, const std::string& driveRoot) {
    // A key drive's probe comes before the destination is opened; what it
    // found stays.
    CloseAnchors();
    m_lastFailure.reset();
    const std::string clean = paths::WithoutTrailingSeparator(target);
    Fd folder;
    if (driveRoot.empty()) {
        MakeFolders(clean);
        folder = Fd(open(clean.c_str(), kWalkFlags));
        if (!folder) {
            m_lastFailure = FolderFailure(AT_FDCWD, clean, clean, errno);
            return TargetStatus::NotAFolder;
        }
    } else {
        const TargetStatus status = WalkToTarget(clean, driveRoot, folder, m_lastFailure);
        if (status != TargetStatus::Ready) return status;
    }
    // Work folders that killed runs left are removed before this run's own.
    if (m_forceNamed || !copy::HasUnnamedFiles(folder.Get()))
        WorkFolder::RemoveLeftoversIn(folder.Get());
    m_flushFd = Fd(openat(folder.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    m_targetRoom = copy::RoomOn(folder.Get());
    m_target = FolderAnchor(clean, std::move(folder));
    m_listedTarget = m_target.Twin();
    return m_target ? TargetStatus::Ready : TargetStatus::NotAFolder;
}

void LinuxFileSystem::OpenSource(const std::string& folder) {
    m_startedFrom = {};
    m_hardLinks.Clear();
    m_sourceWork.Remove();
    m_source = FolderAnchor(folder, Fd(open(folder.c_str(), kWalkFlags)));
    m_listedSource = m_source.Twin();
    // Restores on a disk without unnamed files write in a work folder at
    // the root of the item's folder; one a killed run left goes first.
    if (m_source && (m_forceNamed || !copy::HasUnnamedFiles(m_source.Root())))
        WorkFolder::RemoveLeftoversIn(m_source.Root());
    m_sourceRoom = m_source ? copy::RoomOn(m_source.Root()) : std::nullopt;
}

bool LinuxFileSystem::TargetStillThere() {
    if (!m_target) return true;
    struct stat now;
    return stat(m_target.Path().c_str(), &now) == 0 && SameFile(now, m_target.RootStat());
}

Fd LinuxFileSystem::OpenForQuery(const std::string& path) {
    return Fd(m_target.Holds(paths::WithoutTrailingSeparator(path))
                  ? openat(m_target.Root(), ".", O_RDONLY | O_CLOEXEC)
                  : open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

std::optional<std::string> LinuxFileSystem::FolderBehindLink(const std::string& path) {
    struct stat st;
    if (lstat(paths::WithoutTrailingSeparator(path).c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (!resolved || stat(resolved.get(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
    return std::string(resolved.get());
}

bool LinuxFileSystem::Flush(const std::string& path) {
    m_lastFailure.reset();
    const bool ours = m_flushFd && m_target.Holds(paths::WithoutTrailingSeparator(path));
    const Fd own = ours ? Fd() : OpenForQuery(path);
    const int fd = ours ? m_flushFd.Get() : own.Get();
    if (fd >= 0 && syncfs(fd) == 0) return true;
    m_lastFailure = CopyFailure{path, std::strerror(errno)};
    return false;
}

std::optional<uint64_t> LinuxFileSystem::FreeSpace(const std::string& path) {
    const Fd fd = OpenForQuery(path);
    return fd ? copy::RoomOn(fd.Get()) : std::nullopt;
}

bool LinuxFileSystem::SetLastWriteTime(const std::string& path, FileTime mtime) {
    // Both times: exfat-fuse and fusefat take a time whose access time is
    // left out (UTIME_OMIT) for "now".
    struct timespec times[2];
    times[1].tv_sec = static_cast<time_t>(mtime.seconds);
    times[1].tv_nsec = mtime.nanoseconds;
    times[0] = times[1];
    return utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

DiskTraits LinuxFileSystem::ProbeDisk(const std::string& folder) {
    Place place;
    struct stat st;
    if (!OpenFolder(folder, place) || fstat(place.dir, &st) != 0) return {};
    Own(place.owned, place.dir);
    m_probed = ProbedDisk{st.st_dev, ProbeDiskIn(place.dir)};
    return m_probed->traits;
}

std::string LinuxFileSystem::CaseKey(std::string_view name) const { return CaseKeyOf(name); }

bool LinuxFileSystem::Rename(const std::string& from, const std::string& to) {
    Place source;
    if (!Locate(from, source)) return false;
    Own(source.owned, source.dir);
    Place dest;
    return Locate(to, dest) &&
           renameat(source.dir, source.name.c_str(), dest.dir, dest.name.c_str()) == 0;
}

const DiskTraits& LinuxFileSystem::TargetTraits() const {
    static const DiskTraits kUnknown;
    return m_target && m_probed && m_probed->device == m_target.RootStat().st_dev ? m_probed->traits
                                                                                  : kUnknown;
}

std::unique_ptr<IFileSystem> CreateLinuxFileSystem() { return std::make_unique<LinuxFileSystem>(); }

}  // namespace pv::linux_platform
