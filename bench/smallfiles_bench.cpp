// Many small files: 1,000 files of 1-40 KB from a loopback pyftpdlib (FTP) and lighttpd
// (HTTP), fetched one process per file, as a user's script or a browser handing over one
// address at a time does: the downloader's engine (this program started again with
// --fetch, which is what one download in the Downloader costs outside its window)
// against wget and curl, each file compared with its source. Beside the totals: the
// same engine in one process (no process start), the bare start of this program's
// child (QCoreApplication and exit), the client's CPU per file, and, with --trace, the
// steps of one FTP download with the time each took.
// Usage: smallfiles_bench [files, default 1000] [--trace]
#include "downloader/downloadtext.h"
#include "downloader/ftpdownload.h"
#include "downloader/httpdownload.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>

#include <sys/resource.h>

namespace {

// Listening on port 0 lets the system choose an unused port. The probe closes when it goes out of
// scope, which frees the number for the server started next.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Tries a fresh connection, up to 200 ms each with 100 ms between, until one succeeds or 15
// seconds have passed. A started process may not be listening yet, so the callers need this
// besides waitForStarted.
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

// User plus system time, in seconds, of child processes that have ended and been waited for. A
// server still running is therefore not in the figure, and the difference between two calls is the
// cost of the clients that finished in between.
double childCpu()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The same sum for this process, all its threads included, for downloads made without a child.
double ownCpu()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Depends on the index alone, so timeAll can make the expected bytes again instead of reading the
// sources. Index 0 gives 1024 bytes, index 1 gives 8943, and index 6 wraps round: 47514 % 39937 =
// 7577, so 8601. The largest possible size is 40960.
QByteArray contentOf(int index)
{
    // 1 KB to 40 KB, spread evenly, each file's bytes its own.
    const qsizetype size = 1024 + (static_cast<qsizetype>(index) * 7919) % (39 * 1024 + 1);
    QByteArray b(size, Qt::Uninitialized);
    // A xorshift generator: a state of zero would stay zero, so it starts from a large number.
    // Adding the index gives each file its own sequence.
    quint32 x = 2463534242u + static_cast<quint32>(index);
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b[i] = static_cast<char>(x);
    }
    return b;
}

// Pads to four digits: 7 gives f0007.bin, while 12345 keeps all five. Source, address and target
// all take their name from here, so they must change together.
QString fileName(int index)
{
    return QStringLiteral("f%1.bin").arg(index, 4, 10, QLatin1Char('0'));
}

// A file that can't be opened reads as empty. Since every source has at least 1024 bytes, a
// missing target always counts as different.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One download by the engine in this process; the FTP job's log lines go to `trace`.
bool fetch(const QString& url, const QString& target, const std::function<void(const QString&)>& trace = {})
{
    if (url.startsWith(QLatin1String("ftp://"))) {
        FtpDownloadJob::Setup s;
        s.address = *DownloadAddress::splitFtp(url, QStringLiteral("bench@example.invalid"));
        s.targetFile = target;
        s.timeoutSeconds = 30;
        s.passive = true;
        FtpDownloadJob job(s);
        QEventLoop loop;
        FtpDownloadJob::Outcome outcome = FtpDownloadJob::Outcome::GaveUp;
        // With the loop as context, a signal from another thread is queued to this one, so the
        // outcome is written here and the quit is not lost if the job ends before exec() begins.
        QObject::connect(&job, &FtpDownloadJob::finishedWith, &loop, [&](FtpDownloadJob::Outcome o, const QString&) {
            outcome = o;
            loop.quit();
        });
        // Nobody is there to answer, so every prompt is declined at once.
        QObject::connect(&job, &FtpDownloadJob::promptRequested, &job, [&job](auto, const QString&) { job.answerPrompt(false); });
        // The direct connection runs the trace at the moment of the signal, in the thread that
        // sends it, so its clock shows the step itself and not the event loop's delay.
        if (trace)
            QObject::connect(&job, &FtpDownloadJob::replyMessage, &job, trace, Qt::DirectConnection);
        job.start();
        loop.exec();
        // The job lives on this stack frame, so its work must be over before the return destroys
        // it.
        job.wait();
        return outcome == FtpDownloadJob::Outcome::Completed;
    }
    HttpDownload d;
    QEventLoop loop;
    HttpDownload::Outcome outcome = HttpDownload::Outcome::Refused;
    QObject::connect(&d, &HttpDownload::finished, &loop, [&](HttpDownload::Outcome o, const QString&) {
        outcome = o;
        loop.quit();
    });
    HttpDownload::Job job;
    job.url = url;
    job.targetFile = target;
    // A refused start returns here without entering the loop.
    if (!d.start(job))
        return false;
    loop.exec();
    return outcome == HttpDownload::Outcome::Completed;
}

