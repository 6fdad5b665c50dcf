#include "platform/core/editmerge.h"

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using platform::EditMerge::apply;

// The file's own lines stay as they were; only the lines the user changed between the
// two readings come from the edited one. Each row gives the file, the page as read when
// editing began (in the engine's spelling, with what scripts built), the page after the
// user's edit, and what is written.
TEST(EditMerge, TheFileKeepsItsLinesAndTakesOnlyTheUsersEdits)
{
    const struct {
        const char* name;
        const char* file;
        const char* base;
        const char* edited;
        const char* written;
    } rows[] = {
        {"no edit: the file as it was", "<P class=x>One\r\n<p>Two\r\n", "<p class=\"x\">One\n<p>Two\n",
         "<p class=\"x\">One\n<p>Two\n", "<P class=x>One\r\n<p>Two\r\n"},
        {"a word typed on a line the file spells alike", "<html>\n<p>one</p>\n<p>two</p>\n</html>\n",
         "<html>\n<p>one</p>\n<p>two</p>\n</html>", "<html>\n<p>one</p>\n<p>two words</p>\n</html>",
         "<html>\n<p>one</p>\n<p>two words</p>\n</html>\n"},
        {"what a script built stays out of the file",
         "<body>\n<h1>Title</h1>\n<p>text</p>\n<script src=a.js></script>\n</body>\n",
         "<body>\n<h1>Title</h1>\n<p>text</p>\n<script src=\"a.js\"></script>\n<div>BUILT</div>\n</body>",
         "<body>\n<h1>Title</h1>\n<p>text TYPED</p>\n<script src=\"a.js\"></script>\n<div>BUILT</div>\n</body>",
         "<body>\n<h1>Title</h1>\n<p>text TYPED</p>\n<script src=a.js></script>\n</body>\n"},
        {"lines the engine spells otherwise stay the file's where not edited",
         "<h1 class=a>A</h1>\r\n<p>first</p>\r\n<hr noshade>\r\n<p>second</p>\r\n<br/>\r\n",
         "<h1 class=\"a\">A</h1>\n<p>first</p>\n<hr noshade=\"\">\n<p>second</p>\n<br>\n",
         "<h1 class=\"a\">A</h1>\n<p>first</p>\n<hr noshade=\"\">\n<p>second!</p>\n<br>\n",
         "<h1 class=a>A</h1>\r\n<p>first</p>\r\n<hr noshade>\r\n<p>second!</p>\r\n<br/>\r\n"},
        {"a line added and one removed", "a\nb\nc\nd\n", "a\nb\nc\nd\n", "a\nNEW\nb\nd\n", "a\nNEW\nb\nd\n"},
        {"an edit at the very start", "one\ntwo\n", "one\ntwo\n", "zero\none\ntwo\n", "zero\none\ntwo\n"},
        {"an edit at the very end", "one\ntwo\n", "one\ntwo\n", "one\ntwo\nthree\n", "one\ntwo\nthree\n"},
        {"an empty file", "", "", "typed", "typed"},
        {"lines around an edit keep the file's spelling",
         "<p>a</p>\n<B>x</B>\n<p>b</p>\n<I>y</I>\n<p>c</p>\n",
         "<p>a</p>\n<b>x</b>\n<p>b</p>\n<i>y</i>\n<p>c</p>\n",
         "<p>a</p>\n<b>x</b>\n<p>b!</p>\n<i>y</i>\n<p>c</p>\n",
         "<p>a</p>\n<B>x</B>\n<p>b!</p>\n<I>y</I>\n<p>c</p>\n"},
        {"two edits far apart leave the lines between as the file has them",
         "<p>1</p>\n<B>keep</B>\n<p>2</p>\n<p>3</p>\n<I>keep</I>\n<p>4</p>\n",
         "<p>1</p>\n<b>keep</b>\n<p>2</p>\n<p>3</p>\n<i>keep</i>\n<p>4</p>\n",
         "<p>1!</p>\n<b>keep</b>\n<p>2</p>\n<p>3</p>\n<i>keep</i>\n<p>4!</p>\n",
         "<p>1!</p>\n<B>keep</B>\n<p>2</p>\n<p>3</p>\n<I>keep</I>\n<p>4!</p>\n"},
        {"a list a script filled in beside the edited line stays out of the file",
         "<h1>Doc</h1>\n<p>intro</p>\n<div id=toc></div>\n<p>body text</p>\n<hr>\n",
         "<h1>Doc</h1>\n<p>intro</p>\n<div id=\"toc\"><ul>\n<li>a</li>\n</ul></div>\n<p>body text</p>\n<hr>\n",
         "<h1>Doc</h1>\n<p>intro</p>\n<div id=\"toc\"><ul>\n<li>a</li>\n</ul></div>\n<p>body TYPED</p>\n<hr>\n",
         "<h1>Doc</h1>\n<p>intro</p>\n<div id=toc></div>\n<p>body TYPED</p>\n<hr>\n"},
        {"a line a script took out and one it added around the edit: neither lost nor doubled",
         "<h1>Doc</h1>\n<p class=nojs>Needs scripts</p>\n<p>text</p>\n<hr>\n",
         "<h1>Doc</h1>\n<p>text</p>\n<div>BUILT</div>\n<hr>\n",
         "<h1>Doc</h1>\n<p>text TYPED</p>\n<div>BUILT</div>\n<hr>\n",
         "<h1>Doc</h1>\n<p class=nojs>Needs scripts</p>\n<p>text TYPED</p>\n<hr>\n"},
        {"lines the engine spells otherwise beside a built line and an edit stay the file's",
         "<p>caf&eacute;</p>\n<p>one</p>\n<p>two</p>\n<p>&copy; me</p>\n",
         "<p>caf\u00e9</p>\n<p>one</p>\n<div>BUILT</div>\n<p>two</p>\n<p>\u00a9 me</p>\n",
         "<p>caf\u00e9</p>\n<p>one</p>\n<div>BUILT</div>\n<p>two!</p>\n<p>\u00a9 me</p>\n",
         "<p>caf&eacute;</p>\n<p>one</p>\n<p>two!</p>\n<p>&copy; me</p>\n"},
        {"a changed line the engine spells otherwise, beside a line a script took out, replaces the file's",
         "<h1>A</h1>\n<p class=nojs>Needs scripts</p>\n<p>caf&eacute; au lait &amp; &#8364;1</p>\n<hr>\n",
         "<h1>A</h1>\n<p>caf\u00e9 au lait &amp; \u20ac1</p>\n<hr>\n",
         "<h1>A</h1>\n<p>caf\u00e9 noir &amp; \u20ac1</p>\n<hr>\n",
         "<h1>A</h1>\n<p class=nojs>Needs scripts</p>\n<p>caf\u00e9 noir &amp; \u20ac1</p>\n<hr>\n"},
        {"a changed line with a bare ampersand the engine writes as a reference replaces the file's",
         "<h1>A</h1>\n<p class=nojs>Needs scripts</p>\n<p>salt & pepper</p>\n<hr>\n",
         "<h1>A</h1>\n<p>salt &amp; pepper</p>\n<hr>\n", "<h1>A</h1>\n<p>salt &amp; vinegar</p>\n<hr>\n",
         "<h1>A</h1>\n<p class=nojs>Needs scripts</p>\n<p>salt &amp; vinegar</p>\n<hr>\n"},
        {"a line added after a last line without an end starts a line of its own", "<p>a</p>", "<p>a</p>",
         "<p>a</p>\n<p>b</p>", "<p>a</p>\n<p>b</p>"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> written = apply(QString::fromUtf8(row.file), QString::fromUtf8(row.base),
                                                     QString::fromUtf8(row.edited));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->toStdString(), std::string(row.written));
    }
}

