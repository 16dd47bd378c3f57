#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <utility>

#include "core/devices/ButtonPoller.h"
#include "core/engine/WorkerThreads.h"
#include "core/job/BackupRun.h"
#include "core/job/JobFile.h"
#include "core/job/MarkerFile.h"
#include "core/job/SystemDiskPermission.h"
#include "platform/FileTrust.h"
#include "platform/linux/RegularFileReader.h"
#include "support/CarriedDisk.h"
#include "support/CoarseTimesFileSystem.h"
#include "support/ExfatFuseFileSystem.h"
#include "support/EngineFixture.h"
#include "support/FailingFileSystem.h"
#include "support/ForwardingFileSystem.h"
#include "support/ForwardingFileSystem.h"
#include "support/LoopVolume.h"
#include "support/ScopedUnprivileged.h"
#include "support/WaitUntil.h"

namespace pv::test {
namespace {

constexpr uint32_t kBackupSerial = 0x1A2B3C4D;

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A whole run on the run and progress threads, as a press of the button
// starts it: job file and marker file in an install folder, sources on C,
// backups on E.
class BackupRunTest : public EngineFixture {
  protected:
    BackupRunTest() {
        MakeFolder(Inst());
        session.texts.LoadTexts(*std::make_unique<linux_platform::RegularFileReader>(),
                                InstallFolderOptions{Inst()});
        session.poller = &poller;
        session.pause = [this](int ms) {
            std::lock_guard lock(m_pausesMutex);
            m_pauses.push_back(ms);
        };
        session.run.verifyVolume.store(0);
        session.run.notifyPending.store(1);
        session.run.notifyDrive.store(4);
    }
    ~BackupRunTest() override { JoinWorkers(session); }

    std::string Inst() const { return temp / "inst"; }
    // The install folder of the ordinary user ScopedUnprivileged runs as, as
    // a user's own is: the run takes its job and marker files from no
    // folder that anybody else may write to.
    void GiveInstallFolderToTheUser() {
        if (geteuid() == 0) {
            ASSERT_EQ(chown(Inst().c_str(), ScopedUnprivileged::kNobody, ScopedUnprivileged::kNobody),
                      0);
        }
        ASSERT_EQ(chmod(Inst().c_str(), 0755), 0);
    }
    std::string MarkerPath() const { return Inst() + "/SerailNo.txt"; }

    void SaveJob(const std::string& target, const std::vector<std::string>& sources) {
        std::vector<std::string> full;
        for (const std::string& s : sources) full.push_back(At(s));
        ASSERT_EQ(WriteJobFile(JobFilePath(Inst()), At(target), full), WriteJobResult::Written);
    }
    void WriteMarkerFor(const std::string& target) {
        MarkerFile marker(Inst(), machine.drives, host);
        ASSERT_EQ(marker.AccessMarker(At(target), MARKER_WRITE), 1);
    }

    // Runs and waits for both threads; true when the run succeeded.
    bool Run(TriggerKind triggerKind = TriggerKind::Press) {
        session.run.triggerKind.store(triggerKind);
        EXPECT_TRUE(StartRunThread(session));
        JoinWorkers(session);
        return session.run.copyDone.load() == 1;
    }

    void ExpectEndedUnlocked() {
        EXPECT_TRUE(host.ControlsUnlocked());
        EXPECT_EQ(session.run.runInProgress.load(), 0);
        EXPECT_EQ(session.run.notifyPending.load(), 0);
    }
    void ExpectFailedSilently() {
        EXPECT_TRUE(host.Messages().empty());
        EXPECT_EQ(poller.CountOf(NOTIFY_RUN_FAILED), 1);
        EXPECT_EQ(poller.CountOf(NOTIFY_RUN_DONE), 0);
        EXPECT_FALSE(Exists(MarkerPath()));
        ExpectEndedUnlocked();
    }
    // A copy failed: one message says which file and why, and the run ends
    // as a failed run.
    void ExpectFailedSaying(const std::string& start, const std::string& end = "") {
        const auto messages = host.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, "Copy Fail");
        EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
        EXPECT_TRUE(messages[0].text.starts_with(start)) << messages[0].text;
        EXPECT_TRUE(messages[0].text.ends_with(end)) << messages[0].text;
        EXPECT_EQ(poller.CountOf(NOTIFY_RUN_FAILED), 1);
        EXPECT_EQ(poller.CountOf(NOTIFY_RUN_DONE), 0);
        EXPECT_FALSE(Exists(MarkerPath()));
        ExpectEndedUnlocked();
    }
    std::vector<int> Pauses() {
        std::lock_guard lock(m_pausesMutex);
        return m_pauses;
    }

    FakePoller poller;

  private:
    std::mutex m_pausesMutex;
    std::vector<int> m_pauses;
};

// A run's checks as the cases of a table see it.
class RunCheck : public BackupRunTest {
  public:
    using BackupRunTest::SaveJob;
    using BackupRunTest::WriteMarkerFor;
    using EngineFixture::At;
    BackupSession& Session() { return session; }
    FakeRunHost& Host() { return host; }
    TestMachine& Machine() { return machine; }
    std::string Install() const { return Inst(); }
};

struct CheckCase {
    const char* name;
    std::function<void(RunCheck&)> prepare;
    TriggerKind triggerKind;
    const char* caption;  // nullptr: no message
    const char* text;
    bool targetCreated;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class RunChecks : public RunCheck, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(RunChecks, RefuseWithTheirMessageAndChangeNothing) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/notes.txt", "n"}});
    GetParam().prepare(*this);
    const bool hadMarker = Exists(MarkerPath());
    const std::string markerBefore = hadMarker ? ReadFile(MarkerPath()) : "";

    EXPECT_FALSE(Run(GetParam().triggerKind));

    const auto messages = host.Messages();
    if (GetParam().caption) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].caption, GetParam().caption);
        EXPECT_EQ(messages[0].text, GetParam().text);
        EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
    } else {
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(Exists(At("e/FB")), GetParam().targetCreated);
    EXPECT_FALSE(Exists(At("e/FB/Docs")));
    EXPECT_EQ(Exists(MarkerPath()), hadMarker);
    if (hadMarker) {
        EXPECT_EQ(ReadFile(MarkerPath()), markerBefore);
    }
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_FAILED), 1);
    EXPECT_TRUE(host.Positions().empty());
    ExpectEndedUnlocked();
}

INSTANTIATE_TEST_SUITE_P(
    Run, RunChecks,
    ::testing::Values(
        CheckCase{"NoJobFile", [](RunCheck&) {}, TriggerKind::Press, "No Path File",
                  "The source file of path isn't exist, please reset!", false},
        CheckCase{"NotAJob",
                  [](RunCheck& t) { WriteFile(JobFilePath(t.Install()), "not a job at all"); },
                  TriggerKind::Press, "No Path File",
                  "The source file of path isn't exist, please reset!", false},
        CheckCase{"CountUnreadable",
                  [](RunCheck& t) {
                      t.SaveJob("e/FB", {"c/Docs"});
                      // "[SOURCE_PATH_ 1]" becomes "[SOURCE_PATH_ x]".
                      std::string bytes = ReadFile(JobFilePath(t.Install()));
                      const std::string one("\x20\x00\x31\x00", 4), bad("\x20\x00x\x00", 4);
                      const auto at = bytes.find(std::string("_\0", 2) + one);
                      ASSERT_NE(at, std::string::npos);
                      bytes.replace(at + 2, 4, bad);
                      WriteFile(JobFilePath(t.Install()), bytes);
                  },
                  TriggerKind::Press, nullptr, nullptr, true},
        CheckCase{"KeyLost",
                  [](RunCheck& t) {
                      t.SaveJob("e/FB", {"c/Docs"});
                      t.Session().drives.keyDriveCount = 1;
                      t.Session().drives.keyDrives[0] = 4;
                  },
                  TriggerKind::KeyPress, "Key Lost", "Please check your Key!", false},
        CheckCase{"DifferentVolume",
                  [](RunCheck& t) {
                      t.SaveJob("e/FB", {"c/Docs"});
                      t.WriteMarkerFor("e/FB");
                      t.Machine().drives.SetSerial(4, 0x99998888);
                      t.Session().run.verifyVolume.store(1);
                  },
                  TriggerKind::Press, "Different Volume",
                  "The volume with last setting is different!", false},
        CheckCase{"NoMarkerAfterARestart",
                  [](RunCheck& t) {
                      t.SaveJob("e/FB", {"c/Docs"});
                      t.Session().run.verifyVolume.store(1);
                  },
                  TriggerKind::Press, "Different Volume",
                  "The volume with last setting is different!", false},
        CheckCase{"NoFolderInCopyStyle", [](RunCheck& t) { t.SaveJob("e/FB", {"c/notes.txt"}); },
                  TriggerKind::Press, "Copy Fail",
                  "The copy cannot complete! Please check your source folder!", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Refusals whose text names a path of the test's own folder.
struct NamedCheckCase {
    const char* name;
    std::function<void(RunCheck&)> prepare;
    const char* caption;
    std::function<std::string(RunCheck&)> text;
};

void PrintTo(const NamedCheckCase& c, std::ostream* os) { *os << c.name; }

class NamedChecks : public RunCheck, public ::testing::WithParamInterface<NamedCheckCase> {};

TEST_P(NamedChecks, SayWhatIsWrong) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/notes.txt", "n"}, {"c/Parent/Docs/", ""}});
    GetParam().prepare(*this);
    const auto before = TreeOf(At("e"));

    EXPECT_FALSE(Run());

    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, GetParam().caption);
    EXPECT_EQ(messages[0].text, GetParam().text(*this));
    EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
    EXPECT_FALSE(Exists(At("e/FB/Docs")));
    EXPECT_FALSE(Exists(MarkerPath()));
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_FAILED), 1);
    ExpectEndedUnlocked();
}

