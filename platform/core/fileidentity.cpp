#include "platform/core/fileidentity.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace platform {

namespace {

QString absoluteOf(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The name with every link on its way resolved, so that the same file reached through
// a linked folder, or through a link to itself, has one name. A name of no file keeps
// its own last part, under its folder's resolved name where that folder exists.
QString canonicalOf(const QString& absolute)
{
    if (absolute.isEmpty())
        return {};
    const QFileInfo info(absolute);
    if (const QString whole = info.canonicalFilePath(); !whole.isEmpty())
        return whole;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? absolute : QDir(folder).filePath(info.fileName());
}

QByteArray digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // BLAKE2b reads four times as fast as SHA-256 here (6 ms for 4 MiB, against 26):
    // a save reads the file's bytes twice, before writing and after.
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace

FileIdentity FileIdentity::of(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return of(st, path);
}

FileIdentity FileIdentity::of(const struct stat& st, const QString& path)
{
    FileIdentity id;
    id.known_ = true;
    id.path_ = absoluteOf(path);
    id.canonical_ = canonicalOf(id.path_);
    id.device_ = st.st_dev;
    id.inode_ = st.st_ino;
    id.size_ = st.st_size;
    id.modified_ = st.st_mtim;
    id.changed_ = st.st_ctim;
    if (S_ISREG(st.st_mode) && st.st_size <= kDigestLimit)
        id.digest_ = digestOf(id.path_);
    return id;
}

bool FileIdentity::sameAs(const struct stat& st) const
{
    // The change time catches a writer that puts the modification time back, and a
    // file renamed over this one shows as another inode.
    return known_ && device_ == st.st_dev && inode_ == st.st_ino && size_ == st.st_size
           && modified_.tv_sec == st.st_mtim.tv_sec && modified_.tv_nsec == st.st_mtim.tv_nsec
           && changed_.tv_sec == st.st_ctim.tv_sec && changed_.tv_nsec == st.st_ctim.tv_nsec;
}

FileIdentity::Change FileIdentity::changeNow() const
{
    if (!known_)
        return Change::None;
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? Change::Deleted : Change::Changed;
    // A file remembered by its bytes is judged by them: its times also change when a
    // program only touches it, changes its permissions or writes the same bytes again,
    // and leave it unchanged when another length-keeping write falls in their tick.
    if (!digest_.isEmpty())
        return S_ISREG(st.st_mode) && st.st_size == size_ && digestOf(path_) == digest_ ? Change::None
                                                                                       : Change::Changed;
    return sameAs(st) ? Change::None : Change::Changed;
}

// A target names the recorded file when it is its path, the same path with the links on
// the way resolved, or another name of the same file (its device and inode).
FileIdentity::Change FileIdentity::changeBeforeWriting(const QString& target) const
{
    if (!known_)
        return Change::None;
    // The same file may have other names (hard links): a target whose device and inode
    // are the recorded file's is that file, however it is spelt.
    if (const QString absolute = absoluteOf(target); absolute != path_ && canonicalOf(absolute) != canonical_) {
        struct stat st {};
        if (::stat(QFile::encodeName(absolute).constData(), &st) != 0 || st.st_dev != device_ || st.st_ino != inode_)
            return Change::None;
    }
    return changeNow();
}

QString FileIdentity::describe(const QString& path, Change change)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (change) {
    case Change::None:
        break;
    case Change::Changed:
        return QStringLiteral("%1 has been changed by another program since it was opened or last saved here.")
            .arg(shown);
    case Change::Deleted:
        return QStringLiteral("%1 has been deleted by another program since it was opened or last saved here.")
            .arg(shown);
    }
    return {};
}

} // namespace platform
