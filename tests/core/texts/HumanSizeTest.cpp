/*
 * Checks that HumanSize picks a decimal unit and rounds to at most three figures, from zero up to
 * the largest 64-bit count.
 */
#include "core/texts/HumanSize.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

namespace pv {
namespace {

TEST(HumanSizeTest, ThreeFiguresInPowersOfAThousand) {
    // 12'449'999 must give 12.4: rounding it first to 12.45 and then again would give 12.5.
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {4096, "4.1 kB"},
        {99'940, "99.9 kB"},
        {99'960, "100 kB"},        // three figures, not "100.0"
        {999'499, "999 kB"},
        {999'500, "1.0 MB"},       // never "1000 kB"
        {12'400'000, "12.4 MB"},
        {12'449'999, "12.4 MB"},
        {12'450'000, "12.5 MB"},   // half up
        {318'000'000'000, "318 GB"},
        {2'000'000'000'000, "2.0 TB"},
        {UINT64_MAX, "18.4 EB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(HumanSize(bytes), text) << bytes;
}

}  // namespace
}  // namespace pv
