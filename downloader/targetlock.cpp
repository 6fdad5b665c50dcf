#include "downloader/targetlock.h"
#include "platform/core/filewriter.h"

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

namespace {
// The lock file for `key` in `folder`: taken (true), or false with `refused` set when
// another download holds it. Any other failure takes nothing and refuses nothing.
std::unique_ptr<platform::FileWriter::Lock> lockFor(const QString& folder, const QString& key, bool* refused)
{
    const QString name = QString::fromLatin1(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex());
    auto lock = std::make_unique<platform::FileWriter::Lock>(platform::FileWriter::OwnName(folder + QLatin1Char('/') + name + QStringLiteral(".lock")));
    // A download runs for hours: a lock is never old by its age. One left by a run that
    // ended without releasing it is taken over all the same (its process is gone).
    lock->setStaleLockTime(0);
    if (lock->tryLock(0))
        return lock;
    *refused = lock->error() == QLockFile::LockFailedError;
    return nullptr;
}

// The file's own identity when `target` names one now: its other names (hard links in
// other folders) are the same target.
QString identityOf(const QString& target)
{
    struct stat file {};
    if (::stat(QFile::encodeName(target).constData(), &file) != 0 || !S_ISREG(file.st_mode))
        return {};
    return QStringLiteral("file %1:%2").arg(quint64(file.st_dev)).arg(quint64(file.st_ino));
}
} // namespace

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
    bool refused = false;
    auto lock = lockFor(folder, key, &refused);
    if (!lock)
        return !refused;
    // A file already there is held by its identity too, whatever name it is reached by.
    std::unique_ptr<platform::FileWriter::Lock> fileLock;
    if (const QString identity = identityOf(target); !identity.isEmpty()) {
        fileLock = lockFor(folder, identity, &refused);
        if (refused) {
            lock->unlock();
            return false;
        }
    }
    lock_ = std::move(lock);
    fileLock_ = std::move(fileLock);
    folder_ = folder;
    target_ = path;
    key_ = key;
    return true;
}

void TargetLock::holdFile()
{
    if (!lock_ || fileLock_)
        return;
    const QString identity = identityOf(target_);
    if (identity.isEmpty())
        return;
    // Held by its name already: a failure here leaves that hold as it is.
    bool refused = false;
    fileLock_ = lockFor(folder_, identity, &refused);
}

void TargetLock::release()
{
    if (fileLock_)
        fileLock_->unlock();
    fileLock_.reset();
    if (lock_)
        lock_->unlock();
    lock_.reset();
    target_.clear();
    key_.clear();
}
