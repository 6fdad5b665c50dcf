#include "downloader/httpdownload.h"

#include "tests/downloader/peers.h"
#include "tests/support/unwrittenpipe.h"

#include <QDir>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using Outcome = HttpDownload::Outcome;

#include <sys/stat.h>

namespace {

struct Result {
    bool started = false;
    QString why;
    bool finished = false;
    Outcome outcome = Outcome::Refused;
    QString message;
};

Result runDownload(HttpDownload& d, const HttpDownload::Job& job)
{
    Result r;
    QObject::connect(&d, &HttpDownload::finished, &d, [&r](Outcome o, const QString& m) {
        r.finished = true;
        r.outcome = o;
        r.message = m;
    });
    r.started = d.start(job, &r.why);
    if (r.started)
        waitFor([&r] { return r.finished; }, 60000);
    QObject::disconnect(&d, &HttpDownload::finished, nullptr, nullptr);
    return r;
}

QByteArray okReply(const QByteArray& body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

class HttpEngine : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString target() const { return dir.filePath("a.zip"); }
};

TEST_F(HttpEngine, SendsTheExactRequestAndWritesTheBody)
{
    const QByteArray body = peers::patternBytes(70000);
    peers::ScriptedServer server([&](const QByteArray&) { return okReply(body); });
    HttpDownload d;
    QSignalSpy heads(&d, &HttpDownload::headReceived);
    const Result r = runDownload(d, {server.url("/files/a b.zip"), target()});
    ASSERT_TRUE(r.finished) << r.why.toStdString();
    EXPECT_EQ(r.outcome, Outcome::Completed);
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
    EXPECT_EQ(server.requests[0], "GET /files/a%20b.zip HTTP/1.0\r\nAccept: *.*, */*\r\n"
                                  "User-Agent: Ostrelle Software Downloader\r\nReferer: " + host + "\r\nHost: " + host + "\r\n\r\n");
    EXPECT_EQ(peers::readFile(target()), body);
    ASSERT_EQ(heads.size(), 1);
    EXPECT_EQ(heads[0][1].toLongLong(), body.size());
}

TEST_F(HttpEngine, ResumeSendsTheRangeAndWritesFromTheOffset)
{
    // 4000 bytes here; the rollback asks again for the 24 before their end. Those come
    // back the same when the server's file is the one begun: compared, then the rest
    // written. Other bytes there: the file changed, and nothing is written.
    const QByteArray whole = peers::patternBytes(5000);
    for (const bool same : {true, false}) {
        SCOPED_TRACE(same ? "the kept bytes come again" : "other bytes where the kept ones were");
        QByteArray partial = whole.left(4000);
        if (!same)
            partial.replace(3990, 10, QByteArray(10, 'x'));
        ASSERT_TRUE(peers::writeFile(target(), partial));
        peers::ScriptedServer server([&](const QByteArray&) {
            return "HTTP/1.1 206 Partial Content\r\ncontent-range: bytes 3976-4999/5000\r\nCONTENT-LENGTH: 1024\r\n\r\n"
                + whole.mid(3976);
        });
        HttpDownload d;
        const Result r = runDownload(d, {server.url("/a.zip"), target(), true, 3976});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.outcome, same ? Outcome::Completed : Outcome::Changed) << r.message.toStdString();
        ASSERT_EQ(server.requests.size(), 1);
        const QByteArray host = "127.0.0.1:" + QByteArray::number(server.port());
        EXPECT_EQ(server.requests[0], "GET /a.zip HTTP/1.1\r\nAccept: *.*, */*\r\nRange: bytes=3976-\r\n"
                                      "User-Agent: Ostrelle Software Downloader\r\nReferer: " + host + "\r\nHost: " + host
                                      + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(peers::readFile(target()), same ? whole : partial);
        EXPECT_EQ(d.totalSize(), 5000);
    }
}

TEST_F(HttpEngine, RepliesThatMustNotBeWritten)
{
    const struct {
        const char* name;
        QByteArray reply;
        bool resume;
        Outcome outcome;
        const char* messagePart;
    } cases[] = {
        {"404", "HTTP/1.0 404 Not Found\r\nContent-Length: 3\r\n\r\nno!", false, Outcome::NotFound, ""},
        {"resume answered 200", okReply("whole"), true, Outcome::ResumeRefused, ""},
        {"206 from elsewhere", "HTTP/1.0 206 Partial\r\nContent-Range: bytes 0-4/5\r\nContent-Length: 5\r\n\r\nabcde", true,
         Outcome::ResumeRefused, ""},
        {"redirect", "HTTP/1.0 302 Found\r\nLocation: http://elsewhere.test/b.zip\r\nContent-Length: 2\r\n\r\nhi", false,
         Outcome::OtherStatus, "http://elsewhere.test/b.zip"},
        {"403", "HTTP/1.0 403 Forbidden\r\n\r\nnope", false, Outcome::OtherStatus, "403"},
        {"500", "HTTP/1.0 500 Oops\r\nContent-Length: 4\r\n\r\nfail", false, Outcome::OtherStatus, "500"},
        {"letters for a length", "HTTP/1.0 200 OK\r\nContent-Length: 12a\r\n\r\nxx", false, Outcome::BadReply, "Content-Length"},
        {"two lengths", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\ncontent-length: 3\r\n\r\nxx", false, Outcome::BadReply,
         "two"},
        {"huge length", "HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nxx", false, Outcome::BadReply,
         "Content-Length"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n", false, Outcome::BadReply,
         "chunked"},
        {"no status line", "garbage\r\n\r\nbody", false, Outcome::BadReply, "status line"},
        {"endless head", "HTTP/1.0 200 OK\r\n" + QByteArray(70 * 1024, 'h'), false, Outcome::BadReply, "64 KiB"},
        {"closed at once", QByteArray(), false, Outcome::BadReply, "without a reply"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        if (c.resume) {
            ASSERT_TRUE(peers::writeFile(file, "12345"));
        }
        peers::ScriptedServer server([&](const QByteArray&) { return c.reply; });
        HttpDownload d;
        const Result r = runDownload(d, {server.url("/x"), file, c.resume, c.resume ? 5 : 0});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.messagePart))) << r.message.toStdString();
        if (c.resume) {
            EXPECT_EQ(peers::readFile(file), "12345");
        } else {
            EXPECT_FALSE(QFile::exists(file));
        }
    }
}

