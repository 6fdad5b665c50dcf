#pragma once

#include <QDir>
#include <QFile>
#include <QHash>
#include <QString>

#include <unistd.h>

namespace testenv {

// The resident memory of this process and every process it started (the
// engine's renderers), in bytes.
inline qint64 familyMemory()
{
    QHash<qint64, qint64> parentOf;
    QHash<qint64, qint64> resident;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile status(QStringLiteral("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("PPid:"))
                parentOf.insert(pid, line.mid(5).trimmed().toLongLong());
            else if (line.startsWith("VmRSS:"))
                resident.insert(pid, line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024);
        }
    }
    const qint64 self = ::getpid();
    qint64 total = 0;
    for (auto it = resident.cbegin(); it != resident.cend(); ++it) {
        for (qint64 pid = it.key(); pid > 1; pid = parentOf.value(pid, 0)) {
            if (pid == self) {
                total += it.value();
                break;
            }
        }
    }
    return total;
}

} // namespace testenv
