#include <chrono>
#include <cstdio>

#include "core/engine/WorkerThreads.h"
#include "core/job/BackupSession.h"
#include "core/job/MarkerFile.h"
#include "core/job/RunRecorder.h"
#include "platform/machine/RunRecordFile.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/RunOptions.h"
#include "tools/cli/StopSignals.h"
#include "tools/cli/TerminalRunHost.h"

namespace pv::cli {
namespace {

// The exit status of a run that passed over entries, as rsync's for a
// partial transfer.
constexpr int kExitIncomplete = 23;

const CommandHelp kHelp{
    "run [--style copy|sync] [--new-job] [--animate] [--bytes]",
    "Backs up the saved job once, as a press of the enclosure's button does.",
    std::string(kRunOptionsHelp) +
        "  --animate          pace the progress bar to its end as the window does\n"
        "  --bytes            the summary gives the exact count of bytes, not a rounded size\n"};

// One run of the saved job, as an ordinary press of the button starts it.
int RunCommand(CliContext& context, const std::vector<std::string>& args) {
    RunOptions options;
    bool exactBytes = false;
    ArgumentParser parser;
    AddRunOptions(parser, AnimateOption::Allowed, options);
    parser.Flag("--bytes", exactBytes);
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    IMachine* machine = context.Machine();
    if (!machine) return 2;

    TerminalRunHost host;
    BackupSession session(*machine, host);
    const auto records = OpenRunRecordFile(context.RunRecordPath());
    RunRecorder recorder(*records, SystemWallClock(), RunHow::Cli);
    session.recorder = &recorder;
    session.texts = context.Texts();
    // The style of the last run, unless one is asked for.
    MarkerFile(session.texts.InstallFolder(), machine->Drives(), host)
        .AccessMarker("", MARKER_LOAD);
    if (options.style) host.SelectStyle(*options.style);

    RunState& run = session.run;
    run.verifyVolume.store(options.newJob ? 0 : 1, std::memory_order_release);
    run.devicePresent.store(1, std::memory_order_release);
    run.triggerKind.store(TriggerKind::Press, std::memory_order_release);
    // In a terminal the bar goes to 100 as soon as the copy is on the disk.
    if (!options.animate) session.pause = [](int) {};

    InstallStopSignals(run);
    const auto start = std::chrono::steady_clock::now();
    if (!StartRunThread(session)) {
        if (const int signal = StopSignal()) EndBySignal(signal);
        std::fprintf(stderr, "pressvault-cli: cannot start the run\n");
        return 1;
    }
    session.runThread.join();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    JoinWorkers(session);

    PrintRunSummary(run, took.count(), exactBytes ? SizeUnits::Bytes : SizeUnits::Human);
    // Stopped at the next file: the exit says by which signal.
    if (run.outcome == RunOutcome::Interrupted) EndBySignal(StopSignal());
    if (run.copyDone.load(std::memory_order_acquire) != 1) return 1;
    // As rsync says a partial transfer: some entries were passed over.
    return run.outcome == RunOutcome::Incomplete ? kExitIncomplete : 0;
}

const CliCommandRegistrar kRun("run", &RunCommand, kHelp);

}  // namespace
}  // namespace pv::cli
