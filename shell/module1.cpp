#include "shell/module1.h"

#include "platform/core/internetshortcut.h"
#include "platform/widgets/messagebox.h"
#include "platform/core/pathtext.h"
#include "platform/core/registrytext.h"
#include "platform/widgets/windowplacement.h"

#include <QUrl>

#include <utility>

namespace Module1 {

QString RegReadString(const platform::RegistryStore& store, platform::RegRoot root, const QString& subKey,
                      const QString& valueName, const QString& fallback)
{
    return platform::readRegistryString(store, root, subKey, valueName, fallback);
}

QString UrlToTitle(const QString& text)
{
    // Applied in this order, each to the result of the one before ("html" before "htm").
    static const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("\\"), QStringLiteral(" ")}, {QStringLiteral("/"), QStringLiteral(" ")},
        {QStringLiteral(":"), QString()},            {QStringLiteral("."), QString()},
        {QStringLiteral(","), QString()},            {QStringLiteral("http"), QString()},
        {QStringLiteral("www"), QString()},          {QStringLiteral(":"), QString()},
        {QStringLiteral("="), QString()},            {QStringLiteral("%"), QStringLiteral(" ")},
        {QStringLiteral("\r\n"), QString()},         {QStringLiteral("html"), QString()},
        {QStringLiteral("htm"), QString()},
    };
    QString title = text;
    for (const auto& [find, with] : replacements)
        title.replace(find, with, Qt::CaseSensitive);
    return title;
}

QString StripQuotes(const QString& text)
{
    return platform::PathText::stripQuotes(text);
}

QString LongPathName(const QString& path)
{
    return platform::PathText::longPathName(path);
}

QString TextAfterLastSlash(const QString& text)
{
    return platform::PathText::textAfterLastSlash(text);
}

QString UrlToLocalPath(const QString& address)
{
    const QString prefix = address.left(4).toLower();
    if (prefix != QLatin1String("file") && prefix != QLatin1String("res:"))
        return address;
    // A file address names its path encoded: the path shown is the file's own,
    // every letter decoded (not only spaces), so that it is entered again as
    // that file. An address with a part or query of a page stays as it is, to
    // be entered as an address.
    if (prefix == QLatin1String("file")) {
        const QUrl url(address, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.hasQuery() && !url.hasFragment())
            return url.toLocalFile();
        return address;
    }
    // Paths are native here: the "/" after the scheme is the root of the path
    // and stays, and no separator needs turning round.
    QString path = address;
    path.replace(QStringLiteral("http:///"), QStringLiteral("/"), Qt::CaseSensitive);
    path.replace(QStringLiteral("file:///"), QStringLiteral("/"), Qt::CaseSensitive);
    path.replace(QStringLiteral("%20"), QStringLiteral(" "), Qt::CaseSensitive);
    return path;
}

void OpenInternetShortcut(const QString& path, ShortcutHost& host, QWidget* parent)
{
    const platform::InternetShortcut::ReadResult shortcut = platform::InternetShortcut::read(path);
    if (!shortcut.readable) {
        platform::showMessage(parent, QStringLiteral("Velmora"), shortcut.error, platform::MsgButtons::Ok);
        return;
    }
    if (shortcut.address.isEmpty())
        return;
    QString address = shortcut.address;
    // Only the scheme goes; an "http://" further in (a redirect's query) is part of the address.
    static const QString plainWeb = QStringLiteral("http://");
    if (address.startsWith(plainWeb, Qt::CaseSensitive))
        address.remove(0, plainWeb.size());
    host.setActiveAddressTip(address);
    host.navigateActive(address);
}

QString ChangeExtension(const QString& path, const QString& extension)
{
    return platform::PathText::changeExtension(path, extension);
}

void MakeTopmost(QWidget* window)
{
    platform::setTopmost(window, true);
}

} // namespace Module1
