// Filling the tree: the computer item, the drives below it and, level by
// level, the sub-folders of whatever is opened.
#include <fnmatch.h>

#include <algorithm>

#include "core/texts/Utf16.h"
#include "gui/treectrl/FileTreeItem.h"
#include "gui/treectrl/SystemImageList.h"
#include "gui/treectrl/TreeFileCtrl.h"
#include "gui/treectrl/TreeFileUtil.h"
#include "platform/Paths.h"

namespace pv {

namespace {

// Drives of these types get their expand button unprobed; whether a medium is present is asked
// only when the item is opened.
bool IsRemovableType(DriveType type) {
    return type == DriveType::Removable || type == DriveType::CdRom;
}

}  // namespace

void CTreeFileCtrl::Initialize() {
    CSystemImageList::Instance();
    Refresh();
}

void CTreeFileCtrl::Refresh() { Rebuild(); }

void CTreeFileCtrl::ResetTree() {
    clear();
    // clear() deletes the computer item too, so the pointer must not outlive it.
    m_hComputerItem = nullptr;
}

void CTreeFileCtrl::Rebuild() {
    WaitCursor wait;
    RedrawOff redrawOff(this);
    QTreeWidgetItem* selected = currentItem();
    // The selection is kept as a path because ResetTree deletes its item; from then on the old
    // pointer is only tested for null, never followed.
    const QString rememberedPath = ItemToPath(selected);
    const bool rememberedExpanded = IsItemExpanded(selected);

    // A report still queued from a stopped watcher does no harm: its serial is not used again,
    // MonitorIndex finds no record for it and OnChange returns at once.
    KillNotificationThreads();
    ResetTree();

    // The record's path stays empty. With testChildren false the item gets its expand button
    // unprobed, and the drives are read only when it is opened.
    auto computer = std::make_unique<CFileItemInfo>();
    computer->name = QStringLiteral("Computer");
    const int image = GetPidlIconIndex(QFileIconProvider::Computer);
    const int openImage = GetPidlOpenIconIndex(QFileIconProvider::Computer);
    m_hComputerItem =
        InsertFileItem(invisibleRootItem(), std::move(computer), false, image, openImage, false);

    if (selected) SetSelectedPath(rememberedPath, rememberedExpanded);
}

// The item may be deleted on return, so a caller must not use it afterwards without looking it up
// again.
void CTreeFileCtrl::HandleItemExpanding(QTreeWidgetItem* item) { FillOrDrop(item); }

bool CTreeFileCtrl::FillOrDrop(QTreeWidgetItem* item) {
    const CFileItemInfo* info = ItemInfo(item);
    if (!info) return true;
    const QString path = info->path;
    // Without a medium the drive item stays in the tree, closed and without its button, and counts
    // as handled.
    if (!CheckMediaPresent(path)) {
        WaitCursor wait;
        collapseItem(item);
        SetHasChildren(item, 0);
        return true;
    }
    if (IsFolderItem(item)) {
        // A folder that already has children is left as it is, so opening it again costs no
        // listing.
        if (item->childCount() == 0) FillFolder(path, item, true);
        // One watcher per drive: a drive whose items were dropped and listed
        // again keeps the watcher it already has.
        if (m_bMonitorChanges && IsDrive(path) && !MonitorOf(item)) CreateMonitoringThread(path);
        return true;
    }
    if (item == m_hComputerItem) {
        WaitCursor wait;
        AddDrives(item, false);
        return true;
    }
    // The folder was removed outside the program.
    DeleteFolderItem(item);
    return false;
}

void CTreeFileCtrl::DeleteFolderItem(QTreeWidgetItem* item) {
    if (!item) return;
    QTreeWidgetItem* parent = item->parent();
    // The watches go first, since their paths are worked out from the items. Deleting an item also
    // takes it out of its parent, so the count below is already the new one.
    UnwatchBelow(item, true);
    delete item;
    if (parent && parent->childCount() == 0) SetHasChildren(parent, 0);
}

// Adds to whatever parent already holds; calling it for an item that has its drives would list
// them twice.
void CTreeFileCtrl::AddDrives(QTreeWidgetItem* parent, bool redrawOff) {
    WaitCursor wait;
    RedrawOff guard(this, redrawOff);
    // This is a copy on purpose: the calls in the loop can reach ReloadDrives through DriveOfRoot,
    // which replaces m_drives while the loop is running.
    DriveList drives = ReloadDrives();
    std::stable_sort(drives.begin(), drives.end(),
                     [](const DriveInfo& a, const DriveInfo& b) { return a.index < b.index; });
    for (const DriveInfo& drive : drives) {
        // The range is tested first because the index subscripts driveFilter below. The last slot
        // is never listed.
        if (drive.index < 0 || drive.index >= kDriveSlots - 1) continue;
        const QString root = ToQString(drive.root);
        if (!ShouldShowDrive(root) || driveFilter[drive.index] != 1) continue;
        auto record = std::make_unique<CFileItemInfo>();
        record->path = record->name = root;
        record->pathIsUtf8 = utf16::UnitCount(drive.root).has_value();
        InsertFileItem(parent, std::move(record), false, GetIconIndex(root), GetOpenIconIndex(root),
                       true);
    }
}

// Replaces everything below parent with a new listing, so pointers to items below it are invalid
// afterwards.
void CTreeFileCtrl::FillFolder(const QString& path, QTreeWidgetItem* parent, bool redrawOff) {
    if (!parent) return;
    WaitCursor wait;
    RedrawOff guard(this, redrawOff);
    // Must come before the items are deleted, as it reads their paths. The watch of parent itself
    // is kept.
    UnwatchBelow(parent);
    qDeleteAll(parent->takeChildren());
    // ListsAsFolder compares against m_drives without reloading it, so a drive mounted since the
    // last fill would otherwise be listed as a plain folder.
    ReloadDrives();

    const std::string folder = path.toStdString();
    // Watch before listing, so that nothing created meanwhile goes unseen.
    if (CMonitorThreadInfo* monitor = MonitorOf(parent)) monitor->thread->Watch(folder);

    std::vector<std::unique_ptr<CFileItemInfo>> records;
    Folders().ListFolder(folder, [&](const FolderEntry& entry) {
        if (!ListsAsFolder(entry, folder)) return true;
        std::string full = paths::Join(folder, entry.name);
        auto record = std::make_unique<CFileItemInfo>();
        record->path = ToQString(full);
        record->name = ToQString(entry.name);
        record->pathIsUtf8 = utf16::UnitCount(full).has_value();
        records.push_back(std::move(record));
        return true;
    });
    // Inserting in order leaves the sort below nothing to move.
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return CompareItems(*a, *b) < 0; });
    const bool none = records.empty();
    for (auto& record : records) {
        // The path is copied because the same call moves the record away, and the order in which
        // arguments are evaluated is not fixed.
        const QString full = record->path;
        InsertFileItem(parent, std::move(record), false, GetIconIndex(full), GetOpenIconIndex(full),
                       true);
    }
    SortChildren(parent);
    // A refill that lists folders brings back a button an earlier fill took.
    SetHasChildren(parent, none ? 0 : 1);
    // Set even when no folder was found: OnChange then refills an opened drive instead of only
    // updating its button.
    if (CFileTreeItem* filled = CFileTreeItem::From(parent)) filled->filled = true;
}

