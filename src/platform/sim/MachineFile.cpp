/*
 * Turns the machine file's text into a MachineState and back. ParseMachineFile walks the text line
 * by line: a section header appends a record and binds a handler to it, and the key lines that
 * follow go through that handler to SectionReader, which checks each value before storing it. Once
 * all lines are read, CheckReferences tests the rules that span records, and the drives are sorted
 * by letter. FormatMachineFile writes the same keys and words, so a key or name changed on one
 * side must change on the other too.
 */
#include "platform/sim/MachineFile.h"

#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "platform/IStorage.h"

namespace pv::sim {

namespace {

// Stripping '\r' lets files with CRLF line ends parse like those with plain newlines.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be the number: "12x", an empty text, a leading '+' or blank, and a value too
// large for T all give nothing. For an unsigned T, "-1" is refused as well.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> ParseSwitch(std::string_view text, std::string_view on, std::string_view off) {
    if (text == on) return true;
    if (text == off) return false;
    return std::nullopt;
}

std::optional<int> BusTypeFromName(std::string_view name) {
    static const std::map<std::string_view, int> names = {{"ata", kBusAta},
                                                          {"usb", kBusUsb},
                                                          {"scsi", kBusScsi},
                                                          {"nvme", kBusNvme},
                                                          {"unknown", kBusUnknown}};
    auto found = names.find(name);
    if (found == names.end()) return std::nullopt;
    return found->second;
}

// Reads one section's keys into its record; false with a message on a bad value.
class SectionReader {
  public:
    explicit SectionReader(const std::string& baseDir) : m_baseDir(baseDir) {}

    bool Drive(SimDrive& d, std::string_view key, std::string_view value, std::string& why) {
        if (key == "root") {
            if (value.empty()) return Fail(why, "empty root");
            std::string root(value);
            // With baseDir "/m", "disks/1" becomes "/m/disks/1/". The closing slash is added once,
            // so a root that ends in one already is kept as it is.
            if (root.front() != '/') root = m_baseDir + "/" + root;
            if (root.back() != '/') root += '/';
            d.root = root;
        } else if (key == "type") {
            auto type = DriveTypeFromName(value);
            if (!type) return Fail(why, "type must be fixed, removable, cdrom or network");
            d.type = *type;
        } else if (key == "label") {
            d.label = value;
        } else if (key == "filesystem") {
            d.fsType = value;
        } else if (key == "serial") {
            // "-" stands for a drive without a serial, the counterpart of what FormatMachineFile
            // writes. It is a state of its own, distinct from serial 00000000.
            if (value == "-") {
                d.serial.reset();
                return true;
            }
            auto serial = ParseHex32(value);
            if (!serial) return Fail(why, "serial must be up to 8 hex digits or -");
            d.serial = serial;
        } else if (key == "disk") {
            auto disk = ParseNumber<int>(value);
            // 0 is accepted here, unlike in an enclosure, because it means that the drive lies on
            // no numbered disk.
            if (!disk || *disk < 0) return Fail(why, "disk must be a disk number");
            d.disk = *disk;
        } else if (key == "offset") {
            auto offset = ParseNumber<uint64_t>(value);
            if (!offset) return Fail(why, "offset must be a number of bytes");
            d.offset = *offset;
        } else {
            return Unknown(why, key);
        }
        return true;
    }

    bool Disk(SimDisk& d, std::string_view key, std::string_view value, std::string& why) {
        if (key == "signature") {
            auto signature = ParseHex32(value);
            if (!signature) return Fail(why, "signature must be up to 8 hex digits");
            d.signature = *signature;
        } else if (key == "bus") {
            auto bus = BusTypeFromName(value);
            if (!bus) return Fail(why, "bus must be ata, usb, scsi, nvme or unknown");
            d.busType = *bus;
        } else {
            return Unknown(why, key);
        }
        return true;
    }

    bool Enclosure(SimEnclosure& e, std::string_view key, std::string_view value,
                   std::string& why) {
        if (key == "family") {
            auto family = ParseNumber<int>(value);
            // 0 is refused, which lets CheckReferences read a family of 0 as a key that was left
            // out.
            if (!family || *family < 1 || *family > 10) return Fail(why, "family must be 1 to 10");
            e.family = *family;
        } else if (key == "disk") {
            auto disk = ParseNumber<int>(value);
            if (!disk || *disk < 1) return Fail(why, "disk must be a disk number");
            e.disk = *disk;
        } else if (key == "label") {
            e.label = value;
        } else if (key == "usb-serial") {
            e.usbSerial = value;
        } else if (key == "attached") {
            return Switch(e.attached, value, "yes", "no", why);
        } else if (key == "press") {
            auto press = ParseNumber<int>(value);
            if (!press || *press < 0 || *press > 2) return Fail(why, "press must be 0, 1 or 2");
            e.press = *press;
        } else if (key == "key") {
            return Switch(e.keyPresent, value, "present", "absent", why);
        } else if (key == "reject-status") {
            return Switch(e.rejectStatus, value, "on", "off", why);
        } else if (key == "press-report") {
            return Switch(e.pressViaSecond, value, "second", "status", why);
        } else if (key == "pressed-state" || key == "idle-state") {
            // Both keys share one range, that of a byte; the conditional expression below yields
            // the field itself, so the assignment lands in the one that the key names.
            auto state = ParseNumber<int>(value);
            if (!state || *state < 0 || *state > 255) return Fail(why, "a state is 0 to 255");
            (key == "pressed-state" ? e.pressedState : e.idleState) = *state;
        } else {
            return Unknown(why, key);
        }
        return true;
    }

