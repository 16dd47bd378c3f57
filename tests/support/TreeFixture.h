#pragma once

// Folder fixtures for the folder tree's tests: drives that are temporary
// folders, served by a drive source the test controls and browsed as on the
// real machine.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <optional>

#include "gui/treectrl/TreeFileCtrl.h"
#include "platform/IDriveSource.h"
#include "platform/linux/LinuxFolderBrowser.h"

namespace pv::test {

class FakeDriveSource : public IDriveSource {
  public:
    DriveList drives;
    std::map<int, std::optional<uint32_t>> serials;  // missing index: serial 0x1234

    DriveList Drives() override { return drives; }
    std::optional<uint32_t> VolumeSerial(int index) override {
        auto it = serials.find(index);
        return it == serials.end() ? std::optional<uint32_t>(0x1234) : it->second;
    }
};

class TreeFixture {
  public:
    TreeFixture() { QVERIFY(dir_.isValid()); }

    // A drive whose root is a new folder below the fixture; returns the root.
    QString AddDrive(int index, const QString& folder, DriveType type = DriveType::Fixed,
                     const std::string& label = {}) {
        QDir(dir_.path()).mkpath(folder);
        const QString root = dir_.path() + '/' + folder + '/';
        source.drives.push_back({index, root.toStdString(), type, label, "ext4", ""});
        return root;
    }

    static void MakeDirs(const QString& root, const QStringList& relative) {
        for (const QString& r : relative) QVERIFY(QDir(root).mkpath(r));
    }
    static void MakeFile(const QString& path) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // A tree that lists the given drives and fills items as the main
    // window's expanding handler does.
    void Attach(CTreeFileCtrl& tree, std::initializer_list<int> listed) {
        tree.SetDriveSource(&source);
        tree.SetFolderBrowser(&folders);
        for (int index : listed) tree.driveFilter[index] = 1;
        QObject::connect(&tree, &QTreeWidget::itemExpanded, &tree, [&tree](QTreeWidgetItem* item) {
            if (tree.GetHasChildren(item) && item->childCount() == 0)
                tree.HandleItemExpanding(item);
        });
        tree.Initialize();
    }

    static QStringList ChildNames(CTreeFileCtrl& tree, QTreeWidgetItem* item) {
        QStringList names;
        for (int i = 0; item && i < item->childCount(); ++i)
            names << tree.ItemInfo(item->child(i))->name;
        return names;
    }

    FakeDriveSource source;
    linux_platform::LinuxFolderBrowser folders;

  private:
    QTemporaryDir dir_;
};

}  // namespace pv::test