TEST_F(HttpEngine, DropsKeepThePartialFileAndUnknownLengthsEndOnAClose)
{
    {
        peers::ScriptedServer server([](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n" + QByteArray(500, 'a');
        });
        HttpDownload d;
        const Result r = runDownload(d, {server.url("/x"), target()});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.outcome, Outcome::Dropped);
        EXPECT_TRUE(r.message.contains("500 of 1000")) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()).size(), 500);
    }
    {
        // A resume whose reply, of the same length, ends inside the bytes fetched again:
        // a dropped connection, not another file.
        const QByteArray whole = peers::patternBytes(5000);
        ASSERT_TRUE(peers::writeFile(target(), whole.left(4000)));
        peers::ScriptedServer server([&](const QByteArray&) {
            return "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 2976-4999/5000\r\nContent-Length: 2024\r\n\r\n"
                + whole.mid(2976, 500);
        });
        HttpDownload d;
        HttpDownload::Job job{server.url("/x"), target(), true, 2976};
        job.expectedTotal = 5000;
        const Result r = runDownload(d, job);
        EXPECT_EQ(r.outcome, Outcome::Dropped) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains("closed after 3476 of 5000")) << r.message.toStdString();
        EXPECT_FALSE(r.message.contains("changed")) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()), whole.left(4000));
    }
    {
        peers::ScriptedServer server([](const QByteArray&) { return QByteArray("HTTP/1.0 200 OK\r\n\r\n") + QByteArray(300, 'b'); });
        HttpDownload d;
        const Result r = runDownload(d, {server.url("/x"), dir.filePath("u")});
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.outcome, Outcome::Completed);
        EXPECT_EQ(peers::readFile(dir.filePath("u")), QByteArray(300, 'b'));
        EXPECT_EQ(d.totalSize(), -1);
    }
    {
        // More than announced: the file holds exactly the announced length.
        peers::ScriptedServer server([](const QByteArray&) { return okReply("abc") + "EXTRA"; });
        HttpDownload d;
        const Result r = runDownload(d, {server.url("/x"), dir.filePath("e")});
        EXPECT_EQ(r.outcome, Outcome::Completed);
        EXPECT_EQ(peers::readFile(dir.filePath("e")), "abc");
    }
}

TEST_F(HttpEngine, AResetWithoutALengthIsAnAbortThatKeepsThePart)
{
    // Without a length only a clean close ends the file; a reset after the last byte proves nothing.
    const QByteArray body = peers::patternBytes(300000);
    peers::ScriptedServer server([&](const QByteArray&) { return "HTTP/1.0 200 OK\r\nContent-Type: x/y\r\n\r\n" + body; },
                                 /*keepOpen=*/true);
    HttpDownload d;
    QObject::connect(&d, &HttpDownload::progress, &d, [&](qint64 position) {
        if (position == body.size())
            server.resetAll();
    });
    const Result r = runDownload(d, {server.url("/x"), target()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.outcome, Outcome::Dropped);
    EXPECT_TRUE(r.message.contains("reset", Qt::CaseInsensitive)) << r.message.toStdString();
    EXPECT_EQ(peers::readFile(target()), body);
}

TEST_F(HttpEngine, AResumeOfAFileTheServerChangedIsNeverCompleted)
{
    // 5000 bytes here, the rollback asks from 3976; the server's file is now another one.
    const QByteArray local = peers::patternBytes(5000);
    const QByteArray shorter = peers::patternBytes(4500, 11);
    // Another file whose bytes where the resume starts are those kept here.
    const QByteArray alike = peers::patternBytes(6000, 12).left(3976) + local.mid(3976) + peers::patternBytes(1000, 13);
    const QByteArray alikeRest = alike.mid(3976);
    const QByteArray part = "Content-Range: bytes 3976-5999/6000\r\nContent-Length: 2024\r\n\r\n" + alikeRest;
    const QByteArray samePart = "Content-Range: bytes 3976-4999/5000\r\nContent-Length: 1024\r\n\r\n" + local.mid(3976);
    const QString v1 = QStringLiteral("\"v1\"");
    const QString monday = QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT");
    const QString weakV1 = QStringLiteral("W/\"v1\"");
    const struct {
        const char* name;
        QByteArray reply;
        QString ifRange;
        qint64 expectedTotal;
        QString weakTag{}; // never sent; compared with what the reply names
    } cases[] = {
        {"shorter total", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3976-4499/4500\r\nContent-Length: 524\r\n\r\n"
                              + shorter.mid(3976), {}, -1},
        {"validator no longer matches", "HTTP/1.1 200 OK\r\nETag: \"v2\"\r\nContent-Length: 4500\r\n\r\n" + shorter, v1, -1},
        // Servers that ignore If-Range: the part they send names another file.
        {"206 naming another ETag", "HTTP/1.1 206 Partial Content\r\nETag: \"v2\"\r\n" + part, v1, 5000},
        {"206 naming another ETag, weakly", "HTTP/1.1 206 Partial Content\r\nETag: W/\"v2\"\r\n" + samePart, v1, 5000},
        // A weak tag does not vouch for the bytes, however like the kept strong one it reads.
        {"206 naming the kept tag weakly", "HTTP/1.1 206 Partial Content\r\nETag: W/\"v1\"\r\n" + samePart, v1, 5000},
        {"206 naming another Last-Modified", "HTTP/1.1 206 Partial Content\r\nLast-Modified: Tue, 15 Dec 2026 09:30:00 GMT\r\n" + part,
         monday, 5000},
        {"206 naming another Last-Modified as asctime", "HTTP/1.1 206 Partial Content\r\nLast-Modified: Mon Dec 14 20:27:05 2026\r\n" + samePart,
         monday, 5000},
        {"206 naming another Last-Modified as RFC 850", "HTTP/1.1 206 Partial Content\r\nLast-Modified: Monday, 14-Dec-76 20:27:04 GMT\r\n" + samePart,
         monday, 5000},
        // A weak tag kept: another tag in the part, weak or strong, is another version,
        // though the length and the bytes fetched again are alike.
        {"206 naming another weak tag", "HTTP/1.1 206 Partial Content\r\nETag: W/\"v2\"\r\n" + samePart, {}, 5000, weakV1},
        {"206 naming another tag strongly", "HTTP/1.1 206 Partial Content\r\nETag: \"v2\"\r\n" + samePart, {}, 5000, weakV1},
        {"206 naming another weak tag beside the kept date",
         "HTTP/1.1 206 Partial Content\r\nETag: W/\"v2\"\r\nLast-Modified: " + monday.toLatin1() + "\r\n" + samePart, monday, 5000,
         weakV1},
        // No validator at all: the length first announced is what tells the files apart.
        {"another total without validators", "HTTP/1.1 206 Partial Content\r\n" + part, {}, 5000},
        {"another total beside the same ETag", "HTTP/1.1 206 Partial Content\r\nETag: \"v1\"\r\n" + part, v1, 5000},
        // The part's own length fits the length kept; only its Content-Range names another whole.
        {"another total only in the Content-Range", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3976-4999/6000\r\n"
                                                    "Content-Length: 1024\r\n\r\n" + local.mid(3976), {}, 5000},
        // A part in a content coding: its bytes are not the file's, whatever it says of the length.
        {"a part in gzip", "HTTP/1.1 206 Partial Content\r\nContent-Encoding: gzip\r\n"
                           "Content-Range: bytes 3976-4999/5000\r\nContent-Length: 1024\r\n\r\n"
                               + qCompress(local.mid(3976)).leftJustified(1024, '\0', true), {}, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peers::writeFile(target(), local));
        peers::ScriptedServer server([&](const QByteArray&) { return c.reply; });
        HttpDownload d;
        HttpDownload::Job job{server.url("/a.zip"), target(), true, 3976};
        job.ifRange = c.ifRange;
        job.expectedTotal = c.expectedTotal;
        job.weakTag = c.weakTag;
        const Result r = runDownload(d, job);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.outcome, Outcome::Changed) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains("changed")) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()), local); // untouched: the user decides about a fresh download
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_EQ(server.requests[0].contains("\r\nIf-Range: " + c.ifRange.toLatin1() + "\r\n"), !c.ifRange.isEmpty());
        EXPECT_FALSE(server.requests[0].contains("W/")) << server.requests[0].toStdString();
    }
}

