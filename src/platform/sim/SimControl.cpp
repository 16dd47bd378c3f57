/*
 * Carries out the operations on a simulated machine that is kept as a folder. Init builds a new
 * machine and hands its first state to MachineFolder::Create. The later operations check their
 * arguments, then pass an edit to Change, which runs it inside MachineFolder::Update so that
 * look-up and modification happen on one state. Operations on an enclosure take one more step
 * through ChangeEnclosure, which finds it by a drive letter. Reasons for failure travel in a why
 * string up to Fail, which keeps them for LastError().
 */
#include "platform/sim/SimControl.h"

#include <filesystem>
#include <set>

#include "platform/IStorage.h"
#include "platform/VendorApi.h"
#include "platform/linux/LinuxParts.h"
#include "platform/sim/MachineFile.h"
#include "platform/sim/MachineFolder.h"

namespace pv::sim {

namespace fs = std::filesystem;

namespace {

// 63 sectors of 512 bytes make 32256.
constexpr uint64_t kFirstPartitionOffset = 32256;  // sector 63
constexpr uint64_t kPartitionSpacing = 1ull << 30;
constexpr uint64_t kSystemPartitionOffset = 1048576;

// The product wraps modulo 2^32. Because the factor is odd, different disk numbers give different
// signatures: disk 1 gets 0x9E3779B1, disk 2 gets 0x3C6EF362.
uint32_t DefaultSignature(int diskNumber) {
    return 0x9E3779B1u * static_cast<uint32_t>(diskNumber);
}

// Each index adds 0x0101 more, so the serials differ: C (index 2) gets 0x5EED0303, Z (index 25)
// gets 0x5EED1A1A.
uint32_t DefaultSerial(int driveIndex) {
    return 0x5EED0000u + static_cast<uint32_t>(driveIndex + 1) * 0x0101u;
}

std::string DriveFolder(const MachineFolder& folder, int index) {
    return folder.PathOf(std::string("drives/") + DriveLetter(index)) + "/";
}

// A folder that exists already counts as success. Here why is written on failure only, which
// Change depends on.
bool MakeFolder(const std::string& path, std::string& why) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) why = "cannot create " + path + ": " + ec.message();
    return !ec;
}

// Append mode creates a missing file but leaves the content of an existing one alone. The folder
// comes first because fopen does not create parent folders.
bool MakeDiskFile(const MachineFolder& folder, int number, std::string& why) {
    if (!MakeFolder(folder.PathOf("disks"), why)) return false;
    const std::string path = folder.DiskFile(number);
    FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        why = "cannot create " + path;
        return false;
    }
    std::fclose(f);
    return true;
}

bool CopyVendorLibraries(const MachineFolder& folder, std::string& why) {
    const std::string source = SimControl::VendorLibrarySource();
    if (!MakeFolder(folder.LibFolder(), why)) return false;
    for (const char* name :
         {vendor::kPLx507, vendor::kJMESata, vendor::kJMUsbDll, vendor::kSp216}) {
        // Copied under another name and renamed into place: a library that
        // is loaded somewhere must never change under its user.
        const fs::path target = fs::path(folder.LibFolder()) / name;
        // The temporary file lies in the target's own folder, so the rename stays within one
        // filesystem and replaces the old library in one step.
        const fs::path temporary = target.string() + ".new";
        std::error_code ec;
        fs::copy_file(fs::path(source) / name, temporary, fs::copy_options::overwrite_existing, ec);
        if (!ec) fs::rename(temporary, target, ec);
        if (ec) {
            // The message is built before the clean-up, because remove overwrites ec.
            why = "cannot copy " + source + "/" + name + ": " + ec.message();
            fs::remove(temporary, ec);
            return false;
        }
    }
    return true;
}

// Gives the letters in the order of state.drives, such as "E,F", or "-" for a disk without drives,
// so that a status line never has an empty field.
std::string Letters(const MachineState& state, int disk) {
    std::string out;
    for (const SimDrive& d : state.drives) {
        if (d.disk != disk) continue;
        if (!out.empty()) out += ',';
        out += DriveLetter(d.index);
    }
    return out.empty() ? "-" : out;
}

}  // namespace

