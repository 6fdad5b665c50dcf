#include "downloader/resumerecord.h"

#include "downloader/targetlock.h"
#include "platform/core/textfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <sys/stat.h>

namespace {
const QString kApp = QStringLiteral("Quarn Download");
const QString kSection = QStringLiteral("Resume");
const QString kUrl = QStringLiteral(" Url");
const QString kValidator = QStringLiteral(" Validator");
const QString kTotal = QStringLiteral(" Total");
const QString kTarget = QStringLiteral(" Target");
const QString kWeakTag = QStringLiteral(" WeakTag");
const QString kModified = QStringLiteral(" Modified");
const QString kLeft = QStringLiteral(" Left");
const QString kReplacing = QStringLiteral(" Replacing");
// Each field an earlier version kept in the settings file, as "<key><part>".
const QStringList kParts{kUrl, kValidator, kTotal, kTarget, kWeakTag, kModified, kLeft};
// A record's file holds its fields one a line, "Name=value", the value percent-encoded
// (a path may hold any character); a record is a few hundred bytes.
constexpr qint64 kRecordLimit = 64 * 1024;

QString fieldOf(const QString& part)
{
    return part.mid(1);
}

// The file `target` names now by its device, inode, length and the time its bytes last
// changed: the file the user chose to replace, while nobody wrote it since.
QString contentStampOf(const QString& target)
{
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("%1 %2 %3 %4.%5")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec));
}
} // namespace

qint64 ResumePoint::startOf(qint64 keptLength, bool rollbackOn, qint64 amount)
{
    if (keptLength <= 0)
        return 0;
    const qint64 back = rollbackOn && amount > 0 ? amount : kCheckedBytes;
    return qMax<qint64>(0, keptLength - back);
}

namespace {
QString hashOf(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}
} // namespace

ResumeRecords::ResumeRecords(platform::SettingsStore store)
    : store_(std::move(store)), folder_(folderOf(store_))
{
}

QString ResumeRecords::folderOf(const platform::SettingsStore& store)
{
    return QDir(store.folder()).filePath(kApp + QStringLiteral(" Resume"));
}

QString ResumeRecords::stampOf(const QString& target, qint64* length)
{
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    if (length)
        *length = st.st_size;
    return QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
}

QString ResumeRecords::askKeyOf(const QString& target)
{
    return hashOf(TargetLock::keyOf(target));
}

void ResumeRecords::learnKey(const QString& target, const QString& key)
{
    learnedPath_ = QFileInfo(target).absoluteFilePath();
    learnedKey_ = key;
}

QString ResumeRecords::keyOf(const QString& target) const
{
    if (!learnedPath_.isEmpty() && QFileInfo(target).absoluteFilePath() == learnedPath_)
        return learnedKey_;
    // The file itself, however its path is spelled (a link to its folder, "..", a link to
    // it): the same file resumed by another spelling finds how it began. Hashed, so a key
    // holds no separators or characters a file name cannot keep.
    return hashOf(TargetLock::keyOf(target));
}

QString ResumeRecords::spelledKeyOf(const QString& target)
{
    return hashOf(QFileInfo(target).absoluteFilePath());
}

QString ResumeRecords::fileOf(const QString& key) const
{
    return QDir(folder_).filePath(key.toLower());
}

QString ResumeRecords::recordStampOf(const QString& key) const
{
    struct stat st {};
    if (::lstat(QFile::encodeName(fileOf(key)).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
        .arg(quint64(st.st_ino))
        .arg(quint64(st.st_mode))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
}

ResumeRecords::Fields ResumeRecords::read(const QString& key) const
{
    // Not written by this window: what it holds stands while the file is as it was then.
    // Written since (another window, the folder usable again), the file holds.
    if (const auto it = unsaved_.constFind(key); it != unsaved_.cend()) {
        if (it->stamp == recordStampOf(key))
            return it->fields;
        unsaved_.erase(it);
    }
    Fields fields;
    QByteArray bytes;
    if (!QFileInfo::exists(fileOf(key)) || !platform::TextFile::readBytes(fileOf(key), bytes, nullptr, kRecordLimit))
        return fields;
    for (const QByteArray& line : bytes.split('\n')) {
        const qsizetype at = line.indexOf('=');
        if (at > 0)
            fields.insert(QString::fromUtf8(line.left(at)), QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(at + 1))));
    }
    return fields;
}

