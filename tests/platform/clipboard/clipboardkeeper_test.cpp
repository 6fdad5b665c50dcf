// The clipboard outlives the program that set it: a real program puts text or a
// picture on the clipboard of an X server without a clipboard manager and ends;
// another program (xclip) still reads it; the keeper ends when the clipboard is
// taken again.
#include "platform/clipboard/clipboardkeeping.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QByteArray xclipOut(const QString& target = QString())
{
    QProcess xclip;
    QStringList args{QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    xclip.start(QStringLiteral("xclip"), args);
    if (!xclip.waitForFinished(5000) || xclip.exitCode() != 0)
        return {};
    return xclip.readAllStandardOutput();
}

// The keepers serving this X display.
QStringList keepersOnThisDisplay()
{
    QStringList pids;
    const QByteArray display = qgetenv("DISPLAY");
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget() != QFileInfo(QStringLiteral(CLIPBOARD_KEEPER)).canonicalFilePath())
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains("DISPLAY=" + display))
            pids << pid;
    }
    return pids;
}

// Another program takes the clipboard (xclip stays in the background serving it
// until the X server ends).
void takeClipboard(const QByteArray& text)
{
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.setStandardErrorFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")});
    xclip.write(text);
    xclip.closeWriteChannel();
    xclip.waitForFinished(5000);
}

bool waitUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(15000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

class ClipboardKeeper : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            GTEST_SKIP() << "xclip is not installed";
        ASSERT_FALSE(platform::clipboardManagerRunning()) << "the test needs an X server without a clipboard manager";
        // The owner finds the keeper beside itself, as the suite's programs do in their folder.
        const QString beside = QFileInfo(QStringLiteral(CLIPBOARD_OWNER)).absolutePath() + QStringLiteral("/ClipboardKeeper");
        QFile::remove(beside);
        ASSERT_TRUE(QFile::link(QStringLiteral(CLIPBOARD_KEEPER), beside));
    }

    static int runOwner(const QStringList& args)
    {
        QProcess owner;
        owner.start(QStringLiteral(CLIPBOARD_OWNER), args);
        if (!owner.waitForFinished(15000))
            return -1;
        return owner.exitStatus() == QProcess::NormalExit ? owner.exitCode() : -1;
    }
};

TEST_F(ClipboardKeeper, TextOutlivesItsProgramUntilTheClipboardIsTakenAgain)
{
    const QString text = QStringLiteral("1.7976931348623157E+308 \u00e9t\u00e9");
    ASSERT_EQ(runOwner({QStringLiteral("text"), text}), 0);
    EXPECT_TRUE(waitUntil([&] { return QString::fromUtf8(xclipOut()) == text; }))
        << "read after the owner ended: " << xclipOut().toStdString();
    ASSERT_EQ(keepersOnThisDisplay().size(), 1);

    takeClipboard("taken");
    EXPECT_TRUE(waitUntil([] { return keepersOnThisDisplay().isEmpty(); })) << "the keeper ends once the clipboard is taken";
    EXPECT_EQ(xclipOut(), QByteArray("taken"));
}

TEST_F(ClipboardKeeper, PictureOutlivesItsProgram)
{
    ASSERT_EQ(runOwner({QStringLiteral("image"), QStringLiteral("37"), QStringLiteral("21"), QStringLiteral("#204080")}), 0);
    QImage served;
    EXPECT_TRUE(waitUntil([&] {
        served = QImage::fromData(xclipOut(QStringLiteral("image/png")));
        return !served.isNull();
    }));
    ASSERT_EQ(served.size(), QSize(37, 21));
    EXPECT_EQ(served.pixel(0, 0), qRgb(1, 2, 3));
    EXPECT_EQ(served.pixel(36, 20), qRgb(0x20, 0x40, 0x80));
    takeClipboard("taken");
    EXPECT_TRUE(waitUntil([] { return keepersOnThisDisplay().isEmpty(); }));
}

TEST(ClipboardPacking, FormatsComeBackAndDamagedBlocksAreRefused)
{
    QMimeData data;
    data.setText(QStringLiteral("<object> tag"));
    data.setHtml(QStringLiteral("<b>x</b>"));
    const std::unique_ptr<QMimeData> back = platform::unpackMimeData(platform::packMimeData(data));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), data.text());
    EXPECT_EQ(back->html(), data.html());
    const QByteArray packed = platform::packMimeData(data);
    EXPECT_EQ(platform::unpackMimeData(packed.left(packed.size() / 2)), nullptr);
    EXPECT_EQ(platform::unpackMimeData(QByteArray("not a clipboard")), nullptr);
}

} // namespace
