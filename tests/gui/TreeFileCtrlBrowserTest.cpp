// The folder tree on folders that only its machine knows: it lists, reads and
// watches through the machine's folder browser and nothing else.
#include <QtTest>

#include "gui/treectrl/TreeFileCtrl.h"
#include "support/FakeFolderBrowser.h"
#include "support/TreeFixture.h"

using namespace pv;
using namespace pv::test;

namespace {

// No such folder is on the disk; only the fake browser has it.
const QString kRoot = QStringLiteral("/nowhere-on-this-disk/c/");

// The tree is given pointers to the drive source and the folder browser. It is declared last and
// so destroyed first, while both still exist.
struct BrowsedTree {
    FakeDriveSource drives;
    FakeFolderBrowser folders;
    CTreeFileCtrl tree;

    BrowsedTree() {
        drives.drives.push_back({3, kRoot.toStdString(), DriveType::Fixed, "", "ext4", ""});
        folders.AddFolder(kRoot.toStdString() + "Docs/Inner");
        folders.AddFolder(kRoot.toStdString() + "Empty");
        folders.AddFolder(kRoot.toStdString() + ".cache");
        folders.AddFile(kRoot.toStdString() + "notes.txt");
        tree.SetDriveSource(&drives);
        tree.SetFolderBrowser(&folders);
        // The index matches the number 3 of the drive added above; the tree is told to show that
        // drive before it is initialized.
        tree.driveFilter[3] = 1;
        tree.Initialize();
        // Fills the computer item by a direct call, without a window or a click, so that the drive
        // has an item for PathToItem to find.
        tree.HandleItemExpanding(tree.ComputerItem());
    }

    // Looks the item up at every call, so no test relies on a pointer from before a refill.
    QTreeWidgetItem* Drive() { return tree.PathToItem(kRoot); }
};

}  // namespace

class TreeFileCtrlBrowserTest : public QObject {
    Q_OBJECT

  private slots:
    void listsTheBrowsersFolders() {
        BrowsedTree t;
        QTreeWidgetItem* drive = t.Drive();
        QVERIFY(drive);
        t.tree.HandleItemExpanding(drive);
        // The drive also holds ".cache" and "notes.txt", so this shows that hidden folders and
        // files are left out of the list.
        QCOMPARE(TreeFixture::ChildNames(t.tree, drive), (QStringList{"Docs", "Empty"}));
        // Neither folder has been expanded yet, so the tree must know from the browser that Docs
        // has something inside and Empty has not.
        QVERIFY(t.tree.GetHasChildren(t.tree.PathToItem(kRoot + "Docs")));
        QVERIFY(!t.tree.GetHasChildren(t.tree.PathToItem(kRoot + "Empty")));
        QVERIFY(t.tree.IsFolder(kRoot + "Docs"));
        QVERIFY(t.tree.IsFile(kRoot + "notes.txt"));
        QVERIFY(!t.tree.IsFolder(kRoot + "Gone"));
    }

    void refillsWhenTheBrowsersWatcherReports() {
        BrowsedTree t;
        t.tree.HandleItemExpanding(t.Drive());
        QCOMPARE(t.folders.watchers.size(), size_t(1));
        FakeFolderBrowser::Watcher* watcher = t.folders.watchers.front();
        QCOMPARE(QString::fromStdString(watcher->root_), kRoot);

        // Adding the folder to the fake does not reach the tree by itself; the watcher has to
        // report it. The refill is waited for, because it may come only when the event loop runs.
        t.folders.AddFolder(kRoot.toStdString() + "Added");
        QVERIFY(watcher->ReportChange());
        QTRY_COMPARE(TreeFixture::ChildNames(t.tree, t.Drive()),
                     (QStringList{"Added", "Docs", "Empty"}));
    }

    void withoutABrowserNoFolderShows() {
        FakeDriveSource drives;
        drives.drives.push_back({3, kRoot.toStdString(), DriveType::Fixed, "", "ext4", ""});
        CTreeFileCtrl tree;
        tree.SetDriveSource(&drives);
        tree.driveFilter[3] = 1;
        tree.Initialize();
        tree.HandleItemExpanding(tree.ComputerItem());
        // The drive still appears, because it comes from the drive source. Only what lies under it
        // needs the browser, so it has no children and nothing is watched.
        QTreeWidgetItem* drive = tree.PathToItem(kRoot);
        QVERIFY(drive);
        QVERIFY(!tree.GetHasChildren(drive));
        QVERIFY(tree.Monitors().empty());
    }
};

QTEST_MAIN(TreeFileCtrlBrowserTest)
#include "TreeFileCtrlBrowserTest.moc"
