#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's own files hold UTF-16 little-endian text; everything in
// memory is UTF-8. These helpers convert between the two.
namespace pv::utf16 {

// Nothing when text is not valid UTF-8 (stray bytes, overlong forms,
// encoded surrogates, values above U+10FFFF).
std::optional<std::u16string> FromUtf8(std::string_view text);

// Nothing when units hold a lone surrogate.
std::optional<std::string> ToUtf8(std::u16string_view units);

// Like ToUtf8, with U+FFFD in place of every lone surrogate.
std::string ToUtf8Lossy(std::u16string_view units);

// Valid UTF-8 as it is; every byte that starts no valid sequence becomes U+FFFD.
std::string SanitizeUtf8(std::string_view text);

// The number of UTF-16 units text takes; nothing when it is not valid UTF-8.
std::optional<std::size_t> UnitCount(std::string_view text);

// units as little-endian bytes appended to out.
void AppendLittleEndian(std::vector<uint8_t>& out, std::u16string_view units);

// Bytes read as little-endian units; an odd last byte pairs with a zero byte,
// as it would in a zeroed read buffer.
std::u16string FromLittleEndian(const uint8_t* data, std::size_t size);

// units up to, not including, the first NUL unit.
std::u16string_view UpToNul(std::u16string_view units);

// ASCII text as UTF-16 units (markers and formats of the program's files).
std::u16string FromAscii(std::string_view ascii);

}  // namespace pv::utf16
