// The clipboard outlives the program that set it: a real program puts text or a
// picture on the clipboard of an X server without a clipboard manager and ends;
// another program (xclip) still reads it; the keeper ends as soon as the clipboard
// is taken or emptied by anyone, and never takes it from a newer owner.
#include "platform/clipboard/clipboardkeeping.h"
#include "platform/core/launcher.h"
#include "platform/gui/desktopopen.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QTest>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QByteArray xclipOut(const QString& target = QString(), const QString& display = QString())
{
    QProcess xclip;
    QStringList args{QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")};
    if (!target.isEmpty())
        args << QStringLiteral("-t") << target;
    if (!display.isEmpty())
        args << QStringLiteral("-display") << display;
    xclip.start(QStringLiteral("xclip"), args);
    if (!xclip.waitForFinished(60000) || xclip.exitCode() != 0)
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

// Processes of this user whose program is `exe` (its file name) and whose
// environment holds `entry`: what a program and its children started.
QStringList processesOf(const QString& exe, const QByteArray& entry)
{
    QStringList pids;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (QFileInfo(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget()).fileName() != exe)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(entry))
            pids << pid;
    }
    return pids;
}

// What the descriptors of process `pid` are open on, by number.
QMap<int, QString> descriptorsOf(qint64 pid)
{
    QMap<int, QString> open;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        open.insert(fd.toInt(), QFileInfo(fds.filePath(fd)).symLinkTarget());
    return open;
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

bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000)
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

// A program that ran web views ends: the web engine's helper processes end with
// it, whether it handed its clipboard to the keeper or started another program
// that runs on. (Both the keeper and the started program used to inherit every
// descriptor the program held, among them the pipes whose closing tells the
// helpers their program is gone.)
TEST_F(ClipboardKeeper, WebEngineHelpersEndWithTheirProgram)
{
    const QString owner = folder.filePath(QStringLiteral("webview_owner"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(WEBVIEW_OWNER), owner));
    // Runs on after the program ends, as Scrivane started from Orbisk does.
    const QString sleeper = folder.filePath(QStringLiteral("sleeper"));
    const QString sleeperPid = folder.filePath(QStringLiteral("sleeper.pid"));
    {
        QFile script(sleeper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\necho $$ > '%1'\nexec sleep 600\n").arg(sleeperPid).toUtf8());
        script.close();
        ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    // The desktop's open of a page: xdg-open is the sleeper, found first on the path.
    const QString bin = folder.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    ASSERT_TRUE(QFile::copy(sleeper, QDir(bin).filePath(QStringLiteral("xdg-open"))));
    const QList<QStringList> routes = {{QStringLiteral("copy")},
                                       {QStringLiteral("launch"), sleeper},
                                       {QStringLiteral("open"), QStringLiteral("http://127.0.0.1:9/page.html")},
                                       {QStringLiteral("follow"), QStringLiteral("mailto:ada@example.test")}};
    for (const QStringList& route : routes) {
        SCOPED_TRACE(route.first().toStdString());
        QFile::remove(sleeperPid);
        const QByteArray mark =
            "VELMORA_TEST_MARK=" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_TEST_MARK"), QString::fromLatin1(mark.mid(18)));
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QStringLiteral("--no-sandbox --disable-gpu --disable-background-networking"));
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(owner, route);
        ASSERT_TRUE(program.waitForStarted(30000));
        // Helpers run while the program shows its page.
        EXPECT_TRUE(waitUntil([&] { return !processesOf(QStringLiteral("QtWebEngineProcess"), mark).isEmpty(); }, 60000));
        if (route.first() == QLatin1String("follow")) {
            // The engine's hand-over of the address has started the desktop's open;
            // then the program ends, as when its last window closes.
            ASSERT_TRUE(waitUntil([&] { return QFileInfo(sleeperPid).size() > 0; }, 60000))
                << "the address never reached the desktop's open";
            program.terminate();
        }
        ASSERT_TRUE(program.waitForFinished(60000)) << program.readAllStandardError().toStdString();
        if (route.first() != QLatin1String("follow"))
            ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

        qint64 sleeping = 0;
        if (route.first() == QLatin1String("copy")) {
            // The keeper serves what the program copied ...
            EXPECT_TRUE(waitUntil([] { return xclipOut().contains("words of the page"); }));
            ASSERT_EQ(keepersOnThisDisplay().size(), 1);
        } else {
            ASSERT_TRUE(waitUntil([&] {
                QFile file(sleeperPid);
                sleeping = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
                return sleeping > 0;
            }));
        }
        // ... and no helper of the program is left.
        EXPECT_TRUE(waitUntil([&] { return processesOf(QStringLiteral("QtWebEngineProcess"), mark).isEmpty(); }, 60000))
            << "helpers still running: " << processesOf(QStringLiteral("QtWebEngineProcess"), mark).join(' ').toStdString();
        if (sleeping > 0) {
            EXPECT_TRUE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(sleeping))) << "the started program runs on";
            ::kill(pid_t(sleeping), SIGTERM);
        }
        takeClipboard("taken");
        ASSERT_TRUE(waitUntil([] { return keepersOnThisDisplay().isEmpty(); }));
    }
}

