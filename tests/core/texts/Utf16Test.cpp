/*
 * Checks the conversions between UTF-8, UTF-16 units and little-endian bytes. One table of named
 * cases runs text through both directions and the unit count; a second holds byte strings that the
 * strict calls must refuse and the lossy call must mark. Plain tests cover lone surrogates, byte
 * order and the cut at a NUL.
 */
#include <gtest/gtest.h>

#include "core/texts/Utf16.h"

namespace pv {
namespace {

struct RoundTripCase {
    // Becomes the last part of the test's name, so it must be unique in its table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string utf8;
    std::u16string units;
};

class Utf16RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(Utf16RoundTrip, ConvertsBothWays) {
    const auto& c = GetParam();
    EXPECT_EQ(utf16::FromUtf8(c.utf8), c.units);
    EXPECT_EQ(utf16::ToUtf8(c.units), c.utf8);
    // Counts UTF-16 units, not bytes or characters: the four bytes of U+1F600 give 2.
    EXPECT_EQ(utf16::UnitCount(c.utf8), c.units.size());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, Utf16RoundTrip,
    ::testing::Values(RoundTripCase{"empty", "", u""},
                      RoundTripCase{"ascii", "/media/e/Docs", u"/media/e/Docs"},
                      RoundTripCase{"twoBytes", "caf\xC3\xA9", u"caf\u00E9"},
                      RoundTripCase{"threeBytes", "\xE6\x97\xA5\xE6\x9C\xAC", u"\u65E5\u672C"},
                      RoundTripCase{"surrogatePair", "\xF0\x9F\x98\x80", u"\U0001F600"},
                      RoundTripCase{"highestCodePoint", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"}),
    [](const auto& info) { return std::string(info.param.name); });

struct InvalidCase {
    const char* name;
    std::string bytes;
};

class Utf16InvalidUtf8 : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(Utf16InvalidUtf8, IsRefused) {
    EXPECT_FALSE(utf16::FromUtf8(GetParam().bytes));
    EXPECT_FALSE(utf16::UnitCount(GetParam().bytes));
    // The lossy form keeps the valid text and marks each bad byte.
    EXPECT_NE(utf16::SanitizeUtf8(GetParam().bytes).find("\xEF\xBF\xBD"), std::string::npos);
}

// Decoded without checks, C0 AF would give 0x2F, a slash, ED A0 80 the surrogate D800, and F4 90
// 80 80 the value 0x110000, one past the highest code point.
INSTANTIATE_TEST_SUITE_P(Texts, Utf16InvalidUtf8,
                         ::testing::Values(InvalidCase{"strayContinuation", "a\x80z"},
                                           InvalidCase{"latin1Byte", "caf\xE9"},
                                           InvalidCase{"truncatedSequence", "\xE6\x97"},
                                           InvalidCase{"overlongSlash", "\xC0\xAF"},
                                           InvalidCase{"encodedSurrogate", "\xED\xA0\x80"},
                                           InvalidCase{"aboveUnicode", "\xF4\x90\x80\x80"},
                                           InvalidCase{"fiveByteLead", "\xF8\x88\x80\x80\x80"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Utf16, LoneSurrogatesAreRefusedOrReplaced) {
    // The literal is split because a hex escape takes every hex digit that follows, and "b" is
    // one.
    const std::u16string high =
        u"a\xD83D"
        u"b";
    const std::u16string low = u"\xDE00";
    EXPECT_FALSE(utf16::ToUtf8(high));
    EXPECT_FALSE(utf16::ToUtf8(low));
    EXPECT_EQ(utf16::ToUtf8Lossy(high),
              "a\xEF\xBF\xBD"
              "b");
}

TEST(Utf16, LittleEndianBytes) {
    std::vector<uint8_t> bytes;
    utf16::AppendLittleEndian(bytes, u"A\u00E9\U0001F600");
    // The low byte comes first: U+1F600 is the pair D83D DE00, stored as 3D D8 00 DE.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x41, 0, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE}));
    EXPECT_EQ(utf16::FromLittleEndian(bytes.data(), bytes.size()), u"A\u00E9\U0001F600");
    // An odd last byte reads as if the rest of the unit were zero.
    EXPECT_EQ(utf16::FromLittleEndian(bytes.data(), 3), u"A\u00E9");
    // The length 5 keeps the NUL and "cd" in the string; without it the constructor itself would
    // stop at "ab".
    EXPECT_EQ(utf16::UpToNul(std::u16string(u"ab\0cd", 5)), u"ab");
}

}  // namespace
}  // namespace pv