void ResumeRecords::write(const QString& key, const Fields& fields)
{
    if (fields.isEmpty()) {
        removeRecord(key);
        return;
    }
    QByteArray bytes;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        bytes += it.key().toUtf8() + '=' + QUrl::toPercentEncoding(it.value()) + '\n';
    // The record names the user's download and what its server said: the user's alone. A
    // record not written is kept by this window, so its own resume still checks the version.
    if (platform::FileWriter::save(platform::FileWriter::OwnName(fileOf(key)), bytes, platform::FileWriter::Rights::OwnerOnly))
        unsaved_.remove(key);
    else
        unsaved_.insert(key, {fields, recordStampOf(key)});
}

void ResumeRecords::removeRecord(const QString& key)
{
    unsaved_.remove(key);
    if (!QFileInfo::exists(fileOf(key)))
        return;
    // A record that stays names a download no more, for this window at least.
    if (!platform::FileWriter::removeOwnFile(platform::FileWriter::OwnName(fileOf(key))))
        unsaved_.insert(key, {Fields{}, recordStampOf(key)});
}

void ResumeRecords::moveSettingsRecords()
{
    const QStringList names = store_.keys(kApp, kSection);
    if (names.isEmpty())
        return;
    QSet<QString> seen;
    for (const QString& name : names) {
        const QString key = name.section(QLatin1Char(' '), 0, 0).toLower();
        // Every key is a hash; anything else (a hand-edited line) names no file of ours.
        static const QRegularExpression hash(QStringLiteral("^[0-9a-f]{40}$"));
        if (!hash.match(key).hasMatch() || seen.contains(key))
            continue;
        seen.insert(key);
        // A record already in the folder was written since: the settings file's is older.
        if (QFileInfo::exists(fileOf(key)))
            continue;
        Fields fields;
        for (const QString& part : kParts)
            if (store_.contains(kApp, kSection, key + part))
                fields.insert(fieldOf(part), store_.value(kApp, kSection, key + part));
        write(key, fields);
    }
    // The whole section at once: one rewrite of the settings file, however many records it held.
    store_.removeSection(kApp, kSection);
}

void ResumeRecords::takeSpelledRecord(const QString& target)
{
    // A record an earlier version kept under the path as spelled moves to the file's own key.
    const QString from = spelledKeyOf(target);
    const QString to = keyOf(target);
    if (from == to || QFileInfo::exists(fileOf(to)) || !QFileInfo::exists(fileOf(from)))
        return;
    write(to, read(from));
    removeRecord(from);
}

ResumeRecords::Fields ResumeRecords::recordOf(const QString& target)
{
    moveSettingsRecords();
    takeSpelledRecord(target);
    const QString key = keyOf(target);
    Fields fields = read(key);
    // A record of another path whose file is gone met under this file's key: its folder
    // was removed and the folder's number given to this one. Its download was abandoned.
    // A record an earlier version wrote names no path and stays: it may belong to a part
    // still to be resumed. One of this path whose file is not there (yet) is being begun.
    const QString was = fields.value(fieldOf(kTarget));
    if (!was.isEmpty() && was != QFileInfo(target).absoluteFilePath() && !QFileInfo::exists(was)) {
        removeRecord(key);
        return {};
    }
    return fields;
}

