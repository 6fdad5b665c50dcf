/*
 * Turns a position in a paragraph into the word under the pointer, with its status text and
 * picture, and a link into the address to open. find() bounds the word by blanks and line ends,
 * passes it through cut() and sorts the result by its prefix or an "@". openTarget() works
 * separately on the text handed to it. Nothing is kept between calls.
 */
#include "notepad/hyperlink.h"

namespace Hyperlink {
namespace {

// A paragraph's own line break (a soft line end) ends a word like a line end.
bool isLineEnd(QChar c)
{
    return c == u'\r' || c == u'\n' || c == QChar(0x2028);
}

} // namespace

QString cut(const QString& word)
{
    QString w = word;
    for (qsizetype i = 0; i < w.size(); ++i) {
        const QStringView rest = QStringView(w).mid(i);
        if (rest.startsWith(QLatin1String("HTTP"), Qt::CaseInsensitive)
            || rest.startsWith(QLatin1String("WWW."), Qt::CaseInsensitive)
            || rest.startsWith(QLatin1String("MAILTO:"), Qt::CaseInsensitive)
            || rest.startsWith(QLatin1String("NEWS:"), Qt::CaseInsensitive)) {
            w = w.mid(i);
            break;
        }
    }
    const qsizetype quote = w.indexOf(u'"');
    if (quote >= 0)
        w.truncate(quote);
    return w;
}

Found find(const QString& paragraph, int offset)
{
    Found found;
    if (offset < 0 || offset >= paragraph.size() || isLineEnd(paragraph.at(offset)))
        return found; // past the end of the line: the panel empties

    // The scan starts at the character before the pointer's (the line end
    // before a paragraph's first character stops nothing going forward).
    const int from = offset - 1;
    int start = 0;
    for (int i = from; i >= 0; --i) {
        const QChar c = paragraph.at(i);
        if (c == u' ' || isLineEnd(c)) {
            start = i + 1;
            break;
        }
    }
    int end = int(paragraph.size()) - 1;
    for (int i = std::max(from, 0); i < paragraph.size(); ++i) {
        const QChar c = paragraph.at(i);
        if (c == u' ' || c == u'\r' || c == QChar(0x2028)) {
            end = i - 1;
            break;
        }
    }
    const QString w = end < start ? QString() : cut(paragraph.mid(start, end - start + 1));
    found.word = w;

    const QString lower = w.toLower();
    if (lower.startsWith(QLatin1String("http:/")) || lower.startsWith(QLatin1String("www."))
        || w.startsWith(QLatin1String("telnet:")) || w.startsWith(QLatin1String("news:/"))
        || w.startsWith(QLatin1String("https:")) || lower.startsWith(QLatin1String("ftp://"))) {
        found.hand = true;
        found.picture = QStringLiteral("link");
        found.panelText = lower.startsWith(QLatin1String("www.")) ? QStringLiteral("http://") + w : w;
    } else if (lower.startsWith(QLatin1String("mailto:"))) {
        found.hand = true;
        found.picture = QStringLiteral("mail");
        found.panelText = QString(w).remove(QStringLiteral("mailto:"));
    } else if (w.contains(u'@')) {
        found.hand = true;
        found.picture = QStringLiteral("mail");
        found.panelText = w;
    } else {
        found.panelText = QStringLiteral(" ");
    }
    return found;
}

std::optional<QString> openTarget(const QString& link)
{
    if (link.startsWith(QLatin1String("http:")) || link.startsWith(QLatin1String("mailto:")))
        return link;
    if (link.startsWith(QLatin1String("www.")))
        return QStringLiteral("http://") + link;
    // A word with "mailto:" in front has already returned above, so the scheme is not added twice.
    if (link.contains(u'@'))
        return QStringLiteral("mailto:") + link;
    return std::nullopt;
}

} // namespace Hyperlink
