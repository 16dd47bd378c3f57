// Choosing what to back up: the source check boxes and the selection store,
// Save and Clear, and new folders.
#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>
#include <sys/stat.h>

#include <climits>

#include "core/job/JobFile.h"
#include "gui/app/CBackupDlg.h"
#include "platform/sim/SimMachine.h"
#include "support/AppSimMachine.h"
#include "support/FailingFileSystem.h"
#include "support/ForwardingFileSystem.h"
#include "support/MachineWithFiles.h"

using namespace pv;
using namespace pv::app;

namespace {

// A saved job in Qt types, ready for QCOMPARE. ok stays false unless the reader reports the file
// as read, so tests look at it before they trust the other fields.
struct WrittenJob {
    bool ok = false;
    QString target;
    QStringList items;
};

// Uses the program's own reader instead of parsing the file here, so the tests check the job's
// content and do not depend on its layout on disk.
WrittenJob ReadJob(const QString& file) {
    const SavedJobRead read = ReadSavedJob(file.toStdString());
    WrittenJob job;
    job.ok = read.status == SavedJobStatus::Read;
    job.target = QString::fromStdString(read.job.target);
    for (const std::string& item : read.job.items) job.items << QString::fromStdString(item);
    return job;
}

// A simulated machine whose file system records the folders made through it.
using RecordingMachine = test::MachineWithFiles<test::FailingFileSystem>;

// What a row of Save's refusals prepares besides its checked folders.
enum class Setup { None, LongDestination, LinkInPlace, NotUtf8Source, NotUtf8Destination };

// A file that cannot be opened and an empty file both give an empty array. Tests that want to show
// a job file unchanged therefore compare with content known not to be empty.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Runs the window on a simulated machine with one enclosure on drive E and acts as the user would:
// check folders, pick a destination, save, clear, make folders. A check mark lives in the source
// tree at first; a tick of the selection timer carries it into the selection store, and the tests
// give that tick by hand through OnTimer(). Results are read from the store, the job file, the
// disk and the messages that m_sim collects. init() builds a new machine and window for each data
// row, and some tests replace one or both.
class AppSelectionTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<apptest::AppSimMachine> m_sim;
    std::unique_ptr<CBackupDlg> m_dlg;

    QString Source(const QString& relative) const {
        return relative.isEmpty() ? m_sim->SystemRoot() : m_sim->SystemRoot() + relative;
    }

    // Opens the tree down to the folder and returns its item.
    QTreeWidgetItem* SourceItem(const QString& relative) {
        CTreeFileCtrl* tree = m_dlg->SourceTree();
        tree->SetSelectedPath(Source(relative), true);
        return tree->PathToItem(Source(relative));
    }

    // QVERIFY2 returns from this helper, not from the test that called it. A missing folder marks
    // the test as failed, but its remaining steps still run.
    void Check(const QString& relative, bool on = true) {
        QTreeWidgetItem* item = SourceItem(relative);
        QVERIFY2(item, qPrintable(relative));
        m_dlg->SourceTree()->SetItemCheck(item, on);
    }

    // Shows the store as its last rebuild left it; a test that has just changed a check mark has
    // to call OnTimer(TimerId::Selection) before it looks here.
    QStringList Store() const {
        QStringList out;
        for (const QString& p : m_dlg->SelectionStore()) out << p;
        return out;
    }

    void SelectDest(const QString& path) {
        QVERIFY(m_dlg->DestTree()->SetSelectedPath(path, false));
    }

    // Answers the New Directory dialog once it is open.
    void AnswerNewFolder(const QString& name, bool ok) {
        // Call this before the method that opens the dialog, because that method does not return
        // until the dialog is closed. The zero timer then fires inside the dialog's own event
        // loop. The lambda holds copies of name and ok, since this function has long returned by
        // then.
        QTimer::singleShot(0, [name, ok] {
            auto* dlg = qobject_cast<CNewFolderDlg*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            dlg->nameEdit.setText(name);
            if (ok)
                dlg->okButton.click();
            else
                dlg->reject();
        });
    }

