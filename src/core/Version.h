/*
 * Gives the program's name and version as compile-time constants.
 */
#pragma once

namespace pv {
inline constexpr const char* kProgramName = "Pressvault";
inline constexpr const char* kVersionText = "1.6.3.1";
const char* VersionText();
}  // namespace pv
