#include "platform/linux/FolderChangeWatcher.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace pv::linux_platform {
namespace {

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

void LowerToIdlePriority() {
    sched_param param{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);  // best effort
}

}  // namespace

FolderChangeWatcher::FolderChangeWatcher(bool countFiles, Report report)
    : countFiles_(countFiles), report_(std::move(report)) {}

FolderChangeWatcher::~FolderChangeWatcher() {
    Stop();
    Wait();
    if (notifyFd_ >= 0) close(notifyFd_);
    if (stopFd_ >= 0) close(stopFd_);
}

bool FolderChangeWatcher::Start(const std::string& root) {
    if (thread_.joinable() || notifyFd_ >= 0) return false;
    notifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    stopFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (notifyFd_ < 0 || stopFd_ < 0) return false;
    rootWatch_ = inotify_add_watch(notifyFd_, root.c_str(), kNameEvents | IN_ONLYDIR);
    if (rootWatch_ < 0) return false;
    running_.store(true, std::memory_order_release);
    thread_ = std::thread([this] { Run(); });
    return true;
}

bool FolderChangeWatcher::Watch(const std::string& folder) {
    if (notifyFd_ < 0) return false;
    return inotify_add_watch(notifyFd_, folder.c_str(), kNameEvents | IN_ONLYDIR) >= 0;
}

void FolderChangeWatcher::Stop() {
    if (stopFd_ < 0) return;
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = write(stopFd_, &one, sizeof one);
}

void FolderChangeWatcher::Wait() {
    if (thread_.joinable()) thread_.join();
}

FolderChangeWatcher::Drained FolderChangeWatcher::DrainChanges() {
    bool counts = false;
    bool rootGone = false;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = read(notifyFd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: the queue is empty
        for (ssize_t pos = 0; pos < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + pos);
            if (event->mask & IN_Q_OVERFLOW) counts = true;
            if ((event->mask & IN_IGNORED) && event->wd == rootWatch_) rootGone = true;
            if ((event->mask & kNameEvents) && (countFiles_ || (event->mask & IN_ISDIR)))
                counts = true;
            pos += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    if (rootGone) return Drained::RootGone;
    return counts ? Drained::Change : Drained::Nothing;
}

void FolderChangeWatcher::Run() {
    LowerToIdlePriority();
    pollfd fds[2] = {{notifyFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents) break;
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
        if (!(fds[0].revents & POLLIN)) continue;
        const Drained drained = DrainChanges();
        if (drained == Drained::RootGone) break;
        if (drained == Drained::Change && !report_()) break;
    }
    running_.store(false, std::memory_order_release);
}

}  // namespace pv::linux_platform
