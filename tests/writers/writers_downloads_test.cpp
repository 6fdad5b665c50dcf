// The downloads of the writers table, driven where the user meets them: the
// Downloader's window over HTTP and over FTP, and the FTP engine beneath it, each
// fetching from a server on 127.0.0.1 into a file under which something stands or
// changes, the bytes of every file of the folder compared afterwards. The window's
// status line never says "Download Completed" for a file the download did not leave
// under the name the user chose.
//
// Ways run here, for every row: nothing under the name, an earlier file (the window
// asked, and told to replace it), a link to another of the user's files (the user's
// name is followed to the file it names), a link to no file, a folder, a pipe, a full
// disk (the part that came is kept for a resume, not the earlier file), a file with a
// second name (both names hold the download), a file its owner made read-only, the
// suite's hand-over folder a link, and the target removed, swapped for a pipe or
// another file renamed over it while it is written. For the window rows also two windows downloading into one file by two
// spellings of its folder, and an earlier file told to be replaced, the download then
// failing before it began (a 404, a refused connection, an FTP server refusing it).
// Not run here, and why:
//   another program's change since the file was read: a download reads nothing of
//     the file it replaces (a resume compares the bytes it kept with the server's);
//   two spellings of one folder for the engine alone: the lock on a target is the
//     window's; the engine writes where it is told.

#include "downloader/ftpconnection.h"
#include "downloader/frmexist.h"
#include "downloader/frmmain.h"

#include "platform/core/folders.h"
#include "tests/downloader/peers.h"
#include "tests/support/smalldisk.h"
#include "tests/support/testenv.h"
#include "tests/support/unprivileged.h"
#include "tests/support/unwrittenpipe.h"
#include "tests/writers/folderbytes.h"

#include <QGuiApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using downloader::frmMain;
using writerstest::Contents;
using writerstest::contentsOf;
using writerstest::native;
using writerstest::put;

