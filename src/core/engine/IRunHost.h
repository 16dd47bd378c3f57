#pragma once

#include <string>

#include "core/job/BackupStyle.h"
#include "core/texts/TextTable.h"

namespace pv {

// Everything a backup run asks of the window. The GUI implements it by
// invoking on its own thread (blocking where a call blocks); the terminal and
// the tests implement it directly. Called from worker threads.
class IRunHost : public IStyleSelector {
  public:
    // A modal message box with an OK button; returns when it is answered.
    virtual void ShowMessage(const std::string& caption, const std::string& text,
                             MessageIcon icon) = 0;

    // The main progress bar, range 0..100.
    virtual int GetProgressPos() = 0;
    virtual void SetProgressPos(int pos) = 0;

    // Locks or unlocks the editing controls and stops or restarts the timers.
    virtual void EnableControls(bool enable) = 0;

    // The window is hidden in the notification area.
    virtual bool IsHiddenInTray() = 0;

    // The small progress window shown while the main window is hidden.
    virtual void CreateProgressWindow() = 0;
    virtual void SetProgressWindowPos(int pos) = 0;
    virtual void DestroyProgressWindow() = 0;

    // Both trees' m_bReselectAfterChange.
    virtual void SetReselectAfterChange(bool on) = 0;

    // The destination tree's selected path, copied when a run's progress starts.
    virtual std::string SelectedDestPath() = 0;

    // SetHasChildren on the destination tree's item of this drive root.
    virtual void SetDestDriveHasChildren(const std::string& driveRoot) = 0;

    // SetSelectedPath(path, 1) on the destination tree.
    virtual void SelectDestPath(const std::string& path) = 0;
};

}  // namespace pv
