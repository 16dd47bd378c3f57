/*
 * Keeps a poll timer as a running flag and a due time under one mutex, without a thread of its
 * own. The caller sleeps for UntilNextTick and then asks TakeTick, which moves the due time on.
 */
#include "tools/cli/WatchDeviceHost.h"

#include <algorithm>
#include <cstdio>

namespace pv::cli {

void WatchDeviceHost::StopPollTimer() {
    std::lock_guard lock(m_mutex);
    m_running = false;
}

void WatchDeviceHost::StartPollTimer() {
    std::lock_guard lock(m_mutex);
    m_running = true;
    m_next = Clock::now() + kPeriod;
}

void WatchDeviceHost::SetDeviceState(bool present) { Announce(present); }

void WatchDeviceHost::Announce(bool present) {
    std::fprintf(stderr, "pressvault-cli watch: %s\n",
                 present ? "backup device present" : "no backup device");
}

std::chrono::milliseconds WatchDeviceHost::UntilNextTick() {
    std::lock_guard lock(m_mutex);
    if (!m_running) return kPeriod;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_next - Clock::now());
    return std::clamp(left, std::chrono::milliseconds(0), kPeriod);
}

bool WatchDeviceHost::TakeTick() {
    std::lock_guard lock(m_mutex);
    const auto now = Clock::now();
    if (!m_running || now < m_next) return false;
    // A tick that came late is not made up for, as with a window timer.
    m_next += kPeriod;
    // Due at 1000 ms and taken at 1030, the next tick is at 1500; taken at 1700, it is at 2200.
    if (m_next <= now) m_next = now + kPeriod;
    return true;
}

}  // namespace pv::cli
