#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/IRegularFileReader.h"

namespace pv {

// Profile files are small; anything larger is not one of ours.
inline constexpr std::size_t kMaxProfileBytes = 4 * 1024 * 1024;

// One value read from an INI-style file.
struct ProfileValue {
    std::string text;       // UTF-8; empty when count is 0
    std::size_t count = 0;  // UTF-16 units stored, 0 for missing or empty
};

// Reads INI-style files ("[Section]", "Key = Value") the way the language
// files and the settings file expect: section and key names match without
// regard to ASCII case, blanks around names and values are dropped, and one
// pair of enclosing quotes is removed from a value. Files are UTF-16LE with a
// byte-order mark, or UTF-8 with or without one.
class ProfileReader {
  public:
    // An unreadable or missing file, and anything that is not a regular
    // file, reads as a file without sections.
    static ProfileReader FromFile(const IRegularFileReader& files, const std::string& path);
    static ProfileReader FromBytes(std::string_view bytes);

    // The value of key in the first section named section, cut to
    // bufferSize - 1 UTF-16 units (never splitting a surrogate pair).
    ProfileValue Read(std::string_view section, std::string_view key, std::size_t bufferSize) const;

    bool HasSection(std::string_view section) const;

  private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    explicit ProfileReader(std::vector<Section> sections) : m_sections(std::move(sections)) {}
    const Section* FindSection(std::string_view name) const;

    std::vector<Section> m_sections;
};

}  // namespace pv
