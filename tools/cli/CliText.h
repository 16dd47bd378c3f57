#pragma once

#include <string>
#include <string_view>

namespace pv::cli {

// A text for one tab-separated output line: a line feed is printed as "\n"
// and a tab as "\t", so that every record stays on its line.
inline std::string OneLine(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace pv::cli
