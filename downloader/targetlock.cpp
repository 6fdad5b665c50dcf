#include "downloader/targetlock.h"
#include "downloader/resumerecord.h"
#include "platform/core/filewriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tuple>

#include <utility>

TargetLock::TargetLock() = default;

TargetLock::~TargetLock()
{
    release();
}

namespace {
// Where `target` is written: its folder as written (not cleaned as text: the system
// resolves its links and ".." as it does when the file is written, and "link/../f" is not
// "f" when "link" leads elsewhere) and its name there, the last name's links followed,
// also one to a file not made yet.
std::pair<QString, QString> folderAndName(const QString& target)
{
    QString path = QDir::isAbsolutePath(target) ? target : QDir::currentPath() + QLatin1Char('/') + target;
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {slash <= 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QString keyIn(const struct stat& folder, const QString& name)
{
    return QStringLiteral("%1:%2/").arg(quint64(folder.st_dev)).arg(quint64(folder.st_ino)) + name;
}
} // namespace

QString TargetLock::keyOf(const QString& target)
{
    const auto [folderPath, name] = folderAndName(target);
    struct stat folder {};
    if (::stat(QFile::encodeName(folderPath).constData(), &folder) != 0)
        return QFileInfo(folderPath + QLatin1Char('/') + name).absoluteFilePath();
    return keyIn(folder, name);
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

// The file's own identity when `target` names one now (its other names, hard links in
// other folders, are the same target), and an open reference to it that keeps its number
// from being given to another file while the lock holds; -1 and empty for none.
std::pair<int, QString> pinnedIdentityOf(const QString& target)
{
    const int fd = ::open(QFile::encodeName(target).constData(), O_PATH | O_CLOEXEC);
    struct stat file {};
    if (fd < 0 || ::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return {-1, {}};
    }
    return {fd, QStringLiteral("file %1:%2").arg(quint64(file.st_dev)).arg(quint64(file.st_ino))};
}
} // namespace

TargetLock::Taken::~Taken()
{
    drop();
}

TargetLock::Taken::Taken(Taken&& other) noexcept
{
    *this = std::move(other);
}

TargetLock::Taken& TargetLock::Taken::operator=(Taken&& other) noexcept
{
    if (this != &other) {
        drop();
        lock = std::move(other.lock);
        fileLock = std::move(other.fileLock);
        folderPin = std::exchange(other.folderPin, -1);
        filePin = std::exchange(other.filePin, -1);
        fileKey = std::move(other.fileKey);
        folder = std::move(other.folder);
        target = std::move(other.target);
        key = std::move(other.key);
        refused_ = other.refused_;
        already = other.already;
    }
    return *this;
}

void TargetLock::Taken::drop()
{
    // Never adopted (the window gave up waiting, or closed): what was taken goes.
    if (fileLock)
        fileLock->unlock();
    fileLock.reset();
    if (lock)
        lock->unlock();
    lock.reset();
    for (int* pin : {&filePin, &folderPin}) {
        if (*pin >= 0)
            ::close(*pin);
        *pin = -1;
    }
}

bool TargetLock::acquire(const QString& target)
{
    return adopt(take(target, key()));
}

TargetLock::Taken TargetLock::take(const QString& target, const QString& heldKey)
{
    Taken taken;
    taken.target = QFileInfo(target).absoluteFilePath();
    taken.key = keyOf(target);
    if (!heldKey.isEmpty() && taken.key == heldKey) {
        taken.already = true;
        return taken;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    folder += QStringLiteral("/quarn-download-targets");
    // Without a folder for the locks a download is not refused: it runs as it always did.
    if (!QDir().mkpath(folder))
        return taken;
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A lock names the target's folder and the file by their numbers on the disk. Those
    // stay open while the lock holds: removed meanwhile, neither number goes to a folder or
    // file made later (in this program, another, or a test beside it), which the lock
    // would otherwise hold too. The key is taken from the folder held open, so it names it.
    // A folder not made yet is held by its path, as it is written.
    const auto [targetFolder, name] = folderAndName(target);
    int folderPin = ::open(QFile::encodeName(targetFolder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat held {};
    if (folderPin >= 0 && ::fstat(folderPin, &held) != 0) {
        ::close(folderPin);
        folderPin = -1;
    }
    auto lock = lockFor(folder, folderPin >= 0 ? keyIn(held, name) : taken.key, &taken.refused_);
    if (!lock) {
        if (folderPin >= 0)
            ::close(folderPin);
        return taken;
    }
    // A file already there is held by its identity too, whatever name it is reached by.
    std::unique_ptr<platform::FileWriter::Lock> fileLock;
    const auto [filePin, identity] = pinnedIdentityOf(target);
    if (!identity.isEmpty()) {
        fileLock = lockFor(folder, identity, &taken.refused_);
        if (taken.refused_) {
            lock->unlock();
            ::close(filePin);
            if (folderPin >= 0)
                ::close(folderPin);
            return taken;
        }
    }
    taken.lock = std::move(lock);
    taken.fileLock = std::move(fileLock);
    taken.folderPin = folderPin;
    taken.filePin = taken.fileLock ? filePin : -1;
    taken.fileKey = taken.fileLock ? identity : QString();
    if (!taken.fileLock && filePin >= 0)
        ::close(filePin);
    taken.folder = folder;
    return taken;
}

bool TargetLock::adopt(Taken taken)
{
    if (taken.already && lock_ && taken.key == key_)
        return true;
    release();
    if (!taken.lock)
        return !taken.refused_;
    lock_ = std::move(taken.lock);
    fileLock_ = std::move(taken.fileLock);
    folderPin_ = std::exchange(taken.folderPin, -1);
    filePin_ = std::exchange(taken.filePin, -1);
    fileKey_ = taken.fileKey;
    folder_ = taken.folder;
    target_ = taken.target;
    key_ = taken.key;
    return true;
}

TargetLock::SeenFile::~SeenFile()
{
    // A reference by path only: closing it asks nothing of the file system.
    if (pin_ >= 0)
        ::close(pin_);
}

void TargetLock::SeenFile::see(const QString& target)
{
    auto seen = pinnedIdentityOf(target);
    const std::lock_guard lock(mutex_);
    if (pin_ >= 0)
        ::close(pin_);
    std::tie(pin_, identity_) = std::move(seen);
}

std::pair<int, QString> TargetLock::SeenFile::take()
{
    const std::lock_guard lock(mutex_);
    return {std::exchange(pin_, -1), std::exchange(identity_, QString())};
}

void TargetLock::SeenFile::leave(const QString& target)
{
    Left found;
    found.stamp = ResumeRecords::stampOf(target, &found.length);
    const std::lock_guard lock(mutex_);
    left_ = std::move(found);
}

std::optional<TargetLock::SeenFile::Left> TargetLock::SeenFile::left()
{
    const std::lock_guard lock(mutex_);
    return left_;
}

void TargetLock::holdFile(SeenFile& seen)
{
    const auto [pin, identity] = seen.take();
    if (!lock_ || identity.isEmpty() || identity == fileKey_) {
        if (pin >= 0)
            ::close(pin);
        return;
    }
    // Held by its name already: a failure here leaves that hold as it is.
    bool refused = false;
    auto fileLock = lockFor(folder_, identity, &refused);
    if (!fileLock) {
        ::close(pin);
        return;
    }
    // A file held before under this name was removed and this one made in its place: the
    // download writes this one now.
    if (fileLock_)
        fileLock_->unlock();
    if (filePin_ >= 0)
        ::close(filePin_);
    fileLock_ = std::move(fileLock);
    filePin_ = pin;
    fileKey_ = identity;
}

void TargetLock::release()
{
    if (fileLock_)
        fileLock_->unlock();
    fileLock_.reset();
    if (lock_)
        lock_->unlock();
    lock_.reset();
    // Only once nothing is held by their numbers may those go to other files.
    for (int* pin : {&filePin_, &folderPin_}) {
        if (*pin >= 0)
            ::close(*pin);
        *pin = -1;
    }
    target_.clear();
    key_.clear();
    fileKey_.clear();
}