// A resumed part that does not say how long the file is (a Content-Range total of "*",
// no Content-Length, the end told only by the close) is held to the length announced
// when the file was begun: a close before it is a drop, bytes past it another file.
TEST_F(HttpEngine, AResumedPartOfNoStatedLengthIsHeldToTheLengthFirstAnnounced)
{
    const QByteArray whole = peers::patternBytes(5000, 21);
    // Another, longer file whose bytes where the resume starts are those kept here.
    const QByteArray longer = whole + peers::patternBytes(1000, 22);
    const struct {
        const char* name;
        QByteArray reply;
        Outcome outcome;
        QByteArray file;
        const char* says;
    } cases[] = {
        {"the rest, to the close", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3976-4999/*\r\n\r\n" + whole.mid(3976),
         Outcome::Completed, whole, ""},
        {"a close after part of the rest", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3976-4999/*\r\n\r\n"
                                               + whole.mid(3976, 524),
         Outcome::Dropped, whole.left(4500), "4500 of 5000"},
        {"a close inside the bytes fetched again", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3976-4999/*\r\n\r\n"
                                                       + whole.mid(3976, 10),
         Outcome::Dropped, whole.left(4000), "3986 of 5000"},
        {"a range that runs past the length", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3976-5999/*\r\n\r\n"
                                                  + longer.mid(3976),
         Outcome::Changed, whole.left(4000), "6000 bytes long, it was 5000"},
        {"bytes past the length, the range's end unread", "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 3976-/*\r\n\r\n"
                                                              + longer.mid(3976),
         Outcome::Changed, whole, "more than the 5000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peers::writeFile(target(), whole.left(4000)));
        peers::ScriptedServer server([&](const QByteArray&) { return c.reply; });
        HttpDownload d;
        HttpDownload::Job job{server.url("/a.zip"), target(), true, 3976};
        job.expectedTotal = 5000;
        const Result r = runDownload(d, job);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.says))) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()), c.file);
    }
}

// A part continues the file only when it names again, alike, every validator the file was
// begun under (a server ignoring If-Range still names its present version); a part of
// unknown total ends at its range's last byte, so a close before it is no end.
TEST_F(HttpEngine, APartContinuesOnlyUnderEveryKeptValidatorAndEndsAtItsRangesEnd)
{
    const QByteArray whole = peers::patternBytes(5000, 24);
    const QString v1 = QStringLiteral("\"v1\"");
    const QString monday = QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT");
    const QByteArray range = "Content-Range: bytes 3976-4999/5000\r\nContent-Length: 1024\r\n\r\n" + whole.mid(3976);
    const struct {
        const char* name;
        QByteArray reply;
        QString tag, date; // kept; none at all: a part with no record
        Outcome outcome;
        QByteArray file;
    } cases[] = {
        {"the tag and the date again", "HTTP/1.1 206 Partial\r\nETag: \"v1\"\r\nLast-Modified: " + monday.toLatin1() + "\r\n" + range,
         v1, monday, Outcome::Completed, whole},
        {"only another date", "HTTP/1.1 206 Partial\r\nLast-Modified: Tue, 15 Dec 2026 20:27:04 GMT\r\n" + range, v1, monday,
         Outcome::Changed, whole.left(4000)},
        {"the tag but no date", "HTTP/1.1 206 Partial\r\nETag: \"v1\"\r\n" + range, v1, monday, Outcome::Changed,
         whole.left(4000)},
        {"no validator at all", "HTTP/1.1 206 Partial\r\n" + range, v1, QString(), Outcome::Changed, whole.left(4000)},
        {"a range of unknown total, whole", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 3976-4999/*\r\n\r\n" + whole.mid(3976),
         QString(), QString(), Outcome::Completed, whole},
        {"a range of unknown total, cut", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 3976-4999/*\r\n\r\n"
                                              + whole.mid(3976, 524),
         QString(), QString(), Outcome::Dropped, whole.left(4500)},
        {"a range and a length that disagree", "HTTP/1.1 206 Partial\r\nContent-Range: bytes 3976-4999/*\r\nContent-Length: 24\r\n\r\n"
                                                   + whole.mid(3976, 24),
         QString(), QString(), Outcome::BadReply, whole.left(4000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peers::writeFile(target(), whole.left(4000)));
        peers::ScriptedServer server([&](const QByteArray&) { return c.reply; });
        HttpDownload d;
        HttpDownload::Job job{server.url("/a.zip"), target(), true, 3976};
        job.ifRange = c.tag;
        job.modified = c.date;
        const Result r = runDownload(d, job);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()), c.file);
    }
}

// A whole file in answer to a resume: under the kept version it is a server that does not
// resume; under another version, or none named, the file may have changed. Nothing is
// written either way.
TEST_F(HttpEngine, AWholeFileAnsweringAResumeSaysWhetherTheVersionIsTheOneBegun)
{
    const QByteArray whole = peers::patternBytes(5000, 23);
    const QByteArray length = "Content-Length: 5000\r\n\r\n" + whole;
    const QString v1 = QStringLiteral("\"v1\"");
    const QString monday = QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT");
    const QString weakV1 = QStringLiteral("W/\"v1\"");
    const struct {
        const char* name;
        QByteArray fields;
        QString kept;
        Outcome outcome;
        QString weakTag{};
    } cases[] = {
        {"the kept ETag", "ETag: \"v1\"\r\n", v1, Outcome::ResumeRefused},
        {"the kept weak tag", "ETag: W/\"v1\"\r\n", QString(), Outcome::ResumeRefused, weakV1},
        {"another weak tag than the one kept", "ETag: W/\"v2\"\r\n", QString(), Outcome::Changed, weakV1},
        {"the kept date, in another form", "Last-Modified: Mon Dec 14 20:27:04 2026\r\n", monday, Outcome::ResumeRefused},
        {"another ETag", "ETag: \"v2\"\r\n", v1, Outcome::Changed},
        {"the kept tag, weakly", "ETag: W/\"v1\"\r\n", v1, Outcome::Changed},
        {"no version named", "", v1, Outcome::Changed},
        {"nothing kept", "ETag: \"v1\"\r\n", QString(), Outcome::ResumeRefused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peers::writeFile(target(), whole.left(4000)));
        peers::ScriptedServer server([&](const QByteArray&) { return "HTTP/1.1 200 OK\r\n" + c.fields + length; });
        HttpDownload d;
        HttpDownload::Job job{server.url("/a.zip"), target(), true, 3976};
        job.ifRange = c.kept;
        job.expectedTotal = 5000;
        job.weakTag = c.weakTag;
        const Result r = runDownload(d, job);
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()), whole.left(4000));
    }
}

TEST_F(HttpEngine, APartNamingTheKeptValidatorAndLengthResumes)
{
    const QByteArray whole = peers::patternBytes(5000);
    const QByteArray part = "Content-Range: bytes 3976-4999/5000\r\nContent-Length: 1024\r\n\r\n" + whole.mid(3976);
    const struct {
        const char* name;
        QByteArray fields;
        QString kept;
        QString weakTag{};
    } cases[] = {
        {"the same ETag", "ETag: \"v1\"\r\nLast-Modified: Tue, 15 Dec 2026 09:30:00 GMT\r\n", QStringLiteral("\"v1\"")},
        // A weak tag is compared weakly: the same opaque text, marked weak or not.
        {"the same weak tag", "ETag: W/\"v1\"\r\n", QString(), QStringLiteral("W/\"v1\"")},
        {"the kept weak tag named strongly, the same date", "ETag: \"v1\"\r\nLast-Modified: Mon, 14 Dec 2026 20:27:04 GMT\r\n",
         QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT"), QStringLiteral("W/\"v1\"")},
        {"the same weak tag and date", "ETag: W/\"v1\"\r\nLast-Modified: Mon, 14 Dec 2026 20:27:04 GMT\r\n",
         QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT"), QStringLiteral("W/\"v1\"")},
        {"the same date", "Last-Modified: Mon, 14 Dec 2026 20:27:04 GMT\r\n", QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT")},
        {"a date kept, an ETag named besides", "ETag: \"new\"\r\nLast-Modified: Mon, 14 Dec 2026 20:27:04 GMT\r\n",
         QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT")},
        {"nothing named, the same length", "", QString()},
        // The same time in the two older forms a server may still send.
        {"the same date, written as RFC 850", "Last-Modified: Monday, 14-Dec-26 20:27:04 GMT\r\n",
         QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT")},
        {"the same date, written as asctime", "Last-Modified: Mon Dec 14 20:27:04 2026\r\n",
         QStringLiteral("Mon, 14 Dec 2026 20:27:04 GMT")},
        {"the same day of one digit, written as asctime", "Last-Modified: Fri Jan  1 08:00:00 2027\r\n",
         QStringLiteral("Fri, 01 Jan 2027 08:00:00 GMT")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peers::writeFile(target(), whole.left(4000)));
        peers::ScriptedServer server([&](const QByteArray&) { return "HTTP/1.1 206 Partial Content\r\n" + c.fields + part; });
        HttpDownload d;
        HttpDownload::Job job{server.url("/a.zip"), target(), true, 3976};
        job.ifRange = c.kept;
        job.expectedTotal = 5000;
        job.weakTag = c.weakTag;
        const Result r = runDownload(d, job);
        EXPECT_EQ(r.outcome, Outcome::Completed) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()), whole);
        EXPECT_EQ(d.validator(), c.kept);
    }
}

TEST_F(HttpEngine, TheFirstReplysValidatorIsKeptForTheResume)
{
    const struct {
        const char* name;
        QByteArray fields;
        QString validator;
        QString weakTag{};
    } cases[] = {
        {"strong ETag wins", "ETag: \"abc\"\r\nLast-Modified: Tue, 01 Dec 2026 10:00:00 GMT\r\n", QStringLiteral("\"abc\"")},
        {"weak ETag: the date, and the tag kept beside it", "ETag: W/\"abc\"\r\nLast-Modified: Tue, 01 Dec 2026 10:00:00 GMT\r\n",
         QStringLiteral("Tue, 01 Dec 2026 10:00:00 GMT"), QStringLiteral("W/\"abc\"")},
        {"a weak ETag alone: the tag kept", "ETag: W/\"abc\"\r\n", QString(), QStringLiteral("W/\"abc\"")},
        {"neither", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers::ScriptedServer server([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\n" + c.fields + "Content-Length: 3\r\n\r\nabc";
        });
        HttpDownload d;
        const Result r = runDownload(d, {server.url("/x"), target()});
        EXPECT_EQ(r.outcome, Outcome::Completed);
        EXPECT_EQ(d.validator(), c.validator);
        EXPECT_EQ(d.weakTag(), c.weakTag);
    }
}

// A tag the first reply names, however oddly spelled (the weak mark in lower case, no
// quotes at all), is kept as what it is: never sent in If-Range unless it is a proper
// strong tag, and another tag in the resumed part is another version, though the length
// and the bytes fetched again are alike.
TEST_F(HttpEngine, AnOddlySpelledTagStillTellsAnotherVersion)
{
    const QByteArray whole = peers::patternBytes(5000, 29);
    const QByteArray samePart = "Content-Range: bytes 3976-4999/5000\r\nContent-Length: 1024\r\n\r\n" + whole.mid(3976);
    const struct {
        const char* name;
        QByteArray first;
        QByteArray then;
    } cases[] = {
        {"the weak mark in lower case", "w/\"v1\"", "w/\"v2\""},
        {"the weak mark in lower case, then upper", "w/\"v1\"", "W/\"v2\""},
        {"a tag without quotes", "v1", "v2"},
        {"a weak tag without quotes", "W/v1", "W/v2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers::ScriptedServer first([&](const QByteArray&) {
            return "HTTP/1.1 200 OK\r\nETag: " + c.first + "\r\nContent-Length: 5000\r\n\r\n" + whole;
        });
        HttpDownload begun;
        ASSERT_EQ(runDownload(begun, {first.url("/a.zip"), target()}).outcome, Outcome::Completed);
        ASSERT_TRUE(peers::writeFile(target(), whole.left(4000)));

        peers::ScriptedServer server([&](const QByteArray&) {
            return "HTTP/1.1 206 Partial Content\r\nETag: " + c.then + "\r\n" + samePart;
        });
        HttpDownload d;
        HttpDownload::Job job{server.url("/a.zip"), target(), true, 3976};
        job.ifRange = begun.validator();
        job.expectedTotal = 5000;
        job.weakTag = begun.weakTag();
        const Result r = runDownload(d, job);
        EXPECT_EQ(r.outcome, Outcome::Changed) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()), whole.left(4000));
        ASSERT_EQ(server.requests.size(), 1);
        EXPECT_FALSE(server.requests[0].contains("If-Range")) << server.requests[0].toStdString();
    }
}

// A 416 tells the truth about the server's file only through its total: shorter than the
// part kept, or another length than announced when the file was begun, it changed; as
// long as announced (or longer than the part, nothing announced) the server merely
// refused the range, and the message must not call the file changed.
TEST_F(HttpEngine, ARangeRefusedWith416SaysChangedOnlyWhenTheTotalShowsIt)
{
    const QByteArray kept = peers::patternBytes(5000, 30);
    const struct {
        const char* name;
        QByteArray contentRange;
        qint64 expectedTotal;
        Outcome outcome;
        const char* says;
    } cases[] = {
        {"the same total as announced", "bytes */8000", 8000, Outcome::OtherStatus, "416"},
        {"a longer total, nothing announced", "bytes */8000", -1, Outcome::OtherStatus, "8000 bytes long"},
        {"a total shorter than the part kept", "bytes */4500", -1, Outcome::Changed, "changed"},
        {"another total than announced", "bytes */9000", 8000, Outcome::Changed, "9000 bytes long, it was 8000"},
        {"no total", "", 8000, Outcome::Changed, "changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(peers::writeFile(target(), kept));
        peers::ScriptedServer server([&](const QByteArray&) {
            return "HTTP/1.1 416 Range Not Satisfiable\r\n"
                + (c.contentRange.isEmpty() ? QByteArray() : "Content-Range: " + c.contentRange + "\r\n") + "Content-Length: 0\r\n\r\n";
        });
        HttpDownload d;
        HttpDownload::Job job{server.url("/a.zip"), target(), true, 3976};
        job.expectedTotal = c.expectedTotal;
        const Result r = runDownload(d, job);
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.outcome, c.outcome) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.says))) << r.message.toStdString();
        if (c.outcome != Outcome::Changed)
            EXPECT_FALSE(r.message.contains("changed")) << r.message.toStdString();
        EXPECT_EQ(peers::readFile(target()), kept);
    }
}

