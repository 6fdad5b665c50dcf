/*
 * Runs the FTP client, for download and upload, and the threaded job built on it against two kinds
 * of peer: a scripted server that answers command by command, and a real pyftpdlib server where
 * one is installed. The client blocks, so it runs on a worker thread while the test's own thread
 * spins the event loop that drives the scripted server; the two meet over loopback sockets.
 * Results travel back through locals captured by reference, which the test reads after the worker
 * has ended. A shared fixture supplies a temporary folder and resets the process-wide data port
 * counter before each test.
 */
#include "downloader/ftpconnection.h"
#include "downloader/ftpdownload.h"

#include "tests/downloader/peers.h"
#include "tests/support/unwrittenpipe.h"

#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using peers::ScriptedFtp;

namespace {

// Runs `work` on a thread of its own (the connection blocks there) while this
// thread's event loop serves the scripted peers; returns whether it finished.
bool onWorker(const std::function<void()>& work, int timeoutMs = 30000)
{
    // The caller owns the thread that QThread::create returns, and it does not run until start()
    // is called.
    QThread* thread = QThread::create(work);
    thread->start();
    const bool done = waitFor([thread] { return thread->isFinished(); }, timeoutMs);
    // A thread that has not finished is left alone, because destroying a running QThread ends the
    // whole program. Callers assert on the result before they read what the work wrote.
    if (done)
        delete thread;
    return done;
}

// Answers for a login and a passive RETR of `body`, listed with `listedSize`.
ScriptedFtp::Answer standardAnswers(QByteArray body, qint64 listedSize)
{
    // Both values are captured by copy, since the answer is kept by a server, and often inside
    // another lambda named base, long after this function has returned.
    return [body, listedSize](ScriptedFtp& ftp, const QByteArray& c) -> QByteArray {
        if (c.startsWith("USER"))
            return "331 password please\r\n";
        // A three-line reply: "230-" opens it and "230 " with a space closes it. A client that
        // stopped at the first line would take the other two as answers to its next commands.
        if (c.startsWith("PASS"))
            return "230-welcome\r\n230-to the test\r\n230 logged in\r\n";
        if (c == "PWD")
            return "257 \"/\" is current\r\n";
        if (c.startsWith("CWD"))
            return "250 ok\r\n";
        if (c.startsWith("TYPE"))
            return "200 ok\r\n";
        // The server object builds this reply itself, as it is the one that knows the port it
        // listens on for data.
        if (c == "PASV")
            return ftp.passiveReply();
        // The listing names A.BIN whatever file is asked for. A test that fetches a.bin finds its
        // size through a match that ignores case, while one that fetches b.bin finds no size at
        // all.
        if (c == "LIST") {
            ftp.sendData("-rw-r--r-- 1 o g " + QByteArray::number(listedSize) + " Jan 1 2020 A.BIN\r\n", "226 done\r\n");
            return "150 listing\r\n";
        }
        if (c.startsWith("RETR")) {
            // The second argument is the final reply that goes with the end of the data; the 150
            // that opens the transfer is this function's return value. A test that needs the 150
            // out first writes it to the control connection itself.
            ftp.sendData(body, "226 sent\r\n");
            return "150 sending\r\n";
        }
        // SIZE, MDTM, REST and CDUP all end up here. With SIZE refused the client has to take the
        // length from the listing, and a test that restarts a transfer has to answer REST before
        // it falls back to these answers.
        return "502 no\r\n";
    };
}

} // namespace

// Gives each test its own temporary folder, removed with the fixture, and a known starting point
// for the data ports.
class FtpEngine : public ::testing::Test {
protected:
    // The counter is static and would otherwise carry over from one test to the next. The tests in
    // active mode depend on it: port 1100 is sent as "4,76" (4 * 256 + 76), and the last test
    // expects 1100 as the first number.
    void SetUp() override { CFTPConnection::resetDataPort(); }
    QTemporaryDir dir;
    // Names a path without creating anything, so a test that needs an earlier or partial file
    // there writes it first.
    QString target() const { return dir.filePath("a.bin"); }
};

// The greeting has two lines and the answer to PASS three, and each must be consumed as one reply
// or the conversation falls out of step. The log the client shows and the commands the server
// received are then compared, to see that the password is masked in the first and intact in the
// second.
TEST_F(FtpEngine, ScriptedLoginTakesMultiLineRepliesWholeAndDownloads)
{
    const QByteArray body = peers::patternBytes(100000);
    ScriptedFtp server("220-hello\r\n220 ready\r\n", standardAnswers(body, body.size()));
    QStringList log;
    bool connected = false, downloaded = false;
    // Starts at the value that stands for an unknown length, so a size that was not picked up from
    // the listing cannot pass for one.
    qint64 listed = -1;
    ASSERT_TRUE(onWorker([&] {
        CFTPConnection c;
        // Connected without a context object, the lambda runs directly in the thread that emits,
        // here the worker. The log therefore fills without an event loop there, and is read after
        // the worker has ended.
        QObject::connect(&c, &CFTPConnection::ReplyMessage, [&](const QString& m) { log << m; });
        // The time-out is in seconds, and stays well under the 30 seconds onWorker waits, so a
        // stalled client reports its own error before the test gives up on the thread.
        c.setTimeout(5);
        c.setPassiveMode(true);
        c.setUserName("u");
        c.setPassword("secret");
        connected = c.Connect("127.0.0.1", QString::number(server.port()));
        // The last argument is the byte to start from: 0 asks for the whole file, while the
        // restart tests pass 2976 or 1000. The chain stops at the first step that fails.
        downloaded = connected && c.SetCurrentDirectory("/pub") && c.DownloadFile("a.bin", target(), 1, 0);
        listed = c.listedSize();
    }));
    EXPECT_TRUE(connected);
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(listed, body.size()); // the listing's name differs only in case
    EXPECT_EQ(peers::readFile(target()), body);
    // Ten asterisks stand for a password of six letters, and the one-letter password used further
    // down gives the same ten, so the log does not tell the length either.
    EXPECT_TRUE(log.contains("PASS **********\r\n"));
    EXPECT_FALSE(log.join("").contains("secret"));
    EXPECT_TRUE(server.commands.contains("PASS secret"));
    EXPECT_TRUE(server.commands.contains("TYPE I"));
    EXPECT_TRUE(server.commands.contains("RETR a.bin"));
}

// A finished transfer leaves its file's pages to the system's writeback, as a plain write
// does, instead of having the file system push them all out when the file is closed.
TEST_F(FtpEngine, AFinishedTransferLeavesItsPagesToTheSystemsWriteback)
{
    // 16 MiB is 4096 pages of 4096 bytes, which puts the threshold of the comparison below at 2048
    // pages.
    const QByteArray body = peers::patternBytes(16 * 1024 * 1024, 12);
    // The 150 goes out before the data: more than 1 MiB ahead of it is refused, and on a
    // busy machine the data written first could get that far ahead.
    ScriptedFtp server("220 ready\r\n", [base = standardAnswers(body, body.size()), body](ScriptedFtp& ftp, const QByteArray& c) {
        // Everything but RETR keeps the standard answer; that one command is taken over to control
        // the order in which the reply and the data leave.
        if (!c.startsWith("RETR"))
            return base(ftp, c);
        ftp.writeControl("150 sending\r\n");
        ftp.sendData(body, "226 sent\r\n");
        // The 150 has already been written, so nothing is left to answer.
        return QByteArray();
    });
    bool ok = false;
    QStringList log;
    ASSERT_TRUE(onWorker([&] {
        CFTPConnection c;
        QObject::connect(&c, &CFTPConnection::ReplyMessage, [&](const QString& m) { log << m; });
        c.setTimeout(10);
        c.setPassiveMode(true);
        ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.DownloadFile("A.BIN", target(), 1, 0);
    }));
    ASSERT_TRUE(ok) << log.join("").toStdString();
    ASSERT_EQ(peers::readFile(target()), body);
    // The same bytes written in the plain way serve as the yardstick: how many pages wait for the
    // disk depends on the file system and its settings, so a fixed expectation for the download
    // alone would say little.
    const QString plain = dir.filePath("plain.bin");
    ASSERT_TRUE(peers::writeFile(plain, body));
    const qint64 pages = body.size() / 4096;
    const auto plainWaiting = peers::pagesWaitingForTheDisk(plain);
    // If fewer than half of the plain file's pages are waiting, or the number cannot be had, the
    // system gives nothing to compare with, and the test is skipped rather than failed.
    if (!plainWaiting || *plainWaiting < pages / 2)
        GTEST_SKIP() << "this system writes files out at once or cannot tell";
    // A count that cannot be read is taken as 0 and fails here, since the plain file has just
    // shown that this system can count.
    EXPECT_GT(peers::pagesWaitingForTheDisk(target()).value_or(0), pages / 2);
}