std::optional<int> DriveIndexOf(const std::string& letter) {
    if (letter.empty() || letter.size() > 2 || (letter.size() == 2 && letter[1] != ':'))
        return std::nullopt;
    // Clearing bit 0x20 turns lower case into upper case: 'e' (0x65) becomes 'E' (0x45), index 4.
    // Other characters fall outside A to Z afterwards and are refused.
    const char c = static_cast<char>(letter[0] & ~0x20);
    if (c < 'A' || c > 'Z') return std::nullopt;
    return c - 'A';
}

SimControl::SimControl(const std::string& dir) : m_dir(MachineFolder(dir).Dir()) {}

std::string SimControl::VendorLibrarySource() {
    return linux_platform::ProgramLibraryFolder() + "/sim";
}

// The edit and Update share one why string. The edit's second argument, the trace, is left unused,
// so operations made here add no trace lines.
bool SimControl::Change(const Edit& edit) {
    MachineFolder folder(m_dir);
    std::string why;
    const bool done = folder.Update(
        [&](MachineState& state, std::vector<std::string>&) { return edit(state, folder, why); },
        why);
    // Success needs both a true result from Update and an empty why. An edit that refuses must
    // therefore set why, and one that succeeds must leave it empty, or a finished change is
    // reported as failed.
    if (!done || !why.empty()) return Fail(why);
    return true;
}

// Returns false so that callers can fail in one statement. A later success does not clear m_error,
// so the text is meaningful only right after a failure.
bool SimControl::Fail(std::string why) {
    m_error = std::move(why);
    return false;
}

bool SimControl::Init(const InitOptions& options) {
    std::string why;
    if (!MakeFolder(m_dir, why)) return Fail(why);
    MachineFolder folder(m_dir);
    // Checked before anything is copied: a running program may have this
    // machine's libraries loaded.
    if (fs::exists(folder.PathOf(MachineFolder::kMachineFile)))
        return Fail(m_dir + " holds a machine already");
    const std::string systemRoot =
        options.systemRoot ? *options.systemRoot : folder.PathOf("system");
    // The chain stops at the first step that fails, so why holds that step's reason.
    if (!MakeFolder(systemRoot, why) || !MakeFolder(folder.PathOf("drives"), why) ||
        !MakeDiskFile(folder, 1, why) || !CopyVendorLibraries(folder, why))
        return Fail(why);
    MachineState state;
    // This number must match the disk file made above and system.disk below.
    state.disks.push_back({1, DefaultSignature(1), kBusAta});
    SimDrive system;
    system.index = kSystemDriveIndex;
    // The path is stored absolute, so that programs started in other working directories find the
    // same folder. Normalizing works on the text alone and does not resolve symbolic links.
    system.root = fs::absolute(systemRoot).lexically_normal().string();
    if (system.root.back() != '/') system.root += '/';
    system.label = "System";
    system.serial = DefaultSerial(kSystemDriveIndex);
    system.disk = 1;
    system.offset = kSystemPartitionOffset;
    state.drives.push_back(system);
    // The state is created after the folders, disk file and libraries are in place, so a failure
    // in those steps does not leave a machine that lacks them.
    if (!folder.Create(state, why)) return Fail(why);
    // Trace lines left in the folder must not pass for this machine's. The outcome does not affect
    // Init's result.
    folder.ClearTrace();
    return true;
}

// The new drive keeps disk 0, so it belongs to no disk: it has no physical drive number or bus
// type, and StatusText leaves out its disk and offset.
bool SimControl::AddDrive(char letter, const DriveOptions& options) {
    auto index = DriveIndexOf(std::string(1, letter));
    if (!index) return Fail("a drive letter is A to Z");
    return Change([&](MachineState& state, const MachineFolder& folder, std::string& why) {
        // Checked inside the edit, on the same state the drive is added to, so that another
        // program cannot add the letter in between.
        if (state.FindDrive(*index)) {
            why = std::string("drive ") + DriveLetter(*index) + " exists already";
            return false;
        }
        SimDrive d;
        d.index = *index;
        d.root = options.root ? fs::absolute(*options.root).lexically_normal().string()
                              : DriveFolder(folder, *index);
        if (d.root.back() != '/') d.root += '/';
        d.type = options.type;
        d.label = options.label;
        d.serial = options.serial ? *options.serial : DefaultSerial(*index);
        if (!MakeFolder(d.root, why)) return false;
        state.drives.push_back(d);
        // Restores the ascending index order that MachineState::drives promises, since push_back
        // may have broken it.
        state.SortDrives();
        return true;
    });
}

