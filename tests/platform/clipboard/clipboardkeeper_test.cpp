// The clipboard outlives the program that set it: a real program puts text or a
// picture on the clipboard of an X server without a clipboard manager and ends;
// another program (xclip) still reads it; the keeper ends as soon as the clipboard
// is taken or emptied by anyone, and never takes it from a newer owner.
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
#include <QTemporaryDir>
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

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000)
{
    QDeadlineTimer deadline(timeoutMs);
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
        ASSERT_TRUE(QFile::copy(QStringLiteral(CLIPBOARD_OWNER), ownerPath()));
        ASSERT_TRUE(QFile::link(QStringLiteral(CLIPBOARD_KEEPER), folder.filePath(QStringLiteral("ClipboardKeeper"))));
    }

    QString ownerPath() const { return folder.filePath(QStringLiteral("clipboard_owner")); }

    int runOwner(const QStringList& args) const
    {
        QProcess owner;
        owner.start(ownerPath(), args);
        if (!owner.waitForFinished(15000))
            return -1;
        return owner.exitStatus() == QProcess::NormalExit ? owner.exitCode() : -1;
    }

    QTemporaryDir folder;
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

// A program that empties the clipboard (Lumbrae's F5, Glyphora before it copies)
// ends the keeper as surely as one that takes it; the route that
// empties and then copies leaves exactly one keeper, the new program's.
TEST_F(ClipboardKeeper, EmptyingTheClipboardEndsTheKeeper)
{
    ASSERT_EQ(runOwner({QStringLiteral("text"), QStringLiteral("first")}), 0);
    ASSERT_TRUE(waitUntil([] { return xclipOut() == "first"; }));
    ASSERT_EQ(keepersOnThisDisplay().size(), 1);

    ASSERT_EQ(runOwner({QStringLiteral("clear")}), 0);
    EXPECT_TRUE(waitUntil([] { return keepersOnThisDisplay().isEmpty(); }))
        << "the keeper still runs after another program emptied the clipboard";
    EXPECT_EQ(xclipOut(), QByteArray());
}

TEST_F(ClipboardKeeper, EmptyingThenCopyingLeavesOnlyTheNewKeeper)
{
    // One program that empties the clipboard before it copies (Glyphora's OK), and
    // two programs, the first emptying it (Lumbrae's F5), the second copying.
    const QList<QList<QStringList>> routes = {
        {{QStringLiteral("cleartext"), QStringLiteral("second")}},
        {{QStringLiteral("clear")}, {QStringLiteral("text"), QStringLiteral("second")}},
    };
    for (const QList<QStringList>& route : routes) {
        SCOPED_TRACE(route.first().join(' ').toStdString());
        ASSERT_EQ(runOwner({QStringLiteral("text"), QStringLiteral("first")}), 0);
        ASSERT_TRUE(waitUntil([] { return xclipOut() == "first"; }));
        const QStringList first = keepersOnThisDisplay();
        ASSERT_EQ(first.size(), 1);

        for (const QStringList& program : route)
            ASSERT_EQ(runOwner(program), 0);
        EXPECT_TRUE(waitUntil([] { return xclipOut() == "second"; }));
        EXPECT_TRUE(waitUntil([&] {
            const QStringList now = keepersOnThisDisplay();
            return now.size() == 1 && now != first;
        })) << "keepers running: " << keepersOnThisDisplay().join(' ').toStdString();
    }
}

// The user copies in another program while the ending program hands its clipboard
// over (the keeper is still being started and reading what it is to serve): the
// newer copy stays, and the keeper, having nothing to keep, ends.
TEST_F(ClipboardKeeper, ACopyMadeDuringTheHandOverIsNotReplaced)
{
    const QString keeper = folder.filePath(QStringLiteral("ClipboardKeeper"));
    const QString handed = folder.filePath(QStringLiteral("handed"));
    QFile::remove(keeper);
    QFile script(keeper);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QStringLiteral("#!/bin/sh\n"
                                "printf newer | xclip -selection clipboard -i >/dev/null 2>&1\n"
                                "n=0\n"
                                "until [ \"$(xclip -o -selection clipboard 2>/dev/null)\" = newer ] || [ $n -ge 500 ]; do n=$((n+1)); done\n"
                                "printf '%s' \"$1\" > '%1'\n"
                                "exec '%2' \"$@\"\n")
                     .arg(handed, QStringLiteral(CLIPBOARD_KEEPER))
                     .toUtf8());
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    ASSERT_EQ(runOwner({QStringLiteral("text"), QStringLiteral("older")}), 0);
    QString packed;
    ASSERT_TRUE(waitUntil([&] {
        QFile file(handed);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        packed = QString::fromUtf8(file.readAll());
        return !packed.isEmpty();
    })) << "the keeper was never started";
    // Settled: the keeper has read its file and either ended or taken the clipboard.
    ASSERT_TRUE(waitUntil([&] { return !QFile::exists(packed) && (keepersOnThisDisplay().isEmpty() || xclipOut() != "newer"); }));
    EXPECT_EQ(xclipOut(), QByteArray("newer"));
    EXPECT_TRUE(waitUntil([] { return keepersOnThisDisplay().isEmpty(); }));
}

// Formats set as raw bytes, pictures' formats among them, come back byte for byte.
TEST_F(ClipboardKeeper, RawFormatsAreHandedOverAsTheirBytes)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    for (int i = 0; i < 600000; ++i)
        png.append(char(i * 7 % 251)); // more than one request holds: the keeper hands it over in pieces
    const struct {
        const char* format;
        QByteArray bytes;
    } rows[] = {
        {"image/svg+xml", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"/>"},
        {"image/png", png},
        {"application/x-velmora-tag", QByteArray("<object>\0</object>", 18)},
    };
    for (const auto& row : rows) {
        QFile bytes(folder.filePath(QStringLiteral("bytes")));
        ASSERT_TRUE(bytes.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bytes.write(row.bytes);
        bytes.close();
        ASSERT_EQ(runOwner({QStringLiteral("raw"), QString::fromLatin1(row.format), bytes.fileName()}), 0);
        QByteArray served;
        EXPECT_TRUE(waitUntil([&] {
            served = xclipOut(QString::fromLatin1(row.format));
            return !served.isEmpty();
        })) << row.format;
        EXPECT_TRUE(served == row.bytes) << row.format << ": " << served.size() << " bytes of " << row.bytes.size();
    }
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
