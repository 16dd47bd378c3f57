/*
 * Converts text between UTF-8 and UTF-16, and UTF-16 units to and from little-endian bytes.
 * Conversions go through single code points: DecodeUtf8 or ForEachCodePoint takes them from the
 * input, AppendUtf8 or AppendUtf16 writes them out. The strict functions return nothing on
 * malformed input, while the lossy ones put U+FFFD in its place. No state is kept between calls.
 */
#include "core/texts/Utf16.h"

namespace pv::utf16 {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Decodes one code point at text[pos]; on success advances pos past it.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& pos) {
    // Plain char may be signed; without the cast a byte such as 0xE2 could turn negative and fail
    // the range tests below.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    // Callers must pass pos below text.size(), as this read is not checked.
    const unsigned char lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    std::size_t length;
    char32_t value;
    // The smallest value that needs this length. C0 80 decodes to 0, below 0x80, and is refused as
    // overlong.
    char32_t minimum;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // Tested before the loop, so a sequence cut off by the end of text is never read past it.
    if (pos + length > text.size()) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(pos + i);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // pos has not moved on any failure, which lets SanitizeUtf8 step on by itself.
    if (value < minimum || value > 0x10FFFF || IsSurrogate(value)) return std::nullopt;
    pos += length;
    return value;
}

// Does not check c: a surrogate would be written as three bytes, so callers must replace it or
// drop the result.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The remaining 20 bits are split in two: U+1F600 leaves 0xF600, giving D83D and DE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

// Walks units code point by code point; a lone surrogate is handed on as it is.
template <typename Sink>
void ForEachCodePoint(std::u16string_view units, Sink sink) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        // A high surrogate in last place has no partner to read and goes to the else branch.
        if (IsHighSurrogate(u) && i + 1 < units.size() && IsLowSurrogate(units[i + 1])) {
            sink(0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00));
            ++i;
        } else {
            sink(char32_t(u));
        }
    }
}

}  // namespace

std::optional<std::u16string> FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: one to three bytes make one unit, four bytes make two.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = DecodeUtf8(text, pos);
        if (!c) return std::nullopt;
        AppendUtf16(out, *c);
    }
    return out;
}

std::optional<std::string> ToUtf8(std::u16string_view units) {
    std::string out;
    bool valid = true;
    ForEachCodePoint(units, [&](char32_t c) {
        // The sink cannot stop the walk, so the flag is kept and out is discarded afterwards.
        if (IsSurrogate(c)) valid = false;
        AppendUtf8(out, c);
    });
    if (!valid) return std::nullopt;
    return out;
}

std::string ToUtf8Lossy(std::u16string_view units) {
    std::string out;
    ForEachCodePoint(units,
                     [&](char32_t c) { AppendUtf8(out, IsSurrogate(c) ? kReplacement : c); });
    return out;
}

std::string SanitizeUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        if (const auto c = DecodeUtf8(text, pos)) {
            AppendUtf8(out, *c);
        } else {
            AppendUtf8(out, kReplacement);
            // Skips one byte only, so that valid text right after a broken sequence survives: E2
            // 82 41 becomes two U+FFFD and "A".
            ++pos;
        }
    }
    return out;
}

std::optional<std::size_t> UnitCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        const auto c = DecodeUtf8(text, pos);
        if (!c) return std::nullopt;
        // Counts as AppendUtf16 writes, so the total equals the size of FromUtf8's result.
        count += *c < 0x10000 ? 1 : 2;
    }
    return count;
}

void AppendLittleEndian(std::vector<uint8_t>& out, std::u16string_view units) {
    for (const char16_t u : units) {
        out.push_back(static_cast<uint8_t>(u & 0xFF));
        out.push_back(static_cast<uint8_t>(u >> 8));
    }
}

std::u16string FromLittleEndian(const uint8_t* data, std::size_t size) {
    std::u16string out;
    // Rounded up for an odd last byte: three bytes make two units.
    out.reserve((size + 1) / 2);
    for (std::size_t i = 0; i < size; i += 2) {
        const uint8_t high = i + 1 < size ? data[i + 1] : 0;
        out += static_cast<char16_t>(data[i] | (high << 8));
    }
    return out;
}

// The result views the caller's storage and must not outlive it.
std::u16string_view UpToNul(std::u16string_view units) {
    const auto nul = units.find(u'\0');
    return nul == std::u16string_view::npos ? units : units.substr(0, nul);
}

std::u16string FromAscii(std::string_view ascii) {
    // Widens each char without decoding, so the input must stay below 0x80.
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace pv::utf16