TEST_F(FtpEngine, TheListedSizeIsThatOfTheExactNameWhenCasesDiffer)
{
    // A case-sensitive server holding A.BIN and a.bin: the size of a.bin is the one that counts.
    const QByteArray body = "0123456789";
    auto base = standardAnswers(body, body.size());
    ScriptedFtp server("220 ok\r\n", [base](ScriptedFtp& f, const QByteArray& c) {
        if (c != "LIST")
            return base(f, c);
        // A.BIN comes first and claims 99999 bytes. A client that took the first match regardless
        // of case would expect that length and call the complete 10-byte transfer short.
        f.sendData("-rw-r--r-- 1 o g 99999 Jan 1 2020 A.BIN\r\n-rw-r--r-- 1 o g 10 Jan 1 2020 a.bin\r\n", "226 done\r\n");
        return QByteArray("150 listing\r\n");
    });
    bool downloaded = false;
    qint64 listed = -1;
    ASSERT_TRUE(onWorker([&] {
        CFTPConnection c;
        c.setTimeout(5);
        c.setPassiveMode(true);
        downloaded = c.Connect("127.0.0.1", QString::number(server.port())) && c.DownloadFile("a.bin", target(), 1, 0);
        listed = c.listedSize();
    }));
    EXPECT_TRUE(downloaded);
    EXPECT_EQ(listed, 10);
    EXPECT_EQ(peers::readFile(target()), body);
}

// A restart from byte 2976 of a 4000-byte part, the listing naming 5000 bytes: what the
// server says before the transfer, and how the transfer ends, tell a changed file from a
// lost connection.
TEST_F(FtpEngine, ARestartTellsAChangedFileFromALostConnection)
{
    // The restart point leaves 4000 - 2976 = 1024 bytes that are fetched again and compared with
    // those already kept. A transfer of 500 bytes ends inside that stretch, while 5000 - 2976 =
    // 2024 is the whole rest of the file.
    const QByteArray body = peers::patternBytes(5000, 9);
    const struct {
        const char* name;
        QByteArray mdtm;     // the server's answer to MDTM
        QString expectedStamp;
        qint64 expectedSize;
        qint64 sent;         // bytes of the transfer before its end
        bool changed;
        const char* says;
    } cases[] = {
        {"ends inside the bytes fetched again", "502 no\r\n", {}, 5000, 500, false, "lost"},
        {"another length than when begun", "502 no\r\n", {}, 4800, 2024, true, "now 5000 bytes long, it was 4800"},
        {"another time than when begun", "213 20261214202704\r\n", QStringLiteral("20250101000000"), 5000, 2024, true,
         "modified on "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peers::writeFile(target(), body.left(4000)));
        // The scripted server does not act on the offset in REST. The body is cut at 2976
        // beforehand, so what RETR sends is already what a restarted transfer would carry.
        auto base = standardAnswers(body.mid(2976, c.sent), body.size());
        ScriptedFtp server("220 ok\r\n", [&, base](ScriptedFtp& f, const QByteArray& command) {
            if (command.startsWith("MDTM"))
                return c.mdtm;
            // The standard answers would refuse REST with 502, so a restart needs this reply of
            // its own.
            if (command.startsWith("REST"))
                return QByteArray("350 restarting\r\n");
            return base(f, command);
        });
        bool downloaded = true, changed = false;
        QString why;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection connection;
            connection.setTimeout(5);
            connection.setPassiveMode(true);
            // What is remembered from the first attempt is handed over before the download starts.
            // In the third case the sizes agree at 5000, so the differing time alone has to give
            // the change away.
            connection.setExpectedStamp(c.expectedStamp);
            connection.setExpectedSize(c.expectedSize);
            downloaded = connection.Connect("127.0.0.1", QString::number(server.port()))
                && connection.DownloadFile("a.bin", target(), 1, 2976);
            changed = connection.fileChanged();
            why = connection.GetFtpErrorDescription();
        }));
        EXPECT_FALSE(downloaded);
        EXPECT_EQ(changed, c.changed);
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.says))) << why.toStdString();
        // MDTM gives the time as fourteen digits in a row. The message is for the user, so it must
        // not contain that raw form.
        EXPECT_FALSE(QRegularExpression(QStringLiteral("\\d{14}")).match(why).hasMatch()) << why.toStdString();
        // The partial file keeps its 4000 bytes in each case, also where 500 bytes did arrive,
        // because those fell inside the stretch that is compared.
        EXPECT_EQ(peers::readFile(target()), body.left(4000));
        // A change is noticed from the size or the time before the transfer, so RETR is not sent.
        // A lost connection can show itself only once the transfer is under way.
        EXPECT_EQ(server.commands.contains("RETR a.bin"), !c.changed);
    }
}

// A restart where neither the listing nor SIZE tells the length: the length listed when
// the file was begun is what the transfer must end at. An end before it is a lost
// connection (also at exactly the length kept here), bytes past it another file.
TEST_F(FtpEngine, ARestartThatIsToldNoLengthIsHeldToTheLengthFirstListed)
{
    const QByteArray body = peers::patternBytes(5000, 19);
    // The first 5000 bytes are the same as the shorter file's, so comparing the overlap finds
    // nothing wrong and the surplus length is the one sign of another file.
    const QByteArray longer = body + peers::patternBytes(1000, 20);
    // The totals in the messages count from the start of the file: 2976 + 1024 = 4000, 2976 + 1524
    // = 4500, and the longer body runs to 6000.
    const struct {
        const char* name;
        QByteArray sent; // the transfer from byte 2976
        bool downloaded;
        bool changed;
        const char* says;
    } cases[] = {
        {"the whole rest", body.mid(2976), true, false, ""},
        {"an end at exactly the length kept", body.mid(2976, 1024), false, false, "4000 of the 5000"},
        {"an end part way through the rest", body.mid(2976, 1524), false, false, "4500 of the 5000"},
        {"more than the length first listed", longer.mid(2976), false, true, "6000 bytes long, it was 5000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peers::writeFile(target(), body.left(4000)));
        auto base = standardAnswers(c.sent, body.size());
        ScriptedFtp server("220 ok\r\n", [&, base](ScriptedFtp& f, const QByteArray& command) {
            // With all three refused, no length and no time come from the server, and the 5000 set
            // through setExpectedSize is the one figure left to judge the end by.
            if (command == "LIST" || command.startsWith("SIZE") || command.startsWith("MDTM"))
                return QByteArray("502 no\r\n");
            if (command.startsWith("REST"))
                return QByteArray("350 restarting\r\n");
            return base(f, command);
        });
        bool downloaded = false, changed = false;
        QString why;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection connection;
            connection.setTimeout(5);
            connection.setPassiveMode(true);
            connection.setExpectedSize(5000);
            downloaded = connection.Connect("127.0.0.1", QString::number(server.port()))
                && connection.DownloadFile("a.bin", target(), 1, 2976);
            changed = connection.fileChanged();
            why = connection.GetFtpErrorDescription();
        }));
        EXPECT_EQ(downloaded, c.downloaded) << why.toStdString();
        EXPECT_EQ(changed, c.changed);
        EXPECT_TRUE(why.contains(QString::fromLatin1(c.says))) << why.toStdString();
        // Success means the 1024 bytes fetched again were matched and the missing 1000 appended,
        // which gives the full 5000.
        if (c.downloaded)
            EXPECT_EQ(peers::readFile(target()), body);
    }
}

