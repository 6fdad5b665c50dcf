/*
 * Feeds fixed strings to the free functions of the PageText namespace and compares the results
 * with literal values. Most tests walk a table whose rows hold an input and the expected fields,
 * and the failure message carries the row's input or name. The checks are non-fatal, so one bad
 * row does not hide the rows after it. The tests share no state and can run in any order.
 */
#include "downloader/pagetext.h"

#include <gtest/gtest.h>

using PageText::Kind;

TEST(PageTextKinds, AddressEndingsAndCaughtNavigations)
{
    // Kind and caught are separate answers and neither follows from the other: .mp3 is Media and
    // caught while .wav is Media and not, and .JPG and .arj are caught although their kind is
    // Page. Endings match in either case, and an empty address falls back to Page, not caught.
    const struct {
        const char* address;
        Kind kind;
        bool caught;
    } cases[] = {
        {"http://h/a.ZIP", Kind::Download, true}, {"http://h/setup.exe", Kind::Download, true},
        {"http://h/v.mpeg", Kind::Media, false},  {"http://h/v.MPEG", Kind::Media, false},
        {"http://h/s.wav", Kind::Media, false},   {"http://h/s.wmv", Kind::Media, false},
        {"http://h/s.mp3", Kind::Media, true},    {"http://h/p.JPG", Kind::Page, true},
        {"http://h/p.htm", Kind::Page, false},    {"http://h/dir/", Kind::Page, false},
        {"http://h/a.arj", Kind::Page, true},     {"", Kind::Page, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PageText::ClassifyUrl(QString::fromLatin1(c.address)), c.kind) << c.address;
        EXPECT_EQ(PageText::catchesNavigation(QString::fromLatin1(c.address)), c.caught) << c.address;
    }
    // The mail prefix is matched without regard to case, and status text that is no address at all
    // ends up as Page.
    EXPECT_EQ(PageText::statusKind("MailTo:someone@x"), Kind::Mail);
    EXPECT_EQ(PageText::statusKind("http://h/a.rar"), Kind::Download);
    EXPECT_EQ(PageText::statusKind("Done"), Kind::Page);
}

TEST(PageTextLinks, TheWordUnderThePoint)
{
    const QString line = QStringLiteral("see http://h/a.zip now\r\n");
    // The address starts at index 4 and is 14 characters long, so it fills 4 to 17 and the blank
    // after it is at 18, which is first + 14.
    const qsizetype first = line.indexOf('h');
    const struct {
        // The word is found from the character before p. With p = 4 that is the blank at index 3,
        // so the word is empty; with p = 18 it is the last letter of the address, so the whole
        // address is returned.
        qsizetype p;
        const char* word;
        Kind picture;
        const char* panel;
        bool hand;
    } cases[] = {
        {first, "", Kind::None, " ", false},                         // over the first character: the blank before it
        {first + 1, "http://h/a.zip", Kind::Download, "http://h/a.zip", true},
        {first + 10, "http://h/a.zip", Kind::Download, "http://h/a.zip", true},
        {first + 14, "http://h/a.zip", Kind::Download, "http://h/a.zip", true}, // the blank after it
        {line.indexOf("now") + 2, "now", Kind::None, " ", false},
    };
    for (const auto& c : cases) {
        const auto h = PageText::GetHyperlink(line, c.p);
        EXPECT_TRUE(h.changed);
        EXPECT_EQ(h.word, QString::fromLatin1(c.word)) << c.p;
        EXPECT_EQ(h.picture, c.picture) << c.p;
        EXPECT_EQ(h.panelText, QString::fromLatin1(c.panel)) << c.p;
        EXPECT_EQ(h.hand, c.hand) << c.p;
    }
    // Beyond the end of the line: cleared.
    const auto end = PageText::GetHyperlink(line, line.indexOf('\r'));
    // At the line end even the panel text is empty, while a blank or plain word inside the line
    // gives a single space. The letter before this point belongs to "now", yet that word is not
    // returned.
    EXPECT_EQ(end.word, "");
    EXPECT_EQ(end.panelText, "");
    EXPECT_EQ(end.picture, Kind::None);
    // With the third argument set, the result reports no change; its other fields are not checked.
    EXPECT_FALSE(PageText::GetHyperlink(line, 0, true).changed);

    const struct {
        const char* text;
        const char* word;
        Kind picture;
        const char* panel;
        bool hand;
    } words[] = {
        {"x href=\"http://h/a.JPG\">", "http://h/a.JPG", Kind::Page, "http://h/a.JPG", true},
        {"x MAILTO:me@h.test", "MAILTO:me@h.test", Kind::Mail, "MAILTO:me@h.test", true},
        {"x mailto:me@h.test", "mailto:me@h.test", Kind::Mail, "me@h.test", true},
        {"x NEWS:group", "NEWS:group", Kind::None, " ", false},
        {"x me@h.test", "me@h.test", Kind::Mail, "me@h.test", true},
        {"x https://h/a.zip", "https://h/a.zip", Kind::None, " ", false},
        {"x www.h.test/m.mpeg", "www.h.test/m.mpeg", Kind::Media, "www.h.test/m.mpeg", true},
    };
    for (const auto& w : words) {
        const QString text = QString::fromLatin1(w.text) + QStringLiteral("\r\n");
        // Point 4 looks at index 3, the second character of the word after "x ". In the first row
        // that is inside href, so the address must be cut out of the attribute around it.
        const auto h = PageText::GetHyperlink(text, 4);
        EXPECT_EQ(h.word, QString::fromLatin1(w.word)) << w.text;
        EXPECT_EQ(h.picture, w.picture) << w.text;
        EXPECT_EQ(h.panelText, QString::fromLatin1(w.panel)) << w.text;
        EXPECT_EQ(h.hand, w.hand) << w.text;
    }
}

