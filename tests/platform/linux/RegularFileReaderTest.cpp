/*
 * Checks what ReadRegularFile returns for different things found at one path: the text of a
 * regular file up to a size limit, and no value for the rest. Each case supplies a function that
 * sets up the path in a scratch folder of its own, and the one test body reads it and compares.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "platform/linux/RegularFileReader.h"
#include "support/TempFolder.h"

namespace pv::linux_platform {
namespace {

// Kept small so that the cases can sit right at the edge: 16 bytes are read, 17 are refused.
constexpr std::size_t kLimit = 16;

struct ReadCase {
    const char* name;
    // Puts something at the path; the folder is the scratch folder.
    std::function<void(const std::string& path, const std::string& folder)> make;
    // No value means refused or missing, which differs from the empty string an empty file gives.
    std::optional<std::string> expected;
};

class RegularFileReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RegularFileReaderTest, ReadsOnlyRegularFiles) {
    test::TempFolder folder;
    const std::string path = folder / "Setup.txt";
    // Nothing exists at the path until this runs; the "missing" case leaves it so.
    GetParam().make(path, folder.Path());
    EXPECT_EQ(RegularFileReader().ReadRegularFile(path, kLimit), GetParam().expected);
}

void Write(const std::string& path, const std::string& text) { test::WriteFile(path, text); }

INSTANTIATE_TEST_SUITE_P(
    Platform, RegularFileReaderTest,
    ::testing::Values(
        ReadCase{"file", [](auto& p, auto&) { Write(p, "[MAIN]\nA=1\n"); }, "[MAIN]\nA=1\n"},
        ReadCase{"emptyFile", [](auto& p, auto&) { Write(p, ""); }, ""},
        ReadCase{"fileAtTheLimit", [](auto& p, auto&) { Write(p, std::string(kLimit, 'x')); },
                 std::string(kLimit, 'x')},
        ReadCase{"fileOverTheLimit", [](auto& p, auto&) { Write(p, std::string(kLimit + 1, 'x')); },
                 std::nullopt},
        ReadCase{"missing", [](auto&, auto&) {}, std::nullopt},
        ReadCase{"folder", [](auto& p, auto&) { test::MakeFolder(p); }, std::nullopt},
        // Opened without blocking: no writer ever comes, and the read returns.
        ReadCase{"pipe", [](auto& p, auto&) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
                 std::nullopt},
        ReadCase{"deviceBehindALink",
                 [](auto& p, auto&) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); },
                 std::nullopt},
        ReadCase{"linkToAFile",
                 [](auto& p, auto& folder) {
                     // The link's target is relative and so resolved from the link's own folder.
                     // Links are followed, and what they lead to decides: a file is read, a device
                     // is not.
                     Write(folder + "/real.txt", "linked");
                     ASSERT_EQ(::symlink("real.txt", p.c_str()), 0);
                 },
                 "linked"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pv::linux_platform
