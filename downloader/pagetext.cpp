/*
 * Sorts addresses by their ending, finds the link under a point of a text, builds the download,
 * link and picture lists, and reads addresses out of dropped text and shortcut files. The
 * functions keep nothing between calls but constants, so a result depends on the arguments alone.
 * The ending tests at the top serve the classifiers, the hyperlink lookup and the downloads list
 * alike. HTMLLink makes the image lines that imagePage wraps, and saveIndexForCaption gives an
 * index that saveName takes.
 */
#include "downloader/pagetext.h"

#include "platform/core/pathtext.h"

#include <QList>
#include <QRegularExpression>

#include <algorithm>

namespace PageText {

namespace {

// Text shorter than four characters comes back whole. A query counts as the ending: "a.zip?id=12"
// gives "d=12", which is a page.
QString lastFour(const QString& text)
{
    return text.right(4).toLower();
}

bool isDownload(const QString& four)
{
    return four == QLatin1String(".exe") || four == QLatin1String(".zip") || four == QLatin1String(".cab")
        || four == QLatin1String(".rar");
}

bool isMedia(const QString& four)
{
    // "mpeg" stands without a dot because the last four characters of "clip.mpeg" are "mpeg".
    for (const char* e : {".avi", ".mp3", ".wav", ".mpg", ".mid", ".cda", ".wmv", "mpeg"})
        if (four == QLatin1String(e))
            return true;
    return false;
}

Kind kindOfEnding(const QString& text)
{
    const QString four = lastFour(text);
    if (isDownload(four))
        return Kind::Download;
    if (isMedia(four))
        return Kind::Media;
    return Kind::Page;
}

} // namespace

Kind ClassifyUrl(const QString& address)
{
    return kindOfEnding(address);
}

// Kept apart from kindOfEnding because the sets differ: ".jpg" and ".arj" are caught here though
// they class as pages, while ".wav" is media but is not caught.
bool catchesNavigation(const QString& url)
{
    const QString four = lastFour(url);
    for (const char* e : {".exe", ".zip", ".cab", ".rar", ".arj", ".mp3", ".avi", ".mpg", ".jpg"})
        if (four == QLatin1String(e))
            return true;
    return false;
}

Kind statusKind(const QString& text)
{
    const QString four = lastFour(text);
    if (isDownload(four))
        return Kind::Download;
    if (isMedia(four))
        return Kind::Media;
    // Tested after the endings, so a mail address that ends in ".zip" counts as a download.
    if (text.left(6).toUpper() == QLatin1String("MAILTO"))
        return Kind::Mail;
    return Kind::Page;
}

Hyperlink GetHyperlink(const QString& text, qsizetype p, bool atTextStart)
{
    Hyperlink h;
    if (p <= 0 && atTextStart) {
        h.changed = false;
        return h;
    }
    // A point just past the last character (p equal to the size) is accepted; the scans look at p
    // - 1 first, and text[p] is read only below the size.
    if (p < 0 || p > text.size()) {
        h.changed = false;
        return h;
    }
    // On the line's end there is no word, but changed stays true, so the caller still learns that
    // the earlier link no longer applies.
    if (p < text.size() && text[p] == QLatin1Char('\r')) {
        h.panelText.clear();
        return h;
    }
    // The word around the point; both scans begin at the character before it.
    qsizetype start = 0;
    for (qsizetype i = p - 1; i >= 0; --i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            start = i + 1;
            break;
        }
    }
    qsizetype end = text.size();
    // A line feed does not stop this scan, so a point on a line's first character starts at the LF
    // before it and still reaches the word's end. After a blank the scan stops at once with end =
    // p - 1, below start, and the word is empty.
    for (qsizetype i = qMax<qsizetype>(p - 1, 0); i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\r')) {
            end = i;
            break;
        }
    }
    QString word = end > start ? text.mid(start, end - start) : QString();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QStringView at = QStringView(word).mid(i);
        if (at.startsWith(QLatin1String("HTTP"), Qt::CaseInsensitive) || at.startsWith(QLatin1String("WWW."), Qt::CaseInsensitive)
            || at.startsWith(QLatin1String("MAILTO:"), Qt::CaseInsensitive)
            || at.startsWith(QLatin1String("NEWS:"), Qt::CaseInsensitive)) {
            word = at.toString();
            break;
        }
    }
    if (const qsizetype quote = word.indexOf(QLatin1Char('"')); quote >= 0)
        word.truncate(quote);
    h.word = word;
    const bool link = word.startsWith(QLatin1String("http:"), Qt::CaseInsensitive)
        || word.startsWith(QLatin1String("www."), Qt::CaseInsensitive) || word.startsWith(QLatin1String("mailto:"))
        || word.startsWith(QLatin1String("news:"));
    if (link) {
        h.hand = true;
        if (word.startsWith(QLatin1String("mailto:"))) {
            h.picture = Kind::Mail;
            h.panelText = word.mid(7);
        } else {
            h.picture = kindOfEnding(word);
            h.panelText = word;
        }
    } else if (word.contains(QLatin1Char('@'))) {
        // A bare mail address has no scheme to strip, so the panel shows the whole word.
        h.hand = true;
        h.picture = Kind::Mail;
        h.panelText = word;
    } else {
        h.picture = Kind::None;
        h.panelText = QStringLiteral(" ");
    }
    return h;
}

