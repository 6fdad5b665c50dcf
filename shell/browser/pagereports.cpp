/*
 * Builds report pages, note pages and note file names as plain strings, and sorts links and file
 * names by their endings. The HTML reports share a path: headLines makes the top, the links are
 * filtered where needed, and anchor turns each one into escaped markup or, for a script address,
 * bare text. Note names are made from a date, cleaned by safeFileName when they hold a foreign
 * caption, and can then be given to freePath, which looks at the disk but creates nothing. No
 * function keeps changing state between calls.
 */
#include "shell/browser/pagereports.h"

#include "platform/core/outsidename.h"

#include "shell/module1.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace shell::PageReports {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Both row starts leave the row and its cell open; rowBody closes them, so the two must be used as
// a pair.
const QString kGrey = QStringLiteral("<TR><TD vAlign=top bgColor=#E2E2E2>");
const QString kYellow = QStringLiteral("<TR><TD vAlign=top bgColor=#FFFFC1>");
const QString kTableStart = QStringLiteral("<TABLE cellSpacing=1 cellPadding=1  align=center border=0>");

// The double quote is escaped along with the angle brackets and the ampersand, and anchor depends
// on that to keep an address inside its quoted attribute. A single quote stays as it is, so
// attributes built from this must use double quotes.
QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

// An address as a link whose text is the address again; a script address as text.
QString anchor(const QString& address, const QString& open, const QString& close)
{
    if (isScriptAddress(address))
        return escaped(address);
    // `open` has to end right after "href=", because the opening quote is added here. The address
    // a?x=1&y=2 is written as a?x=1&amp;y=2 in both the attribute and the visible text.
    return open + QLatin1Char('"') + escaped(address) + QStringLiteral("\">") + escaped(address) + close;
}

// `heading` goes in as markup and is not escaped, unlike the title, so pass only fixed text.
QString headLines(const QString& heading, const PageLinks& page)
{
    return QStringLiteral("<P align=center><FONT color=#ff0000><STRONG> ") + heading + escaped(page.title) +
           QStringLiteral("</FONT><br>") + kCrLf + QStringLiteral("URL: ") +
           anchor(page.address, QStringLiteral("<a href="), QStringLiteral("</A>")) +
           QStringLiteral("</STRONG></P>") + kCrLf;
}

QString rowBody(const QString& link)
{
    return QStringLiteral("<P>") + anchor(link, QStringLiteral("<A href="), QStringLiteral("</A>")) +
           QStringLiteral("</P></TD></TR>");
}

// Finds the first character of a Qt date or time format that is not a letter, a blank or a quote:
// "dd.MM.yy" gives "." and "HH:mm" gives ":". Quotes are skipped because Qt puts them around
// literal words.
QChar separatorOf(const QString& format, QChar fallback)
{
    for (const QChar c : format) {
        if (!c.isLetter() && !c.isSpace() && c != QLatin1Char('\''))
            return c;
    }
    return fallback;
}

} // namespace

bool isDownload(const QString& link)
{
    // "mpeg" has no dot because four characters leave no room for one. A link shorter than four
    // characters is compared whole and matches nothing.
    static const QStringList tails = {
        QStringLiteral(".exe"), QStringLiteral(".zip"), QStringLiteral(".cab"), QStringLiteral(".rar"),
        QStringLiteral(".arj"), QStringLiteral(".mp3"), QStringLiteral(".avi"), QStringLiteral(".mpg"),
        QStringLiteral(".jpg"), QStringLiteral(".arc"), QStringLiteral(".tar"), QStringLiteral(".taz"),
        QStringLiteral(".tgz"), QStringLiteral(".txt"), QStringLiteral(".doc"), QStringLiteral(".rtf"),
        QStringLiteral(".pdf"), QStringLiteral(".wav"), QStringLiteral(".mid"), QStringLiteral(".cda"),
        QStringLiteral(".wmv"), QStringLiteral("mpeg"), QStringLiteral(".msi")};
    return tails.contains(link.right(4).toLower());
}

bool isMailLink(const QString& link)
{
    return link.left(6).toUpper() == QLatin1String("MAILTO");
}

