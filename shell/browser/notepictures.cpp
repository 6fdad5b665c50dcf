#include "shell/browser/notepictures.h"

#include "platform/core/filewriter.h"
#include "platform/core/textfile.h"
#include "platform/webview/localfiles.h"
#include "platform/webview/localframes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>

namespace shell::NotePictures {

namespace {

QString unescapeAttribute(QString value)
{
    return value.replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&nbsp;"), QString(QChar(0xa0)))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

QString escapeAttribute(QString value)
{
    return value.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('"'), QLatin1String("&quot;"));
}

// Whether the page at `page` showed the file at `file` as a picture of its own.
bool isPagePicture(const QUrl& file, const QUrl& page)
{
    if (!file.isLocalFile() || !page.isLocalFile() || !QFileInfo(file.toLocalFile()).isFile())
        return false;
    const QString mime =
        QMimeDatabase().mimeTypeForFile(file.toLocalFile(), QMimeDatabase::MatchExtension).name();
    return mime.startsWith(QLatin1String("image/")) &&
           platform::LocalFilesInterceptor::allows(file, page, QWebEngineUrlRequestInfo::ResourceTypeImage);
}

// Copies pictures into one folder beside a note, each file once, each under a
// name of its own there.
class Copies {
public:
    explicit Copies(const QString& notePath)
    {
        const QFileInfo note(notePath);
        folderName_ = note.completeBaseName() + QStringLiteral("_files");
        folder_ = QDir(note.absolutePath()).filePath(folderName_);
    }

    // The address of the copy, relative to the note; empty when it could not
    // be made.
    QString copy(const QString& path)
    {
        const QString real = QFileInfo(path).canonicalFilePath();
        if (const auto it = copied_.constFind(real); it != copied_.cend())
            return *it;
        // Read through the one reader (a pipe swapped in is not waited on),
        // written through the one writer (nothing planted there is followed).
        QByteArray bytes;
        if (!platform::TextFile::readBytes(real, bytes))
            return QString();
        const QFileInfo source(real);
        QString name = source.fileName();
        // A note written again under its name finds its copies there: one
        // of the same picture is named again rather than copied once more.
        bool same = false;
        for (int n = 2; QFileInfo::exists(QDir(folder_).filePath(name)); ++n) {
            QByteArray there;
            if (platform::TextFile::readBytes(QDir(folder_).filePath(name), there) && there == bytes) {
                same = true;
                break;
            }
            name = QStringLiteral("%1-%2.%3").arg(source.completeBaseName()).arg(n).arg(source.suffix());
        }
        if (!same && !platform::FileWriter::save(platform::FileWriter::OwnName(QDir(folder_).filePath(name)), bytes))
            return QString();
        const QString address = QString::fromUtf8(QUrl::toPercentEncoding(folderName_)) + QLatin1Char('/') +
                                QString::fromUtf8(QUrl::toPercentEncoding(name));
        copied_.insert(real, address);
        return address;
    }

private:
    QString folder_;
    QString folderName_;
    QHash<QString, QString> copied_;
};

} // namespace

QString keep(const QString& markup, const QString& notePath, const QUrl& page)
{
    const QUrl pageFile = platform::LocalFrames::shownAddress(page);
    static const QRegularExpression attribute(QStringLiteral(R"re((\s)([A-Za-z-]+)="([^"]*)")re"));
    Copies copies(notePath);
    QString result;
    result.reserve(markup.size());
    qsizetype from = 0;
    for (auto it = attribute.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString name = match.captured(2).toLower();
        const QString value = unescapeAttribute(match.captured(3));
        // A picture's own address becomes its copy's, any other address of
        // the scheme the file's.
        const auto keptAddress = [&](const QString& address) {
            const QString shown = platform::LocalFrames::shownText(address);
            const QUrl file(shown);
            if (!isPagePicture(file, pageFile))
                return shown;
            const QString copy = copies.copy(file.toLocalFile());
            return copy.isEmpty() ? shown : copy;
        };
        QString kept = value;
        if (name == QLatin1String("src") || name == QLatin1String("background")) {
            kept = keptAddress(value);
        } else if (name == QLatin1String("srcset")) {
            // The engine shows a picture from one of the sizes it names rather
            // than from its src: each is the address and what size it is.
            static const QRegularExpression space(QStringLiteral("\\s+"));
            QStringList candidates = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            bool changed = false;
            for (QString& candidate : candidates) {
                QStringList parts = candidate.trimmed().split(space, Qt::SkipEmptyParts);
                if (parts.isEmpty())
                    continue;
                const QString address = keptAddress(parts.first());
                changed = changed || address != parts.first();
                parts.first() = address;
                candidate = parts.join(QLatin1Char(' '));
            }
            if (changed)
                kept = candidates.join(QStringLiteral(", "));
        } else if (name == QLatin1String("style")) {
            // A picture the style shows (a background), named by its whole
            // address or beside the page as the style was written.
            static const QRegularExpression url(QStringLiteral(R"re(url\(\s*(['"]?)([^'"()]*)\1\s*\))re"),
                                                QRegularExpression::CaseInsensitiveOption);
            kept.clear();
            qsizetype done = 0;
            for (auto found = url.globalMatch(value); found.hasNext();) {
                const QRegularExpressionMatch address = found.next();
                const QString written = address.captured(2).trimmed();
                QString now = platform::LocalFrames::shownText(written);
                if (!written.isEmpty() && !written.startsWith(QLatin1Char('#'))) {
                    const QString resolved = pageFile.resolved(QUrl(now)).toString();
                    if (const QString copy = keptAddress(resolved); copy != resolved)
                        now = copy;
                }
                kept += QStringView(value).mid(done, address.capturedStart(2) - done);
                kept += now;
                done = address.capturedEnd(2);
            }
            kept += QStringView(value).mid(done);
        } else {
            kept = platform::LocalFrames::shownText(value);
        }
        if (kept == value)
            continue;
        result += QStringView(markup).mid(from, match.capturedStart(3) - from);
        result += escapeAttribute(kept);
        from = match.capturedEnd(3);
    }
    result += QStringView(markup).mid(from);
    return result;
}

} // namespace shell::NotePictures
