/*
 * Checks how the user's settings get their defaults, are parsed from text, and are saved to and
 * loaded from a real file in a scratch folder. Results are mostly compared as whole UserSettings
 * values, so a case also fails when a setting it does not mention changes.
 */
#include "core/job/UserSettings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/linux/RegularFileReader.h"
#include "support/TempFolder.h"

namespace pv::test {
namespace {

TEST(UserSettingsTest, DefaultsNotifyAndDoNotEject) {
    const UserSettings settings;
    EXPECT_TRUE(settings.notifications);
    EXPECT_FALSE(settings.ejectAfterCompleteBackup);
    EXPECT_EQ(UserSettings::Parse(""), settings);
}

TEST(UserSettingsTest, ReadsWhatTheFileSaysAndKeepsTheDefaultForTheRest) {
    // The expected pairs are {notifications, ejectAfterCompleteBackup}. The third text sets the
    // second alone, so the first stays at its default, true.
    const std::pair<const char*, UserSettings> cases[] = {
        {"[General]\nnotifications=false\nejectAfterCompleteBackup=true\n", {false, true}},
        // Written by hand: blanks, case of names, other words for yes and no.
        {"[general]\n  Notifications = no \nEJECTAFTERCOMPLETEBACKUP=1\n", {false, true}},
        {"[General]\nejectAfterCompleteBackup=on\n", {true, true}},
        // A value that is neither keeps the default; another section is not read.
        {"[General]\nnotifications=maybe\n[Other]\nejectAfterCompleteBackup=true\n", {true, false}},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(UserSettings::Parse(text), expected) << text;
}

TEST(UserSettingsTest, SavedFileReadsBackInItsOwnFolder) {
    TempFolder temp;
    const std::string path = temp / "config/pressvault/pressvault.conf";
    const linux_platform::RegularFileReader files;
    EXPECT_EQ(UserSettings::Load(files, path), UserSettings{});  // no file yet

    // Both values are the opposite of their defaults, so a Load that fell back to the defaults
    // would show.
    ASSERT_TRUE((UserSettings{false, true}).Save(path));
    EXPECT_EQ(UserSettings::Load(files, path), (UserSettings{false, true}));
    EXPECT_EQ(ReadFile(path), "[General]\nnotifications=false\nejectAfterCompleteBackup=true\n");
    struct stat folder {};
    ASSERT_EQ(stat((temp / "config/pressvault").c_str(), &folder), 0);
    // The mask leaves the permission bits: the folder that Save made is open to its owner alone.
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
}

TEST(UserSettingsTest, FolderInTheWayIsNotWritten) {
    TempFolder temp;
    WriteFile(temp / "config", "a file where the folder should be");
    EXPECT_FALSE(UserSettings{}.Save(temp / "config/pressvault/pressvault.conf"));
}

}  // namespace
}  // namespace pv::test
