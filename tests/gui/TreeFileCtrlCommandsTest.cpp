// The folder tree's commands, keys, context menu, double-click and colours.
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

#include "support/TreeFixture.h"

using namespace pv;
using namespace pv::test;

namespace {

// Records which operation each command reached instead of acting on the desktop.
class RecordingTree : public CTreeFileCtrl {
  public:
    // One entry per operation in the order they ran, such as "open Docs"; Backspace has no item
    // and is logged by its word alone.
    QStringList calls;
    // Full paths that the tree is to take as compressed or encrypted, so the tests need no file
    // system with those features.
    QSet<QString> compressed, encrypted;

    bool OpenItem(QTreeWidgetItem* item) override { return Record("open", item); }
    bool DeleteFromDisk(QTreeWidgetItem* item) override { return Record("delete", item); }
    bool BeginRename(QTreeWidgetItem* item) override { return Record("rename", item); }
    bool ShowProperties(QTreeWidgetItem* item) override { return Record("properties", item); }
    void OnBackspaceKey() override { calls << "backspace"; }
    bool IsCompressed(const QString& path) const override { return compressed.contains(path); }
    bool IsEncrypted(const QString& path) const override { return encrypted.contains(path); }

  private:
    // Logs only the last part of the item's path, so the expected texts do not depend on where the
    // fixture put the drive. A path ending in a slash would log an empty name. Returning true
    // reports the operation as done.
    bool Record(const char* what, QTreeWidgetItem* item) {
        calls << QString(what) + ' ' + QFileInfo(ItemToPath(item)).fileName();
        return true;
    }
};

// Counts what reaches the window around the tree.
class KeySpy : public QObject {
  public:
    QList<int> keys;
    // Returning false lets each event go on to the dialog, so watching changes nothing. The filter
    // sits on the dialog and therefore sees the keys that the tree passed up to its parent.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) keys << static_cast<QKeyEvent*>(event)->key();
        return false;
    }
};

// A dialog with the tree and a default button, as an owner window would have. The layout makes the
// dialog the parent of both, so they are deleted with it. The fixture is declared first and so
// outlives the tree that shows its folders.
struct Window {
    TreeFixture fixture;
    QDialog dialog;
    RecordingTree* tree = new RecordingTree;
    QPushButton* ok = new QPushButton("OK");
    KeySpy spy;
    QString c;

    Window() {
        c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Docs/Inner", "Empty"});
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(tree);
        layout->addWidget(ok);
        // As the default button, OK would be clicked by any Enter that the tree let through, which
        // is what the key test looks for.
        ok->setDefault(true);
        dialog.installEventFilter(&spy);
        fixture.Attach(*tree, {3});
        dialog.resize(400, 400);
        dialog.show();
        tree->setFocus();
    }
};

}  // namespace

class TreeFileCtrlCommandsTest : public QObject {
    Q_OBJECT

