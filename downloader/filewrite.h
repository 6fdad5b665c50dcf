#pragma once

#include <QFileDevice>
#include <QString>

#include <cerrno>
#include <cstring>

namespace DownloadFiles {

// Writes all `size` bytes or says why not. A write that stops part way (a disk that
// fills up) is asked again, so the system's own reason ("No space left on device")
// reaches the user instead of a short count without a reason.
[[nodiscard]] inline QString writeWhole(QFileDevice& file, const char* data, qint64 size)
{
    while (size > 0) {
        errno = 0;
        const qint64 n = file.write(data, size);
        if (n <= 0) {
            QString why = file.errorString();
            if ((why.isEmpty() || why == QLatin1String("Unknown error")) && errno != 0)
                why = QString::fromLocal8Bit(std::strerror(errno));
            return why.isEmpty() ? QStringLiteral("the write failed") : why;
        }
        data += n;
        size -= n;
    }
    return {};
}

} // namespace DownloadFiles
