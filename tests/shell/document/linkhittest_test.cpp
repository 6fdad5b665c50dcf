// The link hit test as plain functions: the word at a character, the cut to the
// link, and its kind, status text and picture.
#include "shell/document/linkhittest.h"

#include <gtest/gtest.h>

namespace {

using shell::LinkHitTest::Kind;
using shell::LinkHitTest::Navigation;
using Outcome = shell::LinkHitTest::Word::Outcome;

// One call of wordAt with the outcome and text it must give; name is printed with a failure, since
// one loop runs all the rows.
struct WordRow {
    const char* name;
    QString text;
    // The scans start on text[p - 1], so 0 has no character to start on, while a value past the
    // end of the text is still accepted.
    int p;
    // Found does not promise a word: with a blank just before p the outcome is Found and the text
    // is empty, so the two are checked separately.
    Outcome outcome;
    QString word;
};

// The two scans treat a line feed differently. In "ab\ncd x", p = 1 starts on 'a' and runs forward
// through the line feed to the blank, giving "ab\ncd"; p = 5 starts on 'd' and goes back only as
// far as the line feed, giving "cd". A CR at text[p] is a case of its own: p = 3 in "abc\r\ndef"
// gives LineEnd, not "abc".
TEST(LinkHitTest, WordAtFollowsTheScansFromTheCharacterBeforeP)
{
    const QString line = QStringLiteral("see http://a.com now");
    // This is 4, so p = h starts on the blank at 3 and finds an empty word, while p = h + 3 starts
    // on the second 't' of "http".
    const int h = int(line.indexOf('h'));
    // This is 16, the blank itself, but the scan starts on the 'm' at 15 and so still takes the
    // address.
    const int afterCom = int(line.indexOf(QStringLiteral(" now")));
    const WordRow rows[] = {
        {"index zero changes nothing", line, 0, Outcome::Nothing, ""},
        {"negative index changes nothing", line, -1, Outcome::Nothing, ""},
        {"first character of a word after a blank gives nothing", line, h, Outcome::Found, ""},
        {"inside a word", line, h + 3, Outcome::Found, "http://a.com"},
        {"the blank just after a word takes that word", line, afterCom, Outcome::Found, "http://a.com"},
        {"first word of the text", line, 2, Outcome::Found, "see"},
        {"last word runs to the end", line, int(line.size()), Outcome::Found, "now"},
        {"the CR at a line end resets", "abc\r\ndef", 3, Outcome::LineEnd, ""},
        {"first character of the next line", "abc\r\ndef", 6, Outcome::Found, "def"},
        {"a line feed does not end the forward scan", "ab\ncd x", 1, Outcome::Found, "ab\ncd"},
        {"a line feed ends the backward scan", "ab\ncd x", 5, Outcome::Found, "cd"},
        {"past the end of the text takes the last word", "abc", 10, Outcome::Found, "abc"},
    };
    for (const WordRow& row : rows) {
        SCOPED_TRACE(row.name);
        const shell::LinkHitTest::Word word = shell::LinkHitTest::wordAt(row.text, row.p);
        EXPECT_EQ(word.outcome, row.outcome);
        EXPECT_EQ(word.text, row.word);
    }
}

// One text and pointer position, with the link cut from it and everything derived from that link's
// kind.
struct HitRow {
    const char* name;
    QString text;
    QString pointAt; // the scans start on the first character of this
    Kind kind;
    QString link;
    QString status;
    QString picture;
};

TEST(LinkHitTest, HitTestCutsAndClassifiesTheWordUnderThePointer)
{
    const HitRow rows[] = {
        {"attribute value in HTML source keeps the link alone",
         "<a href=\"http://x.com/get.zip\">get</a>", "x.com", Kind::Download, "http://x.com/get.zip",
         "http://x.com/get.zip", "Image5"},
        {"an address without a scheme gets http://", "go www.example.com/a now", "example",
         Kind::WebLink, "http://www.example.com/a", "http://www.example.com/a", "Image6"},
        {"every www. of the word is given the scheme", "www.a.com/www.b", ".com", Kind::WebLink,
         "http://www.a.com/http://www.b", "http://www.a.com/http://www.b", "Image6"},
        {"a capital WWW. is replaced after a www. head", "x=www.a.com/WWW.B", "a.com", Kind::WebLink,
         "http://www.a.com/http://www.B", "http://www.a.com/http://www.B", "Image6"},
        {"mixed-case www. is found but not given a scheme", "Www.example.com", "example", Kind::Other,
         "Www.example.com", "", "Image3"},
        {"mixed-case www. holding @ is an address", "Www.a@b.com", "a@", Kind::EmailAddress, "Www.a@b.com",
         "Www.a@b.com", "Image4"},
        {"a web link holding @ stays a web link", "http://user@host.com/", "user", Kind::WebLink,
         "http://user@host.com/", "http://user@host.com/", "Image6"},
        {"MPEG ending is media", "http://x.org/film.mpeg", "film", Kind::Media, "http://x.org/film.mpeg",
         "http://x.org/film.mpeg", "Image8"},
        {".wmv is media in any case", "ftp://x.org/clip.WmV", "clip", Kind::Media, "ftp://x.org/clip.WmV",
         "ftp://x.org/clip.WmV", "Image8"},
        {".msi is a download", "https://x.org/setup.msi", "setup", Kind::Download, "https://x.org/setup.msi",
         "https://x.org/setup.msi", "Image5"},
        {"capital scheme and ending", "HTTP://X.ORG/A.EXE", "X.ORG", Kind::Download, "HTTP://X.ORG/A.EXE",
         "HTTP://X.ORG/A.EXE", "Image5"},
        {"news link", "news://server/group", "server", Kind::WebLink, "news://server/group", "news://server/group",
         "Image6"},
        {"mail link shows its address without mailto:", "write mailto:bob@x.com today", "bob", Kind::MailLink,
         "mailto:bob@x.com", "bob@x.com", "Image4"},
        {"e-mail address", "mail bob@x.com now", "@x", Kind::EmailAddress, "bob@x.com", "bob@x.com", "Image4"},
        {"quote ends the word", "say \"hi\"there", "hi", Kind::Other, "", "", "Image3"},
        {"https: with one slash is still a web head", "https:/x.org", "x.org", Kind::WebLink, "https:/x.org",
         "https:/x.org", "Image6"},
        {"http: without slashes is no link", "http:x.org", "x.org", Kind::Other, "http:x.org", "", "Image3"},
        {"plain word", "just words here", "ords", Kind::Other, "words", "", "Image3"},
        {"a download ending without a web head is no link", "file setup.exe", "etup", Kind::Other, "setup.exe",
         "", "Image3"},
    };
    for (const HitRow& row : rows) {
        SCOPED_TRACE(row.name);
        const int p = int(row.text.indexOf(row.pointAt)) + 1;
        // A pointAt that is not in the text gives -1 + 1 = 0; stopping here shows a mistake in the
        // row instead of a puzzling Nothing outcome.
        ASSERT_GT(p, 0);
        const shell::LinkHitTest::Hit hit = shell::LinkHitTest::hitTest(row.text, p);
        // Holds even where the cut leaves no link, as in the quote row: a word was found, and its
        // kind is Other.
        EXPECT_EQ(hit.outcome, Outcome::Found);
        EXPECT_EQ(hit.link, row.link);
        EXPECT_EQ(hit.kind, row.kind);
        // Built from the link hitTest returned, so a wrong cut fails here too. Other shows no text
        // although its link may be filled, and MailLink drops the mailto: prefix.
        EXPECT_EQ(shell::LinkHitTest::statusText(hit.kind, hit.link), row.status);
        EXPECT_EQ(shell::LinkHitTest::statusPicture(hit.kind), row.picture);
        EXPECT_EQ(shell::LinkHitTest::isLink(hit.kind), row.kind != Kind::Other);
    }
}

TEST(LinkHitTest, NavigationOpensBrowserPrefixesInExactCaseAndMailsAddresses)
{
    const struct {
        QString link;
        Navigation navigation;
    } rows[] = {
        {"http://x.org", Navigation::BrowserWindow},
        {"mailto:bob@x.com", Navigation::BrowserWindow},
        {"www.x.org", Navigation::BrowserWindow},
        {"https://x.org", Navigation::Nothing},
        {"ftp://x.org/a.zip", Navigation::Nothing},
        {"HTTP://X.ORG", Navigation::Nothing},
        {"bob@x.com", Navigation::MailTo},
        {"https://u@x.org", Navigation::MailTo},
        {"words", Navigation::Nothing},
        {"", Navigation::Nothing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.link.toStdString());
        // Only the link string is passed, not its Kind, so a link that hitTest classes as WebLink
        // can still give Nothing here.
        EXPECT_EQ(shell::LinkHitTest::navigationFor(row.link), row.navigation);
    }
}

} // namespace
