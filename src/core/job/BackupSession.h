#pragma once

#include <functional>
#include <thread>

#include "core/devices/DriveTable.h"
#include "core/devices/PollMode.h"
#include "core/engine/IRunHost.h"
#include "core/engine/LastMessageHost.h"
#include "core/job/RunRecorder.h"
#include "core/job/RunState.h"
#include "core/texts/TextTable.h"
#include "platform/IMachine.h"

namespace pv {

// The state of the program that the window owns and core code works on: the
// machine, the texts, the drive table, the run's flags, the host and the
// poller. The GUI's CBackupDlg and the command-line tools each hold one.
struct BackupSession {
    BackupSession(IMachine& m, IRunHost& h) : machine(m), watchedHost(h), host(watchedHost) {}

    IMachine& machine;
    // The given host behind the one that keeps the run's last message; the
    // run reaches it only through host.
    LastMessageHost watchedHost;
    IRunHost& host;
    IButtonPoller* poller = nullptr;  // nullptr: notifications and key checks answer 0
    RunRecorder* recorder = nullptr;  // nullptr: runs leave no record

    TextTable texts;
    DriveTable drives;
    RunState run;

    // The worker threads of the current run; joined before a new run starts
    // and when the session ends.
    std::thread runThread;
    std::thread progressThread;

    // The pauses of the final animation; empty means real time. The terminal
    // leaves them out unless asked to animate, tests record them.
    std::function<void(int ms)> pause;

    int PollDevice(int family, int driveIndex, int mode) {
        return poller ? poller->PollDevice(family, driveIndex, mode) : 0;
    }
};

}  // namespace pv
