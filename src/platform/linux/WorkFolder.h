#pragma once

#include <string>

#include "platform/linux/FileCopier.h"

namespace pv::linux_platform {

// Where a run writes files before they get their names on a disk without
// unnamed files (FAT, exFAT, NTFS through FUSE): a folder of its own that
// the run makes at the root of the folder it writes into, on the same disk,
// and renames each complete file out of. Nothing a run writes there ever
// has a name in the user's folders before it is complete, and a leftover is
// never looked for among them: a user's file of any name is never taken for
// one. The folder is marked as the program's by a file in it that names the
// folder, held locked while the run lasts, and removed at the run's end; one
// that a killed run left is known by its mark and its free lock, and the
// next run removes it with the temporaries in it, and nothing else.
class WorkFolder {
  public:
    WorkFolder() = default;
    // Makes one in the open folder root; empty when it cannot be made.
    [[nodiscard]] static WorkFolder MakeIn(int root);

    WorkFolder(WorkFolder&&) noexcept = default;
    WorkFolder& operator=(WorkFolder&& other) noexcept;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() { Remove(); }

    explicit operator bool() const { return static_cast<bool>(m_folder); }
    [[nodiscard]] int Folder() const { return m_folder.Get(); }
    [[nodiscard]] const std::string& Name() const { return m_name; }

    // Removes the temporaries left in it, its mark and the folder.
    void Remove();

    // Removes the work folders in root that runs which are gone left, with
    // the temporaries in them.
    static void RemoveLeftoversIn(int root);

    // The name of a work folder: ".pressvault-work-" and 16 hexadecimal
    // digits.
    [[nodiscard]] static bool IsWorkFolderName(const std::string& name);

  private:
    copy::Fd m_root;  // where it was made
    std::string m_name;
    copy::Fd m_folder;
    copy::Fd m_mark;  // held locked while the run lasts
};

}  // namespace pv::linux_platform
