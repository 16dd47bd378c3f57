#pragma once

#include <string>
#include <string_view>

namespace pv {

// A name as a backup disk that ignores case (FAT, exFAT) sees it: ASCII
// letters folded to lower case, so that the names it keeps as one file fold
// to one text.
inline std::string FoldedCase(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

}  // namespace pv