  private slots:
    void initTestCase() {
        // No desktop here: no session bus, so no file manager.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pressvault-test-bus");
    }
    void init() {
        // The folders and the enclosure are in place before the window opens, so it finds them at
        // start-up. "Beta" has a capital on purpose: storeIsSortedWithoutRegardToCase() relies on
        // it.
        m_sim = std::make_unique<apptest::AppSimMachine>();
        m_sim->MakeFolders({"alpha/inner", "Beta", "gamma", "Docs/Letters"});
        m_sim->AddEnclosure(1, {'E'});
        QDir().mkpath(m_sim->DriveRoot('E') + "Existing");
        m_dlg = m_sim->Window();
        m_dlg->OnInitDialog();
    }
    // The window goes before the simulated machine it works on. Tests that need a machine without
    // an enclosure call this themselves before they build their own.
    void cleanup() {
        m_dlg.reset();
        m_sim.reset();
    }

    // The folders are checked in the reverse of the expected order, so the store cannot just keep
    // the order of checking. A sort by character code would fail as well: 'B' is 66 and 'a' is 97,
    // which would put "Beta" before "alpha".
    void storeIsSortedWithoutRegardToCase() {
        Check("gamma");
        Check("Beta");
        Check("alpha");
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(Store(), (QStringList{Source("alpha"), Source("Beta"), Source("gamma")}));
        QVERIFY(m_sim->Messages().isEmpty());
    }

    void checkingAFolderAboveACheckedOneKeepsOnlyTheUpper() {
        Check("alpha/inner");
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(Store(), QStringList{Source("alpha/inner")});
        // The child was checked and stored first. Checking its parent has to drop the child from
        // the store, or the same folder would be in the job twice, once by itself and once as part
        // of "alpha".
        Check("alpha");
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(Store(), QStringList{Source("alpha")});
        QTreeWidgetItem* inner = m_dlg->SourceTree()->PathToItem(Source("alpha/inner"));
        QVERIFY(!inner->data(0, Qt::CheckStateRole).isValid());  // no box below a checked folder

        // Unchecking the folder brings the boxes below it back, unchecked: a
        // box there (no box reads as 0 too), and it unchecked.
        Check("alpha", false);
        m_dlg->OnTimer(TimerId::Selection);
        QVERIFY(Store().isEmpty());
        const QVariant box = inner->data(0, Qt::CheckStateRole);
        QVERIFY(box.isValid());
        QCOMPARE(box.toInt(), int(Qt::Unchecked));
    }

    // Timer 4 rebuilds the store only after the tree changed: a tick over a
    // tree as the last rebuild left it touches no item.
    void tickWithoutChangeTouchesNothing() {
        Check("alpha");
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(Store(), QStringList{Source("alpha")});
        // Any change to an item's data, a check state included, comes out of the model as
        // dataChanged, so a count of zero means that the ticks wrote nothing to the tree. The spy
        // starts after a first tick has used up the change made by Check().
        QSignalSpy touched(m_dlg->SourceTree()->model(), &QAbstractItemModel::dataChanged);
        m_dlg->OnTimer(TimerId::Selection);
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(touched.count(), 0);
        // Collapsing changes nothing either; a check does, at the next tick.
        m_dlg->SourceTree()->collapseItem(m_dlg->SourceTree()->PathToItem(Source("alpha")));
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(touched.count(), 0);
        Check("Beta");
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(Store(), (QStringList{Source("alpha"), Source("Beta")}));
    }

