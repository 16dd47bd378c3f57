// Enclosures and drives arriving and leaving while the program runs.
#include <QPushButton>
#include <QSocketNotifier>
#include <algorithm>

#include "gui/app/CBackupDlg.h"
#include "gui/controls/CCButton.h"

namespace pv::app {

void CBackupDlg::WatchDeviceChanges() {
    m_deviceChanges = m_machine->WatchDeviceChanges();
    if (!m_deviceChanges) return;
    // The mount table signals a change as an exceptional condition; other
    // sources may not signal at all, so a slow look-up runs as well.
    if (const int fd = m_deviceChanges->Fd(); fd >= 0) {
        m_deviceNotifier = new QSocketNotifier(fd, QSocketNotifier::Exception, this);
        connect(m_deviceNotifier, &QSocketNotifier::activated, this,
                &CBackupDlg::ReadDeviceChanges);
    }
    connect(&m_deviceWatchTimer, &QTimer::timeout, this, &CBackupDlg::ReadDeviceChanges);
    m_deviceWatchTimer.start(500);
}

void CBackupDlg::ReadDeviceChanges() {
    if (!m_deviceChanges) return;
    for (DeviceEvent event : m_deviceChanges->ReadEvents()) OnDeviceChange(event);
    // A drive unmounted and mounted again at its place between two looks at
    // the machine makes no event; its watcher ended all the same.
    m_sourceTree->FollowRemountedDrives();
    m_destTree->FollowRemountedDrives();
}

void CBackupDlg::OnDeviceChange(DeviceEvent event) {
    m_devices.Changes().OnDeviceChange(event);
    m_sourceTree->driveFilter = m_session.drives.sourceFilter;
    m_destTree->driveFilter = m_session.drives.destFilter;
    if (event == DeviceEvent::Arrival) {
        AddArrivedDrives(IDC_SOURCE_TREE);
        AddArrivedDrives(IDC_DEST_TREE);
    } else if (event == DeviceEvent::RemoveComplete) {
        RemoveVanishedDrives(IDC_SOURCE_TREE);
        RemoveVanishedDrives(IDC_DEST_TREE);
    }
}

void CBackupDlg::SetDeviceState(bool present) {
    if (hiddenInTray) ShowTrayIcon(present);
    // Without a notification area there is no icon to announce the
    // enclosure: the window itself comes up.
    if (present && hiddenInTray && !m_notificationArea)
        QMetaObject::invokeMethod(this, &CBackupDlg::OnTrayOpen, Qt::QueuedConnection);
    for (int id : {IDC_SAVE, IDC_DEST_TREE, IDC_NEW_FOLDER_DEST}) Control(id)->setEnabled(present);
}

int CBackupDlg::AddArrivedDrives(int treeId) {
    CTreeFileCtrl* tree = Tree(treeId);
    QTreeWidgetItem* root = tree->ComputerItem();
    for (const DriveInfo& drive : m_machine->Drives().Drives()) {
        if (tree->driveFilter[drive.index] != 1) continue;
        const QString path = QString::fromStdString(drive.root);
        QTreeWidgetItem* shown = tree->PathToItem(path);
        if (shown && tree->ItemToPath(shown) == path) continue;  // its drive item
        // A drive mounted on a folder the tree lists: that folder item showed
        // the bare folder of the disk below, which the drive now covers.
        if (shown && !tree->IsDriveItem(shown)) tree->DeleteFolderItem(shown);
        auto* info = new CFileItemInfo{path, path};
        tree->InsertFileItem(root, info, false, tree->GetIconIndex(path),
                             tree->GetOpenIconIndex(path), true);
        if (tree->m_bPreserveChecks) tree->SetItemCheck(tree->PathToItem(path), CheckBox::None);
    }
    return 1;
}

int CBackupDlg::RemoveVanishedDrives(int treeId) {
    CTreeFileCtrl* tree = Tree(treeId);
    QTreeWidgetItem* root = tree->ComputerItem();
    if (!root) return 1;
    const DriveList drives = m_machine->Drives().Drives();
    for (int i = root->childCount() - 1; i >= 0; --i) {
        QTreeWidgetItem* child = root->child(i);
        // A drive item's path is its root; the drive is present when a drive
        // still has that root (a longest-prefix match would find "/").
        const std::string path = tree->ItemToPath(child).toStdString();
        const bool present = std::any_of(drives.begin(), drives.end(),
                                         [&](const DriveInfo& d) { return d.root == path; });
        if (present) continue;
        tree->KillNotificationThread(QString::fromStdString(path));
        delete child;
    }
    return 1;
}

}  // namespace pv::app
