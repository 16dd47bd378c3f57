#include <cstdio>

#include "core/texts/TabField.h"
#include "core/texts/TextTable.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

const CommandHelp kHelp{
    "texts", "Prints KEY and TEXT of the window's texts, then of its messages, tab-separated."};

// The control texts in the order the language file is read, then the
// message texts, one "KEY<TAB>TEXT" line each.
int TextsCommand(CliContext& context, const std::vector<std::string>& args) {
    ArgumentParser parser;
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    const TextTable& texts = context.Texts();
    for (int i = 0; i < kUiKeyCount; ++i) {
        const UiKey key = static_cast<UiKey>(i);
        std::printf("%s\t%s\n", UiInfo(key).key, EscapeField(texts.WindowText(key)).c_str());
    }
    for (int i = 0; i < kMessageKeyCount; ++i) {
        const MessageKey key = static_cast<MessageKey>(i);
        std::printf("%s\t%s\n", MessageInfo(key).key, EscapeField(texts.Message(key)).c_str());
    }
    return 0;
}

const CliCommandRegistrar kTexts("texts", &TextsCommand, kHelp);

}  // namespace
}  // namespace pv::cli
