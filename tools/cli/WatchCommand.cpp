#include <chrono>
#include <cstdio>
#include <thread>

#include "core/devices/DeviceLogic.h"
#include "core/engine/WorkerThreads.h"
#include "core/job/BackupSession.h"
#include "core/job/MarkerFile.h"
#include "core/job/RunRecorder.h"
#include "platform/machine/Desktop.h"
#include "platform/machine/RunRecordFile.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/RunOptions.h"
#include "tools/cli/StopSignals.h"
#include "tools/cli/TerminalRunHost.h"
#include "tools/cli/WatchAfterRun.h"
#include "tools/cli/WatchDeviceHost.h"
#include "tools/cli/WatchRunHost.h"

namespace pv::cli {
namespace {

constexpr std::chrono::milliseconds kLongestWait{100};

// The window's event loop without the window: device changes as they come,
// the polling timer's ticks, and a stop signal, which stops a run at work at
// its next file and ends the loop once the run has ended.
class Watcher {
  public:
    Watcher(IMachine& machine, TerminalRunHost& terminal)
        : m_runHost(terminal, m_deviceHost),
          m_session(machine, m_runHost),
          m_devices(m_session, m_deviceHost) {}

    BackupSession& Session() { return m_session; }

    int Run(IMachine& machine, WatchAfterRun& afterRun) {
        RunState& run = m_session.run;
        run.pollWarmupTicks.store(2, std::memory_order_release);
        // Watching starts before discovery, so that no change in between is lost.
        std::unique_ptr<IDeviceChangeSource> changes = machine.WatchDeviceChanges();
        WatchDeviceHost::Announce(m_devices.Changes().StartUp() == 1);

        for (;;) {
            const bool stopping = StopSignal() != 0;
            if (stopping && run.runInProgress.load(std::memory_order_acquire) == 0 &&
                run.liveWorkers.load(std::memory_order_acquire) == 0)
                break;
            const auto wait = std::min(m_deviceHost.UntilNextTick(), kLongestWait);
            if (changes) {
                for (DeviceEvent event : changes->Wait(static_cast<int>(wait.count())))
                    m_devices.Changes().OnDeviceChange(event);
            } else {
                std::this_thread::sleep_for(wait);
            }
            // No new run once a stop was asked for; the running one ends first.
            if (!stopping && m_deviceHost.TakeTick()) m_devices.Poller().OnPollTimer();
            afterRun.Tick();
        }
        JoinWorkers(m_session);
        afterRun.Tick();  // the notice of the last run
        m_devices.Libraries().Release();
        return 0;
    }

  private:
    WatchDeviceHost m_deviceHost;
    WatchRunHost m_runHost;
    BackupSession m_session;
    DeviceLogic m_devices;
};

// The program's trigger without a window: every press of a backup button
// runs the saved job.
const CommandHelp kHelp{
    "watch [--style copy|sync] [--new-job]",
    "Waits for presses of the enclosures' buttons and backs up the saved job at each.",
    kRunOptionsHelp};

int WatchCommand(CliContext& context, const std::vector<std::string>& args) {
    RunOptions options;
    ArgumentParser parser;
    AddRunOptions(parser, AnimateOption::Refused, options);
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    IMachine* machine = context.Machine();
    if (!machine) return 2;

    TerminalRunHost terminal;
    Watcher watcher(*machine, terminal);
    BackupSession& session = watcher.Session();
    session.texts = context.Texts();
    const auto records = OpenRunRecordFile(context.RunRecordPath());
    RunRecorder recorder(*records, SystemWallClock(), RunHow::Watch);
    session.recorder = &recorder;
    MarkerFile(session.texts.InstallFolder(), machine->Drives(), terminal)
        .AccessMarker("", MARKER_LOAD);
    if (options.style) terminal.SelectStyle(*options.style);
    // In a terminal the bar goes to 100 as soon as the copy is on the disk.
    session.pause = [](int) {};
    // Right after a Save the destination is not checked; after every
    // successful run it is (the run sets it again).
    session.run.verifyVolume.store(options.newJob ? 0 : 1, std::memory_order_release);

    const auto desktop = OpenDesktop();
    WatchAfterRun afterRun(session, *desktop, context.SettingsPath());
    recorder.onRecorded = [&afterRun](const RunRecord& record) { afterRun.RunRecorded(record); };

    InstallStopSignals(session.run);
    const int result = watcher.Run(*machine, afterRun);
    // Ended by a stop signal, idle or in the middle of a run: by that signal.
    if (const int signal = StopSignal()) EndBySignal(signal);
    return result;
}

const CliCommandRegistrar kWatch("watch", &WatchCommand, kHelp);

}  // namespace
}  // namespace pv::cli
