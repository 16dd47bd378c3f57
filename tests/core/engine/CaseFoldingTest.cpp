#include "support/EngineFixture.h"
#include "support/FoldingDiskFileSystem.h"

// Names that differ only in case on a backup disk that takes them for one
// (exFAT, FAT, NTFS as Windows writes it), and on one that keeps them apart.
namespace pv::test {
namespace {

constexpr int64_t kEarlier = 1'600'000'000'000'000'000;
constexpr int64_t kLater = 1'600'000'100'000'000'000;

using StyleRun = int (CopyEngine::*)(const std::string&, const std::string&);

int Copy(CopyEngine& engine, const std::string& item, const std::string& target) {
    return engine.CopyItem(item, target);
}
int Sync(CopyEngine& engine, const std::string& item, const std::string& target) {
    return engine.SyncItem(item, target);
}

struct Style {
    const char* name;
    int (*run)(CopyEngine&, const std::string&, const std::string&);
};

void PrintTo(const Style& s, std::ostream* os) { *os << s.name; }

// The backup drive E is a disk that folds case, modelled on exfat-fuse. The
// items' backup folders are there, so that the engine walks them (the copy
// layer's own copy of a whole new folder is tried on the real disks).
class FoldingDisk : public EngineFixture {
  protected:
    FoldingDisk() : disk(machine.realFiles, At("e")) {
        MakeFolder(At("e/FB/Docs"));
        MakeFolder(At("e/FB/Pics"));
        machine.files = &disk;
        DiskTraits traits;
        traits.typeName = "exFAT";
        traits.foldsCase = true;
        Engine().SetBackupDisk(traits);
    }
    // A run of a fresh engine, as each run has its own.
    int RunStyle(const Style& style, const std::string& item) {
        CopyEngine engine(session);
        DiskTraits traits;
        traits.foldsCase = true;
        engine.SetBackupDisk(traits);
        session.run.filesCopied = 0;
        const int result = style.run(engine, At(item), At("e/FB"));
        refused = engine.Refused().All();
        twinFolders = engine.CaseTwinFolders();
        return result;
    }

    FoldingDiskFileSystem disk;
    std::vector<PassedOverEntry> refused;
    std::vector<std::vector<std::string>> twinFolders;
};

// Two source folders of one folded name share the one backup folder the
// disk holds for both; nothing of it is copied back into either, so the
// older picture of one is never replaced by the other's, and neither gets
// the other's files. A second Synchronize copies nothing.
TEST_F(FoldingDisk, TwinFoldersShareOneBackupFolderAndGetNothingBack) {
    Plant(temp.Path(), {{"c/Pics/Photos/same.jpg", "the older picture"},
                        {"c/Pics/Photos/a.jpg", "a"},
                        {"c/Pics/photos/same.jpg", "the newer picture"},
                        {"c/Pics/photos/b.jpg", "b"}});
    SetMtimeNs(At("c/Pics/Photos/same.jpg"), kEarlier);
    SetMtimeNs(At("c/Pics/photos/same.jpg"), kLater);
    const Style sync{"Sync", &Sync};

    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(RunStyle(sync, "c/Pics"), 1);
        EXPECT_EQ(TreeOf(At("c/Pics")),
                  (std::set<std::string>{"Photos", "Photos/same.jpg", "Photos/a.jpg", "photos",
                                         "photos/same.jpg", "photos/b.jpg"}))
            << run;
        EXPECT_EQ(ReadFile(At("c/Pics/Photos/same.jpg")), "the older picture");
        EXPECT_EQ(ReadFile(At("c/Pics/photos/same.jpg")), "the newer picture");
        ASSERT_EQ(twinFolders.size(), 1u);
        EXPECT_EQ(twinFolders[0],
                  (std::vector<std::string>{At("c/Pics/Photos"), At("c/Pics/photos")}));
    }
    EXPECT_EQ(session.run.filesCopied, 0u);
    EXPECT_EQ(ReadFile(At("e/FB/Pics/Photos/same.jpg")), "the newer picture");
}

// Two files of one folded name, in Unicode too: the disk holds one, which
// is backed up (the first in byte order); the other is passed over and
// named, and a repeat run copies nothing and replaces neither.
struct TwinCase {
    const char* name;
    const char* held;
    const char* other;
};

void PrintTo(const TwinCase& c, std::ostream* os) { *os << c.name; }

class TwinFiles : public FoldingDisk,
                  public ::testing::WithParamInterface<std::tuple<TwinCase, Style>> {};

TEST_P(TwinFiles, OneIsBackedUpAndTheOtherNamed) {
    const auto& [twins, style] = GetParam();
    const std::string held = std::string("c/Docs/") + twins.held;
    const std::string other = std::string("c/Docs/") + twins.other;
    Plant(temp.Path(), {{held, "held"}, {other, "other, edited later"}, {"c/Docs/z.txt", "z"}});
    SetMtimeNs(At(held), kEarlier);
    SetMtimeNs(At(other), kLater);

    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(RunStyle(style, "c/Docs"), 1);
        EXPECT_EQ(session.run.filesCopied, run == 0 ? 2u : 0u) << run;
        ASSERT_EQ(refused.size(), 1u) << run;
        EXPECT_EQ(refused[0].entry.path, At(other));
        EXPECT_EQ(refused[0].entry.refusal, Refusal::CaseTwin);
        EXPECT_EQ(refused[0].entry.reason, twins.held);
        EXPECT_EQ(ReadFile(At(held)), "held");
        EXPECT_EQ(ReadFile(At(other)), "other, edited later");
        EXPECT_EQ(ReadFile(At(std::string("e/FB/Docs/") + twins.held)), "held");
    }
    EXPECT_EQ(TreeOf(At("c/Docs")),
              (std::set<std::string>{twins.held, twins.other, "z.txt"}));
}

