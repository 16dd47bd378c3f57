/*
 * Parses INI-style text into sections and entries, then answers lookups from that stored copy.
 * FromBytes decodes the bytes to UTF-8, splits them into lines and keeps what it finds in file
 * order; FromFile puts the reading of the file before it. Read finds the section, then the key,
 * and cuts the value to the caller's buffer size. Both searches stop at the first match, so file
 * order decides between duplicates.
 */
#include "core/texts/ProfileReader.h"

#include "core/texts/Utf16.h"

namespace pv {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Folds A to Z alone, so letters outside ASCII must match byte for byte.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

// Takes off one matching pair; a lone quote or two different ones stay part of the value.
std::string_view WithoutEnclosingQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value.remove_prefix(1);
        value.remove_suffix(1);
    }
    return value;
}

// The file's text as UTF-8, whatever its encoding.
std::string DecodeProfileText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data()) + 2;
        return utf16::ToUtf8Lossy(utf16::FromLittleEndian(data, bytes.size() - 2));
    }
    // Left in place, the mark would stand before the first line's '[' and that section would not
    // be recognised.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    return utf16::SanitizeUtf8(bytes);
}

// The value as far as a buffer of bufferSize units holds it, with its count.
ProfileValue CutToBuffer(std::string_view value, std::size_t bufferSize) {
    ProfileValue out;
    if (bufferSize == 0) return out;
    // One unit is set aside for the terminator: a size of 20 holds 19 units.
    const std::size_t limit = bufferSize - 1;
    auto units = utf16::FromUtf8(value).value_or(std::u16string());
    if (units.size() > limit) {
        std::size_t cut = limit;
        // A high surrogate just before the cut has lost its partner and goes too. With a limit of
        // 3, "ab" and a character of two units is cut to "ab".
        if (cut > 0 && units[cut - 1] >= 0xD800 && units[cut - 1] <= 0xDBFF) --cut;
        units.resize(cut);
    }
    out.count = units.size();
    out.text = utf16::ToUtf8Lossy(units);
    return out;
}

}  // namespace

ProfileReader ProfileReader::FromFile(const IRegularFileReader& files, const std::string& path) {
    const auto bytes = files.ReadRegularFile(path, kMaxProfileBytes);
    if (!bytes) return ProfileReader({});
    return FromBytes(*bytes);
}

ProfileReader ProfileReader::FromBytes(std::string_view bytes) {
    const std::string text = DecodeProfileText(bytes);
    std::vector<Section> sections;
    std::size_t start = 0;
    while (start <= text.size()) {
        // CR and LF each end a line, so CR LF yields an extra empty line, which is skipped below.
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string_view line = Trim(std::string_view(text).substr(start, end - start));
        start = end + 1;

        // A NUL ends what a C string buffer would hold of the line.
        if (const auto nul = line.find('\0'); nul != std::string_view::npos)
            line = Trim(line.substr(0, nul));
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // The last bracket closes the name, so "[a]b]" names the section "a]b". A header
            // without one is skipped, and the entries after it still go to the section before.
            const auto close = line.rfind(']');
            if (close == 0 || close == std::string_view::npos) continue;
            sections.push_back({std::string(Trim(line.substr(1, close - 1))), {}});
            continue;
        }
        // Entries ahead of the first section header belong to no section and are dropped.
        if (sections.empty()) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) {
            // Kept with an empty value, which reads like a missing key but hides a later entry of
            // the same name.
            sections.back().entries.push_back({std::string(line), std::string()});
        } else {
            // The first '=' splits the line, so "a=b=c" has the value "b=c". Blanks go before the
            // quotes do, which lets a quoted value keep blanks inside its quotes.
            sections.back().entries.push_back(
                {std::string(Trim(line.substr(0, equals))),
                 std::string(WithoutEnclosingQuotes(Trim(line.substr(equals + 1))))});
        }
    }
    return ProfileReader(std::move(sections));
}

// A second section of the same name is not merged and is never reached. The pointer is into
// m_sections and lives as long as the reader.
const ProfileReader::Section* ProfileReader::FindSection(std::string_view name) const {
    name = Trim(name);
    for (const Section& s : m_sections) {
        if (SameName(s.name, name)) return &s;
    }
    return nullptr;
}

bool ProfileReader::HasSection(std::string_view section) const {
    return FindSection(section) != nullptr;
}

ProfileValue ProfileReader::Read(std::string_view section, std::string_view key,
                                 std::size_t bufferSize) const {
    const Section* s = FindSection(section);
    if (!s) return {};
    key = Trim(key);
    for (const Entry& e : s->entries) {
        if (SameName(e.key, key)) return CutToBuffer(e.value, bufferSize);
    }
    return {};
}

}  // namespace pv
