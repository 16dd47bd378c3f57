/*
 * Passes the run host's calls on to another host and adds one effect: EnableControls also switches
 * the poll timer. Disabling the controls stops the ticks, and enabling them starts the timer with
 * a full period ahead. The class keeps no state besides its two references.
 */
#pragma once

#include "core/engine/IRunHost.h"
#include "tools/cli/WatchDeviceHost.h"

namespace pv::cli {

// The terminal's run host, plus what EnableControls does to the window's
// polling timer: stopped while a run works, restarted when it ends.
class WatchRunHost : public IRunHost {
  public:
    WatchRunHost(IRunHost& terminal, WatchDeviceHost& timer)
        : m_terminal(terminal), m_timer(timer) {}

    // Each enable sets the due time anew, so a repeated one puts the next tick off: enabled at 0
    // ms and again at 300 ms, the timer is next due at 800 ms, not 500.
    void EnableControls(bool enable) override {
        m_terminal.EnableControls(enable);
        if (enable)
            m_timer.StartPollTimer();
        else
            m_timer.StopPollTimer();
    }

    std::optional<BackupStyle> CheckedStyle() override { return m_terminal.CheckedStyle(); }
    void SelectStyle(BackupStyle style) override { m_terminal.SelectStyle(style); }
    void ShowMessage(const std::string& caption, const std::string& text,
                     MessageIcon icon) override {
        m_terminal.ShowMessage(caption, text, icon);
    }
    int GetProgressPos() override { return m_terminal.GetProgressPos(); }
    void SetProgressPos(int pos) override { m_terminal.SetProgressPos(pos); }
    bool IsHiddenInTray() override { return m_terminal.IsHiddenInTray(); }
    void CreateProgressWindow() override { m_terminal.CreateProgressWindow(); }
    void SetProgressWindowPos(int pos) override { m_terminal.SetProgressWindowPos(pos); }
    void DestroyProgressWindow() override { m_terminal.DestroyProgressWindow(); }
    void SetReselectAfterChange(bool on) override { m_terminal.SetReselectAfterChange(on); }
    std::string SelectedDestPath() override { return m_terminal.SelectedDestPath(); }
    void SetDestDriveHasChildren(const std::string& root) override {
        m_terminal.SetDestDriveHasChildren(root);
    }
    void SelectDestPath(const std::string& path) override { m_terminal.SelectDestPath(path); }

  private:
    // Both objects are borrowed and must outlive this one.
    IRunHost& m_terminal;
    WatchDeviceHost& m_timer;
};

}  // namespace pv::cli
