// Items and paths of the folder tree: finding, selecting and check boxes.
#include "support/TreeFixture.h"

using namespace pv;
using namespace pv::test;

// Checks how paths and tree items map to each other, how selecting a path opens the way to it, and
// how check boxes take one-shot settings. Each test builds its own Setup, so no state passes
// between tests or data rows. Tests select a path first, because selecting is what fills the tree,
// and then look up items, read paths back or set marks. Slots ending in _data supply the rows with
// which Qt Test runs the slot of the same base name.
class TreeFileCtrlPathsTest : public QObject {
    Q_OBJECT

  private:
    enum CheckBox { NoBox, Unchecked, Checked };

    // An item without a box has no check state at all, which is not the same as an unchecked one.
    // A partly checked state would count as Unchecked here.
    static CheckBox BoxOf(QTreeWidgetItem* item) {
        const QVariant state = item->data(0, Qt::CheckStateRole);
        if (!state.isValid()) return NoBox;
        return state.toInt() == Qt::Checked ? Checked : Unchecked;
    }

    // Drive 3 holds Docs/Photos and Music; drive 4 is nested inside drive 3.
    struct Setup {
        // Declared before the tree, so the tree is destroyed first, while the fixture it is
        // attached to still exists.
        TreeFixture fixture;
        CTreeFileCtrl tree;
        QString c, nested;
        Setup() {
            c = fixture.AddDrive(3, "C");
            TreeFixture::MakeDirs(c, {"Docs/Photos", "Music"});
            // The root lies inside drive 3's folder, so drive 4's paths also begin with drive 3's
            // root.
            nested = fixture.AddDrive(4, "C/mnt");
            TreeFixture::MakeDirs(nested, {"Inner"});
            fixture.Attach(tree, {3, 4});
        }
    };

  private slots:
    void pathToItemNeedsFilledParents() {
        Setup s;
        QVERIFY(!s.tree.PathToItem(s.c));  // the computer item is not open yet
        QVERIFY(s.tree.ComputerItem());
        QCOMPARE(s.tree.ComputerItem()->text(0), QString("Computer"));
        QVERIFY(s.tree.ItemToPath(s.tree.ComputerItem()).isEmpty());

        QTreeWidgetItem* photos = s.tree.SetSelectedPath(s.c + "Docs/Photos", false);
        QVERIFY(photos);
        QCOMPARE(s.tree.ItemToPath(photos), s.c + "Docs/Photos");
        QCOMPARE(s.tree.currentItem(), photos);
        QCOMPARE(s.tree.GetSelectedPath(), s.c + "Docs/Photos");
        // The false passed above concerns the last item only: the folders on the way are expanded,
        // Photos itself is not.
        QVERIFY(s.tree.PathToItem(s.c)->isExpanded());
        QVERIFY(s.tree.PathToItem(s.c + "Docs")->isExpanded());
        QVERIFY(!photos->isExpanded());
    }

    void pathToItem_data() {
        QTest::addColumn<QString>("asked");  // "C/" stands for drive 3's root
        QTest::addColumn<QString>("found");  // "" for none
        QTest::newRow("drive root") << "C/"
                                    << "C/";
        // A root counts with its trailing separator; a folder below it is found with or without
        // one.
        QTest::newRow("drive without its separator") << "C"
                                                     << "";
        QTest::newRow("folder") << "C/Docs"
                                << "C/Docs";
        QTest::newRow("trailing separator") << "C/Docs/"
                                            << "C/Docs";
        QTest::newRow("case of components") << "C/dOCS/PHOTOS/"
                                            << "C/Docs/Photos";
        // The whole path is upper-cased, root included, yet the item found must report its path in
        // the case used on disk.
        QTest::newRow("case of the root") << "UPPER"
                                          << "C/Docs";
        QTest::newRow("missing component") << "C/Docs/Missing"
                                           << "";
        QTest::newRow("empty component") << "C/Docs//Photos"
                                         << "";
        QTest::newRow("empty path") << ""
                                    << "";
        QTest::newRow("relative path") << "Docs/Photos"
                                       << "";
        // This path starts with both roots, and must lead to the item under drive 4.
        QTest::newRow("nested drive is its own drive") << "N/Inner"
                                                       << "N/Inner";
    }

