/*
 * Builds the demo's simulated machine on disk, or brings an existing one up to date. Ensure is the
 * entry: it makes the sample home first, then either checks where drive C of an existing machine
 * points or initialises a new machine and adds its enclosure. The folders all derive from
 * Folder(), so the steps agree on paths without sharing state. A step that fails fills the
 * caller's error text and ends the sequence.
 */
#include "gui/app/DemoMachine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include "platform/sim/MachineFolder.h"
#include "platform/sim/SimControl.h"

namespace pv::app {
namespace {

// The demo's sample files: a few folders of what a home holds.
struct SampleFile {
    const char* path;
    const char* text;
};
constexpr SampleFile kSampleTexts[] = {
    {"Documents/shopping-list.txt", "bread\nmilk\napples\ncoffee\n"},
    {"Documents/Letters/to-grandma.txt",
     "Dear Grandma,\n\nthe garden is in bloom and the cat sends her regards.\n"},
    {"Documents/Letters/to-the-landlord.txt", "Dear Sir,\n\nthe heating works again. Thank you.\n"},
    {"Music/playlist.txt", "1. Morning song\n2. Rainy afternoon\n3. Night train\n"},
    {"Projects/Garden/plan.md", "# The garden\n\n- tomatoes by the wall\n- herbs by the door\n"},
};
constexpr const char* kSamplePictures[] = {"Pictures/Holiday/beach.png",
                                           "Pictures/Holiday/sunset.png"};

// Creates the parent folders as needed and replaces a file that is already there. A short write
// counts as a failure, just like a file that cannot be opened.
bool WriteSample(const QString& path, const QByteArray& bytes, QString& error) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size()) return true;
    error = path + ": " + file.errorString();
    return false;
}

// A small picture of a sky over the sea, shade by shade.
QImage SamplePicture(int shade) {
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 70);
    sky.setColorAt(0, QColor(40 + shade, 110, 200 - shade));
    sky.setColorAt(1, QColor(250, 200 - shade, 120));
    painter.fillRect(0, 0, 160, 70, sky);
    painter.fillRect(0, 70, 160, 50, QColor(30, 90 + shade / 2, 140));
    return image;
}

}  // namespace

QString DemoMachine::Folder() {
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset and an empty variable are treated alike, and both fall back to the folder under the
    // home directory.
    if (data.isEmpty()) data = QDir::homePath() + QStringLiteral("/.local/share");
    return data + QStringLiteral("/pressvault/demo");
}

QString DemoMachine::InstallFolder() { return Folder() + QStringLiteral("/install"); }

QString DemoMachine::SampleHome() { return Folder() + QStringLiteral("/home"); }

bool DemoMachine::MakeSampleHome(QString& error) {
    // Made once; what the user changes in it afterwards stays.
    if (QFileInfo::exists(SampleHome())) return true;
    for (const SampleFile& sample : kSampleTexts)
        if (!WriteSample(SampleHome() + '/' + QString::fromUtf8(sample.path), sample.text, error))
            return false;
    int shade = 0;
    for (const char* path : kSamplePictures) {
        const QString file = SampleHome() + '/' + QString::fromUtf8(path);
        QDir().mkpath(QFileInfo(file).path());
        // The shade grows before it is used, so the first picture gets 40 and the second 80; the
        // top of the sky is then (80, 110, 160) in one and (120, 110, 120) in the other.
        if (!SamplePicture(shade += 40).save(file, "PNG")) {
            error = file + ": the picture cannot be written";
            return false;
        }
    }
    return true;
}

bool DemoMachine::MoveDriveCToSampleHome(QString& error) {
    sim::SimControl control(Folder().toStdString());
    const auto state = control.State();
    const sim::SimDrive* c = state ? state->FindDrive(2) : nullptr;
    const QString root = SampleHome() + '/';
    // No readable state or no drive C means there is nothing to move, which counts as success, as
    // does a drive C that already has this root.
    if (!c || QString::fromStdString(c->root) == root) return true;
    // The root changes before the job file is touched, so when this fails the old job stays where
    // it was.
    if (!control.SetDriveRoot('C', root.toStdString())) {
        error = QString::fromStdString(control.LastError());
        return false;
    }
    // The job saved on the old drive C names the user's own folders; it is
    // set aside, not run again on them.
    const QString job = InstallFolder() + QStringLiteral("/path.txt");
    if (QFileInfo::exists(job))
        QFile::rename(job, InstallFolder() + QStringLiteral("/path-before-the-sample-home.txt"));
    return true;
}

bool DemoMachine::Ensure(QString& error) {
    const QString folder = Folder();
    // The install folder lies inside the machine's folder, so this one call creates both.
    QDir().mkpath(InstallFolder());
    if (!MakeSampleHome(error)) return false;
    // The machine file decides between the two paths: where it exists, Init and AddEnclosure are
    // skipped and only drive C's root is looked at.
    if (QFileInfo::exists(folder + '/' + QString::fromUtf8(sim::MachineFolder::kMachineFile)))
        return MoveDriveCToSampleHome(error);
    sim::SimControl control(folder.toStdString());
    sim::InitOptions init;
    init.systemRoot = SampleHome().toStdString();
    sim::EnclosureOptions enclosure;
    enclosure.family = 1;
    enclosure.letters = {kEnclosureLetter};
    enclosure.label = "Demo backup disk";
    // The enclosure is added only once Init has succeeded, so LastError belongs to whichever of
    // the two calls failed.
    if (!control.Init(init) || !control.AddEnclosure(enclosure)) {
        error = QString::fromStdString(control.LastError());
        return false;
    }
    return true;
}

}  // namespace pv::app
