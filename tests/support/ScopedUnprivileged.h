#pragma once

#include <unistd.h>

namespace pv::test {

// Runs the scope with the file permissions of an ordinary user when the
// tests run as root, so that modes are enforced. Every thread of the test
// takes the ordinary user's ids (the C library's setresuid changes them for
// all of them), as the copy layer's helper threads work for the thread that
// asks; the saved ids stay root's, so that the scope can give them back.
class ScopedUnprivileged {
  public:
    static constexpr unsigned kNobody = 65534;

    ScopedUnprivileged() {
        if (geteuid() == 0) {
            m_switched = setresgid(-1, kNobody, -1) == 0 && setresuid(-1, kNobody, -1) == 0;
        }
    }
    ~ScopedUnprivileged() {
        if (m_switched) {
            (void)setresuid(-1, 0, -1);
            (void)setresgid(-1, 0, -1);
        }
    }
    ScopedUnprivileged(const ScopedUnprivileged&) = delete;
    ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

  private:
    bool m_switched = false;
};

}  // namespace pv::test