namespace {

// Done to the target once half the file has arrived, before the rest is sent.
using Midway = std::function<bool()>;

// How a download ended.
struct Ended {
    bool completed = false;
    // The window's status line as it stands (empty while hidden), or the engine's nothing.
    QString status;
    // What the user was told: the window's message boxes, the engine's error text.
    QString said;
};

const QByteArray& body();

// contentsOf(), the download's bytes named "<the download>" and a start of them
// "<the download's first N bytes>", so that a difference reads short.
Contents seen(const QString& folder)
{
    const std::string whole = body().toStdString();
    Contents named = contentsOf(folder);
    for (auto& [name, bytes] : named) {
        if (bytes == whole)
            bytes = "<the download>";
        else if (bytes.size() > 64 && whole.compare(0, bytes.size(), bytes) == 0)
            bytes = "<the download's first " + std::to_string(bytes.size()) + " bytes>";
    }
    return named;
}

const QByteArray& body()
{
    static const QByteArray bytes = [] {
        QByteArray b;
        for (int i = 0; i < 4000; ++i)
            b += "<p>downloaded line " + QByteArray::number(i) + "</p>\r\n";
        return b;
    }();
    return bytes;
}

qsizetype half()
{
    return body().size() / 2;
}

// Answers a login and a passive RETR of body(): whole, or its first half held until
// `rest` is called.
class FtpPeer {
public:
    explicit FtpPeer(bool holdHalf)
        : server_("220 ok\r\n", [holdHalf](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
              if (c.startsWith("USER"))
                  return "331 password please\r\n";
              if (c.startsWith("PASS"))
                  return "230 logged in\r\n";
              if (c == "PWD")
                  return "257 \"/\" is current\r\n";
              if (c.startsWith("CWD") || c.startsWith("TYPE"))
                  return c.startsWith("CWD") ? "250 ok\r\n" : "200 ok\r\n";
              if (c == "PASV")
                  return f.passiveReply();
              if (c.startsWith("RETR")) {
                  if (holdHalf)
                      f.sendDataAndHold(body().left(half()));
                  else
                      f.sendData(body(), "226 sent\r\n");
                  return "150 sending\r\n";
              }
              if (c.startsWith("QUIT"))
                  return "221 bye\r\n";
              return "502 no\r\n";
          })
    {
        CFTPConnection::resetDataPort();
    }
    [[nodiscard]] QString url() const { return QStringLiteral("ftp://u:p@127.0.0.1:%1/a.bin").arg(server_.port()); }
    [[nodiscard]] quint16 port() const { return server_.port(); }
    void rest() { server_.sendData(body().mid(half()), "226 sent\r\n"); }

private:
    peers::ScriptedFtp server_;
};

class WritersDownloads : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        for (QPointer<frmMain>& w : windows)
            if (w)
                w->close();
        QCoreApplication::processEvents();
    }

    frmMain* open()
    {
        auto* w = new frmMain({CRegister(machine.path()), user, {}});
        windows << w;
        w->Form_Load();
        return w;
    }
    static QLabel* statusLine(frmMain* w) { return w->findChild<QLabel*>(QStringLiteral("lblStatus")); }
    static QPushButton* button(frmMain* w, const char* name) { return w->findChild<QPushButton*>(QString::fromLatin1(name)); }
    static void startDownload(frmMain* w, const QString& url, const QString& target)
    {
        w->findChild<QLineEdit*>(QStringLiteral("txtURL"))->setText(url);
        w->chooseTarget = [target](const QString&, const QString&) { return std::optional<QString>(target); };
        button(w, "cmdDownload")->click();
    }

    // The window downloading `url` into `target`, served by `server`'s half and `rest`.
    Ended throughWindow(const QString& url, const QString& target, const std::function<bool()>& halfArrived,
                        const std::function<void()>& rest, const Midway& midway)
    {
        Ended end;
        frmMain* w = open();
        QSignalSpy ended(w, &frmMain::transferEnded);
        // An earlier file is replaced, as the user answers in the window's own question.
        QTimer overwrite;
        QObject::connect(&overwrite, &QTimer::timeout, w, [w] {
            if (auto* asked = w->findChild<downloader::frmExist*>(); asked && asked->isVisible())
                asked->findChild<QPushButton*>(QStringLiteral("cmdOverwrite"))->click();
        });
        overwrite.start(10);
        {
            testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
            startDownload(w, url, target);
            if (midway) {
                const bool arrived = waitFor(
                    [&] { return !ended.isEmpty() || button(w, "cmdDownload")->isEnabled() || halfArrived(); }, 120000);
                EXPECT_TRUE(arrived) << "half the file never arrived";
                if (arrived && ended.isEmpty() && !button(w, "cmdDownload")->isEnabled()) {
                    EXPECT_TRUE(midway());
                    rest();
                }
            }
            EXPECT_TRUE(waitFor([&] { return !ended.isEmpty() || button(w, "cmdDownload")->isEnabled(); }, 120000))
                << "the download never ended";
            // What comes of the end (its boxes) is in before the window is read.
            QCoreApplication::processEvents();
            end.completed = !ended.isEmpty() && ended[0][0].toString() == QLatin1String("completed");
            for (const platform::MessageRequest& box : boxes.shown)
                end.said += box.text + u'\n';
        }
        end.status = statusLine(w)->isHidden() ? QString() : statusLine(w)->text();
        w->close();
        return end;
    }

    Ended windowOverHttp(const QString& target, const Midway& midway)
    {
        peers::ScriptedServer server(
            [&](const QByteArray&) {
                return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body().size()) + "\r\n\r\n"
                       + (midway ? body().left(half()) : body());
            },
            /*keepOpen=*/bool(midway));
        return throughWindow(
            server.url(QStringLiteral("/a.bin")), target,
            [&] { return !server.held.isEmpty() && QFileInfo(target).size() == half(); },
            [&] {
                server.held.last()->write(body().mid(half()));
                server.held.last()->disconnectFromHost();
            },
            midway);
    }

    Ended windowOverFtp(const QString& target, const Midway& midway)
    {
        FtpPeer server{bool(midway)};
        return throughWindow(
            server.url(), target, [&] { return QFileInfo(target).size() == half(); }, [&] { server.rest(); }, midway);
    }

    // The engine on a thread of its own (it blocks there) while this thread serves the peer.
    Ended ftpEngine(const QString& target, const Midway& midway)
    {
        FtpPeer server{bool(midway)};
        Ended end;
        QThread* worker = QThread::create([&] {
            CFTPConnection connection;
            connection.setTimeout(60);
            connection.setPassiveMode(true);
            end.completed = connection.Connect(QStringLiteral("127.0.0.1"), QString::number(server.port()))
                            && connection.DownloadFile(QStringLiteral("a.bin"), target, 1, 0);
            end.said = connection.GetFtpErrorDescription();
        });
        worker->start();
        if (midway) {
            const bool arrived =
                waitFor([&] { return worker->isFinished() || QFileInfo(target).size() == half(); }, 120000);
            EXPECT_TRUE(arrived) << "half the file never arrived";
            if (arrived && !worker->isFinished()) {
                EXPECT_TRUE(midway());
                server.rest();
            }
        }
        const bool finished = waitFor([&] { return worker->isFinished(); }, 120000);
        EXPECT_TRUE(finished) << "the download never ended";
        if (finished)
            delete worker;
        return end;
    }

    struct Row {
        const char* name;
        bool window;
        std::function<Ended(const QString& target, const Midway& midway)> run;
    };
    std::vector<Row> rows()
    {
        return {
            {"the Downloader's window over HTTP", true,
             [this](const QString& t, const Midway& m) { return windowOverHttp(t, m); }},
            {"the Downloader's window over FTP", true,
             [this](const QString& t, const Midway& m) { return windowOverFtp(t, m); }},
            {"the FTP engine (CFTPConnection::DownloadFile)", false,
             [this](const QString& t, const Midway& m) { return ftpEngine(t, m); }},
        };
    }

    QString cellFolder()
    {
        const QString path = dir.filePath(QStringLiteral("cell%1").arg(++cells));
        EXPECT_TRUE(QDir().mkpath(path));
        return path;
    }

    QTemporaryDir dir;
    QTemporaryDir machine;
    platform::SettingsStore user = platform::SettingsStore::user();
    QList<QPointer<frmMain>> windows;
    int cells = 0;
};

