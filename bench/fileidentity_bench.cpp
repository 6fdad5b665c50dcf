// What the check before a save costs on the window's thread, for a file at the size up
// to which it is judged by its bytes (4 MiB) and for a larger one, against `cat` and
// `b2sum` reading the same file in the same run: recording the file as read or
// written (FileIdentity::of) and judging it before the next save (changeNow); and what
// a window's whole read of it costs with and without the digest taken as it reads
// (WholeRead), and judging that record. Best of five runs each, the file in the page
// cache as it is right after an open or a save.
#include "platform/core/fileidentity.h"
#include "platform/core/textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

double bestMs(const std::function<void()>& run)
{
    double fastest = std::numeric_limits<double>::max();
    for (int k = 0; k < 5; ++k) {
        QElapsedTimer timer;
        timer.start();
        run();
        fastest = std::min(fastest, double(timer.nsecsElapsed()) / 1e6);
    }
    return fastest;
}

double toolMs(const QString& program, const QString& path)
{
    return bestMs([&] {
        QProcess tool;
        tool.setStandardOutputFile(QProcess::nullDevice());
        tool.start(program, {path});
        tool.waitForFinished(-1);
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    for (const qint64 size : {platform::FileIdentity::kDigestLimit, qint64(50) * 1024 * 1024}) {
        const QString path = dir.filePath(QStringLiteral("file%1.bin").arg(size));
        {
            QFile file(path);
            QByteArray line("2024-01-01 12:00:00 a line of a log that goes on for a while\n");
            QByteArray bytes;
            while (bytes.size() < size)
                bytes += line;
            bytes.truncate(size);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != size) {
                std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
                return 1;
            }
        }
        platform::FileIdentity identity;
        const double record = bestMs([&] { identity = platform::FileIdentity::of(path); });
        platform::FileIdentity::Change change = platform::FileIdentity::Change::Changed;
        const double judge = bestMs([&] { change = identity.changeNow(); });
        QByteArray bytes;
        const double plainRead = bestMs([&] { (void)platform::TextFile::readBytes(path, bytes, nullptr, size); });
        platform::FileIdentity asRead;
        const double digestRead = bestMs([&] {
            const platform::WholeRead reading(path);
            (void)platform::TextFile::readBytes(path, bytes, nullptr, size);
            asRead = reading.identity();
        });
        platform::FileIdentity::Change readChange = platform::FileIdentity::Change::Changed;
        const double judgeRead = bestMs([&] { readChange = asRead.changeNow(); });
        std::printf("%9lld bytes: whole read %7.2f ms, with its digest %7.2f ms; judged by it %7.2f ms (%s)\n",
                    static_cast<long long>(size), plainRead, digestRead, judgeRead,
                    readChange == platform::FileIdentity::Change::None ? "unchanged" : "CHANGED?");
        const double cat = toolMs(QStringLiteral("cat"), path);
        const double b2sum = toolMs(QStringLiteral("b2sum"), path);
        std::printf("%9lld bytes: record %7.2f ms, judge %7.2f ms (%s); cat %7.2f ms, b2sum %7.2f ms\n",
                    static_cast<long long>(size), record, judge,
                    change == platform::FileIdentity::Change::None ? "unchanged" : "CHANGED?", cat, b2sum);
    }
    return 0;
}