INSTANTIATE_TEST_SUITE_P(
    Case, TwinFiles,
    ::testing::Combine(::testing::Values(TwinCase{"Ascii", "A.txt", "a.txt"},
                                         TwinCase{"Umlaut", "\xc3\x84.txt", "\xc3\xa4.txt"},
                                         TwinCase{"Sigma", "\xce\xa3.txt", "\xcf\x83.txt"}),
                       ::testing::Values(Style{"Copy", &Copy}, Style{"Sync", &Sync})),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
    });

// Report.doc renamed to report.doc and then edited: the backup takes the
// new spelling and the new text, and the old file is not restored beside it.
class CaseOnlyRename : public FoldingDisk, public ::testing::WithParamInterface<Style> {};

TEST_P(CaseOnlyRename, IsCarriedToTheBackup) {
    Plant(temp.Path(), {{"e/FB/Docs/Report.doc", "old text"}, {"c/Docs/report.doc", "new text"}});
    SetMtimeNs(At("e/FB/Docs/Report.doc"), kEarlier);
    SetMtimeNs(At("c/Docs/report.doc"), kLater);

    ASSERT_EQ(RunStyle(GetParam(), "c/Docs"), 1);
    EXPECT_EQ(TreeOf(At("c/Docs")), std::set<std::string>{"report.doc"});
    EXPECT_EQ(TreeOf(At("e/FB/Docs")), std::set<std::string>{"report.doc"});
    EXPECT_EQ(ReadFile(At("e/FB/Docs/report.doc")), "new text");
    EXPECT_TRUE(refused.empty());
    ASSERT_EQ(RunStyle(GetParam(), "c/Docs"), 1);
    EXPECT_EQ(session.run.filesCopied, 0u);
}

INSTANTIATE_TEST_SUITE_P(Case, CaseOnlyRename,
                         ::testing::Values(Style{"Copy", &Copy}, Style{"Sync", &Sync}),
                         [](const auto& info) { return std::string(info.param.name); });

// On a disk that keeps case apart, names that differ only in case are two
// entries in both directions: each file is backed up and restored as its own.
TEST_F(EngineFixture, NamesThatDifferInCaseAreTwoOnADiskThatKeepsThemApart) {
    Plant(temp.Path(), {{"c/Docs/a.txt", "lower"},
                        {"c/Docs/A.txt", "upper"},
                        {"e/FB/Docs/b.txt", "restored"},
                        {"e/FB/Docs/B.txt", "restored too"}});
    DiskTraits traits;
    traits.foldsCase = false;
    Engine().SetBackupDisk(traits);
    ASSERT_EQ(Engine().SyncItem(At("c/Docs"), At("e/FB")), 1);
    EXPECT_EQ(ReadFile(At("e/FB/Docs/a.txt")), "lower");
    EXPECT_EQ(ReadFile(At("e/FB/Docs/A.txt")), "upper");
    EXPECT_EQ(ReadFile(At("c/Docs/b.txt")), "restored");
    EXPECT_EQ(ReadFile(At("c/Docs/B.txt")), "restored too");
    EXPECT_TRUE(Engine().Refused().Empty());
    EXPECT_TRUE(Engine().CaseTwinFolders().empty());
}

}  // namespace
}  // namespace pv::test
