/*
 * Computes the browser window's small decisions from plain values: positions, status flags, a
 * colour, link markup, a file name and a title. The functions do not call one another and share no
 * changing state, so they can be called in any order. Only the light colour is worked out
 * elsewhere, by the rules in platform::NavigationRules.
 */
#include "htmleditor/auxiliary/browser/browserrules.h"

#include "platform/webview/navigationrules.h"

namespace htmleditor::BrowserRules {

QPoint pullOntoScreen(QPoint topLeft, QSize screen)
{
    // Each axis is tested alone, and an edge exactly at the limit stays: with a width of 15360, x
    // 16000 becomes 13360 but 15360 is kept. Negative edges pass unchanged.
    if (topLeft.x() > screen.width())
        topLeft.setX(screen.width() - 2000);
    if (topLeft.y() > screen.height())
        topLeft.setY(screen.height() - 2000);
    return topLeft;
}

StatusText statusText(const QString& text)
{
    StatusText result;
    // Five characters include the colon, so "https:" does not match.
    result.webAddress = text.left(5).toUpper() == QLatin1String("HTTP:");
    // The tail is four characters, which is why "mpeg" and "jpeg" stand in the table without their
    // dot.
    const QString tail = text.right(4).toLower();
    static const QList<std::pair<int, QStringList>> pictures{
        {3, {QStringLiteral(".exe"), QStringLiteral(".zip"), QStringLiteral(".cab"), QStringLiteral(".rar")}},
        {4,
         {QStringLiteral(".avi"), QStringLiteral(".mp3"), QStringLiteral(".wav"), QStringLiteral(".mpg"),
          QStringLiteral(".mid"), QStringLiteral(".cda"), QStringLiteral(".wmv"), QStringLiteral("mpeg")}},
        {5, {QStringLiteral(".txt"), QStringLiteral(".doc"), QStringLiteral(".rtf"), QStringLiteral(".pdf")}},
        {6, {QStringLiteral(".jpg"), QStringLiteral(".bmp"), QStringLiteral(".gif"), QStringLiteral("jpeg")}},
    };
    for (const auto& [picture, endings] : pictures) {
        if (endings.contains(tail)) {
            result.picture = picture;
            result.statusPicture = true;
            // An ending wins over the mail test below, while webAddress, set earlier, is kept.
            return result;
        }
    }
    if (text.left(6).toUpper() == QLatin1String("MAILTO")) {
        result.mail = true;
        result.picture = 7;
        result.statusPicture = true;
    }
    return result;
}

QColor light(qint64 received, bool complete)
{
    // The same steps as every browser window of the suite; this window has no
    // colour of its own for working offline.
    return platform::NavigationRules::progressLight(received, false, complete);
}

QString pageLinksText(const QStringList& links)
{
    QString text;
    // Taken by value, so escaping leaves the caller's list as it was.
    for (QString address : links) {
        address.replace(QLatin1Char('"'), QStringLiteral("&quot;"))
            .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
            .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
        text += QStringLiteral("<a href=\"") + address + QStringLiteral("\">") + address +
                QStringLiteral("</a><br>\r\n");
    }
    return text;
}

QString shortcutPath(const QString& chosen)
{
    if (chosen.endsWith(QStringLiteral(".url"), Qt::CaseInsensitive))
        return chosen;
    // Both "page" and "page." become "page.URL", without a doubled dot.
    return chosen + (chosen.endsWith(QLatin1Char('.')) ? QStringLiteral("URL") : QStringLiteral(".URL"));
}

QString textSizeErrorTitle(int level)
{
    switch (level) {
    case 3:
        return QStringLiteral(" : Larger v1.04");
    case 2:
        return QStringLiteral(" : Medium v1.04");
    case 1:
        return QStringLiteral(" : Smaller v1.04");
    case 0:
        return QStringLiteral(" : Smallest v1.04");
    // Level 4 also ends here.
    default:
        return QString();
    }
}

} // namespace htmleditor::BrowserRules
