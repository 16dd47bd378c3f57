// The single-instance lock and the channel through which a second copy asks
// the first to show its window.
#include <sys/stat.h>
#include <unistd.h>

#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "gui/app/CBackupApp.h"
#include "gui/app/CBackupDlg.h"
#include "gui/app/DemoEnclosure.h"
#include "gui/app/InstanceChannel.h"
#include "gui/app/InstanceLock.h"
#include "support/AppSimMachine.h"

using pv::app::CBackupApp;
using pv::app::DemoEnclosure;
using pv::app::InstanceChannel;
using pv::app::InstanceLock;

// Checks that one copy at a time owns the lock, and that a later copy reaches the owner through a
// socket whose path the lock gives out. init() points XDG_RUNTIME_DIR at a private folder inside
// m_dir, so the lock lands there and not in the user's real runtime folder. The tests that listen
// acquire the lock first and build the channel on its SocketPath(). The asking side is a thread, a
// bare socket or a real second process. m_dir lives as long as the test object, so its files carry
// over between tests.
class AppInstanceTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir m_dir;
    QByteArray m_savedRuntime;

    // The mode is set by chmod after the folder exists, because mkpath() applies the umask and
    // leaves a folder that is already there as it is. That makes the call repeatable: init() asks
    // for "run" again before each test and gets it back with mode 0700.
    QString MakeFolder(const QString& name, mode_t mode) {
        const QString path = m_dir.path() + '/' + name;
        QDir().mkpath(path);
        ::chmod(QFile::encodeName(path).constData(), mode);
        return path;
    }

  private slots:
    void init() {
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        // Mode 0700 matters here: RuntimeFolder() passes over a folder that others may enter, and
        // the lock path would then lie outside m_dir.
        qputenv("XDG_RUNTIME_DIR", MakeFolder("run", 0700).toUtf8());
    }
    void cleanup() { qputenv("XDG_RUNTIME_DIR", m_savedRuntime); }

    // Both locks live in this one process, so the lock has to tell two owners apart even there,
    // not just two processes. The second object is refused first and then tries again after
    // Release(), which shows that a refusal does not spoil it for a later Acquire().
    void secondLockSeesTheFirst() {
        InstanceLock first;
        QCOMPARE(first.Acquire(), InstanceLock::State::Owned);
        QVERIFY(first.LockPath().startsWith(m_dir.path() + "/run/"));
        InstanceLock second;
        QCOMPARE(second.Acquire(), InstanceLock::State::HeldByOther);
        first.Release();
        QCOMPARE(second.Acquire(), InstanceLock::State::Owned);
    }

    void runtimeFolderMustBePrivate_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("private folder") << "0700" << true;
        QTest::newRow("group may enter") << "0750" << false;
        QTest::newRow("everyone may write") << "0777" << false;
        QTest::newRow("link to a private folder") << "link" << false;
        QTest::newRow("missing") << "missing" << false;
        QTest::newRow("unset") << "unset" << false;
    }
    void runtimeFolderMustBePrivate() {
        QFETCH(QString, kind);
        QFETCH(bool, accepted);
        QString path;
        if (kind == "link") {
            path = m_dir.path() + "/link";
            // The folder behind the link is private by itself, so the link is the one reason left
            // to refuse this path.
            QFile::link(MakeFolder("target", 0700), path);
        } else if (kind == "missing") {
            path = m_dir.path() + "/nothing-here";
        } else if (kind != "unset") {
            // The row's text is read as octal and also names the folder: "0750" makes "f0750" with
            // mode 0750, so no row meets a folder left by another. The "unset" row matches no
            // branch and keeps path empty.
            path = MakeFolder("f" + kind, kind.toUInt(nullptr, 8));
        }
        QCOMPARE(InstanceLock::IsPrivateFolder(path), accepted);
        qputenv("XDG_RUNTIME_DIR", path.toUtf8());
        const QString folder = InstanceLock::RuntimeFolder();
        if (accepted) {
            QCOMPARE(folder, path);
        } else {
            // Falls back to a folder of the user's own, never the one given.
            QVERIFY(folder != path);
            QVERIFY(InstanceLock::IsPrivateFolder(folder));
        }
    }

    // AskToShow() blocks its thread until it has an outcome, while the server needs this thread's
    // event loop to take the connection. On one thread the two would wait for each other, so the
    // asker gets its own and QTRY_COMPARE keeps the loop turning. answered is read after join(),
    // which orders the thread's write before the read.
    void secondCopyAsksTheFirstToShow() {
        InstanceLock lock;
        QCOMPARE(lock.Acquire(), InstanceLock::State::Owned);
        InstanceChannel server(lock.SocketPath());
        QVERIFY(server.Listen());
        QSignalSpy shown(&server, &InstanceChannel::ShowRequested);

        // The second copy's blocking call runs beside the first's event loop.
        bool answered = false;
        std::thread second([&] { answered = InstanceChannel(lock.SocketPath()).AskToShow(); });
        QTRY_COMPARE(shown.count(), 1);
        second.join();
        QVERIFY(answered);
    }

    // The program started a second time, as the user starts it: it asks the
    // running copy, wired as the program wires it, and the hidden main
    // window and the demo's closed enclosure window come up.
    void aSecondStartBringsTheWindowsUp() {
        InstanceLock lock;
        QCOMPARE(lock.Acquire(), InstanceLock::State::Owned);
        InstanceChannel channel(lock.SocketPath());
        QVERIFY(channel.Listen());
        pv::apptest::AppSimMachine sim;
        sim.AddEnclosure(1, {'E'});
        auto dlg = sim.Window();
        DemoEnclosure* demo = new DemoEnclosure(*dlg, sim.Control().Dir().c_str(), 'E');
        CBackupApp::ConnectSecondStart(channel, *dlg, demo);
        dlg->OnInitDialog();
        demo->BringBack();
        dlg->Minimize();
        demo->Window().close();
        // Both windows must be down before the second start, or the checks after it would pass
        // without any request having arrived.
        QVERIFY(!dlg->isVisible());
        QVERIFY(!demo->Window().isVisible());

        QProcess second;
        // The child's environment is copied from this process, with XDG_RUNTIME_DIR as init() set
        // it. It therefore looks for the lock in the same folder and finds it held by this test.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(PRESSVAULT_BIN_DIR "/pressvault",
                     {"--simulate", QString::fromStdString(sim.Control().Dir()), "--install-folder",
                      sim.InstallFolder()});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(dlg->isVisible(), 20000);
        QVERIFY(!dlg->HiddenInTray());
        QTRY_VERIFY(demo->Window().isVisible());
        // The second copy has to end by itself with code 0 after asking; one that opened a window
        // of its own would still be running when the time is up.
        QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
    }

    void leftoverSocketIsReplaced() {
        InstanceLock lock;
        QCOMPARE(lock.Acquire(), InstanceLock::State::Owned);
        {
            InstanceChannel crashed(lock.SocketPath());
            QVERIFY(crashed.Listen());
        }
        // An ordinary file now stands at the socket's path with nobody listening behind it.
        // Listen() has to succeed in spite of it, since the lock held above shows that no other
        // copy owns that path.
        QFile leftover(lock.SocketPath());
        leftover.open(QIODevice::WriteOnly);
        leftover.close();
        InstanceChannel server(lock.SocketPath());
        QVERIFY(server.Listen());
    }

    void askerRefusesWhatIsNotTheUsersSocket() {
        // A plain file in the socket's place is not a channel to talk to.
        const QString path = m_dir.path() + "/run/not-a-socket";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QVERIFY(!InstanceChannel(path).AskToShow(200));
        QVERIFY(!InstanceChannel(m_dir.path() + "/run/absent").AskToShow(200));
    }

    void otherRequestsAreIgnored() {
        InstanceLock lock;
        QCOMPARE(lock.Acquire(), InstanceLock::State::Owned);
        InstanceChannel server(lock.SocketPath());
        QVERIFY(server.Listen());
        QSignalSpy shown(&server, &InstanceChannel::ShowRequested);
        QLocalSocket socket;
        socket.connectToServer(lock.SocketPath());
        QVERIFY(socket.waitForConnected(1000));
        socket.write("quit\n");
        socket.flush();
        // The server dropping the connection marks the point where it has dealt with the request.
        // Counting signals before that would prove nothing, as zero is also the count before
        // anything was read.
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(shown.count(), 0);
    }
};

QTEST_MAIN(AppInstanceTest)
#include "AppInstanceTest.moc"
