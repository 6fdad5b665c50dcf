#include "platform/widgets/fileproperties.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

// Without a file manager on the session bus the item's own dialog shows, modeless.
TEST(FileProperties, FallsBackToOwnDialog)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/velmora-test-bus");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html></html>");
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
