/*
 * Ejects the disk that holds a path by asking udisks2 over the system bus. Eject matches the path
 * to a block device, fetches all of udisks2's objects in one call, and finds in them the block,
 * its drive and the mounted filesystems. These are unmounted first, and the drive is powered off
 * only if none refused. UdisksEject carries the connection, the objects and the caller's result
 * through the steps, so Connect and then ReadObjects must succeed before the others are called.
 * The free Read functions walk the nested reply and hand a negative sd-bus error up unchanged.
 */
#include "platform/linux/UdisksEjector.h"

#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Paths.h"
#include "platform/linux/DiskHolders.h"
#include "platform/linux/SdBus.h"

namespace pv::linux_platform {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kRoot = "/org/freedesktop/UDisks2";
constexpr const char* kObjectManager = "org.freedesktop.DBus.ObjectManager";
constexpr const char* kBlock = "org.freedesktop.UDisks2.Block";
constexpr const char* kFilesystem = "org.freedesktop.UDisks2.Filesystem";
constexpr const char* kDrive = "org.freedesktop.UDisks2.Drive";
constexpr const char* kBusyError = "org.freedesktop.UDisks2.Error.DeviceBusy";
// Unmounting writes out what the disk still holds in memory, which takes as
// long as a slow disk needs.
constexpr uint64_t kCallTimeoutUs = 300ull * 1000 * 1000;

// What an eject needs to know of one of udisks2's objects.
struct UdisksObject {
    std::vector<std::string> deviceNames;  // Block: Device, PreferredDevice, Symlinks
    std::string drive = "/";               // Block.Drive; "/" for none
    // Set by the interface's presence, so it is true for an unmounted filesystem too; mountPoints
    // tells whether it is mounted.
    bool filesystem = false;
    std::vector<std::string> mountPoints;  // Filesystem.MountPoints
    bool canPowerOff = false;              // Drive.CanPowerOff
    std::string vendor;                    // Drive.Vendor
    std::string model;                     // Drive.Model
};

using Objects = std::map<std::string, UdisksObject>;

// udisks2 sends paths as byte arrays ending in a NUL.
int ReadByteString(sd_bus_message* m, std::string& out) {
    // Points into the message, so the bytes are copied into out while the message is alive.
    const void* data = nullptr;
    size_t size = 0;
    const int r = sd_bus_message_read_array(m, 'y', &data, &size);
    if (r < 0) return r;
    out.assign(static_cast<const char*>(data), size);
    while (!out.empty() && out.back() == '\0') out.pop_back();
    return r;
}

// Appends to out without clearing it, which lets Symlinks join the names that Device and
// PreferredDevice put in the same list, in whatever order they arrive.
int ReadByteStrings(sd_bus_message* m, std::vector<std::string>& out) {
    int r = sd_bus_message_enter_container(m, 'a', "ay");
    if (r < 0) return r;
    // 0 means that elements remain, a positive value the end of the array, a negative one an
    // error.
    while ((r = sd_bus_message_at_end(m, false)) == 0) {
        std::string one;
        if ((r = ReadByteString(m, one)) < 0) return r;
        if (!one.empty()) out.push_back(std::move(one));
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

// A property's value through read when its variant holds signature; any
// other value is passed over.
template <class Read>
int ReadVariant(sd_bus_message* m, const char* signature, Read read) {
    char type = 0;
    const char* contents = nullptr;
    int r = sd_bus_message_peek_type(m, &type, &contents);
    if (r < 0) return r;
    // The skip consumes the whole variant. Without it the caller could not leave the dictionary
    // entry around it, and one property of an unexpected type would fail the entire reading.
    if (type != 'v' || !contents || std::strcmp(contents, signature) != 0)
        return sd_bus_message_skip(m, "v");
    if ((r = sd_bus_message_enter_container(m, 'v', signature)) < 0) return r;
    // read must consume the whole value, as sd-bus refuses to leave a container that still has
    // unread contents.
    if ((r = read()) < 0) return r;
    return sd_bus_message_exit_container(m);
}

// type is 's' or 'o', both of which sd-bus hands out as a C string owned by the message. out keeps
// its former value when nothing is read.
int ReadString(sd_bus_message* m, char type, std::string& out) {
    const char* value = nullptr;
    const char signature[2] = {type, '\0'};
    const int r = sd_bus_message_read(m, signature, &value);
    if (r >= 0 && value) out = value;
    return r;
}

int ReadProperty(sd_bus_message* m, std::string_view interface, std::string_view name,
                 UdisksObject& object) {
    // Each branch from here to the final skip consumes exactly one variant, which ReadInterfaces
    // relies on to leave the entry. The interface is compared as well as the name, so a like-named
    // property of another interface is not taken.
    if (interface == kBlock && (name == "Device" || name == "PreferredDevice")) {
        return ReadVariant(m, "ay", [&] {
            std::string device;
            const int r = ReadByteString(m, device);
            if (!device.empty()) object.deviceNames.push_back(device);
            return r;
        });
    }
    if (interface == kBlock && name == "Symlinks")
        return ReadVariant(m, "aay", [&] { return ReadByteStrings(m, object.deviceNames); });
    if (interface == kBlock && name == "Drive")
        return ReadVariant(m, "o", [&] { return ReadString(m, 'o', object.drive); });
    if (interface == kFilesystem && name == "MountPoints")
        return ReadVariant(m, "aay", [&] { return ReadByteStrings(m, object.mountPoints); });
    if (interface == kDrive && name == "CanPowerOff") {
        return ReadVariant(m, "b", [&] {
            // sd-bus writes a boolean as an int; a bool here would be too small for it.
            int value = 0;
            const int r = sd_bus_message_read(m, "b", &value);
            object.canPowerOff = value != 0;
            return r;
        });
    }
    if (interface == kDrive && (name == "Vendor" || name == "Model"))
        return ReadVariant(m, "s", [&] {
            return ReadString(m, 's', name == "Vendor" ? object.vendor : object.model);
        });
    return sd_bus_message_skip(m, "v");
}

// a{sa{sv}}: the object's interfaces and their properties.
int ReadInterfaces(sd_bus_message* m, UdisksObject& object) {
    int r = sd_bus_message_enter_container(m, 'a', "{sa{sv}}");
    if (r < 0) return r;
    // Entering gives a positive value for an entry, 0 at the end of the array and a negative
    // error. The loop stops on both of the latter, so r is tested again after it.
    while ((r = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
        std::string interface;
        if ((r = ReadString(m, 's', interface)) < 0) return r;
        if (interface == kFilesystem) object.filesystem = true;
        if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return r;
        while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
            std::string name;
            if ((r = ReadString(m, 's', name)) < 0) return r;
            if ((r = ReadProperty(m, interface, name, object)) < 0) return r;
            if ((r = sd_bus_message_exit_container(m)) < 0) return r;
        }
        // Containers are left in the reverse order of entering: here the array of properties, next
        // the entry of the interface.
        if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

// The answer of ObjectManager.GetManagedObjects, a{oa{sa{sv}}}.
int ReadObjects(sd_bus_message* m, Objects& objects) {
    int r = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
        std::string path;
        if ((r = ReadString(m, 'o', path)) < 0) return r;
        // The entry is created even when the object has none of the interfaces wanted here; it
        // then keeps its defaults and matches no device name.
        if ((r = ReadInterfaces(m, objects[path])) < 0) return r;
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

// One eject: the bus, udisks2's objects, and the calls.
class UdisksEject {
  public:
    // Only a reference is kept, so result must outlive this object.
    explicit UdisksEject(EjectResult& result) : m_result(result) {}

    bool Connect() {
        sd_bus* bus = nullptr;
        const int r = sd_bus_open_system(&bus);
        // sd-bus returns the error as a negative errno value, hence the -r.
        if (r < 0) return Fail(EjectStatus::NotAvailable, std::strerror(-r));
        m_bus.reset(bus);
        // Holds for each later call on this connection, the fetching of the objects as well as
        // Unmount and PowerOff.
        sd_bus_set_method_call_timeout(bus, kCallTimeoutUs);
        // udisks2 may want the user's password, asked by the desktop.
        sd_bus_set_allow_interactive_authorization(bus, 1);
        return true;
    }

    // Takes the objects once. They are not refreshed after an unmount, so the later steps see the
    // mounts as they were at this moment.
    bool ReadObjects() {
        BusError error;
        sd_bus_message* reply = nullptr;
        const int r = sd_bus_call_method(m_bus.get(), kService, kRoot, kObjectManager,
                                         "GetManagedObjects", error.Get(), &reply, "");
        if (r < 0) return Fail(EjectStatus::NotAvailable, error.Text(r));
        // Owns the reply until the strings in it have been copied into m_objects.
        const BusMessage hold(reply);
        // Qualified because the member function of the same name hides the free one.
        if (const int read = linux_platform::ReadObjects(reply, m_objects); read < 0)
            return Fail(EjectStatus::Failed,
                        std::string("udisks2's answer cannot be read: ") + std::strerror(-read));
        return true;
    }

    // The object of the block device whose filesystem holds path.
    std::optional<std::string> BlockOf(const std::string& device) const {
        // The names include the symlinks, so a device given by one of its links is found as well.
        // The first match in the order of object paths wins.
        for (const auto& [path, object] : m_objects)
            for (const std::string& name : object.deviceNames)
                if (name == device) return path;
        return std::nullopt;
    }

    // The drive object of a block; "/" for none.
    std::string DriveOf(const std::string& block) const { return Find(block).drive; }

    // Unmounts every mounted filesystem of the drive (of the block alone
    // when it is on no drive); false when one refuses.
    bool UnmountAll(const std::string& block, const std::string& drive) {
        std::vector<std::string> filesystems;
        std::vector<std::string> mountPoints;
        for (const auto& [path, object] : m_objects) {
            // With two mounted partitions on one drive both are chosen, though the path lies on
            // just one of them, since powering off takes away the whole drive. The drive "/" is
            // shared by all blocks without a drive, so comparing it would pick unrelated ones; the
            // block's own path is compared instead.
            const bool ours = drive != "/" ? object.drive == drive : path == block;
            if (!ours || !object.filesystem || object.mountPoints.empty()) continue;
            filesystems.push_back(path);
            mountPoints.insert(mountPoints.end(), object.mountPoints.begin(),
                               object.mountPoints.end());
        }
        // The first refusal ends the loop, and filesystems unmounted before it stay unmounted.
        for (const std::string& filesystem : filesystems) {
            BusError error;
            // The signature with a count of 0 sends an empty dictionary of options.
            const int r = sd_bus_call_method(m_bus.get(), kService, filesystem.c_str(), kFilesystem,
                                             "Unmount", error.Get(), nullptr, "a{sv}", 0);
            if (r >= 0) continue;
            if (!error.Is(kBusyError)) return Fail(EjectStatus::Failed, error.Text(r));
            // Looked for at the mount points of all the chosen filesystems, not just of the one
            // that refused.
            m_result.holders = FindDiskHolders(mountPoints);
            return Fail(EjectStatus::Busy, error.Text(r));
        }
        return true;
    }

    // Runs after UnmountAll has succeeded, so a failure here is reported as Unmounted rather than
    // Failed: the filesystems are already released. The false from Fail is of no use here and is
    // dropped.
    void PowerOff(const std::string& drive) {
        if (!Find(drive).canPowerOff) {
            Fail(EjectStatus::Unmounted, "udisks2 cannot power this drive off");
            return;
        }
        BusError error;
        const int r = sd_bus_call_method(m_bus.get(), kService, drive.c_str(), kDrive, "PowerOff",
                                         error.Get(), nullptr, "a{sv}", 0);
        if (r < 0) {
            Fail(EjectStatus::Unmounted, error.Text(r));
            return;
        }
        m_result.status = EjectStatus::Ejected;
    }

    // Joins vendor and model with a space when both are there. With one of them empty the other
    // stands alone, and with both empty, or for an unknown drive, the result is "".
    std::string DriveName(const std::string& drive) const {
        const UdisksObject& object = Find(drive);
        std::string name = object.vendor;
        if (!object.model.empty()) name += (name.empty() ? "" : " ") + object.model;
        return name;
    }

    // Returns false so that a step can record its failure and end in one statement. The disk and
    // holders already in the result are left as they are.
    bool Fail(EjectStatus status, std::string detail) {
        m_result.status = status;
        m_result.detail = std::move(detail);
        return false;
    }

  private:
    // An unknown path gives an object with the defaults: on no drive, without a name and unable to
    // power off. Callers thus need no check of their own, as when DriveName is asked about "/".
    const UdisksObject& Find(const std::string& path) const {
        static const UdisksObject kNone;
        const auto found = m_objects.find(path);
        return found == m_objects.end() ? kNone : found->second;
    }

    EjectResult& m_result;
    BusConnection m_bus;
    Objects m_objects;
};

}  // namespace

EjectResult UdisksEjector::Eject(const std::string& path) {
    EjectResult result;
    const auto drive = paths::DriveOf(path, m_drives.Drives());
    if (!drive || drive->blockDevice.empty()) {
        result.status = EjectStatus::NotFound;
        return result;
    }
    // Stands until the drive's vendor or model is known, so that an early failure still names the
    // disk.
    result.disk = drive->blockDevice;
    UdisksEject eject(result);
    // Whichever step fails has already put its status and detail into result, and ReadObjects is
    // not tried without a connection.
    if (!eject.Connect() || !eject.ReadObjects()) return result;
    const auto block = eject.BlockOf(drive->blockDevice);
    if (!block) {
        result.status = EjectStatus::NotFound;
        return result;
    }
    const std::string driveObject = eject.DriveOf(*block);
    if (const std::string name = eject.DriveName(driveObject); !name.empty()) result.disk = name;
    if (!eject.UnmountAll(*block, driveObject)) return result;
    // Without a drive object there is nothing to send PowerOff to, so unmounting the block is as
    // far as the eject goes.
    if (driveObject == "/") {
        result.status = EjectStatus::Unmounted;
        result.detail = "it is on no drive that can be powered off";
        return result;
    }
    // Sets the final status itself, Ejected or Unmounted.
    eject.PowerOff(driveObject);
    return result;
}

}  // namespace pv::linux_platform
