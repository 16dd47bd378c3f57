// The window on the real machine while disks are mounted where it shows
// folders, and mounted again at the same place (loop mounts; needs root).
#include <unistd.h>

#include <QTemporaryDir>
#include <QtTest>

#include "gui/app/CBackupDlg.h"
#include "platform/linux/LinuxMachine.h"
#include "support/LoopVolume.h"

using namespace pv;
using namespace pv::app;

namespace {

// Mount table changes reach the window within a poll of its device watch.
constexpr int kPromptlyMs = 10000;

}  // namespace

// Drives the window over LinuxMachine with real ext4 loop volumes, and watches its source tree
// follow the mount table. Each test makes folders under m_dir, opens the tree there with
// OpenWindowAt(), changes mounts or folders, and polls Names() or IsDriveItem() until the tree
// agrees. Where root rights, loop mounts or a listed drive are lacking, the tests skip instead of
// failing. Volumes are locals of the tests, so they are gone before cleanup() closes the window
// and deletes the folder that holds their images.
class AppMountTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CBackupDlg> m_dlg;

    QString Path(const QString& name) const { return m_dir->path() + '/' + name; }

    // The window, with the source tree open down to folder.
    bool OpenWindowAt(const QString& folder) {
        // The install folder is overridden with one inside m_dir, so that the window does not work
        // on an installed copy's files. False means the tree has no row for the folder, which the
        // callers take as a reason to skip.
        AppOptions options;
        options.installFolder.overrideFolder = Path("install").toStdString();
        options.notificationArea = true;
        m_dlg = std::make_unique<CBackupDlg>(std::make_unique<linux_platform::LinuxMachine>(),
                                             options);
        m_dlg->OnInitDialog();
        return m_dlg->SourceTree()->SetSelectedPath(folder, true) != nullptr;
    }

    // Gives the child rows in the tree's order. A folder without a row gives an empty list too, so
    // a test that expects emptiness must first make sure that the row exists.
    QStringList Names(const QString& folder) const {
        CTreeFileCtrl* tree = m_dlg->SourceTree();
        QTreeWidgetItem* item = tree->PathToItem(folder);
        QStringList names;
        for (int i = 0; item && i < item->childCount(); ++i)
            names << tree->ItemInfo(item->child(i))->name;
        return names;
    }

    // A drive is told from a folder by two things: its path reads back with the closing slash of
    // root, and its row hangs directly below the computer item.
    bool IsDriveItem(const QString& root) const {
        CTreeFileCtrl* tree = m_dlg->SourceTree();
        QTreeWidgetItem* item = tree->PathToItem(root);
        return item && tree->ItemToPath(item) == root && item->parent() == tree->ComputerItem();
    }

  private slots:
    void init() {
        if (geteuid() != 0) QSKIP("loop mounts need root");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(QDir().mkpath(Path("install")));
        qputenv("PRESSVAULT_MESSAGE_LOG", Path("messages.log").toUtf8());
    }
    void cleanup() {
        m_dlg.reset();
        m_dir.reset();
        qunsetenv("PRESSVAULT_MESSAGE_LOG");
    }

    void diskMountedInsideAShownFolderBecomesADriveItem() {
        QVERIFY(QDir().mkpath(Path("mnt/stick")));
        QVERIFY(QDir().mkpath(Path("mnt/other")));
        if (!OpenWindowAt(Path("mnt"))) QSKIP("the temporary folder lies on no listed drive");
        // Before the mount "stick" is a plain folder row. "other" is never mounted on and must
        // stay, which shows that the window takes out the one row and not the whole list.
        QCOMPARE(Names(Path("mnt")), (QStringList{"other", "stick"}));
        test::LoopVolume stick(Path("stick.img").toStdString(), Path("mnt/stick").toStdString(),
                               "mkfs.ext4 -q");
        if (!stick.Mounted()) QSKIP("cannot mount a loop volume here");
        const QString root = Path("mnt/stick/");
        QTRY_VERIFY_WITH_TIMEOUT(IsDriveItem(root), kPromptlyMs);
        // Checked without another wait: by the time the drive's row is there, the folder row it
        // replaces must be gone, so the disk is not listed twice.
        QCOMPARE(Names(Path("mnt")), QStringList{"other"});
        // The new drive lists its own folders, without ext4's lost+found.
        QVERIFY(m_dlg->SourceTree()->SetSelectedPath(root, true));
        QVERIFY(Names(root).isEmpty());
    }

    void diskMountedAgainIsFollowed() {
        QVERIFY(QDir().mkpath(Path("usb")));
        test::LoopVolume usb(Path("usb.img").toStdString(), Path("usb").toStdString(),
                             "mkfs.ext4 -q");
        if (!usb.Mounted()) QSKIP("cannot mount a loop volume here");
        const QString root = Path("usb/");
        QVERIFY(QDir().mkpath(root + "Before"));
        if (!OpenWindowAt(root)) QSKIP("the loop volume is no listed drive");
        QCOMPARE(Names(root), QStringList{"Before"});
        CTreeFileCtrl* tree = m_dlg->SourceTree();
        QVERIFY(tree->SetItemCheck(tree->PathToItem(root + "Before"), true));
        QVERIFY(QDir().mkpath(root + "Seen"));
        // Shows that the window follows new folders on the first mount, so that a failure further
        // down can be put down to the remount.
        QTRY_COMPARE_WITH_TIMEOUT(Names(root), (QStringList{"Before", "Seen"}), kPromptlyMs);

        // Unmounted and mounted again before the window reads the mount
        // table once more.
        QVERIFY(usb.Remount());
        QVERIFY(QDir().mkpath(root + "After"));
        QTRY_COMPARE_WITH_TIMEOUT(Names(root), (QStringList{"After", "Before", "Seen"}),
                                  kPromptlyMs);
        QVERIFY(tree->GetItemCheck(tree->PathToItem(root + "Before")));  // the check mark stays
        // "After" could have come in through a single rereading on the remount. "Later" is made
        // once the tree has caught up, so it appears only if the window goes on following changes
        // on the new mount.
        QVERIFY(QDir().mkpath(root + "Later"));
        QTRY_COMPARE_WITH_TIMEOUT(Names(root), (QStringList{"After", "Before", "Later", "Seen"}),
                                  kPromptlyMs);
    }
};

QTEST_MAIN(AppMountTest)
#include "AppMountTest.moc"
