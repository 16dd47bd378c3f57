#pragma once

#include <string>
#include <string_view>

namespace pv::cli {

// A text printed as the last field of a line: a line feed shows as "\n".
inline std::string LastField(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else {
            out += c;
        }
    }
    return out;
}

// A text printed between tabs: a tab shows as "\t" as well.
inline std::string InnerField(std::string_view text) {
    std::string out;
    for (const char c : LastField(text)) {
        if (c == '\t') {
            out += "\\t";
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace pv::cli
