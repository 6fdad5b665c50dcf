// The downloader's engine against curl: one large file from a loopback lighttpd
// (HTTP) and from pyftpdlib (FTP), median of three runs each, outputs compared
// by hash. Usage: download_bench [megabytes, default 1024]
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
#include <cstdio>
#include <vector>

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

double runCurl(const QString& url, const QString& out)
{
    QFile::remove(out);
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), out, url});
    curl.waitForFinished(-1);
    return clock.elapsed() / 1000.0;
}

double runHttp(const QString& url, const QString& out, bool* ok)
{
    QFile::remove(out);
    HttpDownload d;
    QEventLoop loop;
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
    QFile::remove(out);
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
    QElapsedTimer clock;
    clock.start();
    job.start();
    loop.exec();
    job.wait();
    *ok = outcome == FtpDownloadJob::Outcome::Completed;
    return clock.elapsed() / 1000.0;
}

void report(const char* what, qint64 bytes, const std::vector<double>& engine, const std::vector<double>& curl, bool same)
{
    const double e = median(engine), c = median(curl);
    const double mb = bytes / 1048576.0;
    std::printf("%s: engine %.2f s (%.0f MB/s), curl %.2f s (%.0f MB/s), engine/curl speed %.2f, outputs %s\n", what, e,
                mb / e, c, mb / c, c / e, same ? "identical" : "DIFFER");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 1024;
    QTemporaryDir dir;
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
        std::vector<double> engine, curl;
        bool same = true;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            engine.push_back(runHttp(url, dir.filePath(QStringLiteral("http-engine.bin")), &ok));
            same = same && ok && hashOf(dir.filePath(QStringLiteral("http-engine.bin"))) == want;
            curl.push_back(runCurl(url, dir.filePath(QStringLiteral("http-curl.bin"))));
            same = same && hashOf(dir.filePath(QStringLiteral("http-curl.bin"))) == want;
        }
        report("HTTP", bytes, engine, curl, same);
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
        std::vector<double> engine, curl;
        bool same = true;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            engine.push_back(runFtp(url, dir.filePath(QStringLiteral("ftp-engine.bin")), &ok));
            same = same && ok && hashOf(dir.filePath(QStringLiteral("ftp-engine.bin"))) == want;
            curl.push_back(runCurl(url, dir.filePath(QStringLiteral("ftp-curl.bin"))));
            same = same && hashOf(dir.filePath(QStringLiteral("ftp-curl.bin"))) == want;
        }
        report("FTP", bytes, engine, curl, same);
    } else {
        std::printf("FTP: pyftpdlib not available\n");
    }
    ftpd.terminate();
    ftpd.waitForFinished(5000);
    return 0;
}
