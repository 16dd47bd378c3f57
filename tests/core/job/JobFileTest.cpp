/*
 * Fixes the byte layout of the saved job file and how its reader treats anything else. A job is
 * UTF-16 text, low byte first: the target, a two-character count, then one numbered record for
 * each source. Expected bytes mostly come from JobText, which builds the text without the writer,
 * so a mistake made alike by writer and reader still shows. ReadJob follows the order the reader
 * needs: open, header, then the items, each searched from the offset the one before returned.
 * Later tests feed in refused jobs, handmade headers and records, and cut or damaged files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "core/job/JobFile.h"
#include "support/ByteFiles.h"

namespace pv {
namespace {

using test::Latin1AsUtf16;
using test::NamesIn;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// A job as the file holds it, spelled out by hand.
std::string JobText(const std::string& target, const std::vector<std::string>& sources,
                    const std::string& countField) {
    // The count is passed apart from the sources, so a text can claim a number its records do not
    // back, such as "42" with one source. Each record begins and ends with its own line feed,
    // which leaves a blank line between two records.
    std::string text = "[TARGET_PATH]\n[ 0] #" + target + "\n\n[SOURCE_PATH_" + countField + "]";
    for (std::size_t i = 1; i <= sources.size(); ++i) {
        // Holds the two characters that "%2zu" gives for 1 to 99, padded with a space below ten,
        // and the terminating nul.
        char field[4];
        std::snprintf(field, sizeof field, "%2zu", i);
        text += "\n[" + std::string(field) + "] #" + sources[i - 1] + "# [" + field + "]\n";
    }
    return text;
}

struct ReadBack {
    JobHeader header;
    std::vector<std::string> items;
    // Number of the first item that could not be read, counted from 1. It is also empty when the
    // file did not open or the header was not Ok, so the header's status has to be looked at
    // first.
    std::optional<int> unreadableItem;
};

ReadBack ReadJob(const std::string& path) {
    ReadBack out;
    const auto file = JobFileReader::Open(path);
    if (!file) return out;
    out.header = ReadJobHeader(*file);
    if (out.header.status != JobHeaderStatus::Ok) return out;
    // The first search starts right behind the header, and each item read supplies the start of
    // the next. After a failed item there is no such offset, so the loop stops there and keeps the
    // items read so far.
    uint64_t offset = out.header.firstItemOffset;
    for (int i = 1; i <= out.header.count; ++i) {
        const auto item = ReadJobItem(*file, offset, i);
        if (!item) {
            out.unreadableItem = i;
            break;
        }
        out.items.push_back(item->path);
        offset = item->nextOffset;
    }
    return out;
}

TEST(JobFile, HeaderMarkerBytesAndTheExample) {
    TempFolder folder;
    const std::string path = folder / "path.txt";
    ASSERT_EQ(WriteJobFile(path, "/media/e/FilesBackup", {"/home/u/Docs", "/srv/Photos"}),
              WriteJobResult::Written);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Spelled out as bytes, two for each of the 20 characters ahead of the target, so that this
    // check does not rest on Latin1AsUtf16, which the full comparison below uses.
    const std::vector<uint8_t> headerMarker = {
        0x5B, 0, 0x54, 0, 0x41, 0, 0x52, 0, 0x47, 0, 0x45, 0, 0x54, 0, 0x5F, 0, 0x50, 0, 0x41, 0,
        0x54, 0, 0x48, 0, 0x5D, 0, 0x0A, 0, 0x5B, 0, 0x20, 0, 0x30, 0, 0x5D, 0, 0x20, 0, 0x23, 0};
    // Has to be an ASSERT: std::equal takes its length from the marker and would read past the end
    // of a shorter file.
    ASSERT_GE(bytes.size(), headerMarker.size());
    EXPECT_TRUE(std::equal(headerMarker.begin(), headerMarker.end(), bytes.begin()));
    EXPECT_EQ(bytes, Latin1AsUtf16("[TARGET_PATH]\n[ 0] #/media/e/FilesBackup\n\n[SOURCE_PATH_ 2]"
                                   "\n[ 1] #/home/u/Docs# [ 1]\n"
                                   "\n[ 2] #/srv/Photos# [ 2]\n"));
}

struct BytesCase {
    const char* name;
    std::string target;
    int sourceCount;
    const char* countField;
};

class JobFileBytes : public ::testing::TestWithParam<BytesCase> {};

TEST_P(JobFileBytes, WritesTheExactRecords) {
    const auto& c = GetParam();
    std::vector<std::string> sources;
    for (int i = 1; i <= c.sourceCount; ++i) sources.push_back("/home/u/item" + std::to_string(i));
    TempFolder folder;
    const std::string path = folder / "path.txt";
    ASSERT_EQ(WriteJobFile(path, c.target, sources), WriteJobResult::Written);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    EXPECT_EQ(bytes, Latin1AsUtf16(JobText(c.target, sources, c.countField)));

    // 76 + 2|target| + sum(28 + 2|path|), no byte-order mark, ending in one line feed.
    std::size_t size = 76 + 2 * c.target.size();
    // The 76 bytes are the header's 38 fixed units, the 28 are the 7 units before and the 7 after
    // each path. For "oneItem" that makes 76 + 2 * 20 + 28 + 2 * 13 = 170 bytes.
    for (const auto& s : sources) size += 28 + 2 * s.size();
    EXPECT_EQ(bytes.size(), size);
    // The low byte of the last unit is second from the end. The unit before it must be the "]" of
    // the end marker, not another line feed.
    EXPECT_EQ(bytes[bytes.size() - 2], 0x0A);
    EXPECT_NE(bytes[bytes.size() - 4], 0x0A);

    const ReadBack back = ReadJob(path);
    EXPECT_EQ(back.header.status, JobHeaderStatus::Ok);
    EXPECT_EQ(back.header.target, c.target);
    EXPECT_EQ(back.items, sources);
    // Nothing else may remain in the folder, such as a temporary file used while writing.
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"path.txt"});
}

INSTANTIATE_TEST_SUITE_P(Job, JobFileBytes,
                         ::testing::Values(BytesCase{"oneItem", "/media/e/FilesBackup", 1, " 1"},
                                           BytesCase{"nineItems", "/media/e/B", 9, " 9"},
                                           BytesCase{"tenItems", "/media/e/B", 10, "10"},
                                           BytesCase{"ninetyNine", "/media/e/B", 99, "99"},
                                           BytesCase{"emptyTarget", "", 3, " 3"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JobFile, PathsAreStoredAsUtf16Units) {
    TempFolder folder;
    const std::string path = folder / "path.txt";
    const std::string source = "/home/u/caf\xC3\xA9 \xF0\x9F\x98\x80";  // 15 units
    ASSERT_EQ(WriteJobFile(path, "/media/\xE6\x97\xA5", {source}), WriteJobResult::Written);
    const std::vector<uint8_t> bytes = ReadBytes(path);
    // Lengths count UTF-16 units, not UTF-8 bytes: the source takes 18 bytes in UTF-8 but 15 units
    // here, because the last character needs a surrogate pair and the accented letter one unit.
    // The sum is 76 + 16 + 28 + 30 = 150 bytes.
    EXPECT_EQ(bytes.size(), 76u + 2 * 8 + 28 + 2 * 15);
    const std::vector<uint8_t> target = {'/', 0, 'm', 0, 'e', 0, 'd',  0,
                                         'i', 0, 'a', 0, '/', 0, 0xE5, 0x65};
    // The target starts at byte 40, behind the 14 units of the first line and the 6 of "[ 0] #".
    EXPECT_TRUE(std::equal(target.begin(), target.end(), bytes.begin() + 40));
    EXPECT_EQ(ReadJob(path).items, std::vector<std::string>{source});
}

// The length includes the prefix and must not be smaller than it: the subtraction is unsigned and
// would wrap to a huge count.
std::string Units(std::size_t n, const std::string& prefix = "/") {
    return prefix + std::string(n - prefix.size(), 'x');
}

TEST(JobFile, LongestPathsAreReadBack) {
    TempFolder folder;
    const std::string path = folder / "path.txt";
    // 213 units for the target and 259 for a source are the longest the writer takes;
    // JobFileRefused tries each with one unit more.
    const std::string target = Units(213);
    // 259 units, with a character outside the basic plane counted as two.
    const std::string source = Units(257) + "\xF0\x9F\x98\x80";
    ASSERT_EQ(WriteJobFile(path, target, {source, Units(259)}), WriteJobResult::Written);
    const ReadBack back = ReadJob(path);
    EXPECT_EQ(back.header.target, target);
    EXPECT_EQ(back.items, (std::vector<std::string>{source, Units(259)}));
}

struct RefusedCase {
    const char* name;
    std::string target;
    std::vector<std::string> sources;
};

class JobFileRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JobFileRefused, WritesNothingAndKeepsThePreviousJob) {
    TempFolder folder;
    const std::string path = folder / "path.txt";
    // A good job is saved first, so that the comparison afterwards can show that a refusal leaves
    // its bytes alone.
    ASSERT_EQ(WriteJobFile(path, "/media/e/Old", {"/home/u/old"}), WriteJobResult::Written);
    const auto before = ReadBytes(path);
    // The reason given to the caller and the writer's own refusal are checked together, since both
    // must turn down the same jobs.
    EXPECT_TRUE(JobRefusalReason(GetParam().target, GetParam().sources));
    EXPECT_EQ(WriteJobFile(path, GetParam().target, GetParam().sources),
              WriteJobResult::Unreadable);
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"path.txt"});
}

// Some of these paths would read as structure: "/b\n[ 2] #x" holds a second start marker for item
// 2. Lengths are in units, so 212 plus a surrogate pair makes 214, one too many. The nul case
// passes its length, as the string would otherwise end at the nul. "\xE9" and "\xC3" announce
// continuation bytes that do not follow. A hundred sources do not fit a two-character count.
INSTANTIATE_TEST_SUITE_P(
    Job, JobFileRefused,
    ::testing::Values(RefusedCase{"target214", Units(214), {"/a"}},
                      RefusedCase{
                          "target213PlusWideCharacter", Units(212) + "\xF0\x9F\x98\x80", {"/a"}},
                      RefusedCase{"source260", "/t", {"/a", Units(260)}},
                      RefusedCase{"lineFeedInTarget", "/media/e/a\nb", {"/a"}},
                      RefusedCase{"lineFeedInSource", "/t", {"/a", "/b\n[ 2] #x"}},
                      RefusedCase{"nulInSource", "/t", {std::string("/a\0b", 4)}},
                      RefusedCase{"invalidUtf8Target", "/media/\xE9", {"/a"}},
                      RefusedCase{"invalidUtf8Source", "/t", {"/caf\xC3"}},
                      RefusedCase{"countMarkerInTarget", "/media/e/[SOURCE_PATH_ 1]", {"/a"}},
                      RefusedCase{"noSources", "/t", {}},
                      RefusedCase{"hundredSources", "/t", std::vector<std::string>(100, "/a")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobFile, SavingOverALongerJobLeavesNoTraceOfIt) {
    TempFolder folder;
    const std::string path = folder / "path.txt";
    // This job takes 76 + 2 * 23 + 40 * (28 + 400) = 17242 bytes, the next one 112, so any
    // remainder of the old text would show in the comparison.
    ASSERT_EQ(
        WriteJobFile(path, "/media/e/LongTargetName", std::vector<std::string>(40, Units(200))),
        WriteJobResult::Written);
    ASSERT_EQ(WriteJobFile(path, "/t", {"/a"}), WriteJobResult::Written);
    EXPECT_EQ(ReadBytes(path), Latin1AsUtf16(JobText("/t", {"/a"}, " 1")));
}

TEST(JobFile, TheNewJobKeepsTheAccessRightsOfTheOld) {
    TempFolder folder;
    const std::string path = folder / "path.txt";
    ASSERT_EQ(WriteJobFile(path, "/t", {"/a"}), WriteJobResult::Written);
    // With the common umask 022 a newly created file would get 0644, so finding 0640 after the
    // second save means the rights were carried over.
    std::filesystem::permissions(path, std::filesystem::perms(0640));
    ASSERT_EQ(WriteJobFile(path, "/t", {"/b"}), WriteJobResult::Written);
    EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0640));
}

TEST(JobFile, FailuresLeaveThePreviousJobAndNoTemporaryFile) {
    TempFolder folder;
    // The two results tell the stages apart: NotCreated when there is no folder to create a file
    // in, WriteFailed when the new file cannot take the place of the old name.
    EXPECT_EQ(WriteJobFile(folder / "missing/path.txt", "/t", {"/a"}), WriteJobResult::NotCreated);
    // A folder in the job file's place cannot be replaced by a file.
    std::filesystem::create_directories(folder / "path.txt/inside");
    EXPECT_EQ(WriteJobFile(folder / "path.txt", "/t", {"/a"}), WriteJobResult::WriteFailed);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "path.txt/inside"));
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"path.txt"});
}

TEST(JobFile, OnlyRegularFilesOpen) {
    TempFolder folder;
    EXPECT_EQ(JobFileReader::Open(folder / "path.txt"), nullptr);
    EXPECT_EQ(JobFileReader::Open(folder.Path()), nullptr);
    // The system would open this device for reading without complaint; it is turned down because
    // it is not a regular file.
    EXPECT_EQ(JobFileReader::Open("/dev/null"), nullptr);
}

struct HeaderCase {
    const char* name;
    std::vector<uint8_t> bytes;
    JobHeaderStatus status;
    std::string target;
    int count;
    // Counted in bytes from the start of the file, it points just behind the "]" of the count. It
    // is compared only for Ok headers, so the other cases can leave it at 0.
    uint64_t firstItemOffset = 0;
};

class JobHeaderRead : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(JobHeaderRead, ReadsTargetAndCount) {
    const auto& c = GetParam();
    TempFolder folder;
    WriteBytes(folder / "path.txt", c.bytes);
    const auto file = JobFileReader::Open(folder / "path.txt");
    ASSERT_NE(file, nullptr);
    const JobHeader header = ReadJobHeader(*file);
    EXPECT_EQ(header.status, c.status);
    // Compared for every status: an unreadable count still delivers the target, while NotAJob
    // leaves it empty.
    EXPECT_EQ(header.target, c.target);
    if (c.status == JobHeaderStatus::Ok) {
        EXPECT_EQ(header.count, c.count);
        EXPECT_EQ(header.firstItemOffset, c.firstItemOffset);
    }
}

HeaderCase Header(const char* name, const std::string& target, const std::string& field,
                  JobHeaderStatus status, int count = 0) {
    // The text always carries a single record, whatever count the field claims, because reading
    // the header does not check the records. For "/t" the first item is expected at 76 + 2 * 2 =
    // 80.
    return {name,   Latin1AsUtf16(JobText(target, {"/a"}, field)),
            status, status == JobHeaderStatus::NotAJob ? "" : target,
            count,  76 + 2 * target.size()};
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The lengths around 213 mark the edge of what is searched, 250 units. The count marker ends at
// unit 20 + 213 + 2 + 13 = 248 and the count at 250. With 214 or 215 units the marker still fits
// but the count does not, hence CountUnreadable; with 216 the marker itself ends at 251 and the
// file is NotAJob. A byte-order mark ahead is tolerated and moves the first item by 2 bytes.
INSTANTIATE_TEST_SUITE_P(
    Job, JobHeaderRead,
    ::testing::Values(
        Header("spaceDigit", "/t", " 5", JobHeaderStatus::Ok, 5),
        Header("zeroDigit", "/t", "05", JobHeaderStatus::Ok, 5),
        Header("spaceZero", "/t", " 0", JobHeaderStatus::Ok, 0),
        Header("twoDigits", "/t", "42", JobHeaderStatus::Ok, 42),
        Header("digitSpace", "/t", "5 ", JobHeaderStatus::CountUnreadable),
        Header("letter", "/t", " x", JobHeaderStatus::CountUnreadable),
        Header("minus", "/t", "-1", JobHeaderStatus::CountUnreadable),
        Header("target213", Units(213), " 1", JobHeaderStatus::Ok, 1),
        Header("target214", Units(214), " 1", JobHeaderStatus::CountUnreadable),
        Header("target215", Units(215), " 1", JobHeaderStatus::CountUnreadable),
        Header("target216", Units(216), " 1", JobHeaderStatus::NotAJob),
        HeaderCase{"emptyFile", {}, JobHeaderStatus::NotAJob, "", 0},
        HeaderCase{"lowerCaseMarker", Latin1AsUtf16("[target_path]\n[ 0] #/t\n\n[SOURCE_PATH_ 1]"),
                   JobHeaderStatus::NotAJob, "", 0},
        HeaderCase{"noCountMarker", Latin1AsUtf16("[TARGET_PATH]\n[ 0] #/t\n\n"),
                   JobHeaderStatus::NotAJob, "", 0},
        HeaderCase{"countMarkerFirst",
                   Latin1AsUtf16("[SOURCE_PATH_ 1]\n[TARGET_PATH]\n[ 0] #/t\n\n"),
                   JobHeaderStatus::NotAJob, "", 0},
        HeaderCase{"utf8Text",
                   [] {
                       // Copied with one byte for each character, so the two-byte form of the
                       // marker does not occur in it.
                       const std::string t = JobText("/t", {"/a"}, " 1");
                       return std::vector<uint8_t>(t.begin(), t.end());
                   }(),
                   JobHeaderStatus::NotAJob, "", 0},
        HeaderCase{"byteOrderMarkAhead",
                   Concat({0xFF, 0xFE}, Latin1AsUtf16(JobText("/t", {"/a"}, " 1"))),
                   JobHeaderStatus::Ok, "/t", 1, 2 + 76 + 2 * 2},
        HeaderCase{
            "nulBeforeCount",
            Concat(Latin1AsUtf16("[TARGET_PATH]\n[ 0] #/t\n\n[SOURCE_PATH_"), {0, 0, '1', 0}),
            JobHeaderStatus::CountUnreadable, "/t", 0},
        HeaderCase{"loneSurrogateInTarget",
                   Concat(Concat(Latin1AsUtf16("[TARGET_PATH]\n[ 0] #/"), {0x00, 0xD8}),
                          Latin1AsUtf16("\n\n[SOURCE_PATH_ 1]")),
                   JobHeaderStatus::NotAJob, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobFile, ItemRecordsAreFoundByTheirNumber) {
    TempFolder folder;
    const std::string path = folder / "path.txt";
    // Item 2 missing from the middle; item 3 without its end marker.
    WriteBytes(path, Latin1AsUtf16("[TARGET_PATH]\n[ 0] #/t\n\n[SOURCE_PATH_ 4]"
                                   "\n[ 1] #/one# [ 1]\n\n[ 3] #/three# [ 3]\n"
                                   "\n[ 4] #/four# [ 5]\n"));
    const auto file = JobFileReader::Open(path);
    const JobHeader header = ReadJobHeader(*file);
    ASSERT_EQ(header.status, JobHeaderStatus::Ok);
    const auto one = ReadJobItem(*file, header.firstItemOffset, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->path, "/one");
    EXPECT_EQ(one->nextOffset, header.firstItemOffset + 2 * (7 + 4 + 7));
    // Item 2 has no start marker from here on. The record of item 3 that comes next is not taken
    // in its place.
    EXPECT_FALSE(ReadJobItem(*file, one->nextOffset, 2));
    // The window starts at the offset: item 3 is found although 2 is missing.
    const auto three = ReadJobItem(*file, one->nextOffset, 3);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->path, "/three");
    // The record opens as item 4 but closes as item 5, and both markers must carry the number
    // asked for.
    EXPECT_FALSE(ReadJobItem(*file, three->nextOffset, 4));
    // Numbers run from 1 to 99. 0 is refused although "[ 0] #" is used for the target, and 100
    // would need a third digit.
    EXPECT_FALSE(ReadJobItem(*file, header.firstItemOffset, 0));
    EXPECT_FALSE(ReadJobItem(*file, header.firstItemOffset, 100));
    // An offset far beyond the end of the file yields no item.
    EXPECT_FALSE(ReadJobItem(*file, 1u << 20, 1));
}

struct ItemCase {
    const char* name;
    std::vector<uint8_t> record;
    std::optional<std::string> path;
};

class JobItemRead : public ::testing::TestWithParam<ItemCase> {};

TEST_P(JobItemRead, TakesOnlyWellFormedRecords) {
    TempFolder folder;
    WriteBytes(folder / "path.txt", GetParam().record);
    const auto file = JobFileReader::Open(folder / "path.txt");
    // The record stands alone at offset 0: an item is found by offset and number, without a header
    // before it.
    const auto item = ReadJobItem(*file, 0, 1);
    EXPECT_EQ(item ? std::optional(item->path) : std::nullopt, GetParam().path);
}

// An empty path is a valid record as long as both markers have their own "#"; in "markersOverlap"
// one "#" would have to serve as the end of the first and the start of the second. The end marker
// counts only behind the start marker. 259 units are the longest path taken, as in the writer, and
// a surrogate without its partner cannot be turned into UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Job, JobItemRead,
    ::testing::Values(
        ItemCase{"emptyPath", Latin1AsUtf16("\n[ 1] ## [ 1]\n"), ""},
        ItemCase{"path259", Latin1AsUtf16("\n[ 1] #" + Units(259) + "# [ 1]\n"), Units(259)},
        ItemCase{"path260", Latin1AsUtf16("\n[ 1] #" + Units(260) + "# [ 1]\n"), std::nullopt},
        ItemCase{"markersOverlap", Latin1AsUtf16("\n[ 1] # [ 1]\n"), std::nullopt},
        ItemCase{"endBeforeStart", Latin1AsUtf16("# [ 1]\n\n[ 1] #/a"), std::nullopt},
        ItemCase{"pastTheWindow", Latin1AsUtf16("\n[ 1] #" + Units(500) + "# [ 1]\n"),
                 std::nullopt},
        ItemCase{"otherNumber", Latin1AsUtf16("\n[ 2] #/a# [ 2]\n"), std::nullopt},
        ItemCase{
            "loneSurrogate",
            Concat(Concat(Latin1AsUtf16("\n[ 1] #/"), {0x00, 0xDC}), Latin1AsUtf16("# [ 1]\n")),
            std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JobFile, TruncatedAndDamagedFilesFailCleanly) {
    const std::vector<uint8_t> whole =
        Latin1AsUtf16(JobText("/media/e/FilesBackup", {"/home/u/Docs", "/srv/Photos"}, " 2"));
    TempFolder folder;
    const std::string path = folder / "path.txt";
    // The last byte is the zero half of a line feed, which a zeroed buffer
    // supplies anyway; every shorter cut must fail.
    for (std::size_t size = 0; size + 1 < whole.size(); ++size) {
        // The whole job is 218 bytes long, so the cuts run from 0 to 216 bytes, odd sizes
        // included, which end in half a unit.
        WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.begin() + size));
        const ReadBack back = ReadJob(path);
        // A cut file never reads as the whole job.
        EXPECT_FALSE(back.header.status == JobHeaderStatus::Ok && back.items.size() == 2 &&
                     !back.unreadableItem)
            << size;
    }
    // The fixed seed gives the same damage on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<uint8_t> damaged = whole;
        for (int k = 0; k < 4; ++k)
            damaged[random() % damaged.size()] = static_cast<uint8_t>(random());
        WriteBytes(path, damaged);
        const ReadBack back = ReadJob(path);
        // The damage may change the count to a larger number, but only two records exist, so no
        // more than two items may come back.
        EXPECT_LE(back.items.size(), 2u);
    }
}

// The whole job for showing it: missing, unreadable (no job, or cut short)
// or read.
TEST(JobFile, ASavedJobIsReadWholeOrNotAtAll) {
    TempFolder folder;
    const std::string path = folder / "path.txt";
    EXPECT_EQ(ReadSavedJob(path).status, SavedJobStatus::Missing);
    ASSERT_EQ(WriteJobFile(path, "/media/e/FB", {"/home/u/Docs", "/srv/Photos"}),
              WriteJobResult::Written);
    const SavedJobRead read = ReadSavedJob(path);
    EXPECT_EQ(read.status, SavedJobStatus::Read);
    EXPECT_EQ(read.job, (SavedJob{"/media/e/FB", {"/home/u/Docs", "/srv/Photos"}}));
    const std::vector<uint8_t> whole = ReadBytes(path);
    // Twenty bytes are ten units: the 7 of the last end marker and 3 of the path before it. The
    // header and the first item stay intact, yet the job as a whole has to be Unreadable, not
    // returned with one source fewer.
    WriteBytes(path, std::vector<uint8_t>(whole.begin(), whole.end() - 20));
    EXPECT_EQ(ReadSavedJob(path).status, SavedJobStatus::Unreadable);
    WriteBytes(path, Latin1AsUtf16("no job"));
    EXPECT_EQ(ReadSavedJob(path).status, SavedJobStatus::Unreadable);
}

}  // namespace
}  // namespace pv
