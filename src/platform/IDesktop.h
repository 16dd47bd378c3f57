#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pv {

// The user's desktop session as a program without a window of its own reaches
// it: its notifications and its file manager. Without a desktop (no session
// bus, no notification service) nothing is shown and nothing said. Not for
// use from two threads at once.
class IDesktop {
  public:
    using Action = std::pair<std::string, std::string>;  // key, label

    virtual ~IDesktop() = default;

    // Shows a notice in place of the one this desktop showed before, with the
    // actions the user may choose; the notice's id, or 0 when it was not shown.
    virtual uint32_t Notify(const std::string& summary, const std::string& body,
                            const std::vector<Action>& actions) = 0;

    // The actions chosen since the last call, as the notice's id and the
    // action's key; never waits.
    [[nodiscard]] virtual std::vector<std::pair<uint32_t, std::string>> TakeChosenActions() = 0;

    // A folder's contents in the desktop's file manager; the reason when it
    // cannot be shown.
    [[nodiscard]] virtual std::optional<std::string> ShowFolder(const std::string& path) = 0;
};

}  // namespace pv
