#include "downloader/targetlock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

TargetLock::TargetLock() = default;

TargetLock::~TargetLock()
{
    release();
}

bool TargetLock::acquire(const QString& target)
{
    const QString path = QFileInfo(target).absoluteFilePath();
    if (lock_ && path == target_)
        return true;
    release();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    folder += QStringLiteral("/quarn-download-targets");
    // Without a folder for the locks a download is not refused: it runs as it always did.
    if (!QDir().mkpath(folder))
        return true;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString name = QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1).toHex());
    auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // A download runs for hours: a lock is never old by its age. One left by a run that
    // ended without releasing it is taken over all the same (its process is gone).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return lock->error() != QLockFile::LockFailedError;
    lock_ = std::move(lock);
    target_ = path;
    return true;
}

void TargetLock::release()
{
    if (lock_)
        lock_->unlock();
    lock_.reset();
    target_.clear();
}