std::string UncleanJob(RunCheck& t, const std::string& what) {
    return "The job in " + t.Install() + "/path.txt cannot be run. " + what +
           " Give the folder's own path, without \".\", \"..\" or \"//\". Nothing was copied; save "
           "the job again.";
}

INSTANTIATE_TEST_SUITE_P(
    Run, NamedChecks,
    ::testing::Values(
        // "Docs/." would synchronize straight into the target folder.
        NamedCheckCase{"SourceWithADot", [](RunCheck& t) { t.SaveJob("e/FB", {"c/Docs/."}); },
                       "Job Refused",
                       [](RunCheck& t) {
                           return UncleanJob(t, "The source \"" + t.At("c/Docs/.") +
                                                    "\" is not a clean full path: it has a "
                                                    "\".\" name.");
                       }},
        // "Parent/Docs/.." is Parent itself, below the disk's root.
        NamedCheckCase{"SourceWithTwoDots",
                       [](RunCheck& t) { t.SaveJob("e/", {"c/Parent/Docs/.."}); }, "Job Refused",
                       [](RunCheck& t) {
                           return UncleanJob(t, "The source \"" + t.At("c/Parent/Docs/..") +
                                                    "\" is not a clean full path: it has a "
                                                    "\"..\" name.");
                       }},
        NamedCheckCase{"TargetWithAnEmptyName", [](RunCheck& t) { t.SaveJob("e//FB", {"c/Docs"}); },
                       "Job Refused",
                       [](RunCheck& t) {
                           return UncleanJob(t, "The target \"" + t.At("e//FB") +
                                                    "\" is not a clean full path: it has an "
                                                    "empty name (\"//\").");
                       }},
        // A file where the backup folder should be: nothing can go into it.
        NamedCheckCase{"TargetCannotBeMade",
                       [](RunCheck& t) {
                           t.SaveJob("e/FB", {"c/Docs"});
                           WriteFile(t.At("e/FB"), "in the way");
                       },
                       "Bulid Folder Fail",
                       [](RunCheck& t) {
                           return "Could not create the backup folder " + t.At("e/FB") + ": " +
                                  t.At("e/FB") + " is a file, not a folder";
                       }},
        NamedCheckCase{"TargetBelowAFile",
                       [](RunCheck& t) {
                           t.SaveJob("e/FB/Deep", {"c/Docs"});
                           WriteFile(t.At("e/FB"), "in the way");
                       },
                       "Bulid Folder Fail",
                       [](RunCheck& t) {
                           return "Could not create the backup folder " + t.At("e/FB/Deep") + ": " +
                                  t.At("e/FB") + " is a file, not a folder";
                       }},
        // Copy style with no folder among the items names those that are
        // missing or links.
        NamedCheckCase{"NoFolderInCopyStyleNamesTheMissingItem",
                       [](RunCheck& t) {
                           t.SaveJob("e/FB", {"c/notes.txt", "c/Gone"});
                       },
                       "Copy Fail",
                       [](RunCheck& t) {
                           return "The copy cannot complete! Please check your source "
                                  "folder!\nThese items were passed over:\n" +
                                  t.At("c/Gone") +
                                  ": it does not exist, so nothing of it was backed up";
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

// Job items that are missing or links to folders are passed over, named in
// one message at the end, and the run completes for the rest.
class PassedOverItems : public BackupRunTest, public ::testing::WithParamInterface<BackupStyle> {};

TEST_P(PassedOverItems, AreNamedAtTheEndOfACompleteRun) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/Real/r.txt", "r"}});
    ASSERT_EQ(symlink(At("c/Real").c_str(), At("c/Link").c_str()), 0);
    SaveJob("e/FB", {"c/Docs", "c/Gone", "c/Link"});
    host.SelectStyle(GetParam());

    ASSERT_TRUE(Run());

    EXPECT_EQ(ReadFile(At("e/FB/Docs/a.txt")), "a");
    EXPECT_FALSE(Exists(At("e/FB/Link")));
    EXPECT_FALSE(Exists(At("e/FB/Gone")));
    EXPECT_FALSE(Exists(At("c/Gone")));
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption, "Items Passed Over");
    EXPECT_EQ(messages[0].text, "These items were passed over:\n" + At("c/Gone") +
                                    ": it does not exist, so nothing of it was backed up\n" +
                                    At("c/Link") + ": it is a link to the folder " + At("c/Real") +
                                    "; links are not followed, so nothing was copied. Put that "
                                    "folder in the job instead");
    EXPECT_EQ(messages[1].text, "Copy complete!");
    EXPECT_EQ(session.run.outcome, RunOutcome::Complete);
}

INSTANTIATE_TEST_SUITE_P(Run, PassedOverItems,
                         ::testing::Values(BackupStyle::Copy, BackupStyle::Sync),
                         [](const auto& info) {
                             return std::string(info.param == BackupStyle::Sync ? "Sync" : "Copy");
                         });

// A job or marker file that another user may have put there or changed is
// not taken: the run refuses before anything is made, naming the file and
// why. Root is no exception.
struct TrustCase {
    const char* name;
    bool needsRoot;  // to give a file to another user
    std::function<void(RunCheck&)> prepare;
    const char* file;  // "job file" or "marker file"
    const char* fileName;
    std::function<std::string(RunCheck&)> problem;
};

void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class UntrustedFiles : public RunCheck, public ::testing::WithParamInterface<TrustCase> {};

TEST_P(UntrustedFiles, AreNotTakenAndTheRunSaysWhy) {
    const TrustCase& c = GetParam();
    if (c.needsRoot && geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});
    c.prepare(*this);

    EXPECT_FALSE(Run());

    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "File Not Trusted");
    EXPECT_EQ(messages[0].text, NotTrustedText(c.file, Inst() + "/" + c.fileName, c.problem(*this)));
    EXPECT_FALSE(Exists(At("e/FB")));
    EXPECT_EQ(session.run.outcome, RunOutcome::Refused);
    ExpectEndedUnlocked();
}

constexpr uid_t kAnotherUser = 1001;

