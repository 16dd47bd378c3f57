/*
 * Checks the reader of files made of sections and keys, mostly on bytes held in memory. FromBytes
 * or FromFile takes the content, then Read looks up one key in one section and gives its text and
 * its length in UTF-16 units. A value is cut to one unit less than the buffer size passed to Read.
 * Further tests cover encodings, invalid bytes, broken headers and files that cannot be read.
 */
#include <gtest/gtest.h>

#include "core/texts/ProfileReader.h"
#include "core/texts/Utf16.h"
#include "platform/linux/RegularFileReader.h"
#include "support/ByteFiles.h"

namespace pv {
namespace {

// Longer than the values in these tests, so that cuts happen just where a case passes a small size
// of its own.
constexpr std::size_t kBuffer = 260;
const linux_platform::RegularFileReader kFiles;

// Line ends are mixed on purpose: \r\n at first, \n in [Unix], a lone \r in [Mac]. [deutsch]
// repeats [ Deutsch ] in another case, so its key Later is not found by that name.
const char* const kFile =
    "; language file\r\n"
    "[MAIN]\r\n"
    "UI_String=English\r\n"
    "  [ Deutsch ]  \r\n"
    "  PATH_SETTING  =   Pfad  \r\n"
    "Quoted=\"  Leerzeichen bleiben  \"\r\n"
    "Single='einfach'\r\n"
    "HalfQuoted=\"offen\r\n"
    "Empty=\r\n"
    "Blank=   \r\n"
    "Equals=a=b\r\n"
    "Percent=%s und %d\r\n"
    "Twice=erster\r\n"
    "Twice=zweiter\r\n"
    "[deutsch]\r\n"
    "Later=aus dem zweiten Abschnitt\r\n"
    "[Unix]\n"
    "Key=unix line\n"
    "[Mac]\r"
    "Key=mac line\r";

struct ReadCase {
    // Also the name of the test, so it must be unique and hold nothing but letters, digits and
    // underscores.
    const char* name;
    const char* section;
    const char* key;
    // In UTF-16 units: 4 leaves room for three, so "English" reads as "Eng".
    std::size_t buffer;
    const char* text;
};

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsAndTrimsValues) {
    const auto& c = GetParam();
    const ProfileValue value = ProfileReader::FromBytes(kFile).Read(c.section, c.key, c.buffer);
    EXPECT_EQ(value.text, c.text);
    // The expected text is UTF-8, so it is converted before it is measured; its size in bytes
    // would differ for text outside ASCII.
    EXPECT_EQ(value.count, utf16::FromUtf8(c.text)->size());
}

// A missing key, a missing section and an empty value give the same result, an empty text with
// count 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ProfileRead,
    ::testing::Values(ReadCase{"plain", "MAIN", "UI_String", kBuffer, "English"},
                      ReadCase{"sectionAndKeyIgnoreCase", "main", "ui_string", kBuffer, "English"},
                      ReadCase{"blanksAroundNamesAndValue", "Deutsch", "PATH_SETTING", kBuffer,
                               "Pfad"},
                      ReadCase{"doubleQuotesRemovedOnce", "DEUTSCH", "Quoted", kBuffer,
                               "  Leerzeichen bleiben  "},
                      ReadCase{"singleQuotesRemoved", "Deutsch", "Single", kBuffer, "einfach"},
                      ReadCase{"unmatchedQuoteKept", "Deutsch", "HalfQuoted", kBuffer, "\"offen"},
                      ReadCase{"emptyValue", "Deutsch", "Empty", kBuffer, ""},
                      ReadCase{"blankValue", "Deutsch", "Blank", kBuffer, ""},
                      ReadCase{"valueHoldsEquals", "Deutsch", "Equals", kBuffer, "a=b"},
                      ReadCase{"percentIsLiteral", "Deutsch", "Percent", kBuffer, "%s und %d"},
                      ReadCase{"firstKeyWins", "Deutsch", "Twice", kBuffer, "erster"},
                      ReadCase{"onlyFirstSectionOfAName", "Deutsch", "Later", kBuffer, ""},
                      ReadCase{"missingKey", "Deutsch", "Nope", kBuffer, ""},
                      ReadCase{"missingSection", "Francais", "PATH_SETTING", kBuffer, ""},
                      ReadCase{"cutToBufferLessOne", "MAIN", "UI_String", 4, "Eng"},
                      ReadCase{"bufferOfOneHoldsNothing", "MAIN", "UI_String", 1, ""},
                      ReadCase{"unixLineFeeds", "Unix", "Key", kBuffer, "unix line"},
                      ReadCase{"bareCarriageReturns", "Mac", "Key", kBuffer, "mac line"}),
    [](const auto& info) { return std::string(info.param.name); });