void CTreeFileCtrl::SortChildren(QTreeWidgetItem* parent) {
    auto less = [this](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const CFileItemInfo* ia = ItemInfo(a);
        const CFileItemInfo* ib = ItemInfo(b);
        // Items without a record go last and are equal among themselves, which keeps the order
        // consistent for the sort.
        if (!ia || !ib) return ia && !ib;
        return CompareItems(*ia, *ib) < 0;
    };
    // Taking children out makes the view forget which of them were expanded, so this is done only
    // when a neighbouring pair is out of order. Equal names count as in order.
    bool sorted = true;
    for (int i = 1, n = parent->childCount(); i < n && sorted; ++i)
        sorted = !less(parent->child(i), parent->child(i - 1));
    if (sorted) return;
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    std::stable_sort(children.begin(), children.end(), less);
    parent->addChildren(children);
}

int CTreeFileCtrl::CompareItems(const CFileItemInfo& a, const CFileItemInfo& b) {
    // Compares character by character, not by number: "a10" comes before "a9". "Docs" and "docs"
    // compare equal, and the stable sorts leave them in the order they were listed.
    return a.name.compare(b.name, Qt::CaseInsensitive);
}

QTreeWidgetItem* CTreeFileCtrl::InsertFileItem(QTreeWidgetItem* parent,
                                               std::unique_ptr<CFileItemInfo> info, bool overlay,
                                               int image, int openImage, bool testChildren) {
    // Without a record nothing is inserted, and the caller gets nullptr.
    if (!info) return nullptr;
    auto* item = new CFileTreeItem(std::move(info));
    const CFileItemInfo& record = *item->info;
    item->setText(0, IsDrive(record.path) && m_bDriveDisplayNames ? GetDriveDisplayName(record.path)
                                                                  : GetDisplayText(record));
    if (!record.path.isEmpty()) item->setToolTip(0, record.path);
    item->image = image;
    item->openImage = openImage;
    item->overlay = overlay;
    item->setIcon(0, CSystemImageList::Instance().Pair(image, openImage));
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    // Runs before PathHasChildren lists the folder. It takes parent because the new item is not
    // attached yet and could not lead to its drive.
    WatchBeforeListing(parent, record);
    SetHasChildren(item, testChildren ? PathHasChildren(record.path) : 1);
    // The box is set directly, not through SetItemCheck, so that inserting items does not use up
    // the one-shot members.
    if (m_bHasCheckBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
    }
    (parent ? parent : invisibleRootItem())->addChild(item);
    return item;
}