QString downloadsList(const QStringList& addresses)
{
    QString out;
    qsizetype count = 0;
    for (const QString& a : addresses) {
        const QString four = lastFour(a);
        if (isDownload(four) || isMedia(four)) {
            ++count;
            out += a + QStringLiteral("\r\n");
        }
    }
    if (count == 0)
        return QStringLiteral("No Downloads");
    out += QString(37, QLatin1Char('-')) + QStringLiteral("\r\nFound %1 Downloads\r\n").arg(count);
    return out;
}

QString linksList(const QStringList& addresses)
{
    QString out;
    for (const QString& a : addresses)
        out += a + QStringLiteral("\r\n");
    return out;
}

QString droppedAddress(const QString& text)
{
    // Line breaks become blanks before trimming, so a break inside the text survives as one blank
    // while those at the ends vanish.
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    t = t.trimmed();
    if (t.isEmpty())
        return {};
    const QString head = t.left(4).toUpper();
    if (head == QLatin1String("WWW."))
        return QStringLiteral("http://") + t;
    if (head == QLatin1String("HTTP") || head == QLatin1String("MAIL"))
        return t;
    if (t.contains(QLatin1Char('@')))
        return QStringLiteral("mailto:") + t;
    return t;
}

std::optional<QString> shortcutAddress(const QByteArray& file, int fallbackSkip)
{
    if (file.contains('\0'))
        return std::nullopt;
    const QList<QByteArray> lines = file.split('\n');
    // Splitting leaves an empty piece after a final line feed, so a single line that ends in LF
    // counts as two and yields empty text rather than nothing.
    if (lines.size() < 2)
        return std::nullopt;
    QString second = QString::fromUtf8(lines[1]);
    if (second.endsWith(QLatin1Char('\r')))
        second.chop(1);
    if (second.startsWith(QLatin1String("BASEURL=")))
        return second.mid(8);
    if (second.startsWith(QLatin1String("URL=")))
        return second.mid(4);
    // A line no longer than the skip gives empty text, not nullopt, so a caller has to check for
    // both.
    return second.mid(fallbackSkip);
}