INSTANTIATE_TEST_SUITE_P(
    Run, UntrustedFiles,
    ::testing::Values(
        // The current folder as the install folder, /tmp-like.
        TrustCase{"InAFolderEverybodyMayWriteTo", false,
                  [](RunCheck& t) { ASSERT_EQ(chmod(t.Install().c_str(), 01777), 0); },
                  "job file", "path.txt",
                  [](RunCheck& t) { return "everybody may write to its folder " + t.Install(); }},
        TrustCase{"AJobEverybodyMayChange", false,
                  [](RunCheck& t) {
                      ASSERT_EQ(chmod((t.Install() + "/path.txt").c_str(), 0666), 0);
                  },
                  "job file", "path.txt",
                  [](RunCheck&) { return std::string("everybody may write to it"); }},
        TrustCase{"AJobOfAnotherUser", true,
                  [](RunCheck& t) {
                      ASSERT_EQ(chown((t.Install() + "/path.txt").c_str(), kAnotherUser, 0), 0);
                  },
                  "job file", "path.txt",
                  [](RunCheck&) { return std::string("it belongs to another user (uid 1001)"); }},
        TrustCase{"AMarkerOfAnotherUser", true,
                  [](RunCheck& t) {
                      t.WriteMarkerFor("e/FB");
                      ASSERT_EQ(chown((t.Install() + "/SerailNo.txt").c_str(), kAnotherUser, 0),
                                0);
                  },
                  "marker file", "SerailNo.txt",
                  [](RunCheck&) { return std::string("it belongs to another user (uid 1001)"); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRunTest, CopiesEveryItemWritesTheMarkerAndEndsAt100WithTheMessage) {
    Plant(temp.Path(),
          {{"c/Docs/a.txt", "a"}, {"c/Docs/sub/b.txt", "bb"}, {"c/Pics/p.jpg", "ppp"}});
    SaveJob("e/FB", {"c/Docs", "c/Pics"});
    session.run.verifyVolume.store(0);

    ASSERT_TRUE(Run());

    EXPECT_EQ(TreeOf(At("e/FB")), (std::set<std::string>{"Docs", "Docs/a.txt", "Docs/sub",
                                                         "Docs/sub/b.txt", "Pics", "Pics/p.jpg"}));
    EXPECT_EQ(session.run.filesCopied, 3u);
    EXPECT_EQ(session.run.bytesCopied, 6u);
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Copy complete!");
    EXPECT_EQ(messages[0].barAtShow, 100);
    EXPECT_EQ(host.Positions().back(), 100);
    EXPECT_EQ(ReadFile(MarkerPath()).size(), 100u);
    EXPECT_EQ(session.run.verifyVolume.load(), 1);
    EXPECT_EQ(session.run.pollWarmupTicks.load(), 2);
    EXPECT_EQ(session.run.entryCount, 0);
    EXPECT_EQ(session.run.copiedBytes, 0u);
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_STARTED), 2);
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_DONE), 1);
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_FAILED), 0);
    EXPECT_TRUE(host.Saw("reselect off"));
    EXPECT_TRUE(host.Saw("has children " + At("e/")));
    ExpectEndedUnlocked();

    // The marker now names this disk: the next run checks it and passes.
    host.SelectStyle(BackupStyle::Sync);
    EXPECT_TRUE(Run());
    EXPECT_EQ(session.run.filesCopied, 0u);
}

TEST_F(BackupRunTest, CreatesAMissingDestinationBeforeTheFirstItem) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB/New/Deep", {"c/Docs"});
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(At("e/FB/New/Deep/Docs/a.txt")), "a");
    EXPECT_FALSE(host.Saw("has children " + At("e/")));
}

// The job was saved for the backup disk mounted at c/mnt/e; that disk is gone
// and only its empty mount folder on C is left. Nothing may land on C.
TEST_F(BackupRunTest, TargetWhoseBackupDiskIsNotMountedIsRefused) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/mnt/e/", ""}});
    SaveJob("c/mnt/e/FB", {"c/Docs"});
    session.drives.destFilter[4] = 1;

    EXPECT_FALSE(Run());

    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Disk Not Mounted");
    EXPECT_EQ(TreeOf(At("c/mnt/e")), std::set<std::string>{});
    EXPECT_FALSE(Exists(MarkerPath()));
    ExpectEndedUnlocked();
}

// A target whose disk is not there, whatever the reason: nothing is made on
// the way to it, the marker stays, and the message names the folder.
struct DiskCase {
    const char* name;
    const char* target;               // relative to the temporary folder
    const char* unmountedMountPoint;  // the system's table names it; nullptr: none
    const char* allowedOnSystemDisk;  // the target allowed there; nullptr: none
    std::function<std::string(const std::string& temp)> problem;
};

void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

class DiskNotMounted : public BackupRunTest, public ::testing::WithParamInterface<DiskCase> {};

TEST_P(DiskNotMounted, IsRefusedBeforeAnythingIsMade) {
    const DiskCase& c = GetParam();
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/mnt/", ""}, {"e/mnt/", ""}});
    SaveJob(c.target, {"c/Docs"});
    if (c.unmountedMountPoint)
        machine.drives.unmountedMountPoints.push_back(At(c.unmountedMountPoint));
    if (c.allowedOnSystemDisk) {
        ASSERT_TRUE(AllowSystemDiskFor(Inst(), At(c.allowedOnSystemDisk)));
    }
    const auto before = TreeOf(temp.Path());

    EXPECT_FALSE(Run());

    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Disk Not Mounted");
    EXPECT_EQ(messages[0].text, "The backup folder " + At(c.target) + " " + c.problem(temp.Path()) +
                                    ". Nothing was copied; mount the backup disk and try again.");
    EXPECT_EQ(TreeOf(temp.Path()), before);
    EXPECT_EQ(session.run.outcome, RunOutcome::Refused);
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_FAILED), 1);
    ExpectEndedUnlocked();
}

INSTANTIATE_TEST_SUITE_P(
    Run, DiskNotMounted,
    ::testing::Values(
        DiskCase{"OnTheSystemDrive", "c/mnt/FB", nullptr, nullptr,
                 [](const std::string& temp) {
                     return "is on the system disk (" + temp +
                            "/c/), so its own disk is not mounted";
                 }},
        DiskCase{"OnNoDrive", "elsewhere/FB", nullptr, nullptr,
                 [](const std::string&) { return std::string("is on no mounted disk"); }},
        DiskCase{"BelowAMountPointWithNothingMounted", "e/mnt/FB", "e/mnt", nullptr,
                 [](const std::string& temp) {
                     return "is not on its disk: nothing is mounted at " + temp + "/e/mnt";
                 }},
        DiskCase{"OnTheSystemDriveAllowedForAnotherTarget", "c/mnt/FB", nullptr, "c/other",
                 [](const std::string& temp) {
                     return "is on the system disk (" + temp +
                            "/c/), so its own disk is not mounted";
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupRunTest, TargetAllowedOnTheSystemDiskRuns) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("c/FB", {"c/Docs"});
    ASSERT_TRUE(AllowSystemDiskFor(Inst(), At("c/FB")));
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(At("c/FB/Docs/a.txt")), "a");
}

TEST_F(BackupRunTest, TargetOnAKnownBackupDriveRuns) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});
    session.drives.destFilter[4] = 1;
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(At("e/FB/Docs/a.txt")), "a");
}

TEST_F(BackupRunTest, EmptyFoldersRunWithoutProgressThread) {
    Plant(temp.Path(), {{"c/Empty/", ""}, {"c/Also/inner/", ""}});
    SaveJob("e/FB", {"c/Empty", "c/Also"});
    ASSERT_TRUE(Run());
    EXPECT_TRUE(host.Positions().empty());
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].caption, "Information");
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_DONE), 1);
    EXPECT_TRUE(Exists(At("e/FB/Also/inner")));
    EXPECT_FALSE(host.Saw("reselect off"));
    ExpectEndedUnlocked();
}

TEST_F(BackupRunTest, SyncStyleRunsAJobOfFilesOnly) {
    Plant(temp.Path(), {{"c/notes.txt", "n"}});
    SaveJob("e/FB", {"c/notes.txt"});
    host.SelectStyle(BackupStyle::Sync);
    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(At("e/FB/notes.txt")), "n");
}

TEST_F(BackupRunTest, FailedFirstItemStopsTheRunBeforeTheOthers) {
    Plant(temp.Path(), {{"c/One/a.txt", "a"}, {"c/Two/b.txt", "b"}, {"c/Three/c.txt", "c"}});
    SaveJob("e/FB", {"c/One", "c/Two", "c/Three"});
    FailingFileSystem files(machine.realFiles, 0);
    machine.files = &files;

    EXPECT_FALSE(Run());
    EXPECT_EQ(files.Attempts(), 1);
    EXPECT_FALSE(Exists(At("e/FB/Two")));
    EXPECT_FALSE(Exists(At("e/FB/Three")));
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_STARTED), 1);
    ExpectFailedSaying("Could not copy " + At("c/One/a.txt") + ": Input/output error");
}

TEST_F(BackupRunTest, RemovingTheEnclosureEndsTheRunAtTheNextCopyStep) {
    Plant(temp.Path(), {{"c/Docs/1.txt", "1"}, {"c/Docs/2.txt", "2"}, {"c/Docs/3.txt", "3"}});
    SaveJob("e/FB", {"c/Docs"});
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [&](const std::string&) {
        if (files.Attempts() == 2) {
            session.run.devicePresent.store(0);
            session.run.NotifyChange();
        }
    };
    machine.files = &files;

    EXPECT_FALSE(Run());
    EXPECT_EQ(files.Attempts(), 2);
    EXPECT_EQ(TreeOf(At("e/FB/Docs")).size(), 1u);
    EXPECT_TRUE(TemporariesIn(At("e")).empty());
    ExpectFailedSilently();
}

TEST_F(BackupRunTest, FinalAnimationStartsAtMostAtHalfASecond) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [&](const std::string&) { session.run.stepDelayMs.store(2000); };
    machine.files = &files;

    ASSERT_TRUE(Run());
    const auto pauses = Pauses();
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.front(), 500);
}

