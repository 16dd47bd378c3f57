/*
 * Gathers the entries a run passed over and puts the reasons into words for its last message. Add
 * is the one way into the list, and AddUnlisted goes through it after sorting an errno into a
 * refusal. Text walks the list in the order of arrival and has RefusalText word each reason. The
 * disk type is read only when the text is made, so it must be set before Text, not before Add.
 */
#include "core/engine/RefusedEntries.h"

#include <cerrno>
#include <cstring>

#include "core/texts/HumanSize.h"
#include "platform/Paths.h"

namespace pv {
namespace {

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string DiskOf(CopyDirection direction, const std::string& backupDiskType) {
    // The type belongs to the backup disk, so a restore's wording leaves it out.
    if (direction == CopyDirection::ToSource) return "the disk it is restored to";
    return backupDiskType.empty() ? "the backup disk" : "the backup disk (" + backupDiskType + ")";
}

}  // namespace

void RefusedEntries::Add(RefusedEntry entry, CopyDirection direction) {
    m_entries.push_back(PassedOverEntry{std::move(entry), direction});
}

void RefusedEntries::AddUnlisted(const std::string& path, int error, CopyDirection direction) {
    // With these errors the path no longer leads to a folder; others, such as EACCES, count as
    // Unreadable.
    const bool gone = error == ENOENT || error == ENOTDIR || error == ELOOP;
    Add(RefusedEntry{path, gone ? Refusal::Vanished : Refusal::Unreadable, std::strerror(error)},
        direction);
}

std::string RefusalText(const PassedOverEntry& passed, const std::string& backupDiskType) {
    const RefusedEntry& entry = passed.entry;
    const std::string disk = DiskOf(passed.direction, backupDiskType);
    switch (entry.refusal) {
        case Refusal::Name:
            return disk + " cannot hold the name " +
                   Quoted(paths::LastName(paths::WithoutTrailingSeparator(entry.path)));
        case Refusal::Link:
            return disk + " cannot hold links";
        case Refusal::TooLarge:
            // A largest of 0 gives no limit to name, so the size is left out.
            if (entry.largest > 0)
                return "it is larger than the " + HumanSize(entry.largest) + " that " + disk +
                       " holds in one file";
            return "it is larger than " + disk + " holds in one file";
        case Refusal::NoRoom:
            return "it is larger than the room left on " + disk;
        case Refusal::Unreadable:
            return "it cannot be read: " + entry.reason;
        case Refusal::Vanished:
            return "it went away while the run worked";
        // Here reason holds the other entry's name, not an error text.
        case Refusal::CaseTwin:
            return disk + " takes its name for " + Quoted(entry.reason) +
                   ", which is backed up in its place";
    }
    return entry.reason;
}

std::string RefusedEntries::Text() const {
    const std::size_t count = m_entries.size();
    std::string text =
        (count == 1 ? std::string("1 entry was") : std::to_string(count) + " entries were") +
        " passed over; everything else was copied:";
    // With 12 entries, ten are named and the last line says "... and 2 more".
    for (std::size_t i = 0; i < count && i < kNamedInMessage; ++i)
        text += "\n" + m_entries[i].entry.path + ": " + RefusalText(m_entries[i], m_backupDiskType);
    if (count > kNamedInMessage)
        text += "\n... and " + std::to_string(count - kNamedInMessage) + " more";
    return text;
}

}  // namespace pv
