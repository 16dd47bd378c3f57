/*
 * Declares the session bus side of the desktop: one object holds one connection, and the signal
 * callback reaches the object through a plain pointer. That is why it can be neither copied nor
 * moved.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/IDesktop.h"
#include "platform/linux/SdBus.h"

namespace pv::linux_platform {

// The desktop through the session bus (DBUS_SESSION_BUS_ADDRESS): notices
// through org.freedesktop.Notifications, folders through
// org.freedesktop.FileManager1.
class SessionDesktop final : public IDesktop {
  public:
    SessionDesktop();
    ~SessionDesktop() override;
    SessionDesktop(const SessionDesktop&) = delete;
    SessionDesktop& operator=(const SessionDesktop&) = delete;

    uint32_t Notify(const std::string& summary, const std::string& body,
                    const std::vector<Action>& actions) override;
    // May include buttons of other programs' notices; compare the ids with those Notify returned.
    // Handing the list out empties it.
    std::vector<std::pair<uint32_t, std::string>> TakeChosenActions() override;
    std::optional<std::string> ShowFolder(const std::string& path) override;

  private:
    static int OnActionInvoked(sd_bus_message* message, void* self, sd_bus_error* error);

    BusConnection m_bus;
    // A plain pointer, released by hand in the destructor; it stays null when no bus was opened.
    sd_bus_slot* m_actions = nullptr;
    uint32_t m_lastId = 0;
    std::vector<std::pair<uint32_t, std::string>> m_chosen;
};

// "file:///media/u/My%20Disk", as the file manager takes a folder.
[[nodiscard]] std::string FileUri(const std::string& path);

}  // namespace pv::linux_platform
