#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/IFileSystem.h"

namespace pv {

// Which way the copy that passed over an entry went.
enum class CopyDirection { ToBackup, ToSource };

// An entry a run passed over because of the entry itself, and which way it
// was being copied.
struct PassedOverEntry {
    RefusedEntry entry;
    CopyDirection direction = CopyDirection::ToBackup;
};

// The entries of a run that could not be copied. A run that passed over any
// ends with one message naming how many and the first few, in place of
// "Copy complete!", and counts as incomplete.
class RefusedEntries {
  public:
    static constexpr std::size_t kNamedInMessage = 10;

    // The backup disk's type, named with it in the reasons ("exFAT").
    void SetBackupDiskType(std::string typeName) { m_backupDiskType = std::move(typeName); }

    void Add(RefusedEntry entry, CopyDirection direction);
    // The entry of a folder that could not be listed: errno says why.
    void AddUnlisted(const std::string& path, int error, CopyDirection direction);

    [[nodiscard]] bool Empty() const { return m_entries.empty(); }
    [[nodiscard]] const std::vector<PassedOverEntry>& All() const { return m_entries; }

    // The run's last message.
    [[nodiscard]] std::string Text() const;

  private:
    std::vector<PassedOverEntry> m_entries;
    std::string m_backupDiskType;
};

inline constexpr const char* kRefusedCaption = "Entries Passed Over";

// Why one entry was passed over, in the words of the disk that refused it:
// "the backup disk (exFAT) cannot hold the name "a:b.txt"".
[[nodiscard]] std::string RefusalText(const PassedOverEntry& passed,
                                      const std::string& backupDiskType = "");

}  // namespace pv
