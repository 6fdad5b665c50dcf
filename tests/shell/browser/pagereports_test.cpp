// The page reports, shortcut file, web-note names and Open dispatch as plain texts.
#include "shell/browser/pagereports.h"

#include "platform/core/textfile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace shell::PageReports;

namespace {

// The two row openings of the report tables. The first listed link gets the grey one, the second
// the yellow one, the third grey again. Each opens a TR and a TD that row() closes.
const QString grey = QStringLiteral("<TR><TD vAlign=top bgColor=#E2E2E2>");
const QString yellow = QStringLiteral("<TR><TD vAlign=top bgColor=#FFFFC1>");

// Gives the rest of a table row after the grey or yellow opening. The link goes in unescaped, so
// use it only for links that read the same once escaped for HTML.
QString row(const QString& link)
{
    // QString::arg fills every occurrence of the marker, so the one argument gives both the href
    // and the visible text.
    return QStringLiteral("<P><A href=\"%1\">%1</A></P></TD></TR>").arg(link);
}

} // namespace

// Only the last four characters count, with no need for a dot: "xmpeg" passes because it ends in
// "mpeg", while "d.jpeg" ends in "jpeg" and fails. A query or fragment moves the tail, so
// "e.zip?x=1" is judged by "?x=1". "zip" is shorter than four characters and is no download.
TEST(PageReports, DownloadTailsAreTheLastFourCharactersLowerCased)
{
    const struct {
        const char* link;
        bool download;
    } cases[] = {
        {"http://h/a.zip", true},     {"http://h/f.ZIP", true},       {"http://h/c.Mpeg", true},
        {"http://h/c.mpg", true},     {"http://h/setup.msi", true},   {"http://h/xmpeg", true},
        {"http://h/d.jpeg", false},   {"http://h/e.zip?x=1", false},  {"http://h/x.gz", false},
        {"http://h/b.html", false},   {"http://h/a.zip#top", false},  {"zip", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isDownload(QString::fromLatin1(c.link)), c.download) << c.link;
}

// Colours alternate over the rows written, not over the links read: b.html is skipped between
// a.zip and c.Mpeg, yet c.Mpeg still gets yellow and f.ZIP grey. The whole text is compared, so
// each CRLF and double space counts.
TEST(PageReports, DownloadsPageListsOnlyDownloadsInAlternatingRows)
{
    const PageLinks page{QStringLiteral("Files"), QStringLiteral("http://127.0.0.1/files.html"),
                         {QStringLiteral("http://h/a.zip"), QStringLiteral("http://h/b.html"),
                          QStringLiteral("http://h/c.Mpeg"), QStringLiteral("http://h/d.jpeg"),
                          QStringLiteral("http://h/e.zip?x=1"), QStringLiteral("http://h/f.ZIP")}};
    const QString expected =
        QStringLiteral("<P align=center><FONT color=#ff0000><STRONG> Links in Page: Files</FONT><br>\r\n"
                       "URL: <a href=\"http://127.0.0.1/files.html\">http://127.0.0.1/files.html</A></STRONG></P>\r\n"
                       "<P align=center><STRONG>Downloads in this page (Press Right click to call your Download "
                       "mananger) </STRONG></P>\r\n"
                       "<TABLE cellSpacing=1 cellPadding=1  align=center border=0>\r\n") +
        grey + row(QStringLiteral("http://h/a.zip")) + QStringLiteral("\r\n") + yellow +
        row(QStringLiteral("http://h/c.Mpeg")) + QStringLiteral("\r\n") + grey + row(QStringLiteral("http://h/f.ZIP")) +
        QStringLiteral("\r\n</TABLE>\r\n");
    EXPECT_EQ(downloadsPage(page), expected);

    // With nothing to list, the message stands between the table's opening and closing tags, and
    // the table is still closed.
    const QString none = downloadsPage({QStringLiteral("T"), QStringLiteral("http://h/"), {}});
    EXPECT_TRUE(none.endsWith(QStringLiteral(
        "border=0>\r\n<P><FONT color=#ff0000><STRONG>No Downloads in this page  </STRONG></P>\r\n</TABLE>\r\n")));
}

// The same address twice gives two rows, each taking its turn in the colours, and a mailto link is
// listed like the rest. Here a CRLF follows the row's opening, which the downloads page does not
// have.
TEST(PageReports, LinksPageAlternatesRowsAndKeepsDuplicates)
{
    const QString a = QStringLiteral("http://h/a");
    const PageLinks page{QStringLiteral("T"), QStringLiteral("http://h/"), {a, a, QStringLiteral("mailto:x@y")}};
    const QString expected =
        QStringLiteral("<P align=center><FONT color=#ff0000><STRONG> Links in Page: T</FONT><br>\r\n"
                       "URL: <a href=\"http://h/\">http://h/</A></STRONG></P>\r\n"
                       "<TABLE cellSpacing=1 cellPadding=1  align=center border=0>\r\n") +
        grey + QStringLiteral("\r\n") + row(a) + QStringLiteral("\r\n") + yellow + QStringLiteral("\r\n") + row(a) +
        QStringLiteral("\r\n") + grey + QStringLiteral("\r\n") + row(QStringLiteral("mailto:x@y")) +
        QStringLiteral("\r\n</TABLE>\r\n");
    EXPECT_EQ(linksPage(page), expected);
    // An empty link list leaves a table without rows and, unlike the downloads and emails pages,
    // without a message.
    EXPECT_TRUE(linksPage({QStringLiteral("T"), QStringLiteral("http://h/"), {}})
                    .endsWith(QStringLiteral("border=0>\r\n</TABLE>\r\n")));
}

// The match is on the start of the link, so "mailto:" inside a query does not count. The link is
// written as found, keeping its capitals and its subject.
TEST(PageReports, EmailsPageTakesLinksBeginningWithMailtoInAnyCase)
{
    const PageLinks page{QStringLiteral("T"), QStringLiteral("http://h/"),
                         {QStringLiteral("MAILTO:A@B"), QStringLiteral("http://h/?mailto:x"),
                          QStringLiteral("mailto:c@d?subject=Hi")}};
    EXPECT_EQ(emailsPage(page),
              QStringLiteral("<P align=center><FONT color=#ff0000><STRONG> Emails in Page: T</FONT><br>\r\n"
                             "URL: <a href=\"http://h/\">http://h/</A></STRONG></P>\r\n"
                             "<a href=\"MAILTO:A@B\">MAILTO:A@B</a><br>\r\n"
                             "<a href=\"mailto:c@d?subject=Hi\">mailto:c@d?subject=Hi</a><br>\r\n"));
    // The list holds a link here, so the message depends on finding no mailto link, not on the
    // list being empty.
    EXPECT_TRUE(emailsPage({QStringLiteral("T"), QStringLiteral("http://h/"), {QStringLiteral("http://h/x")}})
                    .endsWith(QStringLiteral("</STRONG></P>\r\n<P><FONT color=#ff0000><STRONG>No Emails in this page  "
                                             "</STRONG></P>\r\n")));
}

// Titles and links come from the page being reported on, so their markup must show as text in the
// report and must not run there.
TEST(PageReports, TitleAndAddressesAreEscapedAndScriptLinksAreText)
{
    // The second link begins with a space and a tab and ends in ".zip", so it counts as a download
    // by its tail and reaches the downloads page too. The last one tries to close the href from
    // inside a mailto link.
    const PageLinks page{QStringLiteral("<script>alert(\"x\")</script>"),
                         QStringLiteral("http://h/?a=\"><b>"),
                         {QStringLiteral("javascript:alert(1)"), QStringLiteral(" \tJavaScript:alert(2).zip"),
                          QStringLiteral("DATA:text/html,<script>1</script>.exe"), QStringLiteral("mailto:\"><i>")}};
    // The three reports share the heading with title and address, so the escaped forms are looked
    // for in each of them.
    for (const QString& report : {linksPage(page), downloadsPage(page), emailsPage(page)}) {
        EXPECT_FALSE(report.contains(QStringLiteral("<script>"))) << report.toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;")));
        EXPECT_TRUE(report.contains(QStringLiteral("href=\"http://h/?a=&quot;&gt;&lt;b&gt;\"")));
        EXPECT_FALSE(report.contains(QStringLiteral("href=\"javascript"), Qt::CaseInsensitive));
        EXPECT_FALSE(report.contains(QStringLiteral("href=\" \tJavaScript"), Qt::CaseInsensitive));
        EXPECT_FALSE(report.contains(QStringLiteral("href=\"data"), Qt::CaseInsensitive));
        EXPECT_FALSE(report.contains(QStringLiteral("<i>")));
    }
    // A script link keeps its row and its text but loses the anchor around it.
    EXPECT_TRUE(linksPage(page).contains(QStringLiteral("<P>javascript:alert(1)</P></TD></TR>")));
    // Browsers drop leading control characters and tabs inside a scheme when they read an address,
    // so this one still counts as a script address.
    EXPECT_TRUE(isScriptAddress(QStringLiteral("\x01java\tscript:x")));
    // The scheme must stand at the start; the same word later in a path is harmless text.
    EXPECT_FALSE(isScriptAddress(QStringLiteral("http://h/javascript:x")));
}

TEST(PageReports, LinksTextHasOneLinePerLink)
{
    // The last line ends in CRLF as well, and duplicates stay in their order.
    EXPECT_EQ(linksText({QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("mailto:b")}),
              QStringLiteral("a\r\na\r\nmailto:b\r\n"));
    EXPECT_EQ(linksText({}), QString());
}

TEST(PageReports, NoteNamesUseHyphensLeadingZerosAndStayInTheirFolder)
{
    // Day, month and hour have one digit here, so a missing leading zero would show in the names
    // below.
    const QDateTime when(QDate(2007, 3, 5), QTime(9, 5));
    EXPECT_EQ(newNoteName(when), QStringLiteral("Day05-03-07_09-05.html"));
    EXPECT_EQ(keptNoteName(when, QStringLiteral("My Page")), QStringLiteral("Day05-03-07_09-05 My Page.html"));
    // The ".." parts vanish and each slash becomes a space. Two leading slashes and the space
    // after the time make the three spaces before "etc".
    EXPECT_EQ(keptNoteName(when, QStringLiteral("../../etc/x")), QStringLiteral("Day05-03-07_09-05   etc x.html"));
    // A long title still gives a name the file system takes, twice in the same minute.
    const QString longTitle = QString(300, QChar(0x4E2D)) + QString::fromUtf8("\xF0\x9F\x98\x80").repeated(50);
    // In UTF-8 the title takes 300 times 3 plus 50 times 4 bytes, 1100 in all, well over the 255
    // bytes that common file systems allow for a name.
    const QString kept = keptNoteName(when, longTitle);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("Day05-03-07_09-05 ") + QChar(0x4E2D))) << kept.toStdString();
    EXPECT_TRUE(kept.endsWith(QStringLiteral(".html"))) << kept.toStdString();
    QTemporaryDir notes;
    // The first turn creates the file, so the second must get another, longer name from freePath,
    // and that one must still open.
    for (int i = 0; i < 2; ++i) {
        QFile file(freePath(notes.path(), kept));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << file.errorString().toStdString();
    }
    EXPECT_EQ(QDir(notes.path()).entryList(QDir::Files).size(), 2);
    // Each of these characters is 4 bytes in UTF-8 and two QChars in a QString. Of the 400 bytes,
    // 200 remain, which is 50 whole characters.
    EXPECT_EQ(safeFileName(QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100)).toUtf8(),
              QString::fromUtf8("\xF0\x9F\x98\x80").repeated(50).toUtf8())
        << "a character is never cut in half";
    EXPECT_EQ(headingDate(when, QLatin1Char('.')), QStringLiteral("05.03.07"));
    EXPECT_EQ(headingTime(when, QLatin1Char(':')), QStringLiteral("09:05"));
    // Backslashes are refused like slashes, and a name made only of forbidden parts, such as ".."
    // or "/", must still come out non-empty.
    for (const char* raw : {"..", "a/../b", "..\\..\\x", "\n..", "/"}) {
        const QString name = safeFileName(QString::fromLatin1(raw));
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                     name.contains(QLatin1String("..")) || name.isEmpty())
            << raw << " -> " << name.toStdString();
    }
}

