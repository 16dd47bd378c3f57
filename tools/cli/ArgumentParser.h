#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pv::cli {

// The words of one command: flags, options that take a value, and the
// positional words. A word it cannot take is named in the error with the
// reason; "--help" and "-h" ask for the usage; "--" ends the options.
//
//   ArgumentParser parser;
//   parser.Flag("--new-job", options.newJob)
//       .Option("--style", "copy|sync", [&](const std::string& v) { ... });
class ArgumentParser {
  public:
    // Takes an option's value; the reason when the value is refused.
    using Accept = std::function<std::optional<std::string>(const std::string& value)>;

    ArgumentParser& Flag(std::string name, bool& on);
    // valueName says in a message what the option takes ("copy|sync", "DIR").
    ArgumentParser& Option(std::string name, std::string valueName, Accept accept);
    // The words that are not options; without this, any such word is refused.
    ArgumentParser& Positionals(std::vector<std::string>& words);

    enum class Outcome { Parsed, HelpAsked, Refused };
    [[nodiscard]] Outcome Parse(const std::vector<std::string>& args);

    // After Refused: the word at fault and why, as "unknown option "--x"".
    const std::string& Error() const { return m_error; }

  private:
    struct Known {
        std::string name;
        std::string valueName;  // empty for a flag
        bool* on = nullptr;
        Accept accept;
    };

    const Known* Find(const std::string& word) const;
    Outcome Refuse(std::string error);

    std::vector<Known> m_known;
    std::vector<std::string>* m_positionals = nullptr;
    std::string m_error;
};

// "given" in quotes, for messages that name a word.
[[nodiscard]] std::string Quoted(const std::string& given);

}  // namespace pv::cli