// A page saved again and again through the same merge keeps the file's own lines and
// never gathers what the script builds at each opening: the second save of a page
// whose script adds a line at each load writes the file as the first left it, plus
// the second edit.
// The engine spells the blanks beside the caret again when the user types next to a line
// end of a paragraph's text: the line end becomes a space. The file keeps its line end
// there; a line end the user took out stays out.
TEST(EditMerge, BlanksTheEngineRespeltBesideAnEditKeepTheirLineEnd)
{
    const struct {
        const char* name;
        const char* file;
        const char* base;
        const char* edited;
        const char* written;
    } rows[] = {
        {"typed at a line's end", "<p>one\ntwo</p>\n<p>x</p>\n", "<p>one\ntwo</p>\n<p>x</p>\n",
         "<p>oneX two</p>\n<p>x</p>\n", "<p>oneX\ntwo</p>\n<p>x</p>\n"},
        {"typed at an indented line's start, CR LF", "<p>one\r\n   two</p>\r\n", "<p>one\n   two</p>\n",
         "<p>one Xtwo</p>\n", "<p>one\r\n   Xtwo</p>\r\n"},
        {"a word typed between two lines", "<p>one\ntwo</p>\n", "<p>one\ntwo</p>\n", "<p>one new two</p>\n",
         "<p>one new\ntwo</p>\n"},
        {"the line end the user took out stays out", "<p>one\ntwo</p>\n", "<p>one\ntwo</p>\n",
         "<p>onetwo</p>\n", "<p>onetwo</p>\n"},
        {"a space the user typed stays the engine's", "<p>one two</p>\n", "<p>one two</p>\n",
         "<p>one X two</p>\n", "<p>one X two</p>\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QString> written = apply(QString::fromLatin1(row.file), QString::fromLatin1(row.base),
                                                     QString::fromLatin1(row.edited));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->toStdString(), std::string(row.written));
    }
}