QString CTreeFileCtrl::GetDisplayText(const CFileItemInfo& info) const { return info.name; }

QString CTreeFileCtrl::GetDriveDisplayName(const QString& root) const {
    const auto drive = DriveOfRoot(root);
    if (!drive || drive->label.empty()) return root;
    // A label "Data" at root "/mnt/data/" gives "Data (/mnt/data/)". Both values go into one arg
    // call, so a "%2" inside a label is not replaced.
    return QStringLiteral("%1 (%2)").arg(ToQString(drive->label), root);
}

// --- filters ------------------------------------------------------------------

bool CTreeFileCtrl::ShouldShowFolder(const FolderEntry& entry) const {
    // One shared bit is enough to hide a folder: attributes 0x12 against the mask 0x1106 leave
    // 0x02, so it is not shown.
    return entry.kind == FolderEntryKind::Folder && entry.name != "." && entry.name != ".." &&
           !(entry.attributes & m_dwFolderHideAttributes);
}

bool CTreeFileCtrl::ShouldShowFile(const FolderEntry& entry) const {
    // Files only count towards a folder's expand button; they never become items.
    return m_bCountFiles && entry.kind != FolderEntryKind::Folder &&
           !(entry.attributes & m_dwFileHideAttributes);
}

bool CTreeFileCtrl::ShouldShowDrive(const QString&) const { return true; }

bool CTreeFileCtrl::MatchesFileMask(std::string_view name) const {
    // "*.*" matches every name, with or without a dot.
    if (m_strFileMask == QLatin1String("*.*") || m_strFileMask == QLatin1String("*")) return true;
    // fnmatch returns 0 for a match and, without flags, respects case: "*.txt" takes "a.txt" but
    // not "a.TXT".
    return fnmatch(m_strFileMask.toStdString().c_str(), std::string(name).c_str(), 0) == 0;
}

// A folder holding only files can show a button until it is first opened; FillFolder then finds no
// sub-folder and takes the button away.
bool CTreeFileCtrl::PathHasChildren(const QString& path) const {
    if (IsRemovableDrive(path)) return true;  // the medium is not touched
    if (m_drives.empty()) ReloadDrives();
    const std::string folder = path.toStdString();
    bool found = false;
    Folders().ListFolder(folder, [&](const FolderEntry& entry) {
        found =
            ListsAsFolder(entry, folder) || (ShouldShowFile(entry) && MatchesFileMask(entry.name));
        // Returning false ends the listing at the first hit, so a large folder is not read to its
        // end.
        return !found;
    });
    return found;
}

// --- drives ---------------------------------------------------------------------

const DriveList& CTreeFileCtrl::ReloadDrives() const {
    // Replaces the whole list, so references to its entries do not survive the call. Without a
    // drive source the list is empty.
    m_drives = m_pDriveSource ? m_pDriveSource->Drives() : DriveList();
    return m_drives;
}

std::optional<DriveInfo> CTreeFileCtrl::DriveOfRoot(const QString& root) const {
    // Ordinary folder paths leave here, so they never cause a reload.
    if (!IsDrive(root)) return std::nullopt;
    const std::string wanted = root.toStdString();
    auto find = [&]() -> std::optional<DriveInfo> {
        for (const DriveInfo& d : m_drives)
            if (d.root == wanted) return d;
        return std::nullopt;
    };
    if (auto drive = find()) return drive;
    ReloadDrives();  // a drive that arrived since the last fill
    return find();
}

