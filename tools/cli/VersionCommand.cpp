#include <cstdio>

#include "core/Version.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

int VersionCommand(CliContext&, const std::vector<std::string>&) {
    std::printf("%s %s\n", kProgramName, VersionText());
    return 0;
}

const CliCommandRegistrar kVersion("version", &VersionCommand, "version");

}  // namespace
}  // namespace pv::cli
