// pressvault-sim: builds and operates a simulated machine for the program's
// --simulate mode, the demo and the tests.
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/Version.h"
#include "platform/sim/MachineFile.h"
#include "platform/sim/SimControl.h"

namespace {

using pv::sim::SimControl;

// Goes to stdout for --help and to stderr from Usage. The parser does not read it: a new option
// also has to go into the sets given to Split and into the table of allowed options in main.
constexpr const char* kUsage =
    "usage:\n"
    "  pressvault-sim init DIR [--system-root PATH]\n"
    "  pressvault-sim add-drive DIR LETTER [--root PATH] [--type fixed|removable|cdrom|network]\n"
    "                 [--serial HEX] [--label TEXT]\n"
    "  pressvault-sim add-enclosure DIR --family N --letters E[,F...] [--offsets "
    "BYTES[,BYTES...]]\n"
    "                 [--serial HEX[,HEX...]] [--label TEXT]\n"
    "  pressvault-sim press DIR LETTER [--value 1|2]\n"
    "  pressvault-sim key DIR LETTER present|absent\n"
    "  pressvault-sim reject-status DIR LETTER on|off\n"
    "  pressvault-sim detach DIR LETTER\n"
    "  pressvault-sim attach DIR LETTER\n"
    "  pressvault-sim trace DIR [--clear]\n"
    "  pressvault-sim status DIR\n"
    "  pressvault-sim --help | --version\n";

// 1 means that an operation of SimControl failed, 2 that the command line was refused, so a script
// can tell the two apart.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// The words after the command: positionals and "--name value" options
// (flags take no value).
struct Arguments {
    std::vector<std::string> positional;
    // Keyed by the name with its dashes. A flag is stored with an empty value, and an option given
    // twice keeps the last one.
    std::map<std::string, std::string> options;
    // Empty while the words could be split; main checks it before it runs a command.
    std::string error;