TEST_F(BackupRunTest, ProbeFolderOnAKeyDriveNeverRemains) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"e/FB/", ""}});
    SaveJob("e/FB", {"c/Docs"});
    session.drives.keyDriveCount = 1;
    session.drives.keyDrives[0] = 4;
    FailingFileSystem files(machine.realFiles, 100);
    machine.files = &files;

    ASSERT_TRUE(Run());
    const std::string probe = At("e/FB/QIVRA_ADD_061220");
    EXPECT_EQ(files.created.front(), probe);
    EXPECT_EQ(files.removed, std::vector<std::string>{probe});
    EXPECT_FALSE(Exists(probe));
    // The progress thread asked the enclosure for its key on the way.
    EXPECT_EQ(session.run.destOnKeyDrive.load(), 1);
    EXPECT_EQ(session.run.destKeyDrive.load(), 4);
}

TEST_F(BackupRunTest, FolderOfTheProbeNameThatWasThereStays) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"e/FB/QIVRA_ADD_061220/", ""}});
    SaveJob("e/FB", {"c/Docs"});
    session.drives.keyDriveCount = 1;
    session.drives.keyDrives[0] = 4;
    ASSERT_TRUE(Run());
    EXPECT_TRUE(Exists(At("e/FB/QIVRA_ADD_061220")));
}

// A job saved by hand or by an older version, whose items c/P1/Docs and
// c/P2/docs both go to the backup folder FB/Docs (FB/docs on a disk that
// ignores case).
class SharedBackupFolderRun : public BackupRunTest {
  protected:
    SharedBackupFolderRun() {
        Plant(temp.Path(), {{"c/P1/Docs/one.txt", "1"},
                            {"c/P2/Docs/two.txt", "2"},
                            {"c/Own/mine.txt", "m"},
                            {"e/FB/Own/from-backup.txt", "b"}});
        SaveJob("e/FB", {"c/P1/Docs", "c/P2/Docs", "c/Own"});
    }
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (const auto& m : host.Messages()) captions.push_back(m.caption);
        return captions;
    }
};

TEST_F(SharedBackupFolderRun, SyncCopiesNothingBackIntoThemAndSaysSoOnce) {
    host.SelectStyle(BackupStyle::Sync);
    // The second run would bring P2's file into P1 as the first brought P1's
    // into P2.
    for (int run = 1; run <= 2; ++run) {
        ASSERT_TRUE(Run()) << run;
        EXPECT_EQ(TreeOf(At("c/P1/Docs")), std::set<std::string>{"one.txt"}) << run;
        EXPECT_EQ(TreeOf(At("c/P2/Docs")), std::set<std::string>{"two.txt"}) << run;
        EXPECT_EQ(TreeOf(At("e/FB/Docs")), (std::set<std::string>{"one.txt", "two.txt"})) << run;
        // Items of their own are synchronized both ways as before.
        EXPECT_EQ(TreeOf(At("c/Own")), (std::set<std::string>{"from-backup.txt", "mine.txt"}));
    }
    const std::vector<std::string> once = {"Shared Backup Folder", "Information"};
    std::vector<std::string> both = once;
    both.insert(both.end(), once.begin(), once.end());
    EXPECT_EQ(Captions(), both);
    const auto notice = host.Messages().front();
    EXPECT_EQ(notice.text, "\"" + At("c/P1/Docs") + "\" and \"" + At("c/P2/Docs") +
                               "\" share one backup folder, \"Docs\". Nothing was copied from "
                               "the backup back into them. Keep only one of each in the job and "
                               "save it again.");
    EXPECT_EQ(notice.icon, MessageIcon::Exclamation);
    EXPECT_LT(notice.barAtShow, 100);  // before "Copy complete!"
}

TEST_F(SharedBackupFolderRun, CopyStillMergesThemWithoutANotice) {
    ASSERT_TRUE(Run());
    EXPECT_EQ(TreeOf(At("e/FB/Docs")), (std::set<std::string>{"one.txt", "two.txt"}));
    EXPECT_EQ(Captions(), std::vector<std::string>{"Information"});
}

// Items whose names differ only in case share a backup folder only on a
// disk that takes the names for one: on one that keeps them apart (the
// test's own, as the probe finds) each has its own, and Synchronize brings
// each back as any item.
TEST_F(SharedBackupFolderRun, NamesThatDifferInCaseShareNoFolderOnADiskThatKeepsThemApart) {
    Plant(temp.Path(), {{"c/P3/docs/three.txt", "3"}, {"e/FB/docs/restored.txt", "r"}});
    SaveJob("e/FB", {"c/P1/Docs", "c/P3/docs"});
    host.SelectStyle(BackupStyle::Sync);

    ASSERT_TRUE(Run());
    EXPECT_EQ(Captions(), std::vector<std::string>{"Information"});
    EXPECT_EQ(TreeOf(At("e/FB/Docs")), std::set<std::string>{"one.txt"});
    EXPECT_EQ(TreeOf(At("e/FB/docs")), (std::set<std::string>{"three.txt", "restored.txt"}));
    EXPECT_EQ(ReadFile(At("c/P3/docs/restored.txt")), "r");
}

// The enclosure of a key drive on disk 1 whose key can be taken out: it
// answers every status command with the key's state.
class KeyEnclosure : public NoStorage {
  public:
    std::atomic<bool> keyIn{true};
    std::atomic<int> keyChecks{0};

    std::unique_ptr<IDiskHandle> OpenPhysicalDrive(int number) override {
        if (number != 1) return nullptr;
        return std::make_unique<Handle>(*this);
    }

  private:
    class Handle : public IDiskHandle {
      public:
        explicit Handle(KeyEnclosure& enclosure) : m_enclosure(enclosure) {}
        int Fd() const override { return -1; }
        unsigned SendPassThroughIn(uint32_t, uint32_t, PassThroughRequest& request) override {
            if (request.cdb[6] == 0x00) ++m_enclosure.keyChecks;  // not a notification
            request.data[0] = 2;
            request.data[1] = m_enclosure.keyIn ? 1 : 0;
            return 0;
        }
        unsigned SendPassThroughOut(uint32_t, uint32_t, PassThroughRequest&,
                                    const uint8_t*) override {
            return 0;
        }

      private:
        KeyEnclosure& m_enclosure;
    };
};

class NoDeviceHost : public IDeviceHost {
  public:
    void StopPollTimer() override {}
    void StartPollTimer() override {}
    void SetDeviceState(bool) override {}
};

TEST_F(BackupRunTest, KeyTakenOutDuringARunIsReportedOncePerRun) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/Docs/b.txt", "b"}});
    SaveJob("e/FB", {"c/Docs"});
    KeyEnclosure enclosure;
    machine.storage = &enclosure;
    session.drives.keyDriveCount = 1;
    session.drives.keyDrives[0] = 4;
    session.drives.physicalDrive[4] = 1;
    VendorLibraries libraries(machine.Libraries());
    NoDeviceHost deviceHost;
    ButtonPoller buttons(session, libraries, deviceHost, nullptr);
    session.poller = &buttons;
    // While the first file of a run is copied the key is out for a good many
    // of the progress thread's checks, then it comes back.
    int copies = 0;  // of the current run
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [&](const std::string&) {
        if (++copies != 1) return;
        enclosure.keyIn = false;
        const int before = enclosure.keyChecks;
        EXPECT_TRUE(WaitUntil([&] { return enclosure.keyChecks >= before + 10; }));
        enclosure.keyIn = true;
    };
    machine.files = &files;

    std::vector<std::string> expected;
    for (int run = 1; run <= 2; ++run) {
        copies = 0;
        // Changed files, so that the second run copies again rather than
        // finding the backup up to date.
        if (run == 2) Plant(temp.Path(), {{"c/Docs/a.txt", "aa"}, {"c/Docs/b.txt", "bb"}});
        ASSERT_TRUE(Run()) << run;
        expected.push_back("Key Lost\tPlease check your Key!");
        expected.push_back("Information\tCopy complete!");
        std::vector<std::string> seen;
        for (const auto& m : host.Messages()) seen.push_back(m.caption + "\t" + m.text);
        EXPECT_EQ(seen, expected) << run;
        EXPECT_EQ(host.Positions().back(), 100);
    }
}

// Takes every byte the disk holding path still has free.
void FillDisk(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666);
    struct statvfs fs {};
    ASSERT_GE(fd, 0) << strerror(errno);
    ASSERT_EQ(fstatvfs(fd, &fs), 0);
    EXPECT_EQ(posix_fallocate(fd, 0, static_cast<off_t>(fs.f_bavail * fs.f_frsize)), 0);
    close(fd);
}

// Faults of the disk or the files: the run fails, the earlier backup of the
// file that could not be copied stays whole, and no temporary remains.
enum class Fault { ReadOnlyDestination, FullDestination };