  private:
    static bool Fail(std::string& why, const char* text) {
        why = text;
        return false;
    }
    static bool Unknown(std::string& why, std::string_view key) {
        why = "unknown key '" + std::string(key) + "'";
        return false;
    }
    // Writes field only after the word is recognised, so a bad value leaves the record's earlier
    // setting alone.
    static bool Switch(bool& field, std::string_view value, const char* on, const char* off,
                       std::string& why) {
        auto parsed = ParseSwitch(value, on, off);
        if (!parsed) {
            why = std::string("value must be ") + on + " or " + off;
            return false;
        }
        field = *parsed;
        return true;
    }

    // A reference, not a copy: the string given to the constructor must outlive the reader. In
    // ParseMachineFile it does, as the reader is a local and baseDir belongs to the caller.
    const std::string& m_baseDir;
};

std::optional<int> DriveIndexFromLetter(std::string_view name) {
    if (name.size() != 1) return std::nullopt;
    // Clearing bit 0x20 folds lower case to upper: 'e' (0x65) becomes 'E' (0x45), which gives
    // index 4. Characters that are not letters land outside A to Z and are refused below.
    const char c = static_cast<char>(name[0] & ~0x20);
    if (c < 'A' || c > 'Z') return std::nullopt;
    return c - 'A';
}

// Cross-record rules: unique letters and numbers, references that exist.
std::string CheckReferences(const MachineState& state) {
    // Runs after the whole file is read, so a drive or an enclosure may name a disk whose section
    // comes later. The result is the first broken rule, or an empty string when all hold.
    std::set<int> disks;
    for (const SimDisk& d : state.disks) {
        // insert reports in second whether the number was new; false means that an earlier record
        // has it.
        if (!disks.insert(d.number).second) return "disk " + std::to_string(d.number) + " twice";
    }
    std::set<int> drives;
    for (const SimDrive& d : state.drives) {
        const std::string name = std::string("drive ") + DriveLetter(d.index);
        if (!drives.insert(d.index).second) return name + " twice";
        if (d.root.empty()) return name + " has no root";
        if (d.disk != 0 && !disks.count(d.disk)) return name + " names a missing disk";
    }
    std::set<int> enclosures, usedDisks;
    for (const SimEnclosure& e : state.enclosures) {
        const std::string name = "enclosure " + std::to_string(e.number);
        if (!enclosures.insert(e.number).second) return name + " twice";
        if (e.family == 0) return name + " has no family";
        if (!disks.count(e.disk)) return name + " names a missing disk";
        // One enclosure per disk keeps the lookup from disk to enclosure unambiguous, as
        // MachineState::EnclosureOfDisk returns the first match.
        if (!usedDisks.insert(e.disk).second) return name + " shares its disk";
    }
    return {};
}

}  // namespace

// Types without a case of their own come out as "fixed", so the result is a word that
// DriveTypeFromName accepts.
const char* DriveTypeName(DriveType type) {
    switch (type) {
        case DriveType::Removable:
            return "removable";
        case DriveType::CdRom:
            return "cdrom";
        case DriveType::Network:
            return "network";
        default:
            return "fixed";
    }
}

std::optional<DriveType> DriveTypeFromName(std::string_view name) {
    if (name == "fixed") return DriveType::Fixed;
    if (name == "removable") return DriveType::Removable;
    if (name == "cdrom") return DriveType::CdRom;
    if (name == "network") return DriveType::Network;
    return std::nullopt;
}

// A bus number outside the four named ones is written as "unknown", and reading that back gives
// kBusUnknown rather than the original number.
const char* BusTypeName(int busType) {
    switch (busType) {
        case kBusAta:
            return "ata";
        case kBusUsb:
            return "usb";
        case kBusScsi:
            return "scsi";
        case kBusNvme:
            return "nvme";
        default:
            return "unknown";
    }
}

std::string Hex32(uint32_t value) {
    // Eight digits and the terminating zero. Small values are padded on the left: 0x1F gives
    // "0000001F".
    char text[9];
    std::snprintf(text, sizeof text, "%08X", value);
    return text;
}