// A finished download leaves its file's pages to the system's writeback, as any other
// program's write does. Emptying the new, already empty file when it was opened made the
// file system push every page out when it was closed: on a gigabyte that close took
// about half a second and the CPU of the writeback, more on a busy machine.
TEST_F(HttpEngine, AFinishedDownloadLeavesItsPagesToTheSystemsWriteback)
{
    const QByteArray body = peers::patternBytes(16 * 1024 * 1024, 11);
    peers::ScriptedServer server([&](const QByteArray&) { return okReply(body); });
    HttpDownload d;
    const Result r = runDownload(d, {server.url("/big.bin"), target()});
    ASSERT_TRUE(r.finished) << r.why.toStdString();
    ASSERT_EQ(r.outcome, Outcome::Completed) << r.message.toStdString();
    ASSERT_EQ(peers::readFile(target()), body);
    // The same bytes written plainly beside it show what waiting pages look like here.
    const QString plain = dir.filePath("plain.bin");
    ASSERT_TRUE(peers::writeFile(plain, body));
    const qint64 pages = body.size() / 4096;
    const auto plainWaiting = peers::pagesWaitingForTheDisk(plain);
    if (!plainWaiting || *plainWaiting < pages / 2)
        GTEST_SKIP() << "this system writes files out at once or cannot tell";
    EXPECT_GT(peers::pagesWaitingForTheDisk(target()).value_or(0), pages / 2);
}