// Only the recorded root changes; files in the old folder are not moved.
bool SimControl::SetDriveRoot(char letter, const std::string& root) {
    auto index = DriveIndexOf(std::string(1, letter));
    if (!index) return Fail("a drive letter is A to Z");
    return Change([&](MachineState& state, const MachineFolder&, std::string& why) {
        SimDrive* d = state.FindDrive(*index);
        if (!d) {
            why = std::string("there is no drive ") + DriveLetter(*index);
            return false;
        }
        d->root = fs::absolute(root).lexically_normal().string();
        if (d->root.back() != '/') d->root += '/';
        // The root in state is already changed here, but a false result keeps that state from
        // being written back.
        return MakeFolder(d->root, why);
    });
}

bool SimControl::AddEnclosure(const EnclosureOptions& o) {
    if (o.family < 1 || o.family > 10) return Fail("the family is 1 to 10");
    if (o.letters.empty()) return Fail("an enclosure needs at least one letter");
    // An empty list selects the defaults. Otherwise entries belong to letters by position, so the
    // sizes must agree.
    if (!o.offsets.empty() && o.offsets.size() != o.letters.size())
        return Fail("give one offset per letter");
    if (!o.serials.empty() && o.serials.size() != o.letters.size())
        return Fail("give one serial per letter");
    std::vector<int> indexes;
    for (char letter : o.letters) {
        auto index = DriveIndexOf(std::string(1, letter));
        if (!index) return Fail("a drive letter is A to Z");
        // Indexes are compared rather than characters, so 'e' and 'E' count as the same letter.
        if (std::find(indexes.begin(), indexes.end(), *index) != indexes.end())
            return Fail(std::string("letter ") + letter + " given twice");
        indexes.push_back(*index);
    }
    return Change([&](MachineState& state, const MachineFolder& folder, std::string& why) {
        // All letters are checked before anything is made, so a taken letter does not leave a new
        // disk file or drive folder behind.
        for (int index : indexes) {
            if (state.FindDrive(index)) {
                why = std::string("drive ") + DriveLetter(index) + " exists already";
                return false;
            }
        }
        const int disk = state.NextDiskNumber();
        if (!MakeDiskFile(folder, disk, why)) return false;
        // Family 10 is put on the ATA bus, the other families on USB.
        state.disks.push_back({disk, DefaultSignature(disk), o.family == 10 ? kBusAta : kBusUsb});
        SimEnclosure e;
        e.number = state.NextEnclosureNumber();
        e.family = o.family;
        e.disk = disk;
        e.label = o.label;
        // Derived from the enclosure number, so that enclosures differ: number 3 gives the text
        // form of 0x50560003.
        e.usbSerial = Hex32(0x50560000u + static_cast<uint32_t>(e.number));
        state.enclosures.push_back(e);
        uint64_t offset = kFirstPartitionOffset;
        for (std::size_t i = 0; i < indexes.size(); ++i) {
            SimDrive d;
            d.index = indexes[i];
            d.root = DriveFolder(folder, d.index);
            d.label = o.label;
            d.serial = o.serials.empty() ? DefaultSerial(d.index) : o.serials[i];
            d.disk = disk;
            // With default offsets the first letter gets 32256 and the second 32256 + 1073741824 =
            // 1073774080.
            d.offset = o.offsets.empty() ? offset : o.offsets[i];
            offset += kPartitionSpacing;
            if (!MakeFolder(d.root, why)) return false;
            state.drives.push_back(d);
        }
        state.SortDrives();
        return true;
    });
}

// Because change is a plain function pointer, the lambdas passed in cannot capture anything;
// whatever they need must come through value.
bool SimControl::ChangeEnclosure(char letter, const char* what,
                                 bool (*change)(SimEnclosure& e, int value, std::string& why),
                                 int value) {
    auto index = DriveIndexOf(std::string(1, letter));
    if (!index) return Fail("a drive letter is A to Z");
    return Change([&](MachineState& state, const MachineFolder&, std::string& why) {
        SimEnclosure* e = state.EnclosureOfDrive(*index);
        if (!e) {
            why = std::string("drive ") + DriveLetter(*index) + " is in no enclosure";
            return false;
        }
        if (!change(*e, value, why)) {
            // The prefix names the operation, as in "press: the value is 1 or 2". It also
            // guarantees a nonempty why, without which Change would report success.
            why = std::string(what) + ": " + why;
            return false;
        }
        return true;
    });
}