// Neither a program the suite starts nor the keeper gets a descriptor of the
// program that started it beyond 0, 1 and 2, also one left open across exec.
TEST_F(ClipboardKeeper, StartedProgramsAndTheKeeperGetNoDescriptorOfTheirStarter)
{
    const QString held = folder.filePath(QStringLiteral("held.txt"));
    {
        QFile file(held);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("held");
    }
    {
        SCOPED_TRACE("through the launcher");
        const int leaked = ::open(QFile::encodeName(held).constData(), O_RDONLY); // no O_CLOEXEC
        ASSERT_GE(leaked, 3);
        const QString listing = folder.filePath(QStringLiteral("fds.txt"));
        const platform::LaunchResult started =
            platform::Launcher(folder.path()).start(QStringLiteral("clipboard_owner"), {QStringLiteral("listfds"), listing});
        ::close(leaked);
        ASSERT_TRUE(started) << started.error.toStdString();
        QByteArray fds;
        ASSERT_TRUE(waitUntil([&] {
            QFile file(listing);
            fds = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return fds.endsWith('\n') && fds.count('\n') >= 3;
        }));
        EXPECT_EQ(fds, QByteArray("0\n1\n2\n"));
    }
    {
        // The desktop's open runs xdg-open, which hands on to the program that
        // opens the page whatever descriptors it was given.
        SCOPED_TRACE("through the desktop's open");
        const QString bin = folder.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        const QString listing = folder.filePath(QStringLiteral("desktop-fds.txt"));
        {
            QFile script(QDir(bin).filePath(QStringLiteral("xdg-open")));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write(QStringLiteral("#!/bin/sh\nexec '%1' listfds '%2'\n")
                             .arg(QStringLiteral(CLIPBOARD_OWNER), listing)
                             .toUtf8());
            script.close();
            ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.toUtf8() + ":/usr/bin:/bin");
        const int leaked = ::open(QFile::encodeName(held).constData(), O_RDONLY); // no O_CLOEXEC
        ASSERT_GE(leaked, 3);
        const platform::LaunchResult opened = platform::openWithDesktop(QStringLiteral("http://127.0.0.1:9/page.html"));
        ::close(leaked);
        qputenv("PATH", path);
        ASSERT_TRUE(opened) << opened.error.toStdString();
        QByteArray fds;
        ASSERT_TRUE(waitUntil([&] {
            QFile file(listing);
            fds = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return fds.endsWith('\n') && fds.count('\n') >= 3;
        }, 60000));
        EXPECT_EQ(fds, QByteArray("0\n1\n2\n"));
    }
    {
        SCOPED_TRACE("the keeper");
        ASSERT_EQ(runOwner({QStringLiteral("holding"), held, QStringLiteral("kept")}), 0);
        ASSERT_TRUE(waitUntil([] { return xclipOut() == "kept"; }));
        const QStringList keepers = keepersOnThisDisplay();
        ASSERT_EQ(keepers.size(), 1);
        const QMap<int, QString> open = descriptorsOf(keepers.first().toLongLong());
        EXPECT_FALSE(open.values().contains(QFileInfo(held).canonicalFilePath()))
            << "the keeper holds its starter's file";
        for (int fd : {0, 1, 2})
            EXPECT_EQ(open.value(fd), QStringLiteral("/dev/null")) << fd;
        // Beyond those, only what the keeper opens itself: its connection to the
        // X server and its event loop's own.
        for (auto it = open.cbegin(); it != open.cend(); ++it) {
            const QString what = QFileInfo(it.value()).fileName();
            if (it.key() > 2)
                EXPECT_TRUE(what.startsWith(QLatin1String("socket:")) || what.startsWith(QLatin1String("anon_inode:")))
                    << it.key() << " is open on " << it.value().toStdString();
        }
        takeClipboard("taken");
        ASSERT_TRUE(waitUntil([] { return keepersOnThisDisplay().isEmpty(); }));
    }
}