bool isScriptAddress(const QString& link)
{
    // Browsers skip leading blanks and control characters and ignore tabs and
    // line breaks inside the scheme, so compare what they would see.
    QString scheme;
    for (const QChar c : link) {
        // Blanks are dropped only before the scheme begins; a later one is kept and spoils the
        // match, so "java script:" is not a script address while a tab in the same place is
        // ignored.
        if (scheme.isEmpty() && c.unicode() <= 0x20)
            continue;
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char(':'))
            break;
        scheme.append(c.toLower());
        // The longest scheme looked for, "javascript", has ten characters, so an eleventh settles
        // the answer without reading the rest of a long address.
        if (scheme.size() > 10)
            return false;
    }
    return scheme == QLatin1String("javascript") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("vbscript");
}

QString linksPage(const PageLinks& page)
{
    QString text = headLines(QStringLiteral("Links in Page: "), page) + kTableStart + kCrLf;
    // Rows at even positions are grey and those at odd positions yellow; repeated links are kept,
    // and an empty list leaves a table without rows.
    for (qsizetype i = 0; i < page.links.size(); ++i)
        text += (i % 2 == 0 ? kGrey : kYellow) + kCrLf + rowBody(page.links.at(i)) + kCrLf;
    return text + QStringLiteral("</TABLE>") + kCrLf;
}

QString downloadsPage(const PageLinks& page)
{
    QString text = headLines(QStringLiteral("Links in Page: "), page) +
                   QStringLiteral("<P align=center><STRONG>Downloads in this page (Press Right click to call your "
                                  "Download mananger) </STRONG></P>") +
                   kCrLf + kTableStart + kCrLf;
    // Counts the rows written, not the links seen, so the colours still alternate when links are
    // skipped: downloads at positions 0 and 2 become a grey and a yellow row. It also tells
    // whether anything was found.
    int count = 0;
    for (const QString& link : page.links) {
        if (!isDownload(link))
            continue;
        text += (count % 2 == 0 ? kGrey : kYellow) + rowBody(link) + kCrLf;
        ++count;
    }
    if (count == 0)
        text += QStringLiteral("<P><FONT color=#ff0000><STRONG>No Downloads in this page  </STRONG></P>") + kCrLf;
    return text + QStringLiteral("</TABLE>") + kCrLf;
}

QString emailsPage(const PageLinks& page)
{
    QString text = headLines(QStringLiteral("Emails in Page: "), page);
    int count = 0;
    for (const QString& link : page.links) {
        if (!isMailLink(link))
            continue;
        // The whole link is shown, so the visible text keeps its "mailto:" prefix.
        text += anchor(link, QStringLiteral("<a href="), QStringLiteral("</a>")) + QStringLiteral("<br>") + kCrLf;
        ++count;
    }
    if (count == 0)
        text += QStringLiteral("<P><FONT color=#ff0000><STRONG>No Emails in this page  </STRONG></P>") + kCrLf;
    return text;
}

// Nothing is escaped here, since the result is plain text and not HTML; script addresses are
// listed like the others.
QString linksText(const QStringList& links)
{
    QString text;
    for (const QString& link : links)
        text += link + kCrLf;
    return text;
}

// Notes are written as UTF-8 (new files are), and say so.
QString notesTemplate(const QString& date, const QString& time)
{
    QString text = QStringLiteral("<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
                                  "<META content=\"MSHTML 6.00.2600.0\" name=GENERATOR></HEAD>"
                                  "<BODY background=spiral.jpg><TABLE Align=\"center\" Border=\"0\" "
                                  "cellpadding=\"0\" width=600 cellspacing=\"0\" "
                                  "style=\"WIDTH: 600px; HEIGHT: 456px\">"
                                  "<TR>\r\n<TD VALIGN=top >\r\n<P>\r\n</P>\r\n");
    text += QStringLiteral("<P align=center>Day ") + date + QLatin1Char(' ') + time +
            QStringLiteral(" Web Notes and Drop objects</P>");
    text += QStringLiteral("</TD>\r\n</TR>");
    // Each pass ends by opening another row; the last one opened is the row that the welcome cell
    // below fills, which is why that text starts with a cell.
    for (int i = 0; i < 25; ++i)
        text += QStringLiteral("<TR><TD VALIGN=top ><P>&nbsp;</P></TD></TR><TR>");
    text += QStringLiteral(
        "<TD vAlign=top><P><FONT size=2>*&nbsp;*Welcome to Interactive Web Notepad ,To add your Web Text, Links "
        "and Objects:"
        "<BR>1. Select(Mark!) Web object From&nbsp;a Web Browser "
        "<BR>2. Drag and drop objects to this page"
        "<BR>3. Save(Ctrl + S) to memo, ( Ctrl+E ) to Navigate"
        "</FONT></P></TD></TR><TR></TR></TBODY></TABLE></FONT></P><P>&nbsp;</P></BODY></HTML>");
    return text + kCrLf;
}

