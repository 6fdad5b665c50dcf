#pragma once

// Reading what the recordargs stand-in program was started with.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QList>
#include <QStringList>
#include <QThread>

namespace testenv {

// Copies the recording stand-in into `folder` under `name` (e.g. "Downloader").
inline bool installRecorder(const QString& folder, const QString& name)
{
    const QString source = QStringLiteral(VELMORA_TEST_BIN_DIR) + QStringLiteral("/recordargs");
    const QString target = QDir(folder).filePath(name);
    QFile::remove(target);
    return QFile::copy(source, target)
        && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Each start the recorder saw, as its argument list.
inline QList<QStringList> recordedStarts(const QString& recordFile)
{
    QList<QStringList> starts;
    QFile f(recordFile);
    if (!f.open(QIODevice::ReadOnly))
        return starts;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        QList<QByteArray> fields = line.split(' ');
        fields.removeFirst();
        QStringList args;
        for (const QByteArray& field : fields)
            args.append(field == "-" ? QString() : QString::fromUtf8(QByteArray::fromHex(field)));
        starts.append(args);
    }
    return starts;
}

// Waits (at most `ms`) until the recorder has been started `count` times.
inline QList<QStringList> waitForStarts(const QString& recordFile, int count, int ms = 60000)
{
    QDeadlineTimer deadline(ms);
    QList<QStringList> starts = recordedStarts(recordFile);
    while (starts.size() < count && !deadline.hasExpired()) {
        QThread::msleep(20);
        starts = recordedStarts(recordFile);
    }
    return starts;
}

} // namespace testenv
