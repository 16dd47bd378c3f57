#include <cstdio>
#include <optional>

#include "core/job/JobChoice.h"
#include "core/job/JobFile.h"
#include "tools/cli/CliCommand.h"
#include "tools/cli/CliText.h"

namespace pv::cli {
namespace {

constexpr const char* kUsage = "job write --target PATH SOURCE... | job show";

int Fail(const std::string& reason) {
    std::fprintf(stderr, "pressvault-cli: %s\n", reason.c_str());
    return 2;
}

int WriteJob(CliContext& context, const std::vector<std::string>& args) {
    std::optional<std::string> target;
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--target") {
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
    const std::string path = JobFilePath(context.Texts().InstallFolder());
    if (auto reason = CheckJobChoice(*target, sources)) return Fail("job not saved: " + *reason);
    if (auto reason = JobRefusalReason(*target, sources)) return Fail("job not saved: " + *reason);
    switch (WriteJobFile(path, *target, sources)) {
        case WriteJobResult::Written:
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
