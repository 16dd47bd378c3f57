#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/texts/TextTable.h"
#include "platform/IMachine.h"
#include "tools/cli/ArgumentParser.h"

namespace pv::cli {

// What every command gets: the global options and, made on first use, the
// machine and the texts.
class CliContext {
  public:
    std::optional<std::string> installFolder;  // --install-folder
    std::optional<std::string> simulateDir;    // --simulate

    // nullptr (with the reason on stderr) when the machine cannot be opened.
    IMachine* Machine();

    // Texts loaded once, with the install folder of --install-folder, else
    // the simulated machine's own.
    TextTable& Texts();

    // The install folder is the simulated machine's own (DIR/install): made
    // when a job is written there.
    bool InstallFolderIsSimulated() const;

    // The file of run records for the machine of --simulate or the user's own.
    std::string RunRecordPath() const;
    // The settings file for the machine of --simulate or the user's own.
    std::string SettingsPath() const;

  private:
    std::optional<std::string> InstallFolderOverride() const;

    std::unique_ptr<IMachine> m_machine;
    std::optional<TextTable> m_texts;
};

// A command returns the process's exit code: 0 success, 1 failure, 2 bad
// arguments or unreadable input.
using CliHandler = int (*)(CliContext& context, const std::vector<std::string>& args);

// What `--help` says of a command.
struct CommandHelp {
    const char* usage;         // "run [--style copy|sync] ...", without the program's name
    const char* summary = "";  // one line: what the command does
    std::string options = {};  // a line per option, each ending in a line feed
};

// Each command registers itself from its own file:
//   static const CliCommandRegistrar kJob("job", &JobCommand, {"job write|show ...", "..."});
struct CliCommandRegistrar {
    CliCommandRegistrar(const char* name, CliHandler handler, CommandHelp help);
    CliCommandRegistrar(const char* name, CliHandler handler, const char* usage)
        : CliCommandRegistrar(name, handler, CommandHelp{usage}) {}
};

// A command's words through its parser: nothing when the command goes on,
// else its exit code: 0 after "--help" (the help on stdout), 2 after a word
// it cannot take (the word, the reason and the usage on stderr).
[[nodiscard]] std::optional<int> ParseCommand(ArgumentParser& parser,
                                              const std::vector<std::string>& args,
                                              const CommandHelp& help);

// A command line that the parser took but the command cannot: the reason and
// the usage on stderr; exit code 2.
int BadArguments(const CommandHelp& help, const std::string& reason);

}  // namespace pv::cli
