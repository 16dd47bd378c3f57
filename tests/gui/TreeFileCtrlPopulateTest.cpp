// Filling the folder tree: drives by filter, sub-folders in order, expand
// buttons, media tests and folders that vanish.
#include <sys/mount.h>
#include <unistd.h>

#include "support/TreeFixture.h"

using namespace pv;
using namespace pv::test;

// Builds small drives out of real folders with TreeFixture, attaches a CTreeFileCtrl to them and
// checks which items, expand buttons and texts the tree shows. What is on disk has to be made
// before the item above it is opened, since a listing is taken at that moment and kept.
// SetSelectedPath with true opens the path it selects, and setExpanded opens an item the way a
// click does. The slots ending in _data feed their rows to the slot of the same name, which runs
// once for each row.
class TreeFileCtrlPopulateTest : public QObject {
    Q_OBJECT

  private slots:
    // The button column holds for the folder before it is opened, the listed column for its
    // children afterwards. The two can differ: visible files alone give a button, yet nothing to
    // list. Hidden files and folders count for neither.
    void expandButton_data() {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("only files")
            << QStringList() << QStringList{"a.txt", "b"} << true << QStringList();
        QTest::newRow("only hidden folders")
            << QStringList{".cache", ".git"} << QStringList() << false << QStringList();
        QTest::newRow("only a hidden file")
            << QStringList() << QStringList{".profile"} << false << QStringList();
        QTest::newRow("nothing") << QStringList() << QStringList() << false << QStringList();
        // Made in the order gamma, .hidden, Alpha, beta and expected as Alpha, beta, gamma, so the
        // names are sorted and the hidden one is dropped.
        QTest::newRow("folders and hidden ones")
            << QStringList{"gamma", ".hidden", "Alpha", "beta"} << QStringList{"x.txt"} << true
            << QStringList{"Alpha", "beta", "gamma"};
    }

    void expandButton() {
        QFETCH(QStringList, folders);
        QFETCH(QStringList, files);
        QFETCH(bool, button);
        QFETCH(QStringList, listed);
        TreeFixture fixture;
        // AddDrive returns the root with its trailing separator, so names are appended to it
        // directly.
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Probe"});
        for (const QString& f : folders) TreeFixture::MakeDirs(c + "Probe", {f});
        for (const QString& f : files) TreeFixture::MakeFile(c + "Probe/" + f);
        CTreeFileCtrl tree;
        // The list holds the indexes of the drives that the filter lets through.
        fixture.Attach(tree, {3});

        // Opens the drive but not Probe, so the button of Probe can only come from a look ahead
        // into the folder.
        QVERIFY(tree.SetSelectedPath(c, true));
        QTreeWidgetItem* probe = tree.PathToItem(c + "Probe");
        QVERIFY(probe);
        QCOMPARE(tree.GetHasChildren(probe), button);
        QCOMPARE(probe->childCount(), 0);  // nothing is listed before it is opened

        // The listing is complete when setExpanded returns, so the children can be compared at
        // once. It also corrects the button: in the row "only files" it was there before and is
        // gone now.
        probe->setExpanded(true);
        QCOMPARE(TreeFixture::ChildNames(tree, probe), listed);
        QCOMPARE(tree.GetHasChildren(probe), !listed.isEmpty());
    }

