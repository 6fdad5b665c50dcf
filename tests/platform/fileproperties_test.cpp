/*
 * Checks showFileProperties on both of its routes: its own dialog when the session bus cannot be
 * reached, and a D-Bus call when a file manager answers. The second test starts a private bus
 * daemon, registers a fake service on it from a separate thread, and passes showFileProperties a
 * client connection to that bus. The daemon must be up before the service registers, and the
 * service before the client asks.
 */
#include "platform/widgets/fileproperties.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

using namespace platform;

// Without a file manager on the session bus the item's own dialog shows, modeless.
TEST(FileProperties, FallsBackToOwnDialog)
{
    // Qt opens the session bus once per process, so the dead address must be set before anything
    // uses it. It stays set afterwards; the other test passes its own connection instead.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
    // Closing flushes the buffered write, so the size on disk is the 13 bytes expected below (6
    // for the opening tag, 7 for the closing one).
    f.close();

    QWidget owner;
    EXPECT_EQ(showFileProperties(&owner, QString()), PropertiesShown::Nothing);
    EXPECT_EQ(showFileProperties(&owner, path), PropertiesShown::OwnDialog);
    auto* dialog = owner.findChild<QDialog*>(QStringLiteral("FileProperties"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("page.htm Properties"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("name"))->text(), QStringLiteral("page.htm"));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("size"))->text().contains(QStringLiteral("13 bytes")));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("permissions"))->text().size(), 9);
    dialog->close();
}

namespace {

// A file manager on a private bus, answering in a thread of its own.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    // Written in the fake's thread, so the test reads it only after that thread has ended.
    QStringList received;
public slots:
    void ShowItemProperties(const QStringList& uris, const QString&) { received = uris; }
};

} // namespace

TEST(FileProperties, AsksTheFileManagerOnTheBus)
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not installed";
    QProcess bus;
    bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    // The daemon prints its address on standard output, and the connections below need it.
    ASSERT_TRUE(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());

    QThread thread;
    thread.start();
    FakeFileManager fake;
    // Slots run in the object's own thread, so the fake can answer even while the test's thread is
    // blocked in the call.
    fake.moveToThread(&thread);
    bool registered = false;
    QMetaObject::invokeMethod(
        &fake,
        [&] {
            QDBusConnection service = QDBusConnection::connectToBus(address, QStringLiteral("velmora-fake-fm"));
            // The object is exported before the name is claimed, so whoever finds the name also
            // finds the object.
            registered = service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                                QDBusConnection::ExportAllSlots)
                         && service.registerService(QStringLiteral("org.freedesktop.FileManager1"));
        },
        Qt::BlockingQueuedConnection);
    ASSERT_TRUE(registered);

    QTemporaryDir dir;
    // The space shows that the path is sent as an encoded URI, ending in a%20b.htm.
    const QString path = dir.filePath(QStringLiteral("a b.htm"));
    QFile(path).open(QIODevice::WriteOnly);
    QWidget owner;
    const QDBusConnection client = QDBusConnection::connectToBus(address, QStringLiteral("velmora-client"));
    EXPECT_EQ(showFileProperties(&owner, path, client), PropertiesShown::FileManager);
    EXPECT_EQ(owner.findChild<QDialog*>(QStringLiteral("FileProperties")), nullptr);
    // This needs the thread's event loop still running; after quit the blocking call would never
    // return.
    QMetaObject::invokeMethod(&fake, [&] { QDBusConnection::disconnectFromBus(QStringLiteral("velmora-fake-fm")); },
                              Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
    EXPECT_EQ(fake.received, QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)});
    QDBusConnection::disconnectFromBus(QStringLiteral("velmora-client"));
    bus.kill();
    bus.waitForFinished();
}

#include "fileproperties_test.moc"