    void topLevelNeverShowsBoxes() {
        SourceItem("Docs");
        QTest::qWait(0);  // the queued removal of the top-level boxes
        QTreeWidgetItem* computer = m_dlg->SourceTree()->ComputerItem();
        QTRY_VERIFY(!computer->data(0, Qt::CheckStateRole).isValid());
        for (int i = 0; i < computer->childCount(); ++i)
            QVERIFY(!computer->child(i)->data(0, Qt::CheckStateRole).isValid());
    }

    void hundredthCheckIsRefused() {
        QStringList names;
        // The number is padded to three digits, 7 giving "f007", so the order by name is also the
        // order by number and "f099" is the last of the hundred.
        for (int i = 0; i < 100; ++i) names << QStringLiteral("many/f%1").arg(i, 3, 10, QChar('0'));
        m_sim->MakeFolders(names);
        for (const QString& n : names) Check(n);
        // All hundred boxes are checked before this single tick, so it is the tick that finds one
        // too many. It warns and takes the check off "f099", which leaves 99, the most that "less
        // than 100" allows.
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(m_sim->Messages(),
                 QStringList{"Too Much Items\tThe chosen items must less than 100"});
        QVERIFY(!m_dlg->SourceTree()->GetItemCheck(SourceItem("many/f099")));
        QVERIFY(m_dlg->SourceTree()->GetItemCheck(SourceItem("many/f098")));
        // Unchecking "f099" changed the tree, so this tick rebuilds the store once more, now from
        // 99 checks and therefore without a warning.
        m_dlg->OnTimer(TimerId::Selection);
        QCOMPARE(Store().size(), 99);
        QCOMPARE(m_sim->Messages().size(), 1);  // no second warning at the next rebuild
    }

    void saveWithNothingCheckedLeavesTheJob() {
        QFile job(m_sim->JobFile());
        QVERIFY(job.open(QIODevice::WriteOnly));
        job.write("previous job");
        job.close();
        m_dlg->OnSaveJob();
        QCOMPARE(m_sim->Messages(),
                 QStringList{"No Select item\tPlease selsect at least one source item."});
        QCOMPARE(FileBytes(m_sim->JobFile()), QByteArray("previous job"));
        // verifyVolume is 1 from the start, and a Save that is turned down must leave it so.
        // Compare saveOneItemToTheChosenFolder(), where a Save that goes through sets it to 0.
        QCOMPARE(m_dlg->Session().run.verifyVolume.load(), 1);
    }

    void saveOneItemToTheChosenFolder() {
        Check("Docs");
        SelectDest(m_sim->DriveRoot('E') + "Existing");
        m_dlg->OnSaveJob();
        QVERIFY(m_sim->Messages().isEmpty());
        const WrittenJob job = ReadJob(m_sim->JobFile());
        QVERIFY(job.ok);
        QCOMPARE(job.target, m_sim->DriveRoot('E') + "Existing");
        QCOMPARE(job.items, QStringList{Source("Docs")});
        QCOMPARE(m_dlg->Session().run.verifyVolume.load(), 0);
    }

    // A disk whose volume serial cannot be read is named at Save, not found
    // out at the second press as "Different Volume".
    void saveNamesADiskWhoseSerialCannotBeRead() {
        QFile machine(m_sim->Path("machine") + "/machine.txt");
        QVERIFY(machine.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(machine.readAll());
        machine.close();
        // The search for the serial starts at drive E's section, so the line of a drive listed
        // earlier is not hit. The text up to the end of that line is replaced and the rest of the
        // file stays as it was.
        const qsizetype section = text.indexOf("[drive E]");
        const qsizetype serial = text.indexOf("serial = ", section);
        QVERIFY(section >= 0 && serial > section);
        text.replace(serial, text.indexOf('\n', serial) - serial, "serial = -");
        QVERIFY(machine.open(QIODevice::WriteOnly | QIODevice::Truncate));
        machine.write(text.toUtf8());
        machine.close();

        Check("Docs");
        SelectDest(m_sim->DriveRoot('E') + "Existing");
        m_dlg->OnSaveJob();
        const QStringList messages = m_sim->Messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith("Unknown Volume\tThe volume serial number of the disk "),
                 qPrintable(messages[0]));
        QVERIFY(messages[0].contains(" " + m_sim->DriveRoot('E') + " "));
        QVERIFY(messages[0].contains("\"Different Volume\""));
        // The message is a warning and no refusal: the job is written with the chosen target all
        // the same.
        QCOMPARE(ReadJob(m_sim->JobFile()).target, m_sim->DriveRoot('E') + "Existing");
    }

