/*
 * Converts a text to a form without tabs or line breaks and back, one character at a time, so that
 * UnescapeField returns what EscapeField was given.
 */
#include "core/texts/TabField.h"

namespace pv {

std::string EscapeField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            // The backslash must be escaped as well; otherwise a text holding a real backslash and
            // a 't' would come back as a tab.
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string UnescapeField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // A backslash at the very end has nothing to pair with and is kept.
        if (field[i] != '\\' || i + 1 == field.size()) {
            out += field[i];
            continue;
        }
        // Stepping past the second character keeps it from starting a new pair: two backslashes
        // and an 'n' give one backslash and an 'n', not a line feed.
        switch (field[++i]) {
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:  // not one of ours: kept as it stands
                out += '\\';
                out += field[i];
        }
    }
    return out;
}

}  // namespace pv