    // An option left out gives nullopt, one given with an empty value gives an empty string; for a
    // flag, only its presence counts.
    std::optional<std::string> Option(const std::string& name) const {
        auto found = options.find(name);
        if (found == options.end()) return std::nullopt;
        return found->second;
    }
};

// Starts at 2, past the program's name and the command. The words "D E --type cdrom" give the
// positionals D and E and the option --type with the value cdrom. The sets cover the options of
// all commands, so main still has to check that an option belongs to the command given.
Arguments Split(int argc, char** argv, const std::set<std::string>& valued,
                const std::set<std::string>& flags) {
    Arguments out;
    for (int i = 2; i < argc; ++i) {
        const std::string word = argv[i];
        if (word.rfind("--", 0) != 0) {
            out.positional.push_back(word);
        } else if (flags.count(word)) {
            out.options[word] = "";
        } else if (valued.count(word)) {
            // The next word is taken as the value whatever it looks like, and the increment of i
            // keeps it from being read again as a word of its own.
            if (i + 1 >= argc)
                out.error = word + " needs a value";
            else
                out.options[word] = argv[++i];
        } else {
            out.error = "unknown option " + word;
        }
    }
    return out;
}

// Empty pieces are kept: "E,,F" gives "E", "" and "F", and an empty text gives one empty piece.
// The callers' own checks decide whether a piece is valid.
std::vector<std::string> CommaList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        // For the last piece comma is npos; the count is then larger than what is left, and substr
        // stops at the end of the text.
        out.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Returns the exit code, so that a handler can report and leave in one statement.
int Usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "pressvault-sim: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

// Needs the same control that did the work, because the reason for a failure is read from its
// LastError.
int Done(SimControl& control, bool ok) {
    if (ok) return 0;
    std::fprintf(stderr, "pressvault-sim: %s\n", control.LastError().c_str());
    return kExitFailed;
}

// Goes to the drive's index and back, so that the handlers get the letter in the form DriveLetter
// gives, however it was typed.
std::optional<char> Letter(const std::string& text) {
    auto index = pv::sim::DriveIndexOf(text);
    if (!index) return std::nullopt;
    return pv::DriveLetter(*index);
}

int Init(const Arguments& a) {
    if (a.positional.size() != 1) return Usage("init takes DIR");
    SimControl control(a.positional[0]);
    return Done(control, control.Init({a.Option("--system-root")}));
}

// The options are checked before a SimControl exists, so a wrong one ends with code 2 before any
// operation is tried.
int AddDrive(const Arguments& a) {
    if (a.positional.size() != 2) return Usage("add-drive takes DIR and LETTER");
    auto letter = Letter(a.positional[1]);
    if (!letter) return Usage("a drive letter is A to Z");
    pv::sim::DriveOptions options;
    options.root = a.Option("--root");
    // Without --type, the type stays as DriveOptions sets it.
    if (auto type = a.Option("--type")) {
        auto parsed = pv::sim::DriveTypeFromName(*type);
        if (!parsed) return Usage("--type is fixed, removable, cdrom or network");
        options.type = *parsed;
    }
    if (auto serial = a.Option("--serial")) {
        options.serial = pv::sim::ParseHex32(*serial);
        if (!options.serial) return Usage("--serial is up to 8 hex digits");
    }
    options.label = a.Option("--label").value_or("");
    SimControl control(a.positional[0]);
    return Done(control, control.AddDrive(*letter, options));
}

int AddEnclosure(const Arguments& a) {
    if (a.positional.size() != 1) return Usage("add-enclosure takes DIR");
    pv::sim::EnclosureOptions options;
    const auto family = a.Option("--family");
    const auto letters = a.Option("--letters");
    if (!family || !letters) return Usage("add-enclosure needs --family and --letters");
    auto [end, ec] =
        std::from_chars(family->data(), family->data() + family->size(), options.family);
    // from_chars stops at the first character that is not a digit: "3x" yields 3 without an error,
    // and only the comparison of end refuses it. "12" is read whole and fails the range.
    if (ec != std::errc() || end != family->data() + family->size() || options.family < 1 ||
        options.family > 10)
        return Usage("--family is 1 to 10");
    // The order typed is kept. The numbers of letters, offsets and serials are not compared here;
    // AddEnclosure of the control gets the lists as they are.
    for (const std::string& l : CommaList(*letters)) {
        auto letter = Letter(l);
        if (!letter) return Usage("--letters takes drive letters A to Z, separated by commas");
        options.letters.push_back(*letter);
    }
    if (auto offsets = a.Option("--offsets")) {
        for (const std::string& o : CommaList(*offsets)) {
            uint64_t value = 0;
            auto [oend, oec] = std::from_chars(o.data(), o.data() + o.size(), value);
            // The value is unsigned, so "-1" is refused as no number, and one too large for 64
            // bits is refused through oec.
            if (oec != std::errc() || oend != o.data() + o.size() || o.empty())
                return Usage("--offsets takes byte offsets separated by commas");
            options.offsets.push_back(value);
        }
    }
    if (auto serials = a.Option("--serial")) {
        for (const std::string& s : CommaList(*serials)) {
            auto value = pv::sim::ParseHex32(s);
            if (!value) return Usage("--serial takes hex serials separated by commas");
            options.serials.push_back(*value);
        }
    }
    options.label = a.Option("--label").value_or("");
    SimControl control(a.positional[0]);
    return Done(control, control.AddEnclosure(options));
}

// press, key, reject-status, detach, attach: DIR LETTER [WORD].
int EnclosureCommand(const std::string& command, const Arguments& a) {
    // These two need a third positional, the state, which is read below as positional[2]; the
    // count checked here makes that access valid.
    const bool takesWord = command == "key" || command == "reject-status";
    if (a.positional.size() != (takesWord ? 3u : 2u))
        return Usage(command +
                     (takesWord ? " takes DIR, LETTER and a state" : " takes DIR and LETTER"));
    auto letter = Letter(a.positional[1]);
    if (!letter) return Usage("a drive letter is A to Z");
    SimControl control(a.positional[0]);
    if (command == "press") {
        const std::string value = a.Option("--value").value_or("1");
        // Compared as text, so "01" is refused although it is the number 1.
        if (value != "1" && value != "2") return Usage("--value is 1 or 2");
        return Done(control, control.Press(*letter, value == "1" ? 1 : 2));
    }
    if (command == "key") {
        const std::string& state = a.positional[2];
        if (state != "present" && state != "absent") return Usage("key is present or absent");
        return Done(control, control.SetKey(*letter, state == "present"));
    }
    if (command == "reject-status") {
        const std::string& state = a.positional[2];
        if (state != "on" && state != "off") return Usage("reject-status is on or off");
        return Done(control, control.SetRejectStatus(*letter, state == "on"));
    }
    if (command == "detach") return Done(control, control.Detach(*letter));
    // Only attach is left at this point. A new command sent here needs its own branch above, or it
    // would attach the drive.
    return Done(control, control.Attach(*letter));
}

int Trace(const Arguments& a) {
    if (a.positional.size() != 1) return Usage("trace takes DIR");
    SimControl control(a.positional[0]);
    auto lines = control.Trace();
    // A trace that cannot be read ends the command here, so --clear never follows a failed read.
    if (!lines) return Done(control, false);
    for (const std::string& line : *lines) std::printf("%s\n", line.c_str());
    // The lines are handed to the output before the trace is cleared.
    std::fflush(stdout);
    if (a.Option("--clear")) return Done(control, control.ClearTrace());
    return 0;
}

int Status(const Arguments& a) {
    if (a.positional.size() != 1) return Usage("status takes DIR");
    SimControl control(a.positional[0]);
    auto text = control.StatusText();
    if (!text) return Done(control, false);
    std::fputs(text->c_str(), stdout);
    return 0;
}

}  // namespace

