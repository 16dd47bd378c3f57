/*
 * Reports the saved job, the marker file and the last run, or with --history the last records of
 * the run history. StatusCommand reads the history in both modes, because its exit status depends
 * on the last run even when only raw records are printed. Without --history it also needs the
 * machine, whose drives the marker file is opened with. Missing parts show as placeholder values,
 * and a history that cannot be read is reported on stderr.
 */
#include <charconv>
#include <cstdio>
#include <optional>

#include "core/job/JobFile.h"
#include "core/job/MarkerFile.h"
#include "core/job/RunHistory.h"
#include "core/texts/TabField.h"
#include "platform/machine/RunRecordFile.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

const CommandHelp kHelp{
    "status [--history N]",
    "Prints the saved job, the marker file and the last run, a KEY<TAB>VALUE line each.",
    "  --history N  the last N records of the run history instead, as the file has them\n"
    "Exits with 0 when the last run completed, else 1.\n"};

void PrintItem(const char* key, const std::string& value) {
    std::printf("%s\t%s\n", key, EscapeField(value).c_str());
}

// The marker file is only read here; the buttons it would set are nobody's.
class NoButtons final : public IStyleSelector {
  public:
    std::optional<BackupStyle> CheckedStyle() override { return std::nullopt; }
    void SelectStyle(BackupStyle) override {}
};

void PrintJob(const std::string& installFolder) {
    const std::string path = JobFilePath(installFolder);
    const auto file = JobFileReader::Open(path);
    PrintItem("job", file ? path : "none");
    // Without a file the header is a default one, and both tests below look at file before they
    // trust its status.
    const JobHeader header = file ? ReadJobHeader(*file) : JobHeader{};
    // A header whose item count is unreadable still has a target to show; only the sources are
    // left out then.
    const bool readable = file && (header.status == JobHeaderStatus::Ok ||
                                   header.status == JobHeaderStatus::CountUnreadable);
    PrintItem("target", readable ? header.target : "none");
    if (!file || header.status != JobHeaderStatus::Ok) return;
    uint64_t offset = header.firstItemOffset;
    for (int i = 1; i <= header.count; ++i) {
        const auto item = ReadJobItem(*file, offset, i);
        // An unreadable item ends the list without a message; the sources before it stay printed.
        if (!item) return;
        PrintItem("source", item->path);
        offset = item->nextOffset;
    }
}

// Two groups of four hex digits: 0x1234ABCD gives "1234-ABCD", and 0x2A gives "0000-002A".
std::string SerialText(uint32_t serial) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X-%04X", serial >> 16, serial & 0xFFFF);
    return text;
}

void PrintMarker(const std::string& installFolder, IMachine& machine) {
    NoButtons buttons;
    const auto marker = MarkerFile(installFolder, machine.Drives(), buttons).Read();
    PrintItem("style", marker ? std::string(StyleName(marker->style)) : "none");
    PrintItem("serial", marker ? SerialText(marker->serial) : "none");
}

// Prints the same seven keys whether or not there was a run, so a reader of the output can count
// on each of them.
void PrintLastRun(const LatestRuns& runs) {
    const auto& last = runs.last;
    const auto& complete = runs.lastComplete;
    PrintItem("lastRun", last ? last->started : "none");
    PrintItem("lastOutcome", last ? std::string(OutcomeName(last->outcome)) : "none");
    std::string message;
    // A run without a caption leaves lastMessage empty, even if it has a text.
    if (last && !last->caption.empty()) message = last->caption + ": " + last->text;
    PrintItem("lastMessage", message);
    PrintItem("lastFiles", std::to_string(last ? last->files : 0));
    PrintItem("lastBytes", std::to_string(last ? last->bytes : 0));
    PrintItem("lastSeconds", std::to_string(last ? last->seconds : 0));
    PrintItem("lastComplete", complete ? complete->started : "never");
}

// The whole text has to be a number of 1 or more: "12" passes, while "", "0", "-1", "12x" and a
// number too large for size_t give nullopt.
std::optional<std::size_t> ParseCount(const std::string& text) {
    std::size_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end || value == 0) return std::nullopt;
    return value;
}

// What the job, the marker file and the last runs say; exit 0 only when the
// last run completed.
int StatusCommand(CliContext& context, const std::vector<std::string>& args) {
    std::optional<std::size_t> history;
    ArgumentParser parser;
    parser.Option("--history", "N", [&history](const std::string& value) {
        history = ParseCount(value);
        return history ? std::optional<std::string>()
                       : "takes a number of records, 1 or more, not " + Quoted(value);
    });
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    const auto file = OpenRunRecordFile(context.RunRecordPath());
    RunHistory runs(*file);
    // Only what is shown is read, from the end of the file.
    std::optional<LatestRuns> latest;
    if (history) {
        const auto lines = runs.LastLines(*history);
        if (!lines) std::fprintf(stderr, "pressvault-cli: cannot read %s\n", runs.Path().c_str());
        // A failed read becomes an empty list here, so the command carries on to its exit status.
        // The lines are printed without EscapeField, just as they were read.
        for (const std::string& line : lines.value_or(std::vector<std::string>{}))
            std::printf("%s\n", line.c_str());
        latest = runs.Latest();
    } else {
        latest = runs.Latest();
        if (!latest) std::fprintf(stderr, "pressvault-cli: cannot read %s\n", runs.Path().c_str());
        IMachine* machine = context.Machine();
        if (!machine) return 2;
        const std::string installFolder = context.Texts().InstallFolder();
        PrintJob(installFolder);
        PrintMarker(installFolder, *machine);
        // An unreadable history prints like one without runs; the message on stderr tells the two
        // apart.
        PrintLastRun(latest.value_or(LatestRuns{}));
    }
    // The conditional makes a temporary optional, which the const reference keeps alive to the end
    // of the function. No history and no last run both end in exit status 1.
    const auto& last = latest ? latest->last : std::nullopt;
    return last && last->outcome == RunOutcome::Complete ? 0 : 1;
}

const CliCommandRegistrar kStatus("status", &StatusCommand, kHelp);

}  // namespace
}  // namespace pv::cli
