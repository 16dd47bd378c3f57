/*
 * Builds the notice shown for a run, with its summary, body and action buttons, from the run's
 * record. MakeRunNotice puts the body together line by line, using DurationText for the time
 * taken. It leaves the body as plain text; NoticeMarkup is a separate step for text that will be
 * read as markup.
 */
#include "core/job/RunNotice.h"

#include "core/job/LastBackupText.h"
#include "core/texts/HumanSize.h"

namespace pv {

// Uses at most two units and leaves out a zero second one: 125 gives "2 min 5 s", 3600 gives "1
// h". From an hour on the seconds are dropped, so 3725 gives "1 h 2 min".
std::string DurationText(uint64_t seconds) {
    if (seconds == 0) return "under a second";
    if (seconds < 60) return std::to_string(seconds) + " s";
    if (seconds < 3600) {
        std::string text = std::to_string(seconds / 60) + " min";
        if (seconds % 60) text += " " + std::to_string(seconds % 60) + " s";
        return text;
    }
    std::string text = std::to_string(seconds / 3600) + " h";
    if (seconds % 3600 / 60) text += " " + std::to_string(seconds % 3600 / 60) + " min";
    return text;
}

RunNotice MakeRunNotice(const RunRecord& record) {
    RunNotice notice;
    notice.summary = "Backup " + std::string(OutcomeName(record.outcome));
    notice.offerEject =
        record.outcome == RunOutcome::Complete || record.outcome == RunOutcome::Incomplete;
    notice.body = record.target.empty() ? "No backup folder" : record.target;
    // A refused run copied nothing; the others say what they did.
    if (record.outcome != RunOutcome::Refused)
        notice.body += "\n" + GroupedCount(record.files) +
                       (record.files == 1 ? " file, " : " files, ") + HumanSize(record.bytes) +
                       " in " + DurationText(record.seconds);
    if (record.outcome != RunOutcome::Complete && !record.caption.empty())
        notice.body += "\n" + record.caption + ": " + record.text;
    // Both actions need a backup folder, so without a target there are none, even when offerEject
    // is set.
    if (!record.target.empty()) {
        notice.actions.emplace_back(kOpenFolderAction, "Open backup folder");
        if (notice.offerEject) notice.actions.emplace_back(kEjectDiskAction, "Eject disk");
    }
    return notice;
}

// Works in a single pass over the input, so the ampersands it adds itself are not escaped again.
// Applying it twice to the same text would do so.
std::string NoticeMarkup(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace pv
