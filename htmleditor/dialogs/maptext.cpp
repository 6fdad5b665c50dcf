/*
 * Text helpers for the page map: sorting out structure tags, trimming a leading line break and
 * replacing text.
 */
#include "htmleditor/dialogs/maptext.h"

#include <QStringList>

namespace htmleditor::map {

// The comparison is exact, so callers must pass the tag in lower case.
bool isStructureTag(const QString& lowerTag)
{
    static const QStringList tags = {"meta", "link",     "head",  "body",     "title", "!",
                                     "script", "frameset", "frame", "noframes", "html"};
    return tags.contains(lowerTag);
}

QString shownHtml(const QString& outerHtml)
{
    // The pair must lie wholly within these four characters; one that straddles the cut stays.
    QString head = outerHtml.left(4);
    head.remove(QStringLiteral("\r\n"));
    return head + outerHtml.mid(4);
}

int replaceAllNoCase(QString& text, const QString& oldText, const QString& newText)
{
    // An empty search text would match without advancing and loop forever.
    if (oldText.isEmpty())
        return 0;
    qsizetype at = text.indexOf(oldText, 0, Qt::CaseInsensitive);
    if (at < 0)
        return 0;
    const int first = static_cast<int>(at + 1);
    QString result;
    qsizetype last = 0;
    while (at >= 0) {
        result += QStringView(text).mid(last, at - last);
        result += newText;
        last = at + oldText.size();
        // Searches the untouched original, so inserted text is never matched again.
        at = text.indexOf(oldText, last, Qt::CaseInsensitive);
    }
    result += QStringView(text).mid(last);
    text = result;
    return first;
}

} // namespace htmleditor::map