std::optional<uint32_t> ParseHex32(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) text.remove_prefix(2);
    // Tested after the prefix is gone, so "0x" alone is refused as empty. Eight digits fill 32
    // bits exactly, so a longer text is refused here before any conversion.
    if (text.empty() || text.size() > 8) return std::nullopt;
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<MachineState> ParseMachineFile(std::string_view text, const std::string& baseDir,
                                             std::string& error) {
    MachineState state;
    SectionReader reader(baseDir);
    // Handles the keys of the section being read. It is empty until the first header, which is how
    // a key placed before any section is noticed below.
    std::function<bool(std::string_view, std::string_view, std::string&)> section;
    int lineNo = 0;
    // Returns std::nullopt, so a caller can set the message with its line number and leave
    // ParseMachineFile in one statement.
    auto fail = [&](const std::string& why) {
        error = "line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    while (!text.empty()) {
        ++lineNo;
        const auto eol = text.find('\n');
        const std::string_view line = Trim(text.substr(0, eol));
        // A last line without a newline has eol at npos: substr then took the rest of the text,
        // and removing all of it ends the loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // This also refuses a lone "[", whose last character is '['. From here on the line has
            // at least two characters, so size() - 2 cannot wrap around.
            if (line.back() != ']') return fail("a section name ends in ]");
            const std::string_view inner = Trim(line.substr(1, line.size() - 2));
            // "[drive E]" splits into kind "drive" and name "E". Without a blank the name is
            // empty, which the letter and number checks below refuse.
            const auto blank = inner.find(' ');
            const std::string_view kind = inner.substr(0, blank);
            const std::string_view name =
                blank == std::string_view::npos ? std::string_view() : Trim(inner.substr(blank));
            if (kind == "drive") {
                auto index = DriveIndexFromLetter(name);
                if (!index) return fail("a drive section names a letter A to Z");
                state.drives.push_back({});
                state.drives.back().index = *index;
                // Asks for back() on each call instead of keeping a reference to the record, which
                // would dangle if the vector grew. The record stays the right one because each new
                // header replaces the handler.
                section = [&state, &reader](auto k, auto v, auto& why) {
                    return reader.Drive(state.drives.back(), k, v, why);
                };
            } else if (kind == "disk" || kind == "enclosure") {
                auto number = ParseNumber<int>(name);
                if (!number || *number < 1) return fail("a section number starts at 1");
                if (kind == "disk") {
                    state.disks.push_back({});
                    state.disks.back().number = *number;
                    section = [&state, &reader](auto k, auto v, auto& why) {
                        return reader.Disk(state.disks.back(), k, v, why);
                    };
                } else {
                    state.enclosures.push_back({});
                    state.enclosures.back().number = *number;
                    section = [&state, &reader](auto k, auto v, auto& why) {
                        return reader.Enclosure(state.enclosures.back(), k, v, why);
                    };
                }
            } else {
                return fail("unknown section '" + std::string(kind) + "'");
            }
            continue;
        }
        // Splits at the first '=', so a value may contain more of them: "label = a=b" gives the
        // label "a=b". Nothing after the sign is an empty value, which a label accepts and a root
        // does not.
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return fail("expected key = value");
        if (!section) return fail("a key before the first section");
        std::string why;
        if (!section(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)), why))
            return fail(why);
    }
    lineNo = 0;
    // These messages name the record instead of a line, since a broken rule can involve two
    // sections.
    if (std::string why = CheckReferences(state); !why.empty()) {
        error = why;
        return std::nullopt;
    }
    // Puts the drives in letter order, whatever order the file had them in.
    state.SortDrives();
    return state;
}

// Writes each record as a header and its keys in a fixed order. Roots go out as the state holds
// them, so a relative root from a hand-written file appears resolved against baseDir after the
// next rewrite.
std::string FormatMachineFile(const MachineState& state) {
    std::string out =
        "# Pressvault simulated machine. pressvault-sim rewrites this file; hand edits\n"
        "# are welcome while no program changes the machine.\n";
    auto line = [&out](const char* key, const std::string& value) {
        out += key;
        out += " = ";
        out += value;
        out += '\n';
    };
    for (const SimDrive& d : state.drives) {
        out += std::string("\n[drive ") + DriveLetter(d.index) + "]\n";
        line("root", d.root);
        line("type", DriveTypeName(d.type));
        line("label", d.label);
        line("filesystem", d.fsType);
        line("serial", d.serial ? Hex32(*d.serial) : "-");
        // Disk 0 means no disk, so both lines are left out; an offset is written only together
        // with the disk it applies to.
        if (d.disk != 0) {
            line("disk", std::to_string(d.disk));
            line("offset", std::to_string(d.offset));
        }
    }
    for (const SimDisk& d : state.disks) {
        out += "\n[disk " + std::to_string(d.number) + "]\n";
        line("signature", Hex32(d.signature));
        line("bus", BusTypeName(d.busType));
    }
    for (const SimEnclosure& e : state.enclosures) {
        out += "\n[enclosure " + std::to_string(e.number) + "]\n";
        line("family", std::to_string(e.family));
        line("disk", std::to_string(e.disk));
        line("label", e.label);
        line("usb-serial", e.usbSerial);
        line("attached", e.attached ? "yes" : "no");
        line("press", std::to_string(e.press));
        line("key", e.keyPresent ? "present" : "absent");
        line("reject-status", e.rejectStatus ? "on" : "off");
        line("press-report", e.pressViaSecond ? "second" : "status");
        line("pressed-state", std::to_string(e.pressedState));
        line("idle-state", std::to_string(e.idleState));
    }
    return out;
}

}  // namespace pv::sim
