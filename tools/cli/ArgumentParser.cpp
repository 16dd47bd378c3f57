/*
 * Matches a command's words against a table that Flag() and Option() fill, so these and
 * Positionals() must be called before Parse(). Results go straight into the caller's variables and
 * callbacks, which must still exist during the parse. After a refusal, whatever earlier words set
 * stays set.
 */
#include "tools/cli/ArgumentParser.h"

#include <utility>

namespace pv::cli {

std::string Quoted(const std::string& given) { return "\"" + given + "\""; }

ArgumentParser& ArgumentParser::Flag(std::string name, bool& on) {
    m_known.push_back({std::move(name), {}, &on, {}});
    return *this;
}

ArgumentParser& ArgumentParser::Option(std::string name, std::string valueName, Accept accept) {
    m_known.push_back({std::move(name), std::move(valueName), nullptr, std::move(accept)});
    return *this;
}

ArgumentParser& ArgumentParser::Positionals(std::vector<std::string>& words) {
    m_positionals = &words;
    return *this;
}

// The first match wins when a name was added twice.
const ArgumentParser::Known* ArgumentParser::Find(const std::string& word) const {
    for (const Known& known : m_known)
        if (known.name == word) return &known;
    return nullptr;
}

ArgumentParser::Outcome ArgumentParser::Refuse(std::string error) {
    m_error = std::move(error);
    return Outcome::Refused;
}

ArgumentParser::Outcome ArgumentParser::Parse(const std::vector<std::string>& args) {
    // Help wins over everything else on the line, as people expect.
    for (const std::string& word : args) {
        // Words after "--" are positional, so a "--help" there doesn't ask for help.
        if (word == "--") break;
        if (word == "--help" || word == "-h") return Outcome::HelpAsked;
    }
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        // A lone "-" is too short for an option and counts as positional.
        const bool looksLikeOption = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (!optionsEnded && word == "--") {
            optionsEnded = true;
            continue;
        }
        if (!looksLikeOption) {
            if (!m_positionals) return Refuse("unexpected argument " + Quoted(word));
            m_positionals->push_back(word);
            continue;
        }
        const Known* known = Find(word);
        if (!known) return Refuse("unknown option " + Quoted(word));
        if (known->on) {
            *known->on = true;
            continue;
        }
        if (i + 1 >= args.size()) return Refuse(word + " needs a value: " + known->valueName);
        // Takes the next word whatever it looks like: "--style --new-job" hands "--new-job" to the
        // callback, and ++i keeps it from being read again as a flag.
        if (auto reason = known->accept(args[++i])) return Refuse(word + " " + *reason);
    }
    return Outcome::Parsed;
}

}  // namespace pv::cli