TEST(EditMerge, SavingAgainAndAgainGathersNothingAScriptBuilt)
{
    QString file = QStringLiteral("<body>\n<p>text</p>\n<script>build()</script>\n</body>\n");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // As read at each opening: the script's line added after the script.
        QString base = file;
        base.replace(QStringLiteral("</script>\n"), QStringLiteral("</script>\n<div>BUILT</div>\n"));
        QString edited = base;
        edited.replace(QStringLiteral("</p>"), QStringLiteral(" %1</p>").arg(round));
        const std::optional<QString> written = platform::EditMerge::apply(file, base, edited);
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->count(QStringLiteral("BUILT")), 0) << written->toStdString();
        file = *written;
    }
    EXPECT_EQ(file, QStringLiteral("<body>\n<p>text 1 2 3</p>\n<script>build()</script>\n</body>\n"));
}

// A file that is the page as read, line for line, comes out as the edited page, whatever
// the edit: lines repeated, added, removed and changed in runs, at the start and the end.
TEST(EditMerge, AFileAsReadBecomesTheEditedPage)
{
    QRandomGenerator random(88);
    const auto page = [&random](int lines) {
        QStringList out;
        for (int i = 0; i < lines; ++i)
            out << QStringLiteral("<p>%1</p>").arg(random.bounded(6)); // few kinds: lines repeat
        return out;
    };
    for (int round = 0; round < 400; ++round) {
        const QStringList base = page(random.bounded(12));
        QStringList edited = base;
        for (int edits = random.bounded(1, 4); edits > 0; --edits) {
            const int at = edited.isEmpty() ? 0 : random.bounded(int(edited.size()) + 1);
            switch (random.bounded(3)) {
            case 0:
                edited.insert(at, QStringLiteral("<p>new %1</p>").arg(random.bounded(3)));
                break;
            case 1:
                if (at < edited.size())
                    edited.removeAt(at);
                break;
            default:
                if (at < edited.size())
                    edited[at] = QStringLiteral("<p>changed %1</p>").arg(random.bounded(3));
            }
        }
        const QString file = base.isEmpty() ? QString() : base.join(u'\n') + u'\n';
        const QString want = edited.isEmpty() ? QString() : edited.join(u'\n') + u'\n';
        const std::optional<QString> written = apply(file, file, want);
        ASSERT_TRUE(written.has_value());
        ASSERT_EQ(written->toStdString(), want.toStdString()) << "from:\n" << file.toStdString();
    }
}

// Readings too far apart to tell line by line give nothing, for the caller to decide;
// within the bound they merge.
TEST(EditMerge, ReadingsTooFarApartGiveNothing)
{
    QString base, edited;
    for (int i = 0; i < 50; ++i) {
        base += QStringLiteral("a%1\n").arg(i);
        edited += QStringLiteral("b%1\n").arg(i);
    }
    EXPECT_FALSE(platform::EditMerge::apply(base, base, edited, 20).has_value());
    const std::optional<QString> merged = platform::EditMerge::apply(base, base, edited, 200);
    ASSERT_TRUE(merged.has_value());
    EXPECT_EQ(*merged, edited);
}

} // namespace
