/*
 * Gives each test its own simulated machine: SetUp() creates it through a SimControl, and the test
 * shapes it through Control() or AddEnclosure() and looks at it through Open(). The two sides are
 * tied by the folder path alone.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/IMachine.h"
#include "platform/sim/SimControl.h"
#include "platform/sim/SimMachine.h"
#include "support/TempFolder.h"

namespace pv::sim::testing {

// A fresh simulated machine in a temporary folder, removed afterwards.
class SimMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_control = std::make_unique<SimControl>(m_dir);
        ASSERT_TRUE(m_control->Init({})) << m_control->LastError();
    }

    SimControl& Control() { return *m_control; }
    const std::string& Dir() const { return m_dir; }

    // A failed open is recorded with its reason but doesn't stop the test, so the caller can get
    // nullptr.
    std::unique_ptr<IMachine> Open() {
        std::string error;
        auto machine = OpenSimMachine(m_dir, error);
        EXPECT_NE(machine, nullptr) << error;
        return machine;
    }

    void AddEnclosure(int family, std::vector<char> letters, std::vector<uint64_t> offsets = {}) {
        EnclosureOptions options;
        options.family = family;
        options.letters = std::move(letters);
        options.offsets = std::move(offsets);
        ASSERT_TRUE(Control().AddEnclosure(options)) << Control().LastError();
    }

  private:
    // Must stay above m_dir, whose initializer uses it.
    pv::test::TempFolder m_folder;
    std::string m_dir = m_folder / "machine";
    std::unique_ptr<SimControl> m_control;
};

}  // namespace pv::sim::testing
