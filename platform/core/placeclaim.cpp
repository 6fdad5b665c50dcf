/*
 * Spreads windows over the screen by trying one lock file per program and position. The first lock
 * obtained moves into the object and holds the spot until it is released, replaced by a new claim
 * or destroyed with the object.
 */
#include "platform/core/placeclaim.h"
#include "platform/core/filewriter.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace platform {

PlaceClaim::PlaceClaim(QString folder) : folder_(std::move(folder))
{
    if (folder_.isEmpty()) {
        QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (runtime.isEmpty() || !QDir(runtime).exists())
            runtime = QDir::tempPath();
        folder_ = runtime + QStringLiteral("/velmora-places");
    }
}

PlaceClaim::~PlaceClaim() = default;

QPoint PlaceClaim::claim(const QString& program, QPoint start, QPoint step, int tries)
{
    // Freed before the search, so this object's own earlier lock cannot block the same spot.
    release();
    if (!QDir().mkpath(folder_))
        return start;
    QString name = program;
    // A slash would otherwise add a folder level to the lock's path.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    for (int i = 0; i < std::max(1, tries); ++i) {
        const QPoint at = start + step * i;
        auto lock = std::make_unique<platform::FileWriter::Lock>(
            platform::FileWriter::OwnName(QStringLiteral("%1/%2 %3 %4.lock").arg(folder_, name).arg(at.x()).arg(at.y())));
        // A claim of a process that has ended is taken over.
        lock->setStaleLockTime(0);
        // Zero means no waiting: a held spot sends the loop on to the next.
        if (lock->tryLock(0)) {
            lock_ = std::move(lock);
            return at;
        }
    }
    // No lock is held here, so several windows may share this position.
    return start;
}

void PlaceClaim::release()
{
    lock_.reset();
}

} // namespace platform