  private:
    // Runs the context menu that the action opens, and inspects and answers it.
    struct MenuSeen {
        bool shown = false;
        QString text;
        bool enabled = false;
        QPoint pos;
    };
    // The menu is expected to keep open() waiting in an event loop of its own. The answer is
    // therefore set up beforehand with a zero timer, which fires inside that loop. The timer's
    // function uses this function's locals by reference, so the menu must be finished before
    // open() returns.
    static MenuSeen WithMenu(const std::function<void()>& open, bool choose) {
        MenuSeen seen;
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // Without a popup nothing is filled in, and shown stays false for the caller to check.
            if (!menu) return;
            seen.shown = true;
            // value(0) gives a null action for an empty menu, where indexing would not be allowed.
            QAction* action = menu->actions().value(0);
            seen.text = action ? action->text() : QString();
            seen.enabled = action && action->isEnabled();
            seen.pos = menu->pos();
            if (choose && seen.enabled) {
                // Chooses the entry as a user would, by highlighting it and pressing Return. In
                // the other cases the menu is closed, since open() would otherwise go on waiting.
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
            } else {
                menu->close();
            }
        });
        open();
        return seen;
    }

    static void RightClick(CTreeFileCtrl& tree, QPoint pos) {
        // The event needs the place twice: relative to the viewport to find the item, and on the
        // screen for the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree.viewport()->mapToGlobal(pos));
        QApplication::sendEvent(tree.viewport(), &event);
    }

  private slots:
    // "consumed" says whether the tree keeps the key from the dialog, and "call" is the operation
    // expected, empty for none. F5 and the Alt+arrow keys are kept although they log nothing.
    // Escape is the one row that must get through, and it rejects the dialog.
    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("consumed");
        QTest::addColumn<QString>("call");
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << true << "open Docs";
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true << "open Docs";
        QTest::newRow("Alt+Enter")
            << int(Qt::Key_Return) << int(Qt::AltModifier) << true << "properties Docs";
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << true << "delete Docs";
        QTest::newRow("F2") << int(Qt::Key_F2) << 0 << true << "rename Docs";
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << true << "backspace";
        QTest::newRow("F5") << int(Qt::Key_F5) << 0 << true << "";
        QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << true << "";
        QTest::newRow("Alt+Right") << int(Qt::Key_Right) << int(Qt::AltModifier) << true << "";
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << false << "";
    }

    void keys() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, consumed);
        QFETCH(QString, call);
        Window w;
        QVERIFY(w.tree->SetSelectedPath(w.c + "Docs", false));
        QSignalSpy clicked(w.ok, &QPushButton::clicked);
        QSignalSpy rejected(&w.dialog, &QDialog::rejected);

        QTest::keyClick(w.tree, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The operation may run only after the key press has returned, so its log entry is waited
        // for. The second comparison, after the remaining events are handled, catches a repeated
        // call or one that should not have come.
        if (!call.isEmpty()) QTRY_COMPARE(w.tree->calls, QStringList{call});
        QCoreApplication::processEvents();
        QCOMPARE(w.tree->calls, call.isEmpty() ? QStringList() : QStringList{call});
        QCOMPARE(w.spy.keys.contains(key), !consumed);
        QCOMPARE(clicked.count(), 0);  // Enter never presses the default button
        QCOMPARE(rejected.count(), key == Qt::Key_Escape ? 1 : 0);
    }

    // Actions are found by their object names, so these strings must match the names the tree
    // gives them. Open and properties share the Return key and differ only by Alt.
    void commandActions_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("call");
        QTest::newRow("open") << "treeOpenAction" << int(Qt::Key_Return) << 0 << "open Docs";
        QTest::newRow("delete") << "treeDeleteAction" << int(Qt::Key_Delete) << 0 << "delete Docs";
        QTest::newRow("rename") << "treeRenameAction" << int(Qt::Key_F2) << 0 << "rename Docs";
        QTest::newRow("properties") << "treePropertiesAction" << int(Qt::Key_Return)
                                    << int(Qt::AltModifier) << "properties Docs";
    }

    // Each command is an action of the tree that runs its operation on the
    // selected item, and its key triggers that same action.
    void commandActions() {
        QFETCH(QString, action);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, call);
        Window w;
        QVERIFY(w.tree->SetSelectedPath(w.c + "Docs", false));
        auto* command = w.tree->findChild<QAction*>(action);
        QVERIFY(command);
        // Triggering runs the operation at once, so the log can be compared directly. The key
        // press further down is waited for.
        command->trigger();
        QCOMPARE(w.tree->calls, QStringList{call});

        // Created after the direct trigger, so it counts the key press alone. The log then holds
        // the same call twice, once for each way.
        QSignalSpy triggered(command, &QAction::triggered);
        QTest::keyClick(w.tree, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTRY_COMPARE(triggered.count(), 1);
        QCOMPARE(w.tree->calls, (QStringList{call, call}));
    }

    void switchedOffCommandsDoNothing() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        TreeFixture::MakeDirs(c, {"Docs"});
        // A plain tree and not the recording one, so the tree's own operations are what answers
        // here.
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        QTreeWidgetItem* docs = tree.SetSelectedPath(c + "Docs", false);
        QVERIFY(!tree.OpenItem(docs));
        QVERIFY(!tree.BeginRename(docs));
        // Renaming in place would need a line edit inside the tree; having none shows that no
        // editor was opened.
        QVERIFY(!tree.findChild<QLineEdit*>());
        QVERIFY(!tree.DeleteFromDisk(docs));
        QVERIFY(QDir(c + "Docs").exists());
        // The computer item has no properties to show, even though updateRules expects the
        // properties command to be enabled on it.
        QVERIFY(!tree.ShowProperties(tree.ComputerItem()));
        tree.SetPropertiesEnabled(false);
        QVERIFY(!tree.ShowProperties(docs));
        // Nothing is dragged, and the history keys move nothing.
        QCOMPARE(tree.dragDropMode(), QAbstractItemView::NoDragDrop);
        QVERIFY(!tree.dragEnabled());
        // In a tree view the arrow keys normally collapse, expand or move. With Alt they must
        // leave both the current item and its expanded state alone.
        QTest::keyClick(&tree, Qt::Key_Left, Qt::AltModifier);
        QTest::keyClick(&tree, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(tree.currentItem(), docs);
        QVERIFY(!docs->isExpanded());
    }

    void updateRules_data() {
        QTest::addColumn<QString>("selected");  // "" nothing, "/" the computer item
        QTest::addColumn<bool>("properties");
        QTest::newRow("folder") << "Docs" << true;
        QTest::newRow("drive") << "C" << true;
        QTest::newRow("computer item") << "/" << true;
        QTest::newRow("nothing selected") << "" << false;
    }

    void updateRules() {
        QFETCH(QString, selected);
        QFETCH(bool, properties);
        Window w;
        // "C" stands for the drive's own folder, other names are folders inside it, and for an
        // empty string the selection is left as the window starts.
        if (selected == "/")
            w.tree->setCurrentItem(w.tree->ComputerItem());
        else if (selected == "C")
            w.tree->SetSelectedPath(w.c, false);
        else if (!selected.isEmpty())
            w.tree->SetSelectedPath(w.c + selected, false);
        QCOMPARE(w.tree->CommandEnabled(w.tree->PropertiesAction()),
                 std::optional<bool>(properties));
        // This is only what CommandEnabled reports. In commandActions the same three actions still
        // run their operations when triggered.
        QCOMPARE(w.tree->CommandEnabled(w.tree->OpenAction()), std::optional<bool>(false));
        QCOMPARE(w.tree->CommandEnabled(w.tree->DeleteAction()), std::optional<bool>(false));
        QCOMPARE(w.tree->CommandEnabled(w.tree->RenameAction()), std::optional<bool>(false));
        QAction other;
        // An action that is not one of the tree's commands gets no answer at all, which differs
        // from being disabled.
        QCOMPARE(w.tree->CommandEnabled(&other), std::optional<bool>());
    }

    void rightClick_data() {
        QTest::addColumn<bool>("onItem");
        QTest::newRow("on a folder") << true;
        QTest::newRow("on empty space") << false;
    }

    void rightClick() {
        QFETCH(bool, onItem);
        Window w;
        QTreeWidgetItem* docs = w.tree->SetSelectedPath(w.c + "Docs", false);
        // Moves the selection away from Docs, so the test can see the right click bring it back
        // there or, on empty space, clear it.
        QVERIFY(w.tree->SetSelectedPath(w.c + "Empty", false));
        const QPoint where = onItem ? w.tree->visualItemRect(docs).center()
                                    : QPoint(5, w.tree->viewport()->height() - 5);
        const MenuSeen seen = WithMenu([&] { RightClick(*w.tree, where); }, true);
        QVERIFY(seen.shown);
        QCOMPARE(seen.text, QString("&Properties"));
        QCOMPARE(seen.enabled, onItem);
        QCOMPARE(w.tree->currentItem(), onItem ? docs : nullptr);
        // On empty space the menu still appears, but its entry is disabled, so WithMenu closes it
        // and nothing is logged.
        QCOMPARE(w.tree->calls, onItem ? QStringList{"properties Docs"} : QStringList());
    }

    void shiftF10CentresTheMenuOnTheSelection() {
        Window w;
        QTreeWidgetItem* docs = w.tree->SetSelectedPath(w.c + "Docs", false);
        // Taken before the key press, in screen coordinates, because the position of an open menu
        // is given in those.
        const QPoint centre =
            w.tree->viewport()->mapToGlobal(w.tree->visualItemRect(docs).center());
        const MenuSeen seen =
            WithMenu([&] { QTest::keyClick(w.tree, Qt::Key_F10, Qt::ShiftModifier); }, false);
        QVERIFY(seen.shown);
        QCOMPARE(seen.pos, centre);
        QVERIFY(!w.spy.keys.contains(Qt::Key_F10));
    }

    void doubleClick_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("opens");
        QTest::newRow("with sub-folders") << "Docs" << false;
        QTest::newRow("without expand button") << "Empty" << true;
    }

    void doubleClick() {
        QFETCH(QString, folder);
        QFETCH(bool, opens);
        Window w;
        QTreeWidgetItem* item = w.tree->SetSelectedPath(w.c + folder, false);
        QVERIFY(item);
        QTest::mouseDClick(w.tree->viewport(), Qt::LeftButton, {},
                           w.tree->visualItemRect(item).center());
        // Only the folder that opens has something to wait for. For the other one, handling the
        // remaining events gives a wrong call the chance to show up.
        if (opens) QTRY_COMPARE(w.tree->calls, QStringList{"open " + folder});
        QCoreApplication::processEvents();
        QCOMPARE(w.tree->calls.isEmpty(), !opens);
        QCOMPARE(item->isExpanded(), !opens);  // the tree's own double-click expands
        // Docs gets its child Inner by being expanded, while Empty has nothing to show and stays
        // without children.
        QCOMPARE(item->childCount() > 0, !opens);
    }

    void colours_data() {
        QTest::addColumn<bool>("compressed");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QColor>("colour");  // invalid: the default colours
        QTest::newRow("compressed") << true << false << false << QColor(0, 0, 255);
        QTest::newRow("encrypted") << false << true << false << QColor(255, 0, 0);
        // A folder that is both is shown as compressed: blue comes before red.
        QTest::newRow("both") << true << true << false << QColor(0, 0, 255);
        // Selection comes before either colour, so a selected row keeps the default colours.
        QTest::newRow("compressed and selected") << true << false << true << QColor();
        QTest::newRow("plain") << false << false << false << QColor();
    }

    void colours() {
        QFETCH(bool, compressed);
        QFETCH(bool, encrypted);
        QFETCH(bool, selected);
        QFETCH(QColor, colour);
        Window w;
        QTreeWidgetItem* docs = w.tree->SetSelectedPath(w.c + "Docs", false);
        if (compressed) w.tree->compressed << w.c + "Docs";
        if (encrypted) w.tree->encrypted << w.c + "Docs";
        const auto got = w.tree->ItemTextColour(docs, selected);
        // No colour at all is turned into an invalid QColor, which is how the rows write
        // "default".
        QCOMPARE(got.value_or(QColor()), colour);
    }

    void compressedFolderIsDrawnBlue() {
        Window w;
        QTreeWidgetItem* docs = w.tree->SetSelectedPath(w.c + "Docs", false);
        w.tree->compressed << w.c + "Docs";
        // Docs must not stay selected, since a selected item is drawn in the default colours.
        w.tree->SetSelectedPath(w.c + "Empty", false);
        const QImage image = w.tree->viewport()->grab(w.tree->visualItemRect(docs)).toImage();
        bool blue = false;
        for (int y = 0; y < image.height() && !blue; ++y)
            for (int x = 0; x < image.width() && !blue; ++x) {
                const QColor p = image.pixelColor(x, y);
                // Letter edges are blended with the background, so the pixel only has to be close
                // to blue. White fails because of its red and green. A single blue pixel is
                // enough, and both loops stop there.
                blue = p.blue() > 200 && p.red() < 80 && p.green() < 80;
            }
        QVERIFY(blue);
    }

    void drivesAndTheComputerAreNeverColoured() {
        TreeFixture fixture;
        const QString c = fixture.AddDrive(3, "C");
        // Uses the tree's own checks, without the overrides of the recording tree. The drive's
        // folder, the empty path and the computer item are all expected to be neither compressed
        // nor encrypted.
        CTreeFileCtrl tree;
        fixture.Attach(tree, {3});
        QVERIFY(!tree.IsCompressed(c) && !tree.IsEncrypted(c));
        QVERIFY(!tree.IsCompressed(QString()) && !tree.IsEncrypted(QString()));
        QVERIFY(!tree.IsCompressedItem(tree.ComputerItem()));
    }
};

QTEST_MAIN(TreeFileCtrlCommandsTest)
#include "TreeFileCtrlCommandsTest.moc"