// A server that tells no length leaves the end of the data connection as the only sign of
// the file's end: one that ends in a reset carried part of it, whether the final reply came
// before the reset, right after it, or in the same moment. An earlier file stays as it was.
TEST_F(FtpEngine, AResetDataConnectionIsNoWholeFileWhateverTheFinalReplysMoment)
{
    const QByteArray body = peers::patternBytes(300000, 13);
    // Tells whether the 226 is written to the control connection ahead of the data or handed over
    // to go out after the reset.
    enum class Order { ReplyAfterReset, ReplyBeforeReset };
    struct Case {
        const char* name;
        qsizetype sent;
        Order order;
    };
    const Case cases[] = {
        {"half, then the reset, then 226", body.size() / 2, Order::ReplyAfterReset},
        {"226, then half and the reset", body.size() / 2, Order::ReplyBeforeReset},
        {"nothing, then the reset, then 226", 0, Order::ReplyAfterReset},
        {"all but one byte, then the reset, then 226", body.size() - 1, Order::ReplyAfterReset},
    };
    // The four cases run twice, without and with a file already under the target name, because
    // what must be left behind differs between the two.
    for (const Case& k : cases)
    for (const bool earlier : {false, true}) {
        SCOPED_TRACE(std::string(k.name) + (earlier ? ", over an earlier file" : ""));
        ScriptedFtp server("220 ok\r\n", [&](ScriptedFtp& ftp, const QByteArray& c) -> QByteArray {
            if (c.startsWith("USER"))
                return "331 password please\r\n";
            if (c.startsWith("PASS"))
                return "230 logged in\r\n";
            if (c.startsWith("TYPE"))
                return "200 ok\r\n";
            if (c == "PASV")
                return ftp.passiveReply();
            if (c == "LIST") {
                // The listing is well formed but names a different file, so the client gets an
                // answer and still no length for r.bin.
                ftp.sendData("-rw-r--r-- 1 o g 10 Jan 1 2020 other.bin\r\n", "226 done\r\n");
                return "150 listing\r\n";
            }
            if (c.startsWith("RETR")) {
                // Both replies leave in one write before any data, so the client may already have
                // read the 226 when the data connection breaks. The reply must not outweigh the
                // reset.
                if (k.order == Order::ReplyBeforeReset) {
                    ftp.writeControl("150 sending\r\n226 sent\r\n");
                    ftp.sendDataThenReset(body.left(k.sent));
                    return {};
                }
                ftp.writeControl("150 sending\r\n");
                ftp.sendDataThenReset(body.left(k.sent), "226 sent\r\n");
                return {};
            }
            return "550 no\r\n"; // no SIZE, no MDTM
        });
        const QString file = dir.filePath("r.bin");
        // The eight rounds share one file name, and what an earlier round left would otherwise
        // count as the user's file in the next.
        QFile::remove(file);
        const QByteArray earlierBytes = "the user's earlier file";
        if (earlier)
            ASSERT_TRUE(peers::writeFile(file, earlierBytes));
        // The variables start at values the checks below reject, so a worker that did none of its
        // work could not pass.
        bool ok = true;
        int error = 0;
        qint64 listed = 0;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            c.setTimeout(5);
            c.setPassiveMode(true);
            c.setUserName("u");
            c.setPassword("p");
            ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.DownloadFile("r.bin", file, 1, 0);
            error = c.FtpGetLastError();
            listed = c.listedSize();
        }));
        // This is the precondition of the test: had a length been found, the short transfer would
        // be caught by counting and the reset itself would go untested.
        ASSERT_EQ(listed, -1); // nothing but the connection's end tells the length
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, 7);
        // Without an earlier file a partial download may remain, of whatever length was reached,
        // but it has to be a true beginning of the body. With an earlier file not one byte of that
        // file may differ.
        const QByteArray kept = peers::readFile(file);
        if (earlier)
            EXPECT_EQ(kept, earlierBytes);
        else
            EXPECT_EQ(kept, body.left(kept.size()));
    }
}

// The server sends all 3000 bytes and confirms them, but the local file may not grow past 1000.
// The failure is purely local, and the good final reply must not hide it.
TEST_F(FtpEngine, AWriteThatFailsAtTheEndIsNoSuccess)
{
    // The listing names no size for b.bin, so only the write itself can tell the file is short.
    const QByteArray body = peers::patternBytes(3000);
    ScriptedFtp server("220 ok\r\n", standardAnswers(body, body.size()));
    bool downloaded = true;
    int error = 0;
    ASSERT_TRUE(onWorker([&] {
        CFTPConnection c;
        c.setTimeout(5);
        c.setPassiveMode(true);
        // Leaving early keeps downloaded at true, which the check below rejects, so a failed login
        // cannot pass for the write error under test.
        if (!c.Connect("127.0.0.1", QString::number(server.port())))
            return;
        // The limit is set after the login and lasts to the end of the lambda, so it is in force
        // for the whole download, including the closing of the file. Whether it took hold is
        // checked first, as the test means nothing without it.
        peers::FileSizeLimit full(1000);
        EXPECT_TRUE(full.active());
        downloaded = c.DownloadFile("b.bin", target(), 1, 0);
        error = c.FtpGetLastError();
    }));
    EXPECT_FALSE(downloaded);
    // The same number is expected for a target that is not a regular file and for an upload whose
    // local file is missing: it stands for trouble on the local side, whatever the server replied.
    EXPECT_EQ(error, 45);
}

