/*
 * Turns raw command line arguments into one path: they can be joined, stripped of quotes and
 * resolved against a folder.
 */
#include "hexview/commandline.h"

#include <QDir>
#include <QFileInfo>

namespace hexview::CommandLine {

QString StripQuotes(const QString& text)
{
    const QString t = text.trimmed();
    // The length test keeps a lone quote character, which is both start and end, from being cut.
    if (t.size() >= 2 && t.startsWith(QLatin1Char('"')) && t.endsWith(QLatin1Char('"')))
        return t.mid(1, t.size() - 2);
    return t;
}

QString GetLongPath(const QString& path, const QString& workingFolder)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(QDir(workingFolder).absoluteFilePath(path));
    // A link whose target is missing still counts as existing here.
    if (!info.exists() && !info.isSymLink())
        return QString();
    return QDir::cleanPath(info.absoluteFilePath());
}

QString join(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& a : arguments) {
        if (!a.isEmpty())
            parts << a;
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace hexview::CommandLine
