#include "platform/linux/UdisksBlocks.h"

#include <cstdlib>

#include "platform/linux/SdBus.h"

namespace pv::linux_platform {
namespace {

constexpr const char* kService = "org.freedesktop.UDisks2";
constexpr const char* kManager = "/org/freedesktop/UDisks2/Manager";
constexpr const char* kManagerInterface = "org.freedesktop.UDisks2.Manager";
constexpr const char* kBlockInterface = "org.freedesktop.UDisks2.Block";
// The answer is wanted while a run or the folder tree waits for it.
constexpr uint64_t kCallTimeoutMicroseconds = 2'000'000;

// The object udisks2 keeps for the device file, or "".
std::string ResolveDevice(sd_bus* bus, const std::string& device) {
    BusError error;
    sd_bus_message* raw = nullptr;
    if (sd_bus_call_method(bus, kService, kManager, kManagerInterface, "ResolveDevice", error.Get(),
                           &raw, "a{sv}a{sv}", 1, "path", "s", device.c_str(), 0) < 0)
        return {};
    const BusMessage reply(raw);
    const char* object = nullptr;
    if (sd_bus_message_enter_container(reply.get(), 'a', "o") < 0 ||
        sd_bus_message_read(reply.get(), "o", &object) <= 0 || !object)
        return {};
    return object;
}

}  // namespace

std::string UdisksBlocks::Property(const std::string& device, const char* name) const {
    sd_bus* raw = nullptr;
    // The system bus as the environment names it (DBUS_SYSTEM_BUS_ADDRESS), else the usual one.
    if (sd_bus_open_system(&raw) < 0) return {};
    const BusConnection bus(raw);
    sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutMicroseconds);
    const std::string object = ResolveDevice(bus.get(), device);
    if (object.empty()) return {};
    BusError error;
    char* value = nullptr;
    if (sd_bus_get_property_string(bus.get(), kService, object.c_str(), kBlockInterface, name,
                                   error.Get(), &value) < 0)
        return {};
    const std::string out = value ? value : "";
    std::free(value);
    return out;
}

}  // namespace pv::linux_platform