QString maskPassword(const QString& text)
{
    // The address is taken apart at the last "@" before the path, so a user name in
    // e-mail form and a password holding "@" are both part of the login: all of the
    // password up to that "@" is masked.
    static const QRegularExpression login(QStringLiteral("(ftp://[^:/\\s]*:)[^/\\s]*@"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(login, QStringLiteral("\\1****@"));
    return out;
}

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The second constant closes the head, so both go before the body, in this order. The page
// declares UTF-8, so whoever writes it to a file must encode it that way.
const QString kMetaType = QStringLiteral("<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">");
const QString kMetaGenerator = QStringLiteral("<META content=\"MSHTML 6.00.2600.0\" name=GENERATOR></HEAD>");

} // namespace

ImageScan HTMLLink(const QString& html)
{
    static const QString kImageEndings[] = {QStringLiteral(".gif"), QStringLiteral(".jpg"), QStringLiteral("jpeg"),
                                            QStringLiteral(".bmp"), QStringLiteral(".ico")};
    ImageScan scan;
    qsizetype from = 0;
    for (;;) {
        qsizetype found = html.indexOf(QLatin1String("src="), from, Qt::CaseInsensitive);
        // Whole words only: the "s" may not continue a word before it.
        while (found > 0 && isWordChar(html.at(found - 1)))
            found = html.indexOf(QLatin1String("src="), found + 1, Qt::CaseInsensitive);
        if (found < 0)
            break;
        qsizetype end = found + 4;
        while (end < html.size() && html.at(end) != QLatin1Char(' ') && html.at(end) != QLatin1Char('\r')
               && html.at(end) != QLatin1Char('\n'))
            ++end;
        const QString attribute = html.mid(found, end - found);
        // Counted before the ending is tested, so the numbers may have gaps: if the second of
        // three is no picture, the lists show images 1 and 3.
        const int n = ++scan.found;
        from = end;
        // The last character is taken for a closing quote or ">": src="b.gif" ends in .gif" and
        // its first four characters are ".gif". Unquoted and without a ">", src=b.gif gives "b.gi"
        // and is passed over.
        const QString ending = attribute.right(5).left(4).toLower();
        if (std::find(std::begin(kImageEndings), std::end(kImageEndings), ending) == std::end(kImageEndings))
            continue;
        QString source = attribute;
        if (source.contains(QLatin1String("file:///"))) {
            // A local picture is shown from its own path.
            source.replace(QLatin1String("file:///"), QLatin1String("/"));
            source.replace(QLatin1String("%20"), QLatin1String(" "));
        }
        // "src=" also turns up in a page's text and scripts, with anything after it:
        // the picture page gets it as one quoted value, never as markup of its own.
        QString value = source.mid(4);
        // The size is tested first because front() and back() need text, and because a lone quote
        // would otherwise pass for a pair.
        if (value.size() >= 2 && value.front() == QLatin1Char('"') && value.back() == QLatin1Char('"'))
            value = value.mid(1, value.size() - 2);
        // "&" is left alone, so entities the page already wrote, such as "&amp;", are not escaped
        // twice.
        value.replace(QLatin1Char('"'), QLatin1String("&quot;"))
            .replace(QLatin1Char('<'), QLatin1String("&lt;"))
            .replace(QLatin1Char('>'), QLatin1String("&gt;"));
        source = source.left(4) + QLatin1Char('"') + value + QLatin1Char('"');
        // The address is joined on after arg(), so a "%1" or "%20" inside it is not taken for a
        // place marker.
        scan.imageLines += QStringLiteral("<IMG alt=\"%1\" hspace=0 ").arg(n) + source
            + QStringLiteral(" align=baseline border=1>&nbsp;\r\n");
        QString listed = attribute;
        listed.remove(QLatin1Char('"'));
        listed.replace(QLatin1String("src="), QStringLiteral("Image %1  ").arg(n));
        scan.listLines += listed + QStringLiteral("\r\n");
    }
    return scan;
}

QString imagePage(const QString& imageLines)
{
    return kMetaType + kMetaGenerator + QStringLiteral("<BODY>\r\n") + imageLines + QStringLiteral("</BODY>");
}

QString blankPage()
{
    return kMetaType + kMetaGenerator + QStringLiteral("<BODY> </BODY>\r\n");
}

// The result counts from 1 in the order of saveName's extension table; a caption with no known
// ending gets 1, the same as RTF.
int saveIndexForCaption(const QString& caption)
{
    const QString three = caption.right(3).toUpper();
    if (caption.right(4).toUpper() == QLatin1String("HTML"))
        return 5;
    if (three == QLatin1String("RTF"))
        return 1;
    if (three == QLatin1String("DOC"))
        return 2;
    if (three == QLatin1String("TXT"))
        return 3;
    if (three == QLatin1String("HTM"))
        return 4;
    return 1;
}

SaveChoice saveName(const QString& chosen, int filterIndex)
{
    static const char* const kExtensions[] = {"rtf", "doc", "txt", "HTM", "HTML"};
    // An index outside the table leaves the name as chosen and saves plain text. Otherwise index 2
    // turns "notes.txt" into "notes.doc" as rich text, and index 4 picks "HTM" as plain text.
    if (filterIndex < 1 || filterIndex > 5)
        return {chosen, false};
    const QString extension = QString::fromLatin1(kExtensions[filterIndex - 1]);
    // Only a dot of the file name itself starts an extension; a dot in a folder name does not.
    return {platform::PathText::changeExtension(chosen, extension), filterIndex <= 2};
}

} // namespace PageText