    void saveWithoutDestinationUsesTheDefault() {
        Check("Docs");
        m_dlg->OnSaveJob();
        // With no destination selected the target becomes "FilesBackup" on the enclosure's drive.
        // The notice names that folder, and the job file must hold the same path.
        const QString fallback = m_sim->DriveRoot('E') + "FilesBackup";
        QCOMPARE(m_sim->Messages(), QStringList{"No choice destined folder\tAll the files will "
                                                "copy to \"" +
                                                fallback + "\""});
        QCOMPARE(ReadJob(m_sim->JobFile()).target, fallback);
    }

    // Refused with a warning under "Save Fail" that says why, before any
    // notice: the job file and the volume check stay as they were.
    void saveRefusesAJobARunCouldNotBackUpRight_data() {
        // Each row has one reason for refusal. In the first, "Docs" and "work/docs" differ in case
        // alone, so the names of the items are compared without regard to case. The messages are
        // whole lists, so a row also fails if a notice appears beside the refusal.
        QTest::addColumn<bool>("enclosure");
        QTest::addColumn<int>("setup");
        QTest::addColumn<QStringList>("checked");
        QTest::addColumn<QStringList>("messages");
        // "@" stands for the source drive's root, "%" for drive E's.
        QTest::newRow("two items of one name")
            << true << int(Setup::None) << QStringList{"Docs", "work/docs"}
            << QStringList{
                   "Save Fail\t\"@Docs\" and \"@work/docs\" would be backed up into one "
                   "folder of the target, \"Docs\". Keep only one of them in the job."};
        // No notice about the default destination for a Save that fails.
        QTest::newRow("no destination and no enclosure")
            << false << int(Setup::None) << QStringList{"Docs"}
            << QStringList{"Save Fail\tThe target is empty. A job needs the full path of the "
                           "folder to back up into."};
        QTest::newRow("destination too long for the job file")
            << true << int(Setup::LongDestination) << QStringList{"Docs"}
            << QStringList{"Save Fail\tThe path can't be saved! The target is 218 UTF-16 units "
                           "long, more than 213."};
        QTest::newRow("a source replaced by a link to a folder")
            << true << int(Setup::LinkInPlace) << QStringList{"work/docs"}
            << QStringList{"Save Fail\tThe source \"@work/docs\" is a link to the folder "
                           "\"@Docs\". Links are not followed; give that folder instead."};
        QTest::newRow("a source whose name is not UTF-8")
            << true << int(Setup::NotUtf8Source) << QStringList{"Caf\uFFFD"}
            << QStringList{"Save Fail\tThe folder \"@Caf\uFFFD\" has a name that is not valid "
                           "UTF-8 (shown with replacement characters), which a job cannot hold. "
                           "Rename it to back it up."};
        QTest::newRow("a destination whose name is not UTF-8")
            << true << int(Setup::NotUtf8Destination) << QStringList{"Docs"}
            << QStringList{"Save Fail\tThe folder \"%Caf\uFFFD\" has a name that is not valid "
                           "UTF-8 (shown with replacement characters), which a job cannot hold. "
                           "Rename it to back it up."};
    }
    void saveRefusesAJobARunCouldNotBackUpRight() {
        QFETCH(bool, enclosure);
        QFETCH(int, setup);
        QFETCH(QStringList, checked);
        QFETCH(QStringList, messages);
        // init() has already built a machine with drive E. For the row without an enclosure both
        // the window and the machine are replaced, and no destination is selected later on.
        if (!enclosure) {
            cleanup();
            m_sim = std::make_unique<apptest::AppSimMachine>();
            m_sim->MakeFolders({"Docs"});
            m_dlg = m_sim->Window();
            m_dlg->OnInitDialog();
        }
        m_sim->MakeFolders({"work/docs"});
        const QString e = m_sim->DriveRoot('E');
        // The byte E9 opens a three-byte sequence in UTF-8, but the name ends right after it, so
        // the name is not valid. The folder is made with mkdir() because a QString cannot carry
        // that byte to the disk unchanged. In the tree it shows as U+FFFD, which is how the rows
        // and dest spell it.
        const std::string notUtf8 = "Caf\xE9";
        if (setup == int(Setup::NotUtf8Source))
            QCOMPARE(mkdir((Source(QString()).toStdString() + notUtf8).c_str(), 0755), 0);
        if (setup == int(Setup::NotUtf8Destination))
            QCOMPARE(mkdir((e.toStdString() + notUtf8).c_str(), 0755), 0);
        QString dest = e + "Existing";
        if (setup == int(Setup::LongDestination)) {
            // Fills the path up to exactly 218 characters, the length the message quotes: if e had
            // 40 characters, 178 would be added. That is five over the 213 allowed. The folder
            // really exists, so its length is all there is to object to.
            dest = e + QString(218 - e.size(), QChar('x'));
            QVERIFY(QDir().mkpath(dest));
        }
        if (setup == int(Setup::NotUtf8Destination)) dest = e + "Caf\uFFFD";
        QDir().mkpath(m_sim->InstallFolder());
        QFile job(m_sim->JobFile());
        QVERIFY(job.open(QIODevice::WriteOnly));
        // Known content in the job file lets the test tell a file left alone from one that was
        // emptied or written again.
        job.write("previous job");
        job.close();
        for (const QString& relative : checked) Check(relative);
        if (enclosure) SelectDest(dest);
        // The swap comes after Check(), while the tree still holds the row of the former folder.
        // Save therefore has to look at the disk again and cannot go by what the tree knew.
        if (setup == int(Setup::LinkInPlace)) {
            // Checked as a folder, then a link to another folder in its place.
            QVERIFY(QDir().rename(Source("work/docs"), Source("work/was-docs")));
            QVERIFY(QFile::link(Source("Docs"), Source("work/docs")));
        }
        // Drops whatever the preparations may have caused, so that the comparison below sees the
        // messages of Save alone.
        m_sim->ClearMessages();

        m_dlg->OnSaveJob();

        // The roots are known only once the simulated machine exists, which is after the data
        // function has run. That is why the rows hold placeholders that are filled in here.
        messages.replaceInStrings("@", Source(QString()));
        messages.replaceInStrings("%", e);
        QCOMPARE(m_sim->Messages(), messages);
        QCOMPARE(FileBytes(m_sim->JobFile()), QByteArray("previous job"));
        QCOMPARE(m_dlg->Session().run.verifyVolume.load(), 1);
    }

