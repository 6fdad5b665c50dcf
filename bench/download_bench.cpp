// The downloader's engine against curl: one large file from a loopback lighttpd
// (HTTP) and from pyftpdlib (FTP), five runs each from the same server process; the
// median and the worst run are reported, since a single slow run is what a user
// notices. The two clients take turns going first, so neither always follows the
// other's writes; every run counts. Beside the times: the CPU each client and the server
// used per run (a slow run with little CPU waited; one with much CPU on a loaded machine
// queued for it), how long the engine waited for a processor, the whole machine's stalls
// during each run and the load average. Outputs are compared by hash.
// Usage: download_bench [megabytes, default 1024] [runs, default 5]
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

#include <sys/resource.h>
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

// CPU seconds (user and system) of this process (RUSAGE_SELF) or of its waited-for
// children (RUSAGE_CHILDREN).
double cpuSeconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds a server process has used so far.
double processCpu(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = f.readAll();
    // Fields after the command name (which may hold spaces): utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

QByteArray loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

// Seconds of "some task stalled" from one of the kernel's pressure files (cpu, io, memory).
double pressure(const char* what)
{
    QFile f(QStringLiteral("/proc/pressure/%1").arg(QLatin1String(what)));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray first = f.readLine();
    const qsizetype at = first.indexOf("total=");
    return at < 0 ? 0 : first.mid(at + 6).trimmed().toDouble() / 1e6;
}

qint64 vmstat(const char* name)
{
    QFile f(QStringLiteral("/proc/vmstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(name) + ' ';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).toLongLong();
    return 0;
}

// Seconds the calling thread ran and waited for a processor.
std::pair<double, double> threadSched()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return {0, 0};
    const QList<QByteArray> v = f.readAll().trimmed().split(' ');
    return v.size() < 2 ? std::pair<double, double>{0, 0} : std::pair<double, double>{v[0].toDouble() / 1e9, v[1].toDouble() / 1e9};
}

// What the rest of the machine did during a run: its stalls and the dirty pages waiting for
// the disk at the start. A slow run with stalls beside it was held up by others.
struct SystemState {
    double cpuStall = pressure("cpu"), ioStall = pressure("io"), memoryStall = pressure("memory");
    qint64 dirtyPages = vmstat("nr_dirty") + vmstat("nr_writeback");
};

// The last run's details, printed beside its time.
QByteArray runDetail;

void describe(const SystemState& before, double cpu, double firstByte, std::pair<double, double> sched)
{
    const SystemState after;
    QString own = QStringLiteral("CPU %1 s").arg(cpu, 0, 'f', 2);
    if (firstByte >= 0)
        own += QStringLiteral(", first byte after %1 s, waited for a processor %2 s").arg(firstByte, 0, 'f', 3).arg(sched.second, 0, 'f', 2);
    runDetail = QStringLiteral("%1; machine stalls: processor %2 s, disk %3 s, memory %4 s; %5 MB dirty at the start")
                    .arg(own)
                    .arg(after.cpuStall - before.cpuStall, 0, 'f', 2)
                    .arg(after.ioStall - before.ioStall, 0, 'f', 2)
                    .arg(after.memoryStall - before.memoryStall, 0, 'f', 2)
                    .arg(before.dirtyPages * sysconf(_SC_PAGESIZE) / 1048576)
                    .toLatin1();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Every timed run, of either client, starts from the same state: both clients' earlier
// outputs deleted and nothing of theirs waiting for the disk. Otherwise a run pays for its
// predecessor's writeback (the kernel throttles a writer once too many pages are dirty)
// or finds less free memory than the run before it, and a single slow run says nothing of
// its program. Done before the clock starts.
void settle(const QStringList& outputs)
{
    for (const QString& out : outputs)
        QFile::remove(out);
    ::sync();
}

// CPU seconds the last run's client used.
double clientCpu = 0;

double runCurl(const QString& url, const QString& out)
{
    const double cpu = cpuSeconds(RUSAGE_CHILDREN);
    const SystemState state;
    QElapsedTimer clock;
    clock.start();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-o"), out, url});
    curl.waitForFinished(-1);
    const double seconds = clock.elapsed() / 1000.0;
    clientCpu = cpuSeconds(RUSAGE_CHILDREN) - cpu;
    describe(state, clientCpu, -1, {0, 0});
    return seconds;
}

// The longest pause between two pieces written in the last engine run: a run that is slow
// with one long pause stalled somewhere, one without is slow throughout.
double longestPause = 0;

double runHttp(const QString& url, const QString& out, bool* ok)
{
    HttpDownload d;
    QEventLoop loop;
    QElapsedTimer sincePiece;
    sincePiece.start();
    longestPause = 0;
    double firstByte = -1;
    QElapsedTimer clock;
    QObject::connect(&d, &HttpDownload::progress, &loop, [&](qint64) {
        if (firstByte < 0)
            firstByte = clock.nsecsElapsed() / 1e9;
        longestPause = std::max(longestPause, sincePiece.nsecsElapsed() / 1e9);
        sincePiece.start();
    });
    HttpDownload::Outcome outcome = HttpDownload::Outcome::Refused;
    QObject::connect(&d, &HttpDownload::finished, &loop, [&](HttpDownload::Outcome o, const QString&) {
        outcome = o;
        loop.quit();
    });
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const SystemState state;
    const auto sched = threadSched();
    clock.start();
    HttpDownload::Job job;
    job.url = url;
    job.targetFile = out;
    if (!d.start(job))
        return -1;
    loop.exec();
    const double seconds = clock.elapsed() / 1000.0;
    clientCpu = cpuSeconds(RUSAGE_SELF) - cpu;
    const auto schedAfter = threadSched();
    describe(state, clientCpu, firstByte, {schedAfter.first - sched.first, schedAfter.second - sched.second});
    *ok = outcome == HttpDownload::Outcome::Completed;
    return seconds;
}

double runFtp(const QString& url, const QString& out, bool* ok)
{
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
    double firstByte = -1;
    QElapsedTimer clock;
    std::pair<double, double> schedStart, schedEnd;
    QObject::connect(&job, &QThread::started, &job, [&] { schedStart = threadSched(); }, Qt::DirectConnection);
    QObject::connect(&job, &QThread::finished, &job, [&] { schedEnd = threadSched(); }, Qt::DirectConnection);
    QObject::connect(&job, &FtpDownloadJob::downloadProgress, &loop, [&](qint64) {
        if (firstByte < 0)
            firstByte = clock.nsecsElapsed() / 1e9;
        longestPause = std::max(longestPause, sincePiece.nsecsElapsed() / 1e9);
        sincePiece.start();
    });
    const double cpu = cpuSeconds(RUSAGE_SELF);
    const SystemState state;
    clock.start();
    job.start();
    loop.exec();
    job.wait();
    const double seconds = clock.elapsed() / 1000.0;
    clientCpu = cpuSeconds(RUSAGE_SELF) - cpu;
    describe(state, clientCpu, firstByte, {schedEnd.first - schedStart.first, schedEnd.second - schedStart.second});
    *ok = outcome == FtpDownloadJob::Outcome::Completed;
    return seconds;
}

double worst(const std::vector<double>& v)
{
    return *std::max_element(v.begin(), v.end());
}

struct Runs {
    std::vector<double> seconds, pauses, cpu, serverCpu;
};

void printList(const char* label, const std::vector<double>& v)
{
    std::printf("%s", label);
    for (double t : v)
        std::printf(" %.2f", t);
}

void report(const char* what, qint64 bytes, const Runs& engine, const Runs& curl, bool same)
{
    const double e = median(engine.seconds), c = median(curl.seconds), ew = worst(engine.seconds), cw = worst(curl.seconds);
    const double mb = bytes / 1048576.0;
    std::printf("%s runs (s): engine", what);
    printList("", engine.seconds);
    printList(" (longest pauses", engine.pauses);
    printList(") | curl", curl.seconds);
    std::printf("\n%s CPU per run (s): engine", what);
    printList("", engine.cpu);
    printList(" | curl", curl.cpu);
    printList(" | server during the engine's runs", engine.serverCpu);
    printList(", during curl's", curl.serverCpu);
    std::printf("\n%s: median engine %.2f s (%.0f MB/s), curl %.2f s (%.0f MB/s), speed ratio %.2f; "
                "worst engine %.2f s, curl %.2f s, worst-to-worst ratio %.2f, engine worst to curl median %.2f; outputs %s\n",
                what, e, mb / e, c, mb / c, c / e, ew, cw, cw / ew, c / ew, same ? "identical" : "DIFFER");
}

// Runs both clients against one server, taking turns at going first. Every run counts,
// the first of each client too: curl starts a fresh process for every run, and the
// engine's first download in a process was measured to be no slower than its later ones
// (Qt's first use of the network costs a few milliseconds before the first byte).
template <typename Engine>
void compare(const char* what, qint64 bytes, int runs, qint64 serverPid, const QByteArray& want, const QString& url,
             const QString& engineOut, const QString& curlOut, Engine engineRun)
{
    Runs engine, curl;
    bool same = true;
    auto one = [&](bool byEngine) {
        settle({engineOut, curlOut});
        const double server = processCpu(serverPid);
        if (byEngine) {
            bool ok = false;
            engine.seconds.push_back(engineRun(url, engineOut, &ok));
            std::printf("  %s engine %.2f s: %s\n", what, engine.seconds.back(), runDetail.constData());
            engine.pauses.push_back(longestPause);
            engine.cpu.push_back(clientCpu);
            engine.serverCpu.push_back(processCpu(serverPid) - server);
            same = same && ok && hashOf(engineOut) == want;
        } else {
            curl.seconds.push_back(runCurl(url, curlOut));
            std::printf("  %s curl   %.2f s: %s\n", what, curl.seconds.back(), runDetail.constData());
            curl.cpu.push_back(clientCpu);
            curl.serverCpu.push_back(processCpu(serverPid) - server);
            same = same && hashOf(curlOut) == want;
        }
    };
    for (int i = 0; i < runs; ++i) {
        one(i % 2 == 0);
        one(i % 2 != 0);
    }
    report(what, bytes, engine, curl, same);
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
    std::printf("file: %lld MB; load average %s\n", static_cast<long long>(megabytes), loadAverage().constData());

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
        compare("HTTP", bytes, runs, lighttpd.processId(), want, QStringLiteral("http://127.0.0.1:%1/big.bin").arg(httpPort),
                output("http-engine.bin"), output("http-curl.bin"), runHttp);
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
        compare("FTP", bytes, runs, ftpd.processId(), want, QStringLiteral("ftp://u:p@127.0.0.1:%1/big.bin").arg(ftpPort),
                output("ftp-engine.bin"), output("ftp-curl.bin"), runFtp);
    } else {
        std::printf("FTP: pyftpdlib not available\n");
    }
    ftpd.terminate();
    ftpd.waitForFinished(5000);
    std::printf("load average at the end %s\n", loadAverage().constData());
    return 0;
}