// One client's figures for a whole run. The count of wrong files is zero only if each run reported
// success and each target matched its source.
struct Result {
    double seconds = 0;
    double cpuPerFile = 0; // ms
    int wrong = 0;
};

// Every file fetched by `run(url, target)`, the targets then compared with the sources.
Result timeAll(int files, const QString& base, const QString& outDir, const std::function<bool(const QString&, const QString&)>& run,
               bool ownProcess)
{
    // Emptied first, so files left by the previous client can't pass the comparison for this one.
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    Result r;
    const double cpu = ownProcess ? ownCpu() : childCpu();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < files; ++i)
        if (!run(base + fileName(i), QDir(outDir).filePath(fileName(i))))
            ++r.wrong;
    // Time and CPU are both taken before the comparison below, which would otherwise be charged to
    // the client. 2.5 CPU seconds over 1000 files come out as 2.5 ms per file.
    r.seconds = clock.nsecsElapsed() / 1e9;
    r.cpuPerFile = ((ownProcess ? ownCpu() : childCpu()) - cpu) * 1000.0 / files;
    for (int i = 0; i < files; ++i)
        if (readAll(QDir(outDir).filePath(fileName(i))) != contentOf(i))
            ++r.wrong;
    return r;
}

// True only for a program that started, ended normally and returned 0. Waiting for the end also
// makes its CPU time visible to childCpu().
bool runProcess(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void print(const char* what, const char* client, int files, const Result& r)
{
    std::printf("%-4s %-34s %7.2f s  %6.2f ms/file  CPU %5.2f ms/file  %s\n", what, client, r.seconds, r.seconds * 1000 / files,
                r.cpuPerFile, r.wrong == 0 ? "all files identical" : qPrintable(QStringLiteral("%1 WRONG").arg(r.wrong)));
    // Shows each line as soon as its client is done, even when the output goes to a pipe.
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // The child: one download, as a process of its own.
    if (argc == 4 && QByteArray(argv[1]) == "--fetch") {
        QCoreApplication app(argc, argv);
        return fetch(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3])) ? 0 : 1;
    }
    // Both child modes are handled before the option loop, which would take their arguments for a
    // file count.
    if (argc == 2 && QByteArray(argv[1]) == "--start") {
        QCoreApplication app(argc, argv);
        return 0;
    }
    QCoreApplication app(argc, argv);
    int files = 1000;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        // Anything but --trace is read as the file count; text that is no number gives 0, which is
        // raised to 1.
        if (QByteArray(argv[i]) == "--trace")
            trace = true;
        else
            files = qMax(1, QByteArray(argv[i]).toInt());
    }
    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("www"));
    QDir().mkpath(root);
    for (int i = 0; i < files; ++i) {
        QFile f(QDir(root).filePath(fileName(i)));
        f.open(QIODevice::WriteOnly);
        f.write(contentOf(i));
    }
    const QString out = dir.filePath(QStringLiteral("out"));
    std::printf("%d files of 1-40 KB, one process per file unless said\n", files);

    {
        QElapsedTimer clock;
        clock.start();
        const double cpu = childCpu();
        for (int i = 0; i < 100; ++i)
            runProcess(self, {QStringLiteral("--start")});
        // Averages over 100 runs: 300,000,000 ns / 1e8 is 3.00 ms each, and 0.25 CPU seconds x 10
        // is 2.50 ms.
        std::printf("start and exit of the engine's process alone: %.2f ms, CPU %.2f ms\n", clock.nsecsElapsed() / 1e8,
                    (childCpu() - cpu) * 10);
    }

    const quint16 ftpPort = freePort();
    QProcess ftpd;
    ftpd.setStandardOutputFile(QProcess::nullDevice());
    ftpd.setStandardErrorFile(QProcess::nullDevice());
    // Serves the source directory on loopback only; the login must match the one in the address
    // below.
    ftpd.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"), QStringLiteral("127.0.0.1"),
                QStringLiteral("-p"), QString::number(ftpPort), QStringLiteral("-u"), QStringLiteral("u"), QStringLiteral("-P"),
                QStringLiteral("p"), QStringLiteral("-d"), root});
    if (ftpd.waitForStarted(5000) && waitForPort(ftpPort)) {
        const QString base = QStringLiteral("ftp://u:p@127.0.0.1:%1/").arg(ftpPort);
        if (trace) {
            QElapsedTimer clock;
            clock.start();
            qint64 last = 0;
            // timeAll has not yet made the directory at this point; its first run removes it
            // again, trace file included.
            QDir().mkpath(out);
            fetch(base + fileName(0), QDir(out).filePath(QStringLiteral("trace.bin")), [&](const QString& line) {
                // Whole microseconds, printed as milliseconds: 1234 shows as 1.234. The figure in
                // brackets is the time since the previous line.
                const qint64 now = clock.nsecsElapsed() / 1000;
                std::printf("  %7.3f ms (+%6.3f) %s\n", now / 1000.0, (now - last) / 1000.0, qPrintable(line.trimmed()));
                last = now;
            });
        }
        print("FTP", "engine, one process per file", files,
              timeAll(files, base, out, [&](const QString& u, const QString& t) {
                  return runProcess(self, {QStringLiteral("--fetch"), u, t});
              }, false));
        print("FTP", "wget", files, timeAll(files, base, out, [&](const QString& u, const QString& t) {
                  return runProcess(QStringLiteral("wget"), {QStringLiteral("-q"), QStringLiteral("-O"), t, u});
              }, false));
        print("FTP", "curl", files, timeAll(files, base, out, [&](const QString& u, const QString& t) {
                  return runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), t, u});
              }, false));
        // The fetch runs in this process, hence true: the CPU comes from ownCpu(), as no child is
        // involved.
        print("FTP", "engine, all in one process", files,
              timeAll(files, base, out, [&](const QString& u, const QString& t) { return fetch(u, t); }, true));
    } else {
        std::printf("FTP: pyftpdlib not available\n");
    }
    // Waiting here adds the server's own CPU to the children's total now, before the HTTP runs
    // take their starting value.
    ftpd.terminate();
    ftpd.waitForFinished(5000);

    const quint16 httpPort = freePort();
    const QString conf = dir.filePath(QStringLiteral("lighttpd.conf"));
    {
        // The inner block closes the file, so the whole configuration is on disk before lighttpd
        // reads it.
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
    // -D keeps lighttpd in the foreground, so it stays the process that terminate() reaches at the
    // end.
    lighttpd.start(QStringLiteral("/usr/sbin/lighttpd"), {QStringLiteral("-D"), QStringLiteral("-f"), conf});
    if (lighttpd.waitForStarted(5000) && waitForPort(httpPort)) {
        const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(httpPort);
        print("HTTP", "engine, one process per file", files,
              timeAll(files, base, out, [&](const QString& u, const QString& t) {
                  return runProcess(self, {QStringLiteral("--fetch"), u, t});
              }, false));
        print("HTTP", "curl", files, timeAll(files, base, out, [&](const QString& u, const QString& t) {
                  return runProcess(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), t, u});
              }, false));
        print("HTTP", "wget", files, timeAll(files, base, out, [&](const QString& u, const QString& t) {
                  return runProcess(QStringLiteral("wget"), {QStringLiteral("-q"), QStringLiteral("-O"), t, u});
              }, false));
        print("HTTP", "engine, all in one process", files,
              timeAll(files, base, out, [&](const QString& u, const QString& t) { return fetch(u, t); }, true));
    } else {
        std::printf("HTTP: lighttpd not available\n");
    }
    lighttpd.terminate();
    lighttpd.waitForFinished(5000);
    return 0;
}