    void pathToItem() {
        QFETCH(QString, asked);
        QFETCH(QString, found);
        Setup s;
        // Both branches are filled first, since lookup finds only items that exist. Otherwise the
        // rows expecting nothing would prove nothing.
        QVERIFY(s.tree.SetSelectedPath(s.c + "Docs/Photos", false));
        QVERIFY(s.tree.SetSelectedPath(s.nested + "Inner", false));
        auto expand = [&](QString text) {
            // The root already ends in a separator, so the two characters "C/" are cut: "C/Docs"
            // becomes the root plus "Docs".
            if (text.startsWith("C/")) return s.c + text.mid(2);
            if (text == "C") return s.c.chopped(1);
            if (text.startsWith("N/")) return s.nested + text.mid(2);
            if (text == "UPPER") return (s.c + "Docs").toUpper();
            // The empty and the relative path reach the tree unchanged.
            return text;
        };
        QTreeWidgetItem* item = s.tree.PathToItem(expand(asked));
        // No item gives an empty path, so one comparison serves hits and misses alike. It is
        // case-sensitive, which checks the spelling too.
        QCOMPARE(s.tree.ItemToPath(item), found.isEmpty() ? QString() : expand(found));
    }

    // On disk drive 3 also holds mnt, but that is drive 4's root and must not appear as a folder.
    void listingADriveSkipsAnotherDrivesRoot() {
        Setup s;
        QVERIFY(s.tree.SetSelectedPath(s.c, true));
        QCOMPARE(TreeFixture::ChildNames(s.tree, s.tree.PathToItem(s.c)),
                 QStringList({"Docs", "Music"}));
    }

    void missingLastComponentLeavesDeepestFoundSelected() {
        Setup s;
        // The result is null although the selection does move, so a null result does not mean that
        // nothing changed.
        QVERIFY(!s.tree.SetSelectedPath(s.c + "Docs/Missing", true));
        QCOMPARE(s.tree.GetSelectedPath(), s.c + "Docs");
        QVERIFY(s.tree.PathToItem(s.c)->isExpanded());
        QVERIFY(s.tree.PathToItem(s.c + "Docs")->isExpanded());
        QVERIFY(s.tree.PathToItem(s.c + "Docs/Photos"));
    }

    void emptyPathChangesNothing() {
        Setup s;
        QVERIFY(s.tree.SetSelectedPath(s.c + "Music", false));
        QVERIFY(!s.tree.SetSelectedPath(QString(), true));
        QCOMPARE(s.tree.GetSelectedPath(), s.c + "Music");
    }

    void selectingADrive_data() {
        QTest::addColumn<bool>("expand");
        QTest::newRow("closed") << false;
        QTest::newRow("opened") << true;
    }

    void selectingADrive() {
        QFETCH(bool, expand);
        Setup s;
        QTreeWidgetItem* drive = s.tree.SetSelectedPath(s.c, expand);
        QVERIFY(drive);
        QCOMPARE(s.tree.currentItem(), drive);
        QCOMPARE(drive->isExpanded(), expand);
        // Selecting without expanding leaves the drive unfilled; its children appear only when it
        // is opened.
        QCOMPARE(drive->childCount() > 0, expand);
        QVERIFY(s.tree.IsDriveItem(drive));
        QCOMPARE(s.tree.ItemInfo(drive)->name, s.c);
    }

