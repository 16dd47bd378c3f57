/*
 * Registers a subcommand whose handler lets ParseCommand settle the arguments first and prints the
 * program's name and version only when no exit code came back.
 */
#include <cstdio>

#include "core/Version.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

const CommandHelp kHelp{"version", "Prints the version, as --version does."};

int VersionCommand(CliContext&, const std::vector<std::string>& args) {
    ArgumentParser parser;
    if (const auto exit = ParseCommand(parser, args, kHelp)) return *exit;
    std::printf("%s %s\n", kProgramName, VersionText());
    return 0;
}

const CliCommandRegistrar kVersion("version", &VersionCommand, kHelp);

}  // namespace
}  // namespace pv::cli
