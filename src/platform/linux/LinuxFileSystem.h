#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/IFileSystem.h"
#include "platform/linux/CopyWriters.h"
#include "platform/linux/FileCopier.h"
#include "platform/linux/FolderAnchor.h"
#include "platform/linux/HardLinks.h"
#include "platform/linux/ListingCache.h"
#include "platform/linux/WorkFolder.h"

namespace pv::linux_platform {

// How files are written unseen before they get their names.
enum class TemporaryKind {
    Unnamed,  // where the disk has unnamed files; named and locked elsewhere
    Named,    // always named and locked, as on a FAT-family disk
};

// The copy layer on Linux: the run's folders opened once, everything below
// them reached with openat one name at a time without following links,
// copy_file_range or sendfile for the data, unnamed temporaries linked in.
// One run at a time uses it.
class LinuxFileSystem final : public IFileSystem {
  public:
    explicit LinuxFileSystem(TemporaryKind temporaries = TemporaryKind::Unnamed)
        : m_forceNamed(temporaries == TemporaryKind::Named) {}

    std::optional<FileEntry> Lookup(const std::string& path) override;
    bool List(const std::string& folder, std::vector<FileEntry>& out) override;
    bool MeasureTree(const std::string& folder, const std::optional<FileEntry>& skip,
                     TreeSize& size) override;
    bool CreateDirectory(const std::string& path) override;
    FolderMade CreateFolder(const std::string& path) override;
    bool RemoveDirectory(const std::string& path) override;
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing) override;
    bool CopyInto(const std::string& source, const std::string& destFolder,
                  const KeepGoing& keepGoing, CopyStats& stats) override;
    bool CopyOver(const std::string& source, const std::string& destFolder,
                  const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                  CopyStats& stats) override;
    bool StartCopy(const std::string& source, const std::string& destFolder,
                   const KeepGoing& keepGoing, CopyStats& stats) override;
    bool StartCopyOver(const std::string& source, const std::string& destFolder,
                       const std::optional<FileEntry>& replaced, const KeepGoing& keepGoing,
                       CopyStats& stats) override;
    bool FinishCopies(CopyStats& stats) override;
    std::optional<std::string> LinkTarget(const std::string& path) override;
    bool KeepFolderAttributes(const std::string& source, const std::string& dest) override;
    TargetStatus OpenTarget(const std::string& target, const std::string& driveRoot) override;
    void OpenSource(const std::string& folder) override;
    void CloseFolders() override;
    bool TargetStillThere() override;
    std::optional<CopyFailure> LastFailure() const override { return m_lastFailure; }
    std::optional<std::string> FolderBehindLink(const std::string& path) override;
    bool Flush(const std::string& path) override;
    std::optional<uint64_t> FreeSpace(const std::string& path) override;
    bool SetLastWriteTime(const std::string& path, FileTime mtime) override;
    DiskTraits ProbeDisk(const std::string& folder) override;
    void KeepTimesWithin(const TimeRange& range) override { m_targetTimes = range; }
    void SetRestoredModes(RestoredModes modes) override { m_restoredModes = modes; }
    std::string CaseKey(std::string_view name) const override;
    bool Rename(const std::string& from, const std::string& to) override;

  private:
    // Where a path is: the open folder that holds it and its name there.
    struct Place {
        copy::Fd owned;  // set when the folder was opened for this call only
        int dir = -1;
        std::string name;
        FolderAnchor* anchor = nullptr;
    };

    // Whose open folders a call walks: the run's own, or the listings'
    // (which may run on other threads beside the run's, one at a time).
    enum class Walker { Run, Listing };

    FolderAnchor* AnchorOf(const std::string& path, Walker walker = Walker::Run);
    bool Locate(const std::string& path, Place& place, bool createParents = false);
    bool OpenFolder(const std::string& path, Place& place, bool create = false,
                    Walker walker = Walker::Run);
    bool InTarget(const Place& place) const {
        return place.anchor == &m_target || place.anchor == &m_listedTarget;
    }
    // The traits probed on the destination's disk; the defaults when none were.
    const DiskTraits& TargetTraits() const;
    // Closes the run's folders and its work folders.
    void CloseAnchors();
    // A descriptor of the folder at path, through the opened destination
    // folder when path is that folder or lies in it.
    copy::Fd OpenForQuery(const std::string& path);
    // A copy's places and options, made ready on the run's thread.
    struct Prepared {
        Place src;
        Place dst;
        WorkFolder ownWork;  // for a copy outside the run's folders
        copy::CopyOptions options;
    };
    // A folder's descriptor of its own, shared by the files copied from or
    // into it at once.
    struct SharedFolder {
        std::string path;
        std::shared_ptr<copy::Fd> fd;
    };

    bool Prepare(const std::string& source, const std::string& destFolder, Prepared& copy);
    // StartCopy, replacing only the file replaced when it is given.
    bool Start(const std::string& source, const std::string& destFolder,
               const std::optional<FileEntry>* replaced, const KeepGoing& keepGoing,
               CopyStats& stats);
    // The destination's work folder, made the first time a copy asks for it
    // (the writers ask at once); -1 when it cannot be made.
    int TargetWorkFolder();
    std::shared_ptr<copy::Fd> Shared(SharedFolder& folder, const std::string& path, Place& place);
    // Completes the entries a copy passed over (passedFrom on) to full paths.
    void NameRefused(CopyStats& stats, std::size_t passedFrom, const std::string& folder,
                     bool inTarget);
    bool Copy(const std::string& source, const std::string& destFolder,
              const std::optional<FileEntry>* replaced, const KeepGoing& keepGoing,
              CopyStats& stats);

    bool m_forceNamed;
    FolderAnchor m_target;
    // The destination opened for reading when the run opened it: syncfs
    // through it reports every write-back error since then, also one that
    // another program's flush has already been told of.
    copy::Fd m_flushFd;
    FolderAnchor m_source;
    // The same folders for the listings, used under m_listingLock.
    FolderAnchor m_listedTarget;
    FolderAnchor m_listedSource;
    // The room each disk had when its folder was opened (see CopyOptions).
    std::optional<uint64_t> m_targetRoom;
    std::optional<uint64_t> m_sourceRoom;
    // What the run learnt of a disk (the probe folder may be made before
    // the destination is opened, on a key drive), and the times the
    // destination's disk holds.
    struct ProbedDisk {
        dev_t device;
        DiskTraits traits;
    };
    std::optional<ProbedDisk> m_probed;
    TimeRange m_targetTimes;
    RestoredModes m_restoredModes = RestoredModes::AsOnTheBackup;
    std::optional<uint64_t> m_largestInTarget;
    // Where files are written before they get their names on a disk
    // without unnamed files, at the root of each of the run's folders.
    std::mutex m_targetWorkLock;
    WorkFolder m_targetWork;
    WorkFolder m_sourceWork;
    std::optional<CopyFailure> m_lastFailure;
    std::mutex m_listingLock;     // listings run on several threads at once
    ListingCache m_listings;      // of the counting pass, for the walk after it
    CopyWriters m_writers;        // the files StartCopy began
    copy::HardLinks m_hardLinks;  // of the job item being copied
    SharedFolder m_startedFrom;
    SharedFolder m_startedInto;
};

}  // namespace pv::linux_platform
