/*
 * Gives each derived test its own simulated machine, stored in a temporary directory. SetUp has a
 * SimControl initialise that directory, tests change the simulation through the control, and Open
 * attaches an IMachine to the same path. SetUp must have succeeded before Open or AddEnclosure is
 * used.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/IMachine.h"
#include "platform/sim/SimControl.h"
#include "platform/sim/SimMachine.h"

namespace pv::sim::testing {

// A fresh simulated machine in a temporary folder, removed afterwards.
class SimMachineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/pv-sim-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp creates just the outer folder and the machine goes into a subfolder, which is
        // why TearDown removes the parent path.
        m_dir = std::string(pattern) + "/machine";
        m_control = std::make_unique<SimControl>(m_dir);
        ASSERT_TRUE(m_control->Init({})) << m_control->LastError();
    }

    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(m_dir).parent_path(), ec);
    }

    SimControl& Control() { return *m_control; }
    const std::string& Dir() const { return m_dir; }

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
        // A failed ASSERT returns from this helper, not from the test that called it.
        ASSERT_TRUE(Control().AddEnclosure(options)) << Control().LastError();
    }

  private:
    std::string m_dir;
    std::unique_ptr<SimControl> m_control;
};

}  // namespace pv::sim::testing
