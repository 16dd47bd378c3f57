// FIXME: placeholder until the text tables and language files are written.
#include "core/texts/TextTable.h"

namespace pv {

TextTable::TextTable() = default;
void TextTable::LoadTexts(const InstallFolderOptions& options) {
    if (options.overrideFolder) m_installFolder = *options.overrideFolder;
}
const std::string& TextTable::Message(MessageKey key) const {
    return m_messages[static_cast<int>(key)];
}
const std::string& TextTable::WindowText(UiKey key) const {
    return m_windowTexts[static_cast<int>(key)];
}
bool TextTable::LoadUiTexts(const std::string&) { return false; }
bool TextTable::LoadMessageTexts(const std::string&) { return false; }
std::optional<std::string> FindInstallFolder() { return std::nullopt; }

}  // namespace pv