    // A job file that cannot be made says so under "Save Fail"; the volume
    // check is off all the same, as for any Save that got that far.
    void saveThatCannotWriteSaysSo() {
        // The folder is removed after init() has opened the window, so start-up is not affected
        // and the first to miss it is Save.
        QVERIFY(QDir(m_sim->InstallFolder()).removeRecursively());
        Check("Docs");
        SelectDest(m_sim->DriveRoot('E') + "Existing");
        m_dlg->OnSaveJob();
        QCOMPARE(m_sim->Messages(), QStringList{"Save Fail\tThe path can't be saved!"});
        QVERIFY(!QFile::exists(m_sim->JobFile()));
        QCOMPARE(m_dlg->Session().run.verifyVolume.load(), 0);
    }

    // No timer tick comes between the checks and Save, so the warning of hundredthCheckIsRefused()
    // is not given. Save has to apply the limit by itself: of 120 checked folders it keeps "f000"
    // to "f098", which is 99, and says nothing about the rest.
    void saveKeepsTheFirst99Silently() {
        QStringList names;
        for (int i = 0; i < 120; ++i) names << QStringLiteral("many/f%1").arg(i, 3, 10, QChar('0'));
        m_sim->MakeFolders(names);
        for (const QString& n : names) Check(n);
        SelectDest(m_sim->DriveRoot('E'));
        m_dlg->OnSaveJob();
        QVERIFY(m_sim->Messages().isEmpty());
        const WrittenJob job = ReadJob(m_sim->JobFile());
        QVERIFY(job.ok);
        QCOMPARE(job.items.size(), 99);
        QCOMPARE(job.items.first(), Source("many/f000"));
        QCOMPARE(job.items.last(), Source("many/f098"));
    }

