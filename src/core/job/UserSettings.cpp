/*
 * Turns two on/off settings into INI text and back, and carries that text to and from a file. Load
 * hands the file's content to Parse, which looks up both keys through a ProfileReader; Save makes
 * the missing folders and then replaces the file with what Text builds. Parse and Text share the
 * section and key constants, so a saved file reads back as the same settings.
 */
#include "core/job/UserSettings.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

#include "core/job/SmallFile.h"
#include "core/texts/ProfileReader.h"

namespace pv {
namespace {

constexpr const char* kSection = "General";
constexpr const char* kNotifications = "notifications";
constexpr const char* kEjectAfterCompleteBackup = "ejectAfterCompleteBackup";
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr std::size_t kMaxValueUnits = 32;

// Key names match without regard to case, but values are compared as they stand: "True" is neither
// list's word and gives nothing, which leaves the default.
std::optional<bool> Flag(const ProfileReader& profile, const char* key) {
    const std::string value = profile.Read(kSection, key, kMaxValueUnits).text;
    if (value == "true" || value == "yes" || value == "on" || value == "1") return true;
    if (value == "false" || value == "no" || value == "off" || value == "0") return false;
    return std::nullopt;
}

const char* FlagText(bool on) { return on ? "true" : "false"; }

// The folders of path that are missing, made private to the user as the
// desktop's configuration folders are meant to be.
bool MakeFoldersFor(const std::string& path) {
    // Starting at 1 passes over the root's slash. For "/a/b/c.conf" this makes "/a", then "/a/b";
    // the file name has no slash after it and is left to Save.
    for (auto at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
        if (::mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
    return true;
}

}  // namespace

UserSettings UserSettings::Parse(const std::string& text) {
    const ProfileReader profile = ProfileReader::FromBytes(text);
    UserSettings settings;
    settings.notifications = Flag(profile, kNotifications).value_or(settings.notifications);
    settings.ejectAfterCompleteBackup =
        Flag(profile, kEjectAfterCompleteBackup).value_or(settings.ejectAfterCompleteBackup);
    return settings;
}

UserSettings UserSettings::Load(const IRegularFileReader& files, const std::string& path) {
    // Without content an empty text is parsed, which has no sections, so both settings keep their
    // defaults.
    return Parse(files.ReadRegularFile(path, kMaxFileBytes).value_or(std::string()));
}

std::string UserSettings::Text() const {
    return std::string("[") + kSection + "]\n" + kNotifications + "=" + FlagText(notifications) +
           "\n" + kEjectAfterCompleteBackup + "=" + FlagText(ejectAfterCompleteBackup) + "\n";
}

bool UserSettings::Save(const std::string& path) const {
    if (!MakeFoldersFor(path)) return false;
    const std::string text = Text();
    return small_file::Replace(path, std::vector<uint8_t>(text.begin(), text.end())) ==
           small_file::ReplaceResult::Replaced;
}

}  // namespace pv
