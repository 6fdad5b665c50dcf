/*
 * Turns typed or configured addresses into URLs a web view may load, and decides history order,
 * refusals of special files and the progress colour. toUrl sorts the text by its shape and passes
 * explicit schemes through isAllowedFromOutside, while homePage asks namesRefusedScheme first, so
 * that a refused setting is told apart from an unusable one. Nothing is kept between calls except
 * constant tables and patterns.
 */
#include "platform/webview/navigationrules.h"

#include "platform/webview/localfiles.h"

#include "platform/core/textfile.h"

#include <QFileInfo>

#include <QRegularExpression>

#include <array>
#include <utility>

namespace platform::NavigationRules {

namespace {

// A host and its port typed without a kind of address ("localhost:8000/page"): the
// part before the colon is a host (localhost, or a name with a dot, which no kind of
// address has), not the name of a kind of address ("javascript:1" stays one).
bool namesHostAndPort(const QString& text)
{
    // The port needs one to five digits and then a slash, a question mark, a hash or the end, so
    // "localhost:123456" fails here and is read as a scheme.
    static const QRegularExpression hostAndPort(
        QStringLiteral("^(?:localhost|[A-Za-z0-9-]+(?:\\.[A-Za-z0-9-]+)+):[0-9]{1,5}(?:[/?#]|$)"),
        QRegularExpression::CaseInsensitiveOption);
    return hostAndPort.match(text).hasMatch();
}

} // namespace

void addToHistory(QStringList& history, const QString& address)
{
    // Only the first match is removed, which is enough while the list is built by this function
    // alone: [a, b, c] with c becomes [c, a, b].
    const qsizetype index = history.indexOf(address);
    if (index >= 0)
        history.removeAt(index);
    history.prepend(address);
}

bool isAllowedFromOutside(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("about"))
        return url.path() == QLatin1String("blank") && !url.hasQuery() && !url.hasFragment();
    static const QStringList allowed{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                     QStringLiteral("file")};
    return allowed.contains(scheme);
}

bool namesRefusedScheme(const QString& address)
{
    const QString text = address.trimmed();
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    // A host with a port also fits the scheme pattern, so it has to be ruled out separately.
    if (text.startsWith(QLatin1Char('/')) || !scheme.match(text).hasMatch() || namesHostAndPort(text))
        return false;
    return !isAllowedFromOutside(QUrl(text, QUrl::TolerantMode));
}

QString localRefusal(const QUrl& url)
{
    if (!url.isLocalFile())
        return QString();
    const QString path = LocalFilesInterceptor::localPath(url);
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return QString();
    QString error;
    return platform::TextFile::isRegularFile(path, &error) ? QString() : error;
}

QUrl toUrl(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QUrl();
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text);
    // Must come before the scheme test, which would take "localhost:8000" for a scheme named
    // localhost and refuse it.
    if (namesHostAndPort(text)) {
        const QUrl url(QStringLiteral("http://") + text, QUrl::TolerantMode);
        return url.isValid() && !url.host().isEmpty() ? url : QUrl();
    }
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (scheme.match(text).hasMatch()) {
        const QUrl url(text, QUrl::TolerantMode);
        if (!url.isValid() || url.scheme().isEmpty())
            return QUrl();
        // A web address names a host.
        static const QStringList hosted{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp")};
        if (hosted.contains(url.scheme().toLower()) && url.host().isEmpty())
            return QUrl();
        return isAllowedFromOutside(url) ? url : QUrl();
    }
    if (text.contains(QLatin1Char(' ')))
        return QUrl();
    const QUrl url = QUrl::fromUserInput(text);
    return url.isValid() && !url.host().isEmpty() ? url : QUrl();
}

QColor progressLight(qint64 progress, bool offline, bool complete)
{
    if (complete)
        return QColor(0x00, 0xc0, 0x00);
    if (offline)
        return QColor(0xff, 0x80, 0x00);
    // The thresholds must stay in ascending order, since the last one exceeded wins. The
    // comparison is strict: 100000 gives 0xffc080 and 100001 gives 0xff8000, while 5000 or less
    // stays red.
    static const std::array<std::pair<qint64, QRgb>, 12> steps{{
        {5000, 0xff8080},   {50000, 0xffc080},  {100000, 0xff8000}, {150000, 0xffffc0},
        {200000, 0xffff80}, {250000, 0xffff00}, {300000, 0xffff80}, {350000, 0xffff80},
        {400000, 0xffffc0}, {450000, 0xc0ffc0}, {500000, 0x80ff80}, {550000, 0x00ff00},
    }};
    QRgb colour = 0xff0000;
    for (const auto& [threshold, rgb] : steps)
        if (progress > threshold)
            colour = rgb;
    return QColor(colour);
}

QUrl homePage(const QString& setting, const QString& startPage)
{
    if (!setting.trimmed().isEmpty()) {
        // Tested before toUrl, whose invalid URL does not say why: "javascript:1" ends here with
        // an invalid URL, while "two words" falls through to the start page.
        if (namesRefusedScheme(setting))
            return QUrl();
        const QUrl url = toUrl(setting);
        if (url.isValid())
            return url;
    }
    return QUrl::fromLocalFile(startPage);
}

} // namespace platform::NavigationRules
