#include "gui/app/CBackupApp.h"

#include <QApplication>
#include <cstdio>

#include "gui/app/CBackupDlg.h"
#include "gui/app/DemoMachine.h"
#include "gui/app/InstanceChannel.h"
#include "gui/app/InstanceLock.h"
#include "gui/app/SimEnclosureWindow.h"
#include "platform/machine/MachineFactory.h"
#include "platform/machine/RunRecordFile.h"

namespace pv::app {
namespace {

constexpr char kUsage[] =
    "Usage: pressvault [--simulate DIR] [--install-folder DIR] [--demo]\n"
    "  --simulate DIR        use the simulated machine in DIR (also PRESSVAULT_SIM)\n"
    "  --install-folder DIR  the folder of the job, marker and language files\n"
    "  --demo                a simulated machine with one enclosure, and its window\n";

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
        else
            cl.error = QStringLiteral("unknown argument ") + a;
        if (!cl.error.isEmpty()) break;
    }
    if (cl.error.isEmpty() && cl.demo && cl.simulateDir)
        cl.error = QStringLiteral("--demo brings its own simulated machine; leave out --simulate");
    return cl;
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
    if (!cl.error.isEmpty()) {
        std::fprintf(stderr, "pressvault: %s\n%s", qPrintable(cl.error), kUsage);
        return 2;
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
        // The demo keeps its job and marker files beside its machine.
        if (!installFolder) installFolder = DemoMachine::InstallFolder().toStdString();
    }
    OpenedMachine opened = OpenMachine(machineOptions);
    if (!opened.machine) {
        std::fprintf(stderr, "pressvault: %s\n", opened.error.c_str());
        return 1;
    }

    AppOptions options;
    options.installFolder.overrideFolder = installFolder;
    options.runRecordPath = RunRecordPath(machineOptions);
    CBackupDlg dlg(std::move(opened.machine), options);
    QObject::connect(&channel, &InstanceChannel::ShowRequested, &dlg,
                     &CBackupDlg::ShowFromSecondStart);
    QObject::connect(&dlg, &QDialog::finished, &app, &QCoreApplication::quit);
    dlg.OnInitDialog();
    std::unique_ptr<SimEnclosureWindow> enclosure;
    if (cl.demo) {
        enclosure = std::make_unique<SimEnclosureWindow>(DemoMachine::Folder(),
                                                         DemoMachine::kEnclosureLetter);
        // Beside the main window, where it does not cover the trees.
        enclosure->adjustSize();
        enclosure->move(dlg.frameGeometry().right() + 16, dlg.frameGeometry().top());
        enclosure->show();
    }
    if (!dlg.Ended()) app.exec();
    channel.Close();
    lock.Release();
    return 0;
}

}  // namespace pv::app
