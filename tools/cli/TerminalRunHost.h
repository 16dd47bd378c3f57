#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "core/engine/IRunHost.h"
#include "core/job/RunState.h"

namespace pv::cli {

// The run's window in a terminal: messages go to stderr as CAPTION<TAB>TEXT
// (and to the file named by PRESSVAULT_MESSAGE_LOG), the progress bar is
// drawn on stderr when it is a terminal, the style is a plain value. Safe to
// call from the run and progress threads at once.
class TerminalRunHost final : public IRunHost {
  public:
    TerminalRunHost();

    std::optional<BackupStyle> CheckedStyle() override;
    void SelectStyle(BackupStyle style) override;

    void ShowMessage(const std::string& caption, const std::string& text,
                     MessageIcon icon) override;
    int GetProgressPos() override { return m_pos.load(std::memory_order_acquire); }
    void SetProgressPos(int pos) override;
    void EnableControls(bool enable) override;
    bool IsHiddenInTray() override { return false; }
    void CreateProgressWindow() override {}
    void SetProgressWindowPos(int) override {}
    void DestroyProgressWindow() override {}
    void SetReselectAfterChange(bool) override {}
    std::string SelectedDestPath() override { return {}; }
    void SetDestDriveHasChildren(const std::string&) override {}
    void SelectDestPath(const std::string&) override {}

  private:
    void EndBarLine();  // with m_mutex held

    std::mutex m_mutex;
    std::atomic<int> m_pos{0};
    std::atomic<int> m_style{static_cast<int>(BackupStyle::Copy)};
    const bool m_drawBar;
    const std::string m_messageLog;
    bool m_barShown = false;
};

// How the summary gives the bytes copied: rounded for people, or exact.
enum class SizeUnits { Human, Bytes };

// The line that ends a run on stderr: files and bytes copied, and seconds.
void PrintRunSummary(const RunState& run, double seconds, SizeUnits units);

}  // namespace pv::cli
