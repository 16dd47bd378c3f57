/*
 * Writes and reads the job file, a UTF-16 little-endian text in which markers enclose the target,
 * the number of sources and each numbered source. WriteJobFile first refuses whatever the reader
 * could not take back, then encodes the job and replaces the file. Reading starts with
 * ReadJobHeader, which yields the target, the count and the byte offset of the first item; each
 * ReadJobItem then yields the offset of the next, so items are read in order from 1. Positions
 * within a window count 16-bit units while file offsets count bytes, hence the factors of 2.
 */
#include "core/job/JobFile.h"

#include <unistd.h>

#include <cstdio>

#include "core/job/SmallFile.h"
#include "core/texts/Utf16.h"
#include "platform/Paths.h"

namespace pv {
namespace {

// The reader's windows, in bytes.
constexpr std::size_t kHeaderWindow = 500;
// 1000 bytes are 500 units, and an item's two markers take 14 of them, so a path of more than 486
// units would push its end marker out of the window and the item would not be found.
constexpr std::size_t kItemWindow = 1000;

// The reader steps over markers by these lengths, so they must change together with the marker
// functions below. Here 14 units up to and including the line feed plus 6 for "[ 0] #" make 20.
constexpr std::size_t kHeaderMarkerUnits = 20;  // "[TARGET_PATH]\n[ 0] #"
constexpr std::size_t kCountMarkerUnits = 16;   // "[SOURCE_PATH_%2d]"
constexpr std::size_t kItemMarkerUnits = 7;     // "\n[%2d] #" and "# [%2d]\n"
constexpr std::string_view kCountMarkerStart = "[SOURCE_PATH_";

// A number in a field of two characters, padded with a space.
std::string TwoDigits(int n) {
    // The 2 is a minimum width: 7 becomes " 7", but 100 would take three characters and break the
    // fixed marker lengths, so n must stay within two characters.
    char field[8];
    std::snprintf(field, sizeof field, "%2d", n);
    return field;
}

std::u16string HeaderMarker() {
    return utf16::FromAscii("[TARGET_PATH]\n[" + TwoDigits(0) + "] #");
}
std::u16string CountMarker(int n) { return utf16::FromAscii("[SOURCE_PATH_" + TwoDigits(n) + "]"); }
std::u16string StartMarker(int i) { return utf16::FromAscii("\n[" + TwoDigits(i) + "] #"); }
std::u16string EndMarker(int i) { return utf16::FromAscii("# [" + TwoDigits(i) + "]\n"); }

// Why the reader could not take path back whole; nothing when it could.
std::optional<std::string> PathProblem(const std::string& path, std::size_t maxUnits) {
    // The item markers contain line feeds, so a path without one cannot hold a complete marker
    // that the reader would mistake for the real one.
    if (path.find('\n') != std::string::npos) return "holds a line feed";
    // ReadWindow cuts the text at the first NUL, which would lose the rest of the path and the
    // marker after it.
    if (path.find('\0') != std::string::npos) return "holds a NUL character";
    const auto units = utf16::UnitCount(path);
    if (!units) return "is not valid UTF-8";
    if (*units > maxUnits)
        return "is " + std::to_string(*units) + " UTF-16 units long, more than " +
               std::to_string(maxUnits);
    return std::nullopt;
}

// Call only after JobRefusalReason has accepted the job: the conversions are dereferenced
// unchecked and need valid UTF-8. Target "/b" and source "/a" give the header marker, "/b", two
// line feeds, "[SOURCE_PATH_ 1]", then a line feed, "[ 1] #/a# [ 1]" and a line feed.
std::vector<uint8_t> EncodeJob(const std::string& target, const std::vector<std::string>& sources) {
    std::u16string text = HeaderMarker() + *utf16::FromUtf8(target) + u"\n\n" +
                          CountMarker(static_cast<int>(sources.size()));
    for (std::size_t i = 1; i <= sources.size(); ++i) {
        text += StartMarker(static_cast<int>(i)) + *utf16::FromUtf8(sources[i - 1]) +
                EndMarker(static_cast<int>(i));
    }
    std::vector<uint8_t> bytes;
    utf16::AppendLittleEndian(bytes, text);
    return bytes;
}

// The window of the file at offset as text up to its first NUL unit.
std::optional<std::u16string> ReadWindow(const JobFileReader& file, uint64_t offset,
                                         std::size_t size) {
    const auto bytes = file.ReadAt(offset, size);
    if (!bytes) return std::nullopt;
    const std::u16string units = utf16::FromLittleEndian(bytes->data(), bytes->size());
    return std::u16string(utf16::UpToNul(units));
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// The count field's two units: "42", "05" or " 5"; -1 for anything else.
int ParseCount(char16_t c1, char16_t c2) {
    // The result lies between 0 and 99. A digit followed by a space, as in "5 ", is refused, since
    // padding is accepted only in front.
    if (IsDigit(c1) && IsDigit(c2)) return 10 * (c1 - u'0') + (c2 - u'0');
    if (c1 == u' ' && IsDigit(c2)) return c2 - u'0';
    return -1;
}

}  // namespace

std::string JobFilePath(const std::string& installFolder) {
    return paths::Join(installFolder, kJobFileName);
}

std::optional<std::string> JobRefusalReason(const std::string& target,
                                            const std::vector<std::string>& sources) {
    if (sources.empty() || sources.size() > kMaxJobItems)
        return "a job holds 1 to " + std::to_string(kMaxJobItems) + " sources, not " +
               std::to_string(sources.size());
    if (auto problem = PathProblem(target, kMaxJobTargetUnits)) return "the target " + *problem;
    // The reader takes the first "[SOURCE_PATH_" as the count marker.
    if (target.find(kCountMarkerStart) != std::string::npos)
        return "the target holds \"" + std::string(kCountMarkerStart) + "\"";
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (auto problem = PathProblem(sources[i], kMaxJobSourceUnits))
            return "source " + std::to_string(i + 1) + " " + *problem;
    }
    return std::nullopt;
}

WriteJobResult WriteJobFile(const std::string& path, const std::string& target,
                            const std::vector<std::string>& sources) {
    // The refusal comes before the file is touched, so an existing job file stays as it was.
    if (JobRefusalReason(target, sources)) return WriteJobResult::Unreadable;
    switch (small_file::Replace(path, EncodeJob(target, sources))) {
        case small_file::ReplaceResult::Replaced:
            return WriteJobResult::Written;
        case small_file::ReplaceResult::NotCreated:
            return WriteJobResult::NotCreated;
        case small_file::ReplaceResult::WriteFailed:
            break;
    }
    return WriteJobResult::WriteFailed;
}

std::unique_ptr<JobFileReader> JobFileReader::Open(const std::string& path) {
    auto file = small_file::ReadOnlyFile::Open(path);
    if (!file) return nullptr;
    // Release hands the descriptor over to the new reader, whose destructor closes it.
    return std::unique_ptr<JobFileReader>(new JobFileReader(file->Release()));
}

TrustedJob JobFileReader::OpenTrusted(const std::string& path) {
    auto opened = small_file::ReadOnlyFile::OpenTrusted(path);
    if (!opened.file) return {nullptr, std::move(opened.problem)};
    return {std::unique_ptr<JobFileReader>(new JobFileReader(opened.file->Release())),
            std::nullopt};
}

JobFileReader::~JobFileReader() { ::close(m_fd); }

std::optional<std::vector<uint8_t>> JobFileReader::ReadAt(uint64_t offset, std::size_t size) const {
    return small_file::ReadAt(m_fd, offset, size);
}

JobHeader ReadJobHeader(const JobFileReader& file) {
    JobHeader header;
    const auto text = ReadWindow(file, 0, kHeaderWindow);
    // The header's initial status stands when the read fails, so callers can tell that from a file
    // that was read but is NotAJob.
    if (!text) return header;

    header.status = JobHeaderStatus::NotAJob;
    const std::size_t a = text->find(HeaderMarker());
    const std::size_t b = text->find(utf16::FromAscii(kCountMarkerStart));
    if (a == std::u16string::npos || b == std::u16string::npos) return header;
    // The count marker must follow the header marker and the two units
    // before it; anything else is no job this program wrote.
    const std::size_t targetStart = a + kHeaderMarkerUnits;
    // Also keeps the unsigned subtraction below from wrapping. With the header marker at 0 and
    // target "/b", targetStart is 20 and b is 24, so the target is the 24 - 2 - 20 = 2 units
    // before the two line feeds.
    if (b < targetStart + 2) return header;
    const auto target = utf16::ToUtf8(text->substr(targetStart, b - 2 - targetStart));
    if (!target) return header;
    header.target = *target;

    // The window may end within the count field; a position past its end reads as NUL, which
    // ParseCount refuses. The digits sit 13 and 14 units after b, right behind "[SOURCE_PATH_".
    const auto unit = [&](std::size_t i) { return i < text->size() ? (*text)[i] : u'\0'; };
    const int count = ParseCount(unit(b + 13), unit(b + 14));
    if (count < 0) {
        // The target is already set at this point, and ReadJobTarget still uses it.
        header.status = JobHeaderStatus::CountUnreadable;
        return header;
    }
    header.status = JobHeaderStatus::Ok;
    header.count = count;
    // In bytes, at the line feed that opens item 1; with b at 24 it is 2 * (24 + 16) = 80.
    header.firstItemOffset = 2 * (b + kCountMarkerUnits);
    return header;
}

std::optional<std::string> ReadJobTarget(const std::string& installFolder) {
    const auto file = JobFileReader::Open(JobFilePath(installFolder));
    if (!file) return std::nullopt;
    const JobHeader header = ReadJobHeader(*file);
    if (header.status != JobHeaderStatus::Ok && header.status != JobHeaderStatus::CountUnreadable)
        return std::nullopt;
    return header.target;
}

std::optional<JobItem> ReadJobItem(const JobFileReader& file, uint64_t offset, int i) {
    // Only numbers that the writer can give an item are looked for.
    if (i < 1 || i > kMaxJobItems) return std::nullopt;
    const auto text = ReadWindow(file, offset, kItemWindow);
    if (!text) return std::nullopt;
    const std::size_t s = text->find(StartMarker(i));
    const std::size_t e = text->find(EndMarker(i));
    if (s == std::u16string::npos || e == std::u16string::npos) return std::nullopt;
    // An end marker before the path's start, or a path longer than the
    // reader's buffer, is no item this program wrote.
    const std::size_t pathStart = s + kItemMarkerUnits;
    // The order of the two tests matters: with e before pathStart the unsigned difference would
    // wrap to a huge number.
    if (e < pathStart || e - pathStart > kMaxJobSourceUnits) return std::nullopt;
    auto path = utf16::ToUtf8(text->substr(pathStart, e - pathStart));
    if (!path) return std::nullopt;
    // The next item starts right behind this end marker. At offset 80 with path "/a", s is 0,
    // pathStart 7 and e 9, so the next offset is 80 + 2 * (9 + 7) = 112.
    return JobItem{std::move(*path), offset + 2 * (e + kItemMarkerUnits)};
}

std::vector<std::string> ReadItemPaths(const JobFileReader& job, const JobHeader& header) {
    std::vector<std::string> paths;
    uint64_t offset = header.firstItemOffset;
    for (int i = 1; i <= header.count; ++i) {
        auto item = ReadJobItem(job, offset, i);
        // Without this item the offset of the next is unknown, so reading ends here. The caller
        // notices by comparing the size of the list with header.count.
        if (!item) break;
        offset = item->nextOffset;
        paths.push_back(std::move(item->path));
    }
    return paths;
}

SavedJobRead ReadSavedJob(const std::string& path) {
    SavedJobRead read;
    const auto file = JobFileReader::Open(path);
    if (!file) return read;
    read.status = SavedJobStatus::Unreadable;
    const JobHeader header = ReadJobHeader(*file);
    // Stricter than ReadJobTarget: an unreadable count fails the whole read, because the number of
    // items to expect is then unknown.
    if (header.status != JobHeaderStatus::Ok) return read;
    std::vector<std::string> items = ReadItemPaths(*file, header);
    // A job with some items missing is reported as Unreadable rather than returned shortened.
    if (items.size() != static_cast<std::size_t>(header.count)) return read;
    read.status = SavedJobStatus::Read;
    read.job = {header.target, std::move(items)};
    return read;
}

}  // namespace pv
