#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/MachineFactory.h"
#include "platform/machine/RunRecordFile.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

struct Registered {
    CliHandler handler;
    const char* usage;
};

std::map<std::string, Registered>& Registry() {
    static std::map<std::string, Registered> commands;
    return commands;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: pressvault-cli [--install-folder DIR] [--simulate DIR] COMMAND ...\n");
    for (const auto& [name, command] : Registry()) std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

}  // namespace

CliCommandRegistrar::CliCommandRegistrar(const char* name, CliHandler handler, const char* usage) {
    Registry()[name] = {handler, usage};
}

IMachine* CliContext::Machine() {
    if (!m_machine) {
        OpenedMachine opened = OpenMachine(MachineOptions{simulateDir});
        m_machine = std::move(opened.machine);
        if (!m_machine) std::fprintf(stderr, "pressvault-cli: %s\n", opened.error.c_str());
    }
    return m_machine.get();
}

std::string CliContext::RunRecordPath() const {
    return pv::RunRecordPath(MachineOptions{simulateDir});
}

TextTable& CliContext::Texts() {
    if (!m_texts) {
        m_texts.emplace();
        m_texts->LoadTexts(*CreateRegularFileReader(), InstallFolderOptions{installFolder});
    }
    return *m_texts;
}

}  // namespace pv::cli

int main(int argc, char** argv) {
    using namespace pv::cli;
    CliContext context;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        if (option == "--install-folder") {
            context.installFolder = argv[++i];
        } else if (option == "--simulate") {
            context.simulateDir = argv[++i];
        } else {
            return Usage();
        }
    }
    if (i >= argc) return Usage();
    auto found = Registry().find(argv[i]);
    if (found == Registry().end()) return Usage();
    const std::vector<std::string> args(argv + i + 1, argv + argc);
    return found->second.handler(context, args);
}