// 0xFF 0xFE is the byte order mark of little-endian UTF-16; the text's units follow it, low byte
// first.
std::string Utf16File(const std::u16string& text) {
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    utf16::AppendLittleEndian(bytes, text);
    return std::string(bytes.begin(), bytes.end());
}

TEST(ProfileReader, ReadsUtf16WithByteOrderMarkAndUtf8WithOrWithoutOne) {
    const std::u16string text = u"[\u65E5\u672C\u8A9E]\r\nBT_SAVE=\u4FDD\u5B58 \U0001F600\r\n";
    const std::string utf8 = *utf16::ToUtf8(text);
    // EF BB BF is the byte order mark of UTF-8. A mark that was not removed would stand before the
    // [ of the first line.
    for (const std::string& bytes : {Utf16File(text), "\xEF\xBB\xBF" + utf8, utf8}) {
        const ProfileValue value =
            ProfileReader::FromBytes(bytes).Read("\u65E5\u672C\u8A9E", "bt_save", kBuffer);
        EXPECT_EQ(value.text, "\u4FDD\u5B58 \U0001F600");
        EXPECT_EQ(value.count, 5u);  // the emoji takes two units
    }
}

TEST(ProfileReader, CutNeverSplitsASurrogatePair) {
    const std::string bytes = Utf16File(u"[S]\nK=ab\U0001F600c\n");
    // Size 4 has room for three units: a, b and half of the emoji, so the emoji is dropped whole.
    // Size 5 holds a, b and both halves, and the cut falls before c.
    EXPECT_EQ(ProfileReader::FromBytes(bytes).Read("S", "K", 4).text, "ab");
    EXPECT_EQ(ProfileReader::FromBytes(bytes).Read("S", "K", 5).text, "ab\U0001F600");
}

TEST(ProfileReader, BadBytesBecomeReplacementCharacters) {
    // E9 opens a three-byte sequence in UTF-8, which the line end breaks off. It becomes U+FFFD,
    // written EF BF BD.
    const ProfileValue value = ProfileReader::FromBytes("[S]\nK=caf\xE9\n").Read("S", "K", kBuffer);
    EXPECT_EQ(value.text, "caf\xEF\xBF\xBD");
    // A NUL ends the value as it would end the reader's buffer.
    EXPECT_EQ(
        ProfileReader::FromBytes(std::string("[S]\nK=ab\0cd\n", 12)).Read("S", "K", kBuffer).text,
        "ab");
}

TEST(ProfileReader, KeysBeforeAnySectionAndBrokenHeadersAreIgnored) {
    // The second and third K follow headers without a closing bracket. [] does open a section, one
    // with an empty name, and z is the first key found under it.
    const ProfileReader reader = ProfileReader::FromBytes("K=orphan\n[\nK=x\n[S\nK=y\n[]\nK=z\n");
    EXPECT_EQ(reader.Read("", "K", kBuffer).text, "z");
    EXPECT_FALSE(reader.HasSection("S"));
}

TEST(ProfileReader, MissingFileReadsAsEmpty) {
    test::TempFolder folder;
    EXPECT_EQ(ProfileReader::FromFile(kFiles, folder / "absent.txt")
                  .Read("MAIN", "UI_String", kBuffer)
                  .count,
              0u);
    // A folder in place of the file reads as empty too.
    EXPECT_EQ(
        ProfileReader::FromFile(kFiles, folder.Path()).Read("MAIN", "UI_String", kBuffer).count,
        0u);
    test::WriteFile(folder / "Setup.txt", "[MAIN]\nUI_String=English\n");
    EXPECT_EQ(ProfileReader::FromFile(kFiles, folder / "Setup.txt")
                  .Read("MAIN", "UI_String", kBuffer)
                  .text,
              "English");
}

}  // namespace
}  // namespace pv
