#pragma once

#include <QObject>

class QSocketNotifier;

namespace pv::app {

// SIGTERM (the desktop session ending), SIGHUP (the terminal going) and
// SIGINT, carried to the window's thread: the handler only writes the
// signal's number to a pipe, whose other end the event loop reads. A second
// such signal is not caught and ends the program at once, as it would have.
class SessionEnd : public QObject {
    Q_OBJECT
  public:
    explicit SessionEnd(QObject* parent = nullptr);
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

  signals:
    void Ended(int signal);

  private:
    void OnReadable();

    QSocketNotifier* m_notifier = nullptr;
};

// Ends the program by the signal, as if it had not been caught, so that its
// exit status is 128 + the signal.
[[noreturn]] void EndBySignal(int signal);

}  // namespace pv::app
