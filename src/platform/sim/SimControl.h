#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/MachineFolder.h"
#include "platform/sim/MachineState.h"

namespace pv::sim {

struct InitOptions {
    std::optional<std::string> systemRoot;  // drive C's root; default DIR/system
};

struct DriveOptions {
    std::optional<std::string> root;  // default DIR/drives/LETTER
    DriveType type = DriveType::Fixed;
    std::optional<uint32_t> serial;  // default a serial of its own
    std::string label;
};

struct EnclosureOptions {
    int family = 0;
    std::vector<char> letters;      // one drive each, in this order
    std::vector<uint64_t> offsets;  // default 32256, then 1 GiB further each
    std::vector<uint32_t> serials;  // default serials of their own
    std::string label;
};

// The operations on a simulated machine that pressvault-sim and the demo
// window perform. Each takes the machine's lock for its whole change; false
// means nothing changed, with the reason in LastError().
class SimControl {
  public:
    explicit SimControl(const std::string& dir);

    const std::string& LastError() const { return m_error; }
    const std::string& Dir() const { return m_dir; }

    // Makes the folder a machine with drive C on an internal ATA disk and
    // the simulated vendor libraries in DIR/lib.
    bool Init(const InitOptions& options);
    bool AddDrive(char letter, const DriveOptions& options);
    // Moves an existing drive's root to another folder (made when missing).
    bool SetDriveRoot(char letter, const std::string& root);
    // One disk in one enclosure, one drive per letter.
    bool AddEnclosure(const EnclosureOptions& options);

    // The enclosure that holds the letter's drive.
    bool Press(char letter, int value = 1);
    bool SetKey(char letter, bool present);
    bool SetRejectStatus(char letter, bool on);
    bool Detach(char letter);
    bool Attach(char letter);

    std::optional<std::vector<std::string>> Trace();
    bool ClearTrace();

    std::optional<MachineState> State();
    // Drives, disks and enclosures, one a line.
    std::optional<std::string> StatusText();

    // The folder the simulated vendor libraries are copied from.
    static std::string VendorLibrarySource();

  private:
    // Runs edit under the machine's lock; the state is written back when it
    // returns true. An edit refuses by setting why.
    using Edit =
        std::function<bool(MachineState& state, const MachineFolder& folder, std::string& why)>;
    bool Change(const Edit& edit);
    bool ChangeEnclosure(char letter, const char* what,
                         bool (*change)(SimEnclosure& e, int value, std::string& why), int value);
    bool Fail(std::string why);

    std::string m_dir;
    std::string m_error;
};

// "E", "e" or "E:" to a drive index 0..25.
std::optional<int> DriveIndexOf(const std::string& letter);

}  // namespace pv::sim
