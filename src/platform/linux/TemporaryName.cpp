/*
 * Builds and recognises the names of temporaries, which share one shape: the prefix, 16 lower-case
 * hexadecimal digits and the suffix. The digits come either from a per-process tag and a counter
 * or from an inode number. IsTemporaryName checks the shape alone and so accepts both kinds, while
 * NamesInode rebuilds the name from the inode and compares.
 */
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

// Chosen at random once per process, so that two processes writing into one
// folder rarely try the same name.
const std::string& ProcessTag() {
    static const std::string tag = [] {
        std::random_device device;
        char digits[kTagDigits + 1];
        std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(device()));
        return std::string(digits);
    }();
    return tag;
}

// XOR with a constant can be undone, so two different inodes never get the same digits.
constexpr uint64_t kInodeMix = 0x9e3779b97f4a7c15;

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string MakeTemporaryName() {
    // Relaxed order is enough, as callers need distinct values and nothing else is published with
    // them. After 2^32 names the counter wraps to 0.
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

std::string TemporaryNameFor(uint64_t inode) {
    char digits[kDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx",
                  static_cast<unsigned long long>(inode ^ kInodeMix));
    std::string name(kPrefix);
    name += digits;
    name += kSuffix;
    return name;
}

bool NamesInode(std::string_view name, uint64_t inode) {
    return IsTemporaryName(name) && name == TemporaryNameFor(inode);
}

bool IsTemporaryName(std::string_view name) {
    // Checked first, so that the substr below covers exactly the digits: 12 + 16 + 4 = 32
    // characters.
    if (name.size() != kPrefix.size() + kDigits + kSuffix.size()) return false;
    if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
    for (char c : name.substr(kPrefix.size(), kDigits))
        if (!IsLowerHex(c)) return false;
    return true;
}

}  // namespace pv::linux_platform::copy
