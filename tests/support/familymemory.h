#pragma once

#include "platform/core/textfile.h"

#include <QDir>
#include <QHash>
#include <QString>
#include <QTimer>

#include <algorithm>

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
        // Read as the suite reads every file, opened once without waiting.
        QByteArray status;
        if (!platform::TextFile::readBytes(QStringLiteral("/proc/%1/status").arg(pid), status))
            continue;
        for (const QByteArray& line : status.split('\n')) {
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

// The most familyMemory() was while this lived: looked at every 100 ms while
// the event loop runs (a test waiting on a signal or a condition), and when
// asked.
class FamilyMemoryPeak {
public:
    FamilyMemoryPeak() : peak_(familyMemory())
    {
        timer_.setInterval(100);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }
    qint64 peak()
    {
        look();
        return peak_;
    }

private:
    void look() { peak_ = std::max(peak_, familyMemory()); }

    QTimer timer_;
    qint64 peak_;
};

} // namespace testenv
