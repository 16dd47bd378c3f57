/*
 * Writes and shows the saved job. JobCommand sends "write" to WriteJob and "show" to ShowJob.
 * WriteJob runs its checks first, then settles the system disk permission, writes the job file and
 * last records the target's disk in the marker file, so a refused job leaves the files of the
 * previous one as they were. ShowJob reads the header and then follows the items from offset to
 * offset. Errors found in the job itself go through Fail to stderr.
 */
#include <cstdio>
#include <optional>

#include "core/job/JobChoice.h"
#include "core/job/JobFile.h"
#include "core/job/LastBackupText.h"
#include "core/job/MarkerFile.h"
#include "core/job/SystemDiskPermission.h"
#include "core/job/TargetDisk.h"
#include "core/texts/TabField.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

const CommandHelp kHelp{
    "job write [--allow-system-disk] --target PATH SOURCE... | job show",
    "Saves the job (the folder to back up into, and the folders to back up), or shows it.",
    "  write --target PATH SOURCE...  the job of the window's Save: sources in the order given;\n"
    "                                 the target's disk is recorded for the volume check\n"
    "  --allow-system-disk            lets this target be on the system disk (a plain folder)\n"
    "  show                           target<TAB>PATH, then item<TAB>N<TAB>PATH per source\n"};

// Gives back the exit status 2, so that a caller can report and leave in one return statement.
int Fail(const std::string& reason) {
    std::fprintf(stderr, "pressvault-cli: %s\n", reason.c_str());
    return 2;
}

// What was saved and where, for the user who typed it.
void PrintSaved(const std::string& path, const std::string& target,
                const std::vector<std::string>& sources) {
    std::printf("Saved in %s: %s into %s\n", path.c_str(),
                Counted(sources.size(), "folder", "folders").c_str(), EscapeField(target).c_str());
    for (const std::string& source : sources) std::printf("  %s\n", EscapeField(source).c_str());
}

// The style a marker file written before any run keeps: the one of the
// marker it replaces, else Copy.
class KeptStyle final : public IStyleSelector {
  public:
    std::optional<BackupStyle> CheckedStyle() override { return m_style; }
    void SelectStyle(BackupStyle style) override { m_style = style; }

  private:
    // Copy stands when there is no earlier marker to take a style from.
    BackupStyle m_style = BackupStyle::Copy;
};

// The marker file names the target's disk, as after a first run, so that
// the next run goes to that disk only.
void RecordTargetDisk(const std::string& installFolder, IDriveSource& drives,
                      const std::string& target) {
    KeptStyle style;
    MarkerFile marker(installFolder, drives, style);
    // The old marker is read before AccessMarker writes the new one, since its style would be lost
    // afterwards.
    if (const auto old = marker.Read()) style.SelectStyle(old->style);
    // Only a result of 1 counts as recorded. Anything else is a warning and not a failure: the job
    // file is already in place, and WriteJob still returns 0.
    if (marker.AccessMarker(target, MARKER_WRITE) == 1) return;
    std::fprintf(stderr,
                 "pressvault-cli: the volume serial of the disk of %s cannot be recorded; the "
                 "first run needs --new-job\n",
                 target.c_str());
}

