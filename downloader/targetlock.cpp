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
    // The folder is left as written, not cleaned as text: the system resolves its links
    // and ".." as it does when the file is written ("link/../f" is not "f" when "link"
    // leads elsewhere). The last name's links are followed, also one to a file not made yet.
    QString path = QDir::isAbsolutePath(target) ? target : QDir::currentPath() + QLatin1Char('/') + target;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString folderPath = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    struct stat folder {};
    if (::stat(QFile::encodeName(folderPath).constData(), &folder) != 0)
        return QFileInfo(path).absoluteFilePath();
    return QStringLiteral("%1:%2/").arg(quint64(folder.st_dev)).arg(quint64(folder.st_ino)) + path.mid(slash + 1);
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
