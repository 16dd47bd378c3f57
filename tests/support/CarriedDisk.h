#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "support/LoopVolume.h"
#include "support/TempFolder.h"

namespace pv::test {

// The kinds of disk people carry, made on a loop volume and mounted through
// the FUSE drivers that mount them on this system (the kernel here has none
// of their own).
struct CarriedDiskKind {
    const char* name;
    const char* mkfs;
    const char* mount;
};

inline const CarriedDiskKind kExfat{"exFAT", "mkfs.exfat", "mount.exfat-fuse"};
inline const CarriedDiskKind kNtfs{"NTFS", "mkntfs -F -Q", "ntfs-3g"};
inline const CarriedDiskKind kNtfsWindowsNames{"NTFSWindowsNames", "mkntfs -F -Q",
                                               "ntfs-3g -o windows_names"};
inline const CarriedDiskKind kFat32{"FAT32", "mkfs.vfat -F 32", "fusefat -o rw+"};

inline void PrintTo(const CarriedDiskKind& kind, std::ostream* os) { *os << kind.name; }

// A disk of that kind mounted on a fresh folder below folder, for the life
// of the object; Skipped() says why it could not be had (not root, a tool
// missing).
class CarriedDisk {
  public:
    CarriedDisk(const TempFolder& folder, const CarriedDiskKind& kind, int sizeMiB = 64)
        : CarriedDisk(folder / (std::string("disk-") + kind.name), kind, sizeMiB) {}

    // Mounted on the folder root (made when missing).
    CarriedDisk(const std::string& root, const CarriedDiskKind& kind, int sizeMiB = 64)
        : m_root(root) {
        if (geteuid() != 0) {
            m_skipped = "making and mounting a disk needs root";
            return;
        }
        const std::string tool = std::string(kind.mount).substr(0, std::string(kind.mount).find(' '));
        if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
            m_skipped = tool + " is not installed";
            return;
        }
        MakeFolder(m_root);
        m_volume = std::make_unique<LoopVolume>(m_root + ".img", m_root, kind.mkfs, sizeMiB,
                                                kind.mount);
        if (!m_volume->Mounted()) m_skipped = std::string("cannot mount ") + kind.name;
    }

    const std::string& Skipped() const { return m_skipped; }
    const std::string& Root() const { return m_root; }
    std::string operator/(const std::string& relative) const { return m_root + "/" + relative; }
    bool Remount() { return m_volume && m_volume->Remount(); }

  private:
    std::string m_root;
    std::string m_skipped;
    std::unique_ptr<LoopVolume> m_volume;
};

}  // namespace pv::test
