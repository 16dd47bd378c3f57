/*
 * Shows notices and opens folders by calling services on the user's session bus. The constructor
 * opens the connection and subscribes to the signal for clicked notice buttons; without a
 * connection the object still works, but Notify gives 0 and ShowFolder an explanation. Clicks are
 * not delivered on their own: they wait on the bus until TakeChosenActions processes it, which
 * runs the callback that fills the list handed out. The connection, the last notice's id and that
 * list are shared without a lock.
 */
#include "platform/linux/SessionDesktop.h"

#include <cctype>
#include <cstdio>

namespace pv::linux_platform {
namespace {

constexpr const char* kNotifications = "org.freedesktop.Notifications";
constexpr const char* kNotificationsPath = "/org/freedesktop/Notifications";
constexpr const char* kFileManager = "org.freedesktop.FileManager1";
constexpr const char* kFileManagerPath = "/org/freedesktop/FileManager1";
// A service that does not answer soon is taken for none; the watcher waits
// for the answer between two polls of the buttons.
constexpr uint64_t kCallTimeoutUs = 3'000'000;
constexpr int32_t kServerDefaultTimeout = -1;

// The Notify call: app name, the notice it replaces, icon, summary, body,
// actions, hints and the time it stays.
int AppendNotice(sd_bus_message* m, uint32_t replaces, const std::string& summary,
                 const std::string& body, const std::vector<IDesktop::Action>& actions) {
    // The values must go in exactly this order and with these types, as together they form the
    // call's signature, "susssasa{sv}i". The first negative result ends the building, and the
    // caller then drops the message.
    int r = sd_bus_message_append(m, "susss", "Pressvault", replaces, "pressvault", summary.c_str(),
                                  body.c_str());
    if (r < 0 || (r = sd_bus_message_open_container(m, 'a', "s")) < 0) return r;
    // The actions are one flat array of strings, key and label in turn, so two actions make four
    // strings.
    for (const auto& [key, label] : actions)
        if ((r = sd_bus_message_append(m, "ss", key.c_str(), label.c_str())) < 0) return r;
    if ((r = sd_bus_message_close_container(m)) < 0) return r;
    if ((r = sd_bus_message_append(m, "a{sv}", 1, "desktop-entry", "s", "pressvault")) < 0)
        return r;
    return sd_bus_message_append(m, "i", kServerDefaultTimeout);
}

}  // namespace

std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    // Taken as unsigned char because isalnum is undefined for negative values, and so that the
    // escape has exactly two digits: a blank, 0x20, becomes "%20".
    for (const unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

SessionDesktop::SessionDesktop() {
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return;
    m_bus.reset(bus);
    // From whoever serves the notices now; the ids tell ours apart.
    sd_bus_match_signal(bus, &m_actions, nullptr, kNotificationsPath, kNotifications,
                        "ActionInvoked", &SessionDesktop::OnActionInvoked, this);
}

// Runs before the members are destroyed, so the slot is released while the connection still
// exists.
SessionDesktop::~SessionDesktop() { sd_bus_slot_unref(m_actions); }

int SessionDesktop::OnActionInvoked(sd_bus_message* message, void* self, sd_bus_error*) {
    uint32_t id = 0;
    const char* key = nullptr;
    // The key belongs to the message, so the list stores a copy of it as a string.
    if (sd_bus_message_read(message, "us", &id, &key) > 0 && key)
        static_cast<SessionDesktop*>(self)->m_chosen.emplace_back(id, key);
    return 0;
}

uint32_t SessionDesktop::Notify(const std::string& summary, const std::string& body,
                                const std::vector<Action>& actions) {
    if (!m_bus) return 0;
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(m_bus.get(), &raw, kNotifications, kNotificationsPath,
                                       kNotifications, "Notify") < 0)
        return 0;
    const BusMessage call(raw);
    // The first notice passes 0 and so replaces none; later ones pass the id of the one before and
    // take its place instead of piling up.
    if (AppendNotice(call.get(), m_lastId, summary, body, actions) < 0) return 0;
    BusError error;
    sd_bus_message* reply = nullptr;
    // Without a service the call fails at once, and nothing is said.
    if (sd_bus_call(m_bus.get(), call.get(), kCallTimeoutUs, error.Get(), &reply) < 0) return 0;
    const BusMessage answer(reply);
    uint32_t id = 0;
    if (sd_bus_message_read(reply, "u", &id) < 0) return 0;
    // Kept only after a good answer, so a failed call leaves the earlier id to be replaced next
    // time.
    m_lastId = id;
    return id;
}

std::vector<std::pair<uint32_t, std::string>> SessionDesktop::TakeChosenActions() {
    // Each call handles at most one step and returns more than 0 while there was something to do,
    // so the loop empties the queue, including signals that came in while Notify waited for its
    // answer. It does not wait for new ones.
    if (m_bus)
        while (sd_bus_process(m_bus.get(), nullptr) > 0) {
        }
    return std::exchange(m_chosen, {});
}

std::optional<std::string> SessionDesktop::ShowFolder(const std::string& path) {
    if (!m_bus) return "the desktop has no session bus to reach a file manager through";
    BusError error;
    // "ass" is an array of strings, here with the one address the 1 announces, followed by a
    // single string, left empty.
    const int r =
        sd_bus_call_method(m_bus.get(), kFileManager, kFileManagerPath, kFileManager, "ShowFolders",
                           error.Get(), nullptr, "ass", 1, FileUri(path).c_str(), "");
    if (r < 0) return "no file manager answers on the desktop (" + error.Text(r) + ")";
    return std::nullopt;
}

}  // namespace pv::linux_platform