    void linksAreNeverListedAsFolders() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        // The link in Holder will point to a real folder, so a tree that followed links would give
        // Holder a child.
        TreeFixture::MakeDirs(c, {"Real", "Holder"});
        QCOMPARE(
            symlink((c + "Real").toUtf8().constData(), (c + "Holder/Link").toUtf8().constData()),
            0);
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        QTreeWidgetItem* holder = tree.SetSelectedPath(c + "Holder", true);
        QVERIFY(holder);
        QCOMPARE(holder->childCount(), 0);
        QCOMPARE(TreeFixture::ChildNames(tree, tree.PathToItem(c)),
                 QStringList({"Holder", "Real"}));
    }

    // fsck's lost+found at a drive root is neither a source nor a
    // destination; a folder of that name anywhere else is an ordinary one.
    void lostAndFoundAtADriveRootIsNotListed() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        const QString d = fixture.AddDrive(4, "D");
        // The same name at two depths: the one at the root must be missing, the one in Docs must
        // be listed.
        TreeFixture::MakeDirs(c, {"lost+found", "Docs/lost+found"});
        // D is never opened here, so its button depends on the look ahead, which has to pass over
        // lost+found just as the listing does.
        TreeFixture::MakeDirs(d, {"lost+found"});
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3, 4});
        QVERIFY(tree.SetSelectedPath(c + "Docs", true));
        QCOMPARE(TreeFixture::ChildNames(tree, tree.PathToItem(c)), QStringList{"Docs"});
        QCOMPARE(TreeFixture::ChildNames(tree, tree.PathToItem(c + "Docs")),
                 QStringList{"lost+found"});
        // A drive holding nothing else has nothing to open.
        QVERIFY(!tree.GetHasChildren(tree.PathToItem(d)));
        // Folder and file items, and none.
        QTreeWidgetItem* docs = tree.PathToItem(c + "Docs");
        QVERIFY(tree.IsFolderItem(docs));
        QVERIFY(!tree.IsFileItem(docs));
        TreeFixture::MakeFile(c + "Docs/notes.txt");
        // IsFile takes a path, not an item, and finds a file that was made after Docs had been
        // listed.
        QVERIFY(tree.IsFile(c + "Docs/notes.txt"));
        // A null item is a permitted argument for both questions and answers false.
        QVERIFY(!tree.IsFolderItem(nullptr));
        QVERIFY(!tree.IsFileItem(nullptr));
    }

    void folderHoldingOnlyAnotherDrivesRootHasNoButton() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"media"});
        // The root of this drive lies inside C, as the only folder in media. It belongs to drive
        // 4, so under C it must count neither as a child nor as a reason for a button.
        fixture.AddDrive(4, "C/media/stick");
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3, 4});
        QVERIFY(tree.SetSelectedPath(c, true));
        QVERIFY(!tree.GetHasChildren(tree.PathToItem(c + "media")));
    }

    // A second mount of a disk, or a bind mount, is no drive of its own; its
    // folders are another filesystem's and never listed under this drive.
    void mountPointThatIsNoDriveIsNotListed() {
        if (geteuid() != 0) QSKIP("mounting a tmpfs needs root");
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Plain", "Mounted", "Holder/Inner"});
        const QByteArray mounted = (c + "Mounted").toUtf8();
        const QByteArray inner = (c + "Holder/Inner").toUtf8();
        // The second mount is tried only if the first worked, so on failure at most the first one
        // is in place. Detaching it when it was never mounted merely returns an error, which is
        // ignored.
        if (mount("tmpfs", mounted.constData(), "tmpfs", 0, "size=64k") != 0 ||
            mount("tmpfs", inner.constData(), "tmpfs", 0, "size=64k") != 0) {
            umount2(mounted.constData(), MNT_DETACH);
            QSKIP("cannot mount a tmpfs here");
        }
        // Detaches both mounts whichever way the test ends, as a failing check returns from the
        // function early. Being declared after the fixture and before the tree, it runs once the
        // tree is gone and while the fixture still exists.
        struct Unmount {
            QByteArray a, b;
            ~Unmount() {
                umount2(b.constData(), MNT_DETACH);
                umount2(a.constData(), MNT_DETACH);
            }
        } unmount{mounted, inner};
        // Made after the mount, so this folder lies on the tmpfs and would turn up if the tree
        // looked into it.
        TreeFixture::MakeDirs(c + "Mounted", {"OtherDisk"});

        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        QVERIFY(tree.SetSelectedPath(c, true));
        QCOMPARE(TreeFixture::ChildNames(tree, tree.PathToItem(c)),
                 QStringList({"Holder", "Plain"}));
        // Inner is the only folder in Holder and is a mount point, so nothing is left that could
        // be opened.
        QVERIFY(!tree.GetHasChildren(tree.PathToItem(c + "Holder")));
    }

    // Only the value 1 lets a drive through. The rows 2 and -1 show that being nonzero is not
    // enough.
    void driveFilter_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("listed");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("1") << 1 << true;
        QTest::newRow("2") << 2 << false;
        QTest::newRow("-1") << -1 << false;
    }

    void driveFilter() {
        QFETCH(int, value);
        QFETCH(bool, listed);
        TreeFixture fixture;
        const QString later = fixture.AddDrive(7, "G");  // drives are listed by index
        const QString always = fixture.AddDrive(2, "Root");
        const QString probed = fixture.AddDrive(5, "E");
        CTreeFileCtrl tree;
        // Set before Attach, whose list leaves out index 5, so the value under test is still in
        // place when the drives are listed.
        tree.driveFilter[5] = value;
        fixture.Attach(tree, {2, 7});
        tree.ComputerItem()->setExpanded(true);
        // Drives were added as 7, 2, 5 and are expected as 2, 5, 7, or as 2, 7 when the filter
        // holds back 5.
        QStringList expected{always};
        if (listed) expected << probed;
        expected << later;
        QCOMPARE(TreeFixture::ChildNames(tree, tree.ComputerItem()), expected);
    }

    void emptyFilterGivesAnEmptyComputerItem() {
        TreeFixture fixture;
        fixture.AddDrive(3, "C");
        CTreeFileCtrl tree;
        fixture.Attach(tree, {});
        tree.ComputerItem()->setExpanded(true);
        QCOMPARE(tree.ComputerItem()->childCount(), 0);
    }

    void driveText_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withLabel");
        QTest::newRow("label and root") << "BACKUP" << true;
        QTest::newRow("root alone") << "" << false;
    }

    void driveText() {
        QFETCH(QString, label);
        QFETCH(bool, withLabel);
        TreeFixture fixture;
        const QString root = fixture.AddDrive(4, "E", DriveType::Fixed, label.toStdString());
        CTreeFileCtrl tree;
        fixture.Attach(tree, {4});
        // With false the drive is selected but not opened, which is enough to have its item and
        // text.
        QTreeWidgetItem* drive = tree.SetSelectedPath(root, false);
        QVERIFY(drive);
        QCOMPARE(drive->text(0), withLabel ? label + " (" + root + ")" : root);
        // The label is part of the shown text only; name and path in the record stay the bare
        // root, so lookups do not depend on it.
        QCOMPARE(tree.ItemInfo(drive)->name, root);
        QCOMPARE(tree.ItemInfo(drive)->path, root);
    }

    void removableDriveWithoutMedium_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("removable") << int(DriveType::Removable);
        QTest::newRow("optical") << int(DriveType::CdRom);
    }

    void removableDriveWithoutMedium() {
        QFETCH(int, type);
        TreeFixture fixture;
        const QString root = fixture.AddDrive(6, "F", DriveType(type));  // holds nothing
        // A source without a serial number for the drive plays the part of an empty slot.
        fixture.source.serials[6] = std::nullopt;
        CTreeFileCtrl tree;
        fixture.Attach(tree, {6});
        tree.ComputerItem()->setExpanded(true);
        QTreeWidgetItem* drive = tree.PathToItem(root);
        QVERIFY(drive);
        // Before the first opening the button is there although the drive holds nothing.
        QVERIFY(tree.GetHasChildren(drive));  // never probed for the button

        drive->setExpanded(true);
        // With no medium the opening is undone: the item closes again and loses its button, but
        // the drive itself stays in the list.
        QVERIFY(!drive->isExpanded());
        QVERIFY(!tree.GetHasChildren(drive));
        // This value is what the tree reports after a drive gave no serial number.
        QCOMPARE(tree.LastVolumeSerial(6), 0xFFFFFFFFu);
        QCOMPARE(tree.ComputerItem()->childCount(), 1);
        QVERIFY(tree.Monitors().empty());
    }

    void removableDriveWithMediumIsFilled() {
        TreeFixture fixture;
        const QString root = fixture.AddDrive(6, "F", DriveType::Removable);
        TreeFixture::MakeDirs(root, {"Photos"});
        fixture.source.serials[6] = 0xA1B2C3D4u;
        CTreeFileCtrl tree;
        fixture.Attach(tree, {6});
        QTreeWidgetItem* drive = tree.SetSelectedPath(root, true);
        QVERIFY(drive);
        QCOMPARE(TreeFixture::ChildNames(tree, drive), QStringList{"Photos"});
        // The counterpart of the empty drive: the serial number read on opening is the one
        // remembered.
        QCOMPARE(tree.LastVolumeSerial(6), 0xA1B2C3D4u);
    }

    void folderRemovedOutsideTheProgram_data() {
        QTest::addColumn<bool>("withSibling");
        QTest::addColumn<bool>("parentButton");
        QTest::newRow("last child") << false << false;
        QTest::newRow("a sibling remains") << true << true;
    }

    void folderRemovedOutsideTheProgram() {
        QFETCH(bool, withSibling);
        QFETCH(bool, parentButton);
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        // Inner gives Gone something to open at the time Docs is listed.
        TreeFixture::MakeDirs(c, {"Docs/Gone/Inner"});
        if (withSibling) TreeFixture::MakeDirs(c, {"Docs/Stays"});
        CTreeFileCtrl tree;
        tree.SetMonitorChanges(false);  // the tree itself must notice
        fixture.Attach(tree, {3});
        QVERIFY(tree.SetSelectedPath(c + "Docs", true));
        QTreeWidgetItem* gone = tree.PathToItem(c + "Docs/Gone");
        QVERIFY(gone);
        QVERIFY(QDir(c + "Docs/Gone").removeRecursively());

        // Opening finds the folder missing and takes its item out of the tree. The pointer gone
        // must not be used from here on, so the checks look items up by path.
        gone->setExpanded(true);
        QVERIFY(!tree.PathToItem(c + "Docs/Gone"));
        QTreeWidgetItem* docs = tree.PathToItem(c + "Docs");
        // Docs loses its button only if Gone was its last child.
        QCOMPARE(tree.GetHasChildren(docs), parentButton);
        QCOMPARE(docs->childCount(), withSibling ? 1 : 0);
    }

    void folderThatCannotBeReadListsNothing() {
        if (geteuid() == 0) QSKIP("root reads every folder");
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Locked/Inside"});
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        QVERIFY(tree.SetSelectedPath(c, true));
        QTreeWidgetItem* locked = tree.PathToItem(c + "Locked");
        // Still readable here, so the look ahead sees Inside and gives Locked its button.
        QVERIFY(tree.GetHasChildren(locked));
        // Write permission alone allows neither reading the folder nor entering it.
        QVERIFY(QFile::setPermissions(c + "Locked", QFileDevice::WriteOwner));
        locked->setExpanded(true);
        // Put back before the checks, because a failing check returns at once and would leave a
        // folder behind that cannot be emptied.
        QFile::setPermissions(
            c + "Locked", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(locked->childCount(), 0);
        QVERIFY(!tree.GetHasChildren(locked));
    }

    void openingTwiceDoesNotListAgain() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"One"});
        CTreeFileCtrl tree;
        tree.SetMonitorChanges(false);
        fixture.Attach(tree, {3});
        QTreeWidgetItem* drive = tree.SetSelectedPath(c, true);
        // Added after the listing and with monitoring off, so Two could appear only if closing and
        // opening read the disk again. It takes Refresh to do that.
        TreeFixture::MakeDirs(c, {"Two"});
        drive->setExpanded(false);
        drive->setExpanded(true);
        QCOMPARE(TreeFixture::ChildNames(tree, drive), QStringList{"One"});
        tree.Refresh();
        QCOMPARE(TreeFixture::ChildNames(tree, tree.PathToItem(c)), QStringList({"One", "Two"}));
    }

    void insertedDriveFromOutside() {
        // The main window inserts drives that arrive while the program runs.
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        CTreeFileCtrl tree;
        // Needed for the last check, which would say nothing in a tree without check boxes.
        tree.SetHasCheckBoxes(true);
        fixture.Attach(tree, {3});
        tree.ComputerItem()->setExpanded(true);
        const QString e = fixture.AddDrive(4, "E", DriveType::Fixed, "STICK");
        // Name and path are both the root, the same form the tree's own drive records have.
        auto* record = new CFileItemInfo{e, e};
        QTreeWidgetItem* item =
            tree.InsertFileItem(tree.ComputerItem(), record, false, tree.GetIconIndex(e),
                                tree.GetOpenIconIndex(e), true);
        QCOMPARE(tree.PathToItem(e), item);
        // The record carries no label, yet the text has it, so the insertion works out a drive's
        // text itself.
        QCOMPARE(item->text(0), "STICK (" + e + ")");
        QVERIFY(!tree.GetHasChildren(item));  // an empty fixed drive
        // Set just before SetItemCheck, this turns the call into removing the box. Without a valid
        // check state Qt draws none, whereas an unchecked state would still show an empty box.
        tree.m_bRemoveCheckBoxOnce = true;
        tree.SetItemCheck(item, false);
        QVERIFY(!item->data(0, Qt::CheckStateRole).isValid());
    }
};

// Supplies main with the application object, which has to exist before a widget is made.
QTEST_MAIN(TreeFileCtrlPopulateTest)
#include "TreeFileCtrlPopulateTest.moc"
