#pragma once

#include <QByteArray>
#include <QFile>

namespace testenv {

// Bytes this process has read so far through read() and its kind (files, pipes,
// sockets), or -1 when the system does not say. A reader that says it leaves a file
// alone can be held to it: the count hardly moves.
inline qint64 bytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace testenv
