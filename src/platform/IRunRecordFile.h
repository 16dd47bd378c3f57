#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace pv {

// The file of run records: lines appended by every program that runs a
// backup, possibly two at once, and now and then rewritten shorter.
class IRunRecordFile {
  public:
    virtual ~IRunRecordFile() = default;

    // Where the records are, for messages.
    [[nodiscard]] virtual std::string Path() const = 0;

    // Appends one whole line (its line feed included) with a single write to
    // the file opened for appending, so that lines of two writers never mix;
    // a last line left without its line feed (a writer that was killed) is
    // ended first, so the new line is a line of its own. The file and its
    // folder (0700) are made when missing. Only a regular file is written
    // to. The reason when it fails.
    [[nodiscard]] virtual std::optional<std::string> Append(const std::string& line) = 0;

    // The whole file; an empty text when there is none yet, nothing when it
    // cannot be read or is no regular file (a pipe in its place is never
    // waited on).
    [[nodiscard]] virtual std::optional<std::string> ReadAll() = 0;

    // The file's lines from the last to the first, each without its line
    // feed, for as long as visit returns true. A last line without a line
    // feed (cut short) is none of them, nor is a line longer than
    // kLongestLine. The file is read from its end in pieces, so memory stays
    // bounded however long it is. False when it cannot be read or is no
    // regular file; no file reads as an empty one.
    static constexpr std::size_t kLongestLine = 1 << 20;
    using LineVisitor = std::function<bool(std::string_view line)>;
    [[nodiscard]] virtual bool ReadLinesBackwards(const LineVisitor& visit) = 0;

    // Replaces the file with what edit makes of its current content, through
    // a temporary file and a rename, while no line can be appended. edit
    // returns nothing to leave the file as it is. The reason when it fails.
    using Edit = std::function<std::optional<std::string>(const std::string& current)>;
    [[nodiscard]] virtual std::optional<std::string> Rewrite(const Edit& edit) = 0;
};

// The local time as the records keep it.
struct WallTime {
    int64_t secondsSinceEpoch = 0;
    int utcOffsetSeconds = 0;  // east of Greenwich is positive
};

class IWallClock {
  public:
    virtual ~IWallClock() = default;
    [[nodiscard]] virtual WallTime Now() = 0;
};

}  // namespace pv
