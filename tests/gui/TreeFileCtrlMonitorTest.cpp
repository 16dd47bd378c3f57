// Change watching of the folder tree: what a change on a watched drive
// refills, what it keeps, and how the watchers end.
#include <QDirIterator>

#include "support/TreeFixture.h"

using namespace pv;
using namespace pv::test;

namespace {

// What the process holds open, as the kernel sees it.
int Entries(const QString& folder) {
    return static_cast<int>(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}
int OpenDescriptors() { return Entries("/proc/self/fd"); }
int Threads() { return Entries("/proc/self/task"); }
int InotifyWatches() {
    int watches = 0;
    for (QDirIterator it("/proc/self/fdinfo", QDir::Files); it.hasNext();) {
        QFile info(it.next());
        if (!info.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : info.readAll().split('\n'))
            if (line.startsWith("inotify wd:")) ++watches;
    }
    return watches;
}

// A change on disk must show within a second.
constexpr int kPromptly = 1000;

}  // namespace

class TreeFileCtrlMonitorTest : public QObject {
    Q_OBJECT

  private slots:
    void changeTwoLevelsDown_data() {
        QTest::addColumn<bool>("preserveChecks");
        QTest::addColumn<bool>("reselect");
        QTest::addColumn<QString>("selected");  // relative to the drive; "-" for anything else
        QTest::newRow("source tree") << true << true << "A/B";
        QTest::newRow("source tree during a run") << true << false << "X";
        QTest::newRow("destination tree") << false << true << "A/B";
        QTest::newRow("destination tree during a run") << false << false << "-";
    }

    void changeTwoLevelsDown() {
        QFETCH(bool, preserveChecks);
        QFETCH(bool, reselect);
        QFETCH(QString, selected);
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"X", "A/B/Deep"});
        CTreeFileCtrl tree;
        tree.SetHasCheckBoxes(true);
        fixture.Attach(tree, {3});
        tree.m_bPreserveChecks = preserveChecks;
        tree.m_bReselectAfterChange = reselect;

        QVERIFY(tree.SetItemCheck(tree.SetSelectedPath(c + "X", false), true));
        QVERIFY(tree.SetSelectedPath(c + "A/B", true));
        QCOMPARE(tree.Monitors().size(), size_t(1));
        TreeFixture::MakeDirs(c, {"A/New"});

