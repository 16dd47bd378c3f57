#include "core/job/LastBackupText.h"

#include <charconv>
#include <string_view>

namespace pv {
namespace {

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

int Number(std::string_view text) {
    int value = -1;
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && at == text.data() + text.size() ? value : -1;
}

// "today 18:02" on the day of now, "17 Dec 21:40" in its year, else
// "17 Dec 2025 21:40"; a time that is not as the records write it is shown
// as it stands.
std::string When(const std::string& started, const WallTime& now) {
    const std::string_view s(started);
    if (s.size() < 16 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':') return started;
    const int month = Number(s.substr(5, 2));
    const int day = Number(s.substr(8, 2));
    if (month < 1 || month > 12 || day < 1) return started;
    const std::string clock(s.substr(11, 5));
    const std::string today = FormatLocalTime(now);
    if (s.substr(0, 10) == std::string_view(today).substr(0, 10)) return "today " + clock;
    std::string date = std::to_string(day) + " " + kMonths[month - 1];
    if (s.substr(0, 4) != std::string_view(today).substr(0, 4))
        date += " " + std::string(s.substr(0, 4));
    return date + " " + clock;
}

}  // namespace

std::string Counted(uint64_t count, const char* one, const char* many) {
    return GroupedCount(count) + " " + (count == 1 ? one : many);
}

std::string GroupedCount(uint64_t count) {
    std::string digits = std::to_string(count);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), " ");
    return digits;
}

std::string LastBackupText(const std::optional<RunRecord>& last, const WallTime& now) {
    if (!last) return "No backup yet";
    std::string text =
        "Last backup: " + When(last->started, now) + ", " + std::string(OutcomeName(last->outcome));
    if (last->outcome == RunOutcome::Complete)
        text += ", " + Counted(last->files, "file", "files");
    else if (!last->caption.empty())
        text += ": " + last->caption;
    return text;
}

std::string SavedJobText(std::size_t items, const std::string& target, BackupStyle style) {
    return "Saved: " + Counted(items, "folder", "folders") + " to " + target + " (" +
           (style == BackupStyle::Sync ? "Synchronize" : "Copy") + ")";
}

}  // namespace pv
