/*
 * Matches the names of a source listing to those of a backup listing, by exact spelling and, where
 * a key function is given, by key as well. The constructor fills the lookup tables and picks the
 * held name of each group of twins; the queries only read them afterwards. The tables point into
 * both vectors, so these must outlive the object unchanged.
 */
#include "core/engine/NameMatching.h"

#include <algorithm>

namespace pv {

NameMatching::NameMatching(const std::vector<FileEntry>& source,
                           const std::vector<FileEntry>& backup, KeyOf keyOf)
    : m_keyOf(std::move(keyOf)) {
    for (const FileEntry& entry : backup) {
        m_backupByName.emplace(entry.name, &entry);
        // emplace keeps the first entry when several backup names share a key.
        if (m_keyOf) m_backupByKey.emplace(KeyOfName(entry.name), &entry);
    }
    for (const FileEntry& entry : source) {
        m_sourceNames.insert(entry.name);
        if (!m_keyOf) continue;
        Group& group = m_sourceByKey[KeyOfName(entry.name)];
        group.members.push_back(&entry);
        group.folders = group.folders && entry.kind == EntryKind::Folder;
    }
    for (auto& [key, group] : m_sourceByKey) {
        if (group.members.size() < 2) continue;
        std::sort(group.members.begin(), group.members.end(),
                  [](const FileEntry* a, const FileEntry* b) { return a->name < b->name; });
        // With a key that folds case, A.txt and a.txt sort with A.txt first, so it is held unless
        // the backup has only a.txt. If the backup has several of the spellings, the last in byte
        // order wins.
        group.held = group.members.front();
        for (const FileEntry* member : group.members)
            if (m_backupByName.count(member->name)) group.held = member;
    }
}

std::string NameMatching::KeyOfName(std::string_view name) const {
    return m_keyOf ? m_keyOf(name) : std::string(name);
}

// A key with a single source name gives nullptr, so callers see only real twins.
const NameMatching::Group* NameMatching::GroupOf(const std::string& name) const {
    if (!m_keyOf) return nullptr;
    const auto found = m_sourceByKey.find(KeyOfName(name));
    return found == m_sourceByKey.end() || found->second.members.size() < 2 ? nullptr
                                                                            : &found->second;
}

const FileEntry* NameMatching::BackupOf(const std::string& name) const {
    if (const auto exact = m_backupByName.find(name); exact != m_backupByName.end())
        return exact->second;
    if (!m_keyOf) return nullptr;
    const auto folded = m_backupByKey.find(KeyOfName(name));
    return folded == m_backupByKey.end() ? nullptr : folded->second;
}

NameMatching::Twin NameMatching::TwinOf(const std::string& name) const {
    const Group* group = GroupOf(name);
    if (!group) return Twin::None;
    return group->held->name == name ? Twin::Held : Twin::Other;
}

// The result may refer to the argument itself, so it must not be kept beyond a temporary passed
// in.
const std::string& NameMatching::HeldTwinOf(const std::string& name) const {
    const Group* group = GroupOf(name);
    return group ? group->held->name : name;
}

bool NameMatching::FolderTwins(const std::string& name) const {
    const Group* group = GroupOf(name);
    return group && group->folders;
}

std::vector<std::string> NameMatching::TwinsOf(const std::string& name) const {
    std::vector<std::string> names;
    const Group* group = GroupOf(name);
    if (!group) return names;
    names.push_back(group->held->name);
    for (const FileEntry* member : group->members)
        if (member != group->held) names.push_back(member->name);
    return names;
}

// Unlike GroupOf, a key held by just one source name is enough here.
bool NameMatching::OnSource(const std::string& backupName) const {
    if (m_sourceNames.count(backupName)) return true;
    return m_keyOf && m_sourceByKey.count(KeyOfName(backupName)) > 0;
}

}  // namespace pv
