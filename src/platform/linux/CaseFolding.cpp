/*
 * Builds the key one code point at a time, so that names differing only in case can be compared as
 * plain bytes.
 */
#include "platform/linux/CaseFolding.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pv::linux_platform {

std::string CaseKeyOf(std::string_view name) {
    std::string key;
    key.reserve(name.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(name.data());
    const auto length = static_cast<int32_t>(name.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0) {
            // U8_NEXT has already moved past the malformed bytes, so start to at covers exactly
            // those.
            key.append(
                name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
            continue;
        }
        // Upper case first joins letters that folding alone keeps apart: "ı" becomes "I" and then
        // "i".
        const UChar32 folded = u_foldCase(u_toupper(c), U_FOLD_CASE_DEFAULT);
        char out[U8_MAX_LENGTH];
        int32_t written = 0;
        U8_APPEND_UNSAFE(reinterpret_cast<uint8_t*>(out), written, folded);
        key.append(out, static_cast<std::size_t>(written));
    }
    return key;
}

}  // namespace pv::linux_platform