// The checks run from the general to the particular: help, version, the form of the options, the
// command's name, the options it allows. The handler then checks the positionals and the values.
int main(int argc, char** argv) {
    if (argc < 2) return Usage("no command given");
    const std::string command = argv[1];
    // Looks at every word, so "press D E --help" prints the usage and presses nothing.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--help" || word == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    if (command == "--version") {
        std::printf("%s %s\n", pv::kProgramName, pv::kVersionText);
        return 0;
    }
    const Arguments a = Split(argc, argv,
                              {"--system-root", "--root", "--type", "--serial", "--label",
                               "--family", "--letters", "--offsets", "--value"},
                              {"--clear"});
    if (!a.error.empty()) return Usage(a.error);
    // Split accepts the options of every command; this table ties them to their own. "press D E
    // --label x" is split without an error and then refused with "press takes no --label".
    const std::map<std::string, std::set<std::string>> allowed = {
        {"init", {"--system-root"}},
        {"add-drive", {"--root", "--type", "--serial", "--label"}},
        {"add-enclosure", {"--family", "--letters", "--offsets", "--serial", "--label"}},
        {"press", {"--value"}},
        {"key", {}},
        {"reject-status", {}},
        {"detach", {}},
        {"attach", {}},
        {"trace", {"--clear"}},
        {"status", {}},
    };
    auto found = allowed.find(command);
    if (found == allowed.end()) return Usage("unknown command " + command);
    for (const auto& [name, value] : a.options) {
        if (!found->second.count(name)) return Usage(command + " takes no " + name);
    }
    if (command == "init") return Init(a);
    if (command == "add-drive") return AddDrive(a);
    if (command == "add-enclosure") return AddEnclosure(a);
    if (command == "trace") return Trace(a);
    if (command == "status") return Status(a);
    // The table above has already refused unknown names, so this gets only press, key,
    // reject-status, detach and attach.
    return EnclosureCommand(command, a);
}
