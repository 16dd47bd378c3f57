/*
 * Turns a run's record into one tab-separated line and back, and spells the times and enum values
 * used in it. FormatRunRecord and ParseRunRecord mirror each other in the number and order of
 * fields, and the free-text fields pass through EscapeField on the way out and UnescapeField on
 * the way in. The enum parsers compare against the name functions, so each spelling stands in one
 * place. Parsing is all or nothing: one bad field drops the whole line.
 */
#include "core/job/RunRecord.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace pv {
namespace {

constexpr char kSeparator = '\t';
// Must match the list in FormatRunRecord and the indexes 0 to 10 in ParseRunRecord.
constexpr std::size_t kFieldCount = 11;

// Keeps empty fields: "a", tab, tab, "b" gives three, and an empty line gives one. The views point
// into the caller's text and are valid no longer than it is.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        const auto tab = line.find(kSeparator);
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

// from_chars takes no sign or blank for an unsigned value and reports overflow; comparing where it
// stopped with the end turns down "12x", of which it would read 12.
std::optional<uint64_t> ParseCount(std::string_view field) {
    uint64_t value = 0;
    const char* end = field.data() + field.size();
    const auto [at, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc() || at != end) return std::nullopt;
    return value;
}

// A new RunHow has to join this list as well as HowName, or lines written with it no longer parse.
std::optional<RunHow> ParseHow(std::string_view field) {
    for (const RunHow how : {RunHow::Button, RunHow::Watch, RunHow::Cli, RunHow::Menu})
        if (HowName(how) == field) return how;
    return std::nullopt;
}

std::optional<RunOutcome> ParseOutcome(std::string_view field) {
    for (const RunOutcome outcome :
         {RunOutcome::Complete, RunOutcome::Failed, RunOutcome::Refused, RunOutcome::Incomplete,
          RunOutcome::Interrupted, RunOutcome::Started})
        if (OutcomeName(outcome) == field) return outcome;
    return std::nullopt;
}

std::optional<BackupStyle> ParseStyle(std::string_view field) {
    for (const BackupStyle style : {BackupStyle::Copy, BackupStyle::Sync})
        if (StyleName(style) == field) return style;
    return std::nullopt;
}

}  // namespace

std::string FormatLocalTime(const WallTime& time) {
    using namespace std::chrono;
    // The offset is added first and the sum split as if it were UTC, so date and clock come out
    // local.
    const sys_seconds local{seconds(time.secondsSinceEpoch + time.utcOffsetSeconds)};
    const sys_days day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss clock{local - day};
    // The sign is printed apart from the size: -12600 s gives 210 minutes and so "-03:30", and
    // -1800 s still shows its minus as "-00:30".
    const int offsetMinutes = std::abs(time.utcOffsetSeconds) / 60;
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d%c%02d:%02d",
                  static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                  static_cast<unsigned>(date.day()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), time.utcOffsetSeconds < 0 ? '-' : '+',
                  offsetMinutes / 60, offsetMinutes % 60);
    return text;
}

std::string_view HowName(RunHow how) {
    switch (how) {
        case RunHow::Button:
            return "button";
        case RunHow::Watch:
            return "watch";
        case RunHow::Cli:
            return "cli";
        case RunHow::Menu:
            return "menu";
    }
    return "button";
}

std::string_view OutcomeName(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Complete:
            return "complete";
        case RunOutcome::Failed:
            return "failed";
        case RunOutcome::Refused:
            return "refused";
        case RunOutcome::Incomplete:
            return "incomplete";
        case RunOutcome::Interrupted:
            return "interrupted";
        case RunOutcome::Started:
            return "started";
    }
    return "failed";
}

std::string_view StyleName(std::optional<BackupStyle> style) {
    if (!style) return "";
    return *style == BackupStyle::Sync ? "sync" : "copy";
}

std::string FormatRunRecord(const RunRecord& r) {
    std::string line;
    for (const std::string& field :
         {r.started, r.ended, std::string(HowName(r.how)), std::string(StyleName(r.style)),
          EscapeField(r.target), std::string(OutcomeName(r.outcome)), EscapeField(r.caption),
          EscapeField(r.text), std::to_string(r.files), std::to_string(r.bytes),
          std::to_string(r.seconds)}) {
        // Tests the line, not the field's position, so started must not be empty: an empty first
        // field would get no tab after it.
        if (!line.empty()) line += kSeparator;
        line += field;
    }
    return line + '\n';
}

std::optional<RunRecord> ParseRunRecord(std::string_view line) {
    if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
    const std::vector<std::string_view> f = SplitFields(line);
    if (f.size() != kFieldCount || f[0].empty()) return std::nullopt;
    const auto how = ParseHow(f[2]);
    // Empty for a run that found neither style checked.
    const auto style = ParseStyle(f[3]);
    // An empty style is valid, an unknown word is not; ParseStyle returns nothing for both.
    if (!style && !f[3].empty()) return std::nullopt;
    const auto outcome = ParseOutcome(f[5]);
    const auto files = ParseCount(f[8]);
    const auto bytes = ParseCount(f[9]);
    const auto seconds = ParseCount(f[10]);
    if (!how || !outcome || !files || !bytes || !seconds) return std::nullopt;

    RunRecord r;
    r.started = f[0];
    r.ended = f[1];
    r.how = *how;
    r.style = style;
    r.target = UnescapeField(f[4]);
    r.outcome = *outcome;
    r.caption = UnescapeField(f[6]);
    r.text = UnescapeField(f[7]);
    r.files = *files;
    r.bytes = *bytes;
    r.seconds = *seconds;
    return r;
}

}  // namespace pv
