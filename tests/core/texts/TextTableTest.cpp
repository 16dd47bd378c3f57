/*
 * Checks which texts the user sees and where they are loaded from. Setup.txt in the install folder
 * names a section of UI_String(U).txt for control texts and one of Msg_String(U).txt for messages;
 * what these do not supply mostly stays built in. Tests write such files into a scratch folder,
 * load a TextTable and compare its texts. Later tests follow the search for the install folder: a
 * given option, a variable, ZUB.conf in the settings folders, then the working folder. The last
 * ones put a named pipe in place of a file, which must not make the load wait.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>

#include "core/texts/TextTable.h"
#include "platform/linux/RegularFileReader.h"
#include "support/ByteFiles.h"

namespace pv {
namespace {

using test::TempFolder;
using test::WriteFile;

const linux_platform::RegularFileReader kFiles;

// The bytes of a literal that holds NUL bytes, without its terminator.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    // The length has to be passed: built from the pointer alone, the string would end at the first
    // NUL, which in the UTF-16 texts below comes right after the opening bracket.
    return std::string(literal, N - 1);
}

// Every control-text key with a text of its own, "<key> text".
std::string FullUiSection(const std::string& section, const std::string& without = "",
                          const std::string& empty = "") {
    std::string text = "[" + section + "]\n";
    // The cast relies on the UiKey values running from 0 without gaps, as do the loops in the
    // tests.
    for (int i = 0; i < kUiKeyCount; ++i) {
        const std::string key = UiInfo(static_cast<UiKey>(i)).key;
        // A key named by without loses its whole line; one named by empty keeps its line with
        // nothing after the equals sign.
        if (key == without) continue;
        text += key + "=" + (key == empty ? "" : key + " text") + "\n";
    }
    return text;
}

// Passes the folder as the option, which wins over the variable and the settings files, so the
// settings of the machine running the tests do not matter.
TextTable Load(const TempFolder& folder) {
    TextTable texts;
    texts.LoadTexts(kFiles, InstallFolderOptions{folder.Path()});
    return texts;
}

// In the order of MessageKey, since the tests use the key's value as the index. The texts are
// compared exactly, spelling included.
const char* const kBuiltInMessages[kMessageKeyCount] = {
    "Please selsect at least one source item.",
    "The path can't be saved!",
    "The source file of path isn't exist, please reset!",
    "Please check your Key!",
    "The volume with last setting is different!",
    "The folder name has already exists!",
    "",
    "The chosen items must less than 100",
    "The copy cannot complete! Please check your source folder!",
    "Copy complete!",
    "All the files will copy to",
};

// In the order of UiKey, for the same reason. The blank at the end of "Total copy progress: " is
// part of the text.
const char* const kBuiltInWindowTexts[kUiKeyCount] = {
    "Path Setting", "Backup Style",          "Destination",     "Source", "Save",   "Clear", "Copy",
    "Synchronize",  "Total copy progress: ", "Directory Name:", "OK",     "Cancel", "About",
};

TEST(TextTable, WithoutLanguageFilesHoldsTheBuiltInTexts) {
    TempFolder folder;
    const TextTable texts = Load(folder);
    for (int i = 0; i < kMessageKeyCount; ++i)
        EXPECT_EQ(texts.Message(static_cast<MessageKey>(i)), kBuiltInMessages[i]) << i;
    for (int i = 0; i < kUiKeyCount; ++i)
        EXPECT_EQ(texts.WindowText(static_cast<UiKey>(i)), kBuiltInWindowTexts[i]) << i;
    EXPECT_FALSE(texts.ControlTextsApplied());
    EXPECT_EQ(texts.InstallFolder(), folder.Path());
}

TEST(TextTable, KeysCaptionsAndIconsOfTheMessages) {
    // Pairs of the key looked up in Msg_String(U).txt and the caption. A key that is renamed no
    // longer finds its text in language files written with the old name.
    const std::map<MessageKey, std::pair<std::string, std::string>> expected = {
        {MessageKey::NoSelect, {"MSG_NO_SELSECT", "No Select item"}},
        {MessageKey::CannotSave, {"MSG_CANNOT_SAVE", "Save Fail"}},
        {MessageKey::PathLost, {"MSG_PATH_LOST", "No Path File"}},
        {MessageKey::KeyLost, {"MSG_KEY_LOST", "Key Lost"}},
        {MessageKey::DiffVol, {"MSG_DIFF_VOL", "Different Volume"}},
        {MessageKey::DirExist, {"MSG_DIR_EXIST", "Error Naming File"}},
        {MessageKey::MkdirFail, {"MSG_MKDIR_FAIL", "Bulid Folder Fail"}},
        {MessageKey::Over100, {"MSG_OVER_100", "Too Much Items"}},
        {MessageKey::CopyFail, {"MSG_COPY_FAIL", "Copy Fail"}},
        {MessageKey::CopyOver, {"MSG_COPY_OVER", "Information"}},
        {MessageKey::NoDestDir, {"MSG_NO_D_DIR", "No choice destined folder"}},
    };
    for (const auto& [key, names] : expected) {
        EXPECT_EQ(MessageInfo(key).key, names.first);
        EXPECT_EQ(MessageInfo(key).caption, names.second);
        const bool information = key == MessageKey::CopyOver || key == MessageKey::NoDestDir;
        EXPECT_EQ(MessageInfo(key).icon,
                  information ? MessageIcon::Information : MessageIcon::Exclamation);
    }
    // The control ids are checked for these five entries; a change to another id does not show
    // here.
    EXPECT_EQ(UiInfo(UiKey::PathSetting).controlId, 1066);
    EXPECT_EQ(UiInfo(UiKey::Destination).controlId, 1070);
    EXPECT_EQ(UiInfo(UiKey::Source).controlId, 1069);
    EXPECT_EQ(UiInfo(UiKey::RdSync).controlId, 1042);
    EXPECT_EQ(UiInfo(UiKey::CopyPrgs).controlId, 1019);
}

TEST(TextTable, AFullUiSectionReplacesEveryControlText) {
    TempFolder folder;
    WriteFile(folder / "Setup.txt", "[MAIN]\nUI_String=Deutsch\n");
    WriteFile(folder / "UI_String(U).txt", FullUiSection("English") + FullUiSection("Deutsch"));
    const TextTable texts = Load(folder);
    EXPECT_TRUE(texts.ControlTextsApplied());
    for (int i = 0; i < kUiKeyCount; ++i) {
        const UiKey key = static_cast<UiKey>(i);
        // FullUiSection builds each text from its own key, so a text stored under the wrong key
        // would show.
        EXPECT_EQ(texts.WindowText(key), std::string(UiInfo(key).key) + " text");
    }
    // Only control texts were named: the messages stay built in.
    EXPECT_EQ(texts.Message(MessageKey::CopyOver), "Copy complete!");
}

// An incomplete section is taken in part. The texts up to RdSync stay built in although the file
// has them, COPY_PRGS comes from the file, the missing DIR_NAME reads as empty, and the texts
// after it stay built in. So when ControlTextsApplied() is false, some window texts may still have
// changed.
TEST(TextTable, AUiSectionWithoutDirNameStopsAtThatKey) {
    TempFolder folder;
    WriteFile(folder / "Setup.txt", "[MAIN]\nUI_String=Deutsch\n");
    WriteFile(folder / "UI_String(U).txt", FullUiSection("Deutsch", "DIR_NAME"));
    const TextTable texts = Load(folder);
    EXPECT_FALSE(texts.ControlTextsApplied());
    for (int i = 0; i <= static_cast<int>(UiKey::RdSync); ++i)
        EXPECT_EQ(texts.WindowText(static_cast<UiKey>(i)), kBuiltInWindowTexts[i]);
    EXPECT_EQ(texts.WindowText(UiKey::CopyPrgs), "COPY_PRGS text");
    EXPECT_EQ(texts.WindowText(UiKey::DirName), "");
    EXPECT_EQ(texts.WindowText(UiKey::BtOk), "OK");
    EXPECT_EQ(texts.WindowText(UiKey::BtCancel), "Cancel");
    EXPECT_EQ(texts.WindowText(UiKey::About), "About");
}

TEST(TextTable, AnEmptyFirstUiKeyAppliesNothing) {
    TempFolder folder;
    WriteFile(folder / "Setup.txt", "[MAIN]\nUI_String=Deutsch\n");
    // The section has all its keys, but PATH_SETTING has no value. That is enough to leave the
    // whole section unused, COPY_PRGS included, which a section lacking DIR_NAME still supplies.
    WriteFile(folder / "UI_String(U).txt", FullUiSection("Deutsch", "", "PATH_SETTING"));
    const TextTable texts = Load(folder);
    EXPECT_FALSE(texts.ControlTextsApplied());
    for (int i = 0; i < kUiKeyCount; ++i)
        EXPECT_EQ(texts.WindowText(static_cast<UiKey>(i)), kBuiltInWindowTexts[i]) << i;
}

TEST(TextTable, MessageKeysAreIndependentAndLiteral) {
    TempFolder folder;
    // Names in another case, blanks around the equals sign and quotes around the value are
    // accepted in Setup.txt too.
    WriteFile(folder / "Setup.txt", "[main]\nmsg_string = \"Deutsch\"\n");
    WriteFile(folder / "Msg_String(U).txt",
              "[Deutsch]\nMSG_COPY_OVER=Fertig %s %d%%!\nMSG_DIFF_VOL=\n");
    const TextTable texts = Load(folder);
    // The percent signs come back as written, %% still as two characters: the text is not run
    // through a formatter.
    EXPECT_EQ(texts.Message(MessageKey::CopyOver), "Fertig %s %d%%!");
    // MSG_DIFF_VOL is in the file but has no value, and it keeps its built-in text just like the
    // keys the file lacks.
    for (int i = 0; i < kMessageKeyCount; ++i) {
        if (static_cast<MessageKey>(i) == MessageKey::CopyOver) continue;
        EXPECT_EQ(texts.Message(static_cast<MessageKey>(i)), kBuiltInMessages[i]) << i;
    }
    // Messages alone were named: the control texts stay as they are.
    EXPECT_EQ(texts.WindowText(UiKey::BtSave), "Save");
}

TEST(TextTable, MkdirFailGetsATextOnlyFromALanguageFile) {
    TempFolder folder;
    WriteFile(folder / "Setup.txt", "[MAIN]\nMsg_String=English\n");
    WriteFile(folder / "Msg_String(U).txt", "[English]\nMSG_MKDIR_FAIL=Cannot make it.\n");
    EXPECT_EQ(Load(folder).Message(MessageKey::MkdirFail), "Cannot make it.");
}

TEST(TextTable, SectionNamesAreCutToNineteenCharacters) {
    TempFolder folder;
    // The name has 26 letters and S is the nineteenth. The file holds a section for the whole name
    // and one for the cut name, so the text shows which of them was looked up.
    WriteFile(folder / "Setup.txt", "[MAIN]\nMsg_String=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");
    WriteFile(folder / "Msg_String(U).txt",
              "[ABCDEFGHIJKLMNOPQRSTUVWXYZ]\nMSG_COPY_OVER=whole name\n"
              "[ABCDEFGHIJKLMNOPQRS]\nMSG_COPY_OVER=cut name\n");
    EXPECT_EQ(Load(folder).Message(MessageKey::CopyOver), "cut name");
}

TEST(TextTable, MissingSetupSectionOrTextFileChangesNothing) {
    // Three ways to end up without a section: no [MAIN], a [MAIN] that gives an empty name, and
    // one that names a section UI_String(U).txt does not have. In the last, Msg_String(U).txt does
    // not exist either.
    for (const std::string setup : {"[OTHER]\nUI_String=Deutsch\n", "[MAIN]\nUI_String=\n",
                                    "[MAIN]\nUI_String=Francais\nMsg_String=Francais\n"}) {
        TempFolder folder;
        WriteFile(folder / "Setup.txt", setup);
        WriteFile(folder / "UI_String(U).txt", FullUiSection("Deutsch"));
        const TextTable texts = Load(folder);
        EXPECT_FALSE(texts.ControlTextsApplied()) << setup;
        EXPECT_EQ(texts.WindowText(UiKey::BtSave), "Save") << setup;
        EXPECT_EQ(texts.Message(MessageKey::CopyOver), "Copy complete!") << setup;
    }
}

TEST(TextTable, ReadsUtf16LanguageFiles) {
    TempFolder folder;
    // Little-endian UTF-16 spelled out in bytes: the mark FF FE, then each ASCII character
    // followed by a NUL. The NUL written at the end is the high byte of the line feed; Bytes drops
    // just the terminator after it.
    WriteFile(folder / "Setup.txt",
              Bytes("\xFF\xFE[\0M\0A\0I\0N\0]\0\n\0M\0s\0g\0_\0S\0t\0r\0i\0n\0g\0=\0J\0P\0\n\0"));
    // 8C 5B and 86 4E are U+5B8C and U+4E86 with the low byte first, the two characters expected
    // below.
    WriteFile(folder / "Msg_String(U).txt",
              Bytes("\xFF\xFE[\0J\0P\0]\0\n\0M\0S\0G\0_\0C\0O\0P\0Y\0_\0O\0V\0E\0R\0="
                    "\0\x8C\x5B\x86\x4E\n\0"));
    EXPECT_EQ(Load(folder).Message(MessageKey::CopyOver), "\u5B8C\u4E86");
}

// One search for the install folder: what the variable holds, which settings files exist, and the
// folder that should be found.
struct SettingCase {
    const char* name;
    // nullopt means the variable is not set. An empty value is treated alike: the search goes on
    // to the files.
    std::optional<std::string> variable;
    std::vector<std::pair<std::string, std::string>> files;  // folder name, ZUB.conf text
    std::string xdgDirs;  // folder names, ':' separated; "@" stands for the scratch folder
    // nullopt means that neither the variable nor a file gave a usable folder.
    std::optional<std::string> expected;
};

class InstallFolderSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(InstallFolderSettingTest, FindsTheFolder) {
    const auto& c = GetParam();
    TempFolder root;
    for (const auto& [dir, text] : c.files) {
        std::filesystem::create_directories(root / (dir + "/Quelt"));
        WriteFile(root / (dir + "/Quelt/ZUB.conf"), text);
    }
    std::string dirs = c.xdgDirs;
    // The scratch path is known only at run time, so the table writes @ for it. The search starts
    // from the front again after each replacement, so the path itself must not contain an @.
    for (std::size_t at; (at = dirs.find('@')) != std::string::npos;)
        dirs.replace(at, 1, root.Path());
    EXPECT_EQ(FindInstallFolder(kFiles, InstallFolderSetting{c.variable, dirs}), c.expected);
}

// The longest value accepted and one character more; the limit is the same for the variable and
// for the file.
const std::string k127(127, 'a');
const std::string k128(128, 'a');

// A variable that is too long still counts as set: in variableOf128IsAbsent the file's /opt/other
// is not used and nothing is found. In firstFolderThatSetsIt, none has no file and the file in a
// lacks ZUB_PATH, so b is the first to set it and c no longer matters.
INSTANTIATE_TEST_SUITE_P(
    Texts, InstallFolderSettingTest,
    ::testing::Values(
        SettingCase{
            "variableWins", "/srv/zub", {{"x", "[ZUB]\nZUB_PATH=/opt/other\n"}}, "@/x", "/srv/zub"},
        SettingCase{"variableOf127", "/" + k127.substr(1), {}, "@/x", "/" + k127.substr(1)},
        SettingCase{"variableOf128IsAbsent",
                    "/" + k127,
                    {{"x", "[ZUB]\nZUB_PATH=/opt/other\n"}},
                    "@/x",
                    std::nullopt},
        SettingCase{"emptyVariableFallsToFile",
                    "",
                    {{"x", "[zub]\nzub_path = \"/opt/Z U B\"\n"}},
                    "@/x",
                    "/opt/Z U B"},
        SettingCase{"firstFolderThatSetsIt",
                    std::nullopt,
                    {{"a", "[ZUB]\nOTHER=1\n"},
                     {"b", "[ZUB]\nZUB_PATH=/from/b\n"},
                     {"c", "[ZUB]\nZUB_PATH=/from/c\n"}},
                    "@/none:@/a:@/b:@/c",
                    "/from/b"},
        SettingCase{"relativeFolderSkipped",
                    std::nullopt,
                    {{"b", "[ZUB]\nZUB_PATH=/from/b\n"}},
                    "relative:@/b",
                    "/from/b"},
        SettingCase{
            "fileOf127", std::nullopt, {{"x", "[ZUB]\nZUB_PATH=" + k127 + "\n"}}, "@/x", k127},
        SettingCase{"fileOf128IsAbsent",
                    std::nullopt,
                    {{"x", "[ZUB]\nZUB_PATH=" + k128 + "\n"}},
                    "@/x",
                    std::nullopt},
        SettingCase{"noFile", std::nullopt, {}, "@/x", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// A settings file another user may have put there or changed would move the
// job and marker files where that user says: it is passed over as if
// missing, with a line on stderr, and the next folder's file is taken.
TEST(InstallFolder, ASettingsFileOthersMayChangeIsPassedOver) {
    TempFolder root;
    for (const char* dir : {"a", "b"}) {
        std::filesystem::create_directories(root / (std::string(dir) + "/Quelt"));
        WriteFile(root / (std::string(dir) + "/Quelt/ZUB.conf"),
                  std::string("[ZUB]\nZUB_PATH=/from/") + dir + "\n");
    }
    // / binds more tightly than +, so this joins two complete paths with a colon.
    const std::string dirs = root / "a" + ":" + root / "b";
    // With nothing wrong, the first folder wins. The checks below differ from this one in a single
    // property of a's folder or file.
    ASSERT_EQ(FindInstallFolder(kFiles, InstallFolderSetting{std::nullopt, dirs}), "/from/a");

    // The folder's mode alone is changed: whoever may write to a folder can replace a file in it,
    // whatever the mode of the file.
    ASSERT_EQ(chmod((root / "a/Quelt").c_str(), 0777), 0);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FindInstallFolder(kFiles, InstallFolderSetting{std::nullopt, dirs}), "/from/b");
    // Compares the whole output, so a second warning or one about b would fail as well.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "pressvault: The settings file " + root / "a/Quelt/ZUB.conf" +
                  " is not used: everybody may write to its folder " + root / "a/Quelt" +
                  ", so another user could have put it there or changed it. Keep it in a folder "
                  "of your own.\n");

    // Undone first, so that the next refusal comes from the file's owner and not from the folder's
    // mode.
    ASSERT_EQ(chmod((root / "a/Quelt").c_str(), 0755), 0);
    // Giving a file to another user normally takes root's rights, so this part is left out for
    // other users. The uid needs no account behind it.
    if (geteuid() == 0) {
        ASSERT_EQ(chown((root / "a/Quelt/ZUB.conf").c_str(), 1001, 0), 0);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(FindInstallFolder(kFiles, InstallFolderSetting{std::nullopt, dirs}), "/from/b");
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("another user (uid 1001)"),
                  std::string::npos);
    }
}

TEST(InstallFolder, FallsBackToTheWorkingFolder) {
    TempFolder folder;
    const auto previous = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back before the results are
    // checked.
    std::filesystem::current_path(folder.Path());
    const std::string found =
        ResolveInstallFolder(kFiles, {}, InstallFolderSetting{std::nullopt, folder / "nothing"});
    std::filesystem::current_path(previous);
    // The two paths may be spelled differently when the scratch folder is reached through a
    // symbolic link; canonical compares the places they lead to.
    EXPECT_EQ(std::filesystem::canonical(found), std::filesystem::canonical(folder.Path()));
    // An option beats the variable, and the variable is used when no option is given.
    EXPECT_EQ(ResolveInstallFolder(kFiles, InstallFolderOptions{"/given"},
                                   InstallFolderSetting{"/srv/zub", std::nullopt}),
              "/given");
    EXPECT_EQ(ResolveInstallFolder(kFiles, {}, InstallFolderSetting{"/srv/zub", std::nullopt}),
              "/srv/zub");
}

// A pipe in place of one of the files the texts come from: the file counts
// as missing and the rest loads as before.
struct PipeCase {
    const char* name;
    const char* pipe;  // relative to the scratch folder; nullptr: no pipe
    // This and the next two are the expected results: the install folder below the scratch folder,
    // ControlTextsApplied() and the CopyOver message.
    const char* installFolder;
    bool controlTexts;
    const char* copyOver;
};

// googletest finds this by its argument type and prints the case's name in failure messages
// instead of the bytes of the struct.
void PrintTo(const PipeCase& c, std::ostream* os) { *os << c.name; }

class PipeInPlaceTest : public ::testing::TestWithParam<PipeCase> {};

// Loads on a thread of its own, so that a load that waits on the pipe shows
// as a failure instead of hanging the test: the pipe is opened for writing
// and closed again, which hands the waiting reader an end of file.
TextTable LoadBeside(const std::string& pipe, const InstallFolderSetting& setting, bool& waited) {
    TextTable texts;
    // std::launch::async is needed: a deferred task would not start, wait_for would report it as
    // deferred and the loop below would not end. The thread writes to texts by reference, so texts
    // may be returned only once the future is ready.
    auto done = std::async(std::launch::async, [&] { texts.LoadTexts(kFiles, {}, setting); });
    waited = false;
    // A load that takes longer than two seconds counts as waiting, with or without a pipe.
    while (done.wait_for(std::chrono::seconds(2)) != std::future_status::ready) {
        waited = true;
        // With O_NONBLOCK, opening a pipe that has no reader fails at once instead of blocking
        // this thread too. The loop then tries again two seconds later, which also covers a load
        // that waits on the pipe more than once.
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return texts;
}

TEST_P(PipeInPlaceTest, CountsAsMissingWithoutWaiting) {
    const PipeCase& c = GetParam();
    TempFolder root;
    WriteFile(root / "inst/Setup.txt", "[MAIN]\nUI_String=Deutsch\nMsg_String=Deutsch\n");
    WriteFile(root / "inst/UI_String(U).txt", FullUiSection("Deutsch"));
    WriteFile(root / "inst/Msg_String(U).txt", "[Deutsch]\nMSG_COPY_OVER=Fertig!\n");
    // a leads to inst, which has the language files, and b to other, which stays empty. The folder
    // found therefore tells which settings file was used.
    WriteFile(root / "a/Quelt/ZUB.conf", "[ZUB]\nZUB_PATH=" + root / "inst" + "\n");
    WriteFile(root / "b/Quelt/ZUB.conf", "[ZUB]\nZUB_PATH=" + root / "other" + "\n");
    test::MakeFolder(root / "other");
    const std::string pipe = c.pipe ? root / c.pipe : "";
    if (c.pipe) {
        // mkfifo fails when the path already exists, so the regular file has to go first.
        std::filesystem::remove(pipe);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    }

    bool waited = false;
    const TextTable texts =
        LoadBeside(pipe, InstallFolderSetting{std::nullopt, root / "a:" + root / "b"}, waited);

    EXPECT_FALSE(waited) << "the load waited for a writer on " << pipe;
    EXPECT_EQ(texts.InstallFolder(), root / c.installFolder);
    EXPECT_EQ(texts.ControlTextsApplied(), c.controlTexts);
    EXPECT_EQ(texts.Message(MessageKey::CopyOver), c.copyOver);
}

// A pipe for Setup.txt costs both kinds of text, since it names both sections; a pipe for one text
// file costs that file's texts alone. A pipe for a's ZUB.conf sends the search on to b, whose
// folder has no language files.
INSTANTIATE_TEST_SUITE_P(
    Texts, PipeInPlaceTest,
    ::testing::Values(
        PipeCase{"noPipe", nullptr, "inst", true, "Fertig!"},
        PipeCase{"settingsFile", "a/Quelt/ZUB.conf", "other", false, "Copy complete!"},
        PipeCase{"setup", "inst/Setup.txt", "inst", false, "Copy complete!"},
        PipeCase{"uiTexts", "inst/UI_String(U).txt", "inst", false, "Fertig!"},
        PipeCase{"messageTexts", "inst/Msg_String(U).txt", "inst", true, "Copy complete!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv
