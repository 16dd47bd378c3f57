#include "core/engine/WorkerThreads.h"

#include <chrono>
#include <climits>
#include <system_error>

#include "core/devices/PollMode.h"
#include "core/job/BackupRun.h"
#include "platform/ChipFamily.h"

namespace pv {
namespace {

constexpr auto kAcquire = std::memory_order_acquire;
constexpr auto kRelease = std::memory_order_release;

constexpr int kStep = 3;
constexpr int kHoldFrom = 94;  // the bar waits here for the end of the copy
constexpr int kFinalSteps = 33;
constexpr int kFinalStepsUpTo = 97;
constexpr int kFinalDelayCap = 500;
constexpr int kFinalDelayFloor = 13;
constexpr int kFinalSpeedUp = 8;
constexpr uint64_t kSmallJobBytes = 0x80000;
// The hold is woken by the flags it waits for; the timeout only bounds how
// late a removed enclosure is noticed if nobody signals it.
constexpr auto kHoldRecheck = std::chrono::milliseconds(250);

// The last worker of a run writes its record before the run counts as over,
// so that a new run never starts while the record of the one before is made.
void FinishWorker(BackupSession& session) {
    std::atomic<int>& live = session.run.liveWorkers;
    int n = live.load(kAcquire);
    while (n > 1 && !live.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel)) {
    }
    if (n > 1) return;
    if (session.recorder) session.recorder->RunEnded(session);
    live.fetch_sub(1, std::memory_order_acq_rel);
}

// A worker's body, counted in liveWorkers from before it starts to its end.
template <class Body>
bool StartWorker(BackupSession& session, std::thread& slot, Body body) {
    if (slot.joinable()) slot.join();
    session.run.liveWorkers.fetch_add(1, std::memory_order_acq_rel);
    try {
        slot = std::thread([&session, body] {
            body(session);
            FinishWorker(session);
        });
    } catch (const std::system_error&) {
        session.run.liveWorkers.fetch_sub(1, std::memory_order_acq_rel);
        return false;
    }
    return true;
}

void NotifyEnd(BackupSession& session, int mode) {
    RunState& run = session.run;
    if (run.notifyPending.load(kAcquire) == 1) {
        session.PollDevice(CHIP_0402_5627, run.notifyDrive.load(kAcquire), mode);
        run.notifyPending.store(0, kRelease);
    }
}

void Pause(BackupSession& session, int ms) {
    if (session.pause)
        session.pause(ms);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void ShowPosition(BackupSession& session, bool hidden, int pos) {
    session.host.SetProgressPos(pos);
    if (hidden) session.host.SetProgressWindowPos(pos);
}

// From wherever the bar stands up to 99 in steps of 3, each pause 8 ms
// shorter than the one before, then 100.
void FinalAnimation(BackupSession& session, bool hidden) {
    RunState& run = session.run;
    int pos = session.host.GetProgressPos();
    for (int round = 0; round < kFinalSteps; ++round) {
        if (pos > kFinalStepsUpTo) continue;
        pos += kStep;
        ShowPosition(session, hidden, pos);
        Pause(session, run.stepDelayMs.load(kAcquire));
        if (run.stepDelayMs.load(kAcquire) > kFinalDelayFloor)
            run.stepDelayMs.fetch_sub(kFinalSpeedUp, std::memory_order_acq_rel);
    }
    ShowPosition(session, hidden, 100);
}

// One pass of the animation while the copy goes on.
void CopyingStep(BackupSession& session, bool hidden) {
    RunState& run = session.run;
    int pos = session.host.GetProgressPos();
    if (pos >= kHoldFrom) {
        run.WaitForChange(kHoldRecheck);
        return;
    }
    const bool advance =
        run.destOnKeyDrive.load(kAcquire) == 0 ||
        session.PollDevice(CHIP_0402_5627, run.destKeyDrive.load(kAcquire), POLL_KEY_CHECK) == 1;
    if (advance) ShowPosition(session, hidden, pos + kStep);
    run.WaitForChange(std::chrono::milliseconds(run.stepDelayMs.load(kAcquire)));
}

}  // namespace

bool StartRunThread(BackupSession& session) {
    if (session.run.liveWorkers.load(kAcquire) != 0) return false;
    // A program asked to stop starts no new run.
    if (session.run.interruptSignal.load(kAcquire) != 0) return false;
    JoinWorkers(session);
    if (session.recorder) session.recorder->RunStarting(session);
    return StartWorker(session, session.runThread, &RunThreadProc);
}

bool StartProgressThread(BackupSession& session) {
    return StartWorker(session, session.progressThread, &ProgressThreadProc);
}

void RunThreadProc(BackupSession& session) {
    RunState& run = session.run;
    run.runInProgress.store(1, kRelease);
    run.keyLostShown.store(0, kRelease);
    run.runEnding.store(0, kRelease);
    run.SetCopyDone(0);
    if (RunBackup(session, run.triggerKind.load(kAcquire))) {
        // The final animation never pauses longer than half a second a step.
        if (run.stepDelayMs.load(kAcquire) > kFinalDelayCap)
            run.stepDelayMs.store(kFinalDelayCap, kRelease);
        run.SetCopyDone(1);
    } else {
        run.SetStopProgress(1);
        run.runInProgress.store(0, kRelease);
        NotifyEnd(session, NOTIFY_RUN_FAILED);
    }
}

void ProgressThreadProc(BackupSession& session) {
    RunState& run = session.run;
    IRunHost& host = session.host;
    const std::string selected = host.SelectedDestPath();
    // The window neither hides nor comes back from the tray during a run.
    const bool hidden = host.IsHiddenInTray();
    if (hidden) host.CreateProgressWindow();

    while (run.stopProgress.load(kAcquire) == 0 && run.devicePresent.load(kAcquire) == 1) {
        if (run.copyDone.load(kAcquire) == 1) {
            FinalAnimation(session, hidden);
            ShowRunEnd(session);
            run.SetStopProgress(1);
            NotifyEnd(session, NOTIFY_RUN_DONE);
        } else {
            CopyingStep(session, hidden);
        }
    }

    run.SetStopProgress(1);
    if (hidden) host.DestroyProgressWindow();
    run.pollWarmupTicks.store(2, kRelease);
    host.EnableControls(true);
    run.runInProgress.store(0, kRelease);
    host.SetReselectAfterChange(true);
    host.SelectDestPath(selected);
}

void ShowRunEnd(BackupSession& session) {
    RunState& run = session.run;
    run.runEnding.store(1, kRelease);
    if (!run.endCaption.empty()) {
        session.host.ShowMessage(run.endCaption, run.endText, MessageIcon::Exclamation);
        return;
    }
    const MessageSpec& info = MessageInfo(MessageKey::CopyOver);
    session.host.ShowMessage(info.caption, session.texts.Message(MessageKey::CopyOver), info.icon);
}

int EstimateStepDelay(RunState& run) {
    if (run.totalBytes == 0) return 0;
    int delay;
    if (run.totalBytes <= kSmallJobBytes) {
        delay = 20;
        if (run.entryCount > 200) delay += (run.entryCount / 200) * 50;
    } else {
        // The size in units of 256 KiB; at 32 steps to 96 this paces the bar
        // at about 12 MB a second.
        const double ms = static_cast<double>(run.totalBytes >> 18) / 1.5;
        delay = ms >= INT_MAX - 40 ? INT_MAX - 40 : static_cast<int>(ms);
        if (run.entryCount > 200) delay += 40;
    }
    run.stepDelayMs.store(delay, kRelease);
    return 1;
}

void JoinWorkers(BackupSession& session) {
    // The run thread starts the progress thread, so it is joined first.
    if (session.runThread.joinable()) session.runThread.join();
    if (session.progressThread.joinable()) session.progressThread.join();
}

}  // namespace pv
