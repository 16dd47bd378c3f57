#pragma once

#include <string>
#include <string_view>

// Every tab-separated line the program writes (the run records, the message
// log, what pressvault-cli prints) holds its texts in one form: a tab, line
// feed, carriage return or backslash as \t, \n, \r, \\, so that a line
// stays one line of its fields and reads back as it was.
namespace pv {

[[nodiscard]] std::string EscapeField(std::string_view text);
[[nodiscard]] std::string UnescapeField(std::string_view field);

}  // namespace pv
