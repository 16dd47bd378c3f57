// The properties command asks the desktop's file manager over D-Bus, without
// waiting for it, and opens the folder with the desktop's default handler
// when there is none. The test runs its own session bus and plays the file
// manager on it.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QUrl>

#include "support/PrivateBus.h"
#include "support/TreeFixture.h"

using namespace pv;
using namespace pv::test;

namespace {

class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

  public:
    QList<QStringList> asked;

  public slots:
    void ShowItemProperties(const QStringList& uris, const QString&) { asked << uris; }
};

// Stands in for the desktop's default handler of file URLs.
class UrlCatcher : public QObject {
    Q_OBJECT

  public:
    QList<QUrl> opened;
    UrlCatcher() { QDesktopServices::setUrlHandler("file", this, "Open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler("file"); }

  public slots:
    void Open(const QUrl& url) { opened << url; }
};

pv::test::PrivateBus* bus = nullptr;

}  // namespace

class TreeFileCtrlPropertiesTest : public QObject {
    Q_OBJECT

  private:
    struct Setup {
        TreeFixture fixture;
        CTreeFileCtrl tree;
        QString c;
        Setup() {
            c = fixture.AddDrive(3, "C");
            TreeFixture::MakeDirs(c, {"Docs and #1"});
            fixture.Attach(tree, {3});
        }
    };

  private slots:
    void initTestCase() {
        if (!bus || bus->Address().empty() || !QDBusConnection::sessionBus().isConnected())
            QSKIP("no dbus-daemon to run a private session bus");
    }

    void withoutAFileManagerTheFolderOpens() {
        UrlCatcher desktop;
        Setup s;
        QVERIFY(s.tree.ShowProperties(s.tree.SetSelectedPath(s.c + "Docs and #1", false)));
        QSignalSpy unavailable(&s.tree, &CTreeFileCtrl::PropertiesUnavailable);
        QTRY_COMPARE(desktop.opened.size(), 1);
        QCOMPARE(desktop.opened[0], QUrl::fromLocalFile(s.c + "Docs and #1"));
        QCOMPARE(unavailable.count(), 0);
    }

    // Neither a file manager nor a folder handler: the tree says so, naming
    // the folder and why, for the window to show.
    void withNeitherTheTreeSaysWhy() {
        Setup s;
        QSignalSpy unavailable(&s.tree, &CTreeFileCtrl::PropertiesUnavailable);
        QVERIFY(s.tree.ShowProperties(s.tree.SetSelectedPath(s.c + "Docs and #1", false)));
        QTRY_COMPARE(unavailable.count(), 1);
        QCOMPARE(unavailable[0][0].toString(), s.c + "Docs and #1");
        const QString why = unavailable[0][1].toString();
        QVERIFY2(why.startsWith("no file manager answers on the desktop ("), qPrintable(why));
        QVERIFY2(why.endsWith("), and no program is set up to open folders"), qPrintable(why));
    }

    void fileManagerIsAskedWithTheItemsUri() {
        FakeFileManager manager;
        // A connection of its own, as a file manager in another process has:
        // calls to it go through the bus.
        QDBusConnection session = QDBusConnection::connectToBus(QString::fromStdString(bus->Address()), "fileManager");
        QVERIFY(session.isConnected());
        QVERIFY(session.registerObject("/org/freedesktop/FileManager1", &manager,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(session.registerService("org.freedesktop.FileManager1"));
        Setup s;
        QTreeWidgetItem* docs = s.tree.SetSelectedPath(s.c + "Docs and #1", false);
        QTreeWidgetItem* drive = s.tree.PathToItem(s.c);

        UrlCatcher desktop;
        QSignalSpy unavailable(&s.tree, &CTreeFileCtrl::PropertiesUnavailable);
        QVERIFY(s.tree.ShowProperties(docs));
        // The window goes on at once; the file manager hears of it later.
        QVERIFY(manager.asked.isEmpty());
        QVERIFY(s.tree.ShowProperties(drive));
        QVERIFY(!s.tree.ShowProperties(s.tree.ComputerItem()));
        s.tree.SetPropertiesEnabled(false);
        QVERIFY(!s.tree.ShowProperties(docs));

        QTRY_COMPARE(manager.asked.size(), 2);
        const QString uri = manager.asked[0].value(0);
        QVERIFY(uri.startsWith("file:///"));
        QVERIFY(uri.contains("Docs%20and%20%231"));
        QCOMPARE(QUrl(uri).toLocalFile(), s.c + "Docs and #1");
        QCOMPARE(QUrl(manager.asked[1].value(0)).toLocalFile(), s.c);
        QCoreApplication::processEvents();
        QVERIFY(desktop.opened.isEmpty());  // the file manager answered
        QCOMPARE(unavailable.count(), 0);

        session.unregisterService("org.freedesktop.FileManager1");
        session.unregisterObject("/org/freedesktop/FileManager1");
        QDBusConnection::disconnectFromBus("fileManager");
    }
};

int main(int argc, char** argv) {
    // Before anything of Qt looks for the session bus.
    pv::test::PrivateBus privateBus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(privateBus.Address()));
    bus = &privateBus;
    QApplication app(argc, argv);
    TreeFileCtrlPropertiesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "TreeFileCtrlPropertiesTest.moc"
