/*
 * Stands in for the window and the enclosure poller while a run is tested. Calls from the run
 * change a little state, such as the bar position and the style, and most also leave a line of
 * text in one event list, so a test can check the order across different kinds of call. The
 * reading methods return copies taken under the lock, which lets a test look while the run's
 * threads go on. The poller works the same way with its own lock and list of calls.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/devices/PollMode.h"
#include "core/engine/IRunHost.h"

namespace pv::test {

// The window as a run sees it, recording every call in order. Like the
// window, EnableControls puts the progress bar back to 0. Thread safe: the
// run and progress threads call it at once.
class FakeRunHost : public IRunHost {
  public:
    struct Message {
        std::string caption;
        std::string text;
        MessageIcon icon;
        // Taken after onMessage has run, so a callback that moves the bar is reflected here.
        int barAtShow;
    };

    std::optional<BackupStyle> style = BackupStyle::Copy;
    // Read without the lock, as is selectedDestPath, so set both before the run's threads start.
    bool hiddenInTray = false;
    std::string selectedDestPath = "/selected";
    // Called from the worker threads, without the host's lock.
    std::function<void()> onGetProgressPos;
    std::function<void(const std::string& caption)> onMessage;

    std::optional<BackupStyle> CheckedStyle() override {
        std::lock_guard lock(m_mutex);
        return style;
    }
    void SelectStyle(BackupStyle s) override {
        std::lock_guard lock(m_mutex);
        style = s;
    }
    void ShowMessage(const std::string& caption, const std::string& text,
                     MessageIcon icon) override {
        // Runs before the lock is taken because one thread must not lock a std::mutex twice; the
        // callback may therefore call SelectStyle or Events. The message is not yet in the lists
        // at that point.
        if (onMessage) onMessage(caption);
        std::lock_guard lock(m_mutex);
        m_messages.push_back({caption, text, icon, m_pos});
        m_events.push_back("message " + caption);
    }
    int GetProgressPos() override {
        // The callback may move the bar, and the position returned is then the new one.
        if (onGetProgressPos) onGetProgressPos();
        std::lock_guard lock(m_mutex);
        return m_pos;
    }
    void SetProgressPos(int pos) override {
        std::lock_guard lock(m_mutex);
        m_pos = pos;
        m_positions.push_back(pos);
        m_events.push_back("pos " + std::to_string(pos));
    }
    void EnableControls(bool enable) override {
        std::lock_guard lock(m_mutex);
        // This reset is not recorded as "pos 0", so Positions holds just the values given to
        // SetProgressPos.
        m_pos = 0;
        m_events.push_back(enable ? "enable" : "disable");
    }
    bool IsHiddenInTray() override { return hiddenInTray; }
    void CreateProgressWindow() override { Record("window create"); }
    void SetProgressWindowPos(int pos) override {
        std::lock_guard lock(m_mutex);
        // Window positions stay out of the event list, so Saw can't find them; WindowPositions
        // returns them.
        m_windowPositions.push_back(pos);
    }
    void DestroyProgressWindow() override { Record("window destroy"); }
    void SetReselectAfterChange(bool on) override { Record(on ? "reselect on" : "reselect off"); }
    std::string SelectedDestPath() override { return selectedDestPath; }
    void SetDestDriveHasChildren(const std::string& root) override {
        Record("has children " + root);
    }
    void SelectDestPath(const std::string& path) override { Record("select " + path); }

    std::vector<Message> Messages() {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }
    std::vector<int> Positions() {
        std::lock_guard lock(m_mutex);
        return m_positions;
    }
    std::vector<int> WindowPositions() {
        std::lock_guard lock(m_mutex);
        return m_windowPositions;
    }
    std::vector<std::string> Events() {
        std::lock_guard lock(m_mutex);
        return m_events;
    }
    bool Saw(const std::string& event) {
        std::lock_guard lock(m_mutex);
        // The whole line must match: "message " plus the caption, or "pos 50", not a part of it.
        return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
    }
    // The controls are unlocked: the last EnableControls call enabled them.
    bool ControlsUnlocked() {
        std::lock_guard lock(m_mutex);
        for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
            // Searching from the end finds the latest switch: after "disable", "enable", "pos 10"
            // the answer is true. With neither recorded, the controls count as unlocked.
            if (*it == "enable") return true;
            if (*it == "disable") return false;
        }
        return true;
    }

  private:
    // Takes the lock itself, so a method already holding it must push to m_events directly, as
    // SetProgressPos does.
    void Record(const std::string& event) {
        std::lock_guard lock(m_mutex);
        m_events.push_back(event);
    }

    std::mutex m_mutex;
    int m_pos = 0;
    std::vector<Message> m_messages;
    std::vector<int> m_positions;
    std::vector<int> m_windowPositions;
    std::vector<std::string> m_events;
};

// Records the enclosure exchanges a run makes and answers the key check.
class FakePoller : public IButtonPoller {
  public:
    struct Call {
        int family, drive, mode;
        bool operator==(const Call&) const = default;
    };
    // Atomic, so a test can change the answer while a run is polling.
    std::atomic<int> keyCheckAnswer{1};

    int PollDevice(int family, int driveIndex, int mode) override {
        std::lock_guard lock(m_mutex);
        m_calls.push_back({family, driveIndex, mode});
        // Every mode is recorded above, but only the key check gets the set answer; the others get
        // 0.
        return mode == POLL_KEY_CHECK ? keyCheckAnswer.load() : 0;
    }
    std::vector<Call> Calls() {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int CountOf(int mode) {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(),
                                              [&](const Call& c) { return c.mode == mode; }));
    }

  private:
    std::mutex m_mutex;
    std::vector<Call> m_calls;
};

}  // namespace pv::test