// What is under a name, a link followed: 0 when nothing is.
static mode_t kindOf(const QString& path)
{
    // stat follows links, so a link that leads nowhere also gives 0. The mask drops the permission
    // bits and leaves the file type, which is not 0 for anything that exists.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

// A download of a.bin from `server` into `target` from `start` on, with the pipe's
// watcher standing by in case the transfer waits on it; whether it succeeded, the
// error's number and text.
struct Transfer {
    bool finished = false;
    // Starts as true so that a connection that failed before the download shows up as an error in
    // callers that expect false.
    bool downloaded = true;
    int error = 0;
    QString text;
};
static Transfer downloadBeside(testenv::UnwrittenPipe& pipe, ScriptedFtp& server, const QString& target, qint64 start)
{
    // Two guards are nested here. The pipe's watcher gets 30 seconds, because opening a pipe for
    // writing can block until someone reads it, and the worker gets 120 seconds, so it still has
    // time to finish after the watcher has stepped in.
    Transfer t;
    EXPECT_TRUE(pipe.endsWithoutHelp(
        [&] {
            t.finished = onWorker(
                [&] {
                    CFTPConnection c;
                    c.setTimeout(5);
                    c.setPassiveMode(true);
                    if (!c.Connect("127.0.0.1", QString::number(server.port())))
                        return;
                    t.downloaded = c.DownloadFile("a.bin", target, 1, start);
                    t.error = c.FtpGetLastError();
                    t.text = c.GetFtpErrorDescription();
                },
                120000);
        },
        std::chrono::seconds(30)));
    return t;
}

TEST_F(FtpEngine, ATargetThatIsNoRegularFileIsNeitherReplacedNorWrittenInto)
{
    // A fresh download used to remove what was under the name (a device node, for an
    // administrator) and a resumed one to write into it; both stop before RETR now,
    // with the reason, and leave it as it was.
    const QByteArray body = peers::patternBytes(200000);
    testenv::UnwrittenPipe pipe(dir.filePath("pipe.bin"));
    ASSERT_TRUE(pipe.made());
    for (const testenv::WriteTarget& t : testenv::notRegularTargets(dir.path(), "a.bin", pipe)) {
        // A fresh download and a resumed one treat an existing file differently, the first
        // replacing it and the second adding to it, so both are tried on each kind of target.
        for (const qint64 start : {qint64(0), qint64(1000)}) {
            SCOPED_TRACE(t.path.toStdString() + (start > 0 ? " resumed" : " fresh"));
            // Recorded before the transfer, since the kinds differ from target to target and the
            // check afterwards is that this one has not changed.
            const mode_t before = kindOf(t.path);
            ScriptedFtp server("220 ok\r\n", standardAnswers(body, body.size()));
            const Transfer r = downloadBeside(pipe, server, t.path, start);
            ASSERT_TRUE(r.finished);
            EXPECT_FALSE(r.downloaded);
            EXPECT_EQ(r.error, 45);
            EXPECT_TRUE(r.text.contains(t.path)) << r.text.toStdString();
            EXPECT_TRUE(r.text.contains(t.reason)) << r.text.toStdString();
            // The refusal comes before the file is asked for, so no data connection is filled for
            // bytes that have nowhere to go.
            EXPECT_FALSE(server.commands.contains("RETR a.bin"));
            EXPECT_EQ(kindOf(t.path), before);
        }
    }

    // A pipe put under the name while the file is being asked for is neither
    // removed nor written into when the transfer begins.
    for (const qint64 start : {qint64(0), qint64(10)}) {
        SCOPED_TRACE(start > 0 ? "resumed" : "fresh");
        ASSERT_TRUE(peers::writeFile(target(), body.left(100)));
        // Made in the same folder as the target, because rename works only within one file system.
        testenv::UnwrittenPipe spare(dir.filePath("spare.bin"));
        ASSERT_TRUE(spare.made());
        // A regular file holds the name at this moment, so made() is not asked here; the object is
        // wanted for its watcher.
        testenv::UnwrittenPipe watch(target()); // the name the pipe will have
        ScriptedFtp server("220 ok\r\n", [&, base = standardAnswers(body, body.size())](ScriptedFtp& f, const QByteArray& c) {
            if (c.startsWith("REST"))
                return QByteArray("350 restarting\r\n");
            // The swap happens when RETR arrives: the client has finished the checks it makes
            // before asking, and has not yet received any data. rename replaces the name in one
            // step, so the client cannot catch it empty in between.
            if (c.startsWith("RETR"))
                EXPECT_EQ(::rename(QFile::encodeName(spare.path()).constData(), QFile::encodeName(target()).constData()), 0);
            return base(f, c);
        });
        const Transfer r = downloadBeside(watch, server, target(), start);
        ASSERT_TRUE(r.finished);
        EXPECT_FALSE(r.downloaded);
        EXPECT_EQ(r.error, 45);
        EXPECT_TRUE(r.text.contains("not a regular file")) << r.text.toStdString();
        EXPECT_EQ(kindOf(target()), S_IFIFO);
        // The next round begins by writing a regular file under this name, and opening a pipe left
        // there would wait for a reader.
        ASSERT_TRUE(QFile::remove(target()));
    }
}

// The local file removed, or something else put under its name, while a transfer
// writes it, from a server that tells no length: the bytes went into a file no name
// holds any more, so the transfer has not succeeded; what is under the name now is
// left as it is.
TEST_F(FtpEngine, ATargetRemovedOrSwappedWhileWrittenIsNoSuccess)
{
    const QByteArray body = peers::patternBytes(100000, 29);
    const QByteArray another = peers::patternBytes(500, 30);
    // What happens to the name in the middle of the transfer; it also decides which file type is
    // expected there at the end.
    enum Damage { Removed, Pipe, AnotherFile };
    const struct {
        const char* name;
        Damage damage;
    } cases[] = {
        {"removed", Removed},
        {"swapped for a pipe", Pipe},
        {"another file renamed over it", AnotherFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target());
        ScriptedFtp server("220 ok\r\n", [&](ScriptedFtp& f, const QByteArray& command) -> QByteArray {
            if (command == "LIST" || command.startsWith("SIZE") || command.startsWith("MDTM"))
                return "502 no\r\n";
            if (command.startsWith("RETR")) {
                // 40000 of the 100000 bytes go out and the connection stays open, which holds the
                // client in mid-transfer until the test sends the rest.
                f.sendDataAndHold(body.left(40000));
                return "150 sending\r\n";
            }
            return standardAnswers(body, body.size())(f, command);
        });
        bool downloaded = true;
        QString why;
        // onWorker would wait for the end of the work, but here the test has to act while the
        // transfer is still running, so it starts and awaits the thread itself.
        QThread* worker = QThread::create([&] {
            CFTPConnection connection;
            // The client sits idle while the test changes the file, and a short time-out could end
            // the transfer for the wrong reason.
            connection.setTimeout(30);
            connection.setPassiveMode(true);
            downloaded = connection.Connect("127.0.0.1", QString::number(server.port()))
                && connection.DownloadFile("a.bin", target(), 1, 0);
            why = connection.GetFtpErrorDescription();
        });
        worker->start();
        // Once the file shows the full 40000 bytes the client has written what it was sent and is
        // waiting for more, so the change falls at a known point. Each try builds a new QFileInfo
        // and so reads the size afresh.
        ASSERT_TRUE(waitFor([&] { return QFileInfo(target()).size() == 40000; }));
        // Declared outside the switch so that the pipe's object lives on through the rest of the
        // transfer and the checks.
        std::unique_ptr<testenv::UnwrittenPipe> pipe;
        switch (c.damage) {
        case Removed:
            ASSERT_TRUE(QFile::remove(target()));
            break;
        case Pipe:
            ASSERT_TRUE(QFile::remove(target()));
            pipe = std::make_unique<testenv::UnwrittenPipe>(target());
            ASSERT_TRUE(pipe->made());
            break;
        case AnotherFile:
            // The other file is written beside the target and renamed over it. Writing into the
            // target directly would keep the same file under the name, and the client's open file
            // would still be the named one.
            ASSERT_TRUE(peers::writeFile(target() + ".new", another));
            ASSERT_EQ(::rename(QFile::encodeName(target() + ".new").constData(), QFile::encodeName(target()).constData()), 0);
            break;
        }
        // The remaining 60000 bytes arrive in full and are confirmed, so from the server's side
        // this is a perfect transfer. Only a look at the name can tell that the result is gone.
        server.sendData(body.mid(40000), "226 sent\r\n");
        ASSERT_TRUE(waitFor([&] { return worker->isFinished(); }));
        delete worker;
        EXPECT_FALSE(downloaded);
        EXPECT_TRUE(why.contains(target())) << why.toStdString();
        // A removed file must not be created again, and a pipe or another file must still be what
        // the test put there.
        EXPECT_EQ(kindOf(target()), c.damage == Removed ? mode_t(0) : c.damage == Pipe ? mode_t(S_IFIFO) : mode_t(S_IFREG));
        if (c.damage == AnotherFile) {
            EXPECT_EQ(peers::readFile(target()), another);
        }
        if (c.damage == Pipe) {
            ASSERT_TRUE(QFile::remove(target()));
        }
    }
}

// A wait that runs out of time keeps the words of the server's last refusal as the
// description (its number becomes the time-out's); with no refusal before, the
// description says that the server went silent.
TEST_F(FtpEngine, ATimeOutKeepsTheServersRefusalAsItsDescription)
{
    // The text expected after the 550 is the class's own wording for that code, not the "No such
    // folder." that the server sent with it.
    const struct {
        const char* name;
        bool refusedFirst;
        const char* description;
    } cases[] = {
        {"after a 550", true, "Requested action not taken. File unavailable (e.g., file not found, no access)."},
        {"with nothing refused before", false, "No answer from the server for 1 seconds."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFtp server("220 ok\r\n", [base = standardAnswers("x", 1)](ScriptedFtp& f, const QByteArray& command) {
            if (command.startsWith("CWD"))
                return QByteArray("550 No such folder.\r\n");
            if (command == "CDUP")
                return QByteArray(); // never answered
            return base(f, command);
        });
        int refusal = 0, error = 0;
        QString description;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection connection;
            // One second keeps the unanswered command short, and it is also the number that
            // appears in the second description.
            connection.setTimeout(1);
            connection.setPassiveMode(true);
            if (!connection.Connect("127.0.0.1", QString::number(server.port())))
                return;
            if (c.refusedFirst) {
                EXPECT_FALSE(connection.SetCurrentDirectory("/gone"));
                refusal = connection.FtpGetLastError();
            }
            // The command goes out as CDUP, which the script leaves unanswered, so the call can
            // end only through the time-out.
            EXPECT_FALSE(connection.SetParentAsCurrentDirectory());
            error = connection.FtpGetLastError();
            description = connection.GetFtpErrorDescription();
        }));
        // The refusal has its own number, 54, right after it happens. The time-out then replaces
        // it with 58, while the description stays that of the refusal.
        EXPECT_EQ(refusal, c.refusedFirst ? 54 : 0);
        EXPECT_EQ(error, 58);
        EXPECT_EQ(description, QString::fromLatin1(c.description));
    }
}