// A download that did not leave its bytes under the name: not completed, the user
// told why, and the window's status not "Download Completed".
void expectRefused(const Ended& end, bool window)
{
    EXPECT_FALSE(end.completed);
    EXPECT_FALSE(end.said.trimmed().isEmpty()) << "the user is told why";
    if (window) {
        EXPECT_NE(end.status, QStringLiteral("Download Completed"));
    }
}

void expectCompleted(const Ended& end, bool window)
{
    EXPECT_TRUE(end.completed) << end.said.toStdString();
    if (window) {
        EXPECT_EQ(end.status, QStringLiteral("Download Completed"));
        EXPECT_TRUE(end.said.isEmpty()) << end.said.toStdString();
    }
}

TEST_F(WritersDownloads, EveryDownloadEveryWayLeavesEveryFileAsItShould)
{
    const std::string old = "old bytes\n";
    const std::string thesis = "my thesis\n";
    const std::string bytes = "<the download>";
    const std::string name = "a.bin";
    const QString fileName = QString::fromStdString(name);
    for (const Row& row : rows()) {
        SCOPED_TRACE(row.name);
        {
            SCOPED_TRACE("nothing under the name");
            const QDir d(cellFolder());
            const Ended end = row.run(d.filePath(fileName), nullptr);
            expectCompleted(end, row.window);
            EXPECT_EQ(seen(d.path()), (Contents{{name, bytes}}));
        }
        {
            SCOPED_TRACE("an earlier file");
            const QDir d(cellFolder());
            ASSERT_TRUE(put(d.filePath(fileName), QByteArray::fromStdString(old)));
            expectCompleted(row.run(d.filePath(fileName), nullptr), row.window);
            EXPECT_EQ(seen(d.path()), (Contents{{name, bytes}}));
        }
        {
            SCOPED_TRACE("a link to the user's thesis");
            const QDir d(cellFolder());
            ASSERT_TRUE(put(d.filePath("thesis.txt"), QByteArray::fromStdString(thesis)));
            ASSERT_TRUE(QFile::link("thesis.txt", d.filePath(fileName)));
            expectCompleted(row.run(d.filePath(fileName), nullptr), row.window);
            EXPECT_EQ(seen(d.path()), (Contents{{"thesis.txt", bytes}, {name, "-> thesis.txt"}}));
        }
        {
            SCOPED_TRACE("a link to a file that is not there");
            const QDir d(cellFolder());
            ASSERT_TRUE(QFile::link("gone.txt", d.filePath(fileName)));
            expectRefused(row.run(d.filePath(fileName), nullptr), row.window);
            EXPECT_EQ(seen(d.path()), (Contents{{name, "-> gone.txt"}}));
        }
        {
            SCOPED_TRACE("a hand-over folder that is a link");
            const QDir root(cellFolder());
            ASSERT_TRUE(root.mkdir("elsewhere"));
            ASSERT_TRUE(QFile::link("elsewhere", root.filePath("Temp")));
            expectRefused(row.run(platform::Folders::suitePathIn(root.path(), QStringLiteral("Temp/") + fileName), nullptr),
                          row.window);
            EXPECT_EQ(seen(root.path()), (Contents{{"Temp", "-> elsewhere"}, {"elsewhere", "<folder>"}}));
        }
        {
            SCOPED_TRACE("a folder");
            const QDir d(cellFolder());
            ASSERT_TRUE(d.mkdir(fileName));
            expectRefused(row.run(d.filePath(fileName), nullptr), row.window);
            EXPECT_EQ(seen(d.path()), (Contents{{name, "<folder>"}}));
        }
        {
            SCOPED_TRACE("a pipe");
            const QDir d(cellFolder());
            testenv::UnwrittenPipe pipe(d.filePath(fileName));
            ASSERT_TRUE(pipe.made());
            Ended end;
            EXPECT_TRUE(pipe.endsWithoutHelp([&] { end = row.run(pipe.path(), nullptr); }));
            expectRefused(end, row.window);
            EXPECT_EQ(seen(d.path()), (Contents{{name, "<pipe>"}}));
        }
        {
            SCOPED_TRACE("a full disk");
            testenv::SmallDisk disk(cellFolder(), 256);
            if (disk.mounted()) {
                ASSERT_TRUE(put(disk.filePath(fileName), QByteArray::fromStdString(old)));
                disk.fill();
                const Ended end = row.run(disk.filePath(fileName), nullptr);
                expectRefused(end, row.window);
                EXPECT_TRUE(end.said.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << end.said.toStdString();
                const Contents after = seen(QFileInfo(disk.filePath(fileName)).absolutePath());
                EXPECT_EQ(after.size(), 2u) << "the earlier file and the filler: no temporary file is left";
                ASSERT_EQ(after.count(name), 1u);
                EXPECT_EQ(after.at(name), old) << "an Overwrite that fails keeps the earlier file";
            } else {
                ADD_FAILURE() << "no small disk could be mounted for the full-disk cell";
            }
        }
        {
            SCOPED_TRACE("a file with a second name");
            const QDir d(cellFolder());
            ASSERT_TRUE(put(d.filePath(fileName), QByteArray::fromStdString(old)));
            ASSERT_EQ(::link(native(d.filePath(fileName)).constData(), native(d.filePath("other name")).constData()), 0);
            expectCompleted(row.run(d.filePath(fileName), nullptr), row.window);
            EXPECT_EQ(seen(d.path()), (Contents{{name, bytes}, {"other name", bytes}}));
            struct stat st {};
            ASSERT_EQ(::stat(native(d.filePath(fileName)).constData(), &st), 0);
            EXPECT_EQ(st.st_nlink, 2u);
        }
        {
            // Refused with the reason, its bytes and rights as they were (tried as a user
            // without root's leave to write anything).
            SCOPED_TRACE("a file its owner made read-only");
            const QDir d(cellFolder());
            const QString file = d.filePath(fileName);
            ASSERT_TRUE(put(file, QByteArray::fromStdString(old)));
            ASSERT_EQ(::chmod(native(file).constData(), 0444), 0);
            if (::geteuid() == 0) {
                const passwd* nobody = ::getpwnam("nobody");
                const uid_t uid = nobody ? nobody->pw_uid : 65534;
                const gid_t gid = nobody ? nobody->pw_gid : 65534;
                ASSERT_EQ(::chmod(native(dir.path()).constData(), 0711), 0);
                ASSERT_EQ(::chown(native(d.path()).constData(), uid, gid), 0);
                ASSERT_EQ(::chown(native(file).constData(), uid, gid), 0);
            }
            Ended end;
            ASSERT_TRUE(testenv::runUnprivilegedHere([&] {
                end = row.run(file, nullptr);
                return true;
            }));
            expectRefused(end, row.window);
            EXPECT_TRUE(end.said.contains(QString::fromLocal8Bit(std::strerror(EACCES)))) << end.said.toStdString();
            EXPECT_EQ(seen(d.path()), (Contents{{name, old}}));
            struct stat st {};
            ASSERT_EQ(::stat(native(file).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0444u) << "the file's rights are its owner's choice";
        }
        {
            SCOPED_TRACE("the target removed while written");
            const QDir d(cellFolder());
            const QString file = d.filePath(fileName);
            const Ended end = row.run(file, [&] { return QFile::remove(file); });
            expectRefused(end, row.window);
            EXPECT_TRUE(end.said.contains(file)) << end.said.toStdString();
            EXPECT_EQ(seen(d.path()), Contents{});
        }
        {
            SCOPED_TRACE("another file renamed over the target while written");
            const QDir d(cellFolder());
            const QString file = d.filePath(fileName);
            const Ended end = row.run(file, [&] {
                return put(file + ".new", "another program's file\n")
                       && ::rename(native(file + ".new").constData(), native(file).constData()) == 0;
            });
            expectRefused(end, row.window);
            EXPECT_TRUE(end.said.contains(file)) << end.said.toStdString();
            EXPECT_EQ(seen(d.path()), (Contents{{name, "another program's file\n"}}));
        }
        {
            SCOPED_TRACE("the target swapped for a pipe while written");
            const QDir d(cellFolder());
            const QString file = d.filePath(fileName);
            std::unique_ptr<testenv::UnwrittenPipe> pipe;
            const Ended end = row.run(file, [&] {
                if (!QFile::remove(file))
                    return false;
                pipe = std::make_unique<testenv::UnwrittenPipe>(file);
                return pipe->made();
            });
            expectRefused(end, row.window);
            EXPECT_TRUE(end.said.contains(file)) << end.said.toStdString();
            EXPECT_EQ(seen(d.path()), (Contents{{name, "<pipe>"}}));
        }
    }
}

// An earlier file the user told the window to replace (Overwrite), the download then
// failing before any of it came: a 404, a refused connection, an FTP server refusing
// the file. The file is replaced only once a download begins, so it keeps its bytes
// under both of its names, and the window does not call the download done.
TEST_F(WritersDownloads, AnOverwriteThatNeverBeginsLeavesTheEarlierFileAsItWas)
{
    const std::string old = "old bytes\n";
    const auto refusedPort = [] {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        return port;
    };
    peers::ScriptedServer notFound(
        [](const QByteArray&) { return QByteArray("HTTP/1.0 404 Not Found\r\nContent-Length: 9\r\n\r\nnot here\n"); });
    peers::ScriptedFtp ftpRefusing("220 ok\r\n", [](peers::ScriptedFtp& f, const QByteArray& c) -> QByteArray {
        if (c.startsWith("USER"))
            return "331 password please\r\n";
        if (c.startsWith("PASS"))
            return "230 logged in\r\n";
        if (c == "PWD")
            return "257 \"/\" is current\r\n";
        if (c.startsWith("CWD"))
            return "250 ok\r\n";
        if (c.startsWith("TYPE"))
            return "200 ok\r\n";
        if (c == "PASV")
            return f.passiveReply();
        if (c.startsWith("RETR"))
            return "550 no such file\r\n";
        if (c.startsWith("QUIT"))
            return "221 bye\r\n";
        return "502 no\r\n";
    });
    CFTPConnection::resetDataPort();
    const struct {
        const char* name;
        QString url;
    } cases[] = {
        {"HTTP 404", notFound.url(QStringLiteral("/a.bin"))},
        {"HTTP, the connection refused", QStringLiteral("http://127.0.0.1:%1/a.bin").arg(refusedPort())},
        {"FTP, RETR refused", QStringLiteral("ftp://u:p@127.0.0.1:%1/a.bin").arg(ftpRefusing.port())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDir d(cellFolder());
        ASSERT_TRUE(put(d.filePath("a.bin"), QByteArray::fromStdString(old)));
        ASSERT_EQ(::link(native(d.filePath("a.bin")).constData(), native(d.filePath("second name.bin")).constData()), 0);
        const Ended end = throughWindow(c.url, d.filePath("a.bin"), nullptr, nullptr, nullptr);
        EXPECT_FALSE(end.completed);
        EXPECT_NE(end.status, QStringLiteral("Download Completed"));
        EXPECT_EQ(seen(d.path()), (Contents{{"a.bin", old}, {"second name.bin", old}}));
        EXPECT_FALSE(end.said.isEmpty());
    }
    EXPECT_EQ(notFound.requests.size(), 1);
}

// Two windows downloading into one file, the second by another spelling of its folder
// (a link to it): the second is refused while the first runs, and the file holds the
// first window's download alone, over HTTP and FTP alike.
TEST_F(WritersDownloads, TwoWindowsIntoOneFileByTwoSpellingsOfItsFolder)
{
    const QByteArray other = QByteArray(body().size(), 'x');
    for (const bool overFtp : {false, true}) {
        SCOPED_TRACE(overFtp ? "FTP" : "HTTP");
        const QDir d(cellFolder());
        ASSERT_TRUE(d.mkdir("real"));
        ASSERT_TRUE(QFile::link(d.filePath("real"), d.filePath("alias")));
        const QString file = d.filePath("real/a.bin");
        peers::ScriptedServer slow(
            [&](const QByteArray&) {
                return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body().size()) + "\r\n\r\n"
                       + body().left(half());
            },
            /*keepOpen=*/true);
        FtpPeer slowFtp(/*holdHalf=*/true);
        peers::ScriptedServer fast([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(other.size()) + "\r\n\r\n" + other;
        });

        frmMain* first = open();
        QSignalSpy firstEnded(first, &frmMain::transferEnded);
        startDownload(first, overFtp ? slowFtp.url() : slow.url(QStringLiteral("/a.bin")), file);
        ASSERT_TRUE(waitFor([&] { return QFileInfo(file).size() == half(); }, 120000));

        frmMain* second = open();
        QSignalSpy secondEnded(second, &frmMain::transferEnded);
        {
            testenv::MessageRecorder boxes(platform::MsgAnswer::Cancel);
            startDownload(second, fast.url(QStringLiteral("/o.bin")), d.filePath("alias/a.bin"));
            EXPECT_TRUE(waitFor([&] { return !secondEnded.isEmpty() || button(second, "cmdDownload")->isEnabled(); }, 120000));
            ASSERT_EQ(boxes.shown.size(), 1);
            EXPECT_TRUE(boxes.shown[0].text.contains(QStringLiteral("another download"))) << boxes.shown[0].text.toStdString();
        }
        EXPECT_TRUE(fast.requests.isEmpty());
        EXPECT_TRUE(statusLine(second)->isHidden() || statusLine(second)->text() != QStringLiteral("Download Completed"));

        if (overFtp) {
            slowFtp.rest();
        } else {
            slow.held.last()->write(body().mid(half()));
            slow.held.last()->disconnectFromHost();
        }
        ASSERT_TRUE(waitFor([&] { return !firstEnded.isEmpty(); }, 120000));
        EXPECT_EQ(firstEnded[0][0].toString(), QStringLiteral("completed"));
        EXPECT_EQ(seen(d.path()), (Contents{{"alias", "-> real"}, {"real", "<folder>"}, {"real/a.bin", "<the download>"}}));
        first->close();
        second->close();
    }
}

} // namespace
