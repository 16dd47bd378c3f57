/*
 * Runs one command of the program: main() reads the global options into a CliContext, looks the
 * next word up in a registry and returns the handler's exit code. CliCommandRegistrar objects fill
 * that registry, so they have to be constructed before main() searches it. The context is shared
 * with the handler and opens the machine or loads the texts when first asked, using the folders
 * the global options gave.
 */
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/Version.h"
#include "platform/machine/MachineFactory.h"
#include "platform/machine/RunRecordFile.h"
#include "platform/machine/UserSettingsPath.h"
#include "tools/cli/CliCommand.h"

namespace pv::cli {
namespace {

constexpr const char* kProgram = "pressvault-cli";

struct Registered {
    CliHandler handler;
    CommandHelp help;
};

// A static inside a function is made on the first call, so registrars that are static objects in
// other source files can use it in whatever order those files are initialized. The map also lists
// the commands sorted by name.
std::map<std::string, Registered>& Registry() {
    static std::map<std::string, Registered> commands;
    return commands;
}

void PrintOverview() {
    std::FILE* out = stdout;
    std::fprintf(out,
                 "usage: %s [--install-folder DIR] [--simulate DIR] COMMAND ...\n"
                 "       %s --help | --version | COMMAND --help\n"
                 "Backs up the saved job and shows what Pressvault keeps, without a window.\n"
                 "Commands:\n",
                 kProgram, kProgram);
    for (const auto& [name, command] : Registry()) {
        std::fprintf(out, "  %s\n", command.help.usage);
        if (*command.help.summary) std::fprintf(out, "      %s\n", command.help.summary);
    }
    std::fputs(
        "Options before the command:\n"
        "  --install-folder DIR  the folder of the job, marker and language files\n"
        "  --simulate DIR        the simulated machine in DIR (also PRESSVAULT_SIM); its\n"
        "                        install folder is DIR/install unless --install-folder is given\n",
        out);
}

// A command line the program cannot take: why, and where to read more.
int Refused(const std::string& reason) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, reason.c_str(), kProgram);
    return 2;
}

// Takes the usage up to its first space: "run [--style copy|sync] ..." gives "run". Without a
// space, find() returns npos and the whole usage is the name.
std::string CommandName(const CommandHelp& help) {
    const std::string usage = help.usage;
    return usage.substr(0, usage.find(' '));
}

}  // namespace

// A second registration under the same name replaces the first.
CliCommandRegistrar::CliCommandRegistrar(const char* name, CliHandler handler, CommandHelp help) {
    Registry()[name] = {handler, help};
}

std::optional<int> ParseCommand(ArgumentParser& parser, const std::vector<std::string>& args,
                                const CommandHelp& help) {
    switch (parser.Parse(args)) {
        case ArgumentParser::Outcome::Parsed:
            return std::nullopt;
        case ArgumentParser::Outcome::HelpAsked:
            std::printf("usage: %s %s\n", kProgram, help.usage);
            if (*help.summary) std::printf("%s\n", help.summary);
            std::fputs(help.options.c_str(), stdout);
            return 0;
        case ArgumentParser::Outcome::Refused:
            break;
    }
    return BadArguments(help, parser.Error());
}

int BadArguments(const CommandHelp& help, const std::string& reason) {
    std::fprintf(stderr, "%s %s: %s\nusage: %s %s\n", kProgram, CommandName(help).c_str(),
                 reason.c_str(), kProgram, help.usage);
    return 2;
}

// The context keeps ownership of the machine. A failed open leaves m_machine null, so the next
// call tries again and prints the reason again.
IMachine* CliContext::Machine() {
    if (!m_machine) {
        OpenedMachine opened = OpenMachine(MachineOptions{simulateDir});
        m_machine = std::move(opened.machine);
        if (!m_machine) std::fprintf(stderr, "%s: %s\n", kProgram, opened.error.c_str());
    }
    return m_machine.get();
}

std::string CliContext::RunRecordPath() const {
    // Without pv:: the name would find this member function instead of the free one.
    return pv::RunRecordPath(MachineOptions{simulateDir});
}

std::string CliContext::SettingsPath() const {
    return UserSettingsPath(MachineOptions{simulateDir});
}

// A folder given with --install-folder wins even when a machine is simulated.
std::optional<std::string> CliContext::InstallFolderOverride() const {
    if (installFolder) return installFolder;
    return SimulatedInstallFolder(MachineOptions{simulateDir});
}

bool CliContext::InstallFolderIsSimulated() const {
    return !installFolder && SimulatedInstallFolder(MachineOptions{simulateDir});
}

TextTable& CliContext::Texts() {
    if (!m_texts) {
        // Later calls return this same table without loading again, so the folder options must be
        // set before the first call.
        m_texts.emplace();
        m_texts->LoadTexts(*CreateRegularFileReader(),
                           InstallFolderOptions{InstallFolderOverride()});
    }
    return *m_texts;
}

}  // namespace pv::cli

int main(int argc, char** argv) {
    using namespace pv::cli;
    CliContext context;
    const std::vector<std::string> words(argv + 1, argv + argc);
    std::size_t i = 0;
    // The global options, up to the command's name.
    for (; i < words.size() && words[i].size() > 1 && words[i][0] == '-'; ++i) {
        const std::string& option = words[i];
        // Answered as soon as it is reached: "--bogus --help" is refused for "--bogus", while a
        // "--help" after the command's name is left to the command.
        if (option == "--help" || option == "-h") {
            PrintOverview();
            return 0;
        }
        if (option == "--version") {
            std::printf("%s %s\n", pv::kProgramName, pv::VersionText());
            return 0;
        }
        if (option != "--install-folder" && option != "--simulate")
            return Refused("unknown option " + Quoted(option));
        if (i + 1 >= words.size()) return Refused(option + " needs a value: DIR");
        (option == "--install-folder" ? context.installFolder : context.simulateDir) = words[++i];
    }
    if (i >= words.size()) return Refused("no command given");
    auto found = Registry().find(words[i]);
    if (found == Registry().end()) return Refused("unknown command " + Quoted(words[i]));
    // With "--simulate DIR job show", i is 2 here: words[2] is "job" and args holds only "show".
    const std::vector<std::string> args(words.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                        words.end());
    return found->second.handler(context, args);
}
