// Safe removal on the simulated machine: the enclosure is detached, as a
// powered-off disk goes away, unless a program holds a file of it open.
#include <gtest/gtest.h>

#include "platform/Paths.h"
#include "support/OpenFileHolder.h"
#include "support/SimMachineFixture.h"

namespace pv::sim::testing {
namespace {

class SimEjectorTest : public SimMachineTest {
  protected:
    // Reads the state afresh on each call and looks only at the first enclosure. An unreadable
    // state or a machine without enclosures counts as not attached.
    bool Attached() {
        const auto state = Control().State();
        return state && !state->enclosures.empty() && state->enclosures[0].attached;
    }
    // The root ends in a slash, so tests append names directly. An unknown drive gives an empty
    // string.
    std::string Root(char letter) {
        const auto state = Control().State();
        const SimDrive* drive = state ? state->FindDrive(letter - 'A') : nullptr;
        return drive ? drive->root : std::string();
    }
};

TEST_F(SimEjectorTest, DetachesTheEnclosureOfThePathsDrive) {
    AddEnclosure(4, {'E', 'F'});
    auto machine = Open();
    ASSERT_NE(machine->Ejector(), nullptr);
    // The path is on F, the second drive of the enclosure, and still leads to the whole enclosure.
    const EjectResult result = machine->Ejector()->Eject(Root('F') + "FilesBackup");
    EXPECT_EQ(result.status, EjectStatus::Ejected);
    EXPECT_EQ(result.disk, "the simulated enclosure 1");
    EXPECT_FALSE(Attached());
    // Its drives are gone with it.
    EXPECT_FALSE(paths::DriveOf(Root('E'), machine->Drives().Drives()));
}

TEST_F(SimEjectorTest, FileHeldOpenOnItKeepsItAttached) {
    AddEnclosure(1, {'E'});
    pv::test::WriteFile(Root('E') + "FilesBackup/notes.txt", "n");
    // Must live until the end of the test, because the file has to be open while Eject runs.
    const pv::test::OpenFileHolder holder(Root('E') + "FilesBackup/notes.txt",
                                          pv::test::OpenFileHolder::How::OpenFile);
    auto machine = Open();
    const EjectResult result = machine->Ejector()->Eject(Root('E') + "FilesBackup");
    EXPECT_EQ(result.status, EjectStatus::Busy);
    ASSERT_EQ(result.holders.size(), 1u);
    // The file is held by another process, and the result names its program.
    EXPECT_EQ(result.holders[0].program, "sleep");
    EXPECT_TRUE(Attached());
}

TEST_F(SimEjectorTest, DriveInNoEnclosureIsNotFound) {
    AddEnclosure(1, {'E'});
    auto machine = Open();
    // C is on the system disk. The enclosure that does exist must not be ejected in its place.
    EXPECT_EQ(machine->Ejector()->Eject(Root('C') + "Docs").status, EjectStatus::NotFound);
    EXPECT_TRUE(Attached());
}

}  // namespace
}  // namespace pv::sim::testing