bool CTreeFileCtrl::IsOtherDriveRoot(const std::string& folder) const {
    // Drive roots are compared with their separator: "/mnt/usb" is looked up as "/mnt/usb/". The
    // list is used as it stands, so callers load it beforehand.
    const std::string root = paths::WithTrailingSeparator(folder);
    return std::any_of(m_drives.begin(), m_drives.end(),
                       [&](const DriveInfo& d) { return d.root == root; });
}

bool CTreeFileCtrl::IsOtherFilesystem(const FolderEntry& entry, const std::string& path) const {
    // A mount that is no drive of its own (a second mount or a bind mount of
    // a drive, a pseudo filesystem) must not show another disk's folders as
    // folders of this drive.
    return entry.mountPoint || IsOtherDriveRoot(path);
}

// FillFolder and PathHasChildren share this rule, so the button and the listing agree on what a
// sub-folder is.
bool CTreeFileCtrl::ListsAsFolder(const FolderEntry& entry, const std::string& folder) const {
    if (!ShouldShowFolder(entry)) return false;
    // fsck's folder at the root of a drive holds pieces of damaged files and
    // opens to the system alone: nothing to back up, nor to back up into.
    if (entry.name == "lost+found" && paths::HasRootForm(folder)) return false;
    return !IsOtherFilesystem(entry, paths::Join(folder, entry.name));
}

bool CTreeFileCtrl::IsRemovableDrive(const QString& path) const {
    const auto drive = DriveOfRoot(path);
    return drive && IsRemovableType(drive->type);
}

bool CTreeFileCtrl::GetVolumeSerial(const QString& root, uint32_t& serial) const {
    const auto drive = DriveOfRoot(root);
    // On failure serial is left untouched, so only the return value tells whether it holds
    // anything.
    if (!drive || !m_pDriveSource) return false;
    const auto value = m_pDriveSource->VolumeSerial(drive->index);
    if (!value) return false;
    serial = *value;
    return true;
}

bool CTreeFileCtrl::CheckMediaPresent(const QString& path) {
    const auto drive = DriveOfRoot(path);
    // Everything but a known removable drive counts as present, folders on such a drive included.
    if (!drive || !IsRemovableType(drive->type)) return true;
    uint32_t serial = 0;
    const bool present = GetVolumeSerial(path, serial);
    // A drive whose index is outside the array is still tested; its serial is just not remembered.
    if (drive->index >= 0 && drive->index < static_cast<int>(m_lastVolumeSerial.size()))
        m_lastVolumeSerial[drive->index] = present ? serial : 0xFFFFFFFFu;
    return present;
}

// --- icons ----------------------------------------------------------------------

int CTreeFileCtrl::GetPidlIconIndex(QFileIconProvider::IconType location) const {
    return CSystemImageList::Instance().IndexOf(location);
}

int CTreeFileCtrl::GetPidlOpenIconIndex(QFileIconProvider::IconType location) const {
    const int index = CSystemImageList::Instance().IndexOf(location);
    // Only the plain folder has a separate open picture; other locations use the same one for both
    // states.
    return index == CSystemImageList::kFolder ? CSystemImageList::kFolderOpen : index;
}

int CTreeFileCtrl::GetIconIndex(const QString& path) const {
    // Drives are settled first: their icon follows from the type alone, so the attributes of the
    // root are not read.
    if (const auto drive = DriveOfRoot(path))
        return CSystemImageList::Instance().DriveIndex(drive->type);
    const auto attributes = Folders().ReadAttributes(path.toStdString());
    // A path whose attributes cannot be read gets index 0 and is inserted all the same.
    if (!attributes) return 0;
    return (*attributes & kAttributeDirectory) ? CSystemImageList::kFolder
                                               : CSystemImageList::kFile;
}

int CTreeFileCtrl::GetOpenIconIndex(const QString& path) const {
    // Works the index out anew, so inserting a folder reads its attributes twice, once for each
    // icon.
    const int index = GetIconIndex(path);
    return index == CSystemImageList::kFolder ? CSystemImageList::kFolderOpen : index;
}

}  // namespace pv