// Each case spoils one step of an otherwise correct session. Replies that are legal but unwelcome
// end in an error number, while a greeting or a 227 that cannot be parsed raises an FtpError, and
// the table says which of the two to expect.
TEST_F(FtpEngine, HostileOrBrokenServers)
{
    struct Case {
        const char* name;
        QByteArray greeting;
        std::function<QByteArray(ScriptedFtp&, const QByteArray&)> answer;
        int error;          // the class number expected afterwards; -1: an error object is raised
        const char* raised; // the source of the raised error
    };
    const QByteArray body = "0123456789";
    // The cases share these answers and override a single command each; the listing gives 10 bytes
    // for A.BIN, which the two cut transfers are measured against.
    auto base = standardAnswers(body, body.size());
    const Case cases[] = {
        {"greeting 421", "421 busy\r\n", base, 41, ""},
        {"greeting without a code", "hello there\r\n", base, -1, "CFtpConnection.Connect"},
        {"227 naming another host", "220 ok\r\n",
         [base](ScriptedFtp& f, const QByteArray& c) { return c == "PASV" ? f.passiveReply("10,9,8,7") : base(f, c); }, 42, ""},
        {"malformed 227", "220 ok\r\n",
         [base](ScriptedFtp& f, const QByteArray& c) { return c == "PASV" ? QByteArray("227 no numbers\r\n") : base(f, c); },
         -1, "CFtpConnection.MakePassiveDataConnection"},
        {"CWD refused", "220 ok\r\n",
         [base](ScriptedFtp& f, const QByteArray& c) { return c.startsWith("CWD") ? QByteArray("550 no\r\n") : base(f, c); }, 54,
         ""},
        {"endless reply", "220 ok\r\n",
         [base](ScriptedFtp& f, const QByteArray& c) {
             // "250-" opens a reply of several lines, and the 71680 characters after it contain no
             // line end, so the reply never closes. The client has to stop collecting at some size
             // of its own instead of storing whatever comes.
             return c.startsWith("CWD") ? QByteArray("250-") + QByteArray(70 * 1024, 'x') : base(f, c);
         },
         16, ""},
        {"426 mid-transfer", "220 ok\r\n",
         [base](ScriptedFtp& f, const QByteArray& c) {
             // Half of the ten bytes arrive and the server itself reports the break.
             if (c.startsWith("RETR")) {
                 f.sendData("01234", "426 aborted\r\n");
                 return QByteArray("150 go\r\n");
             }
             return base(f, c);
         },
         43, ""},
        {"short transfer", "220 ok\r\n",
         [base](ScriptedFtp& f, const QByteArray& c) {
             // The same five bytes, but the server claims success with 226. The listed length of
             // 10 is what exposes it, and the error is the same as for an admitted break.
             if (c.startsWith("RETR")) {
                 f.sendData("01234", "226 sent\r\n");
                 return QByteArray("150 go\r\n");
             }
             return base(f, c);
         },
         43, ""},
        {"silence", "220 ok\r\n",
         [base](ScriptedFtp& f, const QByteArray& c) { return c.startsWith("CWD") ? QByteArray() : base(f, c); }, 58, ""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedFtp server(k.greeting, k.answer);
        // Named after the case, so a file left by one round cannot influence the check for a
        // missing file in another.
        const QString file = dir.filePath(QString::fromLatin1(k.name));
        bool ok = true;
        int error = 0;
        QString raised;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            c.setTimeout(1);
            c.setPassiveMode(true);
            c.setUserName("u");
            c.setPassword("p");
            // The exception has to be caught inside the worker, since one that escaped from the
            // thread's function would end the program.
            try {
                ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.SetCurrentDirectory("/")
                    && c.DownloadFile("a.bin", file, 1, 0);
            } catch (const FtpError& e) {
                // The throw skipped the assignment, which leaves ok at its initial true.
                ok = false;
                raised = e.source;
                EXPECT_EQ(e.number, -2147220491);
            }
            // Read after both outcomes, with or without an exception, but compared only where the
            // table gives a number.
            error = c.FtpGetLastError();
        }));
        EXPECT_FALSE(ok);
        if (k.error >= 0) {
            EXPECT_EQ(error, k.error);
        }
        EXPECT_EQ(raised, QString::fromLatin1(k.raised));
        // A 227 that names a foreign address is refused before a data connection is opened, so
        // there must not even be an empty file.
        if (k.error == 42) {
            EXPECT_FALSE(QFile::exists(file));
        }
    }
}

// The test's FTP server is the one answering on its port, or it says it did not start:
// another program's listener on the port it was to take (taken while the server was still
// starting, as on a busy machine) is never taken for it, nor is the server started elsewhere.
TEST_F(FtpEngine, ThePyftpdlibServerAnswersOnItsPortOrSaysItDidNotStart)
{
    QTemporaryDir root;
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("a.bin"), "a"));
    {
        // A first server on a port of its own shows whether pyftpdlib is available. Without it, a
        // later failure to start could mean either a taken port or a missing package. The braces
        // end it before the real attempt.
        peers::PyFtpd probe(root.path());
        if (!probe.running())
            GTEST_SKIP() << "python3-pyftpdlib is not installed";
    }
    // A listener of another program that says nothing, on the port the server is to take.
    QTcpServer other;
    // Port 0 lets the system pick a free one, which is then known to be occupied when the server
    // is told to use it.
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    // The first line said on a connection to `port`.
    const auto greeting = [](quint16 port) {
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, port);
        QByteArray said;
        // The system completes connections for a listening socket even if its program does not
        // accept them, so connecting proves nothing about who is there. A silent listener yields
        // an empty text after the wait, and the check for 220 fails.
        if (client.waitForConnected(10000))
            waitFor([&] {
                // Waits in slices of 50 ms and collects the pieces, because a line may arrive in
                // more than one read.
                client.waitForReadyRead(50);
                said += client.readAll();
                return said.contains("\r\n");
            }, 20000);
        return said;
    };
    peers::PyFtpd server(root.path(), false, 0, other.serverPort());
    // Not running is an acceptable outcome here. What must not happen is a server that claims to
    // run while the other listener is the one that answers.
    if (server.running()) {
        EXPECT_EQ(server.port(), other.serverPort());
        EXPECT_TRUE(greeting(server.port()).startsWith("220")) << "another program answers on the server's port";
    }
    // Any port, with a send limit: the server's own.
    peers::PyFtpd anywhere(root.path(), false, 64 * 1024);
    // Can be asserted rather than skipped, since the probe has already shown that the package is
    // installed.
    ASSERT_TRUE(anywhere.running());
    EXPECT_TRUE(greeting(anywhere.port()).startsWith("220"));
}

TEST_F(FtpEngine, PyftpdlibPassiveActiveAndRestart)
{
    QTemporaryDir root;
    // 17 bytes over 3 MiB, so the file does not end on a round block and the last read is a short
    // one.
    const QByteArray data = peers::patternBytes(3 * 1024 * 1024 + 17, 5);
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("a.bin"), data));
    QDir(root.path()).mkdir("pub");
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("pub/b.txt"), "hello"));
    peers::PyFtpd server(root.path());
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";

    // The same download in both modes: with PASV the client opens the data connection, with PORT
    // it listens and the server connects to it.
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "PASV" : "PORT");
        const QString file = dir.filePath(passive ? "pasv.bin" : "port.bin");
        bool ok = false;
        QStringList log;
        QList<int> states;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            QObject::connect(&c, &CFTPConnection::ReplyMessage, [&](const QString& m) { log << m; });
            QObject::connect(&c, &CFTPConnection::StateChanged, [&](int s) { states << s; });
            c.setTimeout(10);
            c.setPassiveMode(passive);
            c.setUserName("u");
            c.setPassword("p");
            ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.SetCurrentDirectory("/")
                && c.DownloadFile("a.bin", file, 1, 0);
            // Checked on the worker, because the connection exists only inside this lambda.
            EXPECT_EQ(c.CurrentDirectory(), "/");
            EXPECT_TRUE(c.CloseConnection());
        }));
        EXPECT_TRUE(ok) << log.join("").toStdString();
        EXPECT_EQ(peers::readFile(file), data);
        EXPECT_TRUE(log.contains("PASS **********\r\n"));
        EXPECT_TRUE(log.contains("USER u\r\n"));
        // The PORT argument ends in the high and the low byte of the port. Ports are handed out
        // from 1100 up, and those from 1024 to 1279 share the high byte 4, so the check holds
        // without fixing the low byte.
        EXPECT_TRUE(log.join("").contains(passive ? "PASV\r\n" : "PORT 127,0,0,1,4,"));
        EXPECT_TRUE(states.contains(9) && states.contains(10) && states.contains(4));
    }

    // Restart from byte 1000 of a partial file of 1050 bytes: the 50 bytes after the restart
    // point are compared with what comes again. The server's bytes there continue the file;
    // other bytes there say the local file is not the server's, and nothing is written.
    const QString partial = dir.filePath("rest.bin");
    bool ok = false;
    QStringList log;
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "same bytes" : "other bytes");
        // Both versions are 1050 bytes long and agree up to the restart point; they differ only in
        // the 50 bytes that are fetched again.
        const QByteArray begun = data.left(1000) + (same ? data.mid(1000, 50) : QByteArray(50, 'z'));
        ASSERT_TRUE(peers::writeFile(partial, begun));
        bool changed = false;
        // The log is shared by both rounds, and a REST left from the first would satisfy the check
        // in the second.
        log.clear();
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            QObject::connect(&c, &CFTPConnection::ReplyMessage, [&](const QString& m) { log << m; });
            c.setTimeout(10);
            c.setPassiveMode(true);
            c.setUserName("u");
            c.setPassword("p");
            ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.DownloadFile("a.bin", partial, 1, 1000);
            changed = c.fileChanged();
        }));
        EXPECT_EQ(ok, same) << log.join("").toStdString();
        EXPECT_EQ(changed, !same);
        EXPECT_TRUE(log.contains("REST 1000\r\n"));
        // On a match the rest is added and the file becomes complete. On a mismatch the 50 foreign
        // bytes stay as they were, so a file of the user's own is not damaged.
        EXPECT_EQ(peers::readFile(partial), same ? data : begun);
    }

    // A missing file: 550 and its text.
    int error = 0;
    QString text;
    ASSERT_TRUE(onWorker([&] {
        CFTPConnection c;
        c.setTimeout(10);
        c.setPassiveMode(true);
        c.setUserName("u");
        c.setPassword("p");
        ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.DownloadFile("none.bin", dir.filePath("n"), 1, 0);
        error = c.FtpGetLastError();
        text = c.GetFtpErrorDescription();
    }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, 54);
    // The text is the class's wording for a 550, the same sentence the time-out test expects in
    // full.
    EXPECT_TRUE(text.startsWith("Requested action not taken. File unavailable"));
}

