#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/texts/TextTable.h"
#include "platform/IMachine.h"

namespace pv::cli {

// What every command gets: the global options and, made on first use, the
// machine and the texts.
class CliContext {
  public:
    std::optional<std::string> installFolder;  // --install-folder
    std::optional<std::string> simulateDir;    // --simulate

    // nullptr (with the reason on stderr) when the machine cannot be opened.
    IMachine* Machine();

    // Texts loaded once, with the install folder of --install-folder.
    TextTable& Texts();

    // The file of run records for the machine of --simulate or the user's own.
    std::string RunRecordPath() const;

  private:
    std::unique_ptr<IMachine> m_machine;
    std::optional<TextTable> m_texts;
};

// A command returns the process's exit code: 0 success, 1 failure, 2 bad
// arguments or unreadable input.
using CliHandler = int (*)(CliContext& context, const std::vector<std::string>& args);

// Each command registers itself from its own file:
//   static const CliCommandRegistrar kJob("job", &JobCommand, "job write|show ...");
struct CliCommandRegistrar {
    CliCommandRegistrar(const char* name, CliHandler handler, const char* usage);
};

}  // namespace pv::cli
