/*
 * Writes and reads a small fixed-layout UTF-16 text that ties a backup style to the volume serial
 * of the destination drive. AccessMarker dispatches to writing, loading the style into the
 * selector, or verifying the serial; Read returns both values and leaves the selector alone.
 * EncodeMarker and the readers share the offsets below, so the layout can only change in all of
 * them together. Each reader goes through ReadMarkerText, where a missing and a refused file look
 * alike.
 */
#include "core/job/MarkerFile.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "core/job/SmallFile.h"
#include "core/texts/Utf16.h"
#include "platform/Paths.h"

namespace pv {
namespace {

constexpr const char* kMarkerFileName = "SerailNo.txt";
// The file has a fixed size: 100 bytes are 50 UTF-16 units, of which the text up to the end of the
// serial takes 42.
constexpr std::size_t kMarkerBytes = 100;
constexpr std::size_t kMarkerUnits = kMarkerBytes / 2;

constexpr std::string_view kStyleLabel = "BackupType = ";
constexpr std::string_view kSerialLabel = "SerialNum = ";
// The sum of what comes before it: 13 units of style label, 4 of style, 2 line feeds and 12 of
// serial label make 31. A style text of another length would move the serial away from this
// offset.
constexpr std::size_t kSerialStart = 31;  // first unit of "%5d %5d"
constexpr std::size_t kSerialHalfUnits = 5;
constexpr std::size_t kLowHalfOffset = 6;  // the low half after the high one and a blank

// The serial's two 16-bit halves as "%5d %5d".
std::u16string SerialText(uint32_t serial) {
    // The longest text is "65535 65535", 11 characters and the NUL. Serial 0x1234ABCD has the
    // halves 4660 and 43981 and becomes " 4660 43981".
    char text[16];
    std::snprintf(text, sizeof text, "%5u %5u", serial >> 16, serial & 0xFFFF);
    return utf16::FromAscii(text);
}

std::vector<uint8_t> EncodeMarker(BackupStyle style, uint32_t serial) {
    std::u16string text =
        utf16::FromAscii(std::string(kStyleLabel) + std::string(StyleText(style)) + "\n\n" +
                         std::string(kSerialLabel)) +
        SerialText(serial);
    // The padding brings the text to the full 50 units; ReadMarkerText later cuts it off at the
    // first NUL.
    text.resize(kMarkerUnits, u'\0');
    std::vector<uint8_t> bytes;
    utf16::AppendLittleEndian(bytes, text);
    return bytes;
}

// The marker file's text up to its first NUL unit; nothing when it cannot be
// read, or when another user may have put it there or changed it.
std::optional<std::u16string> ReadMarkerText(const std::string& path) {
    const auto file = small_file::ReadOnlyFile::OpenTrusted(path).file;
    if (!file) return std::nullopt;
    const auto bytes = file->ReadAt(0, kMarkerBytes);
    if (!bytes) return std::nullopt;
    const std::u16string units = utf16::FromLittleEndian(bytes->data(), bytes->size());
    return std::u16string(utf16::UpToNul(units));
}

// One half of the serial, "%5d" padded with blanks.
std::optional<uint32_t> SerialHalf(std::u16string_view units) {
    uint32_t value = 0;
    bool digits = false;
    for (const char16_t c : units) {
        if (c == u' ' && !digits) continue;
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - u'0');
        digits = true;
    }
    if (!digits || value > 0xFFFF) return std::nullopt;
    return value;
}

}  // namespace

MarkerFile::MarkerFile(std::string installFolder, IDriveSource& drives, IStyleSelector& style)
    : m_installFolder(std::move(installFolder)), m_drives(drives), m_style(style) {}

std::string MarkerFile::FilePath() const { return paths::Join(m_installFolder, kMarkerFileName); }

std::optional<std::string> MarkerFile::TrustProblem() const {
    return small_file::ReadOnlyFile::OpenTrusted(FilePath()).problem;
}

