#pragma once

#include <array>
#include <optional>
#include <string>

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

// Where the install folder comes from, in place of the registry value.
struct InstallFolderOptions {
    std::optional<std::string> overrideFolder;  // --install-folder
};

// The texts of the program and its install folder, loaded once at start-up.
class TextTable {
public:
    TextTable();

    // Built-in texts, install folder, then the language files.
    void LoadTexts(const InstallFolderOptions& options = {});

    const std::string& Message(MessageKey key) const;

    // What the control or buffer of that key holds now: for the first eight
    // keys the text the main-window control shows, for the last five the
    // window-text buffer.
    const std::string& WindowText(UiKey key) const;

    // True when a UI section supplied all thirteen keys and the main window
    // takes its control texts from it.
    bool ControlTextsApplied() const { return m_controlTextsApplied; }

    const std::string& InstallFolder() const { return m_installFolder; }
    void SetInstallFolder(std::string folder) { m_installFolder = std::move(folder); }

    bool LoadUiTexts(const std::string& section);
    bool LoadMessageTexts(const std::string& section);

private:
    std::array<std::string, kMessageKeyCount> m_messages;
    std::array<std::string, kUiKeyCount> m_windowTexts;
    bool m_controlTextsApplied = false;
    std::string m_installFolder;
};

// The install folder from its setting; nothing when the setting is absent or
// longer than 127 characters.
std::optional<std::string> FindInstallFolder();

}  // namespace pv
