// The downloader's engine against curl: one large file from a loopback lighttpd
// (HTTP) and from pyftpdlib (FTP), five runs each; the median and the worst run
// are reported, since a single slow run is what a user notices. Outputs are
// compared by hash. Usage: download_bench [megabytes, default 1024] [runs, default 5]
// [folder for the downloaded files, default a temporary folder beside the source]
#include "downloader/downloadtext.h"
#include "downloader/ftpdownload.h"
#include "downloader/httpdownload.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>
#include <cstdio>
#include <vector>

#include <unistd.h>

namespace {

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitForPort(quint16 port)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 15000) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, port);
        if (s.waitForConnected(200))
            return true;
        QThread::msleep(100); // a benchmark helper, not a test: waiting for a server to bind
    }
    return false;
}

QByteArray hashOf(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return h.result().toHex();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every run starts with no dirty pages of earlier runs waiting for the disk: otherwise the
// run after a large write pays for its predecessor's writeback (the kernel throttles a
// writer once too many pages are dirty), and a single slow run says nothing of its program.
void settle(const QString& out)
{
    QFile::remove(out);
    ::sync();
}

double runCurl(const QString& url, const QString& out)
{
    settle(out);
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), out, url});
    curl.waitForFinished(-1);
    return clock.elapsed() / 1000.0;
}

// The longest pause between two pieces written in the last engine run: a run that is slow
// with one long pause stalled somewhere, one without is slow throughout.
double longestPause = 0;

double runHttp(const QString& url, const QString& out, bool* ok)
{
    settle(out);
    HttpDownload d;
    QEventLoop loop;
    QElapsedTimer sincePiece;
    sincePiece.start();
    longestPause = 0;
    QObject::connect(&d, &HttpDownload::progress, &loop, [&](qint64) {
        longestPause = std::max(longestPause, sincePiece.nsecsElapsed() / 1e9);
        sincePiece.start();
    });
    HttpDownload::Outcome outcome = HttpDownload::Outcome::Refused;
    QObject::connect(&d, &HttpDownload::finished, &loop, [&](HttpDownload::Outcome o, const QString&) {
        outcome = o;
        loop.quit();
    });
    QElapsedTimer clock;
    clock.start();
    HttpDownload::Job job;
    job.url = url;
    job.targetFile = out;
    if (!d.start(job))
        return -1;
    loop.exec();
    *ok = outcome == HttpDownload::Outcome::Completed;
    return clock.elapsed() / 1000.0;
}

double runFtp(const QString& url, const QString& out, bool* ok)
{
    settle(out);
    FtpDownloadJob::Setup s;
    s.address = *DownloadAddress::splitFtp(url, QStringLiteral("bench@example.invalid"));
    s.targetFile = out;
    s.timeoutSeconds = 30;
    s.passive = true;
    FtpDownloadJob job(s);
    QEventLoop loop;
    FtpDownloadJob::Outcome outcome = FtpDownloadJob::Outcome::GaveUp;
    QObject::connect(&job, &FtpDownloadJob::finishedWith, &loop, [&](FtpDownloadJob::Outcome o, const QString&) {
        outcome = o;
        loop.quit();
    });
    QObject::connect(&job, &FtpDownloadJob::promptRequested, &job, [&job](auto, const QString&) { job.answerPrompt(false); });
    QElapsedTimer sincePiece;
    sincePiece.start();
    longestPause = 0;
    QObject::connect(&job, &FtpDownloadJob::downloadProgress, &loop, [&](qint64) {
        longestPause = std::max(longestPause, sincePiece.nsecsElapsed() / 1e9);
        sincePiece.start();
    });
    QElapsedTimer clock;
    clock.start();
    job.start();
    loop.exec();
    job.wait();
    *ok = outcome == FtpDownloadJob::Outcome::Completed;
    return clock.elapsed() / 1000.0;
}