    void clearTakesBackTheSourceChoiceOnly() {
        Check("Docs");
        SelectDest(m_sim->DriveRoot('E'));
        m_dlg->OnSaveJob();
        const QByteArray saved = FileBytes(m_sim->JobFile());
        QVERIFY(!saved.isEmpty());
        // Gives the caption a text first; otherwise finding it empty after Clear would show
        // nothing.
        m_dlg->SourceTree()->setCurrentItem(SourceItem("Beta"));
        QCOMPARE(m_dlg->findChild<QLabel*>("sourceCaption")->text(), Source("Beta"));

        m_dlg->OnClearSelection();
        QVERIFY(Store().isEmpty());
        QVERIFY(m_dlg->SelectedSourcePath().isEmpty());
        QVERIFY(m_dlg->findChild<QLabel*>("sourceCaption")->text().isEmpty());
        // Clear empties the tree down to the computer item, so SourceItem() below has to fill it
        // again from the disk. A check mark that came back then could only come from something
        // kept outside the rows.
        QCOMPARE(m_dlg->SourceTree()->ComputerItem()->childCount(), 0);
        QCOMPARE(FileBytes(m_sim->JobFile()), saved);
        QCOMPARE(m_dlg->SelectedDestPath(), m_sim->DriveRoot('E'));
        // Opened again, nothing is checked and the top level has no boxes.
        QTreeWidgetItem* docs = SourceItem("Docs");
        QVERIFY(!m_dlg->SourceTree()->GetItemCheck(docs));
    }

    // After Clear the top level loses its boxes again as the tree is opened,
    // without waiting for the selection timer (a window without an
    // enclosure has none running).
    void clearedTreeOpensWithoutTopLevelBoxes() {
        cleanup();
        m_sim = std::make_unique<apptest::AppSimMachine>();
        m_sim->MakeFolders({"Docs"});
        m_dlg = m_sim->Window();
        m_dlg->OnInitDialog();
        QVERIFY(!m_dlg->TimerActive(TimerId::Selection));
        // Counts boxes on the computer item and on its direct children, the drives. Asking whether
        // the data is valid tells a missing box from an unchecked one, as both read as 0.
        auto topLevelBoxes = [this] {
            QTreeWidgetItem* computer = m_dlg->SourceTree()->ComputerItem();
            int boxes = computer->data(0, Qt::CheckStateRole).isValid() ? 1 : 0;
            for (int i = 0; i < computer->childCount(); ++i)
                if (computer->child(i)->data(0, Qt::CheckStateRole).isValid()) ++boxes;
            return boxes;
        };
        SourceItem("Docs");
        QCoreApplication::processEvents();
        QCOMPARE(topLevelBoxes(), 0);
        m_dlg->OnClearSelection();
        QTreeWidgetItem* docs = SourceItem("Docs");
        // The boxes are taken off by a queued call, so one pass of the event loop is needed before
        // counting. Nothing else is waited for, since this must work without the timer.
        QCoreApplication::processEvents();
        QCOMPARE(topLevelBoxes(), 0);
        QVERIFY(docs->data(0, Qt::CheckStateRole).isValid());  // below the top level, boxes
    }

