#include <cstdio>
#include <optional>

#include "core/job/JobChoice.h"
#include "core/job/JobFile.h"
#include "core/job/MarkerFile.h"
#include "core/job/SystemDiskPermission.h"
#include "core/job/TargetDisk.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliText.h"

namespace pv::cli {
namespace {

constexpr const char* kUsage = "job write [--allow-system-disk] --target PATH SOURCE... | job show";

int Fail(const std::string& reason) {
    std::fprintf(stderr, "pressvault-cli: %s\n", reason.c_str());
    return 2;
}

// The style a marker file written before any run keeps: the one of the
// marker it replaces, else Copy.
class KeptStyle final : public IStyleSelector {
  public:
    std::optional<BackupStyle> CheckedStyle() override { return m_style; }
    void SelectStyle(BackupStyle style) override { m_style = style; }

  private:
    BackupStyle m_style = BackupStyle::Copy;
};

// The marker file names the target's disk, as after a first run, so that
// the next run goes to that disk only.
void RecordTargetDisk(const std::string& installFolder, IDriveSource& drives,
                      const std::string& target) {
    KeptStyle style;
    MarkerFile marker(installFolder, drives, style);
    if (const auto old = marker.Read()) style.SelectStyle(old->style);
    if (marker.AccessMarker(target, MARKER_WRITE) == 1) return;
    std::fprintf(stderr,
                 "pressvault-cli: the volume serial of the disk of %s cannot be recorded; the "
                 "first run needs --new-job\n",
                 target.c_str());
}

int WriteJob(CliContext& context, const std::vector<std::string>& args) {
    std::optional<std::string> target;
    std::vector<std::string> sources;
    SystemDisk systemDisk = SystemDisk::Refused;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--allow-system-disk") {
            systemDisk = SystemDisk::Allowed;
        } else if (args[i] == "--target") {
            if (target || i + 1 >= args.size()) return PrintUsage(kUsage);
            target = args[++i];
        } else if (args[i] == "--") {
            sources.insert(sources.end(), args.begin() + i + 1, args.end());
            break;
        } else {
            sources.push_back(args[i]);
        }
    }
    if (!target) return PrintUsage(kUsage);
    IMachine* machine = context.Machine();
    if (!machine) return 2;
    const std::string installFolder = context.Texts().InstallFolder();
    const std::string path = JobFilePath(installFolder);
    if (auto reason = CheckJobChoice(*target, sources)) return Fail("job not saved: " + *reason);
    if (auto reason = JobRefusalReason(*target, sources)) return Fail("job not saved: " + *reason);
    if (auto problem = TargetDiskProblem(*target, machine->Drives(), systemDisk))
        return Fail("job not saved: the target " + *target + " " + *problem +
                    "; mount the backup disk first, or add --allow-system-disk to back up onto "
                    "the system disk");
    // The permission goes with this job only: without the option an earlier
    // one is withdrawn before the new job is in place.
    const bool permitted = systemDisk == SystemDisk::Allowed
                               ? AllowSystemDiskFor(installFolder, *target)
                               : WithdrawSystemDisk(installFolder);
    if (!permitted)
        return Fail("cannot write " + SystemDiskFilePath(installFolder) + "; the job is not saved");
    switch (WriteJobFile(path, *target, sources)) {
        case WriteJobResult::Written:
            RecordTargetDisk(installFolder, machine->Drives(), *target);
            return 0;
        case WriteJobResult::NotCreated:
            return Fail("cannot create a job file next to " + path);
        case WriteJobResult::WriteFailed:
            return Fail("writing " + path + " failed; the previous job is kept");
        case WriteJobResult::Unreadable:
            break;
    }
    return Fail("job not saved: it could not be read back");
}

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
    std::printf("target\t%s\n", LastField(header.target).c_str());
    uint64_t offset = header.firstItemOffset;
    for (int i = 1; i <= header.count; ++i) {
        const auto item = ReadJobItem(*file, offset, i);
        if (!item) {
            std::fflush(stdout);
            return Fail(path + ": item " + std::to_string(i) + " is unreadable");
        }
        std::printf("item\t%d\t%s\n", i, LastField(item->path).c_str());
        offset = item->nextOffset;
    }
    return 0;
}

int JobCommand(CliContext& context, const std::vector<std::string>& args) {
    if (args.empty()) return PrintUsage(kUsage);
    if (args[0] == "write") return WriteJob(context, {args.begin() + 1, args.end()});
    if (args[0] == "show" && args.size() == 1) return ShowJob(context);
    return PrintUsage(kUsage);
}

const CliCommandRegistrar kJob("job", &JobCommand, kUsage);

}  // namespace
}  // namespace pv::cli