void ResumeRecords::remember(const QString& target, const QString& url, const ResumeRecord& record)
{
    moveSettingsRecords();
    const QString key = keyOf(target);
    if (record.empty()) {
        forget(target);
        return;
    }
    // The address only as its hash: it may hold a user name and password. A download
    // begun anew writes the file: what an earlier one left says nothing now.
    Fields fields;
    fields.insert(fieldOf(kUrl), hashOf(url));
    fields.insert(fieldOf(kTarget), QFileInfo(target).absoluteFilePath());
    if (!record.validator.isEmpty())
        fields.insert(fieldOf(kValidator), record.validator);
    if (record.total >= 0)
        fields.insert(fieldOf(kTotal), QString::number(record.total));
    if (!record.weakTag.isEmpty())
        fields.insert(fieldOf(kWeakTag), record.weakTag);
    if (!record.modified.isEmpty())
        fields.insert(fieldOf(kModified), record.modified);
    write(key, fields);
}

ResumeRecord ResumeRecords::recordFor(const QString& target, const QString& url)
{
    Fields fields = recordOf(target);
    if (fields.value(fieldOf(kUrl)) != hashOf(url))
        return {};
    // A record an earlier version wrote names no path: it takes its path now, so that it
    // goes once its file goes.
    if (!fields.contains(fieldOf(kTarget))) {
        fields.insert(fieldOf(kTarget), QFileInfo(target).absoluteFilePath());
        write(keyOf(target), fields);
    }
    ResumeRecord r;
    r.validator = fields.value(fieldOf(kValidator));
    bool ok = false;
    const qint64 total = fields.value(fieldOf(kTotal)).toLongLong(&ok);
    r.total = ok && total >= 0 ? total : -1;
    r.weakTag = fields.value(fieldOf(kWeakTag));
    r.modified = fields.value(fieldOf(kModified));
    return r;
}

void ResumeRecords::forget(const QString& target)
{
    moveSettingsRecords();
    removeRecord(spelledKeyOf(target));
    removeRecord(keyOf(target));
}

void ResumeRecords::noteLeft(const QString& target, const QString& url, const QString& stamp)
{
    Fields fields = recordOf(target);
    if (fields.value(fieldOf(kUrl)) != hashOf(url))
        return;
    if (stamp.isEmpty()) {
        if (fields.remove(fieldOf(kLeft)) == 0)
            return;
    } else {
        fields.insert(fieldOf(kLeft), stamp);
    }
    write(keyOf(target), fields);
}

void ResumeRecords::clearLeft(const QString& target)
{
    Fields fields = recordOf(target);
    if (fields.remove(fieldOf(kLeft)) > 0)
        write(keyOf(target), fields);
}

bool ResumeRecords::changedSinceLeft(const QString& target, const QString& url)
{
    const Fields fields = recordOf(target);
    if (fields.value(fieldOf(kUrl)) != hashOf(url))
        return false;
    const QString left = fields.value(fieldOf(kLeft));
    const QString now = stampOf(target);
    return !left.isEmpty() && !now.isEmpty() && left != now;
}

void ResumeRecords::noteReplacing(const QString& target)
{
    const QString stamp = contentStampOf(target);
    if (stamp.isEmpty())
        return;
    Fields fields = recordOf(target);
    fields.insert(fieldOf(kReplacing), stamp);
    fields.insert(fieldOf(kTarget), QFileInfo(target).absoluteFilePath());
    write(keyOf(target), fields);
}

bool ResumeRecords::beingReplaced(const QString& target)
{
    const QString noted = recordOf(target).value(fieldOf(kReplacing));
    return !noted.isEmpty() && noted == contentStampOf(target);
}

void ResumeRecords::prepare()
{
    // A settings file an earlier version left readable to others, with records in it,
    // becomes the user's alone before they move out of it.
    if (QFileInfo::exists(store_.filePath(kApp)))
        platform::TextFile::makeOwnerOnly(platform::FileWriter::OwnName(store_.filePath(kApp)));
    moveSettingsRecords();
}
