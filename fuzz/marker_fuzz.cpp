// Feeds bytes to the marker file modes that read it: load and verify.
#include <cstddef>
#include <cstdint>

#include "core/job/MarkerFile.h"
#include "fuzz/FuzzFile.h"

namespace {

// Reports one fixed drive rooted at /media/e/, the root that the path given to the verify call
// below lies under.
class OneDrive : public pv::IDriveSource {
  public:
    pv::DriveList Drives() override {
        return {{4, "/media/e/", pv::DriveType::Fixed, "", "vfat", ""}};
    }
    std::optional<uint32_t> VolumeSerial(int) override { return 0x0042009A; }
};

class KeptStyle : public pv::IStyleSelector {
  public:
    std::optional<pv::BackupStyle> CheckedStyle() override { return style; }
    void SelectStyle(pv::BackupStyle s) override { style = s; }
    pv::BackupStyle style = pv::BackupStyle::Copy;
};

}  // namespace

// The folder is static, so one serves the whole process, while the drives, style and marker are
// made anew for each input. The input must be written before the first AccessMarker call, and
// Write truncates, so a shorter input keeps no tail of a longer one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzFolder folder;
    OneDrive drives;
    KeptStyle style;
    pv::MarkerFile marker(folder.Path(), drives, style);
    folder.Write(marker.FilePath(), data, size);
    marker.AccessMarker("", pv::MARKER_LOAD);
    marker.AccessMarker("/media/e/FilesBackup", pv::MARKER_VERIFY);
    return 0;
}
