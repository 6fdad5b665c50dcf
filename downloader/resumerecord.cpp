#include "downloader/resumerecord.h"

#include "downloader/targetlock.h"
#include "platform/core/textfile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSet>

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

// The file `target` names now (links followed): its device, inode, length and the times
// its bytes and its entry last changed, to the nanosecond. Another program that rewrites
// it in place or puts another file there changes one of them; empty for no file.
QString stampOf(const QString& target)
{
    struct stat st {};
    if (::stat(QFile::encodeName(target).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return QStringLiteral("%1 %2 %3 %4.%5 %6.%7")
        .arg(quint64(st.st_dev))
        .arg(quint64(st.st_ino))
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_mtim.tv_sec))
        .arg(qint64(st.st_mtim.tv_nsec))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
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

QString ResumeRecords::keyOf(const QString& target)
{
    // The file itself, however its path is spelled (a link to its folder, "..", a link to
    // it): the same file resumed by another spelling finds how it began. Hashed, so a key
    // holds no separators or characters the settings file cannot keep.
    return hashOf(TargetLock::keyOf(target));
}

QString ResumeRecords::spelledKeyOf(const QString& target)
{
    return hashOf(QFileInfo(target).absoluteFilePath());
}

void ResumeRecords::takeSpelledRecord(const QString& target)
{
    // A record an earlier version kept under the path as spelled moves to the file's own key.
    const QString from = spelledKeyOf(target);
    const QString to = keyOf(target);
    if (from == to || store_.contains(kApp, kSection, to + kUrl) || !store_.contains(kApp, kSection, from + kUrl))
        return;
    for (const QString& part : {kUrl, kValidator, kTotal, kTarget, kWeakTag, kModified, kLeft})
        if (store_.contains(kApp, kSection, from + part))
            store_.setValue(kApp, kSection, to + part, store_.value(kApp, kSection, from + part));
    removeKeys(from);
}

void ResumeRecords::remember(const QString& target, const QString& url, const ResumeRecord& record)
{
    const QString key = keyOf(target);
    dropAbandonedBut(key);
    if (record.empty()) {
        forget(target);
        return;
    }
    // The file names the user's downloads and what their servers said: the user's alone.
    platform::TextFile::makeOwnerOnly(platform::FileWriter::OwnName(store_.filePath(kApp)));
    // The address only as its hash: it may hold a user name and password.
    store_.setValue(kApp, kSection, key + kUrl, hashOf(url));
    store_.setValue(kApp, kSection, key + kTarget, QFileInfo(target).absoluteFilePath());
    // A download begun anew writes the file: what an earlier one left says nothing now.
    store_.remove(kApp, kSection, key + kLeft);
    if (record.validator.isEmpty())
        store_.remove(kApp, kSection, key + kValidator);
    else
        store_.setValue(kApp, kSection, key + kValidator, record.validator);
    if (record.total < 0)
        store_.remove(kApp, kSection, key + kTotal);
    else
        store_.setValue(kApp, kSection, key + kTotal, QString::number(record.total));
    if (record.weakTag.isEmpty())
        store_.remove(kApp, kSection, key + kWeakTag);
    else
        store_.setValue(kApp, kSection, key + kWeakTag, record.weakTag);
    if (record.modified.isEmpty())
        store_.remove(kApp, kSection, key + kModified);
    else
        store_.setValue(kApp, kSection, key + kModified, record.modified);
}

ResumeRecord ResumeRecords::recordFor(const QString& target, const QString& url)
{
    takeSpelledRecord(target);
    const QString key = keyOf(target);
    if (store_.value(kApp, kSection, key + kUrl) != hashOf(url))
        return {};
    // A record an earlier version wrote names no path: it takes its path now, so that it
    // goes once its file goes.
    if (!store_.contains(kApp, kSection, key + kTarget))
        store_.setValue(kApp, kSection, key + kTarget, QFileInfo(target).absoluteFilePath());
    ResumeRecord r;
    r.validator = store_.value(kApp, kSection, key + kValidator);
    bool ok = false;
    const qint64 total = store_.value(kApp, kSection, key + kTotal).toLongLong(&ok);
    r.total = ok && total >= 0 ? total : -1;
    r.weakTag = store_.value(kApp, kSection, key + kWeakTag);
    r.modified = store_.value(kApp, kSection, key + kModified);
    return r;
}

void ResumeRecords::removeKeys(const QString& key)
{
    for (const QString& part : {kUrl, kValidator, kTotal, kTarget, kWeakTag, kModified, kLeft})
        if (store_.contains(kApp, kSection, key + part))
            store_.remove(kApp, kSection, key + part);
}

void ResumeRecords::forget(const QString& target)
{
    removeKeys(spelledKeyOf(target));
    removeKeys(keyOf(target));
}

void ResumeRecords::noteLeft(const QString& target, const QString& url)
{
    const QString key = keyOf(target);
    if (store_.value(kApp, kSection, key + kUrl) != hashOf(url))
        return;
    const QString stamp = stampOf(target);
    if (stamp.isEmpty())
        store_.remove(kApp, kSection, key + kLeft);
    else
        store_.setValue(kApp, kSection, key + kLeft, stamp);
}

void ResumeRecords::clearLeft(const QString& target)
{
    const QString key = keyOf(target);
    if (store_.contains(kApp, kSection, key + kLeft))
        store_.remove(kApp, kSection, key + kLeft);
}

bool ResumeRecords::changedSinceLeft(const QString& target, const QString& url)
{
    takeSpelledRecord(target);
    const QString key = keyOf(target);
    if (store_.value(kApp, kSection, key + kUrl) != hashOf(url))
        return false;
    const QString left = store_.value(kApp, kSection, key + kLeft);
    const QString now = stampOf(target);
    return !left.isEmpty() && !now.isEmpty() && left != now;
}

void ResumeRecords::dropAbandoned()
{
    // A file an earlier version left readable to others becomes the user's alone.
    if (QFileInfo::exists(store_.filePath(kApp)))
        platform::TextFile::makeOwnerOnly(platform::FileWriter::OwnName(store_.filePath(kApp)));
    dropAbandonedBut(QString());
}

void ResumeRecords::dropAbandonedBut(const QString& keep)
{
    QSet<QString> seen;
    for (const QString& name : store_.keys(kApp, kSection)) {
        const QString key = name.section(QLatin1Char(' '), 0, 0).toLower();
        if (key == keep || seen.contains(key))
            continue;
        seen.insert(key);
        // A record an earlier version wrote names no path: whether its file is gone cannot
        // be told, and it still names the version of a part that may be resumed. It stays.
        if (!store_.contains(kApp, kSection, key + kTarget))
            continue;
        if (!QFileInfo::exists(store_.value(kApp, kSection, key + kTarget)))
            removeKeys(key);
    }
}
