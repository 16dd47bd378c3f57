#pragma once

#include <QString>

namespace pv {

// The program's built-in strings by number.
inline constexpr int kStringAboutMenu = 101;  // "&About ZUB..."
inline constexpr int kStringCopying = 106;    // "Copying..."

// The string of that number; empty for a number the program does not know.
QString LoadResourceString(int id);

}  // namespace pv
