#pragma once

#include <string>

#include "platform/IDiskEjector.h"

namespace pv::sim {

// Safe removal on the simulated machine: the enclosure that holds the path's
// drive is detached, as when its disk is powered off, unless a program holds
// something open in one of its drive folders.
class SimEjector final : public IDiskEjector {
  public:
    explicit SimEjector(std::string dir) : m_dir(std::move(dir)) {}

    EjectResult Eject(const std::string& path) override;

  private:
    std::string m_dir;
};

}  // namespace pv::sim