// The target removed, or something else put under its name, while the body is written:
// the bytes went into a file no name holds any more, so the download is not complete,
// whether its length was announced or the close ends it. What is under the name now is
// left as it is.
TEST_F(HttpEngine, ATargetRemovedOrSwappedWhileWrittenIsNeverCompleted)
{
    const QByteArray body = peers::patternBytes(100000, 27);
    const QByteArray another = peers::patternBytes(500, 28);
    enum Damage { Removed, Pipe, AnotherFile };
    const struct {
        const char* name;
        Damage damage;
        bool announced;
    } cases[] = {
        {"removed", Removed, true},
        {"swapped for a pipe", Pipe, true},
        {"another file renamed over it", AnotherFile, true},
        {"removed, no length announced", Removed, false},
        {"another file renamed over it, no length announced", AnotherFile, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target());
        peers::ScriptedServer server([&](const QByteArray&) {
            return "HTTP/1.0 200 OK\r\n" + (c.announced ? "Content-Length: 100000\r\n" : QByteArray()) + "\r\n"
                + body.left(40000);
        }, /*keepOpen=*/true);
        HttpDownload d;
        Result r;
        QObject::connect(&d, &HttpDownload::finished, &d, [&r](Outcome o, const QString& m) {
            r.finished = true;
            r.outcome = o;
            r.message = m;
        });
        ASSERT_TRUE(d.start({server.url("/a.zip"), target()}, &r.why)) << r.why.toStdString();
        ASSERT_TRUE(waitFor([&] { return d.position() == 40000 && !server.held.isEmpty(); }));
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
            ASSERT_TRUE(peers::writeFile(target() + ".new", another));
            ASSERT_EQ(::rename(QFile::encodeName(target() + ".new").constData(), QFile::encodeName(target()).constData()), 0);
            break;
        }
        server.held.last()->write(body.mid(40000));
        server.held.last()->disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return r.finished; }));
        EXPECT_EQ(r.outcome, Outcome::Aborted) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(target())) << r.message.toStdString();
        EXPECT_EQ(QFileInfo::exists(target()), c.damage != Removed);
        if (c.damage == AnotherFile) {
            EXPECT_EQ(peers::readFile(target()), another);
        }
        if (c.damage == Pipe) {
            EXPECT_FALSE(QFileInfo(target()).isFile());
            ASSERT_TRUE(QFile::remove(target()));
        }
    }
}