        if (reselect) {
            // The way to the selection is filled again, and so shows the new folder.
            QTRY_VERIFY(tree.PathToItem(c + "A/New"));
            QCOMPARE(tree.GetSelectedPath(), c + "A/B");
            QVERIFY(tree.PathToItem(c + "A/B")->isExpanded());
        } else {
            // Only the drive's first level is listed again.
            QTRY_VERIFY(!tree.PathToItem(c + "A/B"));
            QVERIFY(tree.PathToItem(c + "A"));
            QCOMPARE(tree.PathToItem(c + "A")->childCount(), 0);
        }
        if (selected == "-")
            QVERIFY(tree.GetSelectedPath() != c + "A/B");
        else
            QCOMPARE(tree.GetSelectedPath(), c + selected);
        QCOMPARE(tree.GetItemCheck(tree.PathToItem(c + "X")), preserveChecks);
        QCOMPARE(tree.Monitors().size(), size_t(1));  // refills start no watcher
    }

    // The refill opens the way to the check marks and the selection again;
    // what the user had closed, the drive itself included, stays closed.
    void refillKeepsClosedFoldersClosed_data() {
        QTest::addColumn<bool>("driveClosed");
        QTest::newRow("folders closed") << false;
        QTest::newRow("folders and the drive closed") << true;
    }
    void refillKeepsClosedFoldersClosed() {
        QFETCH(bool, driveClosed);
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"A/B/Deep", "X/Y", "Open/Inner"});
        CTreeFileCtrl tree;
        tree.SetHasCheckBoxes(true);
        fixture.Attach(tree, {3});
        tree.m_bPreserveChecks = true;
        tree.m_bReselectAfterChange = true;
        QVERIFY(tree.SetItemCheck(tree.SetSelectedPath(c + "A/B", false), true));
        QVERIFY(tree.SetSelectedPath(c + "Open", true));
        QVERIFY(tree.SetSelectedPath(c + "X/Y", false));
        tree.collapseItem(tree.PathToItem(c + "A"));
        tree.collapseItem(tree.PathToItem(c + "X"));
        if (driveClosed) tree.collapseItem(tree.PathToItem(c));

        TreeFixture::MakeDirs(c, {"New"});
        QTRY_VERIFY(tree.PathToItem(c + "New"));
        QCOMPARE(tree.PathToItem(c)->isExpanded(), !driveClosed);
        QVERIFY(!tree.PathToItem(c + "A")->isExpanded());
        QVERIFY(!tree.PathToItem(c + "X")->isExpanded());
        QVERIFY(tree.GetItemCheck(tree.PathToItem(c + "A/B")));
        QCOMPARE(tree.GetSelectedPath(), c + "X/Y");
    }

    void fileNamesCountToo() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"A/Sub"});
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        QVERIFY(tree.SetSelectedPath(c + "A", true));
        QVERIFY(tree.PathToItem(c + "A/Sub"));
        TreeFixture::MakeFile(c + "A/file.txt");
        // The drive's first level is listed anew, with A closed and unfilled.
        QTRY_VERIFY(!tree.PathToItem(c + "A/Sub"));
        QVERIFY(tree.PathToItem(c + "A"));
    }

    void checkedPathThatVanishesLosesItsMark() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Keep/Sub", "Gone"});
        CTreeFileCtrl tree;
        tree.SetHasCheckBoxes(true);
        fixture.Attach(tree, {3});
        tree.m_bPreserveChecks = true;
        tree.m_bReselectAfterChange = true;
        QVERIFY(tree.SetItemCheck(tree.SetSelectedPath(c + "Keep/Sub", false), true));
        QVERIFY(tree.SetItemCheck(tree.SetSelectedPath(c + "Gone", false), true));
        QVERIFY(QDir(c + "Gone").removeRecursively());
        QTRY_VERIFY(!tree.PathToItem(c + "Gone"));
        QVERIFY(tree.GetItemCheck(tree.PathToItem(c + "Keep/Sub")));
        QCOMPARE(tree.CollectCheckedPaths(tree.ComputerItem()), QStringList{c + "Keep/Sub"});
    }

    // Linux folders may differ in case only; the mark stays on the one that
    // was checked, whichever of the two the listing gives first.
    void checkMarkKeepsTheCaseOfItsName_data() {
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("other");
        QTest::newRow("lower case checked") << "docs"
                                            << "Docs";
        QTest::newRow("upper case checked") << "Docs"
                                            << "docs";
    }

    void checkMarkKeepsTheCaseOfItsName() {
        QFETCH(QString, checked);
        QFETCH(QString, other);
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Docs", "docs"});
        CTreeFileCtrl tree;
        tree.SetHasCheckBoxes(true);
        fixture.Attach(tree, {3});
        tree.m_bPreserveChecks = true;
        tree.m_bReselectAfterChange = true;
        QTreeWidgetItem* item = tree.SetSelectedPath(c + checked, false);
        QVERIFY(item);
        QCOMPARE(tree.ItemToPath(item), c + checked);
        QVERIFY(tree.SetItemCheck(item, true));
        TreeFixture::MakeDirs(c, {"New"});
        QTRY_VERIFY(tree.PathToItem(c + "New"));
        QVERIFY(tree.GetItemCheck(tree.PathToItem(c + checked)));
        QCOMPARE(tree.ItemToPath(tree.PathToItem(c + other)), c + other);
        QVERIFY(!tree.GetItemCheck(tree.PathToItem(c + other)));
        QCOMPARE(tree.GetSelectedPath(), c + checked);
    }

    void watchersPerListedDrive() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        const QString d = fixture.AddDrive(4, "D");
        const QString e = fixture.AddDrive(5, "E");
        for (const QString& root : {c, d, e}) TreeFixture::MakeDirs(root, {"Sub"});
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3, 4, 5});
        QVERIFY(tree.Monitors().empty());  // nothing listed, nothing watched
        tree.ComputerItem()->setExpanded(true);
        // Each listed drive is watched for its expand button, and none is filled.
        QCOMPARE(tree.Monitors().size(), size_t(3));
        for (const QString& root : {c, d, e}) QCOMPARE(tree.PathToItem(root)->childCount(), 0);
        QVERIFY(tree.SetSelectedPath(c + "Sub", false));
        QVERIFY(tree.SetSelectedPath(d + "Sub", false));
        QCOMPARE(tree.Monitors().size(), size_t(3));  // opening starts no second one
        for (size_t i = 0; i < tree.Monitors().size(); ++i) {
            QCOMPARE(tree.Monitors()[i]->index.load(), int(i));
            QVERIFY(tree.Monitors()[i]->thread->Running());
        }
        QCOMPARE(QString::fromStdString(tree.Monitors()[0]->path), c);

        // A drive whose items were dropped and listed again keeps its watcher.
        QTreeWidgetItem* computer = tree.ComputerItem();
        qDeleteAll(computer->takeChildren());
        tree.AddDrives(computer, true);
        QVERIFY(tree.SetSelectedPath(c + "Sub", false));
        QCOMPARE(tree.Monitors().size(), size_t(3));

        tree.KillNotificationThread(c.toUpper());
        QCOMPARE(tree.Monitors().size(), size_t(2));
        QCOMPARE(tree.Monitors()[0]->index.load(), 0);
        QCOMPARE(QString::fromStdString(tree.Monitors()[0]->path), d);

        tree.KillNotificationThreads();
        QVERIFY(tree.Monitors().empty());
    }

    // Every folder the tree shows has an expand button exactly when it holds
    // something to list, however deep it is and whether or not it was opened.
    void expandButtonFollowsTheDisk_data() {
        QTest::addColumn<bool>("preserveChecks");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("made");     // created, relative to the drive
        QTest::addColumn<QString>("removed");  // removed, relative to the drive
        QTest::addColumn<QString>("folder");   // the folder whose button changes
        QTest::addColumn<bool>("button");
        QTest::newRow("selected empty folder, destination") << false << "Empty"
                                                            << "Empty/Backup"
                                                            << ""
                                                            << "Empty" << true;
        QTest::newRow("selected empty folder three levels down") << false << "A/B/Empty"
                                                                 << "A/B/Empty/Backup"
                                                                 << ""
                                                                 << "A/B/Empty" << true;
        QTest::newRow("listed folder never opened, source") << true << "A/B"
                                                            << "A/Other/New"
                                                            << ""
                                                            << "A/Other" << true;
        QTest::newRow("listed folder loses its only sub-folder") << false << "A/B"
                                                                 << ""
                                                                 << "A/Full/Only"
                                                                 << "A/Full" << false;
    }

    void expandButtonFollowsTheDisk() {
        QFETCH(bool, preserveChecks);
        QFETCH(QString, selected);
        QFETCH(QString, made);
        QFETCH(QString, removed);
        QFETCH(QString, folder);
        QFETCH(bool, button);
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Empty", "A/B/Empty", "A/Other", "A/Full/Only"});
        CTreeFileCtrl tree;
        tree.SetHasCheckBoxes(preserveChecks);
        fixture.Attach(tree, {3});
        tree.m_bPreserveChecks = preserveChecks;
        tree.m_bReselectAfterChange = true;
        QVERIFY(tree.SetSelectedPath(c + selected, false));
        QVERIFY(tree.PathToItem(c + folder));
        QCOMPARE(tree.GetHasChildren(tree.PathToItem(c + folder)), !button);

        if (!made.isEmpty()) TreeFixture::MakeDirs(c, {made});
        if (!removed.isEmpty()) QVERIFY(QDir(c).rmdir(removed));
        QTRY_VERIFY_WITH_TIMEOUT(tree.PathToItem(c + folder) &&
                                     tree.GetHasChildren(tree.PathToItem(c + folder)) == button,
                                 kPromptly);
        QCOMPARE(tree.GetSelectedPath(), c + selected);
    }

    void driveWithoutFoldersShowsTheFirstOne_data() {
        QTest::addColumn<bool>("holdsFile");
        QTest::addColumn<bool>("opened");
        QTest::newRow("empty drive, listed") << false << false;
        QTest::newRow("empty drive, selected") << false << true;
        QTest::newRow("drive holding a file, opened") << true << true;
    }

    void driveWithoutFoldersShowsTheFirstOne() {
        QFETCH(bool, holdsFile);
        QFETCH(bool, opened);
        TreeFixture fixture;
        const QString h = fixture.AddDrive(3, "H");
        if (holdsFile) TreeFixture::MakeFile(h + "notes.txt");
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        tree.m_bReselectAfterChange = true;
        tree.ComputerItem()->setExpanded(true);
        if (opened) QVERIFY(tree.SetSelectedPath(h, true));
        QTreeWidgetItem* drive = tree.PathToItem(h);
        QVERIFY(drive);
        QCOMPARE(tree.GetHasChildren(drive), holdsFile && !opened);

        TreeFixture::MakeDirs(h, {"Documents"});
        QTRY_VERIFY_WITH_TIMEOUT(tree.GetHasChildren(tree.PathToItem(h)), kPromptly);
        drive = tree.PathToItem(h);
        drive->setExpanded(true);
        QVERIFY(drive->isExpanded());
        QCOMPARE(TreeFixture::ChildNames(tree, drive), QStringList{"Documents"});
    }

    // A drive unmounted and mounted again, over and over: each ended watcher
    // gives back its descriptors and its thread as soon as it ends.
    void endedWatcherReleasesEverything() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        QTreeWidgetItem* computer = tree.ComputerItem();
        int descriptors = -1;
        int threads = -1;
        for (int cycle = 0; cycle < 7; ++cycle) {
            TreeFixture::MakeDirs(c, {"Sub"});
            qDeleteAll(computer->takeChildren());
            tree.AddDrives(computer, true);
            QVERIFY(tree.SetSelectedPath(c + "Sub", false));
            QCOMPARE(tree.Monitors().size(), size_t(1));
            QVERIFY(QDir(c).removeRecursively());
            QTRY_VERIFY_WITH_TIMEOUT(tree.Monitors().empty(), kPromptly);
            if (cycle == 0) {
                descriptors = OpenDescriptors();
                threads = Threads();
            }
            QCOMPARE(OpenDescriptors(), descriptors);
            QCOMPARE(Threads(), threads);
        }
    }

    // A drive whose root went away and came back (as an unmount and a mount
    // between two looks at the machine do; here the root folder is removed
    // and made again): its watcher ended with the old root, and the tree
    // follows the new one.
    void driveBackAtItsRootIsFollowedAgain() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Keep"});
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        tree.m_bReselectAfterChange = true;
        QVERIFY(tree.SetSelectedPath(c + "Keep", false));
        QVERIFY(QDir(c).removeRecursively());
        QTRY_VERIFY_WITH_TIMEOUT(tree.Monitors().empty(), kPromptly);
        tree.FollowRemountedDrives();  // not back yet: nothing to follow
        QVERIFY(tree.Monitors().empty());

        TreeFixture::MakeDirs(c, {"Keep", "Back"});
        tree.FollowRemountedDrives();
        QCOMPARE(tree.Monitors().size(), size_t(1));
        QCOMPARE(TreeFixture::ChildNames(tree, tree.PathToItem(c)), (QStringList{"Back", "Keep"}));
        TreeFixture::MakeDirs(c, {"Later"});
        QTRY_VERIFY_WITH_TIMEOUT(tree.PathToItem(c + "Later"), kPromptly);
    }

    // A home folder has far more folders than the user may watch: the tree
    // watches what it shows, and gives a watch back when its folder goes.
    void watchesStayBoundedByShownFolders() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        QStringList deep;
        for (int i = 0; i < 20; ++i) deep << QString("A/F%1/G").arg(i);
        TreeFixture::MakeDirs(c, deep);
        TreeFixture::MakeDirs(c, {"B"});
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        tree.m_bReselectAfterChange = false;  // as while a run writes
        const int before = InotifyWatches();
        for (int i = 0; i < 20; ++i)
            QVERIFY(tree.SetSelectedPath(c + QString("A/F%1").arg(i), true));
        // The root, A, B, the 20 folders in A and the G in each.
        QCOMPARE(InotifyWatches() - before, 1 + 2 + 20 + 20);

        TreeFixture::MakeFile(c + "new.txt");
        QTRY_VERIFY_WITH_TIMEOUT(!tree.PathToItem(c + "A/F0"), kPromptly);
        // Only the drive's first level is shown now.
        QTRY_COMPARE(InotifyWatches() - before, 1 + 2);
    }

    void rebuildReplacesTheWatchers() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Sub"});
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        QVERIFY(tree.SetSelectedPath(c + "Sub", false));
        CMonitorThreadInfo* before = tree.Monitors().at(0).get();
        QCOMPARE(before->owner, &tree);
        tree.Refresh();  // re-selects, so the drive is filled and watched anew
        QCOMPARE(tree.Monitors().size(), size_t(1));
        QVERIFY(tree.Monitors()[0]->thread->Running());
        QCOMPARE(tree.OnChange(7), 0);  // a report that names no record
        QCOMPARE(tree.GetSelectedPath(), c + "Sub");
    }

    void monitoringOffStartsNoWatcher() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Sub"});
        CTreeFileCtrl tree;
        tree.SetMonitorChanges(false);
        fixture.Attach(tree, {3});
        QVERIFY(tree.SetSelectedPath(c + "Sub", false));
        QVERIFY(tree.Monitors().empty());
    }

    void destroyingWithOpenedDrivesEndsEveryWatcher() {
        TreeFixture fixture;
        auto tree = std::make_unique<CTreeFileCtrl>();
        for (int i = 3; i < 8; ++i) {
            const QString root = fixture.AddDrive(i, QString("D%1").arg(i));
            TreeFixture::MakeDirs(root, {"Sub"});
        }
        fixture.Attach(*tree, {3, 4, 5, 6, 7});
        for (const DriveInfo& d : fixture.source.drives)
            QVERIFY(tree->SetSelectedPath(QString::fromStdString(d.root) + "Sub", false));
        QCOMPARE(tree->Monitors().size(), size_t(5));
        int signalled = 0;
        QObject::connect(tree.get(), &QTreeWidget::currentItemChanged, [&] { ++signalled; });
        tree.reset();            // must return: every watcher stops promptly
        QCOMPARE(signalled, 0);  // emptying itself on the way out tells nobody
        TreeFixture::MakeDirs(QString::fromStdString(fixture.source.drives[0].root), {"Late"});
        QCoreApplication::processEvents();  // a late report has nowhere to go
    }
};

QTEST_MAIN(TreeFileCtrlMonitorTest)
#include "TreeFileCtrlMonitorTest.moc"
