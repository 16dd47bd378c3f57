/*
 * Checks how OpenMachine chooses between the real machine and a simulated one. Each case turns its
 * two Folder values into paths, one for the option and one for the environment variable, opens the
 * machine and looks at either its kind or its error text. The option comes first, then the
 * variable, and with neither the real machine is opened. The variable is process-wide, so each
 * test puts it back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/machine/MachineFactory.h"
#include "support/SimMachineFixture.h"

namespace pv::sim::testing {
namespace {

// PRESSVAULT_SIM as a test sets it, put back afterwards.
class ScopedSimEnv {
  public:
    // The old value is copied before the change, because setenv may invalidate the pointer getenv
    // returned. A nullopt removes the variable, which is not the same as setting it to an empty
    // string.
    explicit ScopedSimEnv(const std::optional<std::string>& value) {
        if (const char* old = std::getenv("PRESSVAULT_SIM")) m_old = old;
        if (value)
            setenv("PRESSVAULT_SIM", value->c_str(), 1);
        else
            unsetenv("PRESSVAULT_SIM");
    }
    ~ScopedSimEnv() {
        if (m_old)
            setenv("PRESSVAULT_SIM", m_old->c_str(), 1);
        else
            unsetenv("PRESSVAULT_SIM");
    }

  private:
    // Empty when the variable was not set before, in which case the destructor removes it again.
    std::optional<std::string> m_old;
};

enum class Folder { None, Machine, Missing };

// The simulated field is read only when opened is true.
struct ChoiceCase {
    const char* name;
    Folder option;  // --simulate
    Folder env;     // PRESSVAULT_SIM
    bool opened;
    bool simulated;
};

// GoogleTest prints a failing parameter through this operator.
std::ostream& operator<<(std::ostream& os, const ChoiceCase& c) { return os << c.name; }

// WithParamInterface adds only the parameter, since SimMachineTest already brings the GoogleTest
// fixture base.
class MachineChoiceTest : public SimMachineTest, public ::testing::WithParamInterface<ChoiceCase> {
  protected:
    std::optional<std::string> FolderOf(Folder f) const {
        switch (f) {
            case Folder::Machine:
                return Dir();
            case Folder::Missing:
                return Dir() + "-missing";
            case Folder::None:
                break;
        }
        return std::nullopt;
    }
};

TEST_P(MachineChoiceTest, GivesTheMachineOrWhyThereIsNone) {
    const ChoiceCase& c = GetParam();
    // Must stay a named local, so that the variable keeps its value until OpenMachine has
    // returned.
    ScopedSimEnv env(FolderOf(c.env));
    OpenedMachine opened = OpenMachine(MachineOptions{FolderOf(c.option)});

    // Fatal on a mismatch, because the next step dereferences the machine.
    ASSERT_EQ(opened.machine != nullptr, c.opened) << opened.error;
    if (c.opened) {
        EXPECT_EQ(opened.machine->IsSimulated(), c.simulated);
        EXPECT_EQ(opened.error, "");
    } else {
        // The user reads which file could not be read, and why.
        EXPECT_EQ(opened.error.rfind("the simulated machine cannot be read: ", 0), 0u)
            << opened.error;
        // In the unreadable_option case the variable names a good machine, yet the error must
        // still be about the option's folder: a bad option does not fall back to the environment.
        EXPECT_NE(opened.error.find(Dir() + "-missing/machine.txt"), std::string::npos)
            << opened.error;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Choices, MachineChoiceTest,
    ::testing::Values(
        ChoiceCase{"real_machine_without_either", Folder::None, Folder::None, true, false},
        ChoiceCase{"option_names_the_machine", Folder::Machine, Folder::None, true, true},
        ChoiceCase{"environment_names_the_machine", Folder::None, Folder::Machine, true, true},
        ChoiceCase{"option_wins_over_environment", Folder::Machine, Folder::Missing, true, true},
        ChoiceCase{"unreadable_option", Folder::Missing, Folder::Machine, false, false},
        ChoiceCase{"unreadable_environment", Folder::None, Folder::Missing, false, false}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });
// clang-format on

}  // namespace
}  // namespace pv::sim::testing