    void setItemCheck_data() {
        QTest::addColumn<bool>("removeOnce");
        QTest::addColumn<bool>("uncheckOnce");
        QTest::addColumn<bool>("check");
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("removeAfter");
        QTest::addColumn<bool>("uncheckAfter");
        QTest::newRow("check") << false << false << true << int(Checked) << false << false;
        QTest::newRow("uncheck") << false << false << false << int(Unchecked) << false << false;
        QTest::newRow("remove once") << true << false << true << int(NoBox) << false << false;
        QTest::newRow("uncheck once") << false << true << true << int(Unchecked) << false << false;
        // With both flags set, one call uses up the removal alone: the box goes, and the uncheck
        // stays pending for a later call.
        QTest::newRow("both: removal first, uncheck kept")
            << true << true << true << int(NoBox) << false << true;
    }

    void setItemCheck() {
        QFETCH(bool, removeOnce);
        QFETCH(bool, uncheckOnce);
        QFETCH(bool, check);
        QFETCH(int, box);
        QFETCH(bool, removeAfter);
        QFETCH(bool, uncheckAfter);
        Setup s;
        s.tree.SetHasCheckBoxes(true);
        // Setup attached the tree while boxes were still off, so it is rebuilt before an item is
        // taken from it.
        s.tree.Refresh();
        QTreeWidgetItem* music = s.tree.SetSelectedPath(s.c + "Music", false);
        QVERIFY(music);
        QCOMPARE(int(BoxOf(music)), int(Unchecked));  // new items get a box in this tree
        // Set right before the call under test, because a call to SetItemCheck uses a flag up.
        s.tree.m_bRemoveCheckBoxOnce = removeOnce;
        s.tree.m_bUncheckOnce = uncheckOnce;
        // Success means the item was handled, not that it is now checked: it also holds when a
        // flag removes the box or keeps it unchecked.
        QVERIFY(s.tree.SetItemCheck(music, check));
        QCOMPARE(int(BoxOf(music)), box);
        QCOMPARE(s.tree.GetItemCheck(music), box == Checked);
        QCOMPARE(bool(music->flags() & Qt::ItemIsUserCheckable), box != NoBox);
        QCOMPARE(s.tree.m_bRemoveCheckBoxOnce, removeAfter);
        QCOMPARE(s.tree.m_bUncheckOnce, uncheckAfter);
    }

    // Even a failed call clears the removal flag, so it cannot hit the next item by surprise.
    void setItemCheckOnNoItemConsumesTheOneShot() {
        Setup s;
        s.tree.m_bRemoveCheckBoxOnce = true;
        QVERIFY(!s.tree.SetItemCheck(nullptr, true));
        QVERIFY(!s.tree.m_bRemoveCheckBoxOnce);
        QVERIFY(!s.tree.GetItemCheck(nullptr));
        QVERIFY(s.tree.ItemToPath(nullptr).isEmpty());
        QVERIFY(!s.tree.IsDriveItem(nullptr));
    }

    void treeWithoutBoxesHasNoBoxes() {
        Setup s;
        QTreeWidgetItem* music = s.tree.SetSelectedPath(s.c + "Music", false);
        QVERIFY(music);
        QCOMPARE(int(BoxOf(music)), int(NoBox));
        QVERIFY(!(music->flags() & Qt::ItemIsUserCheckable));
    }

    void refreshKeepsTheSelection() {
        Setup s;
        QVERIFY(s.tree.SetSelectedPath(s.c + "Docs/Photos", false));
        s.tree.Refresh();
        QCOMPARE(s.tree.GetSelectedPath(), s.c + "Docs/Photos");
    }

    void dataExchangeOfTheSelectedPath() {
        Setup s;
        QString path = s.c + "Music";
        // False writes the string into the tree as its selection, true reads the selection back.
        // The second string starts empty, so its value can only come from the tree.
        DDX_TreePath(false, s.tree, path);
        QCOMPARE(s.tree.GetSelectedPath(), s.c + "Music");
        QString saved;
        DDX_TreePath(true, s.tree, saved);
        QCOMPARE(saved, s.c + "Music");
    }
};

// The class is declared in a source file, so its moc output has to be included after it.
QTEST_MAIN(TreeFileCtrlPathsTest)
#include "TreeFileCtrlPathsTest.moc"
