/*
 * Turns three signals into the Qt signal Ended by way of a pipe. The constructor opens the pipe,
 * watches its read end and only then installs the handlers. The handler writes one byte, and
 * OnReadable drains the pipe and emits Ended for each byte.
 */
#include "gui/app/SessionEnd.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cstdio>
#include <cstdlib>

namespace pv::app {
namespace {

int g_pipe[2] = {-1, -1};

extern "C" void OnSessionEndSignal(int signal) {
    const unsigned char number = static_cast<unsigned char>(signal);
    // write() is safe in a handler; a full pipe already holds a signal.
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &number, 1);
}

}  // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
    // Without a pipe no handler is installed, so the signals keep their former effect. A later
    // object reuses the open pipe.
    if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SessionEnd::OnReadable);
    struct sigaction action = {};
    action.sa_handler = &OnSessionEndSignal;
    // SA_RESETHAND works per signal number: after a SIGTERM, a first SIGINT is still caught.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaction(signal, &action, nullptr);
}

SessionEnd::~SessionEnd() {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal, SIG_DFL);
}

void SessionEnd::OnReadable() {
    unsigned char number = 0;
    while (::read(g_pipe[0], &number, 1) == 1) emit Ended(number);
}

void EndBySignal(int signal) {
    // Death by a signal skips the flush of stdio at exit, so buffered output is written first.
    std::fflush(nullptr);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    std::_Exit(128 + signal);  // not reached for these signals
}

}  // namespace pv::app
