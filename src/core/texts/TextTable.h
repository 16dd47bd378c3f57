#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "platform/IRegularFileReader.h"

namespace pv {

enum class MessageIcon { Exclamation, Information };

// The eleven message keys, in the order the language file is read.
enum class MessageKey {
    NoSelect,    // "MSG_NO_SELSECT"
    CannotSave,  // "MSG_CANNOT_SAVE"
    PathLost,    // "MSG_PATH_LOST"
    KeyLost,     // "MSG_KEY_LOST"
    DiffVol,     // "MSG_DIFF_VOL"
    DirExist,    // "MSG_DIR_EXIST"
    MkdirFail,   // "MSG_MKDIR_FAIL"
    Over100,     // "MSG_OVER_100"
    CopyFail,    // "MSG_COPY_FAIL"
    CopyOver,    // "MSG_COPY_OVER"
    NoDestDir,   // "MSG_NO_D_DIR"
};
inline constexpr int kMessageKeyCount = 11;

struct MessageSpec {
    const char* key;
    const char* builtIn;
    const char* caption;  // fixed, never translated
    MessageIcon icon;
};
const MessageSpec& MessageInfo(MessageKey key);

// The thirteen control-text keys, in the order the language file is read.
enum class UiKey {
    PathSetting,  // static 1066
    BackupStyle,  // static 1067
    Destination,  // static 1070
    Source,       // static 1069
    BtSave,       // button 1004
    BtClear,      // button 1010
    RdCopy,       // radio 1041
    RdSync,       // radio 1042
    CopyPrgs,     // buffer: static 1019, progress dialog
    DirName,      // buffer: New Directory label
    BtOk,         // buffer
    BtCancel,     // buffer
    About,        // buffer
};
inline constexpr int kUiKeyCount = 13;

struct UiSpec {
    const char* key;
    const char* builtIn;  // the template text, or the buffer's built-in text
    int controlId;        // 0 for buffers no main-window control shows
};
const UiSpec& UiInfo(UiKey key);

inline constexpr const char* kBuiltInInstallFolder = "/opt/Trelvan/ZUB";
// The longest setting value taken as an install folder, in UTF-16 units.
inline constexpr std::size_t kMaxInstallFolderSetting = 127;

// What the install folder setting is read from: the environment variable
// ZUB_PATH, else "Quelt/ZUB.conf" (section [ZUB], key ZUB_PATH) in the first
// of the XDG system configuration folders that sets it.
struct InstallFolderSetting {
    std::optional<std::string> zubPathVariable;  // $ZUB_PATH
    std::optional<std::string> xdgConfigDirs;    // $XDG_CONFIG_DIRS; unset: /etc/xdg
    static InstallFolderSetting FromEnvironment();
};

// Where the install folder comes from, in place of the registry value.
struct InstallFolderOptions {
    std::optional<std::string> overrideFolder;  // --install-folder
};

// The install folder: the override, else the setting, else the current
// working directory, else the built-in folder.
std::string ResolveInstallFolder(const IRegularFileReader& files,
                                 const InstallFolderOptions& options,
                                 const InstallFolderSetting& setting);
std::string ResolveInstallFolder(const IRegularFileReader& files,
                                 const InstallFolderOptions& options);

// The texts of the program and its install folder, loaded once at start-up.
class TextTable {
  public:
    TextTable();

    // Built-in texts, install folder, then the language files. Only regular
    // files count; a pipe or a device in a file's place counts as missing.
    void LoadTexts(const IRegularFileReader& files, const InstallFolderOptions& options = {},
                   const InstallFolderSetting& setting = InstallFolderSetting::FromEnvironment());

    const std::string& Message(MessageKey key) const;

    // What the control or buffer of that key holds now: for the first eight
    // keys the text the main-window control shows, for the last five the
    // window-text buffer.
    const std::string& WindowText(UiKey key) const;

    // True when a UI section supplied all thirteen keys and the main window
    // takes its control texts from it; static 1019 shows the "COPY_PRGS"
    // buffer only then, else its template text UiInfo(UiKey::CopyPrgs).builtIn.
    bool ControlTextsApplied() const { return m_controlTextsApplied; }

    const std::string& InstallFolder() const { return m_installFolder; }
    void SetInstallFolder(std::string folder) { m_installFolder = std::move(folder); }

    // Applies one section of "UI_String(U).txt"; true when all thirteen keys
    // were found and the control texts were taken.
    bool LoadUiTexts(const IRegularFileReader& files, const std::string& section);
    // Applies one section of "Msg_String(U).txt"; true when any text changed.
    bool LoadMessageTexts(const IRegularFileReader& files, const std::string& section);

  private:
    std::array<std::string, kMessageKeyCount> m_messages;
    std::array<std::string, kUiKeyCount> m_windowTexts;
    bool m_controlTextsApplied = false;
    std::string m_installFolder;
};

// The install folder from its setting; nothing when the setting is absent,
// empty or longer than 127 characters.
std::optional<std::string> FindInstallFolder(const IRegularFileReader& files);
std::optional<std::string> FindInstallFolder(const IRegularFileReader& files,
                                             const InstallFolderSetting& setting);

}  // namespace pv
