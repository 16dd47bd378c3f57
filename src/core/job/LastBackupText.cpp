/*
 * Turns run records and saved jobs into the short lines of text shown to the user. LastBackupText
 * picks which runs to mention and leaves the wording of each to HowItEnded, which takes the time
 * from When and the file count from Counted. The job texts share StyleCaption, and ReplacedJobText
 * describes both the old and the new job through JobInBrief. Nothing here keeps state or reads a
 * clock: the caller passes in the current time, so the same input gives the same text.
 */
#include "core/job/LastBackupText.h"

#include <charconv>
#include <string_view>

namespace pv {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The whole text must be consumed, so "07" gives 7 while "1x" and an empty text give -1, which the
// range checks in When turn down.
int Number(std::string_view text) {
    int value = -1;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && at == text.data() + text.size() ? value : -1;
}

// "today 18:02" on the day of now, "17 Dec 21:40" in its year, else
// "17 Dec 2025 21:40"; a time that is not as the records write it is shown
// as it stands.
std::string When(const std::string& started, const WallTime& now) {
    const std::string_view s(started);
    // Sixteen characters reach through the minutes, as in "2025-12-17T21:40". Checking the length
    // first keeps the indexing and the cuts below inside the text.
    if (s.size() < 16 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':') return started;
    const int month = Number(s.substr(5, 2));
    const int day = Number(s.substr(8, 2));
    // The month indexes kMonths below, so it must be within 1 to 12 before it is used.
    if (month < 1 || month > 12 || day < 1) return started;
    const std::string clock(s.substr(11, 5));
    const std::string today = FormatLocalTime(now);
    // Days are compared as text, the first ten characters of each, which relies on FormatLocalTime
    // writing the date in the same form as the records.
    if (s.substr(0, 10) == std::string_view(today).substr(0, 10)) return "today " + clock;
    std::string date = std::to_string(day) + " " + kMonths[month - 1];
    if (s.substr(0, 4) != std::string_view(today).substr(0, 4))
        date += " " + std::string(s.substr(0, 4));
    return date + " " + clock;
}

}  // namespace

// Only exactly 1 takes the singular; 0 reads "0 files".
std::string Counted(uint64_t count, const char* one, const char* many) {
    return GroupedCount(count) + " " + (count == 1 ? one : many);
}

// Blanks go in from the right, so the positions still to come don't shift: 1234567 gets one at 4,
// then one at 1, giving "1 234 567". The position is signed because it starts at or below zero for
// numbers of up to three digits, which then stay unchanged.
std::string GroupedCount(uint64_t count) {
    std::string digits = std::to_string(count);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

namespace {

// "today 18:02, complete, 1 240 files", "17 Dec 21:40, failed: Copy Fail".
std::string HowItEnded(const RunRecord& run, const WallTime& now) {
    std::string text = When(run.started, now) + ", " + std::string(OutcomeName(run.outcome));
    // A start without its end: the run is still working, or was killed.
    if (run.outcome == RunOutcome::Started) return text + ", no end recorded";
    // A complete run tells its file count; one that ended otherwise tells its caption, if it has
    // one.
    if (run.outcome == RunOutcome::Complete)
        text += ", " + Counted(run.files, "file", "files");
    else if (!run.caption.empty())
        text += ": " + run.caption;
    return text;
}

const char* StyleCaption(BackupStyle style) {
    return style == BackupStyle::Sync ? "Synchronize" : "Copy";
}

// "2 folders into /t (/a, /b)", naming the first few folders.
std::string JobInBrief(const SavedJob& job) {
    // With five folders the first three are named, followed by " and 2 more"; with three or fewer
    // nothing is added.
    constexpr std::size_t kNamed = 3;
    std::string folders;
    for (std::size_t i = 0; i < job.items.size() && i < kNamed; ++i)
        folders += (i ? ", " : "") + job.items[i];
    if (job.items.size() > kNamed)
        folders += " and " + GroupedCount(job.items.size() - kNamed) + " more";
    return Counted(job.items.size(), "folder", "folders") + " into " + job.target + " (" + folders +
           ")";
}

}  // namespace

std::string LastBackupText(const std::optional<RunRecord>& last,
                           const std::optional<RunRecord>& lastComplete, const WallTime& now) {
    if (!last) return "No backup yet";
    // When the last run is itself complete, it is the last backup too, and lastComplete is not
    // looked at.
    if (last->outcome == RunOutcome::Complete) return "Last backup: " + HowItEnded(*last, now);
    const std::string lastRun = "last run " + HowItEnded(*last, now);
    if (!lastComplete) return "No complete backup yet; " + lastRun;
    return "Last backup: " + HowItEnded(*lastComplete, now) + "; " + lastRun;
}

std::string SavedJobText(std::size_t items, const std::string& target, BackupStyle style) {
    return "Saved: " + Counted(items, "folder", "folders") + " to " + target + " (" +
           StyleCaption(style) + ")";
}

std::string SavedJobTip(const SavedJob& job, BackupStyle style, const std::string& jobFile) {
    std::string tip = "The saved job, " + jobFile + "\nBacks up into " + job.target + ":";
    for (const std::string& item : job.items) tip += "\n  " + item;
    return tip + "\nStyle: " + StyleCaption(style);
}

std::string ReplacedJobText(const SavedJob& before, const SavedJob& now) {
    return "The job saved before is replaced. It backed up " + JobInBrief(before) +
           "; the job now saved backs up " + JobInBrief(now) + ".";
}

}  // namespace pv
