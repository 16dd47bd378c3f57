/*
 * Checks the ejecting of the backup disk in two parts. A table feeds finished results to
 * DescribeEject and compares the message, its icon and whether the disk counts as ejected. The
 * tests below it call EjectBackupDisk on a test machine whose ejector and file layer note the
 * paths they are given, so no real disk is involved. They cover a normal eject, a refusal during a
 * run and a machine with no ejector.
 */
#include "core/devices/BackupDiskEject.h"

#include <gtest/gtest.h>

#include "support/ForwardingFileSystem.h"
#include "support/TestMachine.h"

namespace pv::test {
namespace {

// One row of the table: the result handed to DescribeEject, then the three parts of the message
// expected for it. The name becomes the last part of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct DescribeCase {
    const char* name;
    EjectResult result;
    bool ejected;
    MessageIcon icon;
    const char* text;
};

// GoogleTest finds this function by the argument's type and prints the row's name in a failure,
// where it would otherwise dump the bytes of the struct.
void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.name; }

class DescribeEjectTest : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeEjectTest, SaysWhatHappenedInTheUsersWords) {
    // The path is the same for all rows but shows up in one text, that of NotFound, where there is
    // no disk to name.
    const EjectMessage message = DescribeEject(GetParam().result, "/media/u/E/FilesBackup");
    EXPECT_EQ(message.ejected, GetParam().ejected);
    EXPECT_EQ(message.icon, GetParam().icon);
    EXPECT_EQ(message.text, GetParam().text);
}

// Four holders are one more than the message lists, so its text has to end the list with "and 1
// more". The third has an empty program name and must read "a program (process 78)".
const std::vector<DiskHolder> kFourHolders = {{4121, "gedit", "/media/u/E/notes.txt"},
                                              {77, "bash", "/media/u/E"},
                                              {78, "", "/media/u/E/a"},
                                              {79, "vlc", "/media/u/E/b.mkv"}};

// Unmounted counts as ejected although the drive kept its power, as the disk can be unplugged in
// both cases. Where the result has no disk name, the brackets after "The backup disk" must vanish
// too. A busy disk without known holders shows the reason text in place of the list.
INSTANTIATE_TEST_SUITE_P(
    Eject, DescribeEjectTest,
    ::testing::Values(
        DescribeCase{"Ejected", {EjectStatus::Ejected, "SanDisk Extreme", "", {}}, true,
                     MessageIcon::Information,
                     "The backup disk (SanDisk Extreme) is ejected and can be unplugged now."},
        DescribeCase{"Unmounted", {EjectStatus::Unmounted, "/dev/loop7", "it is on no drive", {}},
                     true, MessageIcon::Information,
                     "The backup disk (/dev/loop7) is unmounted and can be unplugged now; it was "
                     "not powered off: it is on no drive."},
        DescribeCase{"BusyNamesTheProgram",
                     {EjectStatus::Busy, "SanDisk Extreme", "target is busy",
                      {{4121, "gedit", "/media/u/E/notes.txt"}}},
                     false, MessageIcon::Exclamation,
                     "The backup disk (SanDisk Extreme) cannot be ejected while files on it are "
                     "open: gedit (process 4121) is using /media/u/E/notes.txt. Close them and "
                     "eject it again."},
        DescribeCase{"BusyNamesThreeOfMany", {EjectStatus::Busy, "X", "", kFourHolders}, false,
                     MessageIcon::Exclamation,
                     "The backup disk (X) cannot be ejected while files on it are open: gedit "
                     "(process 4121) is using /media/u/E/notes.txt; bash (process 77) is using "
                     "/media/u/E; a program (process 78) is using /media/u/E/a; and 1 more. "
                     "Close them and eject it again."},
        // Processes of other users cannot be looked into: udisks2's words.
        DescribeCase{"BusyWithoutHolders",
                     {EjectStatus::Busy, "", "Error unmounting /dev/sdb1: target is busy", {}},
                     false, MessageIcon::Exclamation,
                     "The backup disk cannot be ejected while files on it are open (Error "
                     "unmounting /dev/sdb1: target is busy). Close them and eject it again."},
        DescribeCase{"NotAvailable",
                     {EjectStatus::NotAvailable, "", "The name is not activatable", {}}, false,
                     MessageIcon::Exclamation,
                     "Ejecting disks is not available here: udisks2 does not answer (The name is "
                     "not activatable)."},
        DescribeCase{"NotFound", {EjectStatus::NotFound, "", "", {}}, false,
                     MessageIcon::Exclamation,
                     "No disk that can be ejected holds /media/u/E/FilesBackup."},
        DescribeCase{"Failed", {EjectStatus::Failed, "/dev/sdb1", "Not authorized", {}}, false,
                     MessageIcon::Exclamation,
                     "The backup disk (/dev/sdb1) could not be ejected: Not authorized."}),
    [](const auto& info) { return std::string(info.param.name); });

// An ejector that notes what it was asked, and a copy layer that notes flushes.
class NotingEjector : public IDiskEjector {
  public:
    // Keeps the paths of all calls in order. The tests compare the whole list, so a second call
    // fails them just as a wrong path does.
    std::vector<std::string> asked;
    EjectResult Eject(const std::string& path) override {
        asked.push_back(path);
        // Reports success for whatever path it gets, so a message that says otherwise comes from
        // EjectBackupDisk itself.
        return {EjectStatus::Ejected, "Disk", "", {}};
    }
};

class NotingFlushes : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::vector<std::string> flushed;
    bool Flush(const std::string& path) override {
        // Notes the path and reports success without passing the call on, so the path need not
        // exist.
        flushed.push_back(path);
        return true;
    }
};

TEST(EjectBackupDiskTest, FlushesThenEjectsTheDiskOfThePath) {
    TestMachine machine;
    NotingEjector ejector;
    NotingFlushes files(machine.realFiles);
    // The machine is given the addresses of these local objects, so both have to outlive the call
    // to EjectBackupDisk.
    machine.ejector = &ejector;
    machine.files = &files;
    // A RunState as constructed has no run in progress, which is what lets the eject go ahead.
    const RunState run;
    const EjectMessage message = EjectBackupDisk(machine, run, "/media/u/E/FB");
    EXPECT_TRUE(message.ejected);
    EXPECT_EQ(files.flushed, std::vector<std::string>{"/media/u/E/FB"});
    EXPECT_EQ(ejector.asked, std::vector<std::string>{"/media/u/E/FB"});
}

TEST(EjectBackupDiskTest, RefusedWhileARunWorks) {
    TestMachine machine;
    NotingEjector ejector;
    machine.ejector = &ejector;
    RunState run;
    // Set before the call, since this flag is what makes EjectBackupDisk refuse.
    run.runInProgress.store(1);
    const EjectMessage message = EjectBackupDisk(machine, run, "/media/u/E/FB");
    EXPECT_FALSE(message.ejected);
    EXPECT_EQ(message.text, "A backup is running. The disk can be ejected when it has ended.");
    // The refusal must come before the ejector is reached; a message alone would not show that the
    // disk was left mounted for the run.
    EXPECT_TRUE(ejector.asked.empty());
}

TEST(EjectBackupDiskTest, MachineWithoutEjectorSaysSo) {
    // No ejector is set here. The text differs from that of the NotAvailable row, where an ejector
    // was asked and udisks2 did not answer.
    TestMachine machine;
    const RunState run;
    const EjectMessage message = EjectBackupDisk(machine, run, "/media/u/E/FB");
    EXPECT_FALSE(message.ejected);
    EXPECT_EQ(message.text, "Ejecting disks is not available on this machine.");
}

}  // namespace
}  // namespace pv::test
