// Timers 4 and 5, the removal of the source tree's top-level check boxes, and
// the locking of the controls around a run.
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "gui/app/CBackupDlg.h"
#include "gui/controls/CCButton.h"

namespace pv::app {

void CBackupDlg::OnTimer(TimerId id) {
    if (id == TimerId::ButtonPoll) {
        m_devices.Poller().OnPollTimer();
    } else if (id == TimerId::Selection) {
        // A tree as the last rebuild left it needs neither.
        if (!m_selectionStale) return;
        // Queued behind this tick: the top-level boxes go after the rebuild.
        PostHideTopChecks();
        RefreshSelectionStore();
    }
}

void CBackupDlg::PostHideTopChecks() {
    QMetaObject::invokeMethod(this, &CBackupDlg::HideTopLevelCheckBoxes, Qt::QueuedConnection);
}

void CBackupDlg::HideTopLevelCheckBoxes() {
    QTreeWidgetItem* root = m_sourceTree->ComputerItem();
    m_sourceTree->SetItemCheck(root, CheckBox::None);
    for (int i = 0; root && i < root->childCount(); ++i)
        m_sourceTree->SetItemCheck(root->child(i), CheckBox::None);
}

void CBackupDlg::EnableControls(bool enable) {
    m_progress->setValue(0);
    for (int id : {IDC_SAVE, IDC_CLEAR, IDC_COPY, IDC_SYNC, IDC_SOURCE_TREE, IDC_DEST_TREE})
        Control(id)->setEnabled(enable);
    if (enable) {
        m_pollTimer.start();
        if (!hiddenInTray) m_selectionTimer.start();
    } else {
        m_pollTimer.stop();
        if (!hiddenInTray) m_selectionTimer.stop();
    }
    m_newFolderDest->setEnabled(enable);
    m_newFolderSource->setEnabled(enable);
    // Locked for a run: from now on the status line follows it until it ends.
    if (!enable) ShowRunStatus();
}

void CBackupDlg::StartPollTimer() { m_pollTimer.start(); }

void CBackupDlg::StopPollTimer() { m_pollTimer.stop(); }

bool CBackupDlg::TimerActive(TimerId id) const {
    if (id == TimerId::Selection) return m_selectionTimer.isActive();
    if (id == TimerId::ButtonPoll) return m_pollTimer.isActive();
    return false;
}

void CBackupDlg::SetReselectAfterChange(bool on) {
    m_sourceTree->m_bReselectAfterChange = on;
    m_destTree->m_bReselectAfterChange = on;
}

}  // namespace pv::app
