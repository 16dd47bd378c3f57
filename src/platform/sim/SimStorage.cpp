/*
 * Answers storage queries and pass-through commands from the machine state instead of real
 * hardware. Each call reads the state again, so an open handle notices when its enclosure is
 * detached. Commands go through MachineFolder::Update, which gives them the state and the trace
 * together; the plain queries only read. The descriptors in the handles refer to the machine's
 * disk files and drive folders, while command answers come from the enclosure responder.
 */
#include "platform/sim/SimStorage.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

#include "platform/ChipFamily.h"
#include "platform/sim/EnclosureResponder.h"
#include "platform/sim/TraceLine.h"

namespace pv::sim {

namespace {

// Owns the descriptor and closes it on destruction. The folder is held by reference and must
// outlive the handle.
class SimDiskHandle final : public IDiskHandle {
  public:
    SimDiskHandle(MachineFolder& folder, int number, int fd)
        : m_folder(folder), m_number(number), m_fd(fd) {}
    ~SimDiskHandle() override { close(m_fd); }

    int Fd() const override { return m_fd; }

    unsigned SendPassThroughIn(uint32_t length, uint32_t timeoutSeconds,
                               PassThroughRequest& request) override {
        return Send(length, timeoutSeconds, request, nullptr);
    }

    unsigned SendPassThroughOut(uint32_t length, uint32_t timeoutSeconds,
                                PassThroughRequest& request, const uint8_t* data) override {
        // Missing data is acceptable only for an empty transfer.
        if (!data && length > 0) return EINVAL;
        return Send(length, timeoutSeconds, request, data ? data : kNoData);
    }

  private:
    // Stands in for a null pointer in an empty data-out command, since Send takes nullptr to mean
    // data-in.
    static constexpr uint8_t kNoData[1] = {0};

    // dataOut is nullptr for a data-in command.
    unsigned Send(uint32_t length, uint32_t timeoutSeconds, PassThroughRequest& request,
                  const uint8_t* dataOut) {
        const bool in = dataOut == nullptr;
        const std::size_t cdbLength = in ? 14 : 12;
        // The answer is copied into request.data, so a length beyond that buffer is refused before
        // the command runs or is traced.
        if (in && length > request.data.size()) return EINVAL;
        unsigned result = 0;
        std::string error;
        const bool updated = m_folder.Update(
            [&](MachineState& state, std::vector<std::string>& trace) {
                CommandAnswer answer;
                // The enclosure may have been detached since the handle was opened.
                if (!state.IsDiskAttached(m_number)) {
                    result = ENODEV;
                } else {
                    SimEnclosure* e = state.EnclosureOfDisk(m_number);
                    answer =
                        in ? AnswerCommandIn(e, request.cdb.data(), cdbLength, length)
                           : AnswerCommandOut(e, request.cdb.data(), cdbLength, dataOut, length);
                    result = answer.accepted ? 0 : EIO;
                }
                // Failed commands are traced as well, with their result; the answer bytes follow
                // only after a successful data-in command.
                TraceLine line(in ? "pass-in" : "pass-out");
                line.Add("disk", m_number)
                    .Add("length", length)
                    .Add("timeout", timeoutSeconds)
                    .Bytes("cdb", request.cdb.data(), cdbLength);
                if (!in) line.Bytes("data", dataOut, length);
                line.Add("result", result);
                if (in && result == 0) {
                    std::copy(answer.data.begin(), answer.data.end(), request.data.begin());
                    line.Bytes("answer", answer.data.data(), answer.data.size());
                }
                trace.push_back(line.Text());
                // The state is written back only if the command altered it, for instance by
                // reporting a pending press.
                return answer.stateChanged;
            },
            error);
        // When the update itself fails, the command counts as failed whatever the responder
        // answered.
        return updated ? result : EIO;
    }

    MachineFolder& m_folder;
    int m_number;
    int m_fd;
};

// Remembers the drive index so that QueryBusType can look the drive up again, and owns the
// descriptor.
class SimVolumeHandle final : public IVolumeHandle {
  public:
    SimVolumeHandle(int driveIndex, int fd) : m_driveIndex(driveIndex), m_fd(fd) {}
    ~SimVolumeHandle() override { close(m_fd); }
    int Fd() const override { return m_fd; }
    int DriveIndex() const { return m_driveIndex; }

