#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "core/engine/IRunHost.h"

namespace pv {

// The run's host as the run sees it: every call goes on to the real host,
// and the last message shown and the last style read are kept for the run's
// record. Whatever shows a message during a run, it is caught here.
class LastMessageHost final : public IRunHost {
  public:
    struct Message {
        std::string caption;
        std::string text;
    };

    explicit LastMessageHost(IRunHost& inner) : m_inner(inner) {}

    // Forgets what the last run left; called as a run starts.
    void Clear();
    [[nodiscard]] std::optional<Message> LastMessage() const;
    [[nodiscard]] std::optional<BackupStyle> LastStyle() const;

    void ShowMessage(const std::string& caption, const std::string& text,
                     MessageIcon icon) override;
    std::optional<BackupStyle> CheckedStyle() override;
    void SelectStyle(BackupStyle style) override { m_inner.SelectStyle(style); }
    int GetProgressPos() override { return m_inner.GetProgressPos(); }
    void SetProgressPos(int pos) override { m_inner.SetProgressPos(pos); }
    void EnableControls(bool enable) override { m_inner.EnableControls(enable); }
    bool IsHiddenInTray() override { return m_inner.IsHiddenInTray(); }
    void CreateProgressWindow() override { m_inner.CreateProgressWindow(); }
    void SetProgressWindowPos(int pos) override { m_inner.SetProgressWindowPos(pos); }
    void DestroyProgressWindow() override { m_inner.DestroyProgressWindow(); }
    void SetReselectAfterChange(bool on) override { m_inner.SetReselectAfterChange(on); }
    std::string SelectedDestPath() override { return m_inner.SelectedDestPath(); }
    void SetDestDriveHasChildren(const std::string& driveRoot) override {
        m_inner.SetDestDriveHasChildren(driveRoot);
    }
    void SelectDestPath(const std::string& path) override { m_inner.SelectDestPath(path); }

  private:
    IRunHost& m_inner;
    mutable std::mutex m_mutex;  // the run and the progress thread both show messages
    std::optional<Message> m_message;
    std::optional<BackupStyle> m_style;
};

}  // namespace pv
