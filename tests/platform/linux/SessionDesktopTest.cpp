#include "platform/linux/SessionDesktop.h"

#include <gtest/gtest.h>

namespace pv::test {
namespace {

TEST(SessionDesktopTest, FolderUriEscapesWhatAUriCannotHold) {
    EXPECT_EQ(linux_platform::FileUri("/media/u/E/FilesBackup"), "file:///media/u/E/FilesBackup");
    EXPECT_EQ(linux_platform::FileUri("/media/u/My Disk/50% #1"),
              "file:///media/u/My%20Disk/50%25%20%231");
    // Bytes of a name that is UTF-8, each on its own.
    EXPECT_EQ(linux_platform::FileUri("/Fotos/Über"), "file:///Fotos/%C3%9Cber");
}

}  // namespace
}  // namespace pv::test