class RunFaults : public BackupRunTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(RunFaults, LeaveTheEarlierBackupIntact) {
    const std::string backup = At("e/FB/Docs/b.txt");
    bool mounted = false;
    if (GetParam() == Fault::FullDestination) {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
        // Room for the backup when the run begins (it would be refused
        // otherwise), taken by another program while the run works.
        if (mount("tmpfs", At("e").c_str(), "tmpfs", 0, "size=2m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        mounted = true;
    }
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [&, filled = false](const std::string&) mutable {
        if (GetParam() == Fault::FullDestination && !std::exchange(filled, true))
            FillDisk(At("e/filler"));
    };
    machine.files = &files;
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"},
                        {"c/Docs/b.txt", std::string(1 << 20, 'n')},
                        {"e/FB/Docs/b.txt", "the earlier backup"}});
    SaveJob("e/FB", {"c/Docs"});
    for (const char* folder : {"", "/c", "/e", "/e/FB", "/e/FB/Docs"})
        chmod((temp.Path() + folder).c_str(), 0777);
    GiveInstallFolderToTheUser();
    if (GetParam() == Fault::ReadOnlyDestination) chmod(At("e/FB/Docs").c_str(), 0555);

    bool succeeded;
    {
        ScopedUnprivileged user;  // the run's threads inherit the file permissions
        succeeded = Run();
    }
    const std::string kept = ReadFile(backup);
    const auto leftovers = TemporariesIn(At("e"));
    if (mounted) umount2(At("e").c_str(), MNT_DETACH);

    EXPECT_FALSE(succeeded);
    EXPECT_EQ(kept, "the earlier backup");
    EXPECT_TRUE(leftovers.empty());
    // Either file may be the first to fail, with the system's own words.
    ExpectFailedSaying("Could not copy " + At("c/Docs/"), GetParam() == Fault::FullDestination
                                                              ? ": No space left on device"
                                                              : ": Permission denied");
}

INSTANTIATE_TEST_SUITE_P(Run, RunFaults,
                         ::testing::Values(Fault::ReadOnlyDestination, Fault::FullDestination),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Fault::ReadOnlyDestination:
                                     return "ReadOnlyDestination";
                                 case Fault::FullDestination:
                                     return "FullDestination";
                             }
                             return "";
                         });

// A stop signal while the run copies (SIGTERM from the session's end or
// systemd, Ctrl-C): the run stops at its next file, flushes what it copied,
// says so and ends interrupted; nothing half-written is left and the marker
// stays as it was.
class StopSignalDuringTheRun : public BackupRunTest,
                               public ::testing::WithParamInterface<BackupStyle> {};

TEST_P(StopSignalDuringTheRun, StopsAtTheNextFileAndEndsInterrupted) {
    Plant(temp.Path(), {{"c/Docs/1.txt", "1"},
                        {"c/Docs/2.txt", "2"},
                        {"c/Docs/3.txt", "3"},
                        {"c/Docs/4.txt", "4"},
                        {"c/Docs/5.txt", "5"},
                        {"e/FB/Docs/", ""}});
    SaveJob("e/FB", {"c/Docs"});
    host.SelectStyle(GetParam());
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [this](const std::string&) {
        if (session.run.filesCopied == 2) session.run.interruptSignal.store(SIGTERM);
    };
    machine.files = &files;

    EXPECT_FALSE(Run());

    EXPECT_EQ(session.run.outcome, RunOutcome::Interrupted);
    EXPECT_EQ(session.run.filesCopied, 2u);
    EXPECT_EQ(TreeOf(At("e/FB/Docs")).size(), 2u);
    EXPECT_TRUE(TemporariesIn(At("e")).empty());
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Backup Interrupted");
    EXPECT_EQ(messages[0].text, "The backup into " + At("e/FB") +
                                    " was stopped by SIGTERM before it was complete, after 2 "
                                    "files; what was copied is on the disk. Run it again to "
                                    "complete it.");
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_FAILED), 1);
    EXPECT_FALSE(Exists(MarkerPath()));
    ExpectEndedUnlocked();
    // A session asked to stop starts no new run.
    EXPECT_FALSE(StartRunThread(session));
}

// The enclosure taken away ends the run without a word, as always, also when
// a stop signal comes before the run has noticed.
TEST_F(BackupRunTest, RemovingTheEnclosureBeforeAStopSignalEndsTheRunSilently) {
    Plant(temp.Path(), {{"c/Docs/1.txt", "1"}, {"c/Docs/2.txt", "2"}, {"c/Docs/3.txt", "3"}});
    SaveJob("e/FB", {"c/Docs"});
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [this](const std::string&) {
        if (session.run.filesCopied != 1) return;
        session.run.devicePresent.store(0);
        session.run.interruptSignal.store(SIGTERM);
    };
    machine.files = &files;

    EXPECT_FALSE(Run());

    EXPECT_EQ(session.run.outcome, RunOutcome::Failed);
    EXPECT_TRUE(host.Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Run, StopSignalDuringTheRun,
                         ::testing::Values(BackupStyle::Copy, BackupStyle::Sync),
                         [](const auto& info) {
                             return std::string(info.param == BackupStyle::Sync ? "Sync" : "Copy");
                         });

// The real copy layer, except that another program flushes the backup disk
// first and is told of its write-back error before the run flushes.
class FlushedFirstElsewhere : public ForwardingFileSystem {
  public:
    using ForwardingFileSystem::ForwardingFileSystem;
    bool Flush(const std::string& path) override {
        const std::string command = "sync -f '" + path + "' 2>/dev/null";
        (void)std::system(command.c_str());
        return Inner().Flush(path);
    }
};

// A disk whose data cannot be written back: a loop volume whose image lies on
// a tmpfs with no room left. The write-back error is the run's even when
// another program's flush saw it first.
TEST_F(BackupRunTest, WriteBackErrorSeenFirstByAnotherProgramFailsTheRun) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a loop volume needs root";
    MakeFolder(At("t"));
    if (mount("tmpfs", At("t").c_str(), "tmpfs", 0, "size=8m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    {
        LoopVolume volume(At("t/image"), At("e"), "mkfs.ext2 -q -N 128", 64);
        if (!volume.Mounted()) {
            umount2(At("t").c_str(), MNT_DETACH);
            GTEST_SKIP() << "cannot mount a loop volume here";
        }
        FillDisk(At("t/filler"));
        Plant(temp.Path(), {{"c/Docs/big.bin", std::string(8 << 20, 'b')}});
        SaveJob("e/FB", {"c/Docs"});
        FlushedFirstElsewhere files(machine.realFiles);
        machine.files = &files;

        EXPECT_FALSE(Run());

        // The loop device passes on "Input/output error" or "No space left on
        // device", depending on when its writes failed.
        ExpectFailedSaying("Could not write the backup onto the disk at " + At("e/") + ": ",
                           " may be incomplete; run it again.");
        EXPECT_EQ(session.run.outcome, RunOutcome::Failed);
    }
    umount2(At("t").c_str(), MNT_DETACH);
}

// A file and a folder that the user who runs the backup cannot read: the run
// copies everything else, names the two in its last message in place of
// "Copy complete!" and ends incomplete. The folder gets no empty backup
// folder that would pass for its backup, and nothing is restored into it.
class UnreadableEntries : public BackupRunTest,
                          public ::testing::WithParamInterface<BackupStyle> {};

TEST_P(UnreadableEntries, ArePassedOverAndNamedAndTheRunIsIncomplete) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"},
                        {"c/Docs/secret.txt", "s"},
                        {"c/Docs/Private/p.txt", "p"},
                        {"c/Docs/z/z.txt", "z"}});
    SaveJob("e/FB", {"c/Docs"});
    for (const char* folder : {"", "/c", "/c/Docs", "/e"})
        chmod((temp.Path() + folder).c_str(), 0777);
    GiveInstallFolderToTheUser();
    chmod(At("c/Docs/secret.txt").c_str(), 0);
    chmod(At("c/Docs/Private").c_str(), 0);
    host.SelectStyle(GetParam());

    bool succeeded;
    {
        ScopedUnprivileged user;
        succeeded = Run();
    }
    chmod(At("c/Docs/Private").c_str(), 0755);

    EXPECT_TRUE(succeeded);
    EXPECT_EQ(session.run.outcome, RunOutcome::Incomplete);
    EXPECT_EQ(ReadFile(At("e/FB/Docs/a.txt")), "a");
    EXPECT_EQ(ReadFile(At("e/FB/Docs/z/z.txt")), "z");
    EXPECT_FALSE(Exists(At("e/FB/Docs/secret.txt")));
    EXPECT_FALSE(Exists(At("e/FB/Docs/Private")));
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Entries Passed Over");
    EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
    const std::string& text = messages[0].text;
    EXPECT_TRUE(text.starts_with("2 entries were passed over; everything else was copied:\n"))
        << text;
    for (const char* entry : {"c/Docs/secret.txt", "c/Docs/Private"})
        EXPECT_NE(text.find("\n" + At(entry) + ": it cannot be read: Permission denied"),
                  std::string::npos)
            << text;
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_DONE), 1);
    EXPECT_TRUE(Exists(MarkerPath()));
    ExpectEndedUnlocked();
}