    // created asks whether "Photos" is there afterwards, whatever name was typed. An empty name
    // confirmed with OK is dropped without a word, while a name already in use gets a message.
    void newFolderInTheDestination_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("created");
        QTest::newRow("new name") << "Photos" << true << QStringList() << true;
        QTest::newRow("existing name")
            << "Existing" << true
            << QStringList{"Error Naming File\tThe folder name has already exists!"} << false;
        QTest::newRow("cancelled") << "Photos" << false << QStringList() << false;
        QTest::newRow("empty name") << "" << true << QStringList() << false;
    }
    void newFolderInTheDestination() {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QFETCH(QStringList, messages);
        QFETCH(bool, created);
        const QString root = m_sim->DriveRoot('E');
        SelectDest(root);
        QCOMPARE(m_dlg->SelectedDestPath(), root);
        AnswerNewFolder(name, ok);
        m_dlg->OnNewFolderDest();
        QCOMPARE(m_sim->Messages(), messages);
        QCOMPARE(QDir(root + "Photos").exists(), created);
        if (created) {
            QTreeWidgetItem* drive = m_dlg->DestTree()->PathToItem(root);
            QVERIFY(m_dlg->DestTree()->GetHasChildren(drive));
        }
    }

    // On a key drive the enclosure is asked for its key before the dialog
    // opens and again before the folder is made; without it nothing is made
    // and "Key Lost" says why.
    void newFolderNeedsTheKey_data() {
        QTest::addColumn<bool>("outBeforeTheDialog");
        QTest::newRow("key out before the dialog") << true;
        QTest::newRow("key taken out while the name is typed") << false;
    }
    void newFolderNeedsTheKey() {
        QFETCH(bool, outBeforeTheDialog);
        const QString root = m_sim->DriveRoot('E');
        SelectDest(root);
        if (outBeforeTheDialog) QVERIFY(m_sim->Control().SetKey('E', false));
        // The flag is shared because the timer's lambda and this test both need it, and the lambda
        // may run either inside the dialog or later from processEvents().
        auto opened = std::make_shared<bool>(false);
        QTimer::singleShot(0, [this, opened] {
            auto* dlg = qobject_cast<CNewFolderDlg*>(QApplication::activeModalWidget());
            if (!dlg) return;
            *opened = true;
            dlg->nameEdit.setText("Keyed");
            // Takes the key out when the dialog is already open, so the check made before opening
            // has passed and the one made before creating the folder has to catch it.
            QVERIFY(m_sim->Control().SetKey('E', false));
            dlg->okButton.click();
        });
        m_dlg->OnNewFolderDest();
        // If the dialog never opened, the timer is still pending. It is run here, finds no dialog
        // and returns, and so cannot fire into a later test.
        QCoreApplication::processEvents();
        QCOMPARE(*opened, !outBeforeTheDialog);
        QVERIFY(!QDir(root + "Keyed").exists());
        QCOMPARE(m_sim->Messages().size(), 1);
        QVERIFY2(m_sim->Messages()[0].startsWith("Key Lost\t"), qPrintable(m_sim->Messages()[0]));
    }

    // A folder that cannot be made, and is not there: "Bulid Folder Fail".
    void newFolderThatCannotBeMadeSaysSo() {
        // Passes everything through to the simulated machine's file system except the making of
        // folders, which always fails. The rest of the window works as usual, so the failure can
        // be pinned to that one call.
        struct NoNewFolders : test::ForwardingFileSystem {
            using ForwardingFileSystem::ForwardingFileSystem;
            bool CreateDirectory(const std::string&) override { return false; }
        };
        m_dlg = std::make_unique<CBackupDlg>(
            std::make_unique<test::MachineWithFiles<NoNewFolders>>(m_sim->Machine()),
            m_sim->Options());
        m_dlg->OnInitDialog();
        m_dlg->SourceTree()->setCurrentItem(SourceItem("Docs"));
        AnswerNewFolder("Refused", true);
        m_dlg->OnNewFolderSource();
        QVERIFY(!QDir(Source("Docs/Refused")).exists());
        QCOMPARE(m_sim->Messages().size(), 1);
        QVERIFY2(m_sim->Messages()[0].startsWith("Bulid Folder Fail\t"),
                 qPrintable(m_sim->Messages()[0]));
    }

    void newFolderNeedsASelectedFolder() {
        // Nothing selected: no dialog opens (a dialog would wait here).
        m_dlg->OnNewFolderSource();
        QVERIFY(m_sim->Messages().isEmpty());
    }

    void newFolderIsMadeByTheMachine_data() {
        QTest::addColumn<bool>("inDestination");
        QTest::newRow("source") << false;
        QTest::newRow("destination") << true;
    }
    void newFolderIsMadeByTheMachine() {
        QFETCH(bool, inDestination);
        auto machine = std::make_unique<RecordingMachine>(m_sim->Machine(), INT_MAX);
        // The window takes over the machine, so a plain pointer is kept to read the record
        // afterwards. It is good for as long as m_dlg holds this window.
        RecordingMachine* recorded = machine.get();
        m_dlg = std::make_unique<CBackupDlg>(std::move(machine), m_sim->Options());
        m_dlg->OnInitDialog();

        const QString parent = inDestination ? m_sim->DriveRoot('E') : Source("Docs");
        if (inDestination) {
            SelectDest(parent);
        } else {
            m_dlg->SourceTree()->setCurrentItem(SourceItem("Docs"));
        }
        AnswerNewFolder("Made", true);
        if (inDestination)
            m_dlg->OnNewFolderDest();
        else
            m_dlg->OnNewFolderSource();

        QCOMPARE(recorded->files.created.size(), std::size_t(1));
        // Both sides are cleaned because a drive's root ends in a slash and a source folder's path
        // does not: for drive E, parent + "/Made" has two slashes in a row.
        QCOMPARE(QDir::cleanPath(QString::fromStdString(recorded->files.created[0])),
                 QDir::cleanPath(parent + "/Made"));
        // The record shows that the request went through the machine's file system, and this shows
        // that the folder really got onto the disk.
        QVERIFY(QDir(parent + "/Made").exists());
        QVERIFY(m_sim->Messages().isEmpty());
    }

    // Properties that nothing on the desktop can show: a message naming the
    // folder and why, not a line on stderr.
    void propertiesNothingCanShowAreSaid() {
        // Relies on initTestCase(), which points the session bus at a socket that does not exist;
        // with a working bus a file manager might answer and no message would come.
        CTreeFileCtrl* tree = m_dlg->SourceTree();
        tree->setCurrentItem(SourceItem("Docs"));
        tree->PropertiesAction()->trigger();
        QCOMPARE(m_sim->Messages(),
                 QStringList{"Properties\tThe properties of \"" + Source("Docs") +
                             "\" cannot be shown: the desktop has no session bus to reach a file "
                             "manager through, and no program is set up to open folders."});
    }

    void newFolderInTheSource() {
        // OnNewFolderSource() works on the tree's current row, so the folder is made current here.
        // Its check box plays no part and stays unchecked.
        m_dlg->SourceTree()->setCurrentItem(SourceItem("Docs"));
        AnswerNewFolder("Fresh", true);
        m_dlg->OnNewFolderSource();
        QVERIFY(QDir(Source("Docs/Fresh")).exists());
    }
};

QTEST_MAIN(AppSelectionTest)
#include "AppSelectionTest.moc"
