// Keeping the tree in step with the disk: one watcher per filled drive, whose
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
    PV_TREE_TRACE("CTreeFileCtrl::CreateMonitoringThread, Creating monitoring thread for %s",
                  record->path.c_str());
    CMonitorThreadInfo* info = record.get();
    // Both settings are fixed while watchers run, so the watcher takes them
    // now instead of reading the tree from its own thread.
    const bool report = m_bMonitorChanges;
    info->thread =
        std::make_unique<linux_platform::FolderChangeWatcher>(m_bCountFiles, [this, info, report] {
            if (!report) return false;
            const int index = info->index.load(std::memory_order_acquire);
            QMetaObject::invokeMethod(
                this, [this, index] { OnChange(index); }, Qt::QueuedConnection);
            return true;
        });
    info->index.store(static_cast<int>(m_monitors.size()), std::memory_order_release);
    m_monitors.push_back(std::move(record));
    // A drive that cannot be watched simply is not; its record stays.
    info->thread->Start(info->path);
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
        m_monitors[i]->thread->Stop();
        m_monitors[i]->thread->Wait();
        m_monitors.erase(m_monitors.begin() + static_cast<std::ptrdiff_t>(i));
        // The records behind it moved up; their reports must name them anew.
        for (size_t j = i; j < m_monitors.size(); ++j)
            m_monitors[j]->index.store(static_cast<int>(j), std::memory_order_release);
        return;
    }
}

CMonitorThreadInfo* CTreeFileCtrl::MonitorOf(QTreeWidgetItem* item) const {
    QTreeWidgetItem* drive = DriveItemOf(item);
    if (!drive) return nullptr;
    const std::string root = paths::WithTrailingSeparator(ItemToPath(drive).toStdString());
    for (const auto& record : m_monitors)
        if (record->path == root && record->thread->Running()) return record.get();
    return nullptr;
}

QTreeWidgetItem* CTreeFileCtrl::DriveItemOf(QTreeWidgetItem* item) const {
    for (; item; item = item->parent())
        if (IsDriveItem(item)) return item;
    return nullptr;
}

int CTreeFileCtrl::OnChange(int index, int) {
    if (!m_bMonitorChanges) return 0;
    if (index < 0 || index >= static_cast<int>(m_monitors.size())) return 0;
    const QString root = ToQString(m_monitors[static_cast<size_t>(index)]->path);
    PV_TREE_TRACE("CTreeFileCtrl::OnChange, Refreshing %s due to change", qUtf8Printable(root));
    RedrawOff redrawOff(this);

    QTreeWidgetItem* selected = currentItem();
    const QString rememberedPath = ItemToPath(selected);
    const bool rememberedExpanded = IsItemExpanded(selected);

    if (QTreeWidgetItem* item = PathToItem(root)) {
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
    return 0;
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