INSTANTIATE_TEST_SUITE_P(Run, UnreadableEntries,
                         ::testing::Values(BackupStyle::Copy, BackupStyle::Sync),
                         [](const auto& info) {
                             return std::string(info.param == BackupStyle::Copy ? "Copy" : "Sync");
                         });

// A backup disk that keeps no modes shows every file and folder as 0777
// (exFAT, NTFS through FUSE): what is restored from it gets the modes of a
// new file or folder, and a file it replaces keeps its own, so that a
// private folder never comes back open to everyone.
TEST_F(BackupRunTest, RestoresFromADiskWithoutModesGetTheModesOfTheSourceSide) {
    Plant(temp.Path(), {{"c/Docs/notes.txt", "older"},
                        {"e/FB/Docs/notes.txt", "edited on the disk"},
                        {"e/FB/Docs/Private/key", "secret"}});
    SetMtime(At("c/Docs/notes.txt"), FileTime{1'600'000'000, 0});
    SetMtime(At("e/FB/Docs/notes.txt"), FileTime{1'600'000'100, 0});
    chmod(At("c/Docs/notes.txt").c_str(), 0600);
    for (const char* shown : {"e/FB/Docs", "e/FB/Docs/notes.txt", "e/FB/Docs/Private",
                              "e/FB/Docs/Private/key"})
        chmod(At(shown).c_str(), 0777);
    SaveJob("e/FB", {"c/Docs"});
    ExfatFuseFileSystem disk(machine.realFiles, At("e"));
    machine.files = &disk;
    host.SelectStyle(BackupStyle::Sync);
    const mode_t mask = umask(022);
    umask(mask);

    ASSERT_TRUE(Run());
    EXPECT_EQ(ReadFile(At("c/Docs/notes.txt")), "edited on the disk");
    EXPECT_EQ(ModeOf(At("c/Docs/notes.txt")), 0600u);
    EXPECT_EQ(ModeOf(At("c/Docs/Private")), 0777u & ~mask);
    EXPECT_EQ(ModeOf(At("c/Docs/Private/key")), 0666u & ~mask);
}

// A read-only source folder gives a read-only backup folder; a file changed
// in it later is still backed up there by an ordinary user, in both styles,
// and the backup folder keeps its mode.
class ReadOnlySourceFolder : public BackupRunTest,
                             public ::testing::WithParamInterface<BackupStyle> {};

TEST_P(ReadOnlySourceFolder, ChangesInItAreBackedUp) {
    Plant(temp.Path(), {{"c/Docs/ro/a.txt", "one"}});
    SaveJob("e/FB", {"c/Docs"});
    for (const char* folder : {"", "/c", "/c/Docs", "/e"})
        chmod((temp.Path() + folder).c_str(), 0777);
    GiveInstallFolderToTheUser();
    chmod(At("c/Docs/ro").c_str(), 0555);
    host.SelectStyle(GetParam());
    const auto run = [this] {
        ScopedUnprivileged user;
        return Run();
    };

    ASSERT_TRUE(run());
    EXPECT_EQ(ModeOf(At("e/FB/Docs/ro")), 0555u);
    WriteFile(At("c/Docs/ro/a.txt"), "two");
    SetMtime(At("c/Docs/ro/a.txt"), FileTime{MtimeOf(At("e/FB/Docs/ro/a.txt")).seconds + 10, 0});
    EXPECT_TRUE(run()) << (host.Messages().empty() ? "" : host.Messages().back().text);
    EXPECT_EQ(ReadFile(At("e/FB/Docs/ro/a.txt")), "two");
    EXPECT_EQ(ModeOf(At("e/FB/Docs/ro")), 0555u);
    chmod(At("e/FB/Docs/ro").c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Run, ReadOnlySourceFolder,
                         ::testing::Values(BackupStyle::Copy, BackupStyle::Sync),
                         [](const auto& info) {
                             return std::string(info.param == BackupStyle::Copy ? "Copy" : "Sync");
                         });

// Of three items, one is on a drive that is not mounted and one below a
// folder that is gone: the run synchronizes the third, says once which two it
// passed over and why, and succeeds.
TEST_F(BackupRunTest, SyncPassesOverItemsWhoseDriveIsNotMountedAndSaysSoOnce) {
    Plant(temp.Path(), {{"c/Docs/new.txt", "n"},
                        {"c/mnt/data/", ""},
                        {"e/FB/Docs/old.txt", "o"},
                        {"e/FB/Work/w.txt", "w"},
                        {"e/FB/Pics/p.jpg", "p"}});
    machine.drives.unmountedMountPoints.push_back(At("c/mnt/data"));
    SaveJob("e/FB", {"c/Docs", "c/mnt/data/Work", "c/media/STICK/Pics"});
    host.SelectStyle(BackupStyle::Sync);

    ASSERT_TRUE(Run());

    EXPECT_EQ(ReadFile(At("e/FB/Docs/new.txt")), "n");
    EXPECT_EQ(ReadFile(At("c/Docs/old.txt")), "o");
    EXPECT_TRUE(TreeOf(At("c/mnt/data")).empty());
    EXPECT_FALSE(Exists(At("c/media")));
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].caption, "Items Passed Over");
    EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
    EXPECT_EQ(messages[0].text, "These items were passed over:\n" + At("c/mnt/data/Work") +
                                    ": its drive is not mounted at " + At("c/mnt/data") +
                                    ", so nothing was copied to or from it\n" +
                                    At("c/media/STICK/Pics") + ": the folder " +
                                    At("c/media/STICK") +
                                    " does not exist, so nothing was restored into it");
    EXPECT_EQ(messages[1].text, "Copy complete!");
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_DONE), 1);
}

// The last message of a run is marked as its end while it shows (so that the
// window can tell the desktop before the box waits for an answer); the
// notices before it are not.
TEST_F(BackupRunTest, OnlyTheLastMessageOfARunIsMarkedAsItsEnd) {
    std::vector<std::string> seen;  // the caption and runEnding at each message
    host.onMessage = [&](const std::string& caption) {
        seen.push_back(caption + " " + std::to_string(session.run.runEnding.load()));
    };
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/mnt/data/", ""}, {"e/FB/Work/w.txt", "w"}});
    machine.drives.unmountedMountPoints.push_back(At("c/mnt/data"));

    EXPECT_FALSE(Run());  // no job file yet
    SaveJob("e/FB", {"c/Docs", "c/mnt/data/Work"});
    host.SelectStyle(BackupStyle::Sync);
    EXPECT_TRUE(Run());
    FailingFileSystem files(machine.realFiles, 0);
    machine.files = &files;
    Plant(temp.Path(), {{"c/Docs/b.txt", "b"}});
    EXPECT_FALSE(Run());

    EXPECT_EQ(seen, (std::vector<std::string>{"No Path File 1", "Items Passed Over 0",
                                              "Information 1", "Copy Fail 1"}));
}

// The evening press on a disk that keeps coarser times than the source: the
// first Copy writes everything, and every run after it finds both sides
// equal and copies nothing, in either style.
class RepeatRuns : public BackupRunTest {
  protected:
    static constexpr int64_t kFine = 1'650'000'001'987'654'321;  // a fraction in every place

    void PlantSources() {
        Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"c/Docs/sub/b.txt", "bb"}});
        SetMtimeNs(At("c/Docs/a.txt"), kFine);
        SetMtimeNs(At("c/Docs/sub/b.txt"), kFine + 7);
        SaveJob("e/FB", {"c/Docs"});
    }
    void ExpectRepeatRunsCopyNothing() {
        host.SelectStyle(BackupStyle::Copy);
        ASSERT_TRUE(Run());
        EXPECT_EQ(session.run.filesCopied, 2u);
        for (BackupStyle style : {BackupStyle::Sync, BackupStyle::Sync, BackupStyle::Copy}) {
            host.SelectStyle(style);
            ASSERT_TRUE(Run());
            EXPECT_EQ(session.run.filesCopied, 0u)
                << (style == BackupStyle::Copy ? "Copy" : "Synchronize");
        }
        EXPECT_EQ(MtimeNs(At("c/Docs/a.txt")), kFine);
        EXPECT_EQ(MtimeNs(At("c/Docs/sub/b.txt")), kFine + 7);
        EXPECT_FALSE(Exists(At("e/FB/QIVRA_ADD_061220")));
    }
};