// A small file costs one data connection and no listing of its folder: its length comes
// from SIZE (the listing cost a second data connection per file, most of the time of each
// of many small downloads). Whole and resumed, passive and active, against a real server.
TEST_F(FtpEngine, AFileTakesOneDataConnectionAndNoListing)
{
    QTemporaryDir root;
    const QByteArray data = peers::patternBytes(23 * 1024 + 5, 14);
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("small.bin"), data));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath(QStringLiteral("other%1.bin").arg(i)), "x"));
    peers::PyFtpd server(root.path());
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    struct Case {
        const char* name;
        bool passive;
        qint64 kept; // bytes of the file already here, resumed from
    };
    for (const Case& k : {Case{"passive, whole", true, 0}, Case{"active, whole", false, 0}, Case{"passive, resumed", true, 9000}}) {
        SCOPED_TRACE(k.name);
        // Each case has its own local file, so the resumed one finds exactly the 9000 bytes
        // written for it.
        const QString file = dir.filePath(QStringLiteral("small-%1.bin").arg(k.name));
        // The restart point is the exact end of the kept part, so unlike in the other restart
        // tests no bytes are fetched twice.
        if (k.kept > 0)
            ASSERT_TRUE(peers::writeFile(file, data.left(k.kept)));
        bool ok = false;
        qint64 listed = -1;
        QStringList log;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            QObject::connect(&c, &CFTPConnection::ReplyMessage, [&](const QString& m) { log << m; });
            c.setTimeout(10);
            c.setPassiveMode(k.passive);
            c.setUserName("u");
            c.setPassword("p");
            ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.SetCurrentDirectory("/")
                && c.DownloadFile("small.bin", file, 1, k.kept);
            listed = c.listedSize();
        }));
        EXPECT_TRUE(ok) << log.join("").toStdString();
        EXPECT_EQ(peers::readFile(file), data);
        EXPECT_EQ(listed, data.size());
        // The pattern is tied to the start of the entry, which picks out commands; replies begin
        // with a three-digit code and fall away.
        const QStringList sent = log.filter(QRegularExpression("^(LIST|NLST|PASV|EPSV|PORT|SIZE|RETR)\\b"));
        EXPECT_EQ(sent.filter(QRegularExpression("^(LIST|NLST)")).size(), 0) << sent.join("").toStdString();
        // Each data connection needs one of these commands first, so counting them counts the
        // connections: one, for the file itself.
        EXPECT_EQ(sent.filter(QRegularExpression("^(PASV|EPSV|PORT)")).size(), 1) << sent.join("").toStdString();
    }
}

// A server without SIZE gives a file's length in its folder's listing alone. A link's own line
// tells the length of the name it holds; the length RETR sends is that of the file at the end of
// its links, and either name may hold " -> " as the listing writes between them.
TEST_F(FtpEngine, WithoutSizeALinkIsListedAtTheLengthOfTheFileItLeadsTo)
{
    QTemporaryDir root;
    const QDir r(root.path());
    const QByteArray data = peers::patternBytes(10000 + 7, 21);
    const QByteArray arrowed = peers::patternBytes(2345, 22);
    ASSERT_TRUE(peers::writeFile(r.filePath("real"), data));
    ASSERT_TRUE(peers::writeFile(r.filePath("a -> b"), arrowed));
    // A link's own length is that of the name it stores, so "first" would be listed with 4 bytes
    // for "real" instead of 10007. The next two links make a chain of three that has to be
    // followed to its end.
    ASSERT_TRUE(QFile::link("real", r.filePath("first")));
    ASSERT_TRUE(QFile::link("first", r.filePath("second")));
    ASSERT_TRUE(QFile::link("second", r.filePath("third")));
    // Its line in the listing ends in "l -> k -> a -> b", which can be split at three places. Only
    // the split in the middle gives the name that is asked for and a target that exists.
    ASSERT_TRUE(QFile::link("a -> b", r.filePath("l -> k")));
    ASSERT_TRUE(QFile::link("l -> k", r.filePath("to the arrowed link")));
    // Links into another folder are followed in that folder's listing, and back out of it.
    ASSERT_TRUE(r.mkpath("sub folder"));
    ASSERT_TRUE(QFile::link("sub folder/a -> b", r.filePath("into a folder")));
    // The target is relative to the folder that holds the link, so "../second" leads back to the
    // root and from there along the chain to the real file.
    ASSERT_TRUE(QFile::link("../second", r.filePath("sub folder/up")));
    ASSERT_TRUE(QFile::link("sub folder/up", r.filePath("there and back")));
    // The same name as in the root but 777 bytes instead of 2345, so looking up the target in the
    // wrong folder's listing shows up as a wrong length.
    ASSERT_TRUE(peers::writeFile(r.filePath("sub folder/a -> b"), data.left(777)));
    peers::PyFtpd server(root.path(), false, 0, 0, false, true);
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"first", data}, {"second", data}, {"third", data}, {"a -> b", arrowed}, {"l -> k", arrowed}, {"to the arrowed link", arrowed},
        {"into a folder", data.left(777)}, {"there and back", data},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QString file = dir.filePath(QStringLiteral("got.bin"));
        // The rounds share one local name, and a file from the round before could otherwise be
        // taken for this one's result.
        QFile::remove(file);
        bool ok = false;
        qint64 listed = -1;
        QStringList log;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            QObject::connect(&c, &CFTPConnection::ReplyMessage, [&](const QString& m) { log << m; });
            c.setTimeout(10);
            c.setPassiveMode(true);
            c.setUserName("u");
            c.setPassword("p");
            ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.SetCurrentDirectory("/")
                && c.DownloadFile(QString::fromUtf8(k.name), file, 1, 0);
            listed = c.listedSize();
        }));
        EXPECT_TRUE(ok) << log.join("").toStdString();
        EXPECT_EQ(peers::readFile(file), k.bytes);
        EXPECT_EQ(listed, k.bytes.size()) << log.join("").toStdString();
    }

    // Links that lead round to themselves name no file: the listing is left without a length
    // and the server's refusal is the answer, with no wait.
    ASSERT_TRUE(QFile::link("loop two", r.filePath("loop one")));
    ASSERT_TRUE(QFile::link("loop one", r.filePath("loop two")));
    bool ok = true;
    // Starts at 0 so that the -1 expected below must come from the connection.
    qint64 listed = 0;
    ASSERT_TRUE(onWorker([&] {
        CFTPConnection c;
        c.setTimeout(10);
        c.setPassiveMode(true);
        c.setUserName("u");
        c.setPassword("p");
        ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.DownloadFile("loop one", dir.filePath("loop.bin"), 1, 0);
        listed = c.listedSize();
    }));
    EXPECT_FALSE(ok);
    EXPECT_EQ(listed, -1);
}

TEST_F(FtpEngine, JobPausesAndResumesAgainstPyftpdlib)
{
    QTemporaryDir root;
    // At 2 MiB a second the 16 MiB take about eight seconds, which leaves roughly seven for the
    // pause to take effect after it is asked for.
    const QByteArray data = peers::patternBytes(16 * 1024 * 1024, 9);
    ASSERT_TRUE(peers::writeFile(QDir(root.path()).filePath("big.bin"), data));
    // Sent at 2 MB a second: the pause asked at 2 MB must land before the whole file has come,
    // however long a busy machine takes to hand the request to the job's thread.
    peers::PyFtpd server(root.path(), false, 2 * 1024 * 1024);
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    const auto address = DownloadAddress::splitFtp(
        QStringLiteral("ftp://u:p@127.0.0.1:%1/big.bin").arg(server.port()), CFTPConnection::placeholderPassword());
    ASSERT_TRUE(address);

    // Kept in a variable because the second job is built from the same values with nothing but the
    // start point changed.
    FtpDownloadJob::Setup setup{*address, target(), 0, 10, true};
    auto job = std::make_unique<FtpDownloadJob>(setup);
    std::optional<FtpDownloadJob::Outcome> outcome;
    bool pausedOnce = false;
    // The job object is the context, so the lambda runs in the thread that object lives in, the
    // test's own, and is delivered while waitFor spins the event loop.
    QObject::connect(job.get(), &FtpDownloadJob::downloadProgress, job.get(), [&](qint64 n) {
        // Further progress reports can still arrive after the request, and the flag keeps them
        // from pausing again.
        if (!pausedOnce && n > 2 * 1024 * 1024) {
            pausedOnce = true;
            job->pause();
        }
    });
    QObject::connect(job.get(), &FtpDownloadJob::finishedWith, job.get(),
                     [&](FtpDownloadJob::Outcome o, const QString&) { outcome = o; });
    job->start();
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30000));
    EXPECT_EQ(*outcome, FtpDownloadJob::Outcome::Paused);
    // The outcome is reported before the thread has ended. Waiting for the end makes sure that the
    // size read next is final and that the job can be destroyed.
    job->wait();
    const qint64 have = QFileInfo(target()).size();
    EXPECT_GT(have, 0);
    EXPECT_LT(have, data.size());

    // The second job continues from the exact number of bytes on disk, so nothing is skipped.
    setup.startPoint = have;
    // Replacing the job destroys the first one and its connections with it, which is why
    // finishedWith is connected again below.
    job = std::make_unique<FtpDownloadJob>(setup);
    // Without this the wait would end at once on the Paused left by the first job.
    outcome.reset();
    QObject::connect(job.get(), &FtpDownloadJob::finishedWith, job.get(),
                     [&](FtpDownloadJob::Outcome o, const QString&) { outcome = o; });
    job->start();
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 60000));
    EXPECT_EQ(*outcome, FtpDownloadJob::Outcome::Completed);
    EXPECT_EQ(peers::readFile(target()), data);
}

