#pragma once

// A simulated machine in a temporary folder for the window's tests: drive C
// with a few folders, optionally enclosures, an install folder of its own and
// a message log that answers every message box at once.

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/app/CBackupDlg.h"
#include "platform/sim/SimControl.h"
#include "platform/sim/SimMachine.h"

namespace pv::apptest {

class AppSimMachine {
  public:
    AppSimMachine() : m_control(Path("machine").toStdString()) {
        QDir().mkpath(SystemRoot());
        QDir().mkpath(InstallFolder());
        sim::InitOptions init;
        init.systemRoot = SystemRoot().toStdString();
        if (!m_control.Init(init)) qFatal("sim init: %s", m_control.LastError().c_str());
        qputenv("PRESSVAULT_MESSAGE_LOG", LogFile().toUtf8());
    }
    ~AppSimMachine() { qunsetenv("PRESSVAULT_MESSAGE_LOG"); }

    QString Path(const QString& name) const { return m_dir.path() + '/' + name; }
    QString SystemRoot() const { return Path("c") + '/'; }
    QString InstallFolder() const { return Path("install"); }
    QString LogFile() const { return Path("messages.log"); }
    QString JobFile() const { return InstallFolder() + "/path.txt"; }
    // Where the program keeps the records of this machine's runs.
    QString RunRecordFile() const { return Path("machine") + "/state/runs.tsv"; }
    // The user's settings for the window.
    QString SettingsFile() const { return Path("config/pressvault.conf"); }
    // The clock the window's records and its "today" go by; nullptr: the system's.
    IWallClock* clock = nullptr;
    sim::SimControl& Control() { return m_control; }

    // Folders below drive C, given relative to its root.
    void MakeFolders(const QStringList& folders) {
        for (const QString& f : folders) QDir().mkpath(SystemRoot() + f);
    }

    void AddEnclosure(int family, std::vector<char> letters) {
        sim::EnclosureOptions options;
        options.family = family;
        options.letters = std::move(letters);
        if (!m_control.AddEnclosure(options)) qFatal("sim: %s", m_control.LastError().c_str());
    }

    // The root of a simulated drive, as the machine reports it.
    QString DriveRoot(char letter) {
        const auto state = m_control.State();
        const auto index = sim::DriveIndexOf(std::string(1, letter));
        const sim::SimDrive* drive = state && index ? state->FindDrive(*index) : nullptr;
        return drive ? QString::fromStdString(drive->root) : QString();
    }

    // The desktop has a notification area unless told otherwise; nullopt asks
    // the desktop (none offscreen).
    std::unique_ptr<app::CBackupDlg> Window(std::optional<bool> notificationArea = true) {
        return std::make_unique<app::CBackupDlg>(Machine(), Options(notificationArea));
    }

    // The machine as the program opens it, for a test to put a double in
    // front of, and the window's options on it.
    std::unique_ptr<IMachine> Machine() {
        std::string error;
        auto machine = sim::OpenSimMachine(m_control.Dir(), error);
        if (!machine) qFatal("sim open: %s", error.c_str());
        return machine;
    }
    app::AppOptions Options(std::optional<bool> notificationArea = true) const {
        app::AppOptions options;
        options.installFolder.overrideFolder = InstallFolder().toStdString();
        options.runRecordPath = RunRecordFile().toStdString();
        options.settingsPath = SettingsFile().toStdString();
        options.clock = clock;
        options.notificationArea = notificationArea;
        return options;
    }

    // The message boxes shown so far, "CAPTION<TAB>TEXT" each.
    QStringList Messages() const {
        QFile f(LogFile());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void ClearMessages() { QFile::remove(LogFile()); }

  private:
    QTemporaryDir m_dir;
    sim::SimControl m_control;
};

}  // namespace pv::apptest