class RepeatRunsOnACoarseDisk : public RepeatRuns, public ::testing::WithParamInterface<int64_t> {};

TEST_P(RepeatRunsOnACoarseDisk, CopyNothing) {
    PlantSources();
    CoarseTimesFileSystem disk(machine.realFiles, At("e"), GetParam());
    machine.files = &disk;
    ExpectRepeatRunsCopyNothing();
}

INSTANTIATE_TEST_SUITE_P(Run, RepeatRunsOnACoarseDisk,
                         ::testing::Values(int64_t{2'000'000'000}, int64_t{10'000'000}),
                         [](const auto& info) {
                             return info.param == 2'000'000'000 ? "TwoSecondsOfFat"
                                                                : "TenMillisecondsOfExfat";
                         });

// A disk that keeps the dates of FAT (exFAT through exfat-fuse, as the
// double does it): files of 1970 and of 2150 are backed up as the disk can
// hold them, and once it was unplugged no Synchronize copies them again or
// moves their times (before, the backup of 1980 was copied back over the
// file of 1970, and the file of 2150 was copied on every run).
TEST_F(RepeatRuns, FarTimesOnADiskOfFatDatesAreNotCopiedAgain) {
    constexpr FileTime k1970{864'000, 0};
    constexpr FileTime k2150{5'680'281'600, 0};
    Plant(temp.Path(), {{"c/Docs/old.txt", "o"}, {"c/Docs/future.txt", "f"}});
    SetMtime(At("c/Docs/old.txt"), k1970);
    SetMtime(At("c/Docs/future.txt"), k2150);
    SaveJob("e/FB", {"c/Docs"});
    ExfatFuseFileSystem disk(machine.realFiles, At("e"));
    machine.files = &disk;
    host.SelectStyle(BackupStyle::Sync);

    ASSERT_TRUE(Run());
    EXPECT_EQ(session.run.filesCopied, 2u);
    disk.Remount();
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(Run());
        EXPECT_EQ(session.run.filesCopied, 0u) << run;
    }
    EXPECT_EQ(MtimeOf(At("c/Docs/old.txt")), k1970);
    EXPECT_EQ(MtimeOf(At("c/Docs/future.txt")), k2150);
}

// The disks people carry, unplugged between runs (mounted again, so that
// what the disk holds is read from it): times with fractions, of 1970 and of
// 2150 are kept as the disk can hold them, and no repeat run copies anything
// or moves the time of a source file.
class RepeatRunsOnACarriedDisk : public RepeatRuns,
                                 public ::testing::WithParamInterface<CarriedDiskKind> {};

TEST_P(RepeatRunsOnACarriedDisk, CopyNothingAndMoveNoTime) {
    CarriedDisk disk(At("e"), GetParam());
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    constexpr int64_t k1970 = 864'000'000'000'000;  // 1970-01-11
    constexpr FileTime k2150{5'680'281'600, 0};
    PlantSources();
    Plant(temp.Path(), {{"c/Docs/old.txt", "o"}, {"c/Docs/future.txt", "f"}});
    SetMtimeNs(At("c/Docs/old.txt"), k1970);
    SetMtime(At("c/Docs/future.txt"), k2150);

    host.SelectStyle(BackupStyle::Copy);
    ASSERT_TRUE(Run()) << (host.Messages().empty() ? "" : host.Messages().back().text);
    EXPECT_EQ(session.run.filesCopied, 4u);
    for (BackupStyle style : {BackupStyle::Sync, BackupStyle::Sync, BackupStyle::Copy}) {
        ASSERT_TRUE(disk.Remount());
        host.SelectStyle(style);
        ASSERT_TRUE(Run());
        EXPECT_EQ(session.run.filesCopied, 0u)
            << (style == BackupStyle::Copy ? "Copy" : "Synchronize");
    }
    EXPECT_EQ(MtimeNs(At("c/Docs/a.txt")), kFine);
    EXPECT_EQ(MtimeNs(At("c/Docs/sub/b.txt")), kFine + 7);
    EXPECT_EQ(MtimeNs(At("c/Docs/old.txt")), k1970);
    EXPECT_EQ(MtimeOf(At("c/Docs/future.txt")), k2150);
}

INSTANTIATE_TEST_SUITE_P(Run, RepeatRunsOnACarriedDisk,
                         ::testing::Values(kExfat, kNtfs, kFat32),
                         [](const auto& info) { return std::string(info.param.name); });

// Names that differ only in case on real exFAT, unplugged between runs:
// twin folders share their backup and get nothing back, of twin files one
// is backed up and the other named, and a file renamed in its case only
// and edited takes its new name and text on the backup, with nothing
// restored beside it.
TEST_F(RepeatRuns, CaseOnRealExfat) {
    CarriedDisk disk(At("e"), kExfat);
    if (!disk.Skipped().empty()) GTEST_SKIP() << disk.Skipped();
    Plant(temp.Path(), {{"c/Docs/\xc3\x84.txt", "upper"},
                        {"c/Docs/\xc3\xa4.txt", "lower"},
                        {"c/Docs/Report.doc", "old text"},
                        {"c/Docs/Photos/same.jpg", "older"},
                        {"c/Docs/photos/same.jpg", "newer"}});
    SetMtimeNs(At("c/Docs/Photos/same.jpg"), kFine);
    SaveJob("e/FB", {"c/Docs"});
    host.SelectStyle(BackupStyle::Sync);
    const auto sourceTree = TreeOf(At("c/Docs"));

    for (int run = 0; run < 2; ++run) {
        const std::size_t before = host.Messages().size();
        ASSERT_TRUE(Run()) << run;
        ASSERT_TRUE(disk.Remount());
        EXPECT_EQ(session.run.outcome, RunOutcome::Incomplete);
        EXPECT_EQ(TreeOf(At("c/Docs")), sourceTree) << run;
        EXPECT_EQ(ReadFile(At("c/Docs/Photos/same.jpg")), "older");
        // The first run copies the new folder whole, which merges the twin
        // folders; from the next one nothing is copied back into them.
        std::vector<std::string> captions;
        for (std::size_t i = before; i < host.Messages().size(); ++i)
            captions.push_back(host.Messages()[i].caption);
        if (run == 0)
            EXPECT_EQ(captions, std::vector<std::string>{"Entries Passed Over"});
        else
            EXPECT_EQ(captions,
                      (std::vector<std::string>{"Shared Backup Folder", "Entries Passed Over"}));
        EXPECT_NE(host.Messages().back().text.find(
                      At("c/Docs/\xc3\xa4.txt") +
                      ": the backup disk (exFAT) takes its name for \"\xc3\x84.txt\""),
                  std::string::npos)
            << host.Messages().back().text;
    }
    EXPECT_EQ(session.run.filesCopied, 0u);

    ASSERT_EQ(rename(At("c/Docs/Report.doc").c_str(), At("c/Docs/report.doc").c_str()), 0);
    WriteFile(At("c/Docs/report.doc"), "new text");
    SetMtime(At("c/Docs/report.doc"), FileTime{MtimeOf(At("e/FB/Docs/Report.doc")).seconds + 100, 0});
    ASSERT_TRUE(Run());
    ASSERT_TRUE(disk.Remount());
    EXPECT_FALSE(Exists(At("c/Docs/Report.doc")));
    std::vector<FileEntry> backup;
    ASSERT_TRUE(machine.realFiles.List(At("e/FB/Docs"), backup));
    std::set<std::string> names;
    for (const FileEntry& entry : backup) names.insert(entry.name);
    EXPECT_TRUE(names.count("report.doc")) << "the new spelling on the backup";
    EXPECT_EQ(ReadFile(At("e/FB/Docs/report.doc")), "new text");
}

TEST_F(RepeatRuns, CopyNothingOnExt4WithSmallInodes) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a loop volume needs root";
    LoopVolume volume(temp / "e.img", At("e"), "mkfs.ext4 -q -F -I 128");
    if (!volume.Mounted()) GTEST_SKIP() << "cannot mount a loop volume here";
    PlantSources();
    ExpectRepeatRunsCopyNothing();
    JoinWorkers(session);
}

// A disk of its own mounted on e/, as a backup disk is; the tests need root.
class MountedBackupDisk : public BackupRunTest {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
        if (mount("tmpfs", At("e").c_str(), "tmpfs", 0, "size=4m") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs here";
        m_mounted = true;
    }
    void TearDown() override { Unmount(); }
    void Unmount() {
        if (m_mounted) umount2(At("e").c_str(), MNT_DETACH);
        m_mounted = false;
    }

  private:
    bool m_mounted = false;
};

struct LinkedTarget {
    const char* name;
    const char* link;    // made on the backup disk, pointing to outside/
    const char* target;  // the job's target
};

void PrintTo(const LinkedTarget& c, std::ostream* os) { *os << c.name; }

class TargetThroughALink : public MountedBackupDisk,
                           public ::testing::WithParamInterface<LinkedTarget> {};

// A link on the target's way that leaves the backup disk is refused before
// anything is written, whatever the path's spelling says.
TEST_P(TargetThroughALink, OffTheBackupDiskIsRefused) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}, {"outside/", ""}});
    ASSERT_EQ(symlink(At("outside").c_str(), At(GetParam().link).c_str()), 0);
    SaveJob(GetParam().target, {"c/Docs"});

    EXPECT_FALSE(Run());
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Different Volume");
    EXPECT_TRUE(TreeOf(At("outside")).empty());
    EXPECT_FALSE(Exists(MarkerPath()));
}

