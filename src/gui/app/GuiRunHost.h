#pragma once

#include <atomic>
#include <string>

#include "core/engine/IRunHost.h"

namespace pv::app {

class CBackupDlg;

// The run's host on the desktop. Worker threads call it; every call is
// carried out on the window's thread. Calls that answer something or that
// must have happened before the worker goes on (a message box, reading the
// progress bar or the radio buttons, locking the controls, the small progress
// window) block the worker until the window's thread has done them; the
// others are queued in order behind them.
class GuiRunHost final : public IRunHost {
  public:
    explicit GuiRunHost(CBackupDlg& dlg);

    void ShowMessage(const std::string& caption, const std::string& text,
                     MessageIcon icon) override;
    int GetProgressPos() override;
    void SetProgressPos(int pos) override;
    void EnableControls(bool enable) override;
    bool IsHiddenInTray() override;
    void CreateProgressWindow() override;
    void SetProgressWindowPos(int pos) override;
    void DestroyProgressWindow() override;
    void SetReselectAfterChange(bool on) override;
    std::string SelectedDestPath() override;
    void SetDestDriveHasChildren(const std::string& driveRoot) override;
    void SelectDestPath(const std::string& path) override;
    std::optional<BackupStyle> CheckedStyle() override;
    void SelectStyle(BackupStyle style) override;

    // The bar's position as the window's thread shows it; read by the
    // engine after every file, so it must not wait for the window.
    void NoteShownPos(int pos) { m_shownPos.store(pos, std::memory_order_release); }

    // The window is going away: blocking calls return at once from now on,
    // and this returns when no worker waits on the window's thread any more.
    void BeginShutdown();

    // Blocking calls return at once from now on (no message box waits for an
    // answer), without waiting for the workers: the window's thread may be
    // inside a box that one of them is waiting on.
    void StopWaitingOnTheWindow() { m_closing.store(true); }

  private:
    template <class F>
    auto Blocking(F&& work, decltype(work()) fallback) -> decltype(work());
    // Blocking, for calls that answer nothing.
    template <class F>
    void Waiting(F&& work);
    template <class F>
    void Queued(F&& work);
    bool OnWindowThread() const;

    CBackupDlg& m_dlg;
    std::atomic<bool> m_closing{false};
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_shownPos{0};
};

}  // namespace pv::app