// The temporary a download over an earlier file is written into, removed by another
// program (a cleaner of hidden files, say) while the engine still writes it: the
// download still ends whole under the target's name.
TEST_F(HttpEngine, ADownloadWhoseTemporaryWasRemovedMidwayEndsWhole)
{
    const QByteArray body = peers::patternBytes(100000, 31);
    ASSERT_TRUE(peers::writeFile(target(), "an earlier download"));
    peers::ScriptedServer server([&](const QByteArray&) {
        return "HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n" + body.left(40000);
    }, /*keepOpen=*/true);
    HttpDownload d;
    Result r;
    QObject::connect(&d, &HttpDownload::finished, &d, [&r](Outcome o, const QString& m) {
        r.finished = true;
        r.outcome = o;
        r.message = m;
    });
    ASSERT_TRUE(d.start({server.url("/a.zip"), target()}, &r.why)) << r.why.toStdString();
    ASSERT_TRUE(waitFor([&] { return d.position() == 40000 && !server.held.isEmpty(); }));
    const QStringList temporaries = QDir(dir.path()).entryList(QStringList{".a.zip.*"}, QDir::Files | QDir::Hidden);
    ASSERT_EQ(temporaries.size(), 1) << temporaries.join(u' ').toStdString();
    ASSERT_TRUE(QFile::remove(dir.filePath(temporaries[0])));
    server.held.last()->write(body.mid(40000));
    server.held.last()->disconnectFromHost();
    ASSERT_TRUE(waitFor([&] { return r.finished; }));
    EXPECT_EQ(r.outcome, Outcome::Completed) << r.message.toStdString();
    const QByteArray written = peers::readFile(target());
    EXPECT_EQ(written.size(), body.size());
    EXPECT_TRUE(written == body) << "the target differs from the served file";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"a.zip"});
}

