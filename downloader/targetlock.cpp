#include "downloader/targetlock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <sys/stat.h>

TargetLock::TargetLock() = default;

TargetLock::~TargetLock()
{
    release();
}

QString TargetLock::keyOf(const QString& target)
{
    // The last name's links followed, also one to a file not made yet. The folder is
    // left as written: the system resolves its links and ".." as it does when writing.
    QString path = QFileInfo(target).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    const QFileInfo file(path);
    struct stat folder {};
    if (::stat(QFile::encodeName(file.absolutePath()).constData(), &folder) != 0)
        return path;
    return QStringLiteral("%1:%2/").arg(quint64(folder.st_dev)).arg(quint64(folder.st_ino)) + file.fileName();
}

bool TargetLock::acquire(const QString& target)
{
    const QString path = QFileInfo(target).absoluteFilePath();
    const QString key = keyOf(target);
    if (lock_ && key == key_)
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
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    auto lock = std::make_unique<QLockFile>(folder + QLatin1Char('/') + name + QStringLiteral(".lock"));
    // A download runs for hours: a lock is never old by its age. One left by a run that
    // ended without releasing it is taken over all the same (its process is gone).
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return lock->error() != QLockFile::LockFailedError;
    lock_ = std::move(lock);
    target_ = path;
    key_ = key;
    return true;
}

void TargetLock::release()
{
    if (lock_)
        lock_->unlock();
    lock_.reset();
    target_.clear();
    key_.clear();
}