// `content` is inserted as markup, so plain text has to be escaped by the caller first.
QString notePage(const QString& content)
{
    return QStringLiteral("<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
                          "<META content=\"MSHTML 6.00.2600.0\" name=GENERATOR></HEAD><BODY><P>") +
           content + QStringLiteral("</P></BODY></HTML>") + kCrLf;
}

QString headingDate(const QDateTime& when, QChar separator)
{
    const QString s(separator);
    // The separator is quoted so that Qt copies it literally instead of reading it as part of the
    // format. With "/" the pattern becomes dd'/'MM'/'yy, and 5 March 2007 gives 05/03/07. Capital
    // MM is the month; mm would be minutes.
    return when.toString(QStringLiteral("dd'%1'MM'%1'yy").arg(s));
}

QString headingTime(const QDateTime& when, QChar separator)
{
    return when.toString(QStringLiteral("HH'%1'mm").arg(QString(separator)));
}

QChar systemDateSeparator()
{
    return separatorOf(QLocale::system().dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
}

QChar systemTimeSeparator()
{
    return separatorOf(QLocale::system().timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

QString newNoteName(const QDateTime& when)
{
    // "Day" is quoted because Qt would otherwise read letters in it as date fields. The name is
    // exact only to the minute, so two notes made in the same minute get the same one until
    // freePath tells them apart.
    return when.toString(QStringLiteral("'Day'dd-MM-yy_HH-mm")) + QStringLiteral(".html");
}

QString keptNoteName(const QDateTime& when, const QString& caption)
{
    // The cleaning runs over the joined name, so a slash or ".." in the caption is removed as
    // well.
    return safeFileName(when.toString(QStringLiteral("'Day'dd-MM-yy_HH-mm ")) + Module1::UrlToTitle(caption) +
                        QStringLiteral(".html"));
}

QString safeFileName(const QString& name)
{
    QString result;
    for (const QChar c : name) {
        // Separators must go before the dots are looked at: "./." turns into ".." only once its
        // slash is gone.
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            continue;
        result.append(c);
    }
    // One pass is not enough, since "...." first becomes ".." and only then "."; each pass
    // shortens the text, so the loop ends.
    while (result.contains(QLatin1String("..")))
        result.replace(QLatin1String(".."), QLatin1String("."));
    // Never hidden, never empty, never longer than a file system takes.
    return platform::OutsideName::fileName(result, QStringLiteral("note"));
}

namespace {

// Anything under the name takes it: a link as well, also one to no file, which is
// never written through.
bool taken(const QString& path)
{
    // exists() follows a link and answers false when the target is missing, so the link itself has
    // to be asked about separately.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

} // namespace

// The path is looked up, not reserved: two calls with no file created in between return the same
// one.
QString freePath(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    QString candidate = dir.filePath(fileName);
    if (!taken(candidate))
        return candidate;
    // Only the last dot counts, so "a.tar.gz" becomes "a.tar (2).gz". A dot in first place starts
    // no extension, and the number then goes at the very end.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 2;; ++n) {
        candidate = dir.filePath(stem + QStringLiteral(" (%1)").arg(n) + extension);
        if (!taken(candidate))
            return candidate;
    }
}

OpenKind openKind(const QString& fileName)
{
    const QString tail = fileName.right(3).toUpper();
    static const QStringList pictures = {QStringLiteral("BMP"), QStringLiteral("GIF"), QStringLiteral("JPG"),
                                         QStringLiteral("ICO"), QStringLiteral("WMF")};
    if (pictures.contains(tail))
        return OpenKind::Picture;
    if (tail == QLatin1String("RTF"))
        return OpenKind::RichText;
    if (tail == QLatin1String("TXT") || tail == QLatin1String("NFO"))
        return OpenKind::Text;
    if (tail == QLatin1String("URL"))
        return OpenKind::Shortcut;
    // Any other ending, an empty name included, is opened as a page; "index.html" gets here with
    // "TML".
    return OpenKind::Page;
}

// "HTML" is compared without its dot, so "page.xhtml" passes too.
bool isHtmlName(const QString& fileName)
{
    const QString tail = fileName.right(4).toUpper();
    return tail == QLatin1String(".HTM") || tail == QLatin1String("HTML");
}

} // namespace shell::PageReports