TEST(PageTextLists, DownloadsAndLinksLists)
{
    // The message for an empty result stands alone, without separator, count or line end.
    EXPECT_EQ(PageText::downloadsList({"http://h/a.htm"}), "No Downloads");
    EXPECT_EQ(PageText::downloadsList({"http://h/a.zip", "http://h/b.htm", "http://h/c.MPEG"}),
              "http://h/a.zip\r\nhttp://h/c.MPEG\r\n-------------------------------------\r\nFound 2 Downloads\r\n");
    EXPECT_EQ(PageText::linksList({"a", "b"}), "a\r\nb\r\n");
    QStringList many;
    // Odd numbers get the zip ending, so exactly half of the 100000 addresses count as downloads.
    for (int i = 0; i < 100000; ++i)
        many << QStringLiteral("http://h/f%1.%2").arg(i).arg(i % 2 ? "zip" : "htm");
    const QString list = PageText::downloadsList(many);
    EXPECT_TRUE(list.endsWith("Found 50000 Downloads\r\n"));
    EXPECT_EQ(PageText::linksList(many).count("\r\n"), 100000);
}

TEST(PageTextDrops, DroppedTextsShortcutsAndMaskedPasswords)
{
    // Outer white space is trimmed and an inner line end becomes one blank. A prefix already
    // present in capitals is not added a second time, and text that is only white space gives an
    // empty address.
    const struct {
        const char* dropped;
        const char* address;
    } cases[] = {
        {" wWw.h.test/a\r\n", "http://wWw.h.test/a"},
        {"ftp://u:p@h/a.zip", "mailto:ftp://u:p@h/a.zip"},
        {"me@h.test", "mailto:me@h.test"},
        {"MAILTO:me@h.test", "MAILTO:me@h.test"},
        {"http://h/a\r\nb", "http://h/a b"},
        {"plain words", "plain words"},
        {" \r\n ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PageText::droppedAddress(QString::fromLatin1(c.dropped)), QString::fromLatin1(c.address)) << c.dropped;

    EXPECT_EQ(PageText::shortcutAddress("[InternetShortcut]\r\nURL=http://h/a\r\n"), "http://h/a");
    EXPECT_EQ(PageText::shortcutAddress("[DEFAULT]\r\nBASEURL=http://h/b\r\n"), "http://h/b");
    // Eight arbitrary characters stand where BASEURL= stood in the sample before, and the address
    // is still found.
    EXPECT_EQ(PageText::shortcutAddress("x\r\n12345678http://h/c"), "http://h/c");
    EXPECT_FALSE(PageText::shortcutAddress("one line only").has_value());
    // The length is passed because the data holds a zero byte, at which the constructor would
    // otherwise stop: seven characters, the zero and the x make 9. An address starting with that
    // zero gives no value.
    EXPECT_FALSE(PageText::shortcutAddress(QByteArray("a\r\nURL=\0x", 9)).has_value());

    // The mask is four asterisks whatever the password's length.
    EXPECT_EQ(PageText::maskPassword("Scan Download: ftp://me:secret@h/a.zip"), "Scan Download: ftp://me:****@h/a.zip");
    // The first address has no user part, so the search must not run on past the blank to the "@"
    // of the second.
    EXPECT_EQ(PageText::maskPassword("ftp://h/a.zip and http://u:p@h/"), "ftp://h/a.zip and http://u:p@h/");
    // A user name in e-mail form, and a password that holds "@" itself.
    EXPECT_EQ(PageText::maskPassword("ftp://me@mail.test:secret@h/a.zip"), "ftp://me@mail.test:****@h/a.zip");
    // The last "@" before the slash ends the password. The colon in h:21 introduces a port, and
    // with no "@" behind it nothing is masked.
    EXPECT_EQ(PageText::maskPassword("ftp://me:se@cret@h/a.zip ftp://h:21/b.zip"), "ftp://me:****@h/a.zip ftp://h:21/b.zip");
}

TEST(PageTextImages, SourcesAreNumberedAndListedByTheirEnding)
{
    // A source is listed when a picture ending is directly followed by a quote and then a blank or
    // line end. In a.gif"> the bracket comes instead, and a.jpg without quotes lacks the quote, so
    // both are only counted.
    const struct {
        const char* name;
        const char* html;
        const char* list;   // expected list lines
        // The value is escaped here and a local file URL becomes a decoded path, while the list
        // line keeps the URL as written and drops the quotes.
        const char* images; // expected image lines
        // Counts sources that are not listed too, and the picture numbers follow this count: the
        // script's source takes 1, so the first listed picture is number 2.
        int found;
    } cases[] = {
        {"no pictures", "<p>text</p>", "", "", 0},
        {"followed by another attribute", "<img src=\"http://h/a.gif\" alt=\"x\">", "Image 1  http://h/a.gif\r\n",
         "<IMG alt=\"1\" hspace=0 src=\"http://h/a.gif\" align=baseline border=1>&nbsp;\r\n", 1},
        {"tag ends after the quote", "<img src=\"http://h/a.gif\">", "", "", 1},
        {"a script first", "<script src=\"s.js\"></script>\r\n<img src=\"b.JPEG\" width=1>",
         "Image 2  b.JPEG\r\n", "<IMG alt=\"2\" hspace=0 src=\"b.JPEG\" align=baseline border=1>&nbsp;\r\n", 2},
        {"no quotes", "<img src=a.jpg alt=x>", "", "", 1},
        {"png is not listed", "<img src=\"a.png\" alt=x>", "", "", 1},
        {"not a whole word", "<img data-src=\"a.gif\" alt=x><img xsrc=\"b.gif\" alt=y>", "Image 1  a.gif\r\n",
         "<IMG alt=\"1\" hspace=0 src=\"a.gif\" align=baseline border=1>&nbsp;\r\n", 1},
        {"line end ends the attribute, capitals kept", "<IMG SRC=\"c.bmp\"\r\nalt=z>", "SRC=c.bmp\r\n",
         "<IMG alt=\"1\" hspace=0 SRC=\"c.bmp\" align=baseline border=1>&nbsp;\r\n", 1},
        {"local file in a folder with a blank", "<img src=\"file:///home/u/my%20pics/p.ico\" alt=x>",
         "Image 1  file:///home/u/my%20pics/p.ico\r\n",
         "<IMG alt=\"1\" hspace=0 src=\"/home/u/my pics/p.ico\" align=baseline border=1>&nbsp;\r\n", 1},
        // Text of a script: what follows "src=" stays one value of the picture's tag.
        {"a script's text", "<script>a='src=\"x\"/onerror=\"alert(1)//.gif\" ';b='src=x><svg/onload=alert(1)>.jpg\" '</script>",
         "Image 1  x/onerror=alert(1)//.gif\r\nImage 2  x><svg/onload=alert(1)>.jpg\r\n",
         "<IMG alt=\"1\" hspace=0 src=\"x&quot;/onerror=&quot;alert(1)//.gif\" align=baseline border=1>&nbsp;\r\n"
         "<IMG alt=\"2\" hspace=0 src=\"x&gt;&lt;svg/onload=alert(1)&gt;.jpg&quot;\" align=baseline border=1>&nbsp;\r\n",
         2},
    };
    for (const auto& c : cases) {
        // The checks below do not print the row, so this trace names it.
        SCOPED_TRACE(c.name);
        const PageText::ImageScan scan = PageText::HTMLLink(QString::fromUtf8(c.html));
        EXPECT_EQ(scan.listLines, QString::fromUtf8(c.list));
        EXPECT_EQ(scan.imageLines, QString::fromUtf8(c.images));
        EXPECT_EQ(scan.found, c.found);
    }
    EXPECT_EQ(PageText::imagePage({}),
              "<META http-equiv=Content-Type content=\"text/html; charset=utf-8\">"
              "<META content=\"MSHTML 6.00.2600.0\" name=GENERATOR></HEAD><BODY>\r\n</BODY>");
    EXPECT_TRUE(PageText::blankPage().endsWith("</HEAD><BODY> </BODY>\r\n"));
}

TEST(PageTextSave, IndexFromTheCaptionAndNamesFromTheIndex)
{
    const struct {
        const char* caption;
        // The numbers mean the same formats as in the table of names below. Without a known ending
        // the result is 1, also for a caption such as the first, which merely contains a dot.
        int index;
    } captions[] = {
        {"Quarn Download 1.02 Betta", 1}, {"/tmp/r.rtf", 1}, {"/tmp/r.Doc", 2}, {"/tmp/r.txt", 3},
        {"/tmp/r.htm", 4},                {"/tmp/r.hTmL", 5}, {"", 1},
    };
    for (const auto& c : captions)
        EXPECT_EQ(PageText::saveIndexForCaption(QString::fromLatin1(c.caption)), c.index) << c.caption;

    // Only the part after the last dot of the file name is replaced: a.b.c becomes a.b.txt, and
    // the dot in the folder dir.d is left alone. Index 6 keeps the chosen name unchanged, and only
    // indexes 1 and 2 are rich text.
    const struct {
        const char* chosen;
        int index;
        const char* path;
        bool rich;
    } names[] = {
        {"/t/report", 1, "/t/report.rtf", true},    {"/t/report.txt", 1, "/t/report.rtf", true},
        {"/t/a.b.c", 3, "/t/a.b.txt", false},        {"/t/r", 2, "/t/r.doc", true},
        {"/t/r.x", 4, "/t/r.HTM", false},            {"/t/r", 5, "/t/r.HTML", false},
        {"/t/any.name", 6, "/t/any.name", false},    {"/t/dir.d/report", 1, "/t/dir.d/report.rtf", true},
    };
    for (const auto& n : names) {
        const PageText::SaveChoice choice = PageText::saveName(QString::fromLatin1(n.chosen), n.index);
        EXPECT_EQ(choice.path, QString::fromLatin1(n.path)) << n.chosen << " " << n.index;
        EXPECT_EQ(choice.richText, n.rich) << n.chosen << " " << n.index;
    }
}
