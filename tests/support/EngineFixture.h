#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/engine/CopyEngine.h"
#include "core/job/BackupSession.h"
#include "support/FakeRunHost.h"
#include "support/TempFolder.h"
#include "support/TestMachine.h"

namespace pv::test {

// Files to plant, by path relative to the temporary folder; a path ending
// in '/' is a folder.
using Planting = std::vector<std::pair<std::string, std::string>>;

inline void Plant(const std::string& base, const Planting& planting) {
    for (const auto& [relative, content] : planting) {
        if (relative.ends_with('/'))
            MakeFolder(base + "/" + relative);
        else
            WriteFile(base + "/" + relative, content);
    }
}

// Two drives below a temporary folder: C (index 2) at c/ holds the sources,
// E (index 4) at e/ the backups; the enclosure is present.
class EngineFixture : public ::testing::Test {
  protected:
    EngineFixture() : session(machine, host) {
        MakeFolder(temp / "c");
        MakeFolder(temp / "e");
        machine.drives.Add(2, temp / "c", 0x11112222);
        machine.drives.Add(4, temp / "e", 0x1A2B3C4D);
        session.run.devicePresent.store(1);
    }

    CopyEngine& Engine() {
        if (!m_engine) m_engine.emplace(session);
        return *m_engine;
    }
    std::string At(const std::string& relative) const { return temp / relative; }

    TempFolder temp;
    TestMachine machine;
    FakeRunHost host;
    BackupSession session;

  private:
    std::optional<CopyEngine> m_engine;
};

}  // namespace pv::test