// The new file a download over an earlier file is written into, renamed by another
// program while the engine still writes it (moved aside, or into another folder): the
// download ends whole under the target's name, in a file of its own, not as another
// name of the file that program now holds.
TEST_F(HttpEngine, ADownloadWhoseNewFileWasRenamedMidwayEndsInAFileOfItsOwn)
{
    const QByteArray body = peers::readFile("/usr/share/common-licenses/GPL-3");
    ASSERT_GT(body.size(), 20000);
    const QByteArray head = "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    for (const char* moved : {"kept.part", "Aside/kept.part"}) {
        SCOPED_TRACE(moved);
        QTemporaryDir here;
        ASSERT_TRUE(QDir(here.path()).mkdir("Aside"));
        const QString file = here.filePath("a.zip");
        ASSERT_TRUE(peers::writeFile(file, "an earlier download"));
        peers::ScriptedServer server([&](const QByteArray&) { return head + body.left(20000); }, /*keepOpen=*/true);
        HttpDownload d;
        Result r;
        QObject::connect(&d, &HttpDownload::finished, &d, [&r](Outcome o, const QString& m) {
            r.finished = true;
            r.outcome = o;
            r.message = m;
        });
        ASSERT_TRUE(d.start({server.url("/a.zip"), file}, &r.why)) << r.why.toStdString();
        ASSERT_TRUE(waitFor([&] { return d.position() == 20000 && !server.held.isEmpty(); }));
        const QStringList temporaries = QDir(here.path()).entryList(QStringList{".a.zip.*"}, QDir::Files | QDir::Hidden);
        ASSERT_EQ(temporaries.size(), 1);
        ASSERT_TRUE(QFile::rename(here.filePath(temporaries[0]), here.filePath(moved)));
        server.held.last()->write(body.mid(20000));
        server.held.last()->disconnectFromHost();
        ASSERT_TRUE(waitFor([&] { return r.finished; }));
        EXPECT_EQ(r.outcome, Outcome::Completed) << r.message.toStdString();
        EXPECT_TRUE(peers::readFile(file) == body) << "the target differs from the served file";
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_nlink, 1u) << "the target is another name of the renamed file";
    }
}

TEST_F(HttpEngine, AWriteThatFailsAtTheEndIsNoCompletion)
{
    // The body is small enough to wait in the file's buffer until the end, where it no longer fits.
    const QByteArray body = peers::patternBytes(3000);
    peers::ScriptedServer server([&](const QByteArray&) { return okReply(body); });
    HttpDownload d;
    Result r;
    {
        peers::FileSizeLimit full(1000);
        ASSERT_TRUE(full.active());
        r = runDownload(d, {server.url("/a.zip"), target()});
    }
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.outcome, Outcome::Aborted);
    EXPECT_TRUE(r.message.contains(target())) << r.message.toStdString();
}

TEST_F(HttpEngine, SilenceTimesOut)
{
    peers::ScriptedServer server([](const QByteArray&) { return QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nabc"); },
                                 /*keepOpen=*/true);
    HttpDownload d;
    HttpDownload::Job job{server.url("/x"), target()};
    job.idleSeconds = 1;
    const Result r = runDownload(d, job);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.outcome, Outcome::Dropped);
    EXPECT_EQ(peers::readFile(target()), "abc");
}

TEST_F(HttpEngine, NothingIsSentForBadAddressesOrUnwritableTargets)
{
    peers::ScriptedServer server([](const QByteArray&) { return okReply("x"); });
    HttpDownload d;
    QString why;
    EXPECT_FALSE(d.start({server.url("/a\r\nX-Injected: 1"), target()}, &why));
    EXPECT_TRUE(why.contains("control character"));
    EXPECT_FALSE(d.start({QStringLiteral("http://127.0.0.1:99999/a"), target()}, &why));
    HttpDownload::Job noProxy{server.url("/a"), target()};
    noProxy.useProxy = true; // on, but neither address nor port stored
    EXPECT_FALSE(d.start(noProxy, &why));
    EXPECT_TRUE(why.contains("proxy"));
    ASSERT_TRUE(peers::writeFile(target(), "ro"));
    QFile::setPermissions(target(), QFile::ReadOwner);
    if (!QFileInfo(target()).isWritable()) {
        EXPECT_FALSE(d.start({server.url("/a"), target()}, &why));
        EXPECT_TRUE(why.contains("cannot be written"));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 0);
}

// What is under a name, as the system says it (a link followed): a pipe must stay a
// pipe, a device a device, after a download refused to write there.
static mode_t kindOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

TEST_F(HttpEngine, ATargetThatIsNoRegularFileIsRefusedBeforeAnythingIsSent)
{
    // Written into, a pipe takes the body until it is full and then stops the
    // download for good; a device swallows it; a folder or socket fails late.
    const QByteArray body = peers::patternBytes(200000);
    peers::ScriptedServer server([&](const QByteArray&) { return okReply(body); });
    testenv::UnwrittenPipe pipe(dir.filePath("pipe.zip"));
    ASSERT_TRUE(pipe.made());
    for (const testenv::WriteTarget& t : testenv::notRegularTargets(dir.path(), "a.zip", pipe)) {
        for (const bool resume : {false, true}) {
            SCOPED_TRACE(t.path.toStdString() + (resume ? " resumed" : " fresh"));
            const mode_t before = kindOf(t.path);
            HttpDownload d;
            Result r;
            EXPECT_TRUE(pipe.endsWithoutHelp([&] { r = runDownload(d, {server.url("/a.zip"), t.path, resume, resume ? 10 : 0}); },
                                             std::chrono::seconds(30)));
            EXPECT_FALSE(r.started);
            EXPECT_TRUE(r.why.contains(t.path)) << r.why.toStdString();
            EXPECT_TRUE(r.why.contains(t.reason)) << r.why.toStdString();
            EXPECT_EQ(kindOf(t.path), before);
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(server.connections, 0);

    // A pipe put under the name while the request is under way is refused when the
    // reply comes, and nothing is written into it.
    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "resumed" : "fresh");
        ASSERT_TRUE(peers::writeFile(target(), body.left(100)));
        testenv::UnwrittenPipe spare(dir.filePath("spare.zip"));
        ASSERT_TRUE(spare.made());
        testenv::UnwrittenPipe watch(target()); // the name the pipe will have
        peers::ScriptedServer swapping([&](const QByteArray&) {
            EXPECT_EQ(::rename(QFile::encodeName(spare.path()).constData(), QFile::encodeName(target()).constData()), 0);
            if (!resume)
                return okReply(body);
            return "HTTP/1.1 206 Partial Content\r\ncontent-range: bytes 10-" + QByteArray::number(body.size() - 1) + "/"
                + QByteArray::number(body.size()) + "\r\ncontent-length: " + QByteArray::number(body.size() - 10) + "\r\n\r\n"
                + body.mid(10);
        });
        HttpDownload d;
        Result r;
        EXPECT_TRUE(watch.endsWithoutHelp([&] { r = runDownload(d, {swapping.url("/a.zip"), target(), resume, resume ? 10 : 0}); },
                                          std::chrono::seconds(30)));
        ASSERT_TRUE(r.finished) << r.why.toStdString();
        EXPECT_EQ(r.outcome, Outcome::Refused);
        EXPECT_TRUE(r.message.contains(target())) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains("not a regular file")) << r.message.toStdString();
        EXPECT_EQ(kindOf(target()), S_IFIFO);
        ASSERT_TRUE(QFile::remove(target()));
    }
}

