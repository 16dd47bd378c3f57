#pragma once

namespace pv {

enum PollMode : int {
    POLL_TRIGGER = 1,
    POLL_KEY_CHECK = 2,
    POLL_WARM_UP = 3,
    NOTIFY_RUN_FAILED = 0x60,
    NOTIFY_RUN_DONE = 0x61,
    NOTIFY_RUN_STARTED = 0x62,
};

// PollDevice's result in mode 1 when it started the run thread.
inline constexpr int kPollRunStarted = 2;

// One exchange with one enclosure, as the run and the window ask for it.
class IButtonPoller {
  public:
    virtual ~IButtonPoller() = default;
    virtual int PollDevice(int family, int driveIndex, int mode) = 0;
};

}  // namespace pv
