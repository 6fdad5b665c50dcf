#include "shell/browser/navigationrules.h"

#include "shell/module1.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace shell::NavigationRules {

bool isDownloadAddress(const QString& address)
{
    static const QStringList endings{QStringLiteral(".exe"), QStringLiteral(".zip"), QStringLiteral(".cab"),
                                     QStringLiteral(".rar"), QStringLiteral(".arj"), QStringLiteral(".mp3"),
                                     QStringLiteral(".avi"), QStringLiteral(".mpg"), QStringLiteral(".jpg"),
                                     QStringLiteral(".arc"), QStringLiteral(".tar"), QStringLiteral(".taz"),
                                     QStringLiteral(".tgz"), QStringLiteral(".msi")};
    return endings.contains(address.right(4).toLower());
}

BeforeNavigate beforeNavigate(const QString& address, const QString& passState, bool useDownloader)
{
    BeforeNavigate result;
    if (passState == QLatin1String("ZIP")) {
        result.passState = QStringLiteral("ZIP2");
        return result;
    }
    if (passState == QLatin1String("ZIP2"))
        return result; // passes, and the state is empty again
    result.passState = passState;
    const bool driveLetterPath = address.mid(1, 2) == QLatin1String(":\\");
    result.intercept = useDownloader && !driveLetterPath && isDownloadAddress(address);
    result.updateCaption = !result.intercept;
    return result;
}

QString addressBoxText(const QString& startingAddress)
{
    QString text = startingAddress;
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    return Module1::UrlToLocalPath(text.trimmed());
}

QString droppedAddress(const QString& text)
{
    QString address = text;
    address.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    address = address.trimmed();
    if (address.isEmpty())
        return QString();
    const QString head = address.left(4).toUpper();
    if (head == QLatin1String("WWW."))
        address.prepend(QStringLiteral("http://"));
    else if (head != QLatin1String("HTTP") && head != QLatin1String("MAIL") && address.contains(QLatin1Char('@')))
        address.prepend(QStringLiteral("mailto:"));
    return Module1::UrlToLocalPath(address);
}

void addToHistory(QStringList& history, const QString& address)
{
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
    if (text.startsWith(QLatin1Char('/')) || !scheme.match(text).hasMatch())
        return false;
    return !isAllowedFromOutside(QUrl(text, QUrl::TolerantMode));
}

QUrl toUrl(const QString& address)
{
    const QString text = address.trimmed();
    if (text.isEmpty())
        return QUrl();
    if (text.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(text);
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

} // namespace shell::NavigationRules