// A program started with -display serves its clipboard, after it ends, on that
// display, whatever $DISPLAY says.
TEST_F(ClipboardKeeper, TheKeeperServesOnTheDisplayTheProgramUsed)
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        GTEST_SKIP() << "Xvfb is not installed";
    // A second X server; it says its display number once it listens.
    QProcess server;
    server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                          QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                          QStringLiteral("320x200x24")});
    ASSERT_TRUE(server.waitForStarted(30000));
    ASSERT_TRUE(waitUntil([&] { return server.canReadLine(); }, 60000)) << "the second X server did not start";
    const QString other = QLatin1Char(':') + QString::fromLatin1(server.readLine().trimmed());

    QProcess owner;
    owner.start(ownerPath(), {QStringLiteral("-display"), other, QStringLiteral("text"), QStringLiteral("elsewhere")});
    ASSERT_TRUE(owner.waitForFinished(30000));
    ASSERT_EQ(owner.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return xclipOut(QString(), other) == "elsewhere"; }))
        << "read on " << other.toStdString() << ": " << xclipOut(QString(), other).toStdString();
    EXPECT_NE(xclipOut(), QByteArray("elsewhere")) << "served on $DISPLAY";
    // The keeper ends with its X server.
    server.terminate();
    ASSERT_TRUE(server.waitForFinished(30000));
}

// The keeper holds one copy of a text, whichever of its text targets is asked for.
TEST_F(ClipboardKeeper, TheKeeperHoldsOneCopyOfALargeText)
{
    const qsizetype size = 50 * 1024 * 1024;
    QByteArray text;
    text.reserve(size);
    while (text.size() < size)
        text += "a line of plain text in a large copy 0123456789\n";
    const QString path = folder.filePath(QStringLiteral("large.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    ASSERT_EQ(runOwner({QStringLiteral("textfile"), path}), 0);
    ASSERT_TRUE(waitUntil([] { return xclipOut(QStringLiteral("TARGETS")).contains("UTF8_STRING"); }))
        << "the keeper never served the text";
    const QStringList keepers = keepersOnThisDisplay();
    ASSERT_EQ(keepers.size(), 1);
    for (const char* target : {"UTF8_STRING", "text/plain", "TEXT", "STRING", "text/plain;charset=utf-8"}) {
        SCOPED_TRACE(target);
        const QByteArray served = xclipOut(QString::fromLatin1(target));
        EXPECT_EQ(served.size(), text.size());
        EXPECT_TRUE(served == text);
    }
    const auto residentMb = [](const QString& pid) {
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return -1.0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        return -1.0;
    };
    const double resident = residentMb(keepers.first());
    ASSERT_GT(resident, 0);
    // The text once, and the keeper itself.
    EXPECT_LT(resident, 1.5 * double(size) / (1024 * 1024) + 40) << resident << " MB resident for a 50 MB text";
    takeClipboard("taken");
    ASSERT_TRUE(waitUntil([] { return keepersOnThisDisplay().isEmpty(); }));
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