TEST_F(FtpEngine, JobTakes504AsARefusedRestartOnlyWhenItRestarted)
{
    // A server that answers 504 to RETR itself: without a restart there is nothing to fall back
    // to, so the user is asked, and Cancel ends the job.
    ScriptedFtp server("220 ok\r\n", [base = standardAnswers("x", 1)](ScriptedFtp& f, const QByteArray& c) {
        return c.startsWith("RETR") ? QByteArray("504 not for that parameter\r\n") : base(f, c);
    });
    const auto address = DownloadAddress::splitFtp(QStringLiteral("ftp://127.0.0.1:%1/pub/a.bin").arg(server.port()),
                                                   CFTPConnection::placeholderPassword());
    ASSERT_TRUE(address);
    FtpDownloadJob job({*address, target(), 0, 5, true});
    QList<FtpDownloadJob::PromptKind> prompts;
    std::optional<FtpDownloadJob::Outcome> outcome;
    // The job waits for an answer to its prompt, so this lambda must give one in each branch or
    // the test would run into its time limit.
    QObject::connect(&job, &FtpDownloadJob::promptRequested, &job, [&](FtpDownloadJob::PromptKind kind, const QString&) {
        prompts << kind;
        if (kind == FtpDownloadJob::PromptKind::NoResume)
            job.stop(); // the endless start-over: end it here
        else
            job.answerPrompt(false);
    });
    QObject::connect(&job, &FtpDownloadJob::finishedWith, &job,
                     [&](FtpDownloadJob::Outcome o, const QString&) { outcome = o; });
    job.start();
    ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30000));
    // Exactly one prompt, of the kind for a failed download. A NoResume here would mean that the
    // job took the 504 for a refused restart although it started from byte 0.
    EXPECT_EQ(prompts, QList<FtpDownloadJob::PromptKind>{FtpDownloadJob::PromptKind::Download});
    EXPECT_EQ(*outcome, FtpDownloadJob::Outcome::GaveUp);
}

// A server that refuses REST with any of its refusals (not implemented, unknown command,
// 504): the restart is refused, said once, and the file comes whole from its first byte;
// no prompt to retry the same refused REST.
TEST_F(FtpEngine, JobTakesAnyRefusalOfRestAsARefusedRestart)
{
    const QByteArray body = peers::patternBytes(6000, 24);
    for (const QByteArray refusal : {QByteArray("502 REST not implemented\r\n"), QByteArray("500 unknown command\r\n"),
                                     QByteArray("504 not for that parameter\r\n")}) {
        SCOPED_TRACE(refusal.toStdString());
        // The 3000 bytes kept and the start point 1976 below leave 1024 bytes of overlap, the same
        // distance as in the restart tests of the connection.
        ASSERT_TRUE(peers::writeFile(target(), body.left(3000)));
        ScriptedFtp server("220 ok\r\n", [&, base = standardAnswers(body, body.size())](ScriptedFtp& f, const QByteArray& c) {
            return c.startsWith("REST") ? refusal : base(f, c);
        });
        const auto address = DownloadAddress::splitFtp(QStringLiteral("ftp://127.0.0.1:%1/a.bin").arg(server.port()),
                                                       CFTPConnection::placeholderPassword());
        ASSERT_TRUE(address);
        FtpDownloadJob job({*address, target(), 1976, 5, true});
        QList<FtpDownloadJob::PromptKind> prompts;
        std::optional<FtpDownloadJob::Outcome> outcome;
        QObject::connect(&job, &FtpDownloadJob::promptRequested, &job, [&](FtpDownloadJob::PromptKind kind, const QString&) {
            // The answer is false and the job completes all the same, so this prompt tells the
            // user about the restart instead of offering a way out.
            prompts << kind;
            job.answerPrompt(false);
        });
        QObject::connect(&job, &FtpDownloadJob::finishedWith, &job,
                         [&](FtpDownloadJob::Outcome o, const QString&) { outcome = o; });
        job.start();
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30000));
        EXPECT_EQ(prompts, QList<FtpDownloadJob::PromptKind>{FtpDownloadJob::PromptKind::NoResume});
        EXPECT_EQ(*outcome, FtpDownloadJob::Outcome::Completed);
        // The file now holds the body from its first byte on, not the new copy added behind the
        // 3000 bytes that were there.
        EXPECT_TRUE(peers::readFile(target()) == body);
    }
}

TEST_F(FtpEngine, JobPromptsSayTheRealReasonAndTheSizeComesFirst)
{
    // The listing names 200000 bytes; each server then fails the transfer its own way.
    const QByteArray body = peers::patternBytes(200000, 4);
    // A small file system of 64 KiB, far below the 200000 bytes sent, makes the disk really run
    // full. Where it cannot be mounted, a limit on the file size stands in, and the system's
    // message changes from "No space left on device" to "File too large".
    peers::SmallDisk disk(64 * 1024);
    const QString fullTarget = disk.mounted() ? QDir(disk.path()).filePath("a.bin") : dir.filePath("limited.bin");
    const QString fullReason = disk.mounted() ? QStringLiteral("No space left on device") : QStringLiteral("File too large");
    struct Case {
        const char* name;
        std::function<QByteArray(ScriptedFtp&, const QByteArray&)> retr;
        QString target;
        QString reason;
    };
    const Case cases[] = {
        {"server died", [&](ScriptedFtp& f, const QByteArray&) {
             f.writeControl("125 Data connection already open; transfer starting.\r\n");
             // The server disappears after 5000 bytes without a final reply, so the last thing it
             // said is the 125. The prompt must not offer that line as the reason.
             f.sendDataThenDie(body.left(5000));
             return QByteArray();
         }, dir.filePath("died.bin"), QStringLiteral("connection to the server is closed")},
        {"short transfer", [&](ScriptedFtp& f, const QByteArray&) {
             // Here the server confirms the transfer, and the reason has to come from the count
             // against the listed size.
             f.sendData(body.left(5000), "226 done\r\n");
             return QByteArray("150 go\r\n");
         }, dir.filePath("short.bin"), QStringLiteral("5000 of the 200000 bytes")},
        {"full disk", [&](ScriptedFtp& f, const QByteArray&) {
             f.sendData(body, "226 done\r\n");
             return QByteArray("125 Data connection already open; transfer starting.\r\n");
         }, fullTarget, fullReason},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedFtp server("220 ok\r\n", [&, base = standardAnswers(body, body.size())](ScriptedFtp& f, const QByteArray& c) {
            return c.startsWith("RETR") ? k.retr(f, c) : base(f, c);
        });
        const auto address = DownloadAddress::splitFtp(QStringLiteral("ftp://127.0.0.1:%1/pub/a.bin").arg(server.port()),
                                                       CFTPConnection::placeholderPassword());
        ASSERT_TRUE(address);
        FtpDownloadJob job({*address, k.target, 0, 5, true});
        QStringList events;
        QString prompt;
        std::optional<FtpDownloadJob::Outcome> outcome;
        // Size and progress go into one list, because the order in which they arrive is what is
        // being tested.
        QObject::connect(&job, &FtpDownloadJob::totalSizeKnown, &job, [&](qint64 n) { events << QStringLiteral("size %1").arg(n); });
        QObject::connect(&job, &FtpDownloadJob::downloadProgress, &job, [&](qint64) {
            // Repeated progress reports are folded into one entry, so the list shows the sequence
            // and not the number of blocks.
            if (events.isEmpty() || events.last() != "progress")
                events << "progress";
        });
        QObject::connect(&job, &FtpDownloadJob::promptRequested, &job, [&](FtpDownloadJob::PromptKind, const QString& text) {
            prompt = text;
            job.answerPrompt(false);
        });
        QObject::connect(&job, &FtpDownloadJob::finishedWith, &job,
                         [&](FtpDownloadJob::Outcome o, const QString&) { outcome = o; });
        std::unique_ptr<peers::FileSizeLimit> limit;
        // Set just before the job starts and only for the case that needs it, so the other
        // servers' failures are not mixed up with a full disk.
        if (k.target == fullTarget && !disk.mounted())
            limit = std::make_unique<peers::FileSizeLimit>(64 * 1024);
        job.start();
        ASSERT_TRUE(waitFor([&] { return outcome.has_value(); }, 30000));
        // The thread must have ended before the limit is lifted in the next step, or its last
        // writes could succeed after all.
        job.wait();
        limit.reset();
        EXPECT_EQ(*outcome, FtpDownloadJob::Outcome::GaveUp);
        EXPECT_TRUE(prompt.contains(k.reason)) << prompt.toStdString();
        // These are the replies that open and close a transfer. They were the server's last words
        // but do not explain the failure, so they must not reach the user.
        EXPECT_FALSE(prompt.contains("125 ") || prompt.contains("226 ") || prompt.contains("Unknown error")) << prompt.toStdString();
        ASSERT_FALSE(events.isEmpty());
        EXPECT_EQ(events.first(), "size 200000");
        // The full disk is left out because the write may fail before any progress has been
        // reported.
        if (k.target != fullTarget) {
            EXPECT_TRUE(events.contains("progress"));
        }
    }
}

