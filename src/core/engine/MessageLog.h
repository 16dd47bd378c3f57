#pragma once

#include <string>

namespace pv {

// With PRESSVAULT_MESSAGE_LOG=FILE every message the program shows is also
// appended to FILE as one line CAPTION<TAB>TEXT, for scripts and tests.

// The file named by PRESSVAULT_MESSAGE_LOG, or "" when it is not set.
std::string MessageLogPath();

// CAPTION<TAB>TEXT, both escaped as every tab-separated line is (EscapeField).
std::string MessageLogLine(const std::string& caption, const std::string& text);

// Appends the line with one write, so lines of several writers never mix.
bool AppendMessageLog(const std::string& path, const std::string& caption, const std::string& text);

}  // namespace pv