double worst(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

void report(const char* what, qint64 bytes, const std::vector<double>& engine, const std::vector<double>& pauses,
            const std::vector<double>& curl, bool same)
{
    const double e = median(engine), c = median(curl), ew = worst(engine), cw = worst(curl);
    const double mb = bytes / 1048576.0;
    std::printf("%s runs (s): engine", what);
    for (double t : engine)
        std::printf(" %.2f", t);
    std::printf(" (longest pauses");
    for (double t : pauses)
        std::printf(" %.2f", t);
    std::printf(") | curl");
    for (double t : curl)
        std::printf(" %.2f", t);
    std::printf("\n%s: median engine %.2f s (%.0f MB/s), curl %.2f s (%.0f MB/s), speed ratio %.2f; "
                "worst engine %.2f s, curl %.2f s, worst-to-worst ratio %.2f, engine worst to curl median %.2f; outputs %s\n",
                what, e, mb / e, c, mb / c, c / e, ew, cw, cw / ew, c / ew, same ? "identical" : "DIFFER");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    const int runs = argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 5;
    QTemporaryDir dir;
    std::unique_ptr<QTemporaryDir> outDir;
    if (argc > 3)
        outDir = std::make_unique<QTemporaryDir>(QDir(QString::fromLocal8Bit(argv[3])).filePath(QStringLiteral("bench-XXXXXX")));
    auto output = [&](const char* name) {
        return outDir ? outDir->filePath(QString::fromLatin1(name)) : dir.filePath(QString::fromLatin1(name));
    };
    const QString root = dir.filePath(QStringLiteral("www"));
    QDir().mkpath(root);
    const QString source = QDir(root).filePath(QStringLiteral("big.bin"));
    {
        QFile f(source);
        f.open(QIODevice::WriteOnly);
        QByteArray block(1 << 20, Qt::Uninitialized);
        quint32 x = 2463534242u;
        for (qint64 m = 0; m < megabytes; ++m) {
            for (qsizetype i = 0; i < block.size(); ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                block[i] = static_cast<char>(x);
            }
            f.write(block);
        }
    }
    const QByteArray want = hashOf(source);
    const qint64 bytes = QFileInfo(source).size();
    std::printf("file: %lld MB\n", static_cast<long long>(megabytes));

    // HTTP from lighttpd.
    const quint16 httpPort = freePort();
    const QString conf = dir.filePath(QStringLiteral("lighttpd.conf"));
    {
        QFile c(conf);
        c.open(QIODevice::WriteOnly);
        c.write(QStringLiteral("server.document-root = \"%1\"\nserver.bind = \"127.0.0.1\"\nserver.port = %2\n")
                    .arg(root)
                    .arg(httpPort)
                    .toUtf8());
    }
    QProcess lighttpd;
    lighttpd.setStandardOutputFile(QProcess::nullDevice());
    lighttpd.setStandardErrorFile(QProcess::nullDevice());
    lighttpd.start(QStringLiteral("/usr/sbin/lighttpd"), {QStringLiteral("-D"), QStringLiteral("-f"), conf});
    if (lighttpd.waitForStarted(5000) && waitForPort(httpPort)) {
        const QString url = QStringLiteral("http://127.0.0.1:%1/big.bin").arg(httpPort);
        std::vector<double> engine, pauses, curl;
        bool same = true;
        for (int i = 0; i < runs; ++i) {
            bool ok = false;
            engine.push_back(runHttp(url, output("http-engine.bin"), &ok));
            pauses.push_back(longestPause);
            same = same && ok && hashOf(output("http-engine.bin")) == want;
            curl.push_back(runCurl(url, output("http-curl.bin")));
            same = same && hashOf(output("http-curl.bin")) == want;
        }
        report("HTTP", bytes, engine, pauses, curl, same);
    } else {
        std::printf("HTTP: lighttpd not available\n");
    }
    lighttpd.terminate();
    lighttpd.waitForFinished(5000);

    // FTP from pyftpdlib.
    const quint16 ftpPort = freePort();
    QProcess ftpd;
    ftpd.setStandardOutputFile(QProcess::nullDevice());
    ftpd.setStandardErrorFile(QProcess::nullDevice());
    ftpd.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), QString::number(ftpPort), QStringLiteral("-u"), QStringLiteral("u"), QStringLiteral("-P"),
                QStringLiteral("p"), QStringLiteral("-d"), root});
    if (ftpd.waitForStarted(5000) && waitForPort(ftpPort)) {
        const QString url = QStringLiteral("ftp://u:p@127.0.0.1:%1/big.bin").arg(ftpPort);
        std::vector<double> engine, pauses, curl;
        bool same = true;
        for (int i = 0; i < runs; ++i) {
            bool ok = false;
            engine.push_back(runFtp(url, output("ftp-engine.bin"), &ok));
            pauses.push_back(longestPause);
            same = same && ok && hashOf(output("ftp-engine.bin")) == want;
            curl.push_back(runCurl(url, output("ftp-curl.bin")));
            same = same && hashOf(output("ftp-curl.bin")) == want;
        }
        report("FTP", bytes, engine, pauses, curl, same);
    } else {
        std::printf("FTP: pyftpdlib not available\n");
    }
    ftpd.terminate();
    ftpd.waitForFinished(5000);
    return 0;
}
