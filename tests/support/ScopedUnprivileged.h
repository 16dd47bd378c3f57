#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace pv::test {

// Runs the scope with the file permissions of an ordinary user when the
// tests run as root, so that modes are enforced (this thread only: the
// filesystem ids are per thread).
class ScopedUnprivileged {
  public:
    static constexpr unsigned kNobody = 65534;

    ScopedUnprivileged() {
        if (geteuid() == 0) {
            setfsgid(kNobody);
            setfsuid(kNobody);
            m_switched = true;
        }
    }
    ~ScopedUnprivileged() {
        if (m_switched) {
            setfsuid(0);
            setfsgid(0);
        }
    }
    ScopedUnprivileged(const ScopedUnprivileged&) = delete;
    ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

  private:
    bool m_switched = false;
};

}  // namespace pv::test
