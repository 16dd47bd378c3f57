// Keeping the tree in step with the disk: one watcher per listed drive, which
// watches every folder the tree shows on that drive and nothing else; its
// reports refill the drive's first level on the tree's own thread.
#include "gui/treectrl/FileTreeItem.h"
#include "gui/treectrl/TreeFileCtrl.h"
#include "gui/treectrl/TreeFileTrace.h"
#include "gui/treectrl/TreeFileUtil.h"
#include "platform/Paths.h"

namespace pv {

void CTreeFileCtrl::CreateMonitoringThread(const QString& path) {
    auto record = std::make_unique<CMonitorThreadInfo>();
    record->path = paths::WithTrailingSeparator(path.toStdString());
    record->owner = this;
    record->serial = ++m_lastMonitorSerial;
    PV_TREE_TRACE("CTreeFileCtrl::CreateMonitoringThread, Creating monitoring thread for %s",
                  record->path.c_str());
    // Both settings are fixed while watchers run, so the watcher takes them
    // now instead of reading the tree from its own thread.
    const bool report = m_bMonitorChanges;
    const uint64_t serial = record->serial;
    record->thread = Folders().CreateWatcher(
        m_bCountFiles,
        [this, serial, report] {
            if (!report) return false;
            QMetaObject::invokeMethod(
                this, [this, serial] { OnChange(MonitorIndex(serial)); }, Qt::QueuedConnection);
            return true;
        },
        [this, serial] {
            QMetaObject::invokeMethod(
                this, [this, serial] { OnWatcherEnded(serial); }, Qt::QueuedConnection);
        });
    if (!record->thread) return;
    CMonitorThreadInfo* info = record.get();
    info->index.store(static_cast<int>(m_monitors.size()), std::memory_order_release);
    m_monitors.push_back(std::move(record));
    // A drive that cannot be watched simply is not, and keeps nothing open.
    if (!info->thread->Start(info->path)) ForgetMonitor(info->index.load());
}

void CTreeFileCtrl::KillNotificationThreads() {
    if (m_monitors.empty()) return;
    for (auto& record : m_monitors) record->thread->Stop();
    for (auto& record : m_monitors) record->thread->Wait();
    m_monitors.clear();
}

void CTreeFileCtrl::KillNotificationThread(const QString& path) {
    const QString wanted = ToQString(paths::WithTrailingSeparator(path.toStdString()));
    for (size_t i = 0; i < m_monitors.size(); ++i) {
        if (ToQString(m_monitors[i]->path).compare(wanted, Qt::CaseInsensitive) != 0) continue;
        PV_TREE_TRACE("CTreeFileCtrl::KillNotificationThread, Killing monitoring thread for %s",
                      m_monitors[i]->path.c_str());
        ForgetMonitor(static_cast<int>(i));
        return;
    }
}

int CTreeFileCtrl::MonitorIndex(uint64_t serial) const {
    for (size_t i = 0; i < m_monitors.size(); ++i)
        if (m_monitors[i]->serial == serial) return static_cast<int>(i);
    return -1;
}

void CTreeFileCtrl::ForgetMonitor(int index) {
    if (index < 0 || index >= static_cast<int>(m_monitors.size())) return;
    const auto at = m_monitors.begin() + index;
    (*at)->thread->Stop();
    (*at)->thread->Wait();
    m_monitors.erase(at);  // closes the watcher's descriptors
    // The records behind it moved up; their reports must name them anew.
    for (size_t j = static_cast<size_t>(index); j < m_monitors.size(); ++j)
        m_monitors[j]->index.store(static_cast<int>(j), std::memory_order_release);
}

void CTreeFileCtrl::OnWatcherEnded(uint64_t serial) {
    // A watcher the tree stopped is gone already.
    const int index = MonitorIndex(serial);
    if (index < 0) return;
    // One that ended by itself (its drive unmounted, say) holds descriptors
    // and a thread until its record goes; it goes at once.
    const QString root = ToQString(m_monitors[static_cast<size_t>(index)]->path);
    ForgetMonitor(index);
    QTreeWidgetItem* item = PathToItem(root);
    CFileTreeItem* drive = CFileTreeItem::From(item);
    if (!drive || ItemToPath(item) != root) return;
    drive->watchLost = true;
    // Mounted again before the end was seen, the drive is followed at once.
    FollowRemountedDrives();
}

void CTreeFileCtrl::FollowRemountedDrives() {
    if (!m_hComputerItem) return;
    std::vector<CFileTreeItem*> lost;
    for (int i = 0; i < m_hComputerItem->childCount(); ++i)
        if (CFileTreeItem* item = CFileTreeItem::From(m_hComputerItem->child(i));
            item && item->watchLost)
            lost.push_back(item);
    if (lost.empty()) return;
    ReloadDrives();
    for (CFileTreeItem* item : lost) {
        const QString root = item->info->path;
        // Not back yet while no drive of the machine has that root.
        if (!IsOtherDriveRoot(root.toStdString()) || !IsFolder(root)) continue;
        item->watchLost = false;
        if (m_bMonitorChanges && (item->filled || !IsRemovableDrive(root)))
            CreateMonitoringThread(root);
        if (item->filled)
            RefillDrive(root, item);
        else
            SetHasChildren(item, PathHasChildren(root));
    }
}

CMonitorThreadInfo* CTreeFileCtrl::MonitorOfRoot(const std::string& root) const {
    const std::string wanted = paths::WithTrailingSeparator(root);
    for (const auto& record : m_monitors)
        if (record->path == wanted && record->thread->Running()) return record.get();
    return nullptr;
}

void CTreeFileCtrl::WatchBeforeListing(QTreeWidgetItem* parent, const CFileItemInfo& record) {
    if (!m_bMonitorChanges) return;
    if (IsDrive(record.path)) {
        // A removable drive is watched only once opened, so that listing it
        // never reaches for its medium.
        if (IsRemovableDrive(record.path)) return;
        if (!MonitorOfRoot(record.path.toStdString())) CreateMonitoringThread(record.path);
    } else if (CMonitorThreadInfo* monitor = MonitorOf(parent)) {
        monitor->thread->Watch(record.path.toStdString());
    }
}

void CTreeFileCtrl::UnwatchBelow(QTreeWidgetItem* item, bool itself) {
    CMonitorThreadInfo* monitor = MonitorOf(item);
    if (!monitor) return;
    std::vector<QTreeWidgetItem*> pending;
    if (itself)
        pending.push_back(item);
    else
        for (int i = 0, n = item->childCount(); i < n; ++i) pending.push_back(item->child(i));
    while (!pending.empty()) {
        QTreeWidgetItem* at = pending.back();
        pending.pop_back();
        if (!IsDriveItem(at)) monitor->thread->Unwatch(ItemToPath(at).toStdString());
        for (int i = 0, n = at->childCount(); i < n; ++i) pending.push_back(at->child(i));
    }
}

void CTreeFileCtrl::WatchShownFolders(QTreeWidgetItem* item) {
    QTreeWidgetItem* drive = DriveItemOf(item);
    CMonitorThreadInfo* monitor = MonitorOf(drive);
    if (!monitor) return;
    std::vector<std::string> shown;
    std::vector<QTreeWidgetItem*> pending{drive};
    while (!pending.empty()) {
        QTreeWidgetItem* at = pending.back();
        pending.pop_back();
        for (int i = 0, n = at->childCount(); i < n; ++i) {
            QTreeWidgetItem* child = at->child(i);
            shown.push_back(ItemToPath(child).toStdString());
            pending.push_back(child);
        }
    }
    monitor->thread->WatchExactly(shown);
}

CMonitorThreadInfo* CTreeFileCtrl::MonitorOf(QTreeWidgetItem* item) const {
    QTreeWidgetItem* drive = DriveItemOf(item);
    return drive ? MonitorOfRoot(ItemToPath(drive).toStdString()) : nullptr;
}

QTreeWidgetItem* CTreeFileCtrl::DriveItemOf(QTreeWidgetItem* item) const {
    for (; item; item = item->parent())
        if (IsDriveItem(item)) return item;
    return nullptr;
}

int CTreeFileCtrl::OnChange(int index) {
    if (!m_bMonitorChanges) return 0;
    if (index < 0 || index >= static_cast<int>(m_monitors.size())) return 0;
    const QString root = ToQString(m_monitors[static_cast<size_t>(index)]->path);
    PV_TREE_TRACE("CTreeFileCtrl::OnChange, Refreshing %s due to change", qUtf8Printable(root));
    QTreeWidgetItem* item = PathToItem(root);
    if (item && CFileTreeItem::From(item) && !CFileTreeItem::From(item)->filled) {
        // A drive that was listed but never opened only shows, or no longer
        // shows, its expand button.
        SetHasChildren(item, PathHasChildren(root));
        return 0;
    }
    RefillDrive(root, item);
    return 0;
}

void CTreeFileCtrl::RefillDrive(const QString& root, QTreeWidgetItem* item) {
    RedrawOff redrawOff(this);
    QTreeWidgetItem* selected = currentItem();
    const QString rememberedPath = ItemToPath(selected);
    const bool rememberedExpanded = IsItemExpanded(selected);
    // Opening the way to the check marks and the selection again must not
    // open what the user closed.
    const QStringList closed = ClosedFolders(item);
    if (item) {
        if (m_bPreserveChecks) {
            const QStringList checked = CollectCheckedPaths(item->child(0));
            FillFolder(root, item, true);
            RestoreCheckedPaths(checked);
        } else {
            FillFolder(root, item, true);
        }
    }
    if (m_bReselectAfterChange && !rememberedPath.isEmpty())
        SetSelectedPath(rememberedPath, rememberedExpanded);
    for (const QString& path : closed)
        if (QTreeWidgetItem* folder = PathToItem(path); folder && folder->isExpanded())
            collapseItem(folder);
    // The refill dropped folders that are no longer shown.
    if ((item = PathToItem(root))) WatchShownFolders(item);
}

QStringList CTreeFileCtrl::ClosedFolders(QTreeWidgetItem* item) const {
    QStringList closed;
    std::vector<QTreeWidgetItem*> pending;
    if (item) pending.push_back(item);
    while (!pending.empty()) {
        QTreeWidgetItem* at = pending.back();
        pending.pop_back();
        if (WasExpandedOnce(at) && !at->isExpanded()) closed << ItemToPath(at);
        for (int i = 0, n = at->childCount(); i < n; ++i) pending.push_back(at->child(i));
    }
    return closed;
}

QStringList CTreeFileCtrl::CollectCheckedPaths(QTreeWidgetItem* first) const {
    QStringList paths;
    if (!first) return paths;
    QTreeWidgetItem* parent = first->parent() ? first->parent() : invisibleRootItem();
    for (int i = parent->indexOfChild(first), n = parent->childCount(); i >= 0 && i < n; ++i) {
        QTreeWidgetItem* item = parent->child(i);
        if (GetItemCheck(item))
            paths << ItemToPath(item);
        else if (WasExpandedOnce(item) && item->childCount() > 0)
            paths << CollectCheckedPaths(item->child(0));
    }
    return paths;
}

void CTreeFileCtrl::RestoreCheckedPaths(const QStringList& paths) {
    for (const QString& path : paths)
        if (QTreeWidgetItem* item = SetSelectedPath(path, true)) SetItemCheck(item, true);
}

}  // namespace pv
