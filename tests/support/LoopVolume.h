#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace pv::test {

// A filesystem image made with mkfs and mounted from a loop device for the
// life of the object (needs root). Mounted() is false when any step failed;
// whatever was set up is taken down again either way.
class LoopVolume {
  public:
    // mkfsCommand is run with the image path appended ("mkfs.ext4 -q -I 128").
    // The volume is mounted as ext4 by the kernel, or, given a mount command,
    // by that program with the device and the folder appended, as a FUSE
    // driver mounts it ("mount.exfat-fuse -o uid=1000", "ntfs-3g").
    LoopVolume(const std::string& image, const std::string& mountPoint,
               const std::string& mkfsCommand, int sizeMiB = 16,
               const std::string& mountCommand = "")
        : m_image(image), m_mountPoint(mountPoint), m_mountCommand(mountCommand) {
        if (geteuid() != 0) return;
        if (!Run("truncate -s " + std::to_string(sizeMiB) + "M '" + image + "'")) return;
        if (!Run(mkfsCommand + " '" + image + "' >/dev/null 2>&1")) return;
        if (!Run("losetup --find --show '" + image + "' > '" + image + ".dev' 2>/dev/null")) return;
        m_device = FirstLine(image + ".dev");
        if (m_device.empty()) return;
        Mount();
    }
    ~LoopVolume() {
        Unmount();
        if (!m_device.empty()) Run("losetup -d '" + m_device + "' 2>/dev/null");
        unlink((m_image + ".dev").c_str());
        unlink(m_image.c_str());
    }
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    bool Mounted() const { return m_mounted; }
    // The loop device, "/dev/loop7".
    const std::string& Device() const { return m_device; }

    // Unmounts and mounts again, so that what the disk holds is read from
    // it afresh (a FUSE driver may show what it was told until then).
    bool Remount() {
        Unmount();
        return Mount();
    }

  private:
    bool Mount() {
        if (m_mountCommand.empty())
            m_mounted = mount(m_device.c_str(), m_mountPoint.c_str(), "ext4", 0, nullptr) == 0;
        else
            m_mounted = Run(m_mountCommand + " '" + m_device + "' '" + m_mountPoint +
                            "' >/dev/null 2>&1");
        return m_mounted;
    }
    void Unmount() {
        // A FUSE driver writes what it holds back to the disk when it is
        // unmounted; only a busy mount is detached.
        if (m_mounted && umount(m_mountPoint.c_str()) != 0)
            umount2(m_mountPoint.c_str(), MNT_DETACH);
        m_mounted = false;
    }
    static bool Run(const std::string& command) { return std::system(command.c_str()) == 0; }
    static std::string FirstLine(const std::string& path) {
        std::string line;
        if (FILE* f = std::fopen(path.c_str(), "r")) {
            char buffer[256];
            if (std::fgets(buffer, sizeof buffer, f)) line = buffer;
            std::fclose(f);
        }
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        return line;
    }

    std::string m_image;
    std::string m_mountPoint;
    std::string m_mountCommand;
    std::string m_device;
    bool m_mounted = false;
};

}  // namespace pv::test
