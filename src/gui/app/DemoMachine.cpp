#include "gui/app/DemoMachine.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/sim/MachineFolder.h"
#include "platform/sim/SimControl.h"

namespace pv::app {

QString DemoMachine::Folder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/pressvault/demo");
}

QString DemoMachine::InstallFolder() { return Folder() + QStringLiteral("/install"); }

bool DemoMachine::Ensure(QString& error) {
    const QString folder = Folder();
    QDir().mkpath(InstallFolder());
    if (QFileInfo::exists(folder + '/' + QString::fromUtf8(sim::MachineFolder::kMachineFile)))
        return true;
    sim::SimControl control(folder.toStdString());
    sim::InitOptions init;
    init.systemRoot = QDir::homePath().toStdString();
    sim::EnclosureOptions enclosure;
    enclosure.family = 1;
    enclosure.letters = {kEnclosureLetter};
    enclosure.label = "Demo backup disk";
    if (!control.Init(init) || !control.AddEnclosure(enclosure)) {
        error = QString::fromStdString(control.LastError());
        return false;
    }
    return true;
}

}  // namespace pv::app
