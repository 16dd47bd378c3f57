// Enclosures arriving and leaving while the program waits hidden: the tray
// icon, timer 5, the controls that need a destination disk and the drive
// items of both trees.
#include <QtTest>

#include "gui/app/CBackupDlg.h"
#include "support/AppSimMachine.h"

using namespace pv;
using namespace pv::app;

// Drives are attached and detached through the simulated machine's Control(), and the tests then
// wait with QTRY for the window to notice. Once the first awaited change is seen, the remaining
// checks follow without waiting, so they also require that the window handles one device change as
// a whole. The trees are read through their items, which exist only after the computer item has
// been expanded.
class AppDeviceTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<apptest::AppSimMachine> m_sim;

    // Paths of the drive items in the order the tree shows them. The list is also empty when there
    // is no computer item or it was not expanded yet, so tests expand it first.
    static QStringList DriveItems(CTreeFileCtrl* tree) {
        QStringList out;
        QTreeWidgetItem* computer = tree->ComputerItem();
        for (int i = 0; computer && i < computer->childCount(); ++i)
            out << tree->ItemToPath(computer->child(i));
        return out;
    }

    // Names of the direct children only. A null item gives an empty list, so a folder that was not
    // found looks like an empty one.
    static QStringList TreeNames(CTreeFileCtrl* tree, QTreeWidgetItem* item) {
        QStringList names;
        for (int i = 0; item && i < item->childCount(); ++i)
            names << tree->ItemInfo(item->child(i))->name;
        return names;
    }

    // Not the opposite of DeviceControlsDisabled(): if only some of the three controls changed,
    // both are false, and a half-done switch fails either check.
    static bool DeviceControlsEnabled(CBackupDlg& dlg) {
        return dlg.Control(IDC_SAVE)->isEnabled() && dlg.Control(IDC_DEST_TREE)->isEnabled() &&
               dlg.Control(IDC_NEW_FOLDER_DEST)->isEnabled();
    }
    static bool DeviceControlsDisabled(CBackupDlg& dlg) {
        return !dlg.Control(IDC_SAVE)->isEnabled() && !dlg.Control(IDC_DEST_TREE)->isEnabled() &&
               !dlg.Control(IDC_NEW_FOLDER_DEST)->isEnabled();
    }

  private slots:
    void init() { m_sim = std::make_unique<apptest::AppSimMachine>(); }
    void cleanup() { m_sim.reset(); }

    void enclosureComesAndGoesWhileHidden() {
        m_sim->AddEnclosure(1, {'E'});
        // The enclosure is known to the machine but already detached when the window starts.
        QVERIFY(m_sim->Control().Detach('E'));
        const QString e = m_sim->DriveRoot('E');
        auto dlg = m_sim->Window();
        dlg->OnInitDialog();
        QTRY_VERIFY(dlg->HiddenInTray());
        QVERIFY(!dlg->TrayIconShown());
        QVERIFY(!dlg->TimerActive(TimerId::ButtonPoll));
        // After a start without a device the controls stay as built.
        QVERIFY(DeviceControlsEnabled(*dlg));
        // Both trees are filled before the drive arrives, so the later checks show items being
        // added and removed, not a first filling.
        dlg->SourceTree()->HandleItemExpanding(dlg->SourceTree()->ComputerItem());
        dlg->DestTree()->HandleItemExpanding(dlg->DestTree()->ComputerItem());
        QCOMPARE(DriveItems(dlg->SourceTree()), QStringList{m_sim->SystemRoot()});
        QVERIFY(DriveItems(dlg->DestTree()).isEmpty());

        QVERIFY(m_sim->Control().Attach('E'));
        QTRY_VERIFY(dlg->TrayIconShown());
        QVERIFY(dlg->TimerActive(TimerId::ButtonPoll));
        // Session state has to follow the device too, not only the controls; it goes back to 0 on
        // removal.
        QCOMPARE(dlg->Session().run.devicePresent.load(), 1);
        QVERIFY(DeviceControlsEnabled(*dlg));
        QCOMPARE(DriveItems(dlg->DestTree()), QStringList{e});
        // The enclosure's drive is a destination only and must not turn up among the sources.
        QCOMPARE(DriveItems(dlg->SourceTree()), QStringList{m_sim->SystemRoot()});
        // With a tray icon to announce the device, the window itself stays down.
        QVERIFY(dlg->isHidden());

        QVERIFY(m_sim->Control().Detach('E'));
        QTRY_VERIFY(!dlg->TrayIconShown());
        QVERIFY(!dlg->TimerActive(TimerId::ButtonPoll));
        QCOMPARE(dlg->Session().run.devicePresent.load(), 0);
        // Unlike the start without a device above, a removal does disable the controls.
        QVERIFY(DeviceControlsDisabled(*dlg));
        QVERIFY(DriveItems(dlg->DestTree()).isEmpty());
        // Drives are indexed from A = 0, so E is 4; -1 means that no physical drive belongs to the
        // letter.
        QCOMPARE(dlg->Session().drives.physicalDrive[4], -1);
    }

    void ordinaryDriveGoesToTheSourceTreeOnly() {
        m_sim->AddEnclosure(1, {'E'});
        auto dlg = m_sim->Window();
        dlg->OnInitDialog();
        QVERIFY(dlg->isVisible());
        dlg->SourceTree()->HandleItemExpanding(dlg->SourceTree()->ComputerItem());
        dlg->DestTree()->HandleItemExpanding(dlg->DestTree()->ComputerItem());
        const QString e = m_sim->DriveRoot('E');

        sim::DriveOptions stick;
        stick.type = DriveType::Removable;
        QVERIFY(m_sim->Control().AddDrive('G', stick));
        const QString g = m_sim->DriveRoot('G');
        // The extra parentheses keep the macro from taking the comma inside the braces for one
        // between its arguments.
        QTRY_COMPARE(DriveItems(dlg->SourceTree()), (QStringList{m_sim->SystemRoot(), g}));
        QCOMPARE(DriveItems(dlg->DestTree()), QStringList{e});
        QVERIFY(dlg->TimerActive(TimerId::ButtonPoll));
        // The enclosure is still attached, so an ordinary drive must not disturb polling or
        // controls.
        QVERIFY(DeviceControlsEnabled(*dlg));
        // A new drive item in the source tree has no check box.
        QTreeWidgetItem* gItem = dlg->SourceTree()->PathToItem(g);
        QVERIFY(!gItem->data(0, Qt::CheckStateRole).isValid());
        // Not inserted twice by the next look at the machine.
        dlg->OnDeviceChange(DeviceEvent::Arrival);
        // Called directly, the handler has finished by now, so no waiting is needed. The two items
        // are the system root and G.
        QCOMPARE(DriveItems(dlg->SourceTree()).size(), 2);
    }

    // A drive mounted on a folder the source tree shows becomes a drive item
    // of its own, and the folder item that showed the bare folder goes.
    void driveMountedInsideAShownFolderBecomesADriveItem() {
        // Both folders exist before the window opens; "other" is there to show that only the
        // folder under the mount goes.
        m_sim->MakeFolders({"mnt/stick", "mnt/other"});
        auto dlg = m_sim->Window();
        dlg->OnInitDialog();
        CTreeFileCtrl* tree = dlg->SourceTree();
        const QString mnt = m_sim->SystemRoot() + "mnt";
        QVERIFY(tree->SetSelectedPath(mnt, true));
        // Selecting the folder has also filled it, so the stale "stick" item is really there to be
        // removed.
        QCOMPARE(TreeNames(tree, tree->PathToItem(mnt)), (QStringList{"other", "stick"}));

        sim::DriveOptions stick;
        stick.root = (mnt + "/stick/").toStdString();
        stick.type = DriveType::Removable;
        QVERIFY(m_sim->Control().AddDrive('G', stick));
        // The slash at the end marks the path as a drive root; the folder item had the same path
        // without it.
        const QString g = mnt + "/stick/";
        QTRY_COMPARE(DriveItems(tree), (QStringList{m_sim->SystemRoot(), g}));
        QTreeWidgetItem* drive = tree->PathToItem(g);
        QCOMPARE(drive->parent(), tree->ComputerItem());
        // Looks at the parent folder again: the bare folder is gone and its neighbour is
        // untouched.
        QCOMPARE(TreeNames(tree, tree->PathToItem(mnt)), QStringList{"other"});
    }

    void removalKeepsWhatRemains() {
        m_sim->AddEnclosure(1, {'E'});
        // A second enclosure, so that one removal does not take away the last device.
        m_sim->AddEnclosure(4, {'H'});
        auto dlg = m_sim->Window();
        dlg->OnInitDialog();
        dlg->DestTree()->HandleItemExpanding(dlg->DestTree()->ComputerItem());
        const QString e = m_sim->DriveRoot('E');
        const QString h = m_sim->DriveRoot('H');
        QCOMPARE(DriveItems(dlg->DestTree()), (QStringList{e, h}));
        QVERIFY(m_sim->Control().Detach('H'));
        // Waits for H to go; E must keep its item without the tree being expanded again.
        QTRY_COMPARE(DriveItems(dlg->DestTree()), QStringList{e});
        // One device is still there: polling and controls stay.
        QVERIFY(dlg->TimerActive(TimerId::ButtonPoll));
        QVERIFY(DeviceControlsEnabled(*dlg));
    }
};

QTEST_MAIN(AppDeviceTest)
#include "AppDeviceTest.moc"