TEST_F(HttpEngine, AFailedConnectGivesTheSocketsText)
{
    const quint16 closed = peers::freePort();
    HttpDownload d;
    const Result r = runDownload(d, {QStringLiteral("http://127.0.0.1:%1/a").arg(closed), target()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.outcome, Outcome::ConnectFailed);
    EXPECT_TRUE(r.message.contains("refused", Qt::CaseInsensitive)) << r.message.toStdString();
}

TEST_F(HttpEngine, ProxyGetsTheWholeAddress)
{
    peers::ScriptedServer proxy([](const QByteArray&) { return okReply("via"); });
    HttpDownload d;
    HttpDownload::Job job{QStringLiteral("http://far.example:81/p/a.zip"), target()};
    job.useProxy = true;
    job.proxyHost = QStringLiteral("127.0.0.1");
    job.proxyPort = QString::number(proxy.port());
    const Result r = runDownload(d, job);
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.outcome, Outcome::Completed);
    ASSERT_EQ(proxy.requests.size(), 1);
    EXPECT_TRUE(proxy.requests[0].startsWith("GET http://far.example:81/p/a.zip HTTP/1.0\r\n"));
    EXPECT_TRUE(proxy.requests[0].contains("\r\nHost: far.example:81\r\n"));
}

// The test's lighttpd is the server answering on its port, or it says it did not start:
// another program's listener on the port it was to take (taken after the port was chosen,
// as on a busy machine) is never taken for it.
TEST_F(HttpEngine, TheLighttpdServerAnswersOnItsPortOrSaysItDidNotStart)
{
    QTemporaryDir www;
    ASSERT_TRUE(peers::writeFile(QDir(www.path()).filePath("a.txt"), "served"));
    {
        peers::Lighttpd probe(www.path());
        if (!probe.running())
            GTEST_SKIP() << "lighttpd is not installed";
    }
    // A listener of another program that says nothing, on the port the server is to take.
    QTcpServer other;
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    peers::Lighttpd server(www.path(), 0, other.serverPort());
    if (server.running()) {
        // What answers there serves the test's folder.
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, server.port());
        ASSERT_TRUE(client.waitForConnected(10000));
        client.write("GET /a.txt HTTP/1.0\r\n\r\n");
        QByteArray reply;
        waitFor([&] {
            client.waitForReadyRead(50);
            reply += client.readAll();
            return reply.endsWith("served");
        }, 20000);
        EXPECT_TRUE(reply.endsWith("served")) << "another program answers on the server's port";
    }
}

TEST_F(HttpEngine, LighttpdTwentyMegabytesThroughPauseResumeAndStop)
{
    QTemporaryDir www;
    const QByteArray data = peers::patternBytes(20 * 1024 * 1024, 3);
    ASSERT_TRUE(peers::writeFile(QDir(www.path()).filePath("big.bin"), data));
    peers::Lighttpd server(www.path());
    if (!server.running())
        GTEST_SKIP() << "lighttpd is not installed";
    const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(server.port());

    // Pause: close once a few megabytes are in, then resume from the file's length.
    HttpDownload d;
    bool paused = false;
    QObject::connect(&d, &HttpDownload::progress, &d, [&](qint64 pos) {
        if (!paused && pos > 3 * 1024 * 1024) {
            paused = true;
            d.close();
        }
    });
    Result none;
    ASSERT_TRUE(d.start({url, target()}));
    ASSERT_TRUE(waitFor([&] { return paused; }, 60000));
    QObject::disconnect(&d, &HttpDownload::progress, nullptr, nullptr);
    const qint64 have = QFileInfo(target()).size();
    EXPECT_GT(have, 0);
    EXPECT_LT(have, data.size());
    const Result r = runDownload(d, {url, target(), true, have});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.outcome, Outcome::Completed);
    EXPECT_EQ(peers::readFile(target()), data);

    // Stop: the partial file stays as written so far.
    HttpDownload s;
    bool stopped = false;
    QObject::connect(&s, &HttpDownload::progress, &s, [&](qint64 pos) {
        if (!stopped && pos > 1024 * 1024) {
            stopped = true;
            s.close();
        }
    });
    ASSERT_TRUE(s.start({url, dir.filePath("stopped.bin")}));
    ASSERT_TRUE(waitFor([&] { return stopped; }, 60000));
    const QByteArray part = peers::readFile(dir.filePath("stopped.bin"));
    EXPECT_EQ(part, data.left(part.size()));
    EXPECT_LT(part.size(), data.size());
}

TEST_F(HttpEngine, HttpsChecksTheCertificateAndStopsWithItsMessage)
{
    const QString openssl = peers::program({"/usr/bin/openssl"});
    if (openssl.isEmpty() || !QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS here";
    const QString key = dir.filePath("key.pem"), cert = dir.filePath("cert.pem");
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days", "1",
                         "-subj", "/CN=127.0.0.1"});
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_EQ(make.exitCode(), 0);
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate::fromPath(cert).value(0));
    QFile keyFile(key);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    config.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
    QSslServer server;
    server.setSslConfiguration(config);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    HttpDownload d;
    const Result r = runDownload(d, {QStringLiteral("https://127.0.0.1:%1/a.zip").arg(server.serverPort()), target()});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.outcome, Outcome::ConnectFailed);
    EXPECT_TRUE(r.message.contains("self signed", Qt::CaseInsensitive) || r.message.contains("self-signed", Qt::CaseInsensitive))
        << r.message.toStdString();
    EXPECT_FALSE(QFile::exists(target()));
}