TEST(PageReports, FreePathCountsUpInsteadOfReplacing)
{
    QTemporaryDir dir;
    // freePath only picks a name and creates nothing, so the loop's first call gets this same path
    // again.
    const QString first = freePath(dir.path(), QStringLiteral("Day05-03-07_09-05.html"));
    EXPECT_EQ(first, QDir(dir.path()).filePath(QStringLiteral("Day05-03-07_09-05.html")));
    // Each turn takes the path that is free now and asks again: with the plain name taken the
    // answer is "(2)", with that taken too it is "(3)". The number goes before the extension.
    for (const QString& expected : {QStringLiteral("Day05-03-07_09-05 (2).html"), QStringLiteral("Day05-03-07_09-05 (3).html")}) {
        QFile file(QDir(dir.path()).filePath(QFileInfo(freePath(dir.path(), QStringLiteral("Day05-03-07_09-05.html"))).fileName()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        EXPECT_EQ(freePath(dir.path(), QStringLiteral("Day05-03-07_09-05.html")), QDir(dir.path()).filePath(expected));
    }
}

TEST(PageReports, NotesTemplateIsOneLineWithItsPieces)
{
    const QString text = notesTemplate(QStringLiteral("05/03/07"), QStringLiteral("14:30"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
                                               "<META content=\"MSHTML 6.00.2600.0\" name=GENERATOR></HEAD>"
                                               "<BODY background=spiral.jpg>")));
    EXPECT_TRUE(text.contains(QStringLiteral("<P align=center>Day 05/03/07 14:30 Web Notes and Drop objects</P></TD>\r\n</TR>")));
    // QString::count also counts overlapping matches, so the closing <TR> of one match may be the
    // opening one of the next.
    EXPECT_EQ(text.count(QStringLiteral("<TR><TD VALIGN=top ><P>&nbsp;</P></TD></TR><TR>")), 25);
    EXPECT_TRUE(text.endsWith(QStringLiteral("</TABLE></FONT></P><P>&nbsp;</P></BODY></HTML>\r\n")));
    // The body goes in as HTML: the <b> tags stay tags, unlike a title in the link reports.
    EXPECT_EQ(notePage(QStringLiteral("<b>x</b>")),
              QStringLiteral("<META http-equiv=Content-Type content=\"text/html; charset=utf-8\"><META "
                             "content=\"MSHTML 6.00.2600.0\" name=GENERATOR></HEAD><BODY><P><b>x</b></P></BODY></HTML>\r\n"));
}

// A note is written as UTF-8: the page must say so, or another browser reads its
// accented text as something else.
TEST(PageReports, NotesDeclareTheEncodingTheyAreWrittenIn)
{
    QTemporaryDir dir;
    for (const QString& page : {notesTemplate(QStringLiteral("05/03/07"), QStringLiteral("14:30")),
                                notePage(QStringLiteral("caf\u00e9 \u20ac"))}) {
        // Both pages go to the same path, so the second turn also needs the write to replace the
        // whole of the first page.
        const QString path = dir.filePath(QStringLiteral("note.html"));
        ASSERT_TRUE(platform::TextFile::write(platform::FileWriter::UsersName(path), page));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The name ends at a quote, semicolon, space or closing bracket, which gives "utf-8" from
        // the page's META tag.
        const QRegularExpressionMatch declared = QRegularExpression(QStringLiteral("charset=([^\"; >]+)")).match(page);
        ASSERT_TRUE(declared.hasMatch());
        const auto encoding = QStringConverter::encodingForName(declared.captured(1).toLatin1().constData());
        ASSERT_TRUE(encoding.has_value()) << declared.captured(1).toStdString();
        // The bytes are decoded with the encoding the page declares, not an assumed one, so a
        // change on either side alone fails. The accented letter and the euro sign tell: each
        // takes several bytes in UTF-8 and would read as other characters in a one-byte encoding.
        QStringDecoder decode(*encoding);
        EXPECT_EQ(QString(decode(bytes)), page);
    }
}

// "a.jpeg" ends in "peg", so it opens as a page although "a.jpg" is a picture. Page is also the
// answer for "a.pdf", so isHtmlName is needed to tell real HTML names from the others that open as
// pages.
TEST(PageReports, OpenDispatchGoesByTheLastThreeCharacters)
{
    const struct {
        const char* name;
        OpenKind kind;
        bool html;
    } cases[] = {
        {"/p/a.BMP", OpenKind::Picture, false}, {"/p/a.jpg", OpenKind::Picture, false},
        {"/p/a.jpeg", OpenKind::Page, false},   {"/p/a.rtf", OpenKind::RichText, false},
        {"/p/a.nfo", OpenKind::Text, false},    {"/p/a.TXT", OpenKind::Text, false},
        {"/p/a.url", OpenKind::Shortcut, false}, {"/p/a.HTML", OpenKind::Page, true},
        {"/p/a.htm", OpenKind::Page, true},     {"/p/a.pdf", OpenKind::Page, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(openKind(QString::fromLatin1(c.name)), c.kind) << c.name;
        EXPECT_EQ(isHtmlName(QString::fromLatin1(c.name)), c.html) << c.name;
    }
}