INSTANTIATE_TEST_SUITE_P(Run, TargetThroughALink,
                         ::testing::Values(LinkedTarget{"TargetIsALink", "e/FB", "e/FB"},
                                           LinkedTarget{"ParentIsALink", "e/up", "e/up/FB"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The disk is unmounted in the middle of the run: nothing lands on the
// filesystem below its mount point, and the run fails saying why, whether
// another item follows or only "Copy complete!" would.
class UnmountDuringTheRun : public MountedBackupDisk,
                            public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UnmountDuringTheRun, WritesNothingBelowTheMountPoint) {
    Plant(temp.Path(), {{"c/One/a.txt", "a"}, {"c/Two/b.txt", "b"}});
    SaveJob("e/FB", GetParam());
    FailingFileSystem files(machine.realFiles, 100);
    files.onCopy = [&](const std::string&) { Unmount(); };
    machine.files = &files;

    EXPECT_FALSE(Run());
    EXPECT_TRUE(TreeOf(At("e")).empty());
    ExpectFailedSaying("The backup folder " + At("e/FB") + " is no longer on its disk");
}

INSTANTIATE_TEST_SUITE_P(Run, UnmountDuringTheRun,
                         ::testing::Values(std::vector<std::string>{"c/One", "c/Two"},
                                           std::vector<std::string>{"c/One"}),
                         [](const auto& info) {
                             return info.param.size() == 1 ? "InTheLastItem" : "BeforeTheNextItem";
                         });

// After the run the backup disk is free to be unmounted.
TEST_F(MountedBackupDisk, RunLeavesNothingOpenOnTheBackupDisk) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "a"}});
    SaveJob("e/FB", {"c/Docs"});
    ASSERT_TRUE(Run());
    EXPECT_EQ(umount(At("e").c_str()), 0) << strerror(errno);
}

// The real copy layer on a disk with the given free space; notes the folders
// it was asked to measure.
class TightDiskFileSystem : public ForwardingFileSystem {
  public:
    TightDiskFileSystem(IFileSystem& inner, uint64_t freeBytes)
        : ForwardingFileSystem(inner), m_free(freeBytes) {}

    std::vector<std::string> measured;  // written on the run thread, read after it

    std::optional<uint64_t> FreeSpace(const std::string&) override { return m_free; }
    bool MeasureTree(const std::string& folder, const std::optional<FileEntry>& skip,
                     TreeSize& size) override {
        measured.push_back(folder);
        return Inner().MeasureTree(folder, skip, size);
    }

  private:
    uint64_t m_free;
};

struct RoomCase {
    const char* name;
    uint64_t freeBytes;
    Planting backup;   // already in the backup folder
    const char* text;  // the message, "@" standing for the target; nullptr: the run has room
};

void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class RoomOnTheDisk : public BackupRunTest, public ::testing::WithParamInterface<RoomCase> {};

// The sources' total from the counting pass against the disk's free space and
// what the backup folder holds, which the copies replace.
TEST_P(RoomOnTheDisk, IsCheckedBeforeAnythingIsWritten) {
    Plant(temp.Path(),
          {{"c/Docs/a.txt", std::string(3000, 'a')}, {"c/Docs/sub/b.txt", std::string(2000, 'b')}});
    Plant(temp.Path(), GetParam().backup);
    SaveJob("e/FB", {"c/Docs"});
    TightDiskFileSystem disk(machine.realFiles, GetParam().freeBytes);
    machine.files = &disk;

    const bool ran = Run();

    // The sources are walked once, by the counting pass; the backup folder
    // only when the free space alone is short.
    const bool shortOfSpace = GetParam().freeBytes < 5000;
    std::vector<std::string> expected{At("c/Docs")};
    if (shortOfSpace) expected.push_back(At("e/FB"));
    EXPECT_EQ(disk.measured, expected);
    if (!GetParam().text) {
        EXPECT_TRUE(ran);
        EXPECT_EQ(ReadFile(At("e/FB/Docs/sub/b.txt")), std::string(2000, 'b'));
        return;
    }
    EXPECT_FALSE(ran);
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Not Enough Room");
    EXPECT_EQ(messages[0].icon, MessageIcon::Exclamation);
    std::string text = GetParam().text;
    text.replace(text.find('@'), 1, At("e/FB"));
    EXPECT_EQ(messages[0].text,
              text + ". Nothing was copied: make room on the disk or back up fewer folders.");
    EXPECT_FALSE(Exists(At("e/FB/Docs")));
    EXPECT_EQ(session.run.outcome, RunOutcome::Refused);
    EXPECT_FALSE(Exists(MarkerPath()));
    EXPECT_EQ(poller.CountOf(NOTIFY_RUN_FAILED), 1);
    ExpectEndedUnlocked();
}

INSTANTIATE_TEST_SUITE_P(
    Run, RoomOnTheDisk,
    ::testing::Values(
        RoomCase{"FreeSpaceEnough", 5000, {}, nullptr},
        RoomCase{"BackupFolderMakesUpTheRest",
                 1000,
                 {{"e/FB/Docs/a.txt", std::string(3000, 'a')},
                  {"e/FB/Old/o.txt", std::string(1000, 'o')}},
                 nullptr},
        RoomCase{"Short",
                 2000,
                 {},
                 "The folders to back up hold 5.0 kB, but the disk of @ has only 2.0 kB free"},
        RoomCase{"ShortWithAnEarlierBackup",
                 2000,
                 {{"e/FB/Old/o.txt", std::string(1000, 'o')}},
                 "The folders to back up hold 5.0 kB, but the disk of @ has only 2.0 kB free, "
                 "and the backup folder holds 1.0 kB that the copies may replace"},
        // Figures that read alike are given in bytes as well.
        RoomCase{"ShortByLittle",
                 4990,
                 {},
                 "The folders to back up hold 5.0 kB (5 000 bytes), but the disk of @ has only "
                 "5.0 kB (4 990 bytes) free"}),
    [](const auto& info) { return std::string(info.param.name); });

// A real disk that is too small: the sources' size comes from the counting
// pass (a sparse file reads as its full size), the free space from the disk.
// A disk image of 1 GiB that holds 1 MiB of data fits a backup disk of
// 4 MiB that keeps holes: the room it needs is its data, and its copy stays
// sparse.
TEST_F(MountedBackupDisk, FileWithHolesNeedsTheRoomOfItsData) {
    Plant(temp.Path(), {{"c/Docs/small.txt", "s"}});
    const std::string image = At("c/Docs/disk.img");
    ASSERT_TRUE(WriteLargeFile(image, 1 << 20));
    ASSERT_EQ(truncate(image.c_str(), off_t{1} << 30), 0);
    SaveJob("e/FB", {"c/Docs"});

    EXPECT_TRUE(Run()) << (host.Messages().empty() ? "" : host.Messages().back().text);
    EXPECT_EQ(session.run.outcome, RunOutcome::Complete);
    struct stat st;
    ASSERT_EQ(stat(At("e/FB/Docs/disk.img").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, off_t{1} << 30);
    EXPECT_LT(st.st_blocks * 512, off_t{4} << 20);
}

TEST_F(MountedBackupDisk, TooSmallForTheSourcesRefusesBeforeWriting) {
    Plant(temp.Path(), {{"c/Docs/small.txt", "s"}});
    ASSERT_TRUE(WriteLargeFile(At("c/Docs/big.bin"), 8 << 20));
    SaveJob("e/FB", {"c/Docs"});

    EXPECT_FALSE(Run());
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].caption, "Not Enough Room");
    EXPECT_TRUE(messages[0].text.starts_with(
        "The folders to back up hold 8.4 MB, but the disk of " + At("e/FB") + " has only 4."))
        << messages[0].text;
    EXPECT_TRUE(TreeOf(At("e/FB")).empty());
}

}  // namespace
}  // namespace pv::test