int WriteJob(CliContext& context, const std::vector<std::string>& args) {
    std::optional<std::string> target;
    std::vector<std::string> sources;
    bool allowSystemDisk = false;
    ArgumentParser parser;
    parser.Positionals(sources)
        .Flag("--allow-system-disk", allowSystemDisk)
        .Option("--target", "PATH", [&target](const std::string& value) {
            // The text returned here is the complaint about the option, and an empty optional
            // accepts the value. A second --target is refused instead of replacing the first.
            if (target) return std::optional<std::string>("is given twice");
            target = value;
            return std::optional<std::string>();
        });
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    if (!target) return BadArguments(kHelp, "--target PATH is missing");
    if (sources.empty()) return BadArguments(kHelp, "no SOURCE given: name the folders to back up");
    const std::string folder = context.Texts().InstallFolder();
    const std::string path = JobFilePath(folder);
    // These two checks need only the typed paths, so they come before the machine is asked for.
    if (auto reason = CheckJobChoice(*target, sources)) return Fail("job not saved: " + *reason);
    if (auto reason = JobRefusalReason(*target, sources)) return Fail("job not saved: " + *reason);
    IMachine* machine = context.Machine();
    if (!machine) return 2;
    // From here on the checks look at the machine's files and drives.
    if (auto reason = CheckTypedJob(machine->Files(), *target, sources))
        return Fail("job not saved: " + *reason);
    if (auto reason = CheckLinkedItems(machine->Files(), sources))
        return Fail("job not saved: " + *reason);
    const SystemDisk systemDisk = allowSystemDisk ? SystemDisk::Allowed : SystemDisk::Refused;
    // The problem text is a predicate: it continues the sentence that starts with "the target
    // PATH".
    if (auto problem = TargetDiskProblem(*target, machine->Drives(), systemDisk))
        return Fail("job not saved: the target " + *target + " " + *problem +
                    "; mount the backup disk first, or add --allow-system-disk to back up onto "
                    "the system disk");
    // A simulated machine's own install folder is made with its first job.
    if (context.InstallFolderIsSimulated()) machine->Files().CreateDirectory(folder);
    // The permission goes with this job only: without the option an earlier
    // one is withdrawn before the new job is in place.
    const bool permitted = systemDisk == SystemDisk::Allowed ? AllowSystemDiskFor(folder, *target)
                                                             : WithdrawSystemDisk(folder);
    // Stopping here keeps the saved job from being paired with a permission that was not updated
    // for it.
    if (!permitted)
        return Fail("cannot write " + SystemDiskFilePath(folder) + "; the job is not saved");
    // Only Written goes on to report the job and touch the marker file; the other results leave
    // with status 2.
    switch (WriteJobFile(path, *target, sources)) {
        case WriteJobResult::Written:
            PrintSaved(path, *target, sources);
            RecordTargetDisk(folder, machine->Drives(), *target);
            return 0;
        case WriteJobResult::NotCreated:
            return Fail("cannot create a job file next to " + path);
        case WriteJobResult::WriteFailed:
            return Fail("writing " + path + " failed; the previous job is kept");
        // Leaves the switch for the return below, which also covers a value that no case names.
        case WriteJobResult::Unreadable:
            break;
    }
    return Fail("job not saved: it could not be read back");
}

// Prints while it reads: the target and the items before an unreadable one are already out when
// the command fails with status 2.
int ShowJob(CliContext& context) {
    const std::string path = JobFilePath(context.Texts().InstallFolder());
    const auto file = JobFileReader::Open(path);
    if (!file) return Fail("no job file at " + path);
    const JobHeader header = ReadJobHeader(*file);
    switch (header.status) {
        case JobHeaderStatus::Ok:
            break;
        case JobHeaderStatus::ReadFailed:
            return Fail("cannot read " + path);
        case JobHeaderStatus::NotAJob:
            return Fail(path + " is not a job file");
        case JobHeaderStatus::CountUnreadable:
            return Fail(path + ": the item count is unreadable");
    }
    std::printf("target\t%s\n", EscapeField(header.target).c_str());
    // Items can be reached only in order, because the place of the next one is known once the
    // current one has been read.
    uint64_t offset = header.firstItemOffset;
    // Items count from 1, so a count of 3 reads items 1, 2 and 3, and a count of 0 prints the
    // target line alone.
    for (int i = 1; i <= header.count; ++i) {
        const auto item = ReadJobItem(*file, offset, i);
        if (!item) {
            // Stdout may be buffered while stderr is not; flushing first keeps the items ahead of
            // the error when both go to the same place.
            std::fflush(stdout);
            return Fail(path + ": item " + std::to_string(i) + " is unreadable");
        }
        std::printf("item\t%d\t%s\n", i, EscapeField(item->path).c_str());
        offset = item->nextOffset;
    }
    return 0;
}

int JobCommand(CliContext& context, const std::vector<std::string>& args) {
    // Has to come before the parser below, which is not taught --target or --allow-system-disk.
    // WriteJob gets the arguments without the leading word: "write --target /b /a" arrives as
    // "--target /b /a".
    if (!args.empty() && args[0] == "write")
        return WriteJob(context, {args.begin() + 1, args.end()});
    ArgumentParser parser;
    std::vector<std::string> words;
    parser.Positionals(words);
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    if (words.empty()) return BadArguments(kHelp, "write or show is missing");
    if (words[0] != "show") return BadArguments(kHelp, "unknown job command " + Quoted(words[0]));
    if (words.size() > 1) return BadArguments(kHelp, "unexpected argument " + Quoted(words[1]));
    return ShowJob(context);
}

const CliCommandRegistrar kJob("job", &JobCommand, kHelp);

}  // namespace
}  // namespace pv::cli
