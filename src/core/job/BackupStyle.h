#pragma once

#include <optional>
#include <string_view>

namespace pv {

enum class BackupStyle { Copy, Sync };

inline constexpr std::string_view StyleText(BackupStyle s) {
    return s == BackupStyle::Sync ? "SYNC" : "COPY";
}

// The two radio buttons "Copy" and "Synchronize", the live store of the
// style. The window implements it; the terminal and tests keep a value.
class IStyleSelector {
  public:
    virtual ~IStyleSelector() = default;
    // The checked button, or nothing when neither is checked.
    virtual std::optional<BackupStyle> CheckedStyle() = 0;
    // OnCopyRadio / OnSyncRadio.
    virtual void SelectStyle(BackupStyle style) = 0;
};

}  // namespace pv
