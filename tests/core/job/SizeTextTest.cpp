/*
 * Compares HumanSize with a table of byte counts, chosen mostly where rounding changes the number
 * of figures or the unit.
 */
#include <gtest/gtest.h>

#include "core/job/SizeText.h"

namespace pv {
namespace {

TEST(SizeText, GivesSizesInDecimalUnitsAsDesktopsDo) {
    // 99949 is 99.949 kB and rounds to 99.9; 99950 would round to 100.0, so the decimal is
    // dropped.
    const std::vector<std::pair<uint64_t, std::string>> cases = {
        {0, "0 bytes"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1.0 kB"},
        {1560, "1.6 kB"},
        {99949, "99.9 kB"},
        {99950, "100 kB"},
        {412'000'000, "412 MB"},
        {999'499, "999 kB"},
        {999'500, "1.0 MB"},
        {35'212'345, "35.2 MB"},
        {1'800'000'000, "1.8 GB"},
        {UINT64_MAX, "18.4 EB"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(HumanSize(bytes), text) << bytes;
}

}  // namespace
}  // namespace pv
