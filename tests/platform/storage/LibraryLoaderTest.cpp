/*
 * Checks which shared libraries LibraryLoader agrees to load and which folder the program takes
 * its libraries from. The loader tests share a temporary tree with one library in an allowed
 * folder and another in a folder beside it, so the result of a load tells which folders were
 * searched. Some tests change the working directory to give a relative lookup a real file to find.
 * The folder tests pass fixed paths to ProgramLibraryFolderFor, and one compares the running
 * test's own folder with the build tree.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/VendorApi.h"
#include "platform/linux/LibraryLoader.h"
#include "platform/linux/LinuxParts.h"
#include "support/TempFolder.h"

namespace pv::linux_platform {
namespace {

namespace fs = std::filesystem;

const std::string kSimLibs = std::string(PRESSVAULT_BIN_DIR) + "/../lib/pressvault/sim";

class LibraryLoaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(m_dir + "/allowed");
        fs::create_directories(m_dir + "/elsewhere");
        fs::copy_file(kSimLibs + "/" + vendor::kPLx507, m_dir + "/allowed/" + vendor::kPLx507);
        fs::copy_file(kSimLibs + "/" + vendor::kSp216, m_dir + "/elsewhere/" + vendor::kSp216);
        m_oldCwd = fs::current_path();
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow.
    void TearDown() override { fs::current_path(m_oldCwd); }

    test::TempFolder m_folder;
    std::string m_dir = m_folder.Path();
    fs::path m_oldCwd;
};

TEST_F(LibraryLoaderTest, LoadsFromItsFolderOnceAndFindsEntryPoints) {
    LibraryLoader loader({m_dir + "/allowed"});
    EXPECT_EQ(loader.Find(vendor::kPLx507), nullptr);
    void* lib = loader.Load(vendor::kPLx507);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(loader.Load(vendor::kPLx507), lib);
    EXPECT_EQ(loader.Find(vendor::kPLx507), lib);
    EXPECT_NE(loader.Symbol(lib, "X507GetGPIO"), nullptr);
    EXPECT_EQ(loader.Symbol(lib, "JMButtonControl"), nullptr);
    EXPECT_EQ(loader.Symbol(nullptr, "X507GetGPIO"), nullptr);
    // One Unload is enough although Load succeeded twice: the second Load returned the handle
    // already held and added no count.
    loader.Unload(lib);
    EXPECT_EQ(loader.Find(vendor::kPLx507), nullptr);
}

TEST_F(LibraryLoaderTest, NeverLooksInTheCurrentDirectory) {
    fs::current_path(m_dir + "/elsewhere");
    LibraryLoader loader({m_dir + "/allowed"});
    EXPECT_EQ(loader.Load(vendor::kSp216), nullptr);
    EXPECT_EQ(LibraryLoader({}).Load(vendor::kSp216), nullptr);
}

class LibraryLoaderRefusal : public LibraryLoaderTest,
                             public ::testing::WithParamInterface<const char*> {};

TEST_P(LibraryLoaderRefusal, RefusesNamesWithAFolderPart) {
    LibraryLoader loader({m_dir + "/allowed"});
    std::string name = GetParam();
    const auto at = name.find('@');
    // The temporary folder is not known when the parameters are written, so '@' stands for it:
    // "@/elsewhere/libsp216.so" becomes an absolute path into the folder beside the allowed one.
    if (at != std::string::npos) name.replace(at, 1, m_dir);
    EXPECT_EQ(loader.Load(name), nullptr) << name;
}

INSTANTIATE_TEST_SUITE_P(Storage, LibraryLoaderRefusal,
                         ::testing::Values("", ".", "..", "../elsewhere/libsp216.so",
                                           "@/elsewhere/libsp216.so", "./libPLx507.so",
                                           "sub/libPLx507.so"));

TEST_F(LibraryLoaderTest, DropsRelativeFolders) {
    fs::current_path(m_dir);
    // From m_dir, "allowed" and "elsewhere/" would reach real folders, yet just the absolute entry
    // is kept, with its trailing slash cut.
    LibraryLoader loader({"allowed", "", "elsewhere/", m_dir + "/allowed/"});
    EXPECT_EQ(loader.Folders(), std::vector<std::string>{m_dir + "/allowed"});
    EXPECT_EQ(loader.Load(vendor::kSp216), nullptr);
}

TEST_F(LibraryLoaderTest, TakesTheFirstFolderThatHoldsTheLibrary) {
    fs::copy_file(kSimLibs + "/" + vendor::kPLx507, m_dir + "/elsewhere/" + vendor::kPLx507);
    LibraryLoader loader({m_dir + "/missing", m_dir + "/elsewhere", m_dir + "/allowed"});
    // The missing first folder does not end the search: this library is found in the second.
    EXPECT_NE(loader.Load(vendor::kSp216), nullptr);
    EXPECT_NE(loader.Load(vendor::kPLx507), nullptr);
}

TEST_F(LibraryLoaderTest, AFolderNamedLikeTheLibraryIsNoLibrary) {
    fs::create_directories(m_dir + "/allowed/libJMESata.so");
    LibraryLoader loader({m_dir + "/allowed"});
    EXPECT_EQ(loader.Load(vendor::kJMESata), nullptr);
}

struct FolderCase {
    const char* executableFolder;
    const char* expected;
};

class ProgramLibraryFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(ProgramLibraryFolderTest, FollowsWhereTheProgramRuns) {
    EXPECT_EQ(ProgramLibraryFolderFor(GetParam().executableFolder, "/src/build/lib/pressvault",
                                      "/usr/lib/x86_64-linux-gnu/pressvault"),
              GetParam().expected);
}

// A program in the build tree gets the build folder and one in /usr/bin the installed folder.
// /opt/pv/bin matches neither and gets the lib/pressvault beside it, and an empty executable
// folder falls back to the installed one.
INSTANTIATE_TEST_SUITE_P(
    Storage, ProgramLibraryFolderTest,
    ::testing::Values(FolderCase{"/src/build/bin", "/src/build/lib/pressvault"},
                      FolderCase{"/usr/bin", "/usr/lib/x86_64-linux-gnu/pressvault"},
                      FolderCase{"/opt/pv/bin", "/opt/pv/lib/pressvault"},
                      FolderCase{"", "/usr/lib/x86_64-linux-gnu/pressvault"}));

TEST(ProgramLibraryFolder, IsTheBuildTreesForTheTests) {
    // The expected path still contains "..", so both sides are canonicalised before they are
    // compared as paths.
    EXPECT_EQ(fs::weakly_canonical(ProgramLibraryFolder()),
              fs::weakly_canonical(std::string(PRESSVAULT_BIN_DIR) + "/../lib/pressvault"));
}

}  // namespace
}  // namespace pv::linux_platform
