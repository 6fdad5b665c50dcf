/*
 * Decides from the text of an address alone what a browser window does with it, both before a
 * navigation and when text reaches the address box. beforeNavigate keeps no memory of its own: the
 * caller has to hold the returned passState and hand it in with the next navigation. The two
 * address box functions tidy their text first and finish in Module1::UrlToLocalPath.
 */
#include "shell/browser/navigationrules.h"

#include "shell/module1.h"

#include <QFileInfo>
#include <QStringList>

namespace shell::NavigationRules {

bool isDownloadAddress(const QString& address)
{
    static const QStringList endings{QStringLiteral(".exe"), QStringLiteral(".zip"), QStringLiteral(".cab"),
                                     QStringLiteral(".rar"), QStringLiteral(".arj"), QStringLiteral(".mp3"),
                                     QStringLiteral(".avi"), QStringLiteral(".mpg"), QStringLiteral(".jpg"),
                                     QStringLiteral(".arc"), QStringLiteral(".tar"), QStringLiteral(".taz"),
                                     QStringLiteral(".tgz"), QStringLiteral(".msi")};
    // The four characters are compared whole, so an entry of another length, such as ".jpeg",
    // could never match; "a.zip?x=1" gives "?x=1" and is no download.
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
    // In "C:\a.zip" the characters after the drive letter are ":\", so the path is not intercepted
    // despite its ending.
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

} // namespace shell::NavigationRules
