/*
 * Pure text edits on paths and quoted strings, except for one lookup that asks the file system
 * whether a path exists.
 */
#include "platform/core/pathtext.h"

#include <QDir>
#include <QFileInfo>

namespace platform::PathText {

QString stripQuotes(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == u' ')
        ++first;
    while (last > first && text.at(last - 1) == u' ')
        --last;
    QString result = text.mid(first, last - first);
    // The size check keeps a lone quote, which both starts and ends the text, from counting as a
    // pair.
    if (result.size() >= 2 && result.startsWith(u'"') && result.endsWith(u'"'))
        return result.mid(1, result.size() - 2);
    return result;
}

QString longPathName(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return QDir::cleanPath(info.absoluteFilePath());
}

QString changeExtension(const QString& path, const QString& extension)
{
    // Without a slash this is 0. For "/a.b/c" the name starts at 5 and the dot is at 2, so "txt"
    // gives "/a.b/c.txt".
    const qsizetype nameStart = path.lastIndexOf(u'/') + 1;
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString base = dot >= nameStart ? path.left(dot) : path;
    return extension.isEmpty() ? base : base + u'.' + extension;
}

QString textAfterLastSlash(const QString& text)
{
    return text.mid(text.lastIndexOf(u'/') + 1);
}

} // namespace platform::PathText
