#include <gtest/gtest.h>

#include "platform/linux/DriveSlots.h"

namespace pv::linux_platform {
namespace {

using Keys = std::vector<std::string>;
using Indexes = std::vector<int>;

TEST(DriveSlots, KeepIndexesWhileMounted) {
    DriveSlots slots;
    EXPECT_EQ(slots.Assign({"a", "b", "c"}), (Indexes{3, 4, 5}));
    // b unmounted: a and c keep theirs, a new drive takes the freed 4.
    EXPECT_EQ(slots.Assign({"a", "c", "d"}), (Indexes{3, 5, 4}));
    // Order of the mount table does not move an index.
    EXPECT_EQ(slots.Assign({"d", "c", "a", "e"}), (Indexes{4, 5, 3, 6}));
    EXPECT_EQ(slots.Assign({}), Indexes{});
    EXPECT_EQ(slots.Assign({"e"}), Indexes{3});
}

TEST(DriveSlots, TwentyThreeDrivesAtMostAndIndex26StaysFree) {
    DriveSlots slots;
    Keys keys;
    for (int i = 0; i < 25; ++i) keys.push_back("k" + std::to_string(i));
    const Indexes got = slots.Assign(keys);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(got[i], 3 + i);
    EXPECT_EQ(got[23], -1);
    EXPECT_EQ(got[24], -1);
    // Once one goes, the first drive left over gets its index.
    keys.erase(keys.begin() + 5);
    EXPECT_EQ(slots.Assign(keys)[22], 8);
}

}  // namespace
}  // namespace pv::linux_platform
