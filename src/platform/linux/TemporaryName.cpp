#include "platform/linux/TemporaryName.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>

namespace pv::linux_platform::copy {
namespace {

constexpr std::string_view kPrefix = ".pressvault.";
constexpr std::string_view kSuffix = ".tmp";
constexpr std::size_t kTagDigits = 8;
constexpr std::size_t kDigits = 16;

// Chosen at random once per process, so that a listing can tell this
// process's temporaries (being written right now) from leftovers.
const std::string& ProcessTag() {
    static const std::string tag = [] {
        std::random_device device;
        char digits[kTagDigits + 1];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(device()));
        return std::string(digits);
    }();
    return tag;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string MakeTemporaryName() {
    static std::atomic<uint32_t> counter{0};
    char digits[kDigits - kTagDigits + 1];
    std::snprintf(digits, sizeof digits, "%08x",
                  static_cast<unsigned>(counter.fetch_add(1, std::memory_order_relaxed)));
    std::string name(kPrefix);
    name += ProcessTag();
    name += digits;
    name += kSuffix;
    return name;
}

bool IsTemporaryName(std::string_view name) {
    if (name.size() != kPrefix.size() + kDigits + kSuffix.size()) return false;
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    for (char c : name.substr(kPrefix.size(), kDigits))
        if (!IsLowerHex(c)) return false;
    return true;
}

bool IsForeignTemporaryName(std::string_view name) {
    return IsTemporaryName(name) && name.substr(kPrefix.size(), kTagDigits) != ProcessTag();
}

}  // namespace pv::linux_platform::copy
