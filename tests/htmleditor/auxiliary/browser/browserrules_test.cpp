// The browser window's decisions that need no web view.
#include "htmleditor/auxiliary/browser/browserrules.h"

#include <gtest/gtest.h>

namespace {

namespace rules = htmleditor::BrowserRules;

// Each axis is judged by itself: a coordinate greater than the screen's size there becomes that
// size less 2000, and one that is equal or smaller stays. With a width of 15360, x 15361 becomes
// 13360, while (50, 20000) keeps its x of 50 and gets y 11520 - 2000 = 9520.
TEST(BrowserRules, StoredEdgesBeyondTheScreenComeBack)
{
    const QSize screen(15360, 11520);
    EXPECT_EQ(rules::pullOntoScreen(QPoint(15361, 11521), screen), QPoint(13360, 9520));
    EXPECT_EQ(rules::pullOntoScreen(QPoint(15360, 11520), screen), QPoint(15360, 11520)) << "equal stays";
    EXPECT_EQ(rules::pullOntoScreen(QPoint(50, 20000), screen), QPoint(50, 9520));
}

TEST(BrowserRules, StatusTextsSortByBeginningAndEnding)
{
    struct Row {
        const char* text;
        bool web;
        bool mail;
        int picture;
        bool statusPicture;
    };
    const Row rows[] = {
        {"http://h/page.htm", true, false, 1, false},
        {"HTTP://h/setup.ZIP", true, false, 3, true},
        {"https://h/a.zip", false, false, 3, true}, // "HTTPS" is not "HTTP:"
        {"https://h/", false, false, 1, false},
        {"http://h/clip.mpeg", true, false, 4, true},
        {"http://h/song.MP3", true, false, 4, true},
        {"http://h/read.pdf", true, false, 5, true},
        {"http://h/photo.jpeg", true, false, 6, true},
        {"mailto:a@b.org", false, true, 7, true},
        {"MAILTO:a@b.org?subject=x.gif", false, false, 6, true}, // the ending is looked at first
        {"Done", false, false, 1, false},
        {"", false, false, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const rules::StatusText sorted = rules::statusText(QString::fromLatin1(row.text));
        EXPECT_EQ(sorted.webAddress, row.web);
        EXPECT_EQ(sorted.mail, row.mail);
        EXPECT_EQ(sorted.picture, row.picture);
        EXPECT_EQ(sorted.statusPicture, row.statusPicture);
    }
}

TEST(BrowserRules, LoadLightStepsAndCompletion)
{
    // The steps change just above their limits: 5000 bytes still give the first colour and 5001
    // the second. A complete load has its own colour whatever the count, as the last two rows show
    // with 0 and 700000.
    const struct {
        qint64 received;
        bool complete;
        QRgb colour;
    } rows[] = {
        {0, false, 0xff0000},      {5000, false, 0xff0000},   {5001, false, 0xff8080},
        {150001, false, 0xffffc0}, {450001, false, 0xc0ffc0}, {550001, false, 0x00ff00},
        {0, true, 0x00c000},       {700000, true, 0x00c000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.received);
        // rgb() carries the alpha in its top byte, and the table leaves it out, so the mask keeps
        // red, green and blue alone.
        EXPECT_EQ(rules::light(row.received, row.complete).rgb() & 0xffffff, row.colour);
    }
}

TEST(BrowserRules, PageLinksAreOneLineEachAndCannotAddMarkup)
{
    EXPECT_EQ(rules::pageLinksText({}), QString());
    // The same address twice gives two lines, and a bare "&" is kept as it is in both the href and
    // the text.
    EXPECT_EQ(rules::pageLinksText({QStringLiteral("http://h/a?x=1&y=2"), QStringLiteral("http://h/a?x=1&y=2")}),
              QStringLiteral("<a href=\"http://h/a?x=1&y=2\">http://h/a?x=1&y=2</a><br>\r\n"
                             "<a href=\"http://h/a?x=1&y=2\">http://h/a?x=1&y=2</a><br>\r\n"));
    // Quotes and angle brackets are written as entities, so an address can neither end its href
    // nor begin a tag of its own.
    EXPECT_EQ(rules::pageLinksText({QStringLiteral("javascript:f(\"<img src=x>\")")}),
              QStringLiteral("<a href=\"javascript:f(&quot;&lt;img src=x&gt;&quot;)\">"
                             "javascript:f(&quot;&lt;img src=x&gt;&quot;)</a><br>\r\n"));
}

TEST(BrowserRules, ShortcutNamesEndInUrl)
{
    // The ending is added unless the name already has it in either case. "my.site" shows that
    // another dot in the name does not count as having an ending, "Page." that a dot at the end is
    // not doubled, and "/f.d/Page" that a dot in the folder plays no part.
    const struct {
        const char* chosen;
        const char* path;
    } rows[] = {
        {"/f/Page", "/f/Page.URL"},         {"/f/Page.URL", "/f/Page.URL"}, {"/f/page.url", "/f/page.url"},
        {"/f/my.site", "/f/my.site.URL"}, {"/f/Page.", "/f/Page.URL"},    {"/f.d/Page", "/f.d/Page.URL"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(rules::shortcutPath(QString::fromLatin1(row.chosen)), QString::fromLatin1(row.path)) << row.chosen;
}

} // namespace
