#include "htmleditor/restorepoints.h"

#include "editorutils/declares.h"
#include "htmleditor/pagefile.h"

#include "platform/core/filewriter.h"
#include "platform/core/folders.h"
#include "platform/core/textfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <utility>

namespace {

QByteArray checksumOf(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

RestorePoints::RestorePoints(QString tempFolder) : folder_(std::move(tempFolder)), items_(kItems) {}

RestorePoints::~RestorePoints() = default;

QString RestorePoints::fileFor(int number) const
{
    return QDir(folder_).filePath(QStringLiteral("Undo%1.html").arg(offset_ + number));
}

void RestorePoints::claimBlock()
{
    if (claimed_)
        return;
    claimed_ = true;
    // A Temp folder that is a link takes no lock either: nothing is written where it leads.
    if (!platform::Folders::linkedHandOverFolder(fileFor(1)).isEmpty())
        return;
    QDir().mkpath(folder_);
    // The lock of a program that ended (even killed) is taken over: its pid is
    // gone. A running holder's lock never goes stale by age alone.
    constexpr int kBlocks = 100;
    for (int block = 0; block < kBlocks; ++block) {
        const int first = block * kMaxFiles + 1;
        auto lock = std::make_unique<platform::FileWriter::Lock>(
            platform::FileWriter::OwnName(QDir(folder_).filePath(QStringLiteral("Undo%1-%2.lock").arg(first).arg(first + kMaxFiles - 1))));
        lock->setStaleLockTime(0);
        if (lock->tryLock(0)) {
            blockLock_ = std::move(lock);
            offset_ = first - 1;
            return;
        }
        // A folder where no lock can be made at all: the first block, as before.
        if (lock->error() == QLockFile::PermissionError || lock->error() == QLockFile::UnknownError)
            return;
    }
}

platform::WriteResult RestorePoints::add(const QByteArray& bytes, const PageFile::PageName& page)
{
    const QString& pagePath = PageFile::pathOf(page);
    claimBlock();
    const int number = std::min(count_ + 1, kMaxFiles);
    Item made;
    made.caption = QStringLiteral("Backup %1 [%2]").arg(number).arg(Declares::FileNameOf(pagePath));
    made.tag = pagePath;
    made.page = page;
    made.restoreFile = fileFor(number);
    made.checksum = checksumOf(bytes);
    made.visible = true;
    // Written before it is listed: the menu offers only points whose bytes are there.
    // At the last number, a failed write leaves the earlier point's file as it was.
    const platform::WriteResult written = platform::FileWriter::save(platform::FileWriter::OwnName(made.restoreFile), bytes);
    if (!written)
        return written;
    count_ = number;
    if (count_ > kItems) {
        items_.removeFirst();
        items_.append(made);
    } else {
        items_[count_ - 1] = made;
    }
    ghostVisible_ = false;
    return written;
}

void RestorePoints::listGhost()
{
    claimBlock();
    for (int i = 1; i <= kItems; ++i) {
        Item& listed = items_[i - 1];
        listed.caption = QStringLiteral("Backup %1").arg(i);
        listed.tag = fileFor(i);
        listed.page = platform::FileWriter::OwnName(listed.tag);
        listed.restoreFile = fileFor(i);
        listed.checksum.reset();
        listed.visible = true;
    }
    ghostVisible_ = false;
}

RestorePoints::Restored RestorePoints::restore(int index, const std::function<bool(const QString&)>& mayWrite) const
{
    Restored result;
    if (index < 1 || index > kItems || !items_[index - 1].visible) {
        result.error = QStringLiteral("there is no restore point here");
        return result;
    }
    return restore(items_[index - 1], mayWrite);
}

RestorePoints::Restored RestorePoints::restore(const Item& chosen, const std::function<bool(const QString&)>& mayWrite) const
{
    Restored result;
    if (!chosen.visible) {
        result.error = QStringLiteral("there is no restore point here");
        return result;
    }
    result.pagePath = chosen.tag;
    if (!QFileInfo(chosen.restoreFile).isFile()) {
        result.error = chosen.restoreFile + QStringLiteral(": the restore file is gone");
        return result;
    }
    // Opened without ever waiting: a pipe put under its name meanwhile is refused.
    QFile file;
    if (!platform::TextFile::openRegularFile(chosen.restoreFile, file) || file.size() > PageFile::kMaxPageBytes) {
        result.error = chosen.restoreFile + QStringLiteral(": the restore file cannot be read");
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (chosen.checksum && checksumOf(bytes) != *chosen.checksum) {
        result.error = chosen.restoreFile
            + QStringLiteral(": the restore file has changed since this restore point was made");
        return result;
    }
    if (mayWrite && !mayWrite(chosen.tag)) {
        result.declined = true;
        return result;
    }
    // A page that cannot be written stays as it was; the editor still shows it, and
    // the restore says why.
    if (QString error; !PageFile::writeBytes(chosen.page, bytes, &error)) {
        result.error = error;
        return result;
    }
    result.ok = true;
    return result;
}
