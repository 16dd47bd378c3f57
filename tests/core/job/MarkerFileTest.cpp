/*
 * Checks the marker file that ties a backup folder to a drive: 100 bytes of UTF-16 text holding
 * the backup style and the drive's serial number. AccessMarker does its work by mode: write takes
 * the checked style and the serial of the target's drive, load selects the stored style again, and
 * verify compares the stored serial with the drive's present one. Fake drives and a fake style
 * selector stand in for the system and the window, while the file itself is real and lives in a
 * temporary folder. Since a new MarkerFile is made for each call, whatever passes from one call to
 * the next goes through that file or the fakes.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/job/MarkerFile.h"
#include "support/ByteFiles.h"

namespace pv {
namespace {

using test::Latin1AsUtf16;
using test::NamesIn;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// Offers a root drive with index 2 and a second one with index 4 below /media/e/. Serials are kept
// by that index, so a test can change or remove one drive's serial alone.
class FakeDrives : public IDriveSource {
  public:
    DriveList Drives() override {
        return {{2, "/", DriveType::Fixed, "", "ext4", "/dev/vda"},
                {4, "/media/e/", DriveType::Fixed, "Backup", "vfat", "/dev/sdb1"}};
    }
    // Uses find, since operator[] would insert 0 for an unknown drive, and 0 is a serial the
    // marker can hold. A drive absent from the map stands for one whose serial cannot be read.
    std::optional<uint32_t> VolumeSerial(int index) override {
        const auto found = serials.find(index);
        if (found == serials.end()) return std::nullopt;
        return found->second;
    }
    std::map<int, uint32_t> serials;
};

// Keeps a list of selections beside the current style. As Copy is checked from the start, the
// current style alone could not tell "Copy was selected" from "nothing was selected".
class FakeStyle : public IStyleSelector {
  public:
    std::optional<BackupStyle> CheckedStyle() override { return checked; }
    void SelectStyle(BackupStyle style) override {
        checked = style;
        selections.push_back(style);
    }
    std::optional<BackupStyle> checked = BackupStyle::Copy;
    std::vector<BackupStyle> selections;
};

// 66 in the high half, 154 in the low one.
constexpr uint32_t kSerial = (66u << 16) | 154u;

// Each character takes two bytes and the rest is filled with zeros up to 100. The usual text has
// 42 characters, so 84 bytes are text and 16 are padding. A text of more than 50 characters would
// be cut.
std::vector<uint8_t> MarkerBytes(const std::string& text) {
    std::vector<uint8_t> bytes = Latin1AsUtf16(text);
    bytes.resize(100, 0);
    return bytes;
}

class MarkerFileTest : public ::testing::Test {
  protected:
    // The two drives get different serials, so a marker written for the wrong drive shows in its
    // text.
    MarkerFileTest() { drives.serials = {{2, 0x11112222}, {4, kSerial}}; }
    // The spelling is the name used on disk and must match what FilePath() gives.
    std::string File() const { return folder / "SerailNo.txt"; }
    MarkerFile Marker() { return MarkerFile(folder.Path(), drives, style); }

    TempFolder folder;
    FakeDrives drives;
    FakeStyle style;
};

TEST_F(MarkerFileTest, WritesOneHundredBytesOfStyleAndPaddedSerial) {
    ASSERT_EQ(Marker().AccessMarker("/media/e/FilesBackup", MARKER_WRITE), 1);
    const std::vector<uint8_t> bytes = ReadBytes(File());
    EXPECT_EQ(bytes, MarkerBytes("BackupType = COPY\n\nSerialNum =    66   154"));
    // Spells out the first four characters as bytes: low byte first, and no byte order mark before
    // them. This check does not rest on Latin1AsUtf16, which built the expected bytes above.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
              (std::vector<uint8_t>{0x42, 0, 0x61, 0, 0x63, 0, 0x6B, 0}));
    EXPECT_EQ(Marker().FilePath(), File());
}

struct WriteCase {
    const char* name;
    std::optional<BackupStyle> checked;
    const char* path;
    uint32_t serial;
    const char* text;
};

// Takes the folder and the fakes from MarkerFileTest and adds the table row, so the parameterized
// tests share the fixture's setup.
class MarkerWrite : public MarkerFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(MarkerWrite, TakesStyleAndTheSerialOfThePathsDrive) {
    const auto& c = GetParam();
    style.checked = c.checked;
    // Only drive 4 gets the row's serial. The "otherDrive" row therefore still finds drive 2's
    // 0x11112222, written as 4369 and 8738.
    drives.serials[4] = c.serial;
    ASSERT_EQ(Marker().AccessMarker(c.path, MARKER_WRITE), 1);
    EXPECT_EQ(ReadBytes(File()), MarkerBytes(c.text));
}

// The serial is written as two decimal halves, each padded with blanks to five places: 0x1A2B3C4D
// gives 0x1A2B = 6699 and 0x3C4D = 15437. With no style checked, COPY is written. The path
// "/media/e" belongs to drive 4 even without its last slash, but "/media/elsewhere" only shares
// its first letters and falls to the root drive.
INSTANTIATE_TEST_SUITE_P(
    Job, MarkerWrite,
    ::testing::Values(WriteCase{"sync", BackupStyle::Sync, "/media/e/B", kSerial,
                                "BackupType = SYNC\n\nSerialNum =    66   154"},
                      WriteCase{"neitherChecked", std::nullopt, "/media/e/B", kSerial,
                                "BackupType = COPY\n\nSerialNum =    66   154"},
                      WriteCase{"largestHalves", BackupStyle::Copy, "/media/e/", 0xFFFFFFFF,
                                "BackupType = COPY\n\nSerialNum = 65535 65535"},
                      WriteCase{"zero", BackupStyle::Copy, "/media/e", 0,
                                "BackupType = COPY\n\nSerialNum =     0     0"},
                      WriteCase{"fourAndFiveDigits", BackupStyle::Copy, "/media/e/B", 0x1A2B3C4D,
                                "BackupType = COPY\n\nSerialNum =  6699 15437"},
                      WriteCase{"otherDrive", BackupStyle::Copy, "/media/elsewhere", 0,
                                "BackupType = COPY\n\nSerialNum =  4369  8738"}),
    [](const auto& info) { return std::string(info.param.name); });

// A failed write must leave the earlier marker byte for byte, or the link to the old drive would
// be lost.
TEST_F(MarkerFileTest, WriteFailsWithoutASerialAndKeepsTheOldFile) {
    const std::vector<uint8_t> old = MarkerBytes("BackupType = SYNC\n\nSerialNum =     1     2");
    WriteBytes(File(), old);
    drives.serials.erase(4);
    EXPECT_EQ(Marker().AccessMarker("/media/e/B", MARKER_WRITE), 0);
    // An empty or relative target lies on no drive.
    EXPECT_EQ(Marker().AccessMarker("", MARKER_WRITE), 0);
    EXPECT_EQ(Marker().AccessMarker("media/e/B", MARKER_WRITE), 0);
    EXPECT_EQ(ReadBytes(File()), old);
}

// The 200 bytes beyond the new marker's end must go, and no second file may stay in the folder. A
// missing folder makes the write fail with 0.
TEST_F(MarkerFileTest, WriteReplacesALongerFileWhole) {
    WriteBytes(File(), std::vector<uint8_t>(300, 'x'));
    ASSERT_EQ(Marker().AccessMarker("/media/e/B", MARKER_WRITE), 1);
    EXPECT_EQ(ReadBytes(File()).size(), 100u);
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"SerailNo.txt"});
    FakeStyle other;
    EXPECT_EQ(
        MarkerFile(folder / "missing", drives, other).AccessMarker("/media/e/B", MARKER_WRITE), 0);
}

// No selected style means that SelectStyle must not be called at all, which is stricter than the
// style staying the same.
struct LoadCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
    std::optional<BackupStyle> selected;
};

class MarkerLoad : public MarkerFileTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(MarkerLoad, SelectsTheStoredStyle) {
    const auto& c = GetParam();
    WriteBytes(File(), c.bytes);
    style.checked = BackupStyle::Copy;
    // Loading needs no target, so the path is empty.
    EXPECT_EQ(Marker().AccessMarker("", MARKER_LOAD), c.result);
    if (c.selected) {
        EXPECT_EQ(style.selections, std::vector<BackupStyle>{*c.selected});
    } else {
        EXPECT_TRUE(style.selections.empty());
    }
}

// Both labels must be present, in either order, or the load returns 0 and selects nothing. With
// both there, only the exact word SYNC selects Sync, while lower case or a word cut short gives
// Copy. Text with one byte per character does not match the UTF-16 labels.
INSTANTIATE_TEST_SUITE_P(
    Job, MarkerLoad,
    ::testing::Values(
        LoadCase{"sync", MarkerBytes("BackupType = SYNC\n\nSerialNum =    66   154"), 1,
                 BackupStyle::Sync},
        LoadCase{"copy", MarkerBytes("BackupType = COPY\n\nSerialNum =    66   154"), 1,
                 BackupStyle::Copy},
        LoadCase{"lowerCaseSync", MarkerBytes("BackupType = sync\n\nSerialNum =    66   154"), 1,
                 BackupStyle::Copy},
        LoadCase{"serialLabelFirst", MarkerBytes("SerialNum = 1 BackupType = SYNC"), 1,
                 BackupStyle::Sync},
        LoadCase{"styleCutShort", Latin1AsUtf16("SerialNum = BackupType = SY"), 1,
                 BackupStyle::Copy},
        LoadCase{"noSerialLabel", MarkerBytes("BackupType = SYNC\n\n"), 0, std::nullopt},
        LoadCase{"noStyleLabel", MarkerBytes("BackupTyp = SYNC\n\nSerialNum =    66   154"), 0,
                 std::nullopt},
        LoadCase{"utf8Text",
                 [] {
                     const std::string t = "BackupType = SYNC\n\nSerialNum =    66   154";
                     return std::vector<uint8_t>(t.begin(), t.end());
                 }(),
                 0, std::nullopt},
        LoadCase{"empty", {}, 0, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkerFileTest, LoadWithoutAFileLeavesTheStyle) {
    EXPECT_EQ(Marker().AccessMarker("", MARKER_LOAD), 0);
    EXPECT_TRUE(style.selections.empty());
}

struct VerifyCase {
    const char* name;
    std::vector<uint8_t> bytes;
    int result;
};

class MarkerVerify : public MarkerFileTest, public ::testing::WithParamInterface<VerifyCase> {};

// The comparison is by character position, not by number, so "66 154" without its padding fails
// although the values are equal.
TEST_P(MarkerVerify, ComparesThePaddedSerialCharacters) {
    WriteBytes(File(), GetParam().bytes);
    EXPECT_EQ(Marker().AccessMarker("/media/e/FilesBackup", MARKER_VERIFY), GetParam().result);
}

// Counted from 0, the high half stands in characters 31 to 35 and the low half in 37 to 41.
// Character 36 between them is not compared, nor is the style. A file that ends before character
// 41 fails.
INSTANTIATE_TEST_SUITE_P(
    Job, MarkerVerify,
    ::testing::Values(
        VerifyCase{"same", MarkerBytes("BackupType = COPY\n\nSerialNum =    66   154"), 1},
        VerifyCase{"otherStyleSameSerial",
                   MarkerBytes("BackupType = sync\n\nSerialNum =    66   154"), 1},
        VerifyCase{"separatorNotCompared",
                   MarkerBytes("BackupType = COPY\n\nSerialNum =    66x  154"), 1},
        VerifyCase{"lowHalfDiffers", MarkerBytes("BackupType = COPY\n\nSerialNum =    66   155"),
                   0},
        VerifyCase{"highHalfDiffers", MarkerBytes("BackupType = COPY\n\nSerialNum =    67   154"),
                   0},
        VerifyCase{"unpaddedDiffers", MarkerBytes("BackupType = COPY\n\nSerialNum = 66 154"), 0},
        VerifyCase{"cutAtUnit41", Latin1AsUtf16("BackupType = COPY\n\nSerialNum =    66   15"), 0},
        VerifyCase{"nulInsideSerial",
                   [] {
                       auto b = MarkerBytes("BackupType = COPY\n\nSerialNum =    66   154");
                       // Two bytes per character, so this clears the 5 of 154, character 40.
                       b[2 * 40] = 0;
                       return b;
                   }(),
                   0},
        VerifyCase{"empty", {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MarkerFileTest, VerifyFailsWithoutFileOrSerial) {
    EXPECT_EQ(Marker().AccessMarker("/media/e/FilesBackup", MARKER_VERIFY), 0);
    ASSERT_EQ(Marker().AccessMarker("/media/e/FilesBackup", MARKER_WRITE), 1);
    // Another folder on the same drive passes, since only the drive's serial counts.
    EXPECT_EQ(Marker().AccessMarker("/media/e/Other", MARKER_VERIFY), 1);
    drives.serials[4] = kSerial + 1;  // the disk was reformatted
    EXPECT_EQ(Marker().AccessMarker("/media/e/FilesBackup", MARKER_VERIFY), 0);
    drives.serials.erase(4);
    EXPECT_EQ(Marker().AccessMarker("/media/e/FilesBackup", MARKER_VERIFY), 0);
}

TEST_F(MarkerFileTest, RoundTripRestoresTheStyleOfTheLastWrite) {
    style.checked = BackupStyle::Sync;
    ASSERT_EQ(Marker().AccessMarker("/media/e/B", MARKER_WRITE), 1);
    // Without this change the check below would pass even if the load did nothing.
    style.checked = BackupStyle::Copy;  // changed after the run, before a restart
    ASSERT_EQ(Marker().AccessMarker("", MARKER_LOAD), 1);
    EXPECT_EQ(style.checked, BackupStyle::Sync);
}

// An unknown mode returns 1, the same value as success, but neither writes a file nor touches the
// style.
TEST_F(MarkerFileTest, OtherModesDoNothing) {
    for (const int mode : {0, 1, 2, 6, -1}) {
        EXPECT_EQ(Marker().AccessMarker("/media/e/B", mode), 1);
    }
    EXPECT_TRUE(NamesIn(folder.Path()).empty());
    EXPECT_TRUE(style.selections.empty());
}

}  // namespace
}  // namespace pv
