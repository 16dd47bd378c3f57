#include "gui/app/CBackupApp.h"

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstring>

#include "core/Version.h"
#include "gui/app/CBackupDlg.h"
#include "gui/app/DemoEnclosure.h"
#include "gui/app/DemoMachine.h"
#include "gui/app/InstanceChannel.h"
#include "gui/app/InstanceLock.h"
#include "gui/app/SessionEnd.h"
#include "gui/app/SimEnclosureWindow.h"
#include "platform/machine/MachineFactory.h"
#include "platform/machine/RunRecordFile.h"
#include "platform/machine/UserSettingsPath.h"

namespace pv::app {
namespace {

constexpr char kUsage[] =
    "Usage: pressvault [--simulate DIR] [--install-folder DIR] [--demo] [--version]\n"
    "Without an enclosure the program waits in the notification area; --demo shows it with a "
    "simulated one.\n"
    "  --simulate DIR        use the simulated machine in DIR (also PRESSVAULT_SIM), with\n"
    "                        DIR/install as the install folder\n"
    "  --install-folder DIR  the folder of the job, marker and language files\n"
    "  --demo                a simulated machine with one enclosure, and its window\n"
    "  --version             print the version\n";

// Qt ends a program that finds no display with an abort and advice to
// reinstall it; said in one line instead, with what to use without one. The
// platforms that draw on a desktop need its display; any other platform asked
// for (offscreen, vnc, ...) brings its own.
bool HasDesktop(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0) return true;
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    const bool drawsOnDesktop =
        platform.isEmpty() || platform.startsWith("xcb") || platform.startsWith("wayland");
    return !drawsOnDesktop || !qgetenv("DISPLAY").isEmpty() ||
           !qgetenv("WAYLAND_DISPLAY").isEmpty();
}

}  // namespace

CommandLine CommandLine::Parse(const QStringList& args) {
    CommandLine cl;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                cl.error = a + QStringLiteral(" needs a folder");
                return std::nullopt;
            }
            return args[++i].toStdString();
        };
        if (a == QLatin1String("--simulate"))
            cl.simulateDir = value();
        else if (a == QLatin1String("--install-folder"))
            cl.installFolder = value();
        else if (a == QLatin1String("--demo"))
            cl.demo = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            cl.help = true;
        else if (a == QLatin1String("--version"))
            cl.version = true;
        else
            cl.error = QStringLiteral("unknown argument ") + a;
        if (!cl.error.isEmpty()) break;
    }
    if (cl.error.isEmpty() && cl.demo && cl.simulateDir)
        cl.error = QStringLiteral("--demo brings its own simulated machine; leave out --simulate");
    return cl;
}

QString CBackupApp::StartupNotice(bool devicePresent, bool notificationArea) {
    if (devicePresent) return QString();
    return notificationArea
               ? QStringLiteral("no backup enclosure attached; waiting in the notification area")
               : QStringLiteral("no backup enclosure attached; waiting on the task bar");
}

void CBackupApp::ConnectSecondStart(InstanceChannel& channel, CBackupDlg& dlg,
                                    DemoEnclosure* demo) {
    QObject::connect(&channel, &InstanceChannel::ShowRequested, &dlg,
                     &CBackupDlg::ShowFromSecondStart);
    // A second start, with --demo or without, brings the demo's window back too.
    if (demo)
        QObject::connect(&channel, &InstanceChannel::ShowRequested, demo,
                         &DemoEnclosure::BringBack);
}

int CBackupApp::InitInstance(int argc, char** argv) {
    // Read before the desktop is reached, so that --help works without one.
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    const CommandLine cl = CommandLine::Parse(args);
    if (cl.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("%s %s\n", kProgramName, VersionText());
        return 0;
    }
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "pressvault: %s\n%s", qPrintable(cl.error), kUsage);
        return 2;
    }
    if (!HasDesktop(argc, argv)) {
        std::fputs(
            "pressvault: no desktop session (DISPLAY and WAYLAND_DISPLAY are not set): the "
            "window needs one; without it use pressvault-cli\n",
            stderr);
        return 1;
    }

    QApplication app(argc, argv);
    // The window hides into the notification area and message boxes come and
    // go while it is hidden: only the main window's end ends the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Ties the windows to the menu entry and its icon on the desktop.
    QGuiApplication::setDesktopFileName(QStringLiteral("pressvault"));

    InstanceLock lock;
    InstanceChannel channel(lock.SocketPath());
    switch (lock.Acquire()) {
        case InstanceLock::State::HeldByOther:
            // Another copy runs: it is asked to show its window, and this
            // copy ends without a window or tray icon of its own.
            channel.AskToShow();
            return 0;
        case InstanceLock::State::Owned:
            channel.Listen();
            break;
        case InstanceLock::State::Unavailable:
            break;  // runs as the first copy, as when no lock can be made
    }

    MachineOptions machineOptions;
    machineOptions.simulateDir = cl.simulateDir;
    std::optional<std::string> installFolder = cl.installFolder;
    if (cl.demo) {
        QString error;
        if (!DemoMachine::Ensure(error)) {
            std::fprintf(stderr, "pressvault: the demo machine cannot be made: %s\n",
                         qPrintable(error));
            return 1;
        }
        machineOptions.simulateDir = DemoMachine::Folder().toStdString();
    }
    // A simulated machine, the demo's too, keeps its job and marker files
    // beside it.
    if (const auto simulated = SimulatedInstallFolder(machineOptions);
        simulated && !installFolder) {
        installFolder = simulated;
        QDir().mkpath(QString::fromStdString(*simulated));
    }
    OpenedMachine opened = OpenMachine(machineOptions);
    if (!opened.machine) {
        std::fprintf(stderr, "pressvault: %s\n", opened.error.c_str());
        return 1;
    }

    AppOptions options;
    options.installFolder.overrideFolder = installFolder;
    options.runRecordPath = RunRecordPath(machineOptions);
    options.settingsPath = UserSettingsPath(machineOptions);
    CBackupDlg dlg(std::move(opened.machine), options);
    DemoEnclosure* demo =
        cl.demo ? new DemoEnclosure(dlg, DemoMachine::Folder(), DemoMachine::kEnclosureLetter)
                : nullptr;
    ConnectSecondStart(channel, dlg, demo);
    QObject::connect(&dlg, &QDialog::finished, &app,
                     [](int result) { QCoreApplication::exit(result); });
    // The session's end, or a stop signal, ends the window after its run.
    SessionEnd sessionEnd;
    QObject::connect(&sessionEnd, &SessionEnd::Ended, &dlg, &CBackupDlg::EndSession);
    // The demo's two windows are placed before the main one shows, so that
    // the window manager puts it there.
    if (demo) demo->Place();
    dlg.OnInitDialog();
    // Started by hand with nothing attached, the program would otherwise show
    // nothing and say nothing.
    if (isatty(STDERR_FILENO)) {
        const QString notice =
            StartupNotice(dlg.Session().run.devicePresent.load(std::memory_order_acquire) != 0,
                          dlg.HasNotificationArea());
        if (!notice.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(notice));
    }
    if (demo) demo->BringBack();
    const int result = dlg.Ended() ? 0 : app.exec();
    channel.Close();
    lock.Release();
    return result;
}

}  // namespace pv::app
