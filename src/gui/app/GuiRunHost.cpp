#include "gui/app/GuiRunHost.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QProgressBar>
#include <QThread>

#include "gui/app/CBackupDlg.h"
#include "gui/app/MessageBoxes.h"

namespace pv::app {

GuiRunHost::GuiRunHost(CBackupDlg& dlg) : m_dlg(dlg) {}

bool GuiRunHost::OnWindowThread() const { return QThread::currentThread() == m_dlg.thread(); }

template <class F>
auto GuiRunHost::Blocking(F&& work, decltype(work()) fallback) -> decltype(work()) {
    if (OnWindowThread()) return work();
    // Counted before the closing flag is read: BeginShutdown sets the flag
    // before it reads the count, so either it waits for this call or this
    // call sees the flag.
    m_waiting.fetch_add(1);
    auto result = fallback;
    if (!m_closing.load()) {
        QMetaObject::invokeMethod(
            &m_dlg,
            [&] {
                if (!m_closing.load()) result = work();
            },
            Qt::BlockingQueuedConnection);
    }
    m_waiting.fetch_sub(1);
    return result;
}

template <class F>
void GuiRunHost::Waiting(F&& work) {
    Blocking(
        [&] {
            work();
            return 0;
        },
        0);
}

template <class F>
void GuiRunHost::Queued(F&& work) {
    if (OnWindowThread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(&m_dlg, std::forward<F>(work), Qt::QueuedConnection);
}

void GuiRunHost::BeginShutdown() {
    StopWaitingOnTheWindow();
    while (m_waiting.load() > 0) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

void GuiRunHost::ShowMessage(const std::string& caption, const std::string& text,
                             MessageIcon icon) {
    Waiting([&] {
        if (m_dlg.Session().run.runEnding.load(std::memory_order_acquire)) m_dlg.OnRunEnding();
        MessageBoxes::Show(&m_dlg, QString::fromStdString(caption), QString::fromStdString(text),
                           icon);
    });
}

// The engine asks after every file; a round trip to the window's thread per
// file would make a run of many small files wait on the window.
int GuiRunHost::GetProgressPos() { return m_shownPos.load(std::memory_order_acquire); }

void GuiRunHost::SetProgressPos(int pos) {
    NoteShownPos(pos);  // what the bar shows as soon as the window gets to it
    Queued([this, pos] { m_dlg.ProgressBar()->setValue(pos); });
}

void GuiRunHost::EnableControls(bool enable) {
    Waiting([&] { m_dlg.EnableControls(enable); });
}

bool GuiRunHost::IsHiddenInTray() {
    return Blocking([&] { return m_dlg.HiddenInTray(); }, true);
}

void GuiRunHost::CreateProgressWindow() {
    Waiting([&] { m_dlg.CopyProgressDlg().CreateModeless(); });
}

void GuiRunHost::SetProgressWindowPos(int pos) {
    Queued([this, pos] { m_dlg.CopyProgressDlg().SetPos(pos); });
}

void GuiRunHost::DestroyProgressWindow() {
    Waiting([&] { m_dlg.CopyProgressDlg().DestroyWindow(); });
}

void GuiRunHost::SetReselectAfterChange(bool on) {
    Queued([this, on] { m_dlg.SetReselectAfterChange(on); });
}

std::string GuiRunHost::SelectedDestPath() {
    return Blocking([&] { return m_dlg.SelectedDestPath().toStdString(); }, std::string());
}

void GuiRunHost::SetDestDriveHasChildren(const std::string& driveRoot) {
    Queued([this, root = QString::fromStdString(driveRoot)] {
        CTreeFileCtrl* tree = m_dlg.DestTree();
        if (QTreeWidgetItem* item = tree->PathToItem(root)) tree->SetHasChildren(item, 1);
    });
}

void GuiRunHost::SelectDestPath(const std::string& path) {
    Queued(
        [this, p = QString::fromStdString(path)] { m_dlg.DestTree()->SetSelectedPath(p, true); });
}

std::optional<BackupStyle> GuiRunHost::CheckedStyle() {
    return Blocking([&] { return m_dlg.CheckedStyle(); }, std::optional<BackupStyle>());
}

void GuiRunHost::SelectStyle(BackupStyle style) {
    Queued([this, style] { m_dlg.SelectStyle(style); });
}

}  // namespace pv::app
