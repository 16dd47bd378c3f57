/*
 * Checks the text format that describes a simulated machine. One sample goes through
 * ParseMachineFile and its fields are compared one by one, then it is formatted and parsed again
 * to show that the text is stable. A table of faulty texts checks that parsing fails with an error
 * that names the cause.
 */
#include <gtest/gtest.h>

#include "platform/sim/MachineFile.h"

namespace pv::sim {
namespace {

// The spaces around the label, the relative and absolute roots, and the hex numbers with and
// without 0x are all checked below, so edits here need matching edits there.
constexpr const char* kMachine = R"(# a hand-written machine
[drive C]
root = system
type = fixed
label =  My System 
serial = 0x1a2b3c4d
disk = 1
offset = 1048576

[drive E]
root = /media/backup
type = fixed
serial = -
disk = 2
offset = 32256

[disk 1]
signature = DEADBEEF
bus = ata

[disk 2]
signature = 1
bus = usb

[enclosure 1]
family = 7
disk = 2
press = 2
key = absent
reject-status = on
press-report = second
attached = no
)";

TEST(MachineFile, ReadsAHandWrittenMachine) {
    std::string error;
    // The second argument is the folder for relative roots: "system" becomes "/sim/system/", while
    // "/media/backup" only gains its final slash.
    auto state = ParseMachineFile(kMachine, "/sim", error);
    ASSERT_TRUE(state) << error;
    ASSERT_EQ(state->drives.size(), 2u);
    const SimDrive& c = state->drives[0];
    // Drive indexes count from A as 0, so C is 2.
    EXPECT_EQ(c.index, 2);
    EXPECT_EQ(c.root, "/sim/system/");
    EXPECT_EQ(c.label, "My System");
    EXPECT_EQ(c.serial, 0x1A2B3C4Du);
    EXPECT_EQ(c.offset, 1048576u);
    const SimDrive& e = state->drives[1];
    EXPECT_EQ(e.root, "/media/backup/");
    // A dash means that the drive has no serial, which differs from a serial of 0.
    EXPECT_FALSE(e.serial.has_value());
    EXPECT_EQ(state->FindDisk(1)->signature, 0xDEADBEEFu);
    const SimEnclosure& enclosure = state->enclosures.at(0);
    EXPECT_EQ(enclosure.family, 7);
    EXPECT_EQ(enclosure.press, 2);
    EXPECT_FALSE(enclosure.keyPresent);
    EXPECT_TRUE(enclosure.rejectStatus);
    EXPECT_TRUE(enclosure.pressViaSecond);
    EXPECT_FALSE(enclosure.attached);
    // Drive E is on disk 2, which belongs to the detached enclosure, so it is declared but not
    // present. Drive C is on disk 1, outside any enclosure.
    EXPECT_FALSE(state->IsDrivePresent(e));
    EXPECT_TRUE(state->IsDrivePresent(c));
}

TEST(MachineFile, FormattedStateReadsBackTheSame) {
    std::string error;
    auto state = ParseMachineFile(kMachine, "/sim", error);
    ASSERT_TRUE(state) << error;
    const std::string text = FormatMachineFile(*state);
    // Parsing under another folder shows that the formatted text does not change with the place it
    // is read from.
    auto again = ParseMachineFile(text, "/elsewhere", error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(FormatMachineFile(*again), text);
}

struct BadCase {
    const char* text;
    const char* reason;  // part of the error
};

class MachineFileErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(MachineFileErrors, NameTheFault) {
    std::string error;
    // A fault gives no state at all, not a partly filled one.
    EXPECT_FALSE(ParseMachineFile(GetParam().text, "/sim", error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Sim, MachineFileErrors,
    ::testing::Values(
        BadCase{"root = /x\n", "line 1: a key before the first section"},
        BadCase{"[drive 1]\n", "letter A to Z"},
        BadCase{"[drive E]\nroot = /x\ncolour = red\n", "line 3: unknown key 'colour'"},
        BadCase{"[drive E]\nroot = /x\ntype = floppy\n", "type must be"},
        BadCase{"[drive E]\nroot = /x\nserial = 123456789\n", "serial must be"},
        BadCase{"[drive E]\nroot = /x\nsomething\n", "expected key = value"},
        BadCase{"[drive E\n", "ends in ]"}, BadCase{"[printer 1]\n", "unknown section"},
        BadCase{"[drive E]\ntype = fixed\n", "drive E has no root"},
        BadCase{"[drive E]\nroot = /x\n[drive E]\nroot = /y\n", "drive E twice"},
        BadCase{"[drive E]\nroot = /x\ndisk = 3\n", "missing disk"},
        BadCase{"[disk 1]\n[enclosure 1]\nfamily = 11\n", "family must be 1 to 10"},
        BadCase{"[disk 1]\n[enclosure 1]\nfamily = 1\ndisk = 1\npress = 3\n", "press must be"},
        BadCase{"[disk 1]\n[enclosure 1]\nfamily = 1\ndisk = 2\n", "missing disk"},
        BadCase{"[disk 1]\n[enclosure 1]\nfamily = 1\ndisk = 1\n[enclosure 2]\nfamily = 2\n"
                "disk = 1\n",
                "shares its disk"},
        BadCase{"[disk 0]\n", "starts at 1"}));

}  // namespace
}  // namespace pv::sim
