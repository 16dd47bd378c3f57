#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/job/BackupStyle.h"
#include "platform/IDriveSource.h"

namespace pv {

enum MarkerMode : int { MARKER_WRITE = 3, MARKER_LOAD = 4, MARKER_VERIFY = 5 };

// What a marker file records.
struct MarkerContents {
    BackupStyle style = BackupStyle::Copy;
    uint32_t serial = 0;
};

// "SerailNo.txt" in the install folder: the style and the destination volume
// serial of the last successful run.
class MarkerFile {
  public:
    MarkerFile(std::string installFolder, IDriveSource& drives, IStyleSelector& style);

    // 1 or 0 as each mode defines; any other mode returns 1 and does nothing.
    int AccessMarker(const std::string& path, int mode);

    std::string FilePath() const;

    // Why the marker file there is not used: another user may have put it
    // there or changed it (TrustProblem). It then reads as missing.
    [[nodiscard]] std::optional<std::string> TrustProblem() const;

    // The style and serial as the file has them, without touching the
    // buttons; nothing when it is missing or not a marker file.
    [[nodiscard]] std::optional<MarkerContents> Read() const;

  private:
    int Write(const std::string& path);
    int Load();
    int Verify(const std::string& path);
    // The volume serial of the drive that holds path.
    std::optional<uint32_t> SerialOf(const std::string& path);

    std::string m_installFolder;
    IDriveSource& m_drives;
    IStyleSelector& m_style;
};

}  // namespace pv