bool SimControl::Press(char letter, int value) {
    return ChangeEnclosure(
        letter, "press",
        [](SimEnclosure& e, int v, std::string& why) {
            if (v != 1 && v != 2) {
                why = "the value is 1 or 2";
                return false;
            }
            // A press that is still pending is replaced, not queued.
            e.press = v;
            return true;
        },
        value);
}

bool SimControl::SetKey(char letter, bool present) {
    return ChangeEnclosure(
        letter, "key",
        [](SimEnclosure& e, int v, std::string& why) {
            if (e.family != 1 && e.family != 2) {
                why = "only enclosures of families 1 and 2 have a key";
                return false;
            }
            e.keyPresent = v != 0;
            return true;
        },
        present ? 1 : 0);
}

bool SimControl::SetRejectStatus(char letter, bool on) {
    return ChangeEnclosure(
        letter, "reject-status",
        [](SimEnclosure& e, int v, std::string& why) {
            if (e.family != 7) {
                why = "only family 7 enclosures have this status command";
                return false;
            }
            e.rejectStatus = v != 0;
            return true;
        },
        on ? 1 : 0);
}

// Any letter of the enclosure will do, and its other drives go with it. Only the flag changes:
// drives, key and a pending press stay in the state for Attach. Detaching twice succeeds.
bool SimControl::Detach(char letter) {
    return ChangeEnclosure(
        letter, "detach",
        [](SimEnclosure& e, int, std::string&) {
            e.attached = false;
            return true;
        },
        0);
}

bool SimControl::Attach(char letter) {
    return ChangeEnclosure(
        letter, "attach",
        [](SimEnclosure& e, int, std::string&) {
            e.attached = true;
            return true;
        },
        0);
}

std::optional<std::vector<std::string>> SimControl::Trace() {
    MachineFolder folder(m_dir);
    std::string why;
    // The state itself is not needed; reading it makes a folder without a readable machine an
    // error instead of an empty trace.
    if (!folder.Read(why)) {
        Fail(why);
        return std::nullopt;
    }
    return folder.TraceLines();
}

bool SimControl::ClearTrace() {
    MachineFolder folder(m_dir);
    std::string why;
    if (!folder.Read(why)) return Fail(why);
    if (!folder.ClearTrace())
        return Fail("cannot clear " + folder.PathOf(MachineFolder::kTraceFile));
    return true;
}

// The caller gets its own copy, a snapshot: changing it does not change the machine, and later
// operations do not show in it.
std::optional<MachineState> SimControl::State() {
    std::string why;
    auto state = MachineFolder(m_dir).Read(why);
    if (!state) Fail(why);
    return state;
}

std::optional<std::string> SimControl::StatusText() {
    auto state = State();
    if (!state) return std::nullopt;
    std::string out;
    for (const SimDrive& d : state->drives) {
        out += std::string("drive ") + DriveLetter(d.index) + " index " + std::to_string(d.index) +
               " root " + d.root + " type " + DriveTypeName(d.type) + " label " +
               (d.label.empty() ? "-" : d.label) + " serial " + (d.serial ? Hex32(*d.serial) : "-");
        // Drives on no disk have no such fields, so the fields after the serial differ from line
        // to line.
        if (d.disk != 0)
            out += " disk " + std::to_string(d.disk) + " offset " + std::to_string(d.offset);
        out += state->IsDrivePresent(d) ? " present\n" : " absent\n";
    }
    for (const SimDisk& d : state->disks) {
        out += "disk " + std::to_string(d.number) + " signature " + Hex32(d.signature) + " bus " +
               BusTypeName(d.busType) + " letters " + Letters(*state, d.number) + "\n";
    }
    for (const SimEnclosure& e : state->enclosures) {
        out += "enclosure " + std::to_string(e.number) + " family " + std::to_string(e.family) +
               " disk " + std::to_string(e.disk) + " letters " + Letters(*state, e.disk) +
               " attached " + (e.attached ? "yes" : "no") + " press " + std::to_string(e.press) +
               " key " + (e.keyPresent ? "present" : "absent") + " reject-status " +
               (e.rejectStatus ? "on" : "off") + "\n";
    }
    return out;
}

}  // namespace pv::sim