// Nothing when no listed drive holds the path or its serial cannot be had; Write and Verify then
// return 0 without touching the marker file.
std::optional<uint32_t> MarkerFile::SerialOf(const std::string& path) {
    const auto drive = paths::DriveOf(path, m_drives.Drives());
    if (!drive) return std::nullopt;
    return m_drives.VolumeSerial(drive->index);
}

int MarkerFile::AccessMarker(const std::string& path, int mode) {
    switch (mode) {
        case MARKER_WRITE:
            return Write(path);
        case MARKER_LOAD:
            return Load();
        case MARKER_VERIFY:
            return Verify(path);
        default:
            return 1;
    }
}

int MarkerFile::Write(const std::string& path) {
    const auto serial = SerialOf(path);
    if (!serial) return 0;
    // Whatever the selector reports other than Sync is recorded as Copy.
    const BackupStyle style =
        m_style.CheckedStyle() == BackupStyle::Sync ? BackupStyle::Sync : BackupStyle::Copy;
    return small_file::Replace(FilePath(), EncodeMarker(style, *serial)) ==
                   small_file::ReplaceResult::Replaced
               ? 1
               : 0;
}

int MarkerFile::Load() {
    const auto text = ReadMarkerText(FilePath());
    if (!text) return 0;
    const std::size_t t = text->find(utf16::FromAscii(kStyleLabel));
    // Both labels must be there before the selector is touched, so a file that is not a marker
    // leaves the user's choice as it was.
    if (t == std::u16string::npos ||
        text->find(utf16::FromAscii(kSerialLabel)) == std::u16string::npos)
        return 0;
    // The search found the whole label, so the cut starts within the text at worst at its end. A
    // style other than "SYNC", even a shortened one, selects Copy.
    const std::u16string_view style = std::u16string_view(*text).substr(t + kStyleLabel.size(), 4);
    m_style.SelectStyle(style == u"SYNC" ? BackupStyle::Sync : BackupStyle::Copy);
    return 1;
}

std::optional<MarkerContents> MarkerFile::Read() const {
    const auto text = ReadMarkerText(FilePath());
    if (!text) return std::nullopt;
    const std::size_t t = text->find(utf16::FromAscii(kStyleLabel));
    // The last digit of the low half is unit 41, so at least 31 + 6 + 5 = 42 units are needed; the
    // check also keeps both cuts below in range.
    if (t == std::u16string::npos ||
        text->find(utf16::FromAscii(kSerialLabel)) == std::u16string::npos ||
        text->size() < kSerialStart + kLowHalfOffset + kSerialHalfUnits)
        return std::nullopt;
    const std::u16string_view units(*text);
    const auto high = SerialHalf(units.substr(kSerialStart, kSerialHalfUnits));
    const auto low = SerialHalf(units.substr(kSerialStart + kLowHalfOffset, kSerialHalfUnits));
    if (!high || !low) return std::nullopt;
    MarkerContents contents;
    contents.style =
        units.substr(t + kStyleLabel.size(), 4) == u"SYNC" ? BackupStyle::Sync : BackupStyle::Copy;
    // Undoes the split made by SerialText: 4660 and 43981 give 0x1234ABCD again.
    contents.serial = (*high << 16) | *low;
    return contents;
}

// Compares text with text instead of parsing: the serial of the drive now holding path is
// formatted as Write would do it, then matched at the fixed offset. The labels are not looked for.
int MarkerFile::Verify(const std::string& path) {
    const auto serial = SerialOf(path);
    if (!serial) return 0;
    const auto text = ReadMarkerText(FilePath());
    if (!text) return 0;
    // The padded characters of both halves are compared; the style and the
    // blank between the halves are not.
    const std::u16string expected = SerialText(*serial);
    for (std::size_t k = 0; k < kSerialHalfUnits; ++k) {
        // Each pass checks one character of either half, covering units 31 to 35 and 37 to 41. A
        // text that ends before one of them counts as a mismatch.
        for (const std::size_t at : {k, kLowHalfOffset + k}) {
            const std::size_t unit = kSerialStart + at;
            if (unit >= text->size() || (*text)[unit] != expected[at]) return 0;
        }
    }
    return 1;
}

}  // namespace pv