// Login, then STOR answered by `stor` (the default collects the data and confirms it).
ScriptedFtp::Answer uploadAnswers(std::function<QByteArray(ScriptedFtp&)> stor = {})
{
    // An empty body is enough, as uploads use only the login, type and passive answers from here.
    auto base = standardAnswers({}, 0);
    return [base, stor](ScriptedFtp& ftp, const QByteArray& c) -> QByteArray {
        if (c.startsWith("REST"))
            return "350 restarting\r\n";
        if (c.startsWith("STOR")) {
            // A test that passes its own function decides both the reply and what happens to the
            // data. An empty std::function means the default below.
            if (stor)
                return stor(ftp);
            // The 226 is handed over to be sent once the data has been collected; the 150 returned
            // next is what lets the client begin.
            ftp.receiveData("226 stored\r\n");
            return "150 send it\r\n";
        }
        return base(ftp, c);
    };
}

TEST_F(FtpEngine, UploadSendsBlocksOf4096AndCountsOnFromTheStartPoint)
{
    struct Case {
        const char* name;
        qsizetype size;
        std::optional<qint64> start;
        QList<qint64> progress; // UploadProgress, one report per block
    };
    // The reports are positions in the file, not amounts sent. Resumed at 5000, the first block
    // ends at 5000 + 4096 = 9096 and the remaining 904 bytes bring it to 10000. An empty file has
    // no block and so gives no report.
    const Case cases[] = {
        {"two full blocks", 8192, std::nullopt, {4096, 8192}},
        {"one short block", 100, std::nullopt, {100}},
        {"empty file", 0, std::nullopt, {}},
        {"resumed at 5000", 10000, 5000, {9096, 10000}},
        {"blocks and a rest", 3 * 4096 + 1, std::nullopt, {4096, 8192, 12288, 12289}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const QByteArray bytes = peers::patternBytes(k.size, 3);
        const QString local = dir.filePath("up.bin");
        ASSERT_TRUE(peers::writeFile(local, bytes));
        ScriptedFtp server("220 ok\r\n", uploadAnswers());
        bool ok = false;
        QList<qint64> progress;
        QList<int> states;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            QObject::connect(&c, &CFTPConnection::UploadProgress, [&](qint64 n) { progress << n; });
            QObject::connect(&c, &CFTPConnection::StateChanged, [&](int s) { states << s; });
            c.setTimeout(5);
            c.setPassiveMode(true);
            c.setUserName("u");
            c.setPassword("p");
            ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.UploadFile(local, "r.bin", 1, k.start);
        }));
        EXPECT_TRUE(ok);
        EXPECT_EQ(progress, k.progress);
        // In this transfer mode the end of the file is marked by closing the data connection, so
        // the server can tell that it has everything only if the client closes it.
        EXPECT_TRUE(server.dataClosed);
        // Resumed at 5000, the server receives just the second 5000 bytes.
        EXPECT_EQ(server.received, bytes.mid(k.start.value_or(0)));
        EXPECT_TRUE(server.commands.contains("STOR r.bin"));
        EXPECT_EQ(server.commands.contains("REST 5000"), k.start.has_value());
        EXPECT_TRUE(states.contains(9));
        EXPECT_TRUE(states.contains(10));
    }
}

TEST_F(FtpEngine, UploadFailuresAreNotSuccess)
{
    const QString local = dir.filePath("big.bin");
    // 64 blocks, 262144 bytes in total, so the upload consists of many writes and can be
    // interrupted between them.
    ASSERT_TRUE(peers::writeFile(local, peers::patternBytes(64 * 4096, 4)));
    struct Case {
        const char* name;
        QString file;
        std::function<QByteArray(ScriptedFtp&)> stor;
        int error;
        bool storSent;
    };
    // The third case confirms the upload in the same write as the 150, before the client has sent
    // its data; such an early 226 must not count as success. The fourth takes the data and then
    // reports an abort.
    const Case cases[] = {
        {"missing local file", dir.filePath("none.bin"), {}, 45, false},
        {"STOR refused", local, [](ScriptedFtp&) { return QByteArray("553 not allowed\r\n"); }, 57, true},
        {"confirmed before the last block", local,
         [](ScriptedFtp&) { return QByteArray("150 go\r\n226 done already\r\n"); }, 43, true},
        {"426 while sending", local,
         [](ScriptedFtp& f) {
             f.receiveData("426 aborted\r\n");
             return QByteArray("150 go\r\n");
         },
         43, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ScriptedFtp server("220 ok\r\n", uploadAnswers(k.stor));
        bool ok = true;
        int error = 0;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            c.setTimeout(2);
            c.setPassiveMode(true);
            c.setUserName("u");
            c.setPassword("p");
            ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.UploadFile(k.file, "r.bin", 1);
            error = c.FtpGetLastError();
        }));
        EXPECT_FALSE(ok);
        EXPECT_EQ(error, k.error);
        // A missing local file is noticed before STOR is sent, so no empty file is created on the
        // server.
        EXPECT_EQ(server.commands.contains("STOR r.bin"), k.storSent);
    }
}

TEST_F(FtpEngine, PyftpdlibStoresUploadsInBothModes)
{
    QTemporaryDir root;
    peers::PyFtpd server(root.path(), true);
    if (!server.running())
        GTEST_SKIP() << "python3-pyftpdlib is not installed";
    // 512 blocks of 4096 bytes and a rest of 123, so the last progress report comes from a short
    // block and must still equal the full size.
    const QByteArray data = peers::patternBytes(2 * 1024 * 1024 + 123, 6);
    const QString local = dir.filePath("src.bin");
    ASSERT_TRUE(peers::writeFile(local, data));
    // The remote name differs by mode, so the file stored in the first round cannot stand in for
    // that of the second.
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "PASV" : "PORT");
        const QString remote = passive ? "pasv.bin" : "port.bin";
        bool ok = false;
        qint64 last = 0;
        QStringList log;
        ASSERT_TRUE(onWorker([&] {
            CFTPConnection c;
            QObject::connect(&c, &CFTPConnection::ReplyMessage, [&](const QString& m) { log << m; });
            QObject::connect(&c, &CFTPConnection::UploadProgress, [&](qint64 n) { last = n; });
            c.setTimeout(10);
            c.setPassiveMode(passive);
            c.setUserName("u");
            c.setPassword("p");
            ok = c.Connect("127.0.0.1", QString::number(server.port())) && c.UploadFile(local, remote, 1);
        }));
        EXPECT_TRUE(ok) << log.join("").toStdString();
        EXPECT_EQ(last, data.size());
        // The server confirms after it has the whole file on disk.
        EXPECT_EQ(peers::readFile(QDir(root.path()).filePath(remote)), data);
    }
}

TEST_F(FtpEngine, DataPortsCountFrom1100AndWrap)
{
    // Relies on the reset in SetUp: the call returns the current number and then moves on, so the
    // first is 1100 itself.
    EXPECT_EQ(CFTPConnection::NextDataPort(), 1100);
    EXPECT_EQ(CFTPConnection::NextDataPort(), 1101);
    // Uses up the 31666 numbers from 1102 to 32767, the highest one handed out, so that the next
    // call has to begin again at 1100.
    for (int p = 1102; p <= 32767; ++p)
        (void)CFTPConnection::NextDataPort();
    EXPECT_EQ(CFTPConnection::NextDataPort(), 1100);
}
