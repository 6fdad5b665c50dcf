#include "downloader/resumerecord.h"

#include <QCryptographicHash>
#include <QFileInfo>

namespace {
const QString kApp = QStringLiteral("Quarn Download");
const QString kSection = QStringLiteral("Resume");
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
    // The path's hash: a key holds no separators or characters the settings file cannot keep.
    return hashOf(QFileInfo(target).absoluteFilePath());
}

void ResumeRecords::remember(const QString& target, const QString& url, const QString& validator)
{
    if (validator.isEmpty()) {
        forget(target);
        return;
    }
    const QString key = keyOf(target);
    // The address only as its hash: it may hold a user name and password.
    store_.setValue(kApp, kSection, key + QStringLiteral(" Url"), hashOf(url));
    store_.setValue(kApp, kSection, key + QStringLiteral(" Validator"), validator);
}

QString ResumeRecords::validatorFor(const QString& target, const QString& url) const
{
    const QString key = keyOf(target);
    if (store_.value(kApp, kSection, key + QStringLiteral(" Url")) != hashOf(url))
        return {};
    return store_.value(kApp, kSection, key + QStringLiteral(" Validator"));
}

void ResumeRecords::forget(const QString& target)
{
    const QString key = keyOf(target);
    if (store_.contains(kApp, kSection, key + QStringLiteral(" Url")))
        store_.remove(kApp, kSection, key + QStringLiteral(" Url"));
    if (store_.contains(kApp, kSection, key + QStringLiteral(" Validator")))
        store_.remove(kApp, kSection, key + QStringLiteral(" Validator"));
}