  private:
    int m_driveIndex;
    int m_fd;
};

std::optional<MachineState> ReadState(MachineFolder& folder) {
    std::string error;
    return folder.Read(error);
}

}  // namespace

// Returns 1 on success and 0 when the state cannot be read. The output is reset first, so skipped
// drives keep their default entries.
int SimStorage::ReadMountedDevices(MountedDevices& out) {
    out = MountedDevices{};
    auto state = ReadState(m_folder);
    if (!state) return 0;
    for (const SimDrive* d : state->PresentDrives()) {
        // A drive on no disk has no signature to report, and an index from kDriveSlots on would
        // fall outside the arrays.
        if (d->type != DriveType::Fixed || d->disk == 0 || d->index >= kDriveSlots) continue;
        // Relies on every nonzero disk number having an entry in disks; Init and AddEnclosure add
        // the two together.
        out.diskSignature[d->index] = state->FindDisk(d->disk)->signature;
        out.partitionOffset[d->index] = d->offset;
    }
    return 1;
}

// Returns -1 for an unreadable state, an unknown drive, a drive on no disk and a detached disk
// alike.
int SimStorage::GetPhysicalDriveNumber(int driveIndex) {
    auto state = ReadState(m_folder);
    if (!state) return -1;
    const SimDrive* d = state->FindDrive(driveIndex);
    if (!d || d->disk == 0 || !state->IsDiskAttached(d->disk)) return -1;
    return d->disk;
}

std::unique_ptr<IDiskHandle> SimStorage::OpenPhysicalDrive(int number) {
    auto state = ReadState(m_folder);
    // The disk file remains while the enclosure is detached, so opening it would succeed without
    // this check.
    if (!state || !state->IsDiskAttached(number)) return nullptr;
    const int fd = open(m_folder.DiskFile(number).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<SimDiskHandle>(m_folder, number, fd);
}

std::unique_ptr<IVolumeHandle> SimStorage::OpenVolume(int driveIndex) {
    auto state = ReadState(m_folder);
    if (!state) return nullptr;
    const SimDrive* d = state->FindDrive(driveIndex);
    if (!d || !state->IsDrivePresent(*d)) return nullptr;
    // The volume is represented by its root folder; O_DIRECTORY makes the call fail if the root is
    // anything else.
    const int fd = open(d->root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<SimVolumeHandle>(driveIndex, fd);
}

int SimStorage::QueryBusType(IVolumeHandle& volume) {
    // A handle of another class carries no drive index and yields -1.
    auto* ours = dynamic_cast<SimVolumeHandle*>(&volume);
    auto state = ReadState(m_folder);
    if (!ours || !state) return -1;
    const SimDrive* d = state->FindDrive(ours->DriveIndex());
    if (!d || d->disk == 0 || !state->IsDiskAttached(d->disk)) return -1;
    return state->FindDisk(d->disk)->busType;
}

// Writes one letter per matching present drive, without a terminating zero, and returns how many.
// For two drives E and F of a matching enclosure and size 1, it writes 'E' and returns 1.
int SimStorage::X507EnumDevice(const char* identifier, int one, char* letters, int size) {
    int count = 0;
    std::string error;
    m_folder.Update(
        [&](MachineState& state, std::vector<std::string>& trace) {
            std::string found;
            for (const SimDrive* d : state.PresentDrives()) {
                const SimEnclosure* e = state.EnclosureOfDisk(d->disk);
                const char* id = e ? ChipIdentifier(e->family) : nullptr;
                if (!id || !identifier || strcasecmp(id, identifier) != 0) continue;
                // Keeps the writes within the caller's buffer; the trace then lists just the
                // letters returned.
                if (count >= size) break;
                letters[count++] = DriveLetter(d->index);
                found += DriveLetter(d->index);
            }
            trace.push_back(TraceLine("X507EnumDevice")
                                .Add("id", identifier ? identifier : "(null)")
                                .Add("one", one)
                                .Add("size", size)
                                .Add("result", count)
                                .Add("letters", found.empty() ? "-" : found)
                                .Text());
            // Nothing in the state changed, so only the trace line is to be kept.
            return false;
        },
        error);
    return count;
}

void SimStorage::X507CloseDevice() { m_folder.AppendTrace({TraceLine("X507CloseDevice").Text()}); }

}  // namespace pv::sim
