/*
 * Checks the desktop notice made from a finished run's record: its heading, its body, its action
 * buttons and whether ejecting the drive is offered. Table rows go through MakeRunNotice, while
 * markup escaping and the wording of durations are tested on their own.
 */
#include "core/job/RunNotice.h"

#include <gtest/gtest.h>

namespace pv {
namespace {

// The counts are the same for each row: 3 140 000 000 bytes read as 3.1 GB and 125 seconds as 2
// min 5 s.
RunRecord Record(RunOutcome outcome, const char* caption, const char* text) {
    RunRecord r;
    r.target = "/media/u/E/FilesBackup";
    r.outcome = outcome;
    r.caption = caption;
    r.text = text;
    r.files = 1240;
    r.bytes = 3'140'000'000;
    r.seconds = 125;
    return r;
}

struct NoticeCase {
    const char* name;
    RunRecord record;
    const char* summary;
    const char* body;
    bool offerEject;
};

// GoogleTest finds this by argument type and prints the row's name in its messages instead of the
// raw bytes.
void PrintTo(const NoticeCase& c, std::ostream* os) { *os << c.name; }

class RunNoticeTest : public ::testing::TestWithParam<NoticeCase> {};

TEST_P(RunNoticeTest, SaysHowTheRunEndedWhereAndWhatItDid) {
    const RunNotice notice = MakeRunNotice(GetParam().record);
    EXPECT_EQ(notice.summary, GetParam().summary);
    EXPECT_EQ(notice.body, GetParam().body);
    EXPECT_EQ(notice.offerEject, GetParam().offerEject);
    std::vector<std::string> keys;
    // Only the keys are compared, not the labels. Their order counts: "open" comes first and needs
    // a target, "eject" follows when offered.
    for (const auto& [key, label] : notice.actions) keys.push_back(key);
    std::vector<std::string> expected;
    if (!GetParam().record.target.empty()) expected.push_back("open");
    if (GetParam().offerEject) expected.push_back("eject");
    EXPECT_EQ(keys, expected);
}

TEST(NoticeMarkupTest, EscapesWhatMarkupWouldRead) {
    // The & of an inserted &lt; must not be escaped again, which would give &amp;lt;.
    EXPECT_EQ(NoticeMarkup("/media/u/<E> & more"), "/media/u/&lt;E&gt; &amp; more");
    EXPECT_EQ(NoticeMarkup("plain \"text\""), "plain \"text\"");
}

// A complete run leaves out caption and text, and a refused one leaves out the counts, as it
// copied nothing. Eject is offered after complete and incomplete runs, but not after failed or
// refused ones.
INSTANTIATE_TEST_SUITE_P(
    Job, RunNoticeTest,
    ::testing::Values(
        NoticeCase{"Complete", Record(RunOutcome::Complete, "Information", "Copy complete!"),
                   "Backup complete",
                   "/media/u/E/FilesBackup\n1 240 files, 3.1 GB in 2 min 5 s", true},
        NoticeCase{"Incomplete",
                   Record(RunOutcome::Incomplete, "Entries Passed Over", "2 entries were passed over"),
                   "Backup incomplete",
                   "/media/u/E/FilesBackup\n1 240 files, 3.1 GB in 2 min 5 s\nEntries Passed Over: "
                   "2 entries were passed over",
                   true},
        NoticeCase{"Failed", Record(RunOutcome::Failed, "Copy Fail", "Could not copy /a: No space"),
                   "Backup failed",
                   "/media/u/E/FilesBackup\n1 240 files, 3.1 GB in 2 min 5 s\nCopy Fail: Could not "
                   "copy /a: No space",
                   false},
        NoticeCase{"Refused",
                   Record(RunOutcome::Refused, "Different Volume",
                          "The volume with last setting is different!"),
                   "Backup refused",
                   "/media/u/E/FilesBackup\nDifferent Volume: The volume with last setting is "
                   "different!",
                   false},
        NoticeCase{"NoJob", [] {
                       RunRecord r = Record(RunOutcome::Refused, "No Path File", "reset!");
                       // Without a target the body opens with "No backup folder" and there is no
                       // "open" action.
                       r.target.clear();
                       return r;
                   }(),
                   "Backup refused", "No backup folder\nNo Path File: reset!", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Parts that are zero are left out, and from one hour up the seconds are dropped: 3725 = 3600 +
// 120 + 5 gives "1 h 2 min".
TEST(DurationTextTest, ReadsAsPeopleSayIt) {
    EXPECT_EQ(DurationText(0), "under a second");
    EXPECT_EQ(DurationText(42), "42 s");
    EXPECT_EQ(DurationText(120), "2 min");
    EXPECT_EQ(DurationText(125), "2 min 5 s");
    EXPECT_EQ(DurationText(3600), "1 h");
    EXPECT_EQ(DurationText(3725), "1 h 2 min");
}

}  // namespace
}  // namespace pv
