/*
 * Holds the built-in message and control texts, finds the install folder and lays the texts of the
 * language files over the built-in ones. LoadTexts drives this: it resets the table, settles the
 * folder, reads two section names from the setup file and hands them to the two loaders. The
 * folder has to come first, because these files are looked up below it. Message texts fall back
 * key by key, while the eight control texts change together or not at all.
 */
#include "core/texts/TextTable.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/texts/ProfileReader.h"
#include "core/texts/Utf16.h"
#include "platform/FileTrust.h"
#include "platform/Paths.h"

namespace pv {
namespace {

// Row i belongs to the MessageKey of value i, as the code indexes by it: a new key needs the same
// place here and in the enum. The key strings are what is looked up in the language file, so a
// changed spelling would no longer match existing files.
const MessageSpec kMessages[kMessageKeyCount] = {
    {"MSG_NO_SELSECT", "Please selsect at least one source item.", "No Select item",
     MessageIcon::Exclamation},
    {"MSG_CANNOT_SAVE", "The path can't be saved!", "Save Fail", MessageIcon::Exclamation},
    {"MSG_PATH_LOST", "The source file of path isn't exist, please reset!", "No Path File",
     MessageIcon::Exclamation},
    {"MSG_KEY_LOST", "Please check your Key!", "Key Lost", MessageIcon::Exclamation},
    {"MSG_DIFF_VOL", "The volume with last setting is different!", "Different Volume",
     MessageIcon::Exclamation},
    {"MSG_DIR_EXIST", "The folder name has already exists!", "Error Naming File",
     MessageIcon::Exclamation},
    {"MSG_MKDIR_FAIL", "", "Bulid Folder Fail", MessageIcon::Exclamation},
    {"MSG_OVER_100", "The chosen items must less than 100", "Too Much Items",
     MessageIcon::Exclamation},
    {"MSG_COPY_FAIL", "The copy cannot complete! Please check your source folder!", "Copy Fail",
     MessageIcon::Exclamation},
    {"MSG_COPY_OVER", "Copy complete!", "Information", MessageIcon::Information},
    {"MSG_NO_D_DIR", "All the files will copy to", "No choice destined folder",
     MessageIcon::Information},
};

// The order counts twice: rows are indexed by UiKey, and LoadUiTexts reads them in turn and stops
// at the first one missing. The place of COPY_PRGS divides control texts from buffers.
const UiSpec kUiTexts[kUiKeyCount] = {
    {"PATH_SETTING", "Path Setting", 1066},
    {"BACKUP_STYLE", "Backup Style", 1067},
    {"DESTINATION", "Destination", 1070},
    {"SOURCE", "Source", 1069},
    {"BT_SAVE", "Save", 1004},
    {"BT_CLEAR", "Clear", 1010},
    {"RD_COPY", "Copy", 1041},
    {"RD_SYNC", "Synchronize", 1042},
    {"COPY_PRGS", "Total copy progress: ", 1019},
    {"DIR_NAME", "Directory Name:", 0},
    {"BT_OK", "OK", 0},
    {"BT_CANCEL", "Cancel", 0},
    {"ABOUT", "About", 0},
};

// Keys 1 to 8 go to controls; from key 9 on they are window-text buffers.
constexpr int kFirstBufferKey = static_cast<int>(UiKey::CopyPrgs);

// The first three files lie in the install folder; kSettingsFile lies below an XDG configuration
// folder and is what leads to the install folder.
constexpr const char* kSetupFile = "Setup.txt";
constexpr const char* kUiTextFile = "UI_String(U).txt";
constexpr const char* kMessageTextFile = "Msg_String(U).txt";
constexpr const char* kSettingsFile = "Quelt/ZUB.conf";
constexpr const char* kDefaultXdgConfigDirs = "/etc/xdg";

// Buffer sizes in UTF-16 units, terminator included.
constexpr std::size_t kSectionNameBuffer = 20;
constexpr std::size_t kTextBuffer = 260;
// Far more than the 127 units a folder may have, so a value that is too long arrives long and is
// refused, not cut to a shorter path that would pass.
constexpr std::size_t kSettingReadBuffer = 4096;
constexpr std::size_t kInstallFolderBuffer = 520;

std::optional<std::string> Env(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

// Takes 1 to 127 UTF-16 units; a folder whose units cannot be counted is refused as well.
bool FitsSetting(const std::string& folder) {
    const auto units = utf16::UnitCount(folder);
    return units && *units > 0 && *units <= kMaxInstallFolderSetting;
}

// Tries the folders of a colon-separated list from left to right: "/a::rel:/b" tries "/a", then
// "/b". The first file that gives a value ends the search, whether or not that value can be used.
std::optional<std::string> FolderFromSettingsFiles(const IRegularFileReader& files,
                                                   const std::string& xdgConfigDirs) {
    std::size_t start = 0;
    while (start <= xdgConfigDirs.size()) {
        std::size_t end = xdgConfigDirs.find(':', start);
        if (end == std::string::npos) end = xdgConfigDirs.size();
        const std::string dir = xdgConfigDirs.substr(start, end - start);
        start = end + 1;
        // Relative entries are not configuration folders and are skipped.
        if (dir.empty() || dir.front() != '/') continue;
        const std::string path = paths::Join(dir, kSettingsFile);
        const auto read = files.ReadTrustedFile(path, kMaxProfileBytes);
        // One another user may have put there or changed would move the
        // job and marker files where that user says: passed over, as if it
        // were missing, and said.
        if (read.problem) {
            std::fprintf(stderr, "pressvault: %s\n",
                         NotTrustedText("settings file", path, *read.problem).c_str());
            continue;
        }
        if (!read.content) continue;
        const ProfileValue value =
            ProfileReader::FromBytes(*read.content).Read("ZUB", "ZUB_PATH", kSettingReadBuffer);
        // A missing or empty value passes the search on to the next folder.
        if (value.count == 0) continue;
        // A value that is set but too long ends the search with nothing; later folders do not
        // stand in for it.
        if (!FitsSetting(value.text)) return std::nullopt;
        return value.text;
    }
    return std::nullopt;
}

std::optional<std::string> CurrentFolder() {
    // With the error code, a working directory that cannot be determined gives nothing instead of
    // an exception.
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error) return std::nullopt;
    const auto units = utf16::UnitCount(cwd.native());
    // The buffer size includes the terminator, so 519 units is the longest folder taken.
    if (!units || *units >= kInstallFolderBuffer) return std::nullopt;
    return cwd.native();
}

}  // namespace

// The key is not checked against the table's size, so it must be one of the enumerators.
const MessageSpec& MessageInfo(MessageKey key) { return kMessages[static_cast<int>(key)]; }

const UiSpec& UiInfo(UiKey key) { return kUiTexts[static_cast<int>(key)]; }

InstallFolderSetting InstallFolderSetting::FromEnvironment() {
    return {Env("ZUB_PATH"), Env("XDG_CONFIG_DIRS")};
}

// A ZUB_PATH that is set but too long gives nothing at once; the settings files are consulted when
// the variable is unset or empty.
std::optional<std::string> FindInstallFolder(const IRegularFileReader& files,
                                             const InstallFolderSetting& setting) {
    if (setting.zubPathVariable && !setting.zubPathVariable->empty()) {
        if (!FitsSetting(*setting.zubPathVariable)) return std::nullopt;
        return setting.zubPathVariable;
    }
    std::string dirs = setting.xdgConfigDirs.value_or("");
    if (dirs.empty()) dirs = kDefaultXdgConfigDirs;
    return FolderFromSettingsFiles(files, dirs);
}

std::optional<std::string> FindInstallFolder(const IRegularFileReader& files) {
    return FindInstallFolder(files, InstallFolderSetting::FromEnvironment());
}

std::string ResolveInstallFolder(const IRegularFileReader& files,
                                 const InstallFolderOptions& options) {
    return ResolveInstallFolder(files, options, InstallFolderSetting::FromEnvironment());
}

// Each source is tried when the one before it gave nothing. The override is taken at its word,
// without the 127-unit limit that the setting has.
std::string ResolveInstallFolder(const IRegularFileReader& files,
                                 const InstallFolderOptions& options,
                                 const InstallFolderSetting& setting) {
    if (options.overrideFolder && !options.overrideFolder->empty()) return *options.overrideFolder;
    if (auto folder = FindInstallFolder(files, setting)) return *folder;
    if (auto cwd = CurrentFolder()) return *cwd;
    return kBuiltInInstallFolder;
}

// Makes a table that can be used before any file is read.
TextTable::TextTable() {
    for (int i = 0; i < kMessageKeyCount; ++i) m_messages[i] = kMessages[i].builtIn;
    for (int i = 0; i < kUiKeyCount; ++i) m_windowTexts[i] = kUiTexts[i].builtIn;
    m_installFolder = kBuiltInInstallFolder;
}

// Starting from a fresh table drops the texts of an earlier load and clears m_controlTextsApplied,
// so a second load cannot mix two languages.
void TextTable::LoadTexts(const IRegularFileReader& files, const InstallFolderOptions& options,
                          const InstallFolderSetting& setting) {
    *this = TextTable();
    m_installFolder = ResolveInstallFolder(files, options, setting);

    // The setup file holds no texts itself: its values name the section to read in each language
    // file. Without a name the built-in texts stay.
    const ProfileReader setup =
        ProfileReader::FromFile(files, paths::Join(m_installFolder, kSetupFile));
    // Each file is chosen on its own: a missing UI section never keeps the
    // message texts from loading.
    const ProfileValue ui = setup.Read("MAIN", "UI_String", kSectionNameBuffer);
    if (ui.count != 0) LoadUiTexts(files, ui.text);
    const ProfileValue msg = setup.Read("MAIN", "Msg_String", kSectionNameBuffer);
    if (msg.count != 0) LoadMessageTexts(files, msg.text);
}

// The reference is to the table's own string, so a later load changes the text behind it.
const std::string& TextTable::Message(MessageKey key) const {
    return m_messages[static_cast<int>(key)];
}

const std::string& TextTable::WindowText(UiKey key) const {
    return m_windowTexts[static_cast<int>(key)];
}

// Reads the keys in order up to the first one missing or empty. If BT_OK is missing, COPY_PRGS and
// DIR_NAME already have their new texts, BT_OK is empty, BT_CANCEL and ABOUT keep theirs, and so
// do the eight controls.
bool TextTable::LoadUiTexts(const IRegularFileReader& files, const std::string& section) {
    const ProfileReader file =
        ProfileReader::FromFile(files, paths::Join(m_installFolder, kUiTextFile));
    // Held aside until the whole section has proved complete, so the main window does not show a
    // mix of old and new control texts.
    std::array<std::string, kFirstBufferKey> controlTexts;
    for (int i = 0; i < kUiKeyCount; ++i) {
        ProfileValue value = file.Read(section, kUiTexts[i].key, kTextBuffer);
        // The buffers are read into directly, so the key that stops the chain
        // leaves its buffer empty; the ones after it keep their texts.
        if (i >= kFirstBufferKey) m_windowTexts[i] = value.text;
        if (value.count == 0) return false;
        if (i < kFirstBufferKey) controlTexts[i] = std::move(value.text);
    }
    for (int i = 0; i < kFirstBufferKey; ++i) m_windowTexts[i] = std::move(controlTexts[i]);
    // Set once the thirteenth key is found. A later call that fails leaves it set; LoadTexts is
    // what clears it.
    m_controlTextsApplied = true;
    return true;
}

// Unlike the control texts, a missing or empty key here is passed over and keeps its text while
// the rest go on loading. Texts are cut to 259 units.
bool TextTable::LoadMessageTexts(const IRegularFileReader& files, const std::string& section) {
    const ProfileReader file =
        ProfileReader::FromFile(files, paths::Join(m_installFolder, kMessageTextFile));
    bool changed = false;
    for (int i = 0; i < kMessageKeyCount; ++i) {
        ProfileValue value = file.Read(section, kMessages[i].key, kTextBuffer);
        if (value.count == 0) continue;
        m_messages[i] = std::move(value.text);
        // Set when a text was supplied, even if it equals the one it replaces.
        changed = true;
    }
    return changed;
}

}  // namespace pv
