#pragma once

#include <systemd/sd-bus.h>

#include <cstring>
#include <memory>
#include <string>

// Owners of sd-bus's objects, freed however a call ends.
namespace pv::linux_platform {

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageUnref {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusConnection = std::unique_ptr<sd_bus, BusCloser>;
using BusMessage = std::unique_ptr<sd_bus_message, MessageUnref>;

// The error of one call.
class BusError {
  public:
    BusError() = default;
    ~BusError() { sd_bus_error_free(&m_error); }
    BusError(const BusError&) = delete;
    BusError& operator=(const BusError&) = delete;

    sd_bus_error* Get() { return &m_error; }
    [[nodiscard]] bool Is(const char* name) const { return sd_bus_error_has_name(&m_error, name); }
    // The service's own words, else the call's error number in words.
    [[nodiscard]] std::string Text(int result) const {
        return m_error.message ? m_error.message : std::strerror(-result);
    }

  private:
    sd_bus_error m_error = SD_BUS_ERROR_NULL;
};

}  // namespace pv::linux_platform
